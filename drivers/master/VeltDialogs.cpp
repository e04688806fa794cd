// The module's windows as the exports open them, over the dialog units.
#include "drivers/master/VeltDialogs.h"

#include "drivers/master/DrvAbout.h"
#include "drivers/master/DrvInstall.h"
#include "drivers/master/DrvLog.h"
#include "drivers/master/DrvSetup.h"
#include "drivers/master/DrvTerminal.h"
#include "kit/dialogs/OwnerWindow.h"

namespace VeltDialogs {

namespace {

// Every window of the driver opens as a child of the owner window the host named: over
// it, centred on it. A handle that stands for no widget (0, another process's window)
// leaves the window without a parent.
QWidget* Owner(Win::HWND owner)
{
    return OwnerWindow::Resolve(owner);
}

}  // namespace

bool RunDriverSetup(Win::HWND owner, DrvShared::TDriver& driver, const std::string&)
{
    // The path would name the additional properties, which the Modbus driver has none of.
    return DrvSetup::RunDriverSetup(driver, Owner(owner));
}

void ShowStateWindow(Win::HWND owner, DrvShared::TDriver& driver, Intercom::TIntercomInterface* block)
{
    DrvTerminal::ShowStateWindow(&driver, block, Owner(owner));
}

void ShowLogWindow(Win::HWND owner, DrvShared::TDriverErrorClass& errors)
{
    DrvLog::ShowLogWindow(errors, Owner(owner));
}

void ShowAboutBox(Win::HWND owner, DrvShared::TDriver& driver)
{
    DrvAbout::ShowAboutBox(driver, Owner(owner));
}

bool InstallDriver(Win::HWND owner, DrvShared::TDriver& driver, const std::string& sourceFolder,
                   const std::string& targetFolder)
{
    return DrvInstall::InstallDriver(driver, sourceFolder, targetFolder, Owner(owner));
}

}  // namespace VeltDialogs
