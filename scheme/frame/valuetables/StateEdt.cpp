/*
 * Shows and edits a table that ties value ranges to state indices and a display kind. The dialog
 * works on FTable, a copy of the caller's rows: the buttons change FTable, and FillData then
 * rebuilds the grid text from it. Cells are painted through a delegate that calls back into
 * PaintCell, which reads the default index at paint time, so a change of default needs a repaint
 * but no refill. ExecuteStateTableEditor replaces the caller's rows after OK, and a cancelled run
 * leaves them as they were.
 */
#include "scheme/frame/valuetables/StateEdt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/HostUi.h"
#include "scheme/frame/valuetables/DtaToStr.h"
#include "scheme/frame/valuetables/StateItm.h"
#include "scheme/frame/valuetables/ValueToBrushEditor.h"

namespace StateEdt {

// Right and Bottom lie outside the rectangle. For 0,0,5,5 the pixels x = 0, 2, 4 are inverted in
// rows 0 and 4, then y = 2 in columns 0 and 4.
void DrawFocusRect(Canvas::TCanvas& canvas, const Canvas::TRect& r)
{
    auto invert = [&canvas](int32_t x, int32_t y) {
        const Canvas::TColor c = canvas.GetPixel(x, y);
        // A reading of -1 is taken as no pixel and skipped; the XOR would otherwise turn it into a
        // colour to write.
        if (c != -1)
            canvas.SetPixel(x, y, c ^ 0xFFFFFF);
    };
    for (int32_t x = r.Left; x < r.Right; x += 2) {
        invert(x, r.Top);
        // In a rectangle one pixel high both edges are the same row, and a second inversion would
        // undo the first.
        if (r.Bottom - 1 > r.Top)
            invert(x, r.Bottom - 1);
    }
    // Starts two below the top and stops before the bottom row, as the loop above has done the
    // corners; inverting a corner twice would bring its old colour back.
    for (int32_t y = r.Top + 2; y < r.Bottom - 1; y += 2) {
        invert(r.Left, y);
        if (r.Right - 1 > r.Left)
            invert(r.Right - 1, y);
    }
}

TValueToStateEditor::TValueToStateEditor(QWidget* owner, int32_t numberOfStates,
                                         const ColorIndex::TElementStateList* table)
    : QDialog(owner), FNumberOfStates(numberOfStates)
{
    setWindowTitle(QStringLiteral("Редактор соответствия состояний"));
    if (table)
        FTable.AppendFrom(*table);

    Header = new DtaEdit::THeaderBand(
        this, QStringLiteral("Редактор позволяет установить соответствие между диапазоном значений или значением тега "
                             "и номером состояния элемента."));
    StringGrid = new QTableWidget(this);
    DtaToStr::SetupGrid(StringGrid,
                        {QStringLiteral("От"), QStringLiteral("До"), QStringLiteral("Элемент"), QStringLiteral("Фон"),
                         QStringLiteral("Состояние")},
                        {74, 74, 54, 56, 152});
    // The columns take 410 pixels, so the minimum of 434 leaves 24 beyond them.
    StringGrid->setMinimumWidth(74 + 74 + 54 + 56 + 152 + 24);
    // setItemDelegate takes no ownership; the grid given as parent deletes the delegate.
    StringGrid->setItemDelegate(new ValueToBrushEditor::TPaintedCellDelegate(
        StringGrid, [this](Canvas::TCanvas& c, int32_t w, int32_t h, int row, int column, bool selected, bool focused) {
            PaintCell(c, w, h, row, column, selected, focused);
        }));

    DefStateSEdit = new QSpinBox(this);
    DefStateSEdit->setObjectName("DefStateSEdit");
    AddBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Добавить..."), "AddBitBtn");
    EditBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Изменить..."), "EditBitBtn");
    DelBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Удалить"), "DelBitBtn");
    HelpBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Помощь"), "HelpBitBtn");
    OkBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Да"), "OkBitBtn");
    CancelBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Отмена"), "CancelBitBtn");

    auto* def = new QHBoxLayout;
    def->addWidget(new QLabel(QStringLiteral("Состояние по умолчанию:"), this));
    def->addWidget(DefStateSEdit);
    def->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addLayout(DtaToStr::GridWithSideButtons(StringGrid, {AddBitBtn, EditBitBtn, DelBitBtn}), 1);
    layout->addLayout(def);
    layout->addLayout(DtaEdit::DialogButtonRow(this, OkBitBtn, CancelBitBtn, HelpBitBtn));

    // Needs the grid and the row buttons, so it comes after they are created.
    FillData();
    // The default index is looked at once, when the editor opens.
    if (FTable.Count > 0) {
        DefStateSEdit->setEnabled(true);
        DefStateSEdit->setRange(0, std::max(0, FNumberOfStates - 1));
        if (FTable.DefaultIndex < 0 || FTable.DefaultIndex >= FTable.Count)
            FTable.DefaultIndex = 0;
        DefStateSEdit->setValue(FTable.DefaultIndex);
        // Read back because a spin box clamps what it is given; the table then holds the number
        // the operator sees.
        FTable.DefaultIndex = DefStateSEdit->value();
    } else {
        DefStateSEdit->setEnabled(false);
    }

    // Connected after the starting value is set, so opening the editor does not run this handler.
    connect(DefStateSEdit, &QSpinBox::valueChanged, this, [this](int value) {
        FTable.DefaultIndex = value;
        StringGrid->viewport()->update();
    });
    connect(AddBitBtn, &QPushButton::clicked, this, [this] { AddBitBtnClick(); });
    connect(EditBitBtn, &QPushButton::clicked, this, [this] { EditBitBtnClick(); });
    DtaToStr::EditOnDoubleClick(StringGrid, [this] { EditBitBtnClick(); });
    connect(DelBitBtn, &QPushButton::clicked, this, [this] { DeleteCellItem(); });
}

void TValueToStateEditor::FillData()
{
    static const char* const kNames[] = {"Нормальный", "Скрытый", "Скрытый-Мигающий", "Мигающий"};
    std::vector<QStringList> rows;
    for (int32_t i = 0; i < FTable.Count; ++i) {
        const ColorIndex::TElementStateEntry& row = *FTable.Entry(i);
        // The kind indexes four names, hence the test: kind 3 gives the last one, and a larger
        // kind leaves the cell blank.
        rows.push_back({DtaEdit::BoundText(row.Low), DtaEdit::BoundText(row.High), QString::number(row.State),
                        QString::number(row.Value2), row.Kind <= 3 ? QString::fromUtf8(kNames[row.Kind]) : QString()});
    }
    DtaToStr::FillGrid(StringGrid, rows);
    DtaToStr::EnableBodyActions(StringGrid, EditBitBtn, DelBitBtn, FTable.Count > 0);
    StringGrid->viewport()->update();
}

void TValueToStateEditor::PaintCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, int row, int column, bool selected,
                                    bool focused) const
{
    const QTableWidgetItem* cell = StringGrid->item(row, column);
    // Grid row 0 is the title, so grid row r shows table entry r - 1; with a default index of 2,
    // grid row 3 turns red, even while it is selected.
    const bool isDefault = row >= 1 && row - 1 < FTable.Count && row - 1 == FTable.DefaultIndex;
    ValueToBrushEditor::PaintTextCell(canvas, w, h, cell ? cell->text().toStdString() : std::string(), row == 0,
                                      selected, isDefault ? Canvas::clRed : Canvas::clNone);
    // Drawn last, since it inverts the pixels already painted.
    if (row >= 1 && selected && focused)
        DrawFocusRect(canvas, Canvas::Rect(0, 0, w, h));
}

void TValueToStateEditor::AddBitBtnClick()
{
    // The braces value-initialise the entry, because the row dialog shows its fields at once.
    ColorIndex::TElementStateEntry row{};
    if (!StateItm::ExecuteStateItemDialog(this, row, FNumberOfStates))
        return;
    FTable.AddEntry(row);
    FillData();
}

void TValueToStateEditor::EditBitBtnClick()
{
    // The index may match no entry, and then nothing opens. The row dialog edits a copy, so
    // cancelling leaves this entry alone.
    ColorIndex::TElementStateEntry* row = FTable.Entry(DtaToStr::CurrentBodyRow(StringGrid));
    if (!row)
        return;
    if (StateItm::ExecuteStateItemDialog(this, *row, FNumberOfStates))
        FillData();
}

void TValueToStateEditor::DeleteCellItem()
{
    if (DtaToStr::FreeCurrentRow(StringGrid, FTable))
        FillData();
}

void ExecuteStateTableEditor(QWidget* owner, int32_t numberOfStates, ColorIndex::TElementStateList* table)
{
    TValueToStateEditor editor(owner, numberOfStates, table);
    // The dialog runs even without a table; the result is then dropped.
    if (!HostUi::Ui().RunDialog(editor) || !table)
        return;
    // AppendFrom adds to what is there, so the old rows must go first or they would stay ahead of
    // the edited ones.
    table->FreeAll();
    table->AppendFrom(editor.Table());
}

}  // namespace StateEdt
