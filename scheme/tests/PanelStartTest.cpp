// A scheme starts its elements when it is first shown, also beside an alarm manager (an
// element that cannot be suspended): the table shows the current values, the trend chart
// its recorded history, the message board the message of the current value, and the alarm
// manager raises the alarms that are already active.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/CNApi.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"
#include "platform/time/LocalClock.h"
#include "scheme/SchemeElements.h"
#include "scheme/display/picture/OMsgCtrl.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/tables/OAlarmsManager.h"
#include "scheme/tables/OGrids.h"
#include "scheme/tables/OTrendManager.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

using namespace FrameTest;

void UnregisterAll()
{
    for (int32_t code : ElementClasses::Global().TypeCodes())
        ElementClasses::Global().Unregister(code);
}

class PanelStart : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        std::filesystem::create_directories(Project.Root + "FORMS");
        UnregisterAll();
        ASSERT_TRUE(SchemeElements::Register(ElementClasses::Global()));
        NewWriter();
    }
    void TearDown() override
    {
        UnregisterAll();
        TElementFixture::TearDown();
    }

    template <class T>
    static T* Find(GDBPanel::TGDBPanel& panel)
    {
        for (int32_t i = 0; i < panel.Elements().Count; ++i)
            if (auto* e = dynamic_cast<T*>(panel.Elements().ElementAt(i)))
                return e;
        return nullptr;
    }

    // A table row per tag, Level with one decimal.
    void AddTable()
    {
        OGrids::TGridElement table(nullptr, Element::TElementCreateInfo{1});
        table.SetBounds(Canvas::Rect(10, 10, 300, 100));
        for (const char* tag : {"Level", "Pressure"}) {
            auto row = std::make_unique<KVGreedData::TGreedItem>();
            row->TagName = tag;
            row->comment = tag;
            row->Digital = 1;
            table.Rows().Add(std::move(row));
        }
        table.ApplyAll();
        Writer().AddElement(OGrids::kTypeCode, table);
    }
    void AddTrend()
    {
        Element::TElementCreateInfo design;
        design.Design = 1;
        const Canvas::TRect r = Canvas::Rect(310, 10, 710, 260);
        OTrendManager::TTrendChartElement trend(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        ChartProps::TChartRecord& rec = trend.Properties().Rec;
        ChartProps::SetText(rec.Pens[0].TagName, "Level");
        rec.Pens[0].Active = 1;
        rec.TimeAxis = 1;
        Writer().AddElement(OTrendManager::kTypeCode, trend);
    }
    // The board of Temp: a message for 0 and for 1.
    void AddMessageBoard()
    {
        OMsgCtrl::TMsgTable board(nullptr, Element::TElementCreateInfo{});
        board.SetBounds(Canvas::Rect(10, 110, 300, 140));
        board.Params() = OMsgCtrl::DefaultParams();
        FixedText::WriteShort(board.Params().DefaultText, "Нет данных");
        board.Messages().AddMessage({0, 0, 0x000080, 0xFFFFFF, "Остановлен"});
        board.Messages().AddMessage({1, 1, 0x006000, 0xFFFFFF, "В работе"});
        board.Tags().AddByName("Temp");
        Writer().AddElement(OMsgCtrl::kTypeCode, board);
    }
    // Alarms: Pressure = 1 (logical), Level outside 0..50.
    void AddAlarmManager()
    {
        Element::TElementCreateInfo design{};
        design.Design = 1;
        const Canvas::TRect r = Canvas::Rect(10, 270, 700, 390);
        OAlarmsManager::TAlarmsManagerElement manager(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        AlarmSettings::TAlarmManagerSettings& s = manager.Settings();
        auto group = std::make_unique<AlarmDefs::TAlarmGroup>();
        AlarmDefs::SetText(group->Record.Name, "Plant");
        group->Record.Enabled = 1;
        s.Groups->AddGroup(group);
        AlarmDefs::TAlarmGroup* g = s.Groups->FindGroup("Plant");
        struct TDef {
            const char* Tag;
            int32_t Id;
            uint8_t Condition;
            float Low, High;
        } defs[] = {{"Pressure", 11, AlarmDefs::acLogical, 0, 0}, {"Level", 10, AlarmDefs::acOutOfRange, 0, 50}};
        for (const TDef& t : defs) {
            AlarmDefs::TAlarmDefinition d = AlarmDefs::NewDefinition(t.Tag);
            d.TagId = t.Id;
            d.Priority = 1;
            d.Kind = AlarmDefs::akAlarm;
            d.Condition = t.Condition;
            d.AlarmValue = 1;
            d.LowLimit = t.Low;
            d.HighLimit = t.High;
            AlarmDefs::SetText(d.Message, std::string(t.Tag) + " alarm");
            g->Tags->AddDefinition(d);
        }
        manager.ApplySettings();
        Writer().AddElement(OAlarmsManager::kTypeCode, manager);
    }
    std::unique_ptr<GDBPanel::TGDBPanel> Load()
    {
        Writer().SaveToFile(Project.Root + "FORMS/Start.gdb");
        auto panel = std::make_unique<GDBPanel::TGDBPanel>(nullptr);
        panel->SetShemeName("Start.gdb");
        EXPECT_TRUE(panel->LoadScheme());
        return panel;
    }

    void NewWriter()
    {
        FWriter = std::make_unique<SchemeWriter::TSchemeWriter>();
        FWriter->Background = Bitmap::TBitmap(800, 400);
    }
    SchemeWriter::TSchemeWriter& Writer() { return *FWriter; }

private:
    std::unique_ptr<SchemeWriter::TSchemeWriter> FWriter;
};

TEST_F(PanelStart, EveryElementBesideAnAlarmManagerGetsItsValuesAndHistoryAtFirstShow)
{
    // Level's recorded history over the last minute; it ends at 14. Pressure 1 raises its
    // alarm before the scheme opens; Temp is 0, whose message the board knows.
    const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(LocalClock::GetLocalTime());
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(CNSetVariableValue(kLevelId, 10.0f + i, now.Time - (50 - i * 10) * 1000, now.Date), 0);
    ASSERT_EQ(CNSetVariableValue(kPressureId, 1.0f, now.Time, now.Date), 0);
    AddTable();
    AddTrend();
    AddMessageBoard();
    AddAlarmManager();
    auto panel = Load();
    ASSERT_EQ(panel->Elements().Count, 4);
    EXPECT_FALSE(panel->AllCanSuspend());
    auto* table = Find<OGrids::TGridElement>(*panel);
    auto* trend = Find<OTrendManager::TTrendChartElement>(*panel);
    auto* board = Find<OMsgCtrl::TMsgTable>(*panel);
    auto* manager = Find<OAlarmsManager::TAlarmsManagerElement>(*panel);
    ASSERT_TRUE(table && trend && board && manager);

    panel->SetActive(true);
    EXPECT_EQ(table->Control()->Value("Level"), "14.0");
    EXPECT_EQ(table->Control()->Value("Pressure"), "1.0");
    ASSERT_NE(trend->PointList(0), nullptr);
    EXPECT_EQ(trend->PointList(0)->Count(), 6) << "the recorded history is loaded, closed by the value now";
    EXPECT_EQ(trend->Form()->Chart().Series(0).Count(), 6);
    EXPECT_EQ(board->Current().Text, "Остановлен") << "the message of Temp 0, known before any change";
    AlarmLists::TCurrentAlarmList& active = manager->View()->State().Active;
    ASSERT_EQ(active.Count(), 1) << "Pressure's alarm, active before the scheme opened";
    EXPECT_EQ(active.At(0)->TagId, kPressureId);
    EXPECT_EQ(active.At(0)->Message, "Pressure alarm");

    // Then each change as before; a second show starts nothing twice.
    std::string error;
    ASSERT_TRUE(Project::SetValue("Level", 60, &error)) << error;
    ASSERT_TRUE(Project::SetValue("Temp", 1, &error)) << error;
    EXPECT_EQ(active.Count(), 2);
    EXPECT_EQ(board->Current().Text, "В работе");
    EXPECT_EQ(table->Control()->Value("Level"), "60.0");
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_EQ(active.Count(), 2);
    ASSERT_TRUE(Project::SetValue("Pressure", 0, &error)) << error;
    EXPECT_EQ(active.Count(), 1);
    EXPECT_EQ(manager->View()->State().History.Count(), 1);
}

TEST_F(PanelStart, AlarmManagerEvaluatesEachDefinitionOnceWhenItStarts)
{
    struct TCase {
        const char* Name;
        float Pressure, Level;
        std::vector<int32_t> Raised;
    } cases[] = {
        {"nothing active", 0, 20, {}},
        {"logical alarm active", 1, 20, {kPressureId}},
        {"range alarm active", 0, 75, {kLevelId}},
        {"both active", 1, 75, {kLevelId, kPressureId}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        NewWriter();
        std::string error;
        ASSERT_TRUE(Project::SetValue("Pressure", c.Pressure, &error)) << error;
        ASSERT_TRUE(Project::SetValue("Level", c.Level, &error)) << error;
        AddAlarmManager();
        auto panel = Load();
        auto* manager = Find<OAlarmsManager::TAlarmsManagerElement>(*panel);
        ASSERT_NE(manager, nullptr);
        panel->SetActive(true);
        const AlarmLists::TCurrentAlarmList& active = manager->View()->State().Active;
        std::vector<int32_t> raised;
        for (int32_t i = 0; i < active.Count(); ++i)
            raised.push_back(active.At(i)->TagId);
        std::sort(raised.begin(), raised.end());
        EXPECT_EQ(raised, c.Raised);
    }
}

}  // namespace
