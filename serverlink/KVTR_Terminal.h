#pragma once
// The link's terminal window: whether the link is up, the timing of the last poll cycle,
// the number of values decoded and the exchanges of the last poll cycle and of the last
// write. The poll thread refreshes it with message 1246 (SendMessage, wParam 0, lParam 0)
// to the handle TerminalWindow() gives while the window is open.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Window.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace KVTR_Terminal {

constexpr Win::UINT WM_UPDATE_TERMINAL = 1246;

// What the window copies from the poll thread.
struct TTerminalState {
    bool Linked = false;                 // the link flag of the thread's server
    int32_t CycleTime = 0;               // ms between the previous poll and the start of the last
    int32_t ResponseTime = 0;            // ms the last cycle or write took
    int32_t Values = 0;                  // values decoded in the last cycle
    std::vector<std::string> PollLines;  // UTF-8
    std::vector<std::string> CommandLines;
};

// Fills the state from the poll thread and answers true; answers false when no poll
// thread exists. It runs in the window's thread while the poll thread waits inside its
// SendMessage, so it may read the thread's figures without a lock.
using TStateSource = std::function<bool(TTerminalState& state)>;

// The open terminal window's handle; 0 while none is open. Any thread may ask.
Win::HWND TerminalWindow();

class TTerminalDialog : public QDialog {
public:
    TTerminalDialog(QWidget* owner, TStateSource source);
    ~TTerminalDialog() override;

    Win::HWND Handle() const { return FHandle; }

    QLabel* LinkPanel = nullptr;
    QLabel* CycleTimePanel = nullptr;
    QLabel* ResponseTimePanel = nullptr;
    QLabel* ValuesPanel = nullptr;
    QTabWidget* Pages = nullptr;
    QPlainTextEdit* Requests = nullptr;
    QPlainTextEdit* Commands = nullptr;
    QCheckBox* LockTerminal = nullptr;
    QPushButton* OkButton = nullptr;

private:
    Win::LRESULT WMUpdateTerminal();

    TStateSource Source;
    Win::HWND FHandle = 0;
};

// Shows the window modally over owner and frees it. Shows nothing where no dialog can be
// answered (see KVTR_Setup::CanShowDialogs).
void ShowTerminalWindow(QWidget* owner, TStateSource source);

}  // namespace KVTR_Terminal
