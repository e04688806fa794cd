#include "drivers/master/DrvSetup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "drivers/master/DevicePropertyEditor.h"
#include "platform/time/Clock.h"

namespace DrvSetup {

const char* const kAddDeviceNote =
    "Нажмите кнопку \"Добавить\" для пополнения списка контролируемых устройств. Вы сможете "
    "определить свойства устройства и приписать ему логическое имя.";

namespace {

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QSpinBox* MakeSpin(int minimum, int maximum, const char* name)
{
    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setObjectName(QString::fromLatin1(name));
    return spin;
}

// The value the driver would store when the remote-access channel is not offered.
constexpr uint16_t kDefaultRAPPort = 6042;

}  // namespace

TDriverSetupDlg::TDriverSetupDlg(QWidget* owner, DrvShared::TDriver& driver)
    : QDialog(owner), FDriver(driver), FDevices(driver.MakeDeviceList())
{
    setWindowTitle(Q(driver.SetupCaption()));
    Pages = new QTabWidget;

    // "Общие"
    auto* general = new QWidget;
    auto* devicesGroup = new QGroupBox(QStringLiteral(" Устройства "));
    DevicesListBox = new QListWidget;
    DevicesListBox->setObjectName(QStringLiteral("DevicesListBox"));
    AddButton = new QPushButton(QStringLiteral("Добавить"));
    EditButton = new QPushButton(QStringLiteral("Изменить"));
    DeleteButton = new QPushButton(QStringLiteral("Удалить"));
    auto* deviceButtons = new QHBoxLayout;
    deviceButtons->addWidget(AddButton);
    deviceButtons->addWidget(EditButton);
    deviceButtons->addWidget(DeleteButton);
    auto* devicesLayout = new QVBoxLayout(devicesGroup);
    devicesLayout->addWidget(DevicesListBox, 1);
    devicesLayout->addLayout(deviceButtons);

    auto* settingsGroup = new QGroupBox(QStringLiteral(" Свойства устройства "));
    const DevicePropertyEditor::TSettingPanel panel = DevicePropertyEditor::MakeSettingPanel(settingsGroup);
    SettingListBox = panel.List;
    DescriptionLabel = panel.Description;

    auto* generalLayout = new QHBoxLayout(general);
    generalLayout->addWidget(devicesGroup, 2);
    generalLayout->addWidget(settingsGroup, 3);
    Pages->addTab(general, QStringLiteral("Общие"));

    // "Дополнительно"
    auto* more = new QWidget;
    auto* commonGroup = new QGroupBox(QStringLiteral(" Общие "));
    ThreadOnPortCheck = new QCheckBox(QStringLiteral("Мультипотоковый режим драйвера"));
    CommandIntervalSpin = MakeSpin(1, 65535, "CommandIntervalSpin");
    AutoRunServerCheck = new QCheckBox(QStringLiteral("Автоматический запуск сервера"));
    CheckServerSpin = MakeSpin(1, 3600, "CheckServerSpin");
    MoreButton = new QPushButton(QStringLiteral("Кроме того..."));
    auto* commonForm = new QFormLayout(commonGroup);
    commonForm->addRow(ThreadOnPortCheck);
    commonForm->addRow(QStringLiteral("Время выполнения единичной команды:"), CommandIntervalSpin);
    commonForm->addRow(AutoRunServerCheck);
    commonForm->addRow(QStringLiteral("Проверять работу сервера каждые (сек):"), CheckServerSpin);
    commonForm->addRow(MoreButton);

    auto* logGroup = new QGroupBox(QStringLiteral(" Журнал "));
    ErrorMngrDisabledCheck = new QCheckBox(QStringLiteral("Запретить запись в журнал"));
    auto* logLayout = new QVBoxLayout(logGroup);
    logLayout->addWidget(ErrorMngrDisabledCheck);

    RemoteGroup = new QGroupBox(QStringLiteral(" Удаленный доступ "));
    RAPEnabledCheck = new QCheckBox(QStringLiteral("Удаленный доступ разрешен"));
    RAPPortSpin = MakeSpin(1, 65535, "RAPPortSpin");
    auto* remoteForm = new QFormLayout(RemoteGroup);
    remoteForm->addRow(RAPEnabledCheck);
    remoteForm->addRow(QStringLiteral("Порт для удаленного доступа:"), RAPPortSpin);

    auto* moreLayout = new QVBoxLayout(more);
    moreLayout->addWidget(commonGroup);
    moreLayout->addWidget(logGroup);
    moreLayout->addWidget(RemoteGroup);
    moreLayout->addStretch(1);
    Pages->addTab(more, QStringLiteral("Дополнительно"));

    const DevicePropertyEditor::TConfirmRow confirm = DevicePropertyEditor::MakeConfirmRow(this);
    OkButton = confirm.Ok;
    CancelButton = confirm.Cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(confirm.Layout);
    resize(760, 500);

    connect(AddButton, &QPushButton::clicked, this, [this] { AddDevice(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditSelected(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(DevicesListBox, &QListWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    connect(DevicesListBox, &QListWidget::currentRowChanged, this, [this] {
        ShowSettings();
        UpdateButtons();
    });
    connect(SettingListBox, &QListWidget::currentRowChanged, this, [this] { ShowHint(); });

    // The Modbus driver has no additional properties of its own.
    MoreButton->setEnabled(false);
    DescriptionLabel->setText(QString::fromUtf8(kAddDeviceNote));

    FDevices->Assign(driver.Devices());
    RefreshDevices(0);

    const DrvShared::TDriverOptions& options = driver.Options;
    ThreadOnPortCheck->setChecked(options.ThreadOnPort);
    CommandIntervalSpin->setValue(options.GeneralCommandInterval);
    AutoRunServerCheck->setChecked(options.AutoRunServer);
    CheckServerSpin->setValue(options.CheckServerInterval);
    ErrorMngrDisabledCheck->setChecked(options.ErrorMngrDisabled);
    RAPEnabledCheck->setChecked(options.RAPEnabled);
    RAPPortSpin->setValue(options.RAPPort);
    RemoteGroup->setVisible(driver.SupportsRemoteAccess());
    UpdateButtons();
}

DrvShared::TDevice* TDriverSetupDlg::Selected() const
{
    const int row = DevicesListBox->currentRow();
    return row >= 0 && row < FDevices->Count ? FDevices->Device(row) : nullptr;
}

void TDriverSetupDlg::UpdateButtons()
{
    const bool selected = Selected() != nullptr;
    EditButton->setEnabled(selected);
    DeleteButton->setEnabled(selected);
    const bool any = FDevices->Count > 0;
    DevicesListBox->setEnabled(any);
    SettingListBox->setEnabled(any);
}

void TDriverSetupDlg::ShowSettings()
{
    DrvShared::TDevice* device = Selected();
    DevicePropertyEditor::FillRows(SettingListBox, device ? &device->Properties() : nullptr);
    if (SettingListBox->count() > 0)
        SettingListBox->setCurrentRow(0);
}

void TDriverSetupDlg::ShowHint()
{
    const QListWidgetItem* row = SettingListBox->currentItem();
    DrvShared::TDevice* device = Selected();
    if (!row || !device)
        return;
    std::string hint;
    device->Properties().GetHint(row->data(DevicePropertyEditor::KeyRole).toString().toStdString(), hint);
    DescriptionLabel->setText(Q(hint));
}

void TDriverSetupDlg::RefreshDevices(int position)
{
    DevicesListBox->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(DevicesListBox);
        DevicesListBox->clear();
        for (int32_t i = 0; i < FDevices->Count; ++i)
            DevicesListBox->addItem(Q(FDevices->Device(i)->Name));
        if (position < 0 || position >= FDevices->Count)
            position = FDevices->Count - 1;
        DevicesListBox->setCurrentRow(position);
    }
    ShowSettings();
    UpdateButtons();
    DevicesListBox->setUpdatesEnabled(true);
}

void TDriverSetupDlg::AddDevice()
{
    std::unique_ptr<DrvShared::TDevice> device(FDriver.CreateDevice());
    if (DrvShared::TDevice* selected = Selected())
        device->Properties().Assign(selected->Properties());
    if (!DevicePropertyEditor::EditDevice(this, *device, device->Properties()))
        return;
    device->ApplyProperties();
    FDevices->Add(new DrvShared::TDeviceRecord{device.release(), Clock::TickCount64(), 0, 0});
    RefreshDevices(FDevices->Count - 1);
}

void TDriverSetupDlg::EditSelected()
{
    const int row = DevicesListBox->currentRow();
    DrvShared::TDevice* device = Selected();
    if (!device || !DevicePropertyEditor::EditDevice(this, *device, device->Properties()))
        return;
    device->ApplyProperties();
    RefreshDevices(row);
}

void TDriverSetupDlg::DeleteSelected()
{
    const int row = DevicesListBox->currentRow();
    if (!Selected())
        return;
    FDevices->FreeAt(row);
    RefreshDevices(FDevices->Count > 0 ? std::min(row, FDevices->Count - 1) : -1);
}

void TDriverSetupDlg::accept()
{
    FDriver.Devices().Assign(*FDevices);
    DrvShared::TDriverOptions& options = FDriver.Options;
    options.ThreadOnPort = ThreadOnPortCheck->isChecked();
    options.ErrorMngrDisabled = ErrorMngrDisabledCheck->isChecked();
    options.GeneralCommandInterval = CommandIntervalSpin->value();
    options.AutoRunServer = AutoRunServerCheck->isChecked();
    options.CheckServerInterval = CheckServerSpin->value();
    options.RAPEnabled = false;
    options.RAPPort = kDefaultRAPPort;
    if (FDriver.SupportsRemoteAccess()) {
        options.RAPEnabled = RAPEnabledCheck->isChecked();
        options.RAPPort = uint16_t(RAPPortSpin->value());
    }
    QDialog::accept();
}

bool RunDriverSetup(DrvShared::TDriver& driver, QWidget* owner)
{
    driver.BeforeSetupHook();
    bool confirmed = false;
    if (HostUi::Ui().MayShowWindows()) {
        TDriverSetupDlg dialog(owner, driver);
        confirmed = HostUi::Ui().RunDialog(dialog);
    }
    if (!confirmed)
        driver.SetupCancelledHook();
    return confirmed;
}

}  // namespace DrvSetup
