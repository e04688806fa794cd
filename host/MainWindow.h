#pragma once
// The host's main window when a display is present, the console of the plant engineer:
//   "Модули"   each module with its state and last error; its dialogs (set-up, state,
//              log, about) from the buttons below the list or its context menu
//   "Значения" the live values, formatted by each tag's format with its units and the
//              project's decimal separator, with their time stamps; values whose source
//              is not running or has lost its link are greyed with the reason; a value
//              is written from the write box (a double-click fills it)
//   "Журнал"   every journal item since the host started, with its date and time, newest
//              first or last; below it the modules' log files of the project's Debugger
//              folder (code page 1251)
//   "Сервисы"  the services of the extension libraries with their stored parameter texts:
//              run, design-mode settings, save
// Everything runs in the GUI thread; the pages refresh on a timer.
#include <QMainWindow>
#include <cstdint>
#include <string>
#include <unordered_map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTabWidget;

namespace HostApp {
class THost;
}

namespace MainWindow {

class TMainWindow : public QMainWindow {
public:
    explicit TMainWindow(HostApp::THost& host);
    ~TMainWindow() override;

    // The page refresh the timer runs (tests call it to see a change at once).
    void Refresh();

    // Object names of the controls, for tests and for the style of the pages.
    static constexpr const char* kModules = "modules";
    static constexpr const char* kValues = "values";
    static constexpr const char* kWriteTag = "writeTag";
    static constexpr const char* kWriteValue = "writeValue";
    static constexpr const char* kWriteButton = "writeButton";
    static constexpr const char* kWriteResult = "writeResult";
    static constexpr const char* kJournal = "journal";
    static constexpr const char* kNewestFirst = "newestFirst";
    static constexpr const char* kLogFiles = "logFiles";
    static constexpr const char* kLogText = "logText";
    static constexpr const char* kServices = "services";
    static constexpr const char* kServiceParams = "serviceParams";
    static constexpr const char* kDialogResult = "dialogResult";
    static constexpr const char* kModuleFailure = "moduleFailure";

private:
    QWidget* MakeModulesPage(QWidget* parent);
    QWidget* MakeValuesPage(QWidget* parent);
    QWidget* MakeJournalPage(QWidget* parent);
    QWidget* MakeServicesPage(QWidget* parent);

    void RefreshModules();
    void RefreshValues();
    void RefreshJournal();
    void RebuildJournal();
    void ModuleMenu(const QPoint& at);
    void OpenDialog(const std::string& instance, int dialog);
    void EditSetting(const std::string& instance, int32_t index);
    void UpdateModuleButtons();
    void ShowModuleFailure();
    void WriteValue();
    void RefreshLogFiles();
    void ShowLogFile();
    void SelectService();

    HostApp::THost& FHost;
    QTabWidget* FTabs = nullptr;
    QTableWidget* FModules = nullptr;
    QWidget* FModuleButtons = nullptr;
    QLabel* FModuleFailure = nullptr;
    QLabel* FDialogResult = nullptr;
    QTableWidget* FValues = nullptr;
    QComboBox* FWriteTag = nullptr;
    QLineEdit* FWriteValue = nullptr;
    QLabel* FWriteResult = nullptr;
    QTableWidget* FJournal = nullptr;
    QCheckBox* FNewestFirst = nullptr;
    QComboBox* FLogFiles = nullptr;
    QPlainTextEdit* FLogText = nullptr;
    QListWidget* FServices = nullptr;
    QPlainTextEdit* FServiceParams = nullptr;
    QLabel* FServiceResult = nullptr;
    uint64_t FJournalSeen = 0;
    // The journal's shown rows by their id: each one's first cell.
    std::unordered_map<uint64_t, QTableWidgetItem*> FJournalRows;
};

}  // namespace MainWindow
