// The core's own pickers (tags, forms, events, macro commands) show their window over the
// window whose handle the caller gives: the picker is that window's child.
#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>
#include <cstring>
#include <functional>

#include "core/EVTApi.h"
#include "core/GDBApi.h"
#include "core/HostUi.h"
#include "core/MLApi.h"
#include "core/VLApi.h"
#include "core/tests/ProjectFixture.h"
#include "platform/win/WidgetWindow.h"
#include "testing/ScriptedUi.h"

namespace {

TEST(CorePickers, ThePickersWindowIsTheChildOfTheWindowItIsGiven)
{
    CoreTest::TTempProject dir;
    dir.LoadStandard(std::string(CoreTest::kIni) + "[Events]\nPumpStart=Пуск насоса\n");
    QWidget console;
    const uint32_t handle = WidgetWindow::HandleOf(&console);
    ASSERT_NE(handle, 0u);
    char name[301] = {};
    MLApi::TMacroCommandInfo info;
    std::memset(&info, 0, sizeof info);
    struct TCase {
        const char* Name;
        std::function<void()> Open;
    };
    const TCase cases[] = {
        {"tags", [&] { VLNavigatorDialog(handle, name); }},
        {"forms", [&] { GDBNavigatorDialog(handle, nullptr, name); }},
        {"events", [&] { EVTNavigatorDialog(0, handle, name); }},
        {"macro commands", [&] { MLSelectMacroCommand(0, handle, &info, nullptr); }},
    };
    ScriptedUi::TScript ui;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        bool shown = false;
        QWidget* over = nullptr;
        ui.Answer([&](QDialog& picker) {
            shown = true;
            over = picker.parentWidget();
            return false;
        });
        c.Open();
        EXPECT_TRUE(shown) << "the core's own picker did not run";
        EXPECT_EQ(over, &console);
        EXPECT_EQ(ui.LastPickOwner(), &console) << "the pick is asked over the window too";
    }
    Project::Unload();
}

}  // namespace
