#pragma once
// The driver's log window: the module's own log lines, kept by its error class. While the
// window is open the error class sends it every new line (message 3246) and the window
// shows the whole list again.
#include <QDialog>

#include "drivers/engine/DrvErrors.h"
#include "platform/win/Window.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace DrvLog {

extern const char* const kExplanation;

class TLogWindow : public QDialog {
public:
    TLogWindow(QWidget* owner, DrvShared::TDriverErrorClass& errors);
    ~TLogWindow() override;

    Win::HWND Handle() const { return FHandle; }
    // The error class's lines into the memo.
    void RefreshLines();

    QLabel* ExplanationLabel;
    QPlainTextEdit* LogMemo;
    QPushButton* CloseButton;

private:
    DrvShared::TDriverErrorClass& FErrors;
    Win::HWND FHandle = 0;
};

// Shows the log window modally; the error class sends its lines to it for exactly that
// time. Without an interactive display nothing is shown.
void ShowLogWindow(DrvShared::TDriverErrorClass& errors, QWidget* owner);

}  // namespace DrvLog
