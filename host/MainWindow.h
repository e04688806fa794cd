#pragma once
// The host's main window when a display is present: the modules with their state, the
// live values of the project's tags, the journal, and a button for each service of the
// extension libraries.
#include <QMainWindow>

class QPlainTextEdit;
class QTableWidget;

namespace HostApp {
class THost;
}

namespace MainWindow {

class TMainWindow : public QMainWindow {
public:
    explicit TMainWindow(HostApp::THost& host);

    // Appends a journal line; safe from any thread.
    void AddJournalLine(const QString& line);

private:
    void RefreshValues();
    // A button per service of each extension library, run with the parameter text above.
    QWidget* MakeServicesPage(QWidget* parent);

    HostApp::THost& FHost;
    QTableWidget* FModules;
    QTableWidget* FValues;
    QPlainTextEdit* FJournal;
    QPlainTextEdit* FServiceParams = nullptr;
};

}  // namespace MainWindow
