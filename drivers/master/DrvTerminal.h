#pragma once
// The driver's state window: what the device server is doing with each device, read
// every 100 ms from the terminal sections of the memory block. Choosing a device asks the
// server to show that device's exchange in the request terminal.
#include <QDialog>
#include <cstdint>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/Intercom.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace DrvTerminal {

// Terminal sections of the block.
constexpr int RequestTerminal = 0;
constexpr int CommandTerminal = 1;
constexpr int TimerIntervalMs = 100;

class TTerminalWindow : public QDialog {
public:
    // driver and block may be nullptr: the window then shows nothing.
    TTerminalWindow(QWidget* owner, DrvShared::TDriver* driver, Intercom::TIntercomInterface* block);

    // One timer tick: the command terminal, then the selected device's request terminal.
    void Refresh();
    bool TimerActive() const;

    QTabWidget* Pages;
    QListWidget* DeviceListBox;
    QPlainTextEdit* TerminalMemo;
    QLabel* PortNamePanel;
    QLabel* ConnectionStatePanel;
    QLabel* FrequensyPanel;
    QLabel* IntervalPanel;
    QCheckBox* DisableCheck;
    QPlainTextEdit* CommandsTerminalMemo;
    QPushButton* OkButton;

private:
    void DeviceChosen();
    bool Ready() const;

    DrvShared::TDriver* FDriver;
    Intercom::TIntercomInterface* FBlock;
    QTimer* FTimer;
    int32_t FShownRequestCounter = -1;
    int32_t FShownCommandCounter = -1;
};

// Shows the state window modally and frees it. Without an interactive display nothing is
// shown.
void ShowStateWindow(DrvShared::TDriver* driver, Intercom::TIntercomInterface* block, QWidget* owner);

}  // namespace DrvTerminal
