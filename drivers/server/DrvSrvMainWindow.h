#pragma once
// The device server's main window. It lives as a tray icon (or, where the platform has no
// tray, as a shown window), drives the server from a one-second timer and shows the
// driver's state, the selected device's request and command logs, the error log and the
// remote-access log.
//
// The timer follows the memory block: while the run flag of slot 0 is 1 the polling
// threads run; when it becomes 0, when the host window is gone or when the window gets
// WM_CLOSE, the server stops and the window closes.
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvThreads.h"
#include "drivers/engine/DrvVariableIndex.h"
#include "drivers/engine/Intercom.h"
#include "drivers/server/DrvRemoteAccess.h"
#include "platform/win/Window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTabWidget;

namespace DrvSrvMainWindow {

// Window messages of the server (the threads' refresh message is DrvThreads').
constexpr Win::UINT LogMessage = DrvShared::ServerLogMessage;       // 1246
constexpr Win::UINT TerminalMessage = DrvThreads::TerminalMessage;  // 1357
constexpr Win::UINT TrayMessage = 1359;
constexpr Win::WPARAM TrayIconId = 1;
constexpr Win::LPARAM TrayDoubleClick = Win::WM_LBUTTONDBLCLK;

constexpr int LogLinesMax = 501;
constexpr int NoBlockExitCode = 100;
constexpr uintptr_t GeneralTimerId = 1;
constexpr uint32_t GeneralTimerMs = 1000;
constexpr uint32_t StartDelayMs = 3000;
// How often the start delay looks whether the host window still exists.
constexpr uint32_t HostWatchMs = 50;
constexpr int TrayTipMax = 63;

// "delay_on_start" of section "server" (default 3000): above 0 switches the 3000 ms wait
// at creation on; the value itself is not a duration.
bool DelayOnStart(const std::string& settingsPath);
// "Инициализация", "В работе", "Остановлен", else "Неизвестно".
std::string StateText(uint8_t state);
// Writes the text as code page 1251, lines ending in CR LF; false when it cannot.
bool SaveText(const std::string& path, const std::string& text);

// The driver's files in the program's folder.
struct TServerFiles {
    std::string Config;    // <driver>.cfg
    std::string Settings;  // <driver>.ini
    std::string Icon;      // <driver>.ico
};

class TServerWindow : public QWidget {
public:
    TServerWindow(DrvShared::TDriver& driver, Intercom::TIntercomInterface* block, TServerFiles files);
    ~TServerWindow() override;

    // The creation: registers the server in slot 0, loads the description and the
    // configuration, builds the threads, the tray icon, and starts the timer. False when
    // there is no block (the program then ends with NoBlockExitCode).
    bool Create();

    Win::HWND Handle() const { return FHandle; }
    bool Closing() const { return FClosing; }
    bool HasTrayIcon() const { return FTray != nullptr; }
    // Set by the program: closing the window ends the application's event loop.
    bool QuitOnClose = false;

    DrvThreads::TThreadsList* Threads() const { return FThreads.get(); }
    DrvRemoteAccess::TRemoteAccessServer* RemoteServer() const { return FRemote.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A window that comes into sight shows the status of now.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Win::LRESULT HandleMessage(Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam);
    void BuildControls();
    // The pages "Состояние", "Устройства", "Журнал" and "Удаленный доступ".
    void BuildStatePage();
    void BuildDevicesPage();
    void BuildLogPage();
    void BuildRemotePage();
    void OnGeneralTimer();
    // The host window of the block's section 1 is set and still a window.
    bool HostWindowAlive() const;
    // Waits ms while the host window lives; false as soon as it is gone.
    bool WaitWhileHostLives(uint32_t ms);
    void OnDestroyWindow();
    // The close query (always allowed) and the destruction; ends the loop when asked to.
    void CloseWindow();
    void OnRequestSelectDevice(int index);
    void OnSaveToFile();
    void OnSaveRemoteList();
    void OnHideWindow();
    void OnClearLog();
    void AddLogLine(int32_t code, const std::string& text);
    void ShowTerminal(Win::WPARAM kind);
    void RefreshStatus();
    // Someone can see the window: shown, not minimised, on a platform with a display.
    bool Seen() const;
    void FillDevices();
    void AddTrayIcon();
    void RemoveTrayIcon();
    bool RemoteEnabled() const;
    void ShowLogo(const QString& text);
    void SaveMemo(QPlainTextEdit* memo);

    DrvShared::TDriver& FDriver;
    Intercom::TIntercomInterface* FBlock;
    TServerFiles FFiles;
    Win::HWND FHandle = 0;
    bool FClosing = false;
    bool FDestroyed = false;
    std::unique_ptr<DrvShared::TServerErrorClass> FReporter;
    std::unique_ptr<DrvShared::TVariableIndex> FIndex;
    std::unique_ptr<DrvThreads::TThreadsList> FThreads;
    std::unique_ptr<DrvRemoteAccess::TRemoteAccessServer> FRemote;
    QSystemTrayIcon* FTray = nullptr;
    QStringList FLogLines;

    QLabel* FLogo = nullptr;
    QTabWidget* FPages = nullptr;
    QWidget* FRemotePage = nullptr;
    QLabel* FDriverName = nullptr;
    QLabel* FDriverState = nullptr;
    QLabel* FTagCount = nullptr;
    QLabel* FModuleHeartbeat = nullptr;
    QLabel* FConfigFile = nullptr;
    QLabel* FDeviceCount = nullptr;
    QLabel* FThreadCount = nullptr;
    QLabel* FServerHeartbeat = nullptr;
    QLabel* FProcessId = nullptr;
    QLabel* FWindowId = nullptr;
    QLabel* FTerminalId = nullptr;
    QLabel* FRemoteId = nullptr;
    QLabel* FCommandTerminalId = nullptr;
    QComboBox* FDevices = nullptr;
    QPlainTextEdit* FRequestMemo = nullptr;
    QPlainTextEdit* FCommandMemo = nullptr;
    QLabel* FDuration = nullptr;
    QLabel* FInterval = nullptr;
    QLabel* FLink = nullptr;
    QCheckBox* FTerminalLock = nullptr;
    QPlainTextEdit* FLogMemo = nullptr;
    QPlainTextEdit* FRemoteMemo = nullptr;
};

}  // namespace DrvSrvMainWindow
