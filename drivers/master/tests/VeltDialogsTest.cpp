// The driver's windows as the exports open them: each is a child of the owner window the
// host names by its handle, above it and centred on it; a handle that stands for no widget
// leaves the window without a parent.
#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include <functional>

#include "drivers/engine/DrvErrors.h"
#include "drivers/master/VeltDialogs.h"
#include "drivers/master/tests/DialogTestKit.h"
#include "platform/win/WidgetWindow.h"
#include "testing/ScriptedUi.h"

namespace {

struct TWindowRow {
    const char* Name;
    std::function<void(Win::HWND owner, VeltDialogTest::TTestDriver& driver, DrvShared::TDriverErrorClass& errors)>
        Open;
};

const TWindowRow kWindows[] = {
    {"settings", [](Win::HWND owner, auto& driver, auto&) { VeltDialogs::RunDriverSetup(owner, driver, ""); }},
    {"state", [](Win::HWND owner, auto& driver, auto&) { VeltDialogs::ShowStateWindow(owner, driver, nullptr); }},
    {"log", [](Win::HWND owner, auto&, auto& errors) { VeltDialogs::ShowLogWindow(owner, errors); }},
    {"about", [](Win::HWND owner, auto& driver, auto&) { VeltDialogs::ShowAboutBox(owner, driver); }},
};

TEST(VeltDialogs, EveryWindowOpensAsAChildOfItsOwnerCentredOnIt)
{
    VeltDialogTest::TTestDriver driver;
    DrvShared::TDriverErrorClass errors;
    QWidget owner;
    // Centred on the offscreen platform's 800 x 600 screen, so that centring the dialogs on it
    // never pushes them against the screen's edge.
    owner.setGeometry(150, 100, 500, 400);
    owner.show();
    const Win::HWND handle = WidgetWindow::HandleOf(&owner);
    ASSERT_NE(handle, 0u);

    for (const TWindowRow& row : kWindows) {
        SCOPED_TRACE(row.Name);
        ScriptedUi::TScript ui;
        bool seen = false;
        ui.Drive([&](QWidget* window) {
            seen = true;
            EXPECT_EQ(window->parentWidget(), &owner);
            EXPECT_TRUE(window->isWindow()) << "a child window, not a widget inside the owner";
            const QPoint centre = window->frameGeometry().center();
            const QPoint ownerCentre = owner.frameGeometry().center();
            EXPECT_LE((centre - ownerCentre).manhattanLength(), 4)
                << centre.x() << "," << centre.y() << " against " << ownerCentre.x() << "," << ownerCentre.y();
            static_cast<QDialog*>(window)->reject();
        });
        row.Open(handle, driver, errors);
        EXPECT_TRUE(seen);
    }
}

TEST(VeltDialogs, AHandleThatStandsForNoWidgetLeavesTheWindowWithoutAParent)
{
    VeltDialogTest::TTestDriver driver;
    ScriptedUi::TScript ui;
    const Win::HWND bare =
        Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) -> Win::LRESULT { return 0; });
    for (const Win::HWND owner : {Win::HWND(0), bare}) {
        bool seen = false;
        ui.Drive([&](QWidget* window) {
            seen = true;
            EXPECT_EQ(window->parentWidget(), nullptr);
            static_cast<QDialog*>(window)->reject();
        });
        VeltDialogs::ShowAboutBox(owner, driver);
        EXPECT_TRUE(seen);
    }
    Win::DestroyWindowHandle(bare);
}

}  // namespace
