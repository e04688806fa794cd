/*
 * Keeps a table that maps value ranges to brush settings (two colours, a display kind and a fill
 * style), saves and loads it in binary form, looks values up in it and lets the operator edit it.
 * The dialog changes its own copy: PanelRow gathers the input fields into a row, the row goes into
 * FTable, and FillData rebuilds the grid. Selecting a grid row runs the other way, through
 * OnClickDataGreed into the fields. Grid cells are drawn by a delegate that passes a small
 * off-screen canvas to a paint callback.
 */
#include "scheme/frame/valuetables/ValueToBrushEditor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/HostUi.h"
#include "kit/dialogs/DialogKit.h"
#include "platform/canvas/Bitmap.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/valuetables/DLinkLst.h"
#include "scheme/frame/valuetables/DtaToStr.h"

namespace ValueToBrushEditor {

namespace {

struct TStateChoice {
    const char* Name;
    uint8_t Code;
};

// The mode decides which kinds are offered. The code, not the list position, is what a row stores:
// in mode 0 "Мигающий" stands at position 1 but has code 3. Another mode offers nothing, and
// PanelRow then refuses every row.
std::vector<TStateChoice> StateChoices(int32_t mode)
{
    switch (mode) {
    case 0:
        return {{"Нормальный", 0}, {"Мигающий", 3}};
    case 1:
        return {{"Нормальный", 0}, {"Скрытый", 1}, {"Скрытый-мигающий", 2}, {"Мигающий", 3}};
    case 2:
        return {{"Нормальный", 0},        {"Скрытый", 1},    {"Скрытый-мигающий", 2},
                {"Мигающий", 3},          {"Прозрачный", 4}, {"Прозрачный-мигающий", 5},
                {"Прозрачный-Скрытый", 6}};
    default:
        return {};
    }
}

// The position is the stored style number, which PaintColourCell passes to BrushStyleFromInt;
// reordering the names would change the meaning of tables already saved.
const char* const kStyleNames[] = {"Сплошной",
                                   "Прозрачный",
                                   "Горизонтальный",
                                   "Вертикальный",
                                   "Диагонвль слева направо",
                                   "Диагонвль справа налево",
                                   "Ортогональное пересечение",
                                   "Диагональное пересечение"};

}  // namespace

// ---- TBrushStateList -------------------------------------------------------------------

TBrushStateList::~TBrushStateList()
{
    // Done here because a virtual call made from a base destructor would no longer reach this
    // class's FreeItem.
    FreeAll();
}

void TBrushStateList::FreeItem(void* item)
{
    // The cast must name the type that AddItem allocates, since deleting through a void pointer is
    // undefined.
    delete static_cast<TBrushStateItem*>(item);
}

void TBrushStateList::AddItem(const TBrushStateItem& item)
{
    // The list holds a heap copy, so callers may pass a local row, as the editor does.
    Add(new TBrushStateItem(item));
}

// Adds copies behind the rows already here and replaces nothing. Without a source the list stays
// as it is, which is how the editor opens with no table given.
void TBrushStateList::AppendFrom(const TBrushStateList* source)
{
    if (!source)
        return;
    for (int32_t i = 0; i < source->Count; ++i)
        AddItem(*source->Item(i));
}

// Writes a 32-bit row count, then each row as its raw bytes. The memory layout of TBrushStateItem
// is thus the file format: a changed field order, type or padding makes existing files unreadable.
bool TBrushStateList::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        Stream::WriteInt32(*stream, Count);
        for (int32_t i = 0; i < Count; ++i)
            stream->WriteBuffer(Item(i), sizeof(TBrushStateItem));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Appends to the present rows, so a caller that wants a replacement must empty the list first, as
// OnImportData does.
bool TBrushStateList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        // Anything shorter than 4 bytes cannot hold the row count.
        if (stream->Size() < 4)
            return false;
        const int32_t count = Stream::ReadInt32(*stream);
        // The count comes from the file, so it is bounded before it drives the loop.
        if (count < 0 || count > kMaxRows)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            TBrushStateItem item;
            stream->ReadBuffer(&item, sizeof item);
            // Reached only when the read above did not throw, so a row whose read failed is not
            // added.
            AddItem(item);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrushStateList::ExportToFile(const std::string& fileName) const
{
    if (fileName.empty())
        return false;
    // SaveToStream catches its own exceptions; this block is for a file that cannot be created.
    try {
        Stream::TFileStream f(fileName, Stream::TFileMode::Create);
        return SaveToStream(&f);
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrushStateList::ImportFromFile(const std::string& fileName)
{
    // With an error code the test answers false on a file system error where the other overload
    // would throw, and this line stands outside the try block. A folder is refused too.
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec))
        return false;
    try {
        Stream::TFileStream f(fileName, Stream::TFileMode::OpenRead);
        return LoadFromStream(&f);
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrushStateList::Lookup(float value, int32_t& elementColor, int32_t& backColor, uint8_t& kind) const
{
    for (int32_t i = 0; i < Count; ++i) {
        const TBrushStateItem& row = *Item(i);
        if (row.lo <= value && value <= row.hi) {
            elementColor = row.ElementColor;
            backColor = row.BackColor;
            kind = row.Kind;
            return true;
        }
    }
    return false;
}

// Uses the same first-match test as Lookup, so style and colours for a value come from the same
// row; a change to the test must be made in both.
uint8_t TBrushStateList::GetBrushStyle(uint8_t defaultStyle, float value) const
{
    for (int32_t i = 0; i < Count; ++i) {
        const TBrushStateItem& row = *Item(i);
        if (row.lo <= value && value <= row.hi)
            return row.BrushStyle;
    }
    return defaultStyle;
}

QString GridStateName(int kind, bool gradients)
{
    static const char* const kNames[] = {"Нормальный",
                                         "Скрытый",
                                         "Скрытый-Мигающий",
                                         "Мигающий",
                                         "Прозрачный",
                                         "Прозрачный-Мигающий",
                                         "Прозрачный-Скрытый",
                                         "Градиент сверху-вниз",
                                         "Выпуклый градиент",
                                         "Вогнутый градиент",
                                         "Градиент справа-налево",
                                         "Градиент от центра",
                                         "Градиент сверху-налево",
                                         "Градиент снизу-налево"};
    // The gradient names start at 7, so kind 7 gives an empty text without gradients and "Градиент
    // сверху-вниз" with them.
    const int last = gradients ? 13 : 6;
    if (kind < 0 || kind > last)
        return {};
    return QString::fromUtf8(kNames[kind]);
}

// ---- painted cells ---------------------------------------------------------------------

void PaintTextCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, const std::string& text, bool title, bool selected,
                   Canvas::TColor back)
{
    Canvas::TColor background = Canvas::clWhite;
    Canvas::TColor ink = Canvas::clBlack;
    // The title look takes precedence over selection.
    if (title) {
        background = Canvas::clSilver;
        ink = Canvas::clGreen;
    } else if (selected) {
        background = Canvas::clNavy;
        ink = Canvas::clWhite;
    }
    // Replaces the background but not the ink, so a selected cell with a red back has white text
    // on red.
    if (!title && back != Canvas::clNone)
        background = back;
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    canvas.Brush.Color = background;
    canvas.FillRect(Canvas::Rect(0, 0, w, h));
    canvas.Font.Color = ink;
    // Cleared while the text is drawn over the filled background, then set to solid again for
    // whatever is drawn next.
    canvas.Brush.Style = Canvas::TBrushStyle::Clear;
    Canvas::TRect r = Canvas::Rect(0, 0, w, h);
    canvas.DrawText(text, r, Canvas::DT_CENTER | Canvas::DT_VCENTER | Canvas::DT_SINGLELINE | Canvas::DT_NOPREFIX);
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    canvas.Pen.Color = Canvas::clWhite;
    canvas.Pen.Style = Canvas::TPenStyle::Solid;
    canvas.Pen.Width = 1;
    // Only the left and top edges are drawn; the neighbouring cells supply the other two, so grid
    // lines are not doubled.
    canvas.MoveTo(0, h);
    canvas.LineTo(0, 0);
    canvas.LineTo(w, 0);
}

void PaintColourCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, bool empty, Canvas::TColor colour,
                     uint8_t brushStyle)
{
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    canvas.Brush.Color = Canvas::clWhite;
    // The white base comes first because a hatched or clear style does not cover the whole cell.
    // For an empty cell it is all that is drawn.
    canvas.FillRect(Canvas::Rect(0, 0, w, h));
    if (empty)
        return;
    canvas.Pen.Color = Canvas::clWhite;
    canvas.Pen.Style = Canvas::TPenStyle::Solid;
    canvas.Pen.Width = 1;
    canvas.Brush.Color = colour;
    canvas.Brush.Style = Canvas::BrushStyleFromInt(brushStyle);
    canvas.Rectangle(0, 0, w, h);
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
}

TPaintedCellDelegate::TPaintedCellDelegate(QObject* parent, TPainter painter)
    : QStyledItemDelegate(parent), FPainter(std::move(painter))
{
}

// The cell is painted on a picture of its own and then copied into place, so the callback works
// from 0,0 whatever the cell's position in the grid.
void TPaintedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int w = option.rect.width();
    const int h = option.rect.height();
    // A collapsed row or column has nothing to show, and no picture is made for it.
    if (w <= 0 || h <= 0)
        return;
    Bitmap::TBitmap picture(w, h);
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = (option.state & QStyle::State_HasFocus) != 0;
    FPainter(picture.Canvas(), w, h, index.row(), index.column(), selected, focused);
    painter->drawImage(option.rect.topLeft(), picture.Image());
}

// ---- TValueToBrushParamsEditor ---------------------------------------------------------

TValueToBrushParamsEditor::TValueToBrushParamsEditor(QWidget* owner, int32_t mode, const TBrushStateList* table)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Редактор соответствия значения и параметров кисти..."));
    // Edits stay in this copy, and a null table simply gives an empty one.
    FTable.AppendFrom(table);

    Header =
        new DtaEdit::THeaderBand(this, QStringLiteral("Редактор управляет списком соответствия диапазона "
                                                      "значения тега и свойством кисти, используемым в элементе."));
    StringGrid = new QTableWidget(this);
    // PaintCell knows the colour columns by their numbers, 2 and 3, so a change of order here must
    // be made there too.
    DtaToStr::SetupGrid(StringGrid,
                        {QStringLiteral("От"), QStringLiteral("До"), QStringLiteral("Элемент"), QStringLiteral("Фон"),
                         QStringLiteral("Состояние")},
                        {74, 74, 83, 81, 154});
    StringGrid->setMinimumWidth(74 + 74 + 83 + 81 + 154 + 24);
    // The focus flag is left unnamed, as PaintCell here has no use for it.
    StringGrid->setItemDelegate(new TPaintedCellDelegate(
        StringGrid, [this](Canvas::TCanvas& c, int32_t w, int32_t h, int row, int column, bool selected, bool) {
            PaintCell(c, w, h, row, column, selected);
        }));

    FromValueEdit = new QLineEdit(this);
    FromValueEdit->setObjectName("FromValueEdit");
    ToValueEdit = new QLineEdit(this);
    ToValueEdit->setObjectName("ToValueEdit");
    // Each colour panel with its "..." button, which opens the colour dialog at the panel's
    // colour; the panel itself takes no double click here.
    ColorButton::TLook look;
    look.PanelSize = QSize(60, 20);
    look.ButtonWidth = 28;
    look.TrailingStretch = true;
    MainColorPanel = new ColorButton::TColorButton(this, look, 0);
    MainColorPanel->setObjectName("MainColorPanel");
    AddColorPanel = new ColorButton::TColorButton(this, look, Canvas::clWhite);
    AddColorPanel->setObjectName("AddColorPanel");
    MainColorBtn = MainColorPanel->Button;
    MainColorBtn->setObjectName("MainColorBtn");
    // Push buttons in a dialog are auto-default, so Enter in a text field could otherwise open the
    // colour dialog.
    MainColorBtn->setAutoDefault(false);
    AddColorBtn = AddColorPanel->Button;
    AddColorBtn->setObjectName("AddColorBtn");
    AddColorBtn->setAutoDefault(false);
    StateComboBox = new QComboBox(this);
    StateComboBox->setObjectName("StateComboBox");
    StyleComboBox = new QComboBox(this);
    StyleComboBox->setObjectName("StyleComboBox");

    auto* panel = new QGroupBox(this);
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("От значения:"), panel), 0, 0);
    grid->addWidget(FromValueEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("До значения:"), panel), 0, 2);
    grid->addWidget(ToValueEdit, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Основной цвет:"), panel), 1, 0);
    grid->addWidget(MainColorPanel, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Допол. цвет:"), panel), 1, 2);
    grid->addWidget(AddColorPanel, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Состояние:"), panel), 2, 0);
    grid->addWidget(StateComboBox, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Стиль:"), panel), 2, 2);
    grid->addWidget(StyleComboBox, 2, 3);

    CreateButtons(this, QStringLiteral("Принять"));
    LayOut(this, panel);

    // CreateLinkDialog: the choices, the grid, then the current row into the panel.
    for (const TStateChoice& choice : StateChoices(mode))
        StateComboBox->addItem(QString::fromUtf8(choice.Name), choice.Code);
    for (const char* name : kStyleNames)
        StyleComboBox->addItem(QString::fromUtf8(name));
    // An empty list has no index 0, hence -1.
    StateComboBox->setCurrentIndex(StateComboBox->count() > 0 ? 0 : -1);
    StyleComboBox->setCurrentIndex(0);
    // Both combo boxes must be filled by now, because loading the current row selects entries in
    // them.
    FillData();
    // Called by hand, as the grid's signal is connected only below.
    OnClickDataGreed();

    // Rebuilding the grid can move the current cell and raise this signal; the flag stops that
    // from overwriting the fields with another row.
    connect(StringGrid, &QTableWidget::currentCellChanged, this, [this] {
        if (!FFilling)
            OnClickDataGreed();
    });
    connect(AddBitBtn, &QPushButton::clicked, this, [this] { AddBitBtnClick(); });
    connect(EditBitBtn, &QPushButton::clicked, this, [this] { EditBitBtnClick(); });
    connect(DelBitBtn, &QPushButton::clicked, this, [this] { DeleteCellItem(); });
    connect(ExportBitBtn, &QPushButton::clicked, this, [this] { OnExportData(); });
    connect(ImportBitBtn, &QPushButton::clicked, this, [this] { OnImportData(); });
}

void TValueToBrushParamsEditor::FillData()
{
    FFilling = true;
    std::vector<QStringList> rows;
    for (int32_t i = 0; i < FTable.Count; ++i) {
        const TBrushStateItem& row = *FTable.Item(i);
        // The colour columns get no text, since PaintCell draws them straight from FTable.
        rows.push_back({DtaEdit::BoundText(row.lo), DtaEdit::BoundText(row.hi), QString(), QString(),
                        GridStateName(row.Kind, false)});
    }
    DtaToStr::FillGrid(StringGrid, rows);
    DtaToStr::EnableBodyActions(StringGrid, EditBitBtn, DelBitBtn, FTable.Count > 0);
    StringGrid->viewport()->update();
    FFilling = false;
}

void TValueToBrushParamsEditor::PaintCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, int row, int column,
                                          bool selected) const
{
    // Title cells of the colour columns fall through to the text painter. For the others table row
    // = grid row - 1, and a missing row is painted as an empty white cell.
    if (row >= 1 && (column == 2 || column == 3)) {
        const TBrushStateItem* item = FTable.Item(row - 1);
        PaintColourCell(canvas, w, h, item == nullptr, item ? (column == 2 ? item->ElementColor : item->BackColor) : 0,
                        item ? item->BrushStyle : 0);
        return;
    }
    const QTableWidgetItem* cell = StringGrid->item(row, column);
    PaintTextCell(canvas, w, h, cell ? cell->text().toStdString() : std::string(), row == 0, selected);
}

void TValueToBrushParamsEditor::OnClickDataGreed()
{
    const TBrushStateItem* row = FTable.Item(DtaToStr::CurrentBodyRow(StringGrid));
    // With no table row current the fields keep what was typed, ready for a new row.
    if (!row)
        return;
    FromValueEdit->setText(DtaEdit::BoundText(row->lo));
    ToValueEdit->setText(DtaEdit::BoundText(row->hi));
    MainColorPanel->SetColor(row->ElementColor);
    AddColorPanel->SetColor(row->BackColor);
    // A style number past the end of the list shows as the first style.
    StyleComboBox->setCurrentIndex(row->BrushStyle < StyleComboBox->count() ? row->BrushStyle : 0);
    // Looks the stored code up among the choices of this mode. In mode 0 kind 3 gives position 1,
    // while kind 1 is not offered there and falls back to position 0.
    const int state = StateComboBox->findData(row->Kind);
    StateComboBox->setCurrentIndex(state >= 0 ? state : (StateComboBox->count() > 0 ? 0 : -1));
}

// Checks everything before it writes, so on false the caller's row is unchanged.
bool TValueToBrushParamsEditor::PanelRow(TBrushStateItem& row) const
{
    float lo = 0, hi = 0;
    // Blanks around the numbers are dropped before the conversion.
    const QString from = QString::fromStdString(StrUtils::Trim(FromValueEdit->text().toStdString()));
    const QString to = QString::fromStdString(StrUtils::Trim(ToValueEdit->text().toStdString()));
    if (!DtaEdit::TextToBound(from, lo) || !DtaEdit::TextToBound(to, hi))
        return false;
    if (StateComboBox->currentIndex() < 0)
        return false;
    row.lo = lo;
    row.hi = hi;
    row.ElementColor = MainColorPanel->Color();
    row.BackColor = AddColorPanel->Color();
    // Takes the code kept with the choice, not its position, which differs from it in mode 0.
    row.Kind = static_cast<uint8_t>(StateComboBox->currentData().toInt());
    row.BrushStyle = static_cast<uint8_t>(std::max(0, StyleComboBox->currentIndex()));
    return true;
}

void TValueToBrushParamsEditor::AddBitBtnClick()
{
    TBrushStateItem row{};
    if (!PanelRow(row))
        return;
    FTable.AddItem(row);
    FillData();
    DLinkLst::SetNextRange(row.lo, row.hi);
}

void TValueToBrushParamsEditor::EditBitBtnClick()
{
    TBrushStateItem* row = FTable.Item(DtaToStr::CurrentBodyRow(StringGrid));
    if (!row)
        return;
    // Starts from the existing row, so a field that PanelRow does not set would keep its value,
    // and the table changes only after the whole panel was accepted.
    TBrushStateItem edited = *row;
    if (!PanelRow(edited))
        return;
    *row = edited;
    FillData();
}

void TValueToBrushParamsEditor::DeleteCellItem()
{
    // The grid is rebuilt only if a row was really removed.
    if (DtaToStr::FreeCurrentRow(StringGrid, FTable))
        FillData();
}

void TValueToBrushParamsEditor::OnExportData()
{
    const QString name = DtaToStr::AskExportFile(this, QStringLiteral("brh"));
    // Writes the working copy, including changes not yet accepted in the dialog. An empty name
    // means that no file was chosen.
    if (!name.isEmpty())
        FTable.ExportToFile(name.toStdString());
}

void TValueToBrushParamsEditor::OnImportData()
{
    const QString name = DtaToStr::AskImportFile(this, QStringLiteral("brh"));
    // Tested before the rows are freed, so a cancelled choice loses nothing.
    if (name.isEmpty())
        return;
    // Loading appends, so the old rows are removed first for the file to replace them.
    FTable.FreeAll();
    FTable.ImportFromFile(name.toStdString());
    FillData();
}

// The dialog copies table when it is built, so the caller's rows stay as they are while it is
// being set up; running it and handling the result is left to RunTableEditor, which gets both.
bool ExecuteBrushTableEditor(QWidget* owner, int32_t mode, TBrushStateList* table)
{
    TValueToBrushParamsEditor dialog(owner, mode, table);
    return DtaToStr::RunTableEditor(dialog, table);
}

}  // namespace ValueToBrushEditor
