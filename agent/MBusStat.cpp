#include "agent/MBusStat.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <atomic>

#include "agent/MBusConf.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/format/DateTime.h"

namespace MBusStat {

namespace {

std::atomic<Win::HWND> gStateWindow{0};

const QString kUnknown = QStringLiteral("??????");

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QLabel* AddField(QFormLayout* form, const char* caption, const char* objectName)
{
    auto* value = new QLabel;
    value->setObjectName(QString::fromLatin1(objectName));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QString::fromUtf8(caption), value);
    return value;
}

bool IsWriteFunction(int32_t code)
{
    return code == 5 || code == 6 || code == 15 || code == 16;
}

}  // namespace

Win::HWND StateWindowHandle()
{
    return gStateWindow.load();
}

std::string DataToHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 4);
    for (const unsigned char b : bytes) {
        text += '(';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
        text += ')';
    }
    return text;
}

TTCPAgentState::TTCPAgentState(QWidget* owner, const MBusVars::TAGENTVariableList* map) : QDialog(owner), FMap(map)
{
    setWindowTitle(QStringLiteral("Состояние MODBUS-TCP агента"));

    auto* connectionPage = new QWidget;
    auto* connectionForm = new QFormLayout(connectionPage);
    NodeName = AddField(connectionForm, "Имя узла:", "NodeName");
    Manufacturer = AddField(connectionForm, "Производитель:", "Manufacturer");
    auto* current = new QGroupBox(QStringLiteral(" Текущее состояние"));
    auto* currentForm = new QFormLayout(current);
    LastTime = AddField(currentForm, "Последний запрос:", "LastTime");
    ReceivedSize = AddField(currentForm, "Принято байт:", "ReceivedSize");
    SentSize = AddField(currentForm, "Передано байт:", "SentSize");
    ActiveThreads = AddField(currentForm, "Активных потоков:", "ActiveThreads");
    ActiveConnections = AddField(currentForm, "Активных соединений:", "ActiveConnections");
    IdleThreads = AddField(currentForm, "Свободных потоков:", "IdleThreads");
    ThreadCacheSize = AddField(currentForm, "Размер кэша потоков:", "ThreadCacheSize");
    RemoteHost = AddField(currentForm, "Удаленный адрес:", "RemoteHost");
    ErrorCode = AddField(currentForm, "Код ошибки:", "ErrorCode");
    TagCount = AddField(currentForm, "Количество тегов:", "TagCount");
    connectionForm->addRow(current);

    auto* receivePage = new QWidget;
    auto* receiveLayout = new QVBoxLayout(receivePage);
    auto* packet = new QGroupBox(QStringLiteral(" Принят пакет "));
    auto* packetForm = new QFormLayout(packet);
    Quantity = AddField(packetForm, "Запрошено регистров:", "Quantity");
    StartAddress = AddField(packetForm, "Начальный адрес:", "StartAddress");
    FunctionCode = AddField(packetForm, "Код функции:", "FunctionCode");
    PacketSize = AddField(packetForm, "Размер пакета:", "PacketSize");
    PacketState = AddField(packetForm, "Состояние:", "PacketState");
    PacketBytes = AddField(packetForm, "Данные:", "PacketBytes");
    PacketBytes->setWordWrap(true);
    receiveLayout->addWidget(packet);

    auto* general = new QTabWidget;
    general->addTab(connectionPage, QStringLiteral("Соединение"));
    general->addTab(receivePage, QStringLiteral("Прием"));

    ReadMemo = new QPlainTextEdit;
    ReadMemo->setObjectName("ReadMemo");
    ReadMemo->setReadOnly(true);
    WriteMemo = new QPlainTextEdit;
    WriteMemo->setObjectName("WriteMemo");
    WriteMemo->setReadOnly(true);
    auto* terminal = new QTabWidget;
    terminal->addTab(ReadMemo, QStringLiteral("Чтение"));
    terminal->addTab(WriteMemo, QStringLiteral("Запись"));

    auto* pages = new QTabWidget;
    pages->addTab(general, QStringLiteral("Общие"));
    pages->addTab(terminal, QStringLiteral("Терминал"));

    OkButton = new QPushButton(QStringLiteral("Да"));
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    ClearButton = new QPushButton(QStringLiteral("Очистить"));
    ClearButton->setObjectName("ClearButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(ClearButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearMemos(); });

    const MBusConf::TAgentSettings& settings = MBusConf::AgentSettings();
    NodeName->setText(Q(settings.DeviceName));
    Manufacturer->setText(Q(settings.Manufacturer));

    FHandle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM, Win::LPARAM lParam) -> Win::LRESULT {
        if (msg == MBusComm::kStateMessage)
            WMAgentState(lParam);
        return 0;
    });
    gStateWindow.store(FHandle);
}

TTCPAgentState::~TTCPAgentState()
{
    // Another window may have registered since; only our own handle is cleared.
    Win::HWND mine = FHandle;
    gStateWindow.compare_exchange_strong(mine, 0);
    if (FHandle)
        Win::DestroyWindowHandle(FHandle);
}

void TTCPAgentState::ClearMemos()
{
    ReadMemo->clear();
    WriteMemo->clear();
}

void TTCPAgentState::WMAgentState(Win::LPARAM lParam)
{
    const auto* state = reinterpret_cast<const MBusComm::TAGENTThreadDataState*>(lParam);
    if (!state) {
        for (QLabel* field : {LastTime, ReceivedSize, SentSize, ActiveThreads, ActiveConnections, IdleThreads,
                              ThreadCacheSize, RemoteHost, ErrorCode, TagCount, Quantity, StartAddress, FunctionCode,
                              PacketSize, PacketState, PacketBytes})
            field->setText(kUnknown);
        ClearMemos();
        return;
    }

    LastTime->setText(Q(DateTime::FormatDateTime("dd-mmm-yyyy : hh-nn-ss-zzz", state->Time)));
    const QString received = QString::number(state->Request.size());
    ReceivedSize->setText(received);
    PacketSize->setText(received);
    SentSize->setText(QString::number(state->Answer.size()) + QStringLiteral(" Time = ") +
                      QString::number(state->ProcessingTime) + ' ' + Q(state->TimingText));
    ActiveThreads->setText(QString::number(state->ActiveThreads));
    ActiveConnections->setText(QString::number(state->ActiveConnections));
    IdleThreads->setText(QString::number(state->IdleThreads));
    ThreadCacheSize->setText(QString::number(state->ThreadCacheSize));
    RemoteHost->setText(Q(state->RemoteHost));
    FunctionCode->setText(QString::number(state->FunctionCode));
    StartAddress->setText(QString::number(state->StartAddress));
    Quantity->setText(QString::number(state->Quantity));
    const std::string requestHex = DataToHex(state->Request);
    PacketBytes->setText(Q(requestHex));
    TagCount->setText(QString::number(FMap ? FMap->Count : 0));
    PacketState->setText(state->Received ? QStringLiteral("Без ошибок") : QStringLiteral("Ошибка в пакете"));
    ErrorCode->setText(QString::number(state->ErrorCode));

    if (state->Quantity < 0) {
        ReadMemo->setPlainText(Q(state->Request));
        ErrorCode->setText(Q(state->Request));
        return;
    }
    const std::string exchange = "Remote Host->Modbus TCP Agent: \r\n" + requestHex +
                                 "\r\nModbus TCP Agent->Remote Host: \r\n" + DataToHex(state->Answer) + "\r\n";
    (IsWriteFunction(state->FunctionCode) ? WriteMemo : ReadMemo)->setPlainText(Q(exchange));
}

void ShowAgentStateWindow(Win::HWND owner, const MBusVars::TAGENTVariableList* map)
{
    // Without a display nobody could close a modal window: the call returns at once, as
    // the core's message boxes do.
    if (!HostUi::Ui().MayShowWindows())
        return;
    TTCPAgentState window(OwnerWindow::Resolve(owner), map);
    HostUi::Ui().RunDialog(window);
}

}  // namespace MBusStat
