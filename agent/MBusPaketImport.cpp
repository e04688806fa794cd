#include "agent/MBusPaketImport.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstring>

#include "core/CoreRecords.h"
#include "core/HostUi.h"
#include "core/VLApi.h"
#include "kit/dialogs/TagSelector.h"
#include "kit/wire/MapRule.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace MBusPaketImport {

namespace {

constexpr QRgb kSignedColour = 14267391;
constexpr QRgb kOtherColour = 15323903;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A colour of the form 0x00BBGGRR.
QColor FromColorRef(QRgb value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

std::string TypeText(uint8_t dataType)
{
    switch (dataType) {
    case MapRule::kUInt16:
        return "16U";
    case MapRule::kSInt16:
        return "16S";
    case MapRule::kUInt32:
        return "32U";
    case MapRule::kSInt32:
        return "32S";
    default:
        return "";
    }
}

std::string DividerText(float divider)
{
    if (divider == 0)
        return "-----";
    return NumFmt::FloatToStrF(divider, NumFmt::TFloatFormat::General, 8, 0);
}

int32_t TImportVariablesList::AddTagNames(const std::vector<std::string>& lines)
{
    int32_t added = 0;
    for (const std::string& line : lines) {
        const std::string name = StrUtils::Trim(line);
        if (name.empty())
            continue;
        CoreRecords::TVariableInfo info;
        std::memset(&info, 0, sizeof info);
        int32_t reserved = 0;
        const std::string key = Cp1251::FromUtf8(name);
        if (VLGetVariableInfoByName(key.c_str(), &reserved, &info) != VLApi::kOk)
            break;
        TImportVariableStruct item;
        item.Name = FixedText::ReadZ(info.Name);
        item.Description = FixedText::ReadZ(info.Description);
        item.Divider = MapRule::GetTagScale(info);
        item.DataType = MapRule::GetTagDataType(info);
        Items.push_back(std::move(item));
        ++added;
    }
    return added;
}

int32_t TImportVariablesList::AddTagNames(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    return AddTagNames(lines);
}

TPacketImportDialog::TPacketImportDialog(QWidget* owner, const TImportVariablesList& list) : QDialog(owner), FList(list)
{
    setWindowTitle(QStringLiteral("Импорт в пакетном режиме..."));

    auto* options = new QGroupBox(QStringLiteral(" Параметры импорта "));
    PrefixEdit = new QLineEdit(Q(FList.Prefix));
    UseTagNamesCheck = new QCheckBox(QStringLiteral("Использовать имена тегов"));
    UseTagNamesCheck->setChecked(FList.UseTagNames);
    AsBitsCheck = new QCheckBox(QStringLiteral("Импортировать как битовые значения"));
    AsBitsCheck->setChecked(FList.ImportAsBits);
    auto* optionsLayout = new QFormLayout(options);
    optionsLayout->addRow(QStringLiteral("Префикс импортируемых регистров:"), PrefixEdit);
    optionsLayout->addRow(UseTagNamesCheck);
    optionsLayout->addRow(AsBitsCheck);

    Grid = new QTableWidget(0, 4);
    Grid->setHorizontalHeaderLabels(
        {QStringLiteral("Имя"), QStringLiteral("Описание"), QStringLiteral("Делитель"), QStringLiteral("Тип")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: navy; color: white; }"));

    AddButton = new QPushButton(QStringLiteral("Добавить..."));
    DeleteButton = new QPushButton(QStringLiteral("Удалить..."));
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addWidget(AddButton);
    gridButtons->addWidget(DeleteButton);
    gridButtons->addStretch();

    OkButton = new QPushButton(QStringLiteral("Да"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(new QLabel(QStringLiteral("Импортируемые данные:")));
    layout->addWidget(Grid);
    layout->addLayout(gridButtons);
    layout->addLayout(buttons);

    connect(AddButton, &QPushButton::clicked, this, [this] {
        TagSelector::TTagSelectOptions selector;
        selector.VariablesAllowed = false;
        selector.MultiSelect = true;
        std::string names;
        if (TagSelector::ExecuteTagSelectDialog(this, selector, names))
            AddNames(names);
    });
    connect(DeleteButton, &QPushButton::clicked, this, [this] {
        const int row = Grid->currentRow();
        if (row < 0 || row >= static_cast<int>(FList.Items.size()))
            return;
        FList.Items.erase(FList.Items.begin() + row);
        FillGrid();
        if (Grid->rowCount() > 0)
            Grid->selectRow(std::min(row, Grid->rowCount() - 1));
    });
    connect(OkButton, &QPushButton::clicked, this, [this] {
        TakeControls();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FillGrid();
}

void TPacketImportDialog::AddNames(const std::string& names)
{
    FList.AddTagNames(names);
    FillGrid();
}

void TPacketImportDialog::TakeControls()
{
    FList.Prefix = PrefixEdit->text().toStdString();
    FList.UseTagNames = UseTagNamesCheck->isChecked();
    FList.ImportAsBits = AsBitsCheck->isChecked();
}

void TPacketImportDialog::FillGrid()
{
    Grid->setRowCount(static_cast<int>(FList.Items.size()));
    for (size_t i = 0; i < FList.Items.size(); ++i) {
        const TImportVariableStruct& item = FList.Items[i];
        const QString texts[] = {Q(item.Name), Q(item.Description), Q(DividerText(item.Divider)),
                                 Q(TypeText(item.DataType))};
        const bool isSigned = item.DataType == MapRule::kSInt16 || item.DataType == MapRule::kSInt32;
        for (int column = 0; column < 4; ++column) {
            auto* cell = new QTableWidgetItem(texts[column]);
            cell->setBackground(FromColorRef(isSigned ? kSignedColour : kOtherColour));
            Grid->setItem(static_cast<int>(i), column, cell);
        }
    }
    const bool any = !FList.Items.empty();
    Grid->setEnabled(any);
    DeleteButton->setEnabled(any);
}

bool ExecutePacketImportDialog(QWidget* owner, TImportVariablesList& list)
{
    TPacketImportDialog dialog(owner, list);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    list = dialog.List();
    return true;
}

}  // namespace MBusPaketImport
