#include "drivers/master/DrvTerminal.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "platform/text/FixedText.h"

namespace DrvTerminal {

namespace {

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QPlainTextEdit* MakeTerminal(const char* name, bool wrap)
{
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    memo->setFont(font);
    memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    return memo;
}

QLabel* MakePanel(const char* name)
{
    auto* panel = new QLabel;
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(120);
    return panel;
}

}  // namespace

TTerminalWindow::TTerminalWindow(QWidget* owner, DrvShared::TDriver* driver, Intercom::TIntercomInterface* block)
    : QDialog(owner), FDriver(driver), FBlock(block)
{
    setWindowTitle(QStringLiteral("Информация о работе драйвера..."));
    Pages = new QTabWidget;

    auto* pollPage = new QWidget;
    auto* devicesGroup = new QGroupBox(QStringLiteral(" Список устройств "));
    DeviceListBox = new QListWidget;
    DeviceListBox->setObjectName(QStringLiteral("DeviceListBox"));
    auto* devicesLayout = new QVBoxLayout(devicesGroup);
    devicesLayout->addWidget(DeviceListBox);
    auto* terminalGroup = new QGroupBox(QStringLiteral(" Терминал "));
    TerminalMemo = MakeTerminal("TerminalMemo", true);
    auto* terminalLayout = new QVBoxLayout(terminalGroup);
    terminalLayout->addWidget(TerminalMemo);
    auto* propertiesGroup = new QGroupBox(QStringLiteral(" Свойства"));
    PortNamePanel = MakePanel("PortNamePanel");
    ConnectionStatePanel = MakePanel("ConnectionStatePanel");
    FrequensyPanel = MakePanel("FrequensyPanel");
    IntervalPanel = MakePanel("IntervalPanel");
    DisableCheck = new QCheckBox(QStringLiteral("Отключить"));
    auto* propertiesForm = new QFormLayout(propertiesGroup);
    propertiesForm->addRow(QStringLiteral("Порт:"), PortNamePanel);
    propertiesForm->addRow(QStringLiteral("Соединение:"), ConnectionStatePanel);
    propertiesForm->addRow(QStringLiteral("Частота опроса:"), FrequensyPanel);
    propertiesForm->addRow(QStringLiteral("Время ответа:"), IntervalPanel);
    propertiesForm->addRow(DisableCheck);
    auto* left = new QVBoxLayout;
    left->addWidget(devicesGroup, 1);
    left->addWidget(propertiesGroup);
    auto* pollLayout = new QHBoxLayout(pollPage);
    pollLayout->addLayout(left, 1);
    pollLayout->addWidget(terminalGroup, 2);
    Pages->addTab(pollPage, QStringLiteral("Опрос"));

    auto* commandsPage = new QWidget;
    auto* commandsGroup = new QGroupBox(QStringLiteral(" Терминал "));
    CommandsTerminalMemo = MakeTerminal("CommandsTerminalMemo", false);
    auto* commandsGroupLayout = new QVBoxLayout(commandsGroup);
    commandsGroupLayout->addWidget(CommandsTerminalMemo);
    auto* commandsLayout = new QVBoxLayout(commandsPage);
    commandsLayout->addWidget(commandsGroup);
    Pages->addTab(commandsPage, QStringLiteral("Команды"));

    OkButton = new QPushButton(QStringLiteral("Да"));
    OkButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    resize(760, 480);

    FTimer = new QTimer(this);
    FTimer->setInterval(TimerIntervalMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Refresh(); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(DisableCheck, &QCheckBox::toggled, this, [this](bool off) {
        if (off)
            FTimer->stop();
        else
            FTimer->start();
    });

    DeviceListBox->setEnabled(false);
    if (Ready()) {
        DrvShared::TDeviceList& devices = FDriver->Devices();
        for (int32_t i = 0; i < devices.Count; ++i)
            DeviceListBox->addItem(Q(devices.Device(i)->Name));
        if (devices.Count > 0) {
            DeviceListBox->setEnabled(true);
            DeviceListBox->setCurrentRow(0);
            FBlock->Terminals[RequestTerminal].SetSelectedDevice(0);
            Refresh();
        }
    }
    // Connected after the first selection: choosing a device is the operator's doing.
    connect(DeviceListBox, &QListWidget::currentRowChanged, this, [this] { DeviceChosen(); });
    FTimer->start();
}

bool TTerminalWindow::Ready() const
{
    return FDriver && FBlock;
}

bool TTerminalWindow::TimerActive() const
{
    return FTimer->isActive();
}

void TTerminalWindow::DeviceChosen()
{
    if (!Ready())
        return;
    FBlock->Terminals[RequestTerminal].SetSelectedDevice(DeviceListBox->currentRow());
    // The terminal still holds the previous device's exchange until the server writes
    // the new one's.
    TerminalMemo->clear();
}

void TTerminalWindow::Refresh()
{
    if (!Ready())
        return;
    Intercom::TTerminalClass& commands = FBlock->Terminals[CommandTerminal];
    const int32_t commandCounter = commands.Counter();
    if (commandCounter != FShownCommandCounter) {
        FShownCommandCounter = commandCounter;
        CommandsTerminalMemo->setPlainText(Q(commands.ReadText()));
    }

    const int position = DeviceListBox->currentRow();
    if (position < 0)
        return;
    Intercom::TTerminalClass& requests = FBlock->Terminals[RequestTerminal];
    if (requests.SelectedDevice() != position) {
        TerminalMemo->clear();
        return;
    }
    const int32_t requestCounter = requests.Counter();
    if (requestCounter == FShownRequestCounter)
        return;
    FShownRequestCounter = requestCounter;
    TerminalMemo->setPlainText(Q(requests.ReadText()));

    Intercom::TTerminalHeader header{};
    requests.ReadHeader(header);
    if (requests.SelectedDevice() != position)
        std::memset(&header, 0, sizeof(header));
    PortNamePanel->setText(Q(FixedText::ReadShort(header.Endpoint)));
    FrequensyPanel->setText(QString::number(header.Interval));
    IntervalPanel->setText(QString::number(header.Duration));
    const bool linked = header.Link != 0;
    ConnectionStatePanel->setText(linked ? QStringLiteral("Ok") : QStringLiteral("Lost"));
    QPalette palette = ConnectionStatePanel->palette();
    palette.setColor(QPalette::WindowText, linked ? QColor(Qt::black) : QColor(128, 0, 0));
    ConnectionStatePanel->setPalette(palette);
}

void ShowStateWindow(DrvShared::TDriver* driver, Intercom::TIntercomInterface* block, QWidget* owner)
{
    if (!HostUi::Ui().MayShowWindows())
        return;
    TTerminalWindow window(owner, driver, block);
    HostUi::Ui().RunDialog(window);
}

}  // namespace DrvTerminal
