#include "agent/MBusSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include "agent/MBusConf.h"
#include "agent/MapRule.h"
#include "agent/MessageBoxes.h"
#include "agent/RtfView.h"
#include "core/MsgBoxes.h"
#include "platform/format/NumFmt.h"

namespace MBusSetup {

namespace {

constexpr int kMaxText = 255;
const QColor kSelectedColor(0, 0, 128);      // navy
const QColor kSignedColor(255, 179, 217);    // 14267391 as a Windows colour
const QColor kUnsignedColor(255, 210, 233);  // 15323903
constexpr int kTypeRole = Qt::UserRole + 1;

// Every cell is painted by hand: the row's colour by its type, selected cells navy
// with white text, the text 3 pixels from the left and centred vertically.
class TTagCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const int type = index.siblingAtColumn(0).data(kTypeRole).toInt();
        const bool isSigned = type == MapRule::kSInt16 || type == MapRule::kSInt32;
        painter->save();
        painter->fillRect(option.rect, selected ? kSelectedColor : isSigned ? kSignedColor : kUnsignedColor);
        painter->setPen(selected ? Qt::white : Qt::black);
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

QSpinBox* SpinEdit(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

QLineEdit* TextEdit(QWidget* parent, const char* name, const std::string& text)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(kMaxText);
    edit->setText(QString::fromStdString(text));
    return edit;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* text, bool checked)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

std::string DefaultExportFile(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Сохранить как..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Текстовый файл CVS (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace

TAgentSetupDialog::TAgentSetupDialog(QWidget* owner, const std::string& folder,
                                     const MBusVars::TAGENTVariableList* map,
                                     MBusExtend::TAdditionalDriverProc& extend, TExtendEditor editor)
    : QDialog(owner), AskExportFile(DefaultExportFile), Map(map), Extend(extend), Editor(std::move(editor))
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
    auto* journalGroup = new QGroupBox(QStringLiteral(" Журнал "), more);
    auto* journalLayout = new QVBoxLayout(journalGroup);
    NoJournal = CheckBox(journalGroup, "NoJournal", "Запретить запись в журнал", !MBusConf::LogEnabled());
    NoLogFile = CheckBox(journalGroup, "NoLogFile", "Запретить запись в LOG файл", !MBusConf::LogFileEnabled());
    journalLayout->addWidget(NoJournal);
    journalLayout->addWidget(NoLogFile);
    auto* moreLayout = new QVBoxLayout(more);
    moreLayout->addWidget(journalGroup);
    moreLayout->addStretch();
    Pages->addTab(more, QStringLiteral("Дополнительно"));

    // The register map.
    auto* tagsPage = new QWidget;
    auto* tagsGroup = new QGroupBox(QStringLiteral(" Список тегов "), tagsPage);
    Tags = new QTableWidget(tagsGroup);
    Tags->setObjectName("Tags");
    Tags->setColumnCount(4);
    Tags->setHorizontalHeaderLabels({QStringLiteral("Адрес"), QStringLiteral("Имя"), QStringLiteral("Делитель"),
                                     QStringLiteral("Тип")});
    Tags->verticalHeader()->hide();
    Tags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tags->setSelectionMode(QAbstractItemView::SingleSelection);
    Tags->setItemDelegate(new TTagCellDelegate(Tags));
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

    // The help note.
    auto* infoPage = new QWidget;
    auto* infoGroup = new QGroupBox(QStringLiteral(" Краткая инструкция  "), infoPage);
    Help = new QTextEdit(infoGroup);
    Help->setObjectName("Help");
    RtfView::LoadRtfFile(folder + "Pelistor.rtf", *Help);
    auto* infoLayout = new QVBoxLayout(infoGroup);
    infoLayout->addWidget(Help);
    auto* infoPageLayout = new QVBoxLayout(infoPage);
    infoPageLayout->addWidget(infoGroup);
    Pages->addTab(infoPage, QStringLiteral("Информация"));

    OkButton = new QPushButton(QStringLiteral("Да"), this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName("CancelButton");
    connect(OkButton, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
    resize(460, 420);

    ShownAddress = StationAddress->value();
    ShownPort = Port->value();
    ShownDefault = DefaultValue->value();
}

void TAgentSetupDialog::FillTags()
{
    const int32_t count = Map ? Map->Count : 0;
    Tags->setRowCount(count > 0 ? count : 1);
    for (int32_t row = 0; row < count; ++row) {
        const MBusVars::TAGENTVariable* entry = Map->Entry(row);
        const QString texts[4] = {
            QStringLiteral("%1").arg(entry->Address, 4, 10, QLatin1Char('0')),
            QString::fromStdString(entry->Name),
            QString::fromStdString(entry->Scale == 0
                                       ? std::string("-----")
                                       : NumFmt::FloatToStrF(entry->Scale, NumFmt::TFloatFormat::General, 8, 0)),
            QString::fromStdString(GetDataTypeName(entry->DataType)),
        };
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (column == 0)
                item->setData(kTypeRole, entry->DataType);
            Tags->setItem(row, column, item);
        }
    }
}

void TAgentSetupDialog::ExportMap()
{
    const std::string file = AskExportFile ? AskExportFile(this) : std::string();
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
    if (StationAddress->value() != ShownAddress)
        settings.StationAddress = static_cast<uint8_t>(StationAddress->value());
    if (Port->value() != ShownPort)
        settings.Port = Port->value();
    if (DefaultValue->value() != ShownDefault)
        settings.DefaultValue = DefaultValue->value();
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
    return dialog.exec() == QDialog::Accepted;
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
    return MsgBoxes::Interactive() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

std::string GetDataTypeName(uint8_t dataType)
{
    return MapRule::GetDataTypeName(dataType);
}

}  // namespace MBusSetup
