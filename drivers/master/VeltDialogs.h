#pragma once
// The module's windows as the exports open them: the driver settings dialog, the state,
// log and about windows, and the installation of the driver's files.
//
// The exports (VeltmarkDrv) call these functions; the dialog units implement them in the
// library velt_dialogs. Until that library is built, VeltDialogsStub.cpp in velt_core
// stands in for it (every window answers as cancelled) and is deleted when it lands.
//
// Every window is modal and opens as a child of the owner window: the owner handle is
// resolved to its widget (WidgetWindow), and a handle that stands for no widget leaves the
// window without a parent.
// Without an interactive display (HostUi::Ui().MayShowWindows() false) nothing is shown: the
// settings dialog answers false, the windows return at once, and InstallDriver answers
// Install's own result without showing its log.
#include <string>

#include "core/HostUi.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/Intercom.h"
#include "platform/win/Window.h"

namespace VeltDialogs {

// The settings dialog over the driver's device list and options (driver.Options).
// On "Да" the dialog's copy of the devices and the options are written back into the
// driver and the answer is true; the caller then saves the configuration file at
// configPath. On cancel the driver is left as it was and the answer is false.
// configPath also gives the ".ini" path of the driver's additional properties.
bool RunDriverSetup(Win::HWND owner, DrvShared::TDriver& driver, const std::string& configPath);

// The state window: device names from the driver's device list, the request and command
// terminals from the block. block may be nullptr (no block: nothing is refreshed).
void ShowStateWindow(Win::HWND owner, DrvShared::TDriver& driver, Intercom::TIntercomInterface* block);

// The log window over the module's error class: it shows errors.Lines() and keeps
// errors.LogWindow set to its own window handle while it is open (0 again when closed).
void ShowLogWindow(Win::HWND owner, DrvShared::TDriverErrorClass& errors);

// The about box with the driver's about text.
void ShowAboutBox(Win::HWND owner, DrvShared::TDriver& driver);

// Copies the driver's files from sourceFolder into targetFolder with the installation
// log; true when the installation succeeded or only had errors that do not affect the
// driver.
bool InstallDriver(Win::HWND owner, DrvShared::TDriver& driver, const std::string& sourceFolder,
                   const std::string& targetFolder);

}  // namespace VeltDialogs
