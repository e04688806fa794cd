// The module's windows as the exports open them, over the dialog units.
#include "drivers/master/VeltDialogs.h"

#include "drivers/master/DrvAbout.h"
#include "drivers/master/DrvInstall.h"
#include "drivers/master/DrvLog.h"
#include "drivers/master/DrvSetup.h"
#include "drivers/master/DrvTerminal.h"

namespace VeltDialogs {

// The owner handles cannot parent a Qt window here: every window opens without a parent.

bool RunDriverSetup(Win::HWND, DrvShared::TDriver& driver, const std::string&)
{
    // The path would name the additional properties, which the Modbus driver has none of.
    return DrvSetup::RunDriverSetup(driver);
}

void ShowStateWindow(Win::HWND, DrvShared::TDriver& driver, Intercom::TIntercomInterface* block)
{
    DrvTerminal::ShowStateWindow(&driver, block);
}

void ShowLogWindow(Win::HWND, DrvShared::TDriverErrorClass& errors)
{
    DrvLog::ShowLogWindow(errors);
}

void ShowAboutBox(Win::HWND, DrvShared::TDriver& driver)
{
    DrvAbout::ShowAboutBox(driver);
}

bool InstallDriver(Win::HWND, DrvShared::TDriver& driver, const std::string& sourceFolder,
                   const std::string& targetFolder)
{
    return DrvInstall::InstallDriver(driver, sourceFolder, targetFolder);
}

}  // namespace VeltDialogs
