// Every display element class against the element contract (scheme/testkit), with
// samples of their own for what the designer sample leaves out, and the line's golden
// pictures.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <set>

#include "scheme/display/DisplayElements.h"
#include "scheme/display/line/O3DGauge.h"
#include "scheme/display/line/OEllips.h"
#include "scheme/display/line/OLine.h"
#include "scheme/display/picture/OBitBtn.h"
#include "scheme/display/picture/ODate.h"
#include "scheme/display/picture/OHotSpot.h"
#include "scheme/display/picture/OMsgCtrl.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/testkit/ElementContract.h"
#include "scheme/testkit/ElementPicture.h"
#include "testing/GoldenImage.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"
#include "testing/TestPaths.h"

namespace {

using ElementContract::TSample;

const ElementClasses::TRegistry& Registered()
{
    static const bool registered = DisplayElements::Register(ElementClasses::Global());
    EXPECT_TRUE(registered);
    return ElementClasses::Global();
}

// A line on two points with its block changed by the caller.
ElementContract::TSampleMaker Line(Element::TPoint a, Element::TPoint b, std::function<void(OLine::TLineParams&)> set)
{
    return [a, b, set](QWidget* owner, const Element::TElementCreateInfo& info) -> std::unique_ptr<Element::TElement> {
        auto line = std::make_unique<OLine::TLine>(owner, info, GraphMat::RectFromPoints(a, b), a, b);
        set(line->Params());
        return line;
    };
}

// An element of type T over the sample rectangle with its fields changed by the caller.
template <class T>
ElementContract::TSampleMaker Over(std::function<void(T&)> set)
{
    return [set](QWidget* owner, const Element::TElementCreateInfo& info) -> std::unique_ptr<Element::TElement> {
        const Element::TRect& r = ElementContract::kSampleRect;
        auto element =
            std::make_unique<T>(owner, info, r, Element::TPoint{r.Left, r.Top}, Element::TPoint{r.Right, r.Bottom});
        set(*element);
        return element;
    };
}

std::vector<TSample> Samples()
{
    return {
        {OHotSpot::kTypeCode, "ProtectedWithPoints", Over<OHotSpot::THotSpot>([](OHotSpot::THotSpot& e) {
             e.Protected() = true;
             e.FillPoints() = {{5, 5}, {60, 30}};
             e.SetColor2(0x0000FF);
         })},
        {OMsgCtrl::kTypeCode, "ShadowAndWideBorder", Over<OMsgCtrl::TMsgTable>([](OMsgCtrl::TMsgTable& e) {
             e.Params().ShadowType = 2;
             e.Params().ShadowDepth = 6;
             e.Params().BorderType = ODate::bbSimple;
             e.Params().BorderWidth = 5;
             e.Params().LogoPresent = 1;
             e.Logo() = Bitmap::TBitmap(10, 10);
             e.Messages().AddMessage({0, 10, 0x000080, 0xFFFFFF, "Две\nстроки"});
         })},
        {ODate::kTypeCode, "ShadowDownLeft", Over<ODate::TClockTable>([](ODate::TClockTable& e) {
             e.Props().ShadowType = 4;
             e.Props().ShadowDept = 7;
             e.Props().BorderType = ODate::bbRaisedFrame;
             e.Props().BorderWidth = 3;
         })},
        {OBitBtn::kTypeCode, "DeepFrame", Over<OBitBtn::TButtonElement>([](OBitBtn::TButtonElement& e) {
             e.Params().FrameDepth = 3;
             e.Params().FontShadow = 1;
         })},
        {OLine::kTypeCode, "WideWithArrows",
         Line({100, 120}, {220, 120},
              [](OLine::TLineParams& p) {
                  p.Width = 7;
                  p.StartTerminator = OLine::tmArrow;
                  p.EndTerminator = OLine::tmArrow;
              })},
        {OLine::kTypeCode, "WideUpwardWithPoints",
         Line({150, 160}, {150, 70},
              [](OLine::TLineParams& p) {
                  p.Width = 9;
                  p.StartTerminator = OLine::tmPoint;
                  p.EndTerminator = OLine::tmSmallPoint;
              })},
        {OLine::kTypeCode, "DashDotBackwards",
         Line({230, 150}, {110, 90},
              [](OLine::TLineParams& p) {
                  p.Width = 3;
                  p.LineType = OLine::ltDashDot;
                  p.DashLength = 9;
                  p.GapLength = 3;
                  p.StartTerminator = OLine::tmSmallPoint;
                  p.EndTerminator = OLine::tmPoint;
              })},
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Display, ElementClassContract,
                         ::testing::ValuesIn(ElementContract::CasesOf(Registered(), Samples())),
                         ElementContract::CaseName);

namespace {

// The line bound to Level through a table of its own: green up to 50, red above.
class LineGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load("id;name;value;min;max\n10;Level;0;0;100\n");
        ColorIndex::CreateGlobalTables();
    }
    void TearDown() override { ColorIndex::FreeGlobalTables(); }
    static std::string Golden(const std::string& name)
    {
        return TestPaths::Source("/scheme/display/tests/golden/") + name;
    }
    TempProject::TTempProject Project;
};

TEST_F(LineGolden, DashedLineWithMarksAtTwoLevels)
{
    OLine::TLine line(nullptr, Element::TElementCreateInfo{}, Canvas::Rect(10, 30, 90, 30), {10, 30}, {90, 30});
    line.Params() = OLine::DefaultParams(0);
    line.Params().Width = 3;
    line.Params().LineType = OLine::ltDashed;
    line.Params().DashLength = 8;
    line.Params().GapLength = 4;
    line.Params().StartTerminator = OLine::tmPoint;
    line.Params().EndTerminator = OLine::tmArrow;
    line.SetUseGlobalTable(false);
    line.ColorTable().AddEntry(0, 50, 0x00A000, 0x00A000, Element::dkNormal);
    line.ColorTable().AddEntry(50.5f, 100, 0x0000FF, 0x0000FF, Element::dkNormal);
    line.Tags().AddByName("Level");
    // The editor's element shows its default colour: the panel's is a loaded one.
    Stream::TMemoryStream record;
    line.SaveToStream(&record);
    record.SetPosition(0);
    OLine::TLine loaded(nullptr, Element::TElementCreateInfo{});
    ASSERT_TRUE(loaded.LoadFromStream(&record));
    ASSERT_GE(loaded.Tags().Item(0)->Id, 0);
    EXPECT_TRUE(GoldenImage::Matches(ElementPicture::DrawAt(loaded, {{"Level", 20}}, 100, 60, 0xE0E0E0),
                                     Golden("line_dashed_level20.png")));
    EXPECT_TRUE(GoldenImage::Matches(ElementPicture::DrawAt(loaded, {{"Level", 80}}, 100, 60, 0xE0E0E0),
                                     Golden("line_dashed_level80.png")));
}

// The 3D gauge on Level: shaded halves, segments, the value as text and a sunken panel.
TEST_F(LineGolden, Gauge3DSegmentedWithText)
{
    O3DGauge::T3DGauge gauge(nullptr, Element::TElementCreateInfo{}, Canvas::Rect(10, 5, 50, 95), {10, 5}, {50, 95});
    gauge.Props().DrawStyle = 1;
    gauge.Props().DrawStep = 8;
    gauge.Props().LockTextOutput = false;
    gauge.Props().Postfix = "%";
    gauge.Props().Font.Color = Canvas::clWhite;
    gauge.Props().VJustify = O3DGauge::jTop;
    gauge.Params().BorderType = O3DGauge::bt3SunkenPanel;
    gauge.Params().BorderWidth = 2;
    gauge.Tags().AddByName("Level");
    Stream::TMemoryStream record;
    gauge.SaveToStream(&record);
    record.SetPosition(0);
    O3DGauge::T3DGauge loaded(nullptr, Element::TElementCreateInfo{});
    ASSERT_TRUE(loaded.LoadFromStream(&record));
    EXPECT_TRUE(GoldenImage::Matches(ElementPicture::DrawAt(loaded, {{"Level", 30}}, 60, 100, 0xE0E0E0),
                                     Golden("gauge3d_level30.png")));
}

// Shapes as the designer makes them (green ellipse, shadow down-right, text "0.0"), and a
// valve with a raised frame and its value.
TEST_F(LineGolden, ShapesEllipseAndValve)
{
    OEllips::TShapes ellipse(nullptr, Element::TElementCreateInfo{}, Canvas::Rect(5, 5, 65, 45), {5, 5}, {65, 45});
    ellipse.Params().BkGndTransparent = false;
    ellipse.Params().BkGndColor = 0xE0E0E0;
    EXPECT_TRUE(
        GoldenImage::Matches(ElementPicture::DrawAt(ellipse, {}, 70, 50, 0xE0E0E0), Golden("shapes_ellipse.png")));

    OEllips::TShapes valve(nullptr, Element::TElementCreateInfo{}, Canvas::Rect(5, 5, 65, 45), {5, 5}, {65, 45});
    valve.Params().FigureType = OEllips::ftValveH;
    valve.Params().BorderType = 2;
    valve.Params().BorderWidth = 2;
    valve.Params().PenWidth = 2;
    valve.Params().VJustify = 1;
    valve.Params().Font.Color = 0xFF0000;
    valve.Tags().AddByName("Level");
    Stream::TMemoryStream record;
    valve.SaveToStream(&record);
    record.SetPosition(0);
    OEllips::TShapes loaded(nullptr, Element::TElementCreateInfo{});
    ASSERT_TRUE(loaded.LoadFromStream(&record));
    EXPECT_TRUE(GoldenImage::Matches(ElementPicture::DrawAt(loaded, {{"Level", 42}}, 70, 50, 0xE0E0E0),
                                     Golden("shapes_valve_level42.png")));
}

// Each property dialog carries the texts its element's description gives it: the confirm
// pair ("Да"/"Отмена" unless the element names its own) and the captions that differ
// between dialogs.
TEST(DisplayDialogs, ConfirmPairAndCaptionsAsEachElementNamesThem)
{
    struct TRow {
        int32_t Type;
        const char* Ok;
        const char* Cancel;
        std::vector<std::string> Also;  // button, group or label texts the dialog shows
    };
    const std::vector<TRow> rows = {
        {11, "Принять", "Отменить", {"Декодер...", " Управлять переменной "}},         // simple gauge
        {12, "Принять", "Отменить", {" Управлять переменной "}},                       // arrow
        {14, "Принять", "Отмена", {}},                                                 // bitmap button
        {13, "Принять", "Отмена", {"Декодировка..."}},                                 // date and time
        {16, "Принять", "Отмена", {"Декодировка..."}},                                 // bitmap table
        {15, "Принять", "Отменить", {}},                                               // micro-trend
        {29, "Принять", "Отмена", {" Управлять переменной "}},                         // virtual screen
        {24, "Да", "Отмена", {"Таблица декодировки...", " Управляется переменной "}},  // animation
        {4, "Принять", "Отменить", {"Имя переменной:"}},                               // shapes
        {6, "Да", "Отмена", {"Декодировка...", "Имя переменной:"}},                    // hot spot
        {9, "Да", "Отмена", {"Декодер...", "Имя переменной:"}},                        // bitmap counter
        {8, "Принять", "Отмена", {"Таблица декодировки...", "Имя переменной:"}},       // text label
        {23, "Да", "Отмена", {"Имя переменной:"}},                                     // linear scale
        {22, "Да", "Отмена", {" Управлять переменной "}},                              // message table
        {2, "Да", "Отмена", {"Декодировка...", "Имя переменной:"}},                    // rotating bitmap
        {18, "Да", "Отмена", {}},                                                      // 3D gauge
    };
    const Element::TRect r = ElementContract::kSampleRect;
    Bitmap::TBitmap background(400, 300);  // the hot spot's editor works on the picture
    Element::TElementCreateInfo design;
    design.Design = 1;
    design.Background = &background;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Type);
        std::set<std::string> texts;
        bool opened = false;
        ScriptedUi::TScript ui;
        ui.Answer([&](QDialog& d) {
            opened = true;
            for (auto* b : d.findChildren<QPushButton*>())
                texts.insert(b->text().toStdString());
            for (auto* g : d.findChildren<QGroupBox*>())
                texts.insert(g->title().toStdString());
            for (auto* l : d.findChildren<QLabel*>())
                texts.insert(l->text().toStdString());
            return false;
        });
        auto element = Registered().CreateByPoints(row.Type, nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        ASSERT_NE(element, nullptr);
        EXPECT_FALSE(element->EditProperties(nullptr));
        ASSERT_TRUE(opened);
        EXPECT_TRUE(texts.count(row.Ok));
        EXPECT_TRUE(texts.count(row.Cancel));
        for (const char* other : {"Да", "Принять"})
            if (std::string(other) != row.Ok) {
                EXPECT_FALSE(texts.count(other)) << other;
            }
        for (const char* other : {"Отмена", "Отменить"})
            if (std::string(other) != row.Cancel) {
                EXPECT_FALSE(texts.count(other)) << other;
            }
        for (const std::string& also : row.Also)
            EXPECT_TRUE(texts.count(also)) << also;
    }
}

}  // namespace
