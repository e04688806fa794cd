#include "serverlink/KVTR_Setup.h"
#include "core/HostUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <climits>

#include "core/VLApi.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/dialogs/SetupKit.h"
#include "platform/text/FixedText.h"

namespace KVTR_Setup {

using SetupKit::CheckBox;
using SetupKit::SpinEdit;
using SetupKit::TextEdit;

namespace {

constexpr size_t kNameBuffer = 301;  // the tag picker's name buffer
// The map grid's row colours by data type.
const QColor kSignedColor(255, 191, 141);
const QColor kUnsignedColor(255, 233, 216);

QPushButton* PickButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(name);
    button->setFixedWidth(28);
    return button;
}

QWidget* WithButton(QWidget* parent, QLineEdit* edit, QPushButton* button)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(button);
    return row;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TKVServerSetting::TKVServerSetting(QWidget* owner, KVTR_Settings::TLinkSettings& server,
                                   KVTR_Settings::TModuleSwitches& switches, const std::vector<TMapRow>& rows,
                                   const std::string& settingsPath)
    : QDialog(owner), Server(server), Switches(switches), ServerCopy(server)
{
    setWindowTitle(QStringLiteral("Настройка драйвера связи с сервером Kovaltrima"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");

    // The link.
    auto* link = new QWidget;
    auto* props = new QGroupBox(QStringLiteral(" Свойства "), link);
    auto* form = new QFormLayout(props);
    DeviceAddress = SpinEdit(props, "DeviceAddress", 1, 255, ServerCopy.DeviceAddress);
    IpAddress = TextEdit(props, "IpAddress", ServerCopy.IpAddress);
    IpPort = SpinEdit(props, "IpPort", 1, 32535, ServerCopy.IpPort);
    // A time-out below 1 ms would let the link's sockets wait for ever; the settings bound
    // it above too.
    TimeOut = SpinEdit(props, "TimeOut", 1, KVTR_Settings::kMaxTimeOut, ServerCopy.TimeOut);
    Interval = SpinEdit(props, "Interval", INT_MIN, INT_MAX, ServerCopy.Interval);
    MaxTryCounter = SpinEdit(props, "MaxTryCounter", 1, 10000, ServerCopy.MaxTryCounter);
    IcmpEnabled = CheckBox(props, "IcmpEnabled", "Использовать ICMP до соединения", ServerCopy.IcmpEnabled);
    Synchronization =
        CheckBox(props, "Synchronization", "Синхронизировать время с сервером", ServerCopy.Synchronization);
    LinkStateVarName = TextEdit(props, "LinkStateVarName", ServerCopy.LinkStateVarName);
    LinkStateButton = PickButton(props, "LinkStateButton");
    CtrlStateVarName = TextEdit(props, "CtrlStateVarName", ServerCopy.CtrlStateVarName);
    CtrlStateButton = PickButton(props, "CtrlStateButton");
    connect(LinkStateButton, &QPushButton::clicked, this, [this] { PickTag(LinkStateVarName); });
    connect(CtrlStateButton, &QPushButton::clicked, this, [this] { PickTag(CtrlStateVarName); });
    form->addRow(QStringLiteral("Номер станции:"), DeviceAddress);
    form->addRow(QStringLiteral("IP адрес станции:"), IpAddress);
    form->addRow(QStringLiteral("Номер порта:"), IpPort);
    form->addRow(QStringLiteral("Таймаут:"), TimeOut);
    form->addRow(QStringLiteral("Интервал опроса:"), Interval);
    form->addRow(QStringLiteral("Обрыв связи:"), MaxTryCounter);
    form->addRow(IcmpEnabled);
    form->addRow(Synchronization);
    form->addRow(QStringLiteral("Тег контроля связи:"), WithButton(props, LinkStateVarName, LinkStateButton));
    form->addRow(QStringLiteral("Тег контроля команд:"), WithButton(props, CtrlStateVarName, CtrlStateButton));
    auto* linkLayout = new QVBoxLayout(link);
    linkLayout->addWidget(props);
    linkLayout->addStretch();
    Pages->addTab(link, QStringLiteral("Связь"));

    // Journal switches, shown as prohibitions, and the demo switch.
    auto* common = new QWidget;
    const SetupKit::TJournalGroup journal =
        SetupKit::JournalGroup(common, Switches.CommonLogEnabled, Switches.LogFileEnabled);
    NoJournal = journal.NoJournal;
    NoLogFile = journal.NoLogFile;
    auto* debug = new QGroupBox(QStringLiteral(" Отладочный режим "), common);
    auto* debugLayout = new QVBoxLayout(debug);
    DemoMode = CheckBox(debug, "DemoMode", "Работа в режиме имитации", Switches.DemoMode);
    debugLayout->addWidget(DemoMode);
    auto* commonLayout = new QVBoxLayout(common);
    commonLayout->addWidget(journal.Group);
    commonLayout->addWidget(debug);
    commonLayout->addStretch();
    Pages->addTab(common, QStringLiteral("Общие"));

    // The remote register map.
    auto* tagsPage = new QWidget;
    auto* tagsGroup = new QGroupBox(QStringLiteral(" Список тегов "), tagsPage);
    Tags = SetupKit::TagTable(tagsGroup, QStringLiteral("Имя переменной"), kSignedColor, kUnsignedColor);
    auto* tagsLayout = new QVBoxLayout(tagsGroup);
    tagsLayout->addWidget(Tags);
    auto* tagsPageLayout = new QVBoxLayout(tagsPage);
    tagsPageLayout->addWidget(tagsGroup);
    Pages->addTab(tagsPage, QStringLiteral("Теги"));
    FillTags(rows);

    Help = SetupKit::AddHelpPage(Pages, FolderOf(settingsPath) + "Brisvane.rtf", "Файл документации %s не найден.");

    const SetupKit::TOkCancel buttons = SetupKit::OkCancelButtons(this, [this] { Store(); });
    OkButton = buttons.Ok;
    CancelButton = buttons.Cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons.Layout);
    resize(460, 440);
}

void TKVServerSetting::FillTags(const std::vector<TMapRow>& rows)
{
    Tags->setRowCount(static_cast<int>(rows.size()));
    for (size_t row = 0; row < rows.size(); ++row) {
        const TMapRow& entry = rows[row];
        SetupKit::SetTagRow(Tags, static_cast<int>(row), entry.Address, entry.Name, entry.Scale, entry.DataType);
    }
}

void TKVServerSetting::PickTag(QLineEdit* edit)
{
    char name[kNameBuffer];
    FixedText::WriteZ(name, sizeof name, edit->text().toStdString());
    if (VLNavigatorDialog(OwnerWindow::HandleOf(this), name) != 0)
        edit->setText(QString::fromStdString(FixedText::ReadZ(name, sizeof name)));
}

void TKVServerSetting::Store()
{
    SetupKit::StoreSpin(DeviceAddress, ServerCopy.DeviceAddress);
    ServerCopy.IpAddress = IpAddress->text().toStdString();
    SetupKit::StoreSpin(IpPort, ServerCopy.IpPort);
    ServerCopy.TimeOut = TimeOut->value();
    ServerCopy.Interval = Interval->value();
    SetupKit::StoreSpin(MaxTryCounter, ServerCopy.MaxTryCounter);
    ServerCopy.IcmpEnabled = IcmpEnabled->isChecked();
    ServerCopy.Synchronization = Synchronization->isChecked();
    ServerCopy.LinkStateVarName = LinkStateVarName->text().toStdString();
    ServerCopy.CtrlStateVarName = CtrlStateVarName->text().toStdString();
    Switches.CommonLogEnabled = !NoJournal->isChecked();
    Switches.LogFileEnabled = !NoLogFile->isChecked();
    Switches.DemoMode = DemoMode->isChecked();
    Server = ServerCopy;
}

bool ExecuteServerSettingDialog(QWidget* owner, KVTR_Settings::TLinkSettings& server,
                                KVTR_Settings::TModuleSwitches& switches, const std::vector<TMapRow>& rows,
                                const std::string& settingsPath)
{
    TKVServerSetting dialog(owner, server, switches, rows, settingsPath);
    return HostUi::Ui().RunDialog(dialog);
}

int32_t ServerSetup(QWidget* owner, KVTR_Settings::TLinkSettings& server, KVTR_Settings::TModuleSwitches& switches,
                    const std::vector<TMapRow>& rows, const std::string& settingsPath)
{
    if (!CanShowDialogs())
        return 0;
    if (!ExecuteServerSettingDialog(owner, server, switches, rows, settingsPath))
        return 0;
    if (!KVTR_Settings::SaveToIni(settingsPath, server, switches))
        QApplication::beep();
    return 1;
}

bool CanShowDialogs()
{
    return SetupKit::CanShowDialogs();
}

}  // namespace KVTR_Setup
