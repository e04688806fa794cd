#include "drivers/master/DrvLog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"

namespace DrvLog {

const char* const kExplanation =
    "Окно просмотра журнала работы модуля DLM драйвера внешних устройств. В окне протоколируется "
    "долько работа DLM части драйвера. Все остальные составляющие драйвера используют собственные "
    "журналы и логи.";

TLogWindow::TLogWindow(QWidget* owner, DrvShared::TDriverErrorClass& errors) : QDialog(owner), FErrors(errors)
{
    setWindowTitle(QStringLiteral("Журнал работы драйвера..."));
    ExplanationLabel = new QLabel(QString::fromUtf8(kExplanation));
    ExplanationLabel->setWordWrap(true);
    LogMemo = new QPlainTextEdit;
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ExplanationLabel);
    layout->addWidget(LogMemo, 1);
    layout->addLayout(buttons);
    resize(600, 400);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    FHandle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM, Win::LPARAM) -> Win::LRESULT {
        if (msg == DrvShared::LogWindowMessage)
            RefreshLines();
        return 0;
    });
    RefreshLines();
}

TLogWindow::~TLogWindow()
{
    Win::HWND expected = FHandle;
    FErrors.LogWindow.compare_exchange_strong(expected, 0);
    Win::DestroyWindowHandle(FHandle);
}

void TLogWindow::RefreshLines()
{
    QStringList lines;
    for (const std::string& line : FErrors.Lines())
        lines << QString::fromStdString(line);
    LogMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

void ShowLogWindow(DrvShared::TDriverErrorClass& errors, QWidget* owner)
{
    if (!HostUi::Ui().MayShowWindows())
        return;
    TLogWindow window(owner, errors);
    errors.LogWindow = window.Handle();
    HostUi::Ui().RunDialog(window);
    errors.LogWindow = 0;
}

}  // namespace DrvLog
