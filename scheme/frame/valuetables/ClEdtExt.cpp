/*
 * Edits a value-to-colour table on a private copy: the constructor copies the caller's rows into
 * FTable, the button handlers change that copy, and RunColorEditor writes it back after OK. The
 * grid is a view of FTable: a handler that changes rows calls FillData to rebuild the texts, while
 * PaintCell reads the two colours straight from the table. How one row is edited is left to the
 * FRowDialog callback, so different row dialogs share this editor. The bounds proposed for a new
 * row come from the global counters in DLinkLst, which outlive the editor.
 */
#include "scheme/frame/valuetables/ClEdtExt.h"
#include "core/HostUi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "scheme/frame/valuetables/DLinkLst.h"
#include "scheme/frame/valuetables/DcdClExt.h"
#include "scheme/frame/valuetables/DtaToStr.h"
#include "scheme/frame/valuetables/StateEditorEx.h"
#include "scheme/frame/valuetables/ValueToBrushEditor.h"

namespace ClEdtExt {

TColorToIndexEditorExt::TColorToIndexEditorExt(QWidget* owner, const ColorIndex::TColorIndexList* table,
                                               TRowDialog rowDialog, bool gradients)
    : QDialog(owner), FRowDialog(std::move(rowDialog)), FGradients(gradients)
{
    setWindowTitle(QStringLiteral("Редактор соответствия цветов..."));
    if (table)
        FTable.AppendFrom(*table);

    Header = new DtaEdit::THeaderBand(
        this, QStringLiteral("Редактор позволяет установить соответствие между диапазоном значений или значением тега "
                             "и цветом/состоянием элемента. Элемент может быть скрыт в зависимости от значения тега, "
                             "связанного с ним."));
    StringGrid = new QTableWidget(this);
    DtaToStr::SetupGrid(StringGrid,
                        {QStringLiteral("От"), QStringLiteral("До"), QStringLiteral("Элемент"), QStringLiteral("Фон"),
                         QStringLiteral("Состояние")},
                        {74, 74, 54, 56, 135});
    // Repeats the column widths passed to SetupGrid, so the two lists must change together: they
    // add up to 393, and the extra 24 makes 417.
    StringGrid->setMinimumWidth(74 + 74 + 54 + 56 + 135 + 24);
    StringGrid->setItemDelegate(new ValueToBrushEditor::TPaintedCellDelegate(
        StringGrid, [this](Canvas::TCanvas& c, int32_t w, int32_t h, int row, int column, bool selected, bool) {
            PaintCell(c, w, h, row, column, selected);
        }));

    // Has to come before the connects below, which use the buttons.
    CreateButtons(this, QStringLiteral("Да"));
    LayOut(this);

    connect(AddBitBtn, &QPushButton::clicked, this, [this] { AddBitBtnClick(); });
    connect(EditBitBtn, &QPushButton::clicked, this, [this] { EditBitBtnClick(); });
    DtaToStr::EditOnDoubleClick(StringGrid, [this] { EditBitBtnClick(); });
    connect(DelBitBtn, &QPushButton::clicked, this, [this] { DeleteCellItem(); });
    connect(ExportBitBtn, &QPushButton::clicked, this, [this] { OnExportData(); });
    connect(ImportBitBtn, &QPushButton::clicked, this, [this] { OnImportData(); });

    // Needs both the grid and the buttons, because it also switches the edit and delete actions.
    FillData();
    // With no rows the index is -1 and the null test below selects the empty case. A last row of 0
    // to 10 sets the counters to 1 and 11.
    const ColorIndex::TColorIndexEntry* last = FTable.Entry(FTable.Count - 1);
    DLinkLst::StartNextRange(last != nullptr, last ? last->Low : 0, last ? last->High : 0);
}

void TColorToIndexEditorExt::FillData()
{
    std::vector<QStringList> rows;
    for (int32_t i = 0; i < FTable.Count; ++i) {
        const ColorIndex::TColorIndexEntry& row = *FTable.Entry(i);
        // The colour columns get empty texts because PaintCell fills them from the entry itself.
        rows.push_back({DtaEdit::BoundText(row.Low), DtaEdit::BoundText(row.High), QString(), QString(),
                        ValueToBrushEditor::GridStateName(row.Kind, FGradients)});
    }
    DtaToStr::FillGrid(StringGrid, rows);
    DtaToStr::EnableBodyActions(StringGrid, EditBitBtn, DelBitBtn, FTable.Count > 0);
    // A changed colour alters no cell text, so the repaint is requested explicitly.
    StringGrid->viewport()->update();
}

void TColorToIndexEditorExt::PaintCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, int row, int column,
                                       bool selected) const
{
    // Grid row 0 is the heading, so body row r shows entry r - 1. Columns 2 and 3 are the two
    // colours.
    if (row >= 1 && (column == 2 || column == 3)) {
        const ColorIndex::TColorIndexEntry* entry = FTable.Entry(row - 1);
        // A body row with no entry behind it is reported through the null test, with 0 as its
        // colour, instead of being dereferenced.
        ValueToBrushEditor::PaintColourCell(canvas, w, h, entry == nullptr,
                                            entry ? (column == 2 ? entry->Color1 : entry->Color2) : 0, 0);
        return;
    }
    const QTableWidgetItem* cell = StringGrid->item(row, column);
    ValueToBrushEditor::PaintTextCell(canvas, w, h, cell ? cell->text().toStdString() : std::string(), row == 0,
                                      selected);
}

void TColorToIndexEditorExt::AddBitBtnClick()
{
    ColorIndex::TColorIndexEntry row{};
    row.Low = static_cast<float>(DLinkLst::NextRangeFrom);
    row.High = static_cast<float>(DLinkLst::NextRangeTo);
    // Cancelling leaves both the table and the counters as they were.
    if (!FRowDialog(this, row))
        return;
    FTable.AddEntry(row);
    FillData();
    // Each counter moves on from its own bound: after a row of 1 to 10 the next proposal is 2 to
    // 11.
    DLinkLst::SetNextRange(row.Low, row.High);
}

void TColorToIndexEditorExt::EditBitBtnClick()
{
    // The pointer leads into FTable, so the dialog changes the stored row directly and no
    // write-back follows. It is null when no body row is current. Editing does not move the
    // next-range counters.
    ColorIndex::TColorIndexEntry* row = FTable.Entry(DtaToStr::CurrentBodyRow(StringGrid));
    if (!row)
        return;
    if (FRowDialog(this, *row))
        FillData();
}

void TColorToIndexEditorExt::DeleteCellItem()
{
    if (DtaToStr::FreeCurrentRow(StringGrid, FTable))
        FillData();
}

void TColorToIndexEditorExt::OnExportData()
{
    const QString name = DtaToStr::AskExportFile(this, QStringLiteral("col"));
    if (!name.isEmpty())
        FTable.SaveToFile(name.toStdString());
}

void TColorToIndexEditorExt::OnImportData()
{
    const QString name = DtaToStr::AskImportFile(this, QStringLiteral("col"));
    if (name.isEmpty())
        return;
    // Import replaces the rows. The test for an empty name must stay ahead of this, or a call
    // without a file name would empty the table.
    FTable.FreeAll();
    FTable.LoadFromFile(name.toStdString());
    FillData();
}

bool RunColorEditor(TColorToIndexEditorExt& editor, ColorIndex::TColorIndexList* table)
{
    if (!HostUi::Ui().RunDialog(editor))
        return false;
    if (table) {
        // The editor holds its own copies, so freeing the caller's rows first does not touch the
        // source of the append. A null table skips the copy but still reports OK.
        table->FreeAll();
        table->AppendFrom(editor.Table());
    }
    return true;
}

bool ExecuteColorTableEditor(QWidget* owner, ColorIndex::TColorIndexList* table, bool allKinds)
{
    TColorToIndexEditorExt::TRowDialog rowDialog;
    // The choice of row dialog is the sole difference between the two modes; the editor itself is
    // built the same way for both.
    if (allKinds)
        rowDialog = [](QWidget* o, ColorIndex::TColorIndexEntry& row) {
            return StateEditorEx::ExecuteStateEditorDialog(o, row);
        };
    else
        rowDialog = [](QWidget* o, ColorIndex::TColorIndexEntry& row) {
            // The 4 offers kinds 0 to 3.
            return DcdClExt::ExecuteColorRowDialog(o, row, 4);
        };
    TColorToIndexEditorExt editor(owner, table, std::move(rowDialog), false);
    return RunColorEditor(editor, table);
}

}  // namespace ClEdtExt
