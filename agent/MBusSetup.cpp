#include "agent/MBusSetup.h"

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

#include "agent/MBusConf.h"
#include "core/HostUi.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/MessageBoxes.h"
#include "kit/dialogs/SetupKit.h"
#include "kit/wire/MapRule.h"

namespace MBusSetup {

using SetupKit::CheckBox;
using SetupKit::SpinEdit;
using SetupKit::TextEdit;

namespace {

// The map grid's row colours by data type.
const QColor kSignedColor(255, 179, 217);    // 14267391 as a Windows colour
const QColor kUnsignedColor(255, 210, 233);  // 15323903

}  // namespace

TAgentSetupDialog::TAgentSetupDialog(QWidget* owner, const std::string& folder, const MBusVars::TAGENTVariableList* map,
                                     MBusExtend::TAdditionalDriverProc& extend, TExtendEditor editor)
    : QDialog(owner), Map(map), Extend(extend), Editor(std::move(editor))
{
    setWindowTitle(QStringLiteral("Настройка агента MODBUS TCP..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Copy.Assign(extend);
    const MBusConf::TAgentSettings& settings = MBusConf::AgentSettings();

    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");

    // General page.
    auto* general = new QWidget;
    auto* agentGroup = new QGroupBox(QStringLiteral(" Параметры агента "), general);
    auto* agentForm = new QFormLayout(agentGroup);
    DeviceName = TextEdit(agentGroup, "DeviceName", settings.DeviceName);
    Manufacturer = TextEdit(agentGroup, "Manufacturer", settings.Manufacturer);
    StationAddress = SpinEdit(agentGroup, "StationAddress", 1, 254, settings.StationAddress);
    Port = SpinEdit(agentGroup, "Port", 1, 32656, settings.Port);
    IgnoreAddress = CheckBox(agentGroup, "IgnoreAddress", "Отвечать на любой адрес", settings.IgnoreAddress);
    agentForm->addRow(QStringLiteral("Имя агента/проекта:"), DeviceName);
    agentForm->addRow(QStringLiteral("Производитель проекта:"), Manufacturer);
    agentForm->addRow(QStringLiteral("Адрес станции:"), StationAddress);
    agentForm->addRow(QStringLiteral("TCP/IP порт:"), Port);
    agentForm->addRow(IgnoreAddress);

    auto* dataGroup = new QGroupBox(QStringLiteral(" Данные "), general);
    auto* dataForm = new QFormLayout(dataGroup);
    DefaultValue = SpinEdit(dataGroup, "DefaultValue", 0, 254, settings.DefaultValue);
    StrictAddressCheck = CheckBox(dataGroup, "StrictAddressCheck", "Строгий контроль адреса и длины данных",
                                  settings.StrictAddressCheck);
    ExtendButton = new QPushButton(QStringLiteral("Дополнительно..."), dataGroup);
    ExtendButton->setObjectName("ExtendButton");
    ExtendButton->setEnabled(static_cast<bool>(Editor));
    connect(ExtendButton, &QPushButton::clicked, this, [this] {
        if (Editor)
            Editor(this, Copy);
    });
    dataForm->addRow(QStringLiteral("Значение по умолчанию:"), DefaultValue);
    dataForm->addRow(StrictAddressCheck);
    dataForm->addRow(ExtendButton);

    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(agentGroup);
    generalLayout->addWidget(dataGroup);
    generalLayout->addStretch();
    Pages->addTab(general, QStringLiteral("Общие"));

    // Journal switches, shown as prohibitions.
    auto* more = new QWidget;
    const SetupKit::TJournalGroup journal =
        SetupKit::JournalGroup(more, MBusConf::LogEnabled(), MBusConf::LogFileEnabled());
    NoJournal = journal.NoJournal;
    NoLogFile = journal.NoLogFile;
    auto* moreLayout = new QVBoxLayout(more);
    moreLayout->addWidget(journal.Group);
    moreLayout->addStretch();
    Pages->addTab(more, QStringLiteral("Дополнительно"));

    // The register map.
    auto* tagsPage = new QWidget;
    auto* tagsGroup = new QGroupBox(QStringLiteral(" Список тегов "), tagsPage);
    Tags = SetupKit::TagTable(tagsGroup, QStringLiteral("Имя"), kSignedColor, kUnsignedColor);
    ExportButton = new QPushButton(QStringLiteral("Экспорт..."), tagsGroup);
    ExportButton->setObjectName("ExportButton");
    connect(ExportButton, &QPushButton::clicked, this, [this] { ExportMap(); });
    auto* tagsLayout = new QVBoxLayout(tagsGroup);
    tagsLayout->addWidget(Tags);
    tagsLayout->addWidget(ExportButton, 0, Qt::AlignRight);
    auto* tagsPageLayout = new QVBoxLayout(tagsPage);
    tagsPageLayout->addWidget(tagsGroup);
    Pages->addTab(tagsPage, QStringLiteral("Теги (Инфо)"));
    FillTags();

    Help = SetupKit::AddHelpPage(Pages, folder + "Pelistor.rtf", "Справочный файл %s не найден.");

    const SetupKit::TOkCancel buttons = SetupKit::OkCancelButtons(this, [this] { Store(); });
    OkButton = buttons.Ok;
    CancelButton = buttons.Cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons.Layout);
    resize(460, 420);
}

void TAgentSetupDialog::FillTags()
{
    const int32_t count = Map ? Map->Count : 0;
    Tags->setRowCount(count > 0 ? count : 1);
    for (int32_t row = 0; row < count; ++row) {
        const MBusVars::TAGENTVariable* entry = Map->Entry(row);
        SetupKit::SetTagRow(Tags, row, entry->Address, entry->Name, entry->Scale, entry->DataType);
    }
}

void TAgentSetupDialog::ExportMap()
{
    const std::string file =
        DialogKit::PickFile(this, true, QStringLiteral("Сохранить как..."),
                            QStringLiteral("Текстовый файл CVS (*.txt)"), {}, QStringLiteral("txt"));
    if (file.empty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = Map && Map->ExportAddressMap(file);
    QApplication::restoreOverrideCursor();
    if (saved)
        MessageBoxes::ShowInformationMessageBox(
            this, "Информация", "Карта адресов успешно сохранена. Вы можете загрузить ее в Microsoft Excel.", false);
    else
        MessageBoxes::ShowErrorMessageBox(
            this, "Ошибка", "Ошибка при сохранении карты адресов. Возможно на диске недостаточно места.", false);
}

void TAgentSetupDialog::Store()
{
    MBusConf::TAgentSettings& settings = MBusConf::AgentSettings();
    settings.DeviceName = DeviceName->text().toStdString();
    settings.Manufacturer = Manufacturer->text().toStdString();
    SetupKit::StoreSpin(StationAddress, settings.StationAddress);
    SetupKit::StoreSpin(Port, settings.Port);
    SetupKit::StoreSpin(DefaultValue, settings.DefaultValue);
    settings.IgnoreAddress = IgnoreAddress->isChecked();
    settings.StrictAddressCheck = StrictAddressCheck->isChecked();
    MBusConf::LogEnabled() = !NoJournal->isChecked();
    MBusConf::LogFileEnabled() = !NoLogFile->isChecked();
    Extend.Clear();
    Extend.Assign(Copy);
}

bool ExecuteAgentSetupDialog(QWidget* owner, const std::string& folder, const MBusVars::TAGENTVariableList* map,
                             MBusExtend::TAdditionalDriverProc& extend, TExtendEditor editor)
{
    TAgentSetupDialog dialog(owner, folder, map, extend, std::move(editor));
    return HostUi::Ui().RunDialog(dialog);
}

int32_t AgentSetup(QWidget* owner, const std::string& folder, const MBusVars::TAGENTVariableList* map,
                   MBusExtend::TAdditionalDriverProc& extend, TExtendEditor editor)
{
    if (!ExecuteAgentSetupDialog(owner, folder, map, extend, std::move(editor)))
        return -6;
    MBusConf::SaveAgentSettings(folder + "Pelistor.ini");
    extend.SaveToFile(folder + "Pelistor.edd");
    return 0;
}

bool CanShowDialogs()
{
    return SetupKit::CanShowDialogs();
}

std::string GetDataTypeName(uint8_t dataType)
{
    return MapRule::GetDataTypeName(dataType);
}

}  // namespace MBusSetup
