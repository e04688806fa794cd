/*
 * Drives the state table's dialogs through their own widgets: the editor of one row, the grid
 * editor that opens it, and the question for a number of states. The editor is checked to work on
 * its own copy of the table, which goes back to the caller's list on OK and is dropped on cancel.
 * Where a dialog runs modally, the handler that answers it is handed to the script first, because
 * the call returns only after that dialog has closed. Cells are painted into a bitmap and compared
 * pixel by pixel, so those checks need no window.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "scheme/frame/valuetables/CountDlg.h"
#include "scheme/frame/valuetables/DLinkLst.h"
#include "scheme/frame/valuetables/DtaToStr.h"
#include "scheme/frame/valuetables/StateEdt.h"
#include "scheme/frame/valuetables/StateItm.h"
#include "scheme/frame/valuetables/tests/TableDialogKit.h"

namespace {

using ColorIndex::TElementStateEntry;
using ColorIndex::TElementStateList;
using StateEdt::TValueToStateEditor;
using StateItm::TEditStateItemDialog;

TElementStateEntry Entry(float lo, float hi, int32_t state, int32_t value2, uint8_t kind)
{
    return TElementStateEntry{lo, hi, state, value2, kind, {0, 0, 0}};
}

// An empty cell and a cell without an item both read as "", so a check against "" accepts either.
QString Cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// ---- the row dialog -----------------------------------------------------------------------

TEST(StateRowDialog, IndicesRunUpToTheNumberOfStates)
{
    struct TCase {
        int32_t States;
        int Max;
    };
    // The highest index is the number of states less one, but not below 0: 5 states give 0..4,
    // while 1, 0 and -3 states all leave just 0.
    for (const TCase c : {TCase{5, 4}, TCase{1, 0}, TCase{0, 0}, TCase{-3, 0}}) {
        SCOPED_TRACE(c.States);
        TEditStateItemDialog dialog(nullptr, Entry(0, 0, 9, 9, 0), c.States);
        EXPECT_EQ(dialog.MainIndexSEdit->minimum(), 0);
        EXPECT_EQ(dialog.MainIndexSEdit->maximum(), c.Max);
        EXPECT_EQ(dialog.AddIndexSEdit->maximum(), c.Max);
    }
}

TEST(StateRowDialog, ShowsAndStoresTheRow)
{
    TEditStateItemDialog dialog(nullptr, Entry(1.5f, 2, 3, 4, 7), 10);
    EXPECT_EQ(dialog.windowTitle(), "Редактор состояния");
    EXPECT_EQ(dialog.FromValueEdit->text(), "1,50");
    EXPECT_EQ(dialog.ToValueEdit->text(), "2,00");
    EXPECT_EQ(dialog.MainIndexSEdit->value(), 3);
    EXPECT_EQ(dialog.AddIndexSEdit->value(), 4);
    QStringList names;
    for (int id = 0; id < 4; ++id)
        names << dialog.StateRadioGroup->button(id)->text();
    EXPECT_EQ(names, (QStringList{"Нормальный", "Скрытый", "Скрытый-мерцающий", "Мерцающий"}));
    // A kind beyond 3 selects the last choice.
    EXPECT_EQ(dialog.StateRadioGroup->checkedId(), 3);

    // The edit drops the letter and takes the digit, so "1,50" becomes "1,505". The comma is the
    // decimal separator, and OK reads the text back as 1.505.
    QTest::keyClicks(dialog.FromValueEdit, "x5");
    EXPECT_EQ(dialog.FromValueEdit->text(), "1,505");
    dialog.AddIndexSEdit->setValue(9);
    dialog.OkBitBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Row().Low, 1.505f);
    EXPECT_EQ(dialog.Row().State, 3);
    EXPECT_EQ(dialog.Row().Value2, 9);
    // The row went in with kind 7 and comes out with 3: the kind is taken from the checked button,
    // so OK alone brings an unknown kind into 0..3.
    EXPECT_EQ(dialog.Row().Kind, 3);
}

TEST(StateRowDialog, ABoundThatIsNoNumberKeepsTheDialogOpen)
{
    TableTest::TBoxes boxes;
    TEditStateItemDialog dialog(nullptr, Entry(1, 2, 0, 0, 0), 4);
    // Shown without blocking, so that the test can go on and the visibility check after OK means
    // something.
    dialog.open();
    // A lone minus leaves OK enabled and fails only when the click converts it, which brings up
    // the error box. An empty field, below, disables OK beforehand.
    dialog.ToValueEdit->setText("-");
    dialog.OkBitBtn->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Ошибка");
    dialog.ToValueEdit->clear();
    EXPECT_FALSE(dialog.OkBitBtn->isEnabled());
    dialog.reject();
}

// ---- the table editor ---------------------------------------------------------------------

class StateTableEditor : public testing::Test {
protected:
    // Two rows for five states. The second has kind 5, which has no name, to show how the grid
    // treats an unknown kind.
    void SetUp() override
    {
        Table.AddEntry(Entry(0, 1, 2, 3, 1));
        Table.AddEntry(Entry(1.5f, 9, 0, 4, 5));
    }
    TElementStateList Table;
    ScriptedUi::TScript Ui;
};

TEST_F(StateTableEditor, GridShowsIndicesAndStateNames)
{
    TValueToStateEditor editor(nullptr, 5, &Table);
    EXPECT_EQ(editor.windowTitle(), "Редактор соответствия состояний");
    QTableWidget* grid = editor.StringGrid;
    EXPECT_EQ(grid->columnWidth(4), 152);
    EXPECT_EQ(Cell(grid, 0, 4), "Состояние");
    // Grid row 0 holds the titles, so table entry n stands in grid row n + 1.
    EXPECT_EQ(Cell(grid, 1, 0), "0,00");
    EXPECT_EQ(Cell(grid, 1, 2), "2");
    EXPECT_EQ(Cell(grid, 1, 3), "3");
    EXPECT_EQ(Cell(grid, 1, 4), "Скрытый");
    EXPECT_EQ(Cell(grid, 2, 1), "9,00");
    // Kind 5 leaves the name blank here, whereas the row dialog would select its last choice for
    // it.
    EXPECT_EQ(Cell(grid, 2, 4), "");
}

TEST_F(StateTableEditor, ADefaultThatNamesNoRowBecomesTheFirstRow)
{
    // The editor shows -1 as 0, and OK stores that 0 although the operator changed nothing.
    Table.DefaultIndex = -1;
    Ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TValueToStateEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->DefStateSEdit->isEnabled());
        EXPECT_EQ(editor->DefStateSEdit->value(), 0);
        editor->OkBitBtn->click();
    });
    StateEdt::ExecuteStateTableEditor(nullptr, 5, &Table);
    EXPECT_EQ(Table.DefaultIndex, 0);
    EXPECT_EQ(Table.Count, 2);
}

TEST_F(StateTableEditor, TheDefaultMayNameNoRowUpToTheLastState)
{
    Table.DefaultIndex = 1;
    TValueToStateEditor editor(nullptr, 5, &Table);
    // The limit comes from the five states, not from the two rows: 2, 3 and 4 name no row and are
    // still kept.
    EXPECT_EQ(editor.DefStateSEdit->maximum(), 4);
    EXPECT_EQ(editor.DefStateSEdit->value(), 1);
    for (int value : {2, 3, 4}) {
        editor.DefStateSEdit->setValue(value);
        EXPECT_EQ(editor.Table().DefaultIndex, value);
    }
    // The spin box cuts 7 down to its maximum, and the working table receives the 4.
    editor.DefStateSEdit->setValue(7);
    EXPECT_EQ(editor.Table().DefaultIndex, 4);

    // The working default index goes back with the rows on OK, and nowhere on cancel.
    Ui.Drive([](QWidget* modal) {
        auto* e = dynamic_cast<TValueToStateEditor*>(modal);
        ASSERT_NE(e, nullptr);
        e->DefStateSEdit->setValue(3);
        e->CancelBitBtn->click();
    });
    StateEdt::ExecuteStateTableEditor(nullptr, 5, &Table);
    EXPECT_EQ(Table.DefaultIndex, 1);
    Ui.Drive([](QWidget* modal) {
        auto* e = dynamic_cast<TValueToStateEditor*>(modal);
        ASSERT_NE(e, nullptr);
        e->DefStateSEdit->setValue(3);
        e->OkBitBtn->click();
    });
    StateEdt::ExecuteStateTableEditor(nullptr, 5, &Table);
    EXPECT_EQ(Table.DefaultIndex, 3);
}

TEST_F(StateTableEditor, AnEmptyTableDisablesTheDefault)
{
    TElementStateList empty;
    // With no rows the -1 is left as it is, even after the first row is added below.
    empty.DefaultIndex = -1;
    TValueToStateEditor editor(nullptr, 5, &empty);
    EXPECT_FALSE(editor.DefStateSEdit->isEnabled());
    EXPECT_FALSE(editor.EditBitBtn->isEnabled());
    // An empty table still has the title row and one blank body row.
    EXPECT_EQ(editor.StringGrid->rowCount(), 2);

    // A new row starts at 0..0 whatever the counters say; the default stays disabled.
    DLinkLst::NextRangeFrom = 40;
    // Values other than zero, so that a new row taking its bounds from the counters would show 40
    // and 50 instead of 0,00.
    DLinkLst::NextRangeTo = 50;
    Ui.Drive([](QWidget* modal) {
        auto* row = dynamic_cast<TEditStateItemDialog*>(modal);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->FromValueEdit->text(), "0,00");
        EXPECT_EQ(row->ToValueEdit->text(), "0,00");
        row->MainIndexSEdit->setValue(4);
        row->OkBitBtn->click();
    });
    editor.AddBitBtn->click();
    ASSERT_EQ(editor.Table().Count, 1);
    EXPECT_EQ(editor.Table().Entry(0)->State, 4);
    EXPECT_FALSE(editor.DefStateSEdit->isEnabled());
    EXPECT_EQ(DLinkLst::NextRangeFrom, 40);
    EXPECT_EQ(editor.Table().DefaultIndex, -1);
}

TEST_F(StateTableEditor, EditAndDeleteWorkOnTheCurrentRow)
{
    TValueToStateEditor editor(nullptr, 5, &Table);
    // Body rows count from 0 without the title: body row 1 is grid row 2 and table entry 1, whose
    // second index is 4.
    DtaToStr::SelectBodyRow(editor.StringGrid, 1);
    Ui.Drive([](QWidget* modal) {
        auto* row = dynamic_cast<TEditStateItemDialog*>(modal);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->AddIndexSEdit->value(), 4);
        row->StateRadioGroup->button(2)->setChecked(true);
        row->OkBitBtn->click();
    });
    editor.EditBitBtn->click();
    EXPECT_EQ(editor.Table().Entry(1)->Kind, 2);
    // The grid has its own wording for kind 2, different from the caption of the row dialog's
    // button.
    EXPECT_EQ(Cell(editor.StringGrid, 2, 4), "Скрытый-Мигающий");

    // The second click selects nothing first: it relies on a current row remaining after the last
    // row is deleted.
    editor.DelBitBtn->click();
    editor.DelBitBtn->click();
    EXPECT_EQ(editor.Table().Count, 0);
    EXPECT_EQ(editor.StringGrid->rowCount(), 2);
    EXPECT_FALSE(editor.EditBitBtn->isEnabled());
    EXPECT_FALSE(editor.DelBitBtn->isEnabled());
}

TEST_F(StateTableEditor, TheDefaultRowIsPaintedRed)
{
    Table.DefaultIndex = 1;
    TValueToStateEditor editor(nullptr, 5, &Table);
    // Wide enough that the centred text keeps away from the bands looked at.
    const int w = 100, h = 40;
    struct TCase {
        const char* Name;
        int Row;
        bool Selected, Focused;
        Canvas::TColor Inside;
    };
    // The columns are grid row, selected, focused and expected fill. Default index 1 is grid row
    // 2, and its red wins over the navy of the selection.
    const TCase cases[] = {
        {"title row", 0, false, false, Canvas::clSilver},        {"plain row", 1, false, false, Canvas::clWhite},
        {"selected row", 1, true, false, Canvas::clNavy},        {"default row", 2, false, false, Canvas::clRed},
        {"default row selected", 2, true, false, Canvas::clRed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bitmap::TBitmap picture(w, h);
        editor.PaintCell(picture.Canvas(), w, h, c.Row, 2, c.Selected, c.Focused);
        EXPECT_EQ(picture.PixelColor(0, 0), Canvas::clWhite);
        EXPECT_EQ(picture.PixelColor(0, h - 1), Canvas::clWhite);
        // Starts at 1 because the top and left edges are not part of the fill. With a height of 40
        // the bands are y 1 to 4 and 36 to 39, clear of the text in the middle.
        for (int y = 1; y < h; ++y)
            for (int x = 1; x < w; ++x)
                if (y < 5 || y >= h - 4) {
                    ASSERT_EQ(picture.PixelColor(x, y), c.Inside) << "pixel (" << x << ", " << y << ")";
                }
    }

    // The focused selected cell: every other pixel of its edge inverted.
    Bitmap::TBitmap picture(w, h);
    // Among the pixels checked, those with an even coordinate along their edge are inverted: white
    // turns black, and red 0x0000FF turns into 0xFFFF00. The pixel at (3, 3) lies inside and stays
    // red.
    editor.PaintCell(picture.Canvas(), w, h, 2, 2, true, true);
    EXPECT_EQ(picture.PixelColor(0, 0), Canvas::clBlack);
    EXPECT_EQ(picture.PixelColor(1, 0), Canvas::clWhite);
    EXPECT_EQ(picture.PixelColor(2, 0), Canvas::clBlack);
    EXPECT_EQ(picture.PixelColor(1, h - 1), Canvas::clRed);
    EXPECT_EQ(picture.PixelColor(2, h - 1), 0xFFFF00);
    EXPECT_EQ(picture.PixelColor(w - 1, 2), 0xFFFF00);
    EXPECT_EQ(picture.PixelColor(3, 3), Canvas::clRed);
    EXPECT_EQ(picture.PixelColor(w - 1, 4), 0xFFFF00);
}

// ---- the number-of-states question --------------------------------------------------------

TEST(BitmapCountDialog, AsksTwoTo255StatesUnderThePicture)
{
    TableTest::TBoxes boxes;
    ScriptedUi::TScript ui;
    CountDlg::TBitmapCountDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Количество состояний");
    EXPECT_EQ(dialog.CountSpinEdit->minimum(), 2);
    EXPECT_EQ(dialog.CountSpinEdit->maximum(), 255);
    EXPECT_EQ(dialog.Count(), 2);
    EXPECT_EQ(dialog.ScrollBox->widget(), dialog.ImageView);
    // 300 is cut to the maximum of 255, which also gives the later check for 12 a different value
    // to start from.
    dialog.CountSpinEdit->setValue(300);
    EXPECT_EQ(dialog.Count(), 255);
    dialog.HelpBitBtn->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Информация");

    ui.Drive([](QWidget* modal) {
        auto* d = dynamic_cast<CountDlg::TBitmapCountDialog*>(modal);
        ASSERT_NE(d, nullptr);
        d->CountSpinEdit->setValue(12);
        d->OkBitBtn->click();
    });
    // The same dialog object is run twice: OK gives true and keeps the 12, and cancel on the
    // second run gives false.
    EXPECT_TRUE(ui.RunDialog(dialog));
    EXPECT_EQ(dialog.Count(), 12);
    ui.Drive([](QWidget* modal) {
        auto* d = dynamic_cast<CountDlg::TBitmapCountDialog*>(modal);
        ASSERT_NE(d, nullptr);
        d->CancelBitBtn->click();
    });
    EXPECT_FALSE(ui.RunDialog(dialog));
}

}  // namespace
