#include "drivers/server/DrvSrvMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/data/IniText.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"

namespace DrvSrvMainWindow {

namespace {

constexpr const char* Unknown = "-------";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Number(int64_t value)
{
    return QString::number(value);
}

// A platform without a display to show a modal dialog on answers every such dialog as
// cancelled, so a headless server never waits on one.
bool Interactive()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The program's own tray picture, used when the driver's folder has no icon file.
QIcon ResourceIcon()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(0, 64, 128));
    painter.setBrush(QColor(0, 128, 192));
    painter.drawRect(1, 3, 13, 9);
    painter.setPen(Qt::white);
    painter.drawLine(4, 7, 11, 7);
    return QIcon(picture);
}

QLabel* AddField(QFormLayout* form, const char* caption, const char* name)
{
    auto* value = new QLabel(Unknown);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QString::fromUtf8(caption), value);
    return value;
}

QPlainTextEdit* NewMemo(const char* name)
{
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

}  // namespace

bool DelayOnStart(const std::string& settingsPath)
{
    try {
        IniText::TIniText settings(settingsPath);
        return settings.ReadInteger("server", "delay_on_start", 3000) > 0;
    } catch (const std::exception&) {
        // An unreadable settings file counts as missing: the default applies.
        return true;
    }
}

std::string StateText(uint8_t state)
{
    switch (state) {
    case 1:
        return "Инициализация";
    case 2:
        return "В работе";
    case 3:
        return "Остановлен";
    default:
        return "Неизвестно";
    }
}

bool SaveText(const std::string& path, const std::string& text)
{
    std::string bytes;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bytes += Cp1251::FromUtf8(line) + "\r\n";
        start = end + 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << bytes;
    return bool(out.flush());
}

// ---------------------------------------------------------------------------------------

TServerWindow::TServerWindow(DrvShared::TDriver& driver, Intercom::TIntercomInterface* block, TServerFiles files)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FDriver(driver),
      FBlock(block),
      FFiles(std::move(files))
{
    setObjectName("ServerWindow");
    BuildControls();
}

TServerWindow::~TServerWindow()
{
    OnDestroyWindow();
}

void TServerWindow::BuildControls()
{
    auto* root = new QVBoxLayout(this);
    FLogo = new QLabel;
    FLogo->setObjectName("LogoLabel");
    root->addWidget(FLogo);

    FPages = new QTabWidget;
    FPages->setObjectName("Pages");
    root->addWidget(FPages);

    BuildStatePage();
    BuildDevicesPage();
    BuildLogPage();
    BuildRemotePage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* hide = new QPushButton(QString::fromUtf8("Скрыть"));
    hide->setObjectName("HideButton");
    connect(hide, &QPushButton::clicked, this, [this] { OnHideWindow(); });
    auto* unload = new QPushButton(QString::fromUtf8("Выгрузить"));
    unload->setObjectName("UnloadButton");
    connect(unload, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(hide);
    buttons->addWidget(unload);
    root->addLayout(buttons);
    resize(520, 480);
}

void TServerWindow::BuildStatePage()
{
    auto* statePage = new QWidget;
    auto* stateLayout = new QVBoxLayout(statePage);
    auto* hostGroup = new QGroupBox(QString::fromUtf8(" Kovaltrima "));
    auto* hostForm = new QFormLayout(hostGroup);
    FDriverName = AddField(hostForm, "Имя драйвера:", "DriverNameValue");
    FDriverState = AddField(hostForm, "Состояние драйвера:", "DriverStateValue");
    FTagCount = AddField(hostForm, "Количество тегов:", "TagCountValue");
    FModuleHeartbeat = AddField(hostForm, "ID транзакции:", "ModuleHeartbeatValue");
    auto* serverGroup = new QGroupBox(QString::fromUtf8(" Сервер связи "));
    auto* serverForm = new QFormLayout(serverGroup);
    FConfigFile = AddField(serverForm, "Файл конфигурации:", "ConfigFileValue");
    FDeviceCount = AddField(serverForm, "Кол-во устройств:", "DeviceCountValue");
    FThreadCount = AddField(serverForm, "Количество соединений:", "ThreadCountValue");
    FServerHeartbeat = AddField(serverForm, "ID транзакции:", "ServerHeartbeatValue");
    FProcessId = AddField(serverForm, "ID процесса:", "ProcessIdValue");
    FWindowId = AddField(serverForm, "ID окна:", "WindowIdValue");
    FTerminalId = AddField(serverForm, "ID терминала:", "TerminalIdValue");
    FRemoteId = AddField(serverForm, "ID удаленного доступа:", "RemoteIdValue");
    FCommandTerminalId = AddField(serverForm, "ID терминала команд:", "CommandTerminalIdValue");
    stateLayout->addWidget(hostGroup);
    stateLayout->addWidget(serverGroup);
    FPages->addTab(statePage, QString::fromUtf8("Состояние"));
}

void TServerWindow::BuildDevicesPage()
{
    auto* devicesPage = new QWidget;
    auto* devicesLayout = new QVBoxLayout(devicesPage);
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(new QLabel(QString::fromUtf8("Список устройств:")));
    FDevices = new QComboBox;
    FDevices->setObjectName("DeviceCombo");
    selectRow->addWidget(FDevices, 1);
    devicesLayout->addLayout(selectRow);
    auto* terminals = new QTabWidget;
    terminals->setObjectName("TerminalPages");
    auto* requestGroup = new QGroupBox(QString::fromUtf8(" Терминал запросов "));
    auto* requestLayout = new QVBoxLayout(requestGroup);
    FRequestMemo = NewMemo("RequestMemo");
    FRequestMemo->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* saveRequests = new QAction(QString::fromUtf8("Сохранить в файл..."), FRequestMemo);
    saveRequests->setObjectName("SaveRequestsAction");
    FRequestMemo->addAction(saveRequests);
    connect(saveRequests, &QAction::triggered, this, [this] { OnSaveToFile(); });
    requestLayout->addWidget(FRequestMemo);
    terminals->addTab(requestGroup, QString::fromUtf8("Запросы"));
    auto* commandGroup = new QGroupBox(QString::fromUtf8(" Терминал команд  "));
    auto* commandLayout = new QVBoxLayout(commandGroup);
    FCommandMemo = NewMemo("CommandMemo");
    commandLayout->addWidget(FCommandMemo);
    terminals->addTab(commandGroup, QString::fromUtf8("Команды"));
    auto* statistics = new QWidget;
    auto* statisticsForm = new QFormLayout(statistics);
    FDuration = AddField(statisticsForm, "Время ответа на единичный запрос (мсек):", "DurationValue");
    FInterval = AddField(statisticsForm, "Цикл опроса устройства:", "IntervalValue");
    FLink = AddField(statisticsForm, "Связь:", "LinkValue");
    terminals->addTab(statistics, QString::fromUtf8("Статистика"));
    devicesLayout->addWidget(terminals, 1);
    FTerminalLock = new QCheckBox(QString::fromUtf8("Блокировка терминалов "));
    FTerminalLock->setObjectName("TerminalLockCheck");
    FTerminalLock->setChecked(true);
    devicesLayout->addWidget(FTerminalLock);
    FPages->addTab(devicesPage, QString::fromUtf8("Устройства"));
    connect(FDevices, &QComboBox::currentIndexChanged, this, [this](int index) { OnRequestSelectDevice(index); });
}

void TServerWindow::BuildLogPage()
{
    auto* logPage = new QWidget;
    auto* logLayout = new QVBoxLayout(logPage);
    auto* logGroup = new QGroupBox(QString::fromUtf8(" Жунал работы драйвера "));
    auto* logGroupLayout = new QVBoxLayout(logGroup);
    FLogMemo = NewMemo("LogMemo");
    logGroupLayout->addWidget(FLogMemo);
    auto* clear = new QPushButton(QString::fromUtf8("Очистить"));
    clear->setObjectName("ClearLogButton");
    connect(clear, &QPushButton::clicked, this, [this] { OnClearLog(); });
    logGroupLayout->addWidget(clear, 0, Qt::AlignRight);
    logLayout->addWidget(logGroup);
    FPages->addTab(logPage, QString::fromUtf8("Журнал"));
}

void TServerWindow::BuildRemotePage()
{
    FRemotePage = new QWidget;
    auto* remoteLayout = new QVBoxLayout(FRemotePage);
    auto* remoteGroup = new QGroupBox(QString::fromUtf8(" Жунал удаленного доступа к драйверу "));
    auto* remoteGroupLayout = new QVBoxLayout(remoteGroup);
    FRemoteMemo = NewMemo("RemoteMemo");
    remoteGroupLayout->addWidget(FRemoteMemo);
    auto* saveRemote = new QPushButton(QString::fromUtf8("Сохранить..."));
    saveRemote->setObjectName("SaveRemoteButton");
    connect(saveRemote, &QPushButton::clicked, this, [this] { OnSaveRemoteList(); });
    remoteGroupLayout->addWidget(saveRemote, 0, Qt::AlignRight);
    remoteLayout->addWidget(remoteGroup);
    FPages->addTab(FRemotePage, QString::fromUtf8("Удаленный доступ"));
}

bool TServerWindow::Create()
{
    if (!FBlock || !FBlock->Opened())
        return false;

    const QString caption = Q(FDriver.DisplayName());
    setWindowTitle(caption);
    FLogo->setText(Q(FBlock->Info.DisplayName()));
    QGuiApplication::setApplicationDisplayName(caption);
    FHandle = Win::CreateWindowHandle(
        [this](Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam) { return HandleMessage(msg, wParam, lParam); });
    FClosing = false;

    DrvThreads::TServerState& state = DrvThreads::ServerState();
    state.Closing = false;
    state.SelectedIndex = -1;
    state.Window = FHandle;
    DrvShared::SetServerBlock(FBlock);
    FReporter = std::make_unique<DrvShared::TServerErrorClass>();
    FReporter->ServerWindow = FHandle;
    FReporter->Enabled = true;
    DrvShared::SetErrorReporter(FReporter.get());

    FBlock->Server.SetProcessId(int32_t(getpid()));
    FBlock->Server.SetWindow(FHandle);
    FBlock->Server.SetRunFlag(1);

    // The start delay watches the host window as the timer does later: a host that goes
    // away meanwhile (killed, say) ends the server at once, not when the delay is over.
    if (DelayOnStart(FFiles.Settings) && !WaitWhileHostLives(StartDelayMs))
        Win::PostMessage(FHandle, Win::WM_CLOSE, 0, 0);

    if (!FDriver.LoadSpecificData(false, FFiles.Config))
        FReporter->ReportText(0, "Ошибка инициализации специализированных данных.");
    FDriver.LoadConfig(FFiles.Config);
    FReporter->Enabled = !FDriver.Options.ErrorMngrDisabled;

    FIndex = std::make_unique<DrvShared::TVariableIndex>();
    FIndex->Build(*FBlock);
    DrvShared::SetVariableIndex(FIndex.get());
    FThreads = std::make_unique<DrvThreads::TThreadsList>();
    FThreads->CreateThreads(FDriver.Devices(), FDriver.Options.ThreadOnPort);

    FillDevices();
    RefreshStatus();

    FRemote = std::make_unique<DrvRemoteAccess::TRemoteAccessServer>(FDriver);
    FRemote->SetThreads(FThreads.get());
    if (RemoteEnabled())
        FRemote->Bind("0.0.0.0", FDriver.Options.RAPPort);
    else
        FPages->removeTab(FPages->indexOf(FRemotePage));

    AddTrayIcon();
    if (!FTray) {
        FReporter->ReportText(-16, "Ошибка загрузки пиктограммы главного окна.");
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    Win::SetTimer(FHandle, GeneralTimerId, GeneralTimerMs);
    return true;
}

bool TServerWindow::RemoteEnabled() const
{
    return FDriver.SupportsRemoteAccess() && FDriver.Options.RAPEnabled;
}

void TServerWindow::FillDevices()
{
    FDevices->blockSignals(true);
    FDevices->clear();
    DrvShared::TDeviceList& devices = FDriver.Devices();
    for (int32_t i = 0; i < devices.Count; ++i)
        FDevices->addItem(Q(devices.Device(i) ? devices.Device(i)->Name : std::string()));
    FDevices->blockSignals(false);
    FDevices->setEnabled(devices.Count > 0);
    FDevices->setCurrentIndex(devices.Count > 0 ? 0 : -1);
    OnRequestSelectDevice(FDevices->currentIndex());
}

void TServerWindow::RefreshStatus()
{
    if (!FBlock || !FBlock->Opened())
        return;
    FDriverName->setText(Q(FBlock->Info.DisplayName()));
    FDriverState->setText(Q(StateText(FBlock->Info.State())));
    FTagCount->setText(Number(FBlock->Tags.Count()));
    FModuleHeartbeat->setText(Number(FBlock->Info.Heartbeat()));
    FConfigFile->setText(Q(FFiles.Config));
    FDeviceCount->setText(Number(FDriver.Devices().Count));
    FThreadCount->setText(Number(FThreads ? FThreads->Count : 0));
    FServerHeartbeat->setText(Number(FBlock->Server.Heartbeat()));
    FProcessId->setText(Number(FBlock->Server.ProcessId()));
    FWindowId->setText(Number(FBlock->Server.Window()));
    FTerminalId->setText(Number(FBlock->Terminals[0].Counter()));
    FRemoteId->setText(Number(FBlock->Terminals[2].Counter()));
    FCommandTerminalId->setText(Number(FBlock->Terminals[1].Counter()));
}

Win::LRESULT TServerWindow::HandleMessage(Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam)
{
    switch (msg) {
    case Win::WM_TIMER:
        if (wParam == GeneralTimerId)
            OnGeneralTimer();
        return 0;
    case Win::WM_CLOSE:
        // Also for a hidden window (tray mode), which Qt may not send a close event to.
        CloseWindow();
        return 0;
    case LogMessage:
        AddLogLine(int32_t(intptr_t(wParam)), lParam ? std::string(reinterpret_cast<const char*>(lParam)) : "");
        return 0;
    case TerminalMessage:
        ShowTerminal(wParam);
        return 0;
    case TrayMessage:
        if (wParam == TrayIconId && lParam == TrayDoubleClick) {
            show();
            raise();
        }
        return 0;
    default:
        return 0;
    }
}

void TServerWindow::AddLogLine(int32_t code, const std::string& text)
{
    while (FLogLines.size() > LogLinesMax - 1)
        FLogLines.removeFirst();
    FLogLines.append("(" + Number(code) + ") " + Q(text));
    FLogMemo->setPlainText(FLogLines.join('\n'));
}

void TServerWindow::ShowTerminal(Win::WPARAM kind)
{
    if (FClosing || FTerminalLock->isChecked())
        return;
    const DrvThreads::TSelectedTexts texts = DrvThreads::ServerState().Texts();
    // The memo keeps its lines with LF only; compared that way, an unchanged log is not set again.
    auto memoText = [](const std::string& text) { return Q(text).replace("\r\n", "\n"); };
    if (kind == 0) {
        const QString request = memoText(texts.Request);
        if (FRequestMemo->toPlainText() != request)
            FRequestMemo->setPlainText(request);
        FDuration->setText(Q(texts.Duration));
        FInterval->setText(Q(texts.Interval));
        FLink->setText(Q(texts.Link));
    } else if (kind == 1) {
        const QString command = memoText(texts.Command);
        if (FCommandMemo->toPlainText() != command)
            FCommandMemo->setPlainText(command);
    }
}

void TServerWindow::OnGeneralTimer()
{
    if (!FBlock || !FBlock->Opened() || FClosing)
        return;
    // The fields are refreshed only while someone can see them (and again when the window
    // comes into sight): setting them each second repainted a hidden or headless window.
    if (Seen())
        RefreshStatus();
    const uint8_t run = FBlock->Server.RunFlag();
    if (run == 1 && FThreads && !FThreads->Running()) {
        FThreads->ResumeAll();
        if (RemoteEnabled()) {
            try {
                FRemote->Activate();
            } catch (const std::exception& e) {
                FReporter->ReportText(-1, std::string("Remote access activating exception: ") + e.what());
            }
        }
    } else if (run == 0 && FThreads && FThreads->Running()) {
        if (RemoteEnabled()) {
            try {
                FRemote->Deactivate();
            } catch (const std::exception& e) {
                FReporter->ReportText(-1, std::string("Remote access deactivating exception: ") + e.what());
            }
        }
        FThreads->StopAll();
        Win::PostMessage(FHandle, Win::WM_CLOSE, 0, 0);
    }
    FBlock->Server.AdvanceHeartbeat();
    if (FRemote && FRemote->Log().Count() != FRemoteMemo->document()->blockCount() - 1) {
        QString text;
        for (const std::string& line : FRemote->Log().Lines())
            text += Q(line) + '\n';
        FRemoteMemo->setPlainText(text);
    }
    if (!HostWindowAlive()) {
        Win::KillTimer(FHandle, GeneralTimerId);
        CloseWindow();
    }
}

bool TServerWindow::Seen() const
{
    return Interactive() && isVisible() && !isMinimized();
}

void TServerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FClosing)
        RefreshStatus();
}

void TServerWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !FClosing && Seen())
        RefreshStatus();
}

bool TServerWindow::HostWindowAlive() const
{
    const Win::HWND host = FBlock->Info.HostWindow();
    return host != 0 && Win::IsWindow(host);
}

bool TServerWindow::WaitWhileHostLives(uint32_t ms)
{
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        if (!HostWindowAlive())
            return false;
        const uint64_t spent = Clock::TickCount64() - start;
        if (spent >= ms)
            return true;
        Clock::Sleep(uint32_t(std::min<uint64_t>(ms - spent, HostWatchMs)));
    }
}

void TServerWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    CloseWindow();
}

void TServerWindow::CloseWindow()
{
    FClosing = true;
    OnDestroyWindow();
    hide();
    if (QuitOnClose)
        QCoreApplication::quit();
}

void TServerWindow::ShowLogo(const QString& text)
{
    QFont font = FLogo->font();
    font.setPointSize(12);
    FLogo->setFont(font);
    FLogo->setText(text);
    FLogo->repaint();
}

void TServerWindow::OnDestroyWindow()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    FClosing = true;
    try {
        DrvThreads::ServerState().Closing = true;
        if (FHandle)
            Win::KillTimer(FHandle, GeneralTimerId);
        ShowLogo("Timer stopping");
        ShowLogo("Device request stopping.");
        if (FRemote) {
            try {
                FRemote->Deactivate();
            } catch (const std::exception& e) {
                if (FReporter)
                    FReporter->ReportText(-1, std::string("Remote access deactivating exception: ") + e.what());
            }
        }
        if (FThreads)
            FThreads->StopAll();
        ShowLogo("Server stopped.");
        if (FBlock && FBlock->Opened())
            FBlock->Server.SetRunFlag(0);
        FRemote.reset();
        FThreads.reset();
        if (DrvShared::VariableIndex() == FIndex.get())
            DrvShared::SetVariableIndex(nullptr);
        FIndex.reset();
        if (DrvShared::ErrorReporter() == FReporter.get())
            DrvShared::SetErrorReporter(nullptr);
        FReporter.reset();
    } catch (...) {
        // Closing goes on whatever failed on the way.
    }
    RemoveTrayIcon();
    if (DrvThreads::ServerState().Window == FHandle)
        DrvThreads::ServerState().Window = 0;
    if (FHandle) {
        Win::DestroyWindowHandle(FHandle);
        FHandle = 0;
    }
}

void TServerWindow::OnRequestSelectDevice(int index)
{
    DrvThreads::ServerState().SelectedIndex = index;
}

void TServerWindow::SaveMemo(QPlainTextEdit* memo)
{
    if (!Interactive())
        return;
    QFileDialog dialog(this, QString::fromUtf8("Сохранить как..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QString::fromUtf8("Текстовый файл (*.txt)"));
    dialog.setDefaultSuffix("txt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = dialog.selectedFiles().first().toStdString();
    if (!SaveText(path, memo->toPlainText().toStdString()) && FReporter)
        FReporter->ReportText(-1, "Ошибка записи файла " + path);
}

void TServerWindow::OnSaveToFile()
{
    SaveMemo(FRequestMemo);
}

void TServerWindow::OnSaveRemoteList()
{
    SaveMemo(FRemoteMemo);
}

void TServerWindow::OnHideWindow()
{
    hide();
}

void TServerWindow::OnClearLog()
{
    FLogLines.clear();
    FLogMemo->clear();
}

void TServerWindow::AddTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    QIcon icon;
    if (std::filesystem::exists(FFiles.Icon)) {
        icon = QIcon(Q(FFiles.Icon));
        QApplication::setWindowIcon(icon);
    }
    if (icon.isNull())
        icon = ResourceIcon();
    if (icon.isNull())
        return;
    FTray = new QSystemTrayIcon(icon, this);
    FTray->setToolTip(windowTitle().left(TrayTipMax));
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            HandleMessage(TrayMessage, TrayIconId, TrayDoubleClick);
    });
    FTray->show();
}

void TServerWindow::RemoveTrayIcon()
{
    if (!FTray)
        return;
    FTray->hide();
    delete FTray;
    FTray = nullptr;
}

}  // namespace DrvSrvMainWindow
