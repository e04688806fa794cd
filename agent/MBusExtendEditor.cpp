/*
 * Builds the dialog that edits the agent's extended configuration: the access list on one page,
 * the extended register blocks on the other. The dialog works on its own copy, FConfig, and the
 * caller's configuration is replaced only when the dialog is accepted. Button handlers change
 * FConfig first, then call a Fill method that rebuilds the list, combo or grid, loads the edit
 * fields and ends in UpdateButtons. The grid shows the rows BlockRows makes of the selected block,
 * kept in FRows so that a grid row can be traced back to its register. After registers are added,
 * replaced or removed, AssignAddresses must run before the grid is refilled, because the rows
 * print the stored addresses.
 */
#include "agent/MBusExtendEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <climits>
#include <fstream>
#include <sstream>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "foundation/XMLData.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/TagSelector.h"
#include "kit/wire/MapRule.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace MBusExtendEditor {

namespace {

// Exported text goes through a binary stream in WriteText, so these two characters reach the file
// unchanged.
constexpr const char* kEol = "\r\n";
// One register holds 16 bits, so a packet import starts a new register after this many tags.
// StoreRegister only compares with it to choose a message.
constexpr size_t kMaxBits = 16;

const char* const kLoaded = "Успешная загрузка данных из внешнего файла.";
const char* const kLoadFailed =
    "Ошибка загрузки данных из внешнего файла. Возможно формат файла не соответствует требуемому.";
const char* const kSaved = "Данные успешно сохранены на диск вашего компьютера.";
const char* const kSaveFailed =
    "Ошибка сохранения файла на диск. Диск защищен от записи или на нем недостаточно свободного места.";
const char* const kTooManyTags = "Количество тегов, составляющих регистр слишком велико.";
const char* const kNoTags = "С регистром не связан ни один тег. Регистр будет выдавать значение по умолчанию.";
const char* const kDocumentSaved =
    "Карта адресов расширенного блока успешно сохранена. Вы можете загрузить ее в Microsoft Excel.";

// Colours of the form 0x00BBGGRR.
constexpr uint32_t k16UColour = 15323903;
constexpr uint32_t kOtherColour = 14267391;
constexpr uint32_t kCream = 0xF0FBFF;
constexpr uint32_t kMoneyGreen = 0xC0DCC0;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The lowest byte is red, the reverse of Qt's own 0xRRGGBB order, so the bytes are taken apart one
// by one. For example kCream, 0xF0FBFF, gives red 255, green 251, blue 240.
QColor FromColorRef(uint32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Compares with the type texts that BlockRows puts into its rows. A reserve is listed as "16U" and
// so shares the colour of 16-bit unsigned registers; a type not named here gets kOtherColour.
QColor RowColour(const std::string& type)
{
    if (type == "16U")
        return FromColorRef(k16UColour);
    if (type == "32S" || type == "32U")
        return FromColorRef(kCream);
    if (type == "BIT")
        return FromColorRef(kMoneyGreen);
    return FromColorRef(kOtherColour);
}

// Takes UTF-8 like the rest of the code; the message box wants code page 1251, so both title and
// text are converted on the way.
void Info(QWidget* owner, const std::string& text)
{
    InfoMessage(WidgetWindow::HandleOf(owner), Cp1251::FromUtf8("Информация").c_str(), Cp1251::FromUtf8(text).c_str(),
                0);
}

void Error(QWidget* owner, const std::string& text)
{
    ErrorMessage(WidgetWindow::HandleOf(owner), Cp1251::FromUtf8("Ошибка").c_str(), Cp1251::FromUtf8(text).c_str(), 0);
}

std::string General8(float value)
{
    return NumFmt::FloatToStrF(value, NumFmt::TFloatFormat::General, 8, 0);
}

// Writes the text in code page 1251, the file created anew.
bool WriteText(const std::string& path, const std::string& text)
{
    // An empty path is refused before anything is opened, and the text is converted before the
    // stream truncates the file.
    if (path.empty())
        return false;
    const std::string bytes = Cp1251::FromUtf8(text);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show up only here. The state is
    // therefore tested after close, not right after write.
    file.close();
    return !file.fail();
}

// The inner text of the file's one element when it is called name.
bool ReadElement(const std::string& path, const char* name, std::string& inner)
{
    std::string text;
    if (!MBusExtend::ReadFileText(path, text))
        return false;
    std::string element;
    // Only the element cut out here is examined; what is left in text afterwards has no influence
    // on the result.
    XMLData::CutNextElement(text, element);
    XMLData::TXMLDataItem root;
    // The order matters: Parse runs only on a non-empty element, and root.Name means something
    // only after Parse succeeded. On each failure inner keeps its old content.
    if (element.empty() || !root.Parse(element) || !StrUtils::SameText(root.Name, name))
        return false;
    inner = root.InnerText;
    return true;
}

// An empty result means there is no file to work on; the callers then do nothing and show no
// message.
QString OpenXmlName(QWidget* owner)
{
    return QString::fromStdString(DialogKit::PickFile(owner, false, QStringLiteral("Загрузить из XML файла..."),
                                                      QStringLiteral("Файлы XML (*.xml)")));
}

QString SaveName(QWidget* owner, const QString& caption, const QString& filter, const QString& suffix)
{
    return QString::fromStdString(DialogKit::PickFile(owner, true, caption, filter, {}, suffix));
}

// Lines are trimmed and blank ones dropped, so the tag list joined from them by the Choose button
// gets no empty names.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = StrUtils::Trim(line);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

}  // namespace

// A register without tags gives one reserve row, a register with one tag gives one typed row, and
// more tags give a row per bit. A register at address 100 with three tags becomes 100.0, 100.1 and
// 100.2, all with the same Index. That Index is the position in block.Registers, the link
// SelectedRegister follows back from the grid. The braces fill TModbusViewItemStruct by position,
// so they must keep to its field order.
std::vector<TModbusViewItemStruct> BlockRows(const MBusExtend::TExtendModbusDataBlock& block)
{
    std::vector<TModbusViewItemStruct> rows;
    for (size_t i = 0; i < block.Registers.size(); ++i) {
        const MBusExtend::TExtendReqisterItem& reg = block.Registers[i];
        const std::string address = std::to_string(reg.Address);
        const int32_t index = static_cast<int32_t>(i);
        if (reg.Tags.empty()) {
            rows.push_back({address, "---", "Резерв", "16U", "0", "---", index});
        } else if (reg.Tags.size() == 1) {
            const MBusExtend::TResolvedTag& tag = reg.Tags.front();
            rows.push_back({address, tag.Name, reg.Name, MBusPaketImport::TypeText(tag.DataType), General8(tag.Scale),
                            tag.Description, index});
        } else {
            // All bit rows of a register show the scale of its first tag, whatever the other tags
            // have.
            const std::string divider = General8(reg.Tags.front().Scale);
            for (size_t j = 0; j < reg.Tags.size(); ++j) {
                const MBusExtend::TResolvedTag& tag = reg.Tags[j];
                // An unresolved tag still takes its row and its bit number, so the tags after it
                // keep their places; it is only labelled as a reserve.
                const bool resolved = tag.MapIndex >= 0;
                rows.push_back({address + "." + std::to_string(j), tag.Name, resolved ? tag.Description : "Резерв",
                                "BIT", divider, "---", index});
            }
        }
    }
    return rows;
}

// Appends registers to the block and leaves those already there in front. The number in generated
// names counts the registers of this import alone, so it starts at 1 again on each call. As bits,
// 20 items give two registers, the first with 16 tags and the second with 4; otherwise each item
// gives one typed register.
void ImportPacket(MBusExtend::TExtendModbusDataBlock& block, const MBusPaketImport::TImportVariablesList& list,
                  const MBusVars::TAGENTVariableList* map)
{
    // Trimmed because a space is added before the number: "Bitmap " becomes "Bitmap 1", "Bitmap 2"
    // and so on.
    const std::string prefix = StrUtils::Trim(list.Prefix);
    const auto& items = list.Items;
    int32_t number = 0;
    for (size_t i = 0; i < items.size();) {
        MBusExtend::TExtendReqisterItem reg;
        reg.ReadOnly = true;
        ++number;
        if (list.ImportAsBits) {
            // The end is at least i + 1 while items remain, so each pass moves forward and the
            // last register simply takes what is left.
            const size_t end = std::min(items.size(), i + kMaxBits);
            // With tag names in use, a bit register is called after its first tag's name, whereas
            // a typed one below takes the tag's description.
            reg.Name = list.UseTagNames ? items[i].Name : prefix + " " + std::to_string(number);
            for (size_t j = i; j < end; ++j)
                reg.TagList += (j > i ? ";" : "") + items[j].Name;
            i = end;
        } else {
            reg.Name = list.UseTagNames ? items[i].Description : prefix + " " + std::to_string(number);
            reg.TagList = items[i].Name;
            ++i;
        }
        // Must come before AssignAddresses: the resolved data type decides whether a register
        // takes one address or two.
        reg.ResolveTags(map);
        block.Registers.push_back(std::move(reg));
    }
    // Numbers the old and new registers together. With a negative start address this drops every
    // register, the ones just imported included.
    block.AssignAddresses();
}

// Tab-separated text: for each block its name, a blank line, the column titles, the rows and a
// closing blank line. The rows come from BlockRows, so a bit register takes a line per bit, as in
// the grid. The order of fields in a row must match the column titles.
std::string DocumentText(const MBusExtend::TExtendModbusDataList& blocks)
{
    std::string text;
    for (const MBusExtend::TExtendModbusDataBlock& block : blocks.Blocks) {
        text += block.Name + kEol + kEol + "Address\tDescription\tTag name\tSize\tDevider\tUnits" + kEol;
        for (const TModbusViewItemStruct& row : BlockRows(block))
            text += row.Address + "\t" + row.Name + "\t" + row.Tag + "\t" + row.Type + "\t" + row.Divider + "\t" +
                    row.Units + kEol;
        text += kEol;
    }
    return text;
}

TExtDataEditor::TExtDataEditor(QWidget* owner, const MBusExtend::TAdditionalDriverProc& config) : QDialog(owner)
{
    // Editing a copy lets Cancel leave the caller's configuration untouched. The copy also takes
    // over the register map, which the editor later passes on to resolve tags.
    FConfig.Assign(config);
    setWindowTitle(QStringLiteral("Настройка расширенных возможностей драйвера..."));

    // Both pages must exist before any field or selection changes: the first page connects its
    // signals to UpdateButtons, which also reads widgets that only MakeBlocksPage creates.
    auto* pages = new QTabWidget;
    pages->addTab(MakeAccessPage(), QStringLiteral("Контроль доступа"));
    pages->addTab(MakeBlocksPage(), QStringLiteral("Блоки данных"));

    OkButton = new QPushButton(QStringLiteral("Да"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"));
    DocumentButton = new QPushButton(QStringLiteral("Документ..."));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DocumentButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Writes the state being edited, accepted or not, and leaves the dialog open.
    connect(DocumentButton, &QPushButton::clicked, this, [this] {
        const QString name = SaveName(this, QStringLiteral("Сохранить в файл CVS..."),
                                      QStringLiteral("Текстовый файл формата CVS (*.txt)"), QStringLiteral("txt"));
        if (!name.isEmpty())
            SaveDocument(name.toStdString());
    });

    // Starts with no access entry selected, but with the first block, if there is one.
    FillAccess(-1);
    FillBlocks(FConfig.DataList.Blocks.empty() ? -1 : 0);
    // No register is selected at this point, so RowSelected has left the box alone; a register
    // typed in straight away is read-only by default.
    RegReadOnlyCheck->setChecked(true);
    UpdateButtons();
}

QWidget* TExtDataEditor::MakeAccessPage()
{
    auto* page = new QWidget;
    AccessList = new QListWidget;
    IpEdit = new QLineEdit;
    BlockedCheck = new QCheckBox(QStringLiteral("Временно заблокировать доступ"));
    ReadOnlyAccessCheck = new QCheckBox(QStringLiteral("Только в режиме чтения"));
    FullAccessCheck = new QCheckBox(QStringLiteral("Полный доступ к адресному пространству"));
    AccessAddButton = new QPushButton(QStringLiteral("Добавить"));
    AccessUpdateButton = new QPushButton(QStringLiteral("Обновить"));
    AccessDeleteButton = new QPushButton(QStringLiteral("Удалить"));
    AccessImportButton = new QPushButton(QStringLiteral("Импорт..."));
    AccessExportButton = new QPushButton(QStringLiteral("Экспорт..."));

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("IP адрес или маска:")));
    right->addWidget(IpEdit);
    right->addWidget(BlockedCheck);
    right->addWidget(ReadOnlyAccessCheck);
    right->addWidget(FullAccessCheck);
    for (QPushButton* b :
         {AccessAddButton, AccessUpdateButton, AccessDeleteButton, AccessImportButton, AccessExportButton})
        right->addWidget(b);
    right->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Разрешенные адреса:")));
    left->addWidget(AccessList);
    // The layout belongs to the page, and the page becomes the parent of the widgets placed in it,
    // so none of them needs deleting by hand.
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addLayout(right);

    connect(AccessList, &QListWidget::currentRowChanged, this, [this] { AccessSelected(); });
    connect(IpEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // Shared by Add and Update, which each capture a copy, as this local is gone when a button is
    // clicked. The box says "blocked", so its state is inverted to get Enabled.
    const auto entryFromControls = [this] {
        MBusExtend::TAccessRightItem item;
        item.Ip = StrUtils::Trim(IpEdit->text().toStdString());
        item.Enabled = !BlockedCheck->isChecked();
        item.ReadOnly = ReadOnlyAccessCheck->isChecked();
        item.FullAccess = FullAccessCheck->isChecked();
        return item;
    };
    connect(AccessAddButton, &QPushButton::clicked, this, [this, entryFromControls] {
        if (StrUtils::Trim(IpEdit->text().toStdString()).empty())
            return;
        // No check for duplicates: adding the same address twice gives two entries.
        FConfig.AccessList.Items.push_back(entryFromControls());
        FillAccess(static_cast<int>(FConfig.AccessList.Items.size()) - 1);
    });
    connect(AccessUpdateButton, &QPushButton::clicked, this, [this, entryFromControls] {
        const int row = AccessList->currentRow();
        if (row < 0 || StrUtils::Trim(IpEdit->text().toStdString()).empty())
            return;
        // The row serves directly as an index because FillAccess lists the entries in the order of
        // Items, one row each.
        FConfig.AccessList.Items[static_cast<size_t>(row)] = entryFromControls();
        FillAccess(row);
    });
    connect(AccessDeleteButton, &QPushButton::clicked, this, [this] {
        const int row = AccessList->currentRow();
        if (row < 0)
            return;
        auto& items = FConfig.AccessList.Items;
        items.erase(items.begin() + row);
        // Selects the entry that moved into the freed place, or the new last one. Deleting row 2
        // of three gives min(2, 1) = 1; deleting the only entry gives -1, no selection.
        FillAccess(std::min(row, static_cast<int>(items.size()) - 1));
    });
    connect(AccessImportButton, &QPushButton::clicked, this, [this] {
        const QString name = OpenXmlName(this);
        if (!name.isEmpty())
            ImportAccessList(name.toStdString());
    });
    connect(AccessExportButton, &QPushButton::clicked, this, [this] {
        const QString name = SaveName(this, QStringLiteral("Сохранить в XML файл..."),
                                      QStringLiteral("Файлы XML (*.xml)"), QStringLiteral("xml"));
        if (!name.isEmpty())
            ExportAccessList(name.toStdString());
    });
    return page;
}

QWidget* TExtDataEditor::MakeBlocksPage()
{
    auto* page = new QWidget;
    BlockCombo = new QComboBox;
    BlockNameEdit = new QLineEdit;
    StartSpin = new QSpinBox;
    // A spin box covers only 0 to 99 by default and clamps what it is given, so addresses beyond
    // that would be altered merely by showing them. Negative values stay possible, as an unset
    // start is -1.
    StartSpin->setRange(INT_MIN, INT_MAX);
    BlockAddButton = new QPushButton(QStringLiteral("Добавить"));
    BlockUpdateButton = new QPushButton(QStringLiteral("Обновить"));
    BlockDeleteButton = new QPushButton(QStringLiteral("Удалить"));

    Grid = new QTableWidget(0, 3);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Адрес"), QStringLiteral("Имя регистра"), QStringLiteral("Тип")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // SelectedRegister looks at the first selected cell only, which is enough as long as one whole
    // row is selected at a time.
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are for viewing; registers change only through the fields below the grid, which go
    // through StoreRegister.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: navy; color: white; }"));

    TagsEdit = new QLineEdit;
    RegNameEdit = new QLineEdit;
    RegReadOnlyCheck = new QCheckBox(QStringLiteral("Только для чтения"));
    RegAddButton = new QPushButton(QStringLiteral("Добавить"));
    RegUpdateButton = new QPushButton(QStringLiteral("Обновить"));
    RegDeleteButton = new QPushButton(QStringLiteral("Удалить"));
    ChooseButton = new QPushButton(QStringLiteral("Выбрать..."));
    BlocksImportButton = new QPushButton(QStringLiteral("Импорт..."));
    BlocksExportButton = new QPushButton(QStringLiteral("Экспорт..."));
    PacketButton = new QPushButton(QStringLiteral("Пакет..."));

    auto* blockForm = new QFormLayout;
    blockForm->addRow(QStringLiteral("Блоки данных:"), BlockCombo);
    blockForm->addRow(QStringLiteral("Имя блока данных:"), BlockNameEdit);
    blockForm->addRow(QStringLiteral("Начальный адрес:"), StartSpin);
    auto* blockButtons = new QHBoxLayout;
    for (QPushButton* b : {BlockAddButton, BlockUpdateButton, BlockDeleteButton})
        blockButtons->addWidget(b);

    auto* tagsRow = new QHBoxLayout;
    tagsRow->addWidget(TagsEdit);
    tagsRow->addWidget(ChooseButton);
    auto* regForm = new QFormLayout;
    regForm->addRow(QStringLiteral("Теги, составляющие регистр:"), tagsRow);
    regForm->addRow(QStringLiteral("Имя регистра:"), RegNameEdit);
    regForm->addRow(RegReadOnlyCheck);
    auto* regButtons = new QHBoxLayout;
    for (QPushButton* b :
         {RegAddButton, RegUpdateButton, RegDeleteButton, BlocksImportButton, BlocksExportButton, PacketButton})
        regButtons->addWidget(b);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(blockForm);
    layout->addLayout(blockButtons);
    layout->addWidget(new QLabel(QStringLiteral("Состав блока данных:")));
    layout->addWidget(Grid);
    layout->addLayout(regForm);
    layout->addLayout(regButtons);

    connect(BlockCombo, &QComboBox::currentIndexChanged, this, [this] { BlockSelected(); });
    connect(BlockNameEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(TagsEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(RegNameEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { RowSelected(); });
    ConnectBlockButtons();
    ConnectRegisterButtons();
    return page;
}

void TExtDataEditor::ConnectBlockButtons()
{
    connect(BlockAddButton, &QPushButton::clicked, this, [this] {
        const std::string name = StrUtils::Trim(BlockNameEdit->text().toStdString());
        if (name.empty())
            return;
        MBusExtend::TExtendModbusDataBlock block;
        block.Name = name;
        block.StartAddress = StartSpin->value();
        // There are no registers yet, but this brings the size in line with the start address.
        block.AssignAddresses();
        FConfig.DataList.Blocks.push_back(std::move(block));
        FillBlocks(static_cast<int>(FConfig.DataList.Blocks.size()) - 1);
    });
    connect(BlockUpdateButton, &QPushButton::clicked, this, [this] {
        MBusExtend::TExtendModbusDataBlock* block = SelectedBlock();
        const std::string name = StrUtils::Trim(BlockNameEdit->text().toStdString());
        if (!block || name.empty())
            return;
        block->Name = name;
        block->StartAddress = StartSpin->value();
        // A new start shifts all registers of the block: with 16-bit ones at 100 and 101, a start
        // of 200 moves them to 200 and 201. A negative start empties the block.
        block->AssignAddresses();
        // Refilling is what brings a changed name into the combo box and the new addresses into
        // the grid.
        FillBlocks(BlockCombo->currentIndex());
    });
    connect(BlockDeleteButton, &QPushButton::clicked, this, [this] {
        const int index = BlockCombo->currentIndex();
        // Proves that index lies within Blocks before it is used for the erase.
        if (!SelectedBlock())
            return;
        auto& blocks = FConfig.DataList.Blocks;
        blocks.erase(blocks.begin() + index);
        FillBlocks(std::min(index, static_cast<int>(blocks.size()) - 1));
    });
}

void TExtDataEditor::ConnectRegisterButtons()
{
    connect(RegAddButton, &QPushButton::clicked, this, [this] { StoreRegister(true); });
    connect(RegUpdateButton, &QPushButton::clicked, this, [this] { StoreRegister(false); });
    connect(RegDeleteButton, &QPushButton::clicked, this, [this] {
        MBusExtend::TExtendModbusDataBlock* block = SelectedBlock();
        // An index into Registers, not a grid row: deleting with one bit row selected removes the
        // whole register with all its bits.
        const int32_t reg = SelectedRegister();
        if (!block || reg < 0)
            return;
        block->Registers.erase(block->Registers.begin() + reg);
        // Closes the gap. With a 32-bit register at 100 and 16-bit ones at 102 and 103, deleting
        // the first moves the others to 100 and 101.
        block->AssignAddresses();
        FillGrid(std::min<int32_t>(reg, static_cast<int32_t>(block->Registers.size()) - 1));
    });
    connect(ChooseButton, &QPushButton::clicked, this, [this] {
        TagSelector::TTagSelectOptions options;
        options.VariablesAllowed = false;
        options.MultiSelect = true;
        std::string names;
        if (!TagSelector::ExecuteTagSelectDialog(this, options, names))
            return;
        std::string joined;
        // The dialog gives one name per line, while a register's tag list separates them by ";".
        // The result replaces the whole field, but the register changes only on Add or Update.
        for (const std::string& name : SplitLines(names))
            joined += (joined.empty() ? "" : ";") + name;
        TagsEdit->setText(Q(joined));
    });
    connect(BlocksImportButton, &QPushButton::clicked, this, [this] {
        const QString name = OpenXmlName(this);
        if (!name.isEmpty())
            ImportBlocks(name.toStdString());
    });
    connect(BlocksExportButton, &QPushButton::clicked, this, [this] {
        const QString name = SaveName(this, QStringLiteral("Сохранить в XML файл..."),
                                      QStringLiteral("Файлы XML (*.xml)"), QStringLiteral("xml"));
        if (!name.isEmpty())
            ExportBlocks(name.toStdString());
    });
    connect(PacketButton, &QPushButton::clicked, this, [this] {
        MBusPaketImport::TImportVariablesList list;
        list.Prefix = "Bitmap ";
        if (MBusPaketImport::ExecutePacketImportDialog(this, list))
            ImportPacketList(list);
    });
}

void TExtDataEditor::FillAccess(int select)
{
    {
        // Signals are held back so that clearing and selecting do not run AccessSelected on a
        // half-built list; it is called once after the block instead.
        const QSignalBlocker block(AccessList);
        AccessList->clear();
        for (const MBusExtend::TAccessRightItem& item : FConfig.AccessList.Items)
            AccessList->addItem(Q(item.Ip));
        if (select >= 0 && select < AccessList->count())
            AccessList->setCurrentRow(select);
    }
    AccessSelected();
}

// Without a selection the fields keep their text, so an address already typed can still be added.
void TExtDataEditor::AccessSelected()
{
    const int row = AccessList->currentRow();
    if (row >= 0 && row < static_cast<int>(FConfig.AccessList.Items.size())) {
        const MBusExtend::TAccessRightItem& item = FConfig.AccessList.Items[static_cast<size_t>(row)];
        IpEdit->setText(Q(item.Ip));
        BlockedCheck->setChecked(!item.Enabled);
        ReadOnlyAccessCheck->setChecked(item.ReadOnly);
        FullAccessCheck->setChecked(item.FullAccess);
    }
    // Called directly because textChanged is not sent when the new entry has the same address
    // text, yet the selection may have changed.
    UpdateButtons();
}

// The combo index equals the index in Blocks, as FillBlocks adds one item per block in order. The
// pointer is good only until Blocks is changed, so handlers fetch it anew each time and do not
// store it.
MBusExtend::TExtendModbusDataBlock* TExtDataEditor::SelectedBlock()
{
    const int index = BlockCombo->currentIndex();
    if (index < 0 || index >= static_cast<int>(FConfig.DataList.Blocks.size()))
        return nullptr;
    return &FConfig.DataList.Blocks[static_cast<size_t>(index)];
}

void TExtDataEditor::FillBlocks(int select)
{
    {
        const QSignalBlocker block(BlockCombo);
        BlockCombo->clear();
        for (const MBusExtend::TExtendModbusDataBlock& b : FConfig.DataList.Blocks)
            BlockCombo->addItem(Q(b.Name));
        // Set even for "none": a combo box selects its first item by itself when items are added
        // to an empty one, so -1 has to be asked for.
        BlockCombo->setCurrentIndex(select >= 0 && select < BlockCombo->count() ? select : -1);
    }
    BlockSelected();
}

void TExtDataEditor::BlockSelected()
{
    if (const MBusExtend::TExtendModbusDataBlock* block = SelectedBlock()) {
        BlockNameEdit->setText(Q(block->Name));
        StartSpin->setValue(block->StartAddress);
    }
    // A register index from the previous block means nothing here, so the grid starts without a
    // selection.
    FillGrid(-1);
}

// Rebuilds FRows and the grid together, so that grid row i shows FRows[i]; SelectedRegister relies
// on that. Takes a register index, not a row, and -1 for no selection. Selection signals are
// blocked meanwhile, and RowSelected runs once at the end.
void TExtDataEditor::FillGrid(int selectRegister)
{
    const MBusExtend::TExtendModbusDataBlock* block = SelectedBlock();
    FRows = block ? BlockRows(*block) : std::vector<TModbusViewItemStruct>{};
    {
        const QSignalBlocker blocker(Grid);
        Grid->clearContents();
        if (FRows.empty()) {
            // An empty block shows one empty row.
            Grid->setRowCount(1);
            // The cells must really exist: selectedItems reports only cells that have an item, and
            // RowSelected uses that to clear the fields when this row is clicked.
            for (int column = 0; column < 3; ++column)
                Grid->setItem(0, column, new QTableWidgetItem);
        } else {
            Grid->setRowCount(static_cast<int>(FRows.size()));
            for (size_t i = 0; i < FRows.size(); ++i) {
                const TModbusViewItemStruct& row = FRows[i];
                const QString texts[] = {Q(row.Address), Q(row.Name), Q(row.Type)};
                for (int column = 0; column < 3; ++column) {
                    auto* cell = new QTableWidgetItem(texts[column]);
                    cell->setBackground(RowColour(row.Type));
                    // The table takes ownership of the cell and deletes it when the contents are
                    // cleared.
                    Grid->setItem(static_cast<int>(i), column, cell);
                }
            }
        }
        int row = -1;
        // Stops at the first match, so a bit register is selected at its bit 0. An index that is
        // not found leaves the grid unselected.
        for (size_t i = 0; i < FRows.size() && selectRegister >= 0; ++i)
            if (FRows[i].Index == selectRegister) {
                row = static_cast<int>(i);
                break;
            }
        if (row >= 0)
            Grid->selectRow(row);
        else
            Grid->clearSelection();
    }
    RowSelected();
}

// Gives the index in the block's Registers, or -1. If register 0 is typed and register 1 has three
// bits, grid rows 1 to 3 all give 1. The single row of an empty block has no counterpart in FRows
// and gives -1.
int32_t TExtDataEditor::SelectedRegister() const
{
    const QList<QTableWidgetItem*> selected = Grid->selectedItems();
    if (selected.isEmpty())
        return -1;
    const int row = selected.front()->row();
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        return -1;
    return FRows[static_cast<size_t>(row)].Index;
}

// Three cases: a register fills the fields, the empty row of an empty block clears them, and no
// selection leaves them as they are, so the last values can serve for a new register.
void TExtDataEditor::RowSelected()
{
    const MBusExtend::TExtendModbusDataBlock* block = SelectedBlock();
    const int32_t reg = SelectedRegister();
    if (block && reg >= 0) {
        const MBusExtend::TExtendReqisterItem& item = block->Registers[static_cast<size_t>(reg)];
        TagsEdit->setText(Q(item.TagList));
        RegNameEdit->setText(Q(item.Name));
        RegReadOnlyCheck->setChecked(item.ReadOnly);
    } else if (!Grid->selectedItems().isEmpty()) {
        TagsEdit->clear();
        RegNameEdit->clear();
        RegReadOnlyCheck->setChecked(true);
    }
    UpdateButtons();
}

// Adds a register at the end of the block or replaces the selected one. The tags and name must not
// be blank, and replacing needs a selection.
void TExtDataEditor::StoreRegister(bool add)
{
    MBusExtend::TExtendModbusDataBlock* block = SelectedBlock();
    const std::string tags = StrUtils::Trim(TagsEdit->text().toStdString());
    const std::string name = StrUtils::Trim(RegNameEdit->text().toStdString());
    const int32_t selected = SelectedRegister();
    if (!block || tags.empty() || name.empty() || (!add && selected < 0))
        return;
    MBusExtend::TExtendReqisterItem item;
    item.TagList = tags;
    item.Name = name;
    item.ReadOnly = RegReadOnlyCheck->isChecked();
    // Replacing builds a new item, so its tags have to be looked up again before widths and rows
    // are worked out.
    item.ResolveTags(FConfig.VariableList());
    // Counted now, because the item is moved into the block below and its Tags can no longer be
    // relied on.
    const size_t tagCount = item.Tags.size();
    int32_t index = selected;
    if (add) {
        block->Registers.push_back(std::move(item));
        index = static_cast<int32_t>(block->Registers.size()) - 1;
    } else {
        block->Registers[static_cast<size_t>(selected)] = std::move(item);
    }
    // A different tag may change the register's width from one address to two or back, which
    // shifts all that follow it.
    block->AssignAddresses();
    FillGrid(index);
    // Both messages are notices only: the register is already stored and visible in the grid when
    // they appear.
    if (tagCount > kMaxBits)
        Info(this, kTooManyTags);
    else if (tagCount == 0)
        Info(this, kNoTags);
}

// Applies the same conditions that the add, update and delete handlers test for themselves, so the
// two must be changed together. It has to be called after each change of selection or of a text
// field it reads.
void TExtDataEditor::UpdateButtons()
{
    const bool ip = !StrUtils::Trim(IpEdit->text().toStdString()).empty();
    const bool entry = AccessList->currentRow() >= 0;
    AccessAddButton->setEnabled(ip);
    AccessUpdateButton->setEnabled(ip && entry);
    AccessDeleteButton->setEnabled(entry);

    const bool block = BlockCombo->currentIndex() >= 0;
    BlockAddButton->setEnabled(!StrUtils::Trim(BlockNameEdit->text().toStdString()).empty());
    // Reuses the state set on the line before, so BlockAddButton must be updated first.
    BlockUpdateButton->setEnabled(block && BlockAddButton->isEnabled());
    BlockDeleteButton->setEnabled(block);
    const bool fields = !StrUtils::Trim(TagsEdit->text().toStdString()).empty() &&
                        !StrUtils::Trim(RegNameEdit->text().toStdString()).empty();
    const bool reg = SelectedRegister() >= 0;
    RegAddButton->setEnabled(block && fields);
    RegUpdateButton->setEnabled(block && fields && reg);
    RegDeleteButton->setEnabled(block && reg);
    PacketButton->setEnabled(block);
}

// Replaces the whole list rather than merging. The file is read into a local list, so when it is
// unreadable, has another root element or fails to load, the current entries stay.
bool TExtDataEditor::ImportAccessList(const std::string& path)
{
    std::string inner;
    MBusExtend::TAccessRightsList list;
    if (!ReadElement(path, "access_list", inner) || !list.LoadFromXML(inner)) {
        Error(this, kLoadFailed);
        return false;
    }
    FConfig.AccessList = std::move(list);
    FillAccess(FConfig.AccessList.Items.empty() ? -1 : 0);
    Info(this, kLoaded);
    return true;
}

// Writes the access_list element alone, which is the form ImportAccessList reads back.
bool TExtDataEditor::ExportAccessList(const std::string& path)
{
    if (!WriteText(path, FConfig.AccessList.SaveToXML())) {
        Error(this, kSaveFailed);
        return false;
    }
    Info(this, kSaved);
    return true;
}

bool TExtDataEditor::ImportBlocks(const std::string& path)
{
    std::string inner;
    MBusExtend::TExtendModbusDataList list;
    // Tags are resolved against the map of this configuration while loading, so the registers get
    // their types and addresses from it, not from the place the file was made.
    if (!ReadElement(path, "extend_modbus_registers", inner) || !list.LoadFromXML(inner, FConfig.VariableList())) {
        Error(this, kLoadFailed);
        return false;
    }
    FConfig.DataList = std::move(list);
    // Must follow the replacement at once: until then the combo index refers to the old blocks.
    FillBlocks(FConfig.DataList.Blocks.empty() ? -1 : 0);
    Info(this, kLoaded);
    return true;
}

bool TExtDataEditor::ExportBlocks(const std::string& path)
{
    if (!WriteText(path, FConfig.DataList.SaveToXML())) {
        Error(this, kSaveFailed);
        return false;
    }
    Info(this, kSaved);
    return true;
}

bool TExtDataEditor::SaveDocument(const std::string& path)
{
    if (!WriteText(path, DocumentText(FConfig.DataList))) {
        Error(this, kSaveFailed);
        return false;
    }
    Info(this, kDocumentSaved);
    return true;
}

void TExtDataEditor::ImportPacketList(const MBusPaketImport::TImportVariablesList& list)
{
    MBusExtend::TExtendModbusDataBlock* block = SelectedBlock();
    if (!block)
        return;
    ImportPacket(*block, list, FConfig.VariableList());
    // Selects the last register, which brings the end of the import into the fields; an empty
    // block gives -1, no selection.
    FillGrid(static_cast<int32_t>(block->Registers.size()) - 1);
}

bool ExecuteExtDataEditor(QWidget* owner, MBusExtend::TAdditionalDriverProc& config)
{
    TExtDataEditor editor(owner, config);
    // On Cancel the function returns here, and config has not been touched.
    if (!HostUi::Ui().RunDialog(editor))
        return false;
    // Loading from text adds to what is already held, so the old entries are cleared first to keep
    // them from staying beside the edited ones. Assign also hands back the map, which the editor
    // took from this same config.
    config.Clear();
    config.Assign(editor.Config());
    return true;
}

}  // namespace MBusExtendEditor
