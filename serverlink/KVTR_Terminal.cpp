#include "serverlink/KVTR_Terminal.h"
#include "core/HostUi.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <atomic>

#include "serverlink/KVTR_Setup.h"

namespace KVTR_Terminal {

namespace {

std::atomic<Win::HWND> OpenWindow{0};

QLabel* Panel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(120);
    return label;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setPlainText(QStringLiteral("(Terminal is locked)"));
    return memo;
}

QString Lines(const std::vector<std::string>& lines)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        list.append(QString::fromStdString(line));
    return list.join(QLatin1Char('\n'));
}

}  // namespace

Win::HWND TerminalWindow()
{
    return OpenWindow.load();
}

TTerminalDialog::TTerminalDialog(QWidget* owner, TStateSource source) : QDialog(owner), Source(std::move(source))
{
    setWindowTitle(QStringLiteral("Окно терминала драйвера MODBUS-TCP"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* state = new QGroupBox(QStringLiteral(" Состояние связи "), this);
    auto* form = new QFormLayout(state);
    LinkPanel = Panel(state, "LinkPanel");
    CycleTimePanel = Panel(state, "CycleTimePanel");
    ResponseTimePanel = Panel(state, "ResponseTimePanel");
    ValuesPanel = Panel(state, "ValuesPanel");
    form->addRow(QStringLiteral("Наличие связи с устройством:"), LinkPanel);
    form->addRow(QStringLiteral("Время цикла опроса:"), CycleTimePanel);
    form->addRow(QStringLiteral("Время ответа устройства:"), ResponseTimePanel);
    form->addRow(QStringLiteral("Обработано тегов:"), ValuesPanel);

    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    Requests = Memo(Pages, "Requests");
    Commands = Memo(Pages, "Commands");
    Pages->addTab(Requests, QStringLiteral("Запросы"));
    Pages->addTab(Commands, QStringLiteral("Команды"));

    LockTerminal = new QCheckBox(QStringLiteral("Блокировка терминала"), this);
    LockTerminal->setObjectName("LockTerminal");
    OkButton = new QPushButton(QStringLiteral("Да"), this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LockTerminal);
    bottom->addStretch();
    bottom->addWidget(OkButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(state);
    layout->addWidget(Pages, 1);
    layout->addLayout(bottom);
    resize(560, 460);

    FHandle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM, Win::LPARAM) -> Win::LRESULT {
        return msg == WM_UPDATE_TERMINAL ? WMUpdateTerminal() : 0;
    });
    OpenWindow.store(FHandle);
}

TTerminalDialog::~TTerminalDialog()
{
    Win::HWND mine = FHandle;
    OpenWindow.compare_exchange_strong(mine, 0);
    if (FHandle)
        Win::DestroyWindowHandle(FHandle);
}

Win::LRESULT TTerminalDialog::WMUpdateTerminal()
{
    if (LockTerminal->isChecked() || !Source)
        return 0;
    TTerminalState state;
    if (!Source(state))
        return 0;
    LinkPanel->setText(state.Linked ? QStringLiteral("Yes") : QStringLiteral("No"));
    ResponseTimePanel->setText(QString::number(state.ResponseTime));
    CycleTimePanel->setText(QString::number(state.CycleTime));
    ValuesPanel->setText(QString::number(state.Values));
    Requests->setPlainText(Lines(state.PollLines));
    Commands->setPlainText(Lines(state.CommandLines));
    return 0;
}

void ShowTerminalWindow(QWidget* owner, TStateSource source)
{
    if (!KVTR_Setup::CanShowDialogs())
        return;
    TTerminalDialog dialog(owner, std::move(source));
    HostUi::Ui().RunDialog(dialog);
}

}  // namespace KVTR_Terminal
