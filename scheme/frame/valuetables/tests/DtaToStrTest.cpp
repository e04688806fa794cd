/*
 * Exercises the editor of the value-to-text table and the dialog that edits one of its rows, from
 * typed keys and message boxes to files and the drawn title row. Both edit copies: the dialog
 * hands its row back on OK, the editor its whole table. The expected texts depend on the decimal
 * separator in force, a process-wide setting that one test changes and has to put back. The
 * counters that propose the next row's bounds are shared as well, and each new editor sets them
 * from the last row of its table. Handlers for modal windows are queued before the click or call
 * that opens them.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "platform/format/Locale.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/DtaEdit.h"
#include "scheme/frame/valuetables/DtaToStr.h"
#include "scheme/frame/valuetables/tests/TableDialogKit.h"
#include "scheme/testkit/ShownOver.h"

namespace {

using DLinkLst::MakeItem;
using DLinkLst::TDataToStrList;
using DtaEdit::TEditDataLinkDialog;
using DtaToStr::TDigitToStrDlg;

// The same text serves whichever of the two bounds cannot be converted.
const char* const kConversionError = "Ошибка конвертации данных из строки в число с плавающей запятой.";
const char* const kHelpText = "Здесь будет происходить вызов справочной системы.";

// Returns an empty text for a cell that has no item, so the blank row of an empty table can be
// checked like any other.
QString Cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// ---- the row dialog -----------------------------------------------------------------------

TEST(TextRowDialog, ShowsTheRowAndStoresTheTwoShownDecimals)
{
    TEditDataLinkDialog dialog(nullptr, MakeItem(1.23456f, -7, "Текст строки"));
    EXPECT_EQ(dialog.windowTitle(), "Соответствие диапазон-строка...");
    EXPECT_EQ(dialog.FromValueEdit->text(), "1,23");
    EXPECT_EQ(dialog.ToValueEdit->text(), "-7,00");
    EXPECT_EQ(dialog.SourceStrEdit->text(), "Текст строки");
    EXPECT_EQ(dialog.FromValueEdit->maxLength(), 11);
    // The edit stops at 250 characters, below the 255 a row can store, so a text typed here is not
    // cut by the row.
    EXPECT_EQ(dialog.SourceStrEdit->maxLength(), 250);
    dialog.OkBitBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK reads the row back from the edits, so even an untouched bound loses what the two decimals
    // do not show: 1.23456 becomes 1.23.
    EXPECT_EQ(dialog.Row().lo, 1.23f);
    EXPECT_EQ(dialog.Row().hi, -7.0f);
    EXPECT_EQ(DLinkLst::ItemText(dialog.Row()), "Текст строки");
}

// The bound edits take digits, the signs and the decimal separator in force, the one the
// conversion reads: with "," a fraction can be typed and is stored.
TEST(TextRowDialog, BoundEditsTakeDigitsSignsAndTheSeparatorInForce)
{
    // The separator outlives the test, so it is remembered here and put back after the loop;
    // otherwise the tests that expect commas would fail after this one.
    const char kept = Locale::DecimalSeparator();
    const struct {
        char Separator;
        const char* Typed;
        const char* Shown;
        float Stored;
    } cases[] = {
        {',', "5a,5.x", "5,5", 5.5f},
        {'.', "5a,5.5x", "55.5", 55.5f},
        {'.', "-2.5", "-2.5", -2.5f},
        {',', "+1,25", "+1,25", 1.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.Separator) + " " + c.Typed);
        // Set before the dialog is built, so that its first texts, its key filter and its
        // conversion all work under the same separator.
        Locale::SetDecimalSeparator(c.Separator);
        TableTest::TBoxes boxes;
        TEditDataLinkDialog dialog(nullptr, MakeItem(0, 0, ""));
        dialog.FromValueEdit->clear();
        QTest::keyClicks(dialog.FromValueEdit, c.Typed);
        EXPECT_EQ(dialog.FromValueEdit->text().toStdString(), c.Shown);
        dialog.OkBitBtn->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_EQ(dialog.Row().lo, c.Stored);
    }
    Locale::SetDecimalSeparator(kept);

    // Backspace is a typed character and is discarded; Delete still deletes.
    TEditDataLinkDialog dialog(nullptr, MakeItem(0, 0, ""));
    QLineEdit* edit = dialog.FromValueEdit;
    edit->setText("12,5");
    // With the cursor at the end a working Backspace would take the 5, so the unchanged text
    // proves that the key was discarded.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "12,5");
    QTest::keyClick(edit, Qt::Key_Home);
    // Delete arrives at the start of the text and takes the 1.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "2,5");
}

TEST(TextRowDialog, OkNeedsBothBoundsAndTheTextMayBeEmpty)
{
    TEditDataLinkDialog dialog(nullptr, MakeItem(1, 2, "x"));
    EXPECT_TRUE(dialog.OkBitBtn->isEnabled());
    // OK follows the edits as they change: one empty bound is enough to disable it, and filling it
    // enables it again. An empty text does not count against it.
    dialog.ToValueEdit->clear();
    EXPECT_FALSE(dialog.OkBitBtn->isEnabled());
    dialog.ToValueEdit->setText("5");
    dialog.SourceStrEdit->clear();
    EXPECT_TRUE(dialog.OkBitBtn->isEnabled());
    dialog.OkBitBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Row().hi, 5.0f);
    // An empty text is stored as a length byte of 0.
    EXPECT_EQ(dialog.Row().Text[0], 0);
}

TEST(TextRowDialog, ABoundThatIsNoNumberKeepsTheDialogOpen)
{
    TableTest::TBoxes boxes;
    TEditDataLinkDialog dialog(nullptr, MakeItem(1, 2, "x"));
    // Shown without blocking, so the test keeps control and can see that the dialog is still open
    // after the refused OK.
    dialog.open();
    // The system decimal separator is the comma: a point makes no number.
    dialog.FromValueEdit->setText("1.5");
    dialog.OkBitBtn->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Kind, MsgBoxes::TKind::Error);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Ошибка");
    EXPECT_EQ(boxes.Shown()[0].Text, kConversionError);
    // The refused conversion leaves the stored bound as it was, so a later Cancel or a corrected
    // entry starts from an intact row.
    EXPECT_EQ(dialog.Row().lo, 1.0f);
    dialog.reject();
}

// The conversion error box belongs to the application's window (the host's, which stands
// for no widget); the help box shows over the dialog.
TEST(TextRowDialog, BoxesShowOverTheirOwners)
{
    ScriptedUi::TScript ui;
    TEditDataLinkDialog dialog(nullptr, MakeItem(1, 2, "x"));
    // A fixed place and size give the check of the help box's position something definite to
    // measure against.
    dialog.setGeometry(160, 120, 420, 260);
    dialog.show();
    // The first box is answered by the script, which records its owner; the help box below is
    // handled by a driver of its own, as its position has to be checked while it is on screen.
    ui.AnswerBoxes({MsgBoxes::kYes});
    dialog.FromValueEdit->setText("x");
    dialog.OkBitBtn->click();
    EXPECT_EQ(ui.LastBoxOwner(), nullptr);
    ui.Drive([&](QWidget* box) {
        ShownOver::ExpectShownOver(box, &dialog);
        ShownOver::CloseBox(box);
    });
    dialog.HelpBitBtn->click();
    // A handler still waiting would mean that no box came up and that the position check inside it
    // never ran.
    EXPECT_EQ(ui.Pending(), 0u) << "the help box was shown";
}

TEST(TextRowDialog, HelpShowsTheInformationBox)
{
    TableTest::TBoxes boxes;
    TEditDataLinkDialog dialog(nullptr, MakeItem(1, 2, "x"));
    dialog.HelpBitBtn->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Kind, MsgBoxes::TKind::Info);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Информация");
    EXPECT_EQ(boxes.Shown()[0].Text, kHelpText);
}

TEST(TextRowDialog, HeaderBandIsTheGradientFromWhiteToTheDialogColour)
{
    TEditDataLinkDialog dialog(nullptr, MakeItem(1, 2, "x"));
    // Resized before it is shown, so the picture has to match the header's actual size and not one
    // fixed in the design.
    dialog.resize(500, 300);
    dialog.show();
    const Bitmap::TBitmap* picture = dialog.Header->Picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), dialog.Header->width());
    EXPECT_EQ(picture->Height(), dialog.Header->height());
    // Just the two opposite corners are compared, the ends of the gradient; the steps between them
    // are left free.
    EXPECT_EQ(picture->PixelColor(0, 0), Canvas::clWhite);
    EXPECT_EQ(picture->PixelColor(picture->Width() - 1, picture->Height() - 1), 0xE6DED9);
    EXPECT_EQ(dialog.Header->Text(),
              "Редактор элемента соответствия строки и значением или диапазоном значений тега, "
              "связанного с элементом.");
}

TEST(TextRowDialog, ExecuteCopiesBackOnlyOnOk)
{
    ScriptedUi::TScript ui;
    auto row = MakeItem(1, 2, "old");
    // The text is changed before Cancel, so an unchanged row shows that the edit was really thrown
    // away and not merely missing.
    ui.Drive([](QWidget* modal) {
        auto* dialog = dynamic_cast<TEditDataLinkDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SourceStrEdit->setText("new");
        dialog->CancelBitBtn->click();
    });
    EXPECT_FALSE(DtaEdit::ExecuteTextRowDialog(nullptr, row));
    EXPECT_EQ(DLinkLst::ItemText(row), "old");

    ui.Drive([](QWidget* modal) {
        auto* dialog = dynamic_cast<TEditDataLinkDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SourceStrEdit->setText("new");
        dialog->OkBitBtn->click();
    });
    EXPECT_TRUE(DtaEdit::ExecuteTextRowDialog(nullptr, row));
    EXPECT_EQ(DLinkLst::ItemText(row), "new");
}

// ---- the table editor ---------------------------------------------------------------------

class TextTableEditor : public testing::Test {
protected:
    // The ranges leave a gap between 5 and 10, and the last row, 10 to 20, is the one the proposed
    // bounds are worked out from.
    void SetUp() override
    {
        Table.AddItem(MakeItem(0, 5, "Низкий"));
        Table.AddItem(MakeItem(10, 20, "Высокий"));
    }
    // Runs the row dialog that the next click opens through drive.
    void OnRowDialog(std::function<void(TEditDataLinkDialog*)> drive)
    {
        // The driver is captured by value because it runs later, when the dialog opens, after this
        // function has returned and its parameter is gone.
        Ui.Drive([drive](QWidget* modal) {
            auto* row = dynamic_cast<TEditDataLinkDialog*>(modal);
            ASSERT_NE(row, nullptr);
            drive(row);
        });
    }
    TDataToStrList Table;
    TableTest::TTempDir Dir;
    ScriptedUi::TScript Ui;
};

TEST_F(TextTableEditor, GridShowsTheRowsUnderTheTitleRow)
{
    TDigitToStrDlg editor(nullptr, &Table);
    EXPECT_EQ(editor.windowTitle(), "Редактор соответствия строк...");
    QTableWidget* grid = editor.StringGrid;
    ASSERT_EQ(grid->columnCount(), 3);
    // Two rows of the table and the title row, so table row n is grid row n + 1 in the checks
    // below.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(Cell(grid, 0, 0), "От");
    EXPECT_EQ(Cell(grid, 0, 1), "До");
    EXPECT_EQ(Cell(grid, 0, 2), "Строковый эквивалент");
    EXPECT_EQ(grid->columnWidth(0), 87);
    EXPECT_EQ(grid->columnWidth(1), 81);
    EXPECT_EQ(grid->columnWidth(2), 274);
    EXPECT_EQ(grid->rowHeight(1), 18);
    EXPECT_EQ(Cell(grid, 1, 0), "0,00");
    EXPECT_EQ(Cell(grid, 2, 1), "20,00");
    EXPECT_EQ(Cell(grid, 2, 2), "Высокий");
    EXPECT_TRUE(editor.EditBitBtn->isEnabled());
}

TEST_F(TextTableEditor, NewRowsFollowTheLastRow)
{
    // A value left over from elsewhere, to show that building the editor overwrites the counters:
    // the last row, 10 to 20, gives 11 and 21.
    DLinkLst::NextRangeFrom = 99;
    TDigitToStrDlg editor(nullptr, &Table);
    EXPECT_EQ(DLinkLst::NextRangeFrom, 11);
    EXPECT_EQ(DLinkLst::NextRangeTo, 21);

    OnRowDialog([](TEditDataLinkDialog* row) {
        EXPECT_EQ(row->FromValueEdit->text(), "11,00");
        EXPECT_EQ(row->ToValueEdit->text(), "21,00");
        // Just the bounds are proposed; the text of a new row starts empty.
        EXPECT_EQ(row->SourceStrEdit->text(), "");
        row->SourceStrEdit->setText("Авария");
        row->OkBitBtn->click();
    });
    editor.AddBitBtn->click();
    ASSERT_EQ(editor.Table().Count, 3);
    EXPECT_EQ(DLinkLst::ItemText(*editor.Table().Item(2)), "Авария");
    EXPECT_EQ(Cell(editor.StringGrid, 3, 0), "11,00");
    // The counters move on from the bounds of the row just accepted, 11 to 21, and not from those
    // the editor opened with.
    EXPECT_EQ(DLinkLst::NextRangeFrom, 12);
    EXPECT_EQ(DLinkLst::NextRangeTo, 22);

    // A cancelled row is discarded and the counters stay.
    OnRowDialog([](TEditDataLinkDialog* row) { row->CancelBitBtn->click(); });
    editor.AddBitBtn->click();
    EXPECT_EQ(editor.Table().Count, 3);
    EXPECT_EQ(DLinkLst::NextRangeFrom, 12);

    // An import does not move them.
    Dir.Write("in.tab", "100\t200\tx\r\n");
    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("in.tab"), "Импорт данных...");
    // The one row of the file replaces the three present. Had the counters followed it, they would
    // now be 101 and 201.
    ASSERT_EQ(editor.Table().Count, 1);
    EXPECT_EQ(DLinkLst::NextRangeFrom, 12);
    EXPECT_EQ(DLinkLst::NextRangeTo, 22);

    // With no last row to follow, the proposal starts at 0 for both bounds.
    TDataToStrList empty;
    TDigitToStrDlg fresh(nullptr, &empty);
    EXPECT_EQ(DLinkLst::NextRangeFrom, 0);
    EXPECT_EQ(DLinkLst::NextRangeTo, 0);
}

TEST_F(TextTableEditor, EditChangesTheCurrentRowInPlace)
{
    TDigitToStrDlg editor(nullptr, &Table);
    // Body row 1 is the second row of the table and row 2 of the grid.
    DtaToStr::SelectBodyRow(editor.StringGrid, 1);
    OnRowDialog([](TEditDataLinkDialog* row) {
        EXPECT_EQ(row->SourceStrEdit->text(), "Высокий");
        row->FromValueEdit->setText("12,345");
        row->OkBitBtn->click();
    });
    editor.EditBitBtn->click();
    // The stored bound keeps all the digits typed, while the grid rounds it to 12,35. Opening the
    // row again and pressing OK would store the rounded value.
    EXPECT_EQ(editor.Table().Item(1)->lo, 12.345f);
    EXPECT_EQ(Cell(editor.StringGrid, 2, 0), "12,35");
    // The caller's table keeps its 10, as the editor works on a copy until it is closed with OK.
    EXPECT_EQ(Table.Item(1)->lo, 10.0f);
}

TEST_F(TextTableEditor, DeletingTheLastRowLeavesOneBlankRow)
{
    TDigitToStrDlg editor(nullptr, &Table);
    // The first row is current when the editor opens, so it goes first, and the row that remains
    // is current for the next click.
    editor.DelBitBtn->click();
    ASSERT_EQ(editor.Table().Count, 1);
    EXPECT_EQ(DLinkLst::ItemText(*editor.Table().Item(0)), "Высокий");
    editor.DelBitBtn->click();
    EXPECT_EQ(editor.Table().Count, 0);
    // The titles and one blank row: the grid does not shrink to the titles alone, so its row count
    // cannot tell an empty table from one with a single row.
    EXPECT_EQ(editor.StringGrid->rowCount(), 2);
    EXPECT_EQ(Cell(editor.StringGrid, 1, 0), "");
    EXPECT_FALSE(editor.EditBitBtn->isEnabled());
    EXPECT_FALSE(editor.DelBitBtn->isEnabled());
    EXPECT_FALSE(editor.StringGrid->isEnabled());
    // Clicking a disabled button does nothing, so deleting from an empty table cannot be reached
    // this way.
    editor.DelBitBtn->click();
    EXPECT_EQ(editor.Table().Count, 0);
}

TEST_F(TextTableEditor, ExportWritesTheFileAndAFailureShowsTheErrorBox)
{
    TableTest::TBoxes boxes;
    TDigitToStrDlg editor(nullptr, &Table);
    TableTest::PickAndClick(Ui, editor.ExportBitBtn, HostUi::TPick::SaveFile, Dir.Path("out.tab"), "Экпорт данных...");
    // The file holds the numbers in their shortest form, 0 and 5, not the grid's 0,00 and 5,00,
    // and its text is in cp1251.
    EXPECT_EQ(Dir.Read("out.tab"), Cp1251::FromUtf8("0\t5\tНизкий\r\n10\t20\tВысокий\r\n"));
    EXPECT_TRUE(boxes.Shown().empty());

    // The folder does not exist, so the file cannot be created; the box shows the same text
    // whatever the cause of the failure.
    TableTest::PickAndClick(Ui, editor.ExportBitBtn, HostUi::TPick::SaveFile, Dir.Path("no/such/folder/out.tab"),
                            "Экпорт данных...");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Ошибка");
    EXPECT_EQ(boxes.Shown()[0].Text, "Ошибка экспорта данных. Возможно на диске недостаточно свободного места.");
    EXPECT_EQ(Ui.LastBoxOwner(), &editor) << "the box belongs to the editor";
}

TEST_F(TextTableEditor, AFaultyImportLeavesTheTableAsItWas)
{
    TableTest::TBoxes boxes;
    TDigitToStrDlg editor(nullptr, &Table);
    // The first line is good and the second lacks its second TAB. The list itself would keep the
    // good row, but the editor takes over the result of an import just when the whole file is
    // read, so both old rows stay.
    Dir.Write("bad.tab", "1\t2\tok\r\n1\t2\r\n");
    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("bad.tab"), "Импорт данных...");
    EXPECT_EQ(editor.Table().Count, 2);
    EXPECT_EQ(Cell(editor.StringGrid, 1, 2), "Низкий");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Ошибка");
    EXPECT_EQ(boxes.Shown()[0].Text, "Ошибка в структуре файла: " + Dir.Path("bad.tab"));

    // An empty file is a good one: the table becomes empty.
    Dir.Write("empty.tab", "");
    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("empty.tab"),
                            "Импорт данных...");
    EXPECT_EQ(editor.Table().Count, 0);
    // Still the one box from the faulty file; the empty one raised none.
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(TextTableEditor, OkReplacesTheCallersRowsAndCancelLeavesThem)
{
    Ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TDigitToStrDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->DelBitBtn->click();
        editor->CancelBitBtn->click();
    });
    EXPECT_FALSE(DtaToStr::ExecuteTextTableEditor(nullptr, &Table));
    // The row was deleted in the editor's copy, which Cancel throws away.
    EXPECT_EQ(Table.Count, 2);

    Ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TDigitToStrDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->DelBitBtn->click();
        editor->OkBitBtn->click();
    });
    EXPECT_TRUE(DtaToStr::ExecuteTextTableEditor(nullptr, &Table));
    // OK puts the working rows in place of the caller's own and does not add to them, so one row
    // is left and not three.
    ASSERT_EQ(Table.Count, 1);
    EXPECT_EQ(DLinkLst::ItemText(*Table.Item(0)), "Высокий");

    Ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TDigitToStrDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->OkBitBtn->click();
    });
    // The caller may pass no table: the editor then opens without rows, and the result still tells
    // that it was closed with OK.
    EXPECT_TRUE(DtaToStr::ExecuteTextTableEditor(nullptr, nullptr));
}

}  // namespace

TEST(TextTableEditorLook, TitleRowOfAnEmptyTableStaysReadable)
{
    // With no rows the grid is disabled; its titles must still be dark on silver.
    DLinkLst::TDataToStrList empty;
    TDigitToStrDlg editor(nullptr, &empty);
    editor.show();
    QTableWidget* grid = editor.StringGrid;
    ASSERT_FALSE(grid->isEnabled());
    // The check works on the drawn pixels, because the colour a disabled grid really paints with
    // is decided by its style and not just by the item's settings.
    const QImage image = grid->viewport()->grab().toImage();
    const QRect title = grid->visualRect(grid->model()->index(0, 2));
    // Starts at white and falls to the darkest grey found in the title cell. Text greyed out by
    // the disabled state would stay well above the limit of 0x50 (80 of 255), and so would the
    // silver background, so only dark lettering passes.
    int darkest = 255;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    EXPECT_LT(darkest, 0x50) << "the title text is drawn in a dark colour";
}
