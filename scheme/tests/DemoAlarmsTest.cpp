// The demo scheme's alarm manager: alarms rise and end with the signals, with their sound
// and help page, and the history goes to its file.
#include <gtest/gtest.h>

#include <QImage>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/tables/OAlarmsManager.h"
#include "scheme/tests/DemoSchemeFixture.h"
#include "testing/DemoCopy.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

using DemoAlarms = DemoSchemeFixture::TDemoSchemeTest;

class TRecordingPlayer : public AlarmSound::TSoundPlayer {
public:
    explicit TRecordingPlayer(std::vector<std::string>* played) : FPlayed(played) {}
    bool Open(const std::string& path) override
    {
        FPath = path;
        return true;
    }
    void Play() override { FPlayed->push_back(FPath); }
    bool IsPlaying() const override { return false; }

private:
    std::vector<std::string>* FPlayed;
    std::string FPath;
};

// The scheme's right-hand column: the trend, and under it the alarm manager.
const QRect kRightColumn(808, 0, 792, 600);

// The README's picture of the alarm manager is this column as the test leaves it (the
// emergency active, its help page under the list): it matches the committed picture pixel
// for pixel, except where the time shows (the trend's time axis, the alarm's date and
// time). With KOV_UPDATE_GOLDEN=1 the committed picture is written instead, for a person
// to look at in the change.
void ExpectReadmeAlarmsPicture(const QImage& column)
{
    const QString committed = QString::fromStdString(TestPaths::Source("/docs/demo-alarms.png"));
    const char* update = std::getenv("KOV_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(column.save(committed, "PNG"));
        return;
    }
    QImage expected;
    ASSERT_TRUE(expected.load(committed));
    ASSERT_EQ(column.size(), expected.size());
    const QRect timeAxis(4, 40, 776, 248);  // to the trend element's own edges: an end label reaches out
    const QRect alarmTime(20, 428, 160, 24);
    QRect differs;
    for (int y = 0; y < column.height(); ++y)
        for (int x = 0; x < column.width(); ++x)
            if (!timeAxis.contains(x, y) && !alarmTime.contains(x, y) &&
                (column.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differs.isNull()) << "docs/demo-alarms.png differs in (" << differs.x() << ", " << differs.y() << ") "
                                  << differs.width() << "x" << differs.height()
                                  << "; KOV_UPDATE_GOLDEN=1 writes it from the scheme";
}

TEST_F(DemoAlarms, AlarmsRiseAndEndWithTheSignals)
{
    std::string error;
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    std::vector<std::string> played;
    AlarmSound::SetPlayerFactory([&played] { return std::make_unique<TRecordingPlayer>(&played); });
    {
        GDBPanel::TGDBPanel panel(nullptr);
        panel.SetShemeName("Demo.gdb");
        ASSERT_TRUE(panel.LoadScheme());
        EXPECT_TRUE(MsgBoxes::Log().empty());
        OAlarmsManager::TAlarmsManagerElement* manager = nullptr;
        for (int32_t i = 0; i < panel.Elements().Count && !manager; ++i)
            manager = dynamic_cast<OAlarmsManager::TAlarmsManagerElement*>(panel.Elements().ElementAt(i));
        ASSERT_NE(manager, nullptr);
        AlarmView::TAlarmViewDialog& view = *manager->View();
        EXPECT_EQ(view.parentWidget(), &panel);
        panel.SetActive(true);

        ASSERT_TRUE(Project::SetValue("TankLevel", 50, &error));
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        ASSERT_EQ(view.State().Active.Count(), 1);
        EXPECT_EQ(view.State().Active.At(0)->Group, "Tank");
        EXPECT_EQ(view.State().Active.At(0)->Priority, 6);
        view.OnTimer();
        ASSERT_EQ(view.AlarmsListView->topLevelItemCount(), 1);
        EXPECT_EQ(view.HelpAddress(), Copy.Root + "Data/ALARMS/Help/tank_level.html");
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0], Copy.Root + "Data/ALARMS/Sound/alarm.wav");

        ASSERT_TRUE(Project::SetValue("Alarm", 1, &error));
        ASSERT_TRUE(Project::SetValue("TankLevel", 50, &error));
        ASSERT_EQ(view.State().Active.Count(), 1);
        EXPECT_EQ(view.State().Active.At(0)->Priority, 9);
        EXPECT_EQ(view.State().History.Count(), 1);
        view.OnTimer();
        EXPECT_EQ(view.HistoryListView->topLevelItemCount(), 1);
        EXPECT_EQ(view.HelpAddress(), Copy.Root + "Data/ALARMS/Help/emergency.html");
        EXPECT_TRUE(LLApi::Entries().empty());
        ExpectReadmeAlarmsPicture(panel.grab().toImage().copy(kRightColumn));
    }
    EXPECT_TRUE(Copy.Exists("Data/ALARMS/alarms.dat")) << "the history is kept when the scheme closes";
    AlarmSound::SetPlayerFactory(nullptr);
}

}  // namespace
