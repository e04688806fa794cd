// The demo scheme's alarm manager: alarms rise and end with the signals, with their sound
// and help page, and the history goes to its file.
#include <gtest/gtest.h>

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
#include "testing/TempDir.h"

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
        if (const char* file = std::getenv("KOV_DEMO_ALARMS_PICTURE"))
            panel.grab().save(file);
    }
    EXPECT_TRUE(Copy.Exists("Data/ALARMS/alarms.dat")) << "the history is kept when the scheme closes";
    AlarmSound::SetPlayerFactory(nullptr);
}

}  // namespace
