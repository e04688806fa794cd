#pragma once
// The agent's state window: follows the traffic live. While it is open the connection
// sends it one state record per handled request (message 2024), and it shows the
// figures of the last request and a hex dump of the last exchange.
#include <QDialog>
#include <cstdint>
#include <string>

#include "agent/MBusComm.h"
#include "agent/MBusVars.h"
#include "platform/win/Window.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace MBusStat {

// The open state window's handle; 0 while none exists. Safe from any thread.
Win::HWND StateWindowHandle();

// Each byte as "(", two upper-case hex digits, ")", without separators.
std::string DataToHex(const std::string& bytes);

class TTCPAgentState : public QDialog {
public:
    // map: where the number of tags comes from (may be nullptr: 0 tags).
    TTCPAgentState(QWidget* owner, const MBusVars::TAGENTVariableList* map);
    ~TTCPAgentState() override;

    Win::HWND Handle() const { return FHandle; }
    // Message 2024: lParam a TAGENTThreadDataState, valid during the call, or 0.
    void WMAgentState(Win::LPARAM lParam);
    void ClearMemos();

    // "Соединение"
    QLabel* NodeName;
    QLabel* Manufacturer;
    QLabel* LastTime;
    QLabel* ReceivedSize;
    QLabel* SentSize;
    QLabel* ActiveThreads;
    QLabel* ActiveConnections;
    QLabel* IdleThreads;
    QLabel* ThreadCacheSize;
    QLabel* RemoteHost;
    QLabel* ErrorCode;
    QLabel* TagCount;
    // "Прием"
    QLabel* Quantity;
    QLabel* StartAddress;
    QLabel* FunctionCode;
    QLabel* PacketSize;
    QLabel* PacketState;
    QLabel* PacketBytes;
    // "Терминал"
    QPlainTextEdit* ReadMemo;
    QPlainTextEdit* WriteMemo;
    QPushButton* OkButton;
    QPushButton* ClearButton;

private:
    const MBusVars::TAGENTVariableList* FMap;
    Win::HWND FHandle = 0;
};

// Shows the state window modally over the widget the owner handle stands for and frees
// it; the module-wide handle is set for exactly that time. A run where no window may
// show (HostUi::Ui().MayShowWindows() false) shows nothing.
void ShowAgentStateWindow(Win::HWND owner, const MBusVars::TAGENTVariableList* map);

}  // namespace MBusStat
