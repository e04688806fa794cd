/*
 * Drives the colour row dialogs and the colour table editors as a user would, by clicks, typed
 * keys and scripted modal windows, and then checks the rows they hold. The row dialogs differ in
 * how many display kinds they offer (4, 7 or 14), and the table editors work on a copy of the
 * caller's table that goes back only on OK. A script handler has to be queued before the click
 * that opens its window, because the click does not return until that window is closed. The table
 * editors also share the DLinkLst counters that propose the bounds of the next new row, so
 * building an editor changes state outside it.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "scheme/frame/valuetables/ClEdtExt.h"
#include "scheme/frame/valuetables/ColorStateEditorExt2.h"
#include "scheme/frame/valuetables/ColorStateItemExt2.h"
#include "scheme/frame/valuetables/DLinkLst.h"
#include "scheme/frame/valuetables/DcdClExt.h"
#include "scheme/frame/valuetables/DtaToStr.h"
#include "scheme/frame/valuetables/StateEditorEx.h"
#include "scheme/frame/valuetables/tests/TableDialogKit.h"
#include "testing/ByteBuilder.h"

namespace {

using ClEdtExt::TColorToIndexEditorExt;
using ColorIndex::TColorIndexEntry;
using ColorIndex::TColorIndexList;
using DcdClExt::TEditColorLinkDialogExt;
using FrameTest::TBytes;

// Builds a row in the field order of its 20-byte stream form; the last three bytes are zero, which
// the export test relies on when it compares whole files.
TColorIndexEntry Entry(float lo, float hi, int32_t c1, int32_t c2, uint8_t kind)
{
    return TColorIndexEntry{lo, hi, c1, c2, kind, {0, 0, 0}};
}

// Collects the texts by asking for ids 0, 1, 2 and so on until one has no button. The ids must
// therefore run from 0 without a gap, as a gap would cut the list short; the result's index equals
// the button's id.
QStringList RadioTexts(const QButtonGroup* group)
{
    QStringList texts;
    for (int id = 0; group->button(id); ++id)
        texts << group->button(id)->text();
    return texts;
}

// A cell without an item reads as an empty string, so a check against "" passes both for a missing
// item and for one with no text.
QString Cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// ---- the row dialogs ----------------------------------------------------------------------

TEST(ColorRowDialogs, OfferFourSevenOrFourteenKinds)
{
    // The position in this list is the kind number stored in a row: "Мигающий" is 3, "Выпуклый
    // градиент" is 8. The shorter dialogs offer a prefix of the same list, so a number means the
    // same state in each of them.
    const QStringList all = {"Нормальный",
                             "Скрытый",
                             "Скрытый-мигающий",
                             "Мигающий",
                             "Прозрачный",
                             "Прозрачный-мигающий",
                             "Прозрачный-Скрытый",
                             "Градиент сверху-вниз",
                             "Выпуклый градиент",
                             "Вогнутый градиент",
                             "Градиент справа-налево",
                             "Градиент от центра",
                             "Градиент сверху-налево",
                             "Градиент снизу-налево"};
    const TColorIndexEntry row = Entry(0, 1, 0, 0, 0);
    TEditColorLinkDialogExt four(nullptr, row);
    StateEditorEx::TStateEditorDialog seven(nullptr, row);
    ColorStateItemExt2::TStateEditorExt2Dialog fourteen(nullptr, row);
    EXPECT_EQ(RadioTexts(four.StateRadioGroup), all.mid(0, 4));
    EXPECT_EQ(RadioTexts(seven.StateRadioGroup), all.mid(0, 7));
    EXPECT_EQ(RadioTexts(fourteen.StateRadioGroup), all);
    for (QDialog* d : std::initializer_list<QDialog*>{&four, &seven, &fourteen})
        EXPECT_EQ(d->windowTitle(), "Соответствие диапазона и состояния...");
}

// A kind past the end is pulled down to the last choice when the dialog opens, and OK then stores
// that lower number. With 4 choices kind 5 becomes 3; with 14 choices kind 200 becomes 13; a kind
// within the choices, such as 6 of 7, comes back unchanged.
TEST(ColorRowDialogs, AKindBeyondTheChoicesSelectsTheLastOne)
{
    struct TCase {
        int Kinds;
        uint8_t Kind;
        uint8_t Stored;
    };
    const TCase cases[] = {{4, 5, 3}, {4, 2, 2}, {7, 13, 6}, {7, 6, 6}, {14, 13, 13}, {14, 200, 13}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Kinds << " kinds, kind " << int(c.Kind));
        // The optional last argument sets how many kinds are offered; without it the dialog has
        // four, as the first test shows.
        TEditColorLinkDialogExt dialog(nullptr, Entry(1, 2, 0x0000FF, 0x00FF00, c.Kind), c.Kinds);
        EXPECT_EQ(dialog.KindIndex(), c.Stored);
        dialog.OkBitBtn->click();
        EXPECT_EQ(dialog.Row().Kind, c.Stored);
        // The colours must survive an OK that touched nothing but the kind.
        EXPECT_EQ(dialog.Row().Color1, 0x0000FF);
        EXPECT_EQ(dialog.Row().Color2, 0x00FF00);
    }
}

TEST(ColorRowDialogs, BoundEditsTakeTheCommaAndOkNeedsBoth)
{
    TableTest::TBoxes boxes;
    TEditColorLinkDialogExt dialog(nullptr, Entry(0.125f, 7, 0, 0, 0));
    // Shown without blocking, so the test can go on working with the dialog and later tell from
    // its visibility whether OK closed it.
    dialog.open();
    // Bounds are shown with two decimals and the comma; 0.125 is exact in binary, so this also
    // pins that the half rounds up to 0,13.
    EXPECT_EQ(dialog.FromValueEdit->text(), "0,13");
    EXPECT_EQ(dialog.FromValueEdit->maxLength(), 11);
    dialog.FromValueEdit->clear();
    EXPECT_FALSE(dialog.OkBitBtn->isEnabled());
    // Typed keys pass the edit's filter, which drops the "e"; the sign, the digits and the comma
    // get through. The new text also turns OK back on, which the clearing had disabled.
    QTest::keyClicks(dialog.FromValueEdit, "-2,5e");
    EXPECT_EQ(dialog.FromValueEdit->text(), "-2,5");
    EXPECT_TRUE(dialog.OkBitBtn->isEnabled());

    // Setting the text directly goes round the key filter, so a point reaches the conversion. It
    // is not the separator in force, so OK shows the error box and leaves the dialog open.
    dialog.ToValueEdit->setText("1.5");
    dialog.OkBitBtn->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, "Ошибка конвертации данных из строки в число с плавающей запятой.");

    // With both bounds readable, OK closes the dialog and the row takes the bounds and the chosen
    // radio button's id as its kind.
    dialog.ToValueEdit->setText("1,5");
    dialog.StateRadioGroup->button(2)->setChecked(true);
    dialog.OkBitBtn->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Row().Low, -2.5f);
    EXPECT_EQ(dialog.Row().High, 1.5f);
    EXPECT_EQ(dialog.Row().Kind, 2);
}

TEST(ColorRowDialogs, ColourPanelsOpenThePickerByButtonAndDoubleClick)
{
    ScriptedUi::TScript ui;
    TEditColorLinkDialogExt dialog(nullptr, Entry(0, 1, 0x0000FF, 0x00FF00, 0));
    // Colours are kept as $00BBGGRR while the picker works in red, green, blue. 0x0000FF must
    // therefore open as pure red, and the picked (10, 20, 30) hex must come back as 0x302010; a
    // swapped channel would show in either direction.
    ui.Drive([](QWidget* modal) {
        auto* picker = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->currentColor(), QColor(0xFF, 0, 0));
        picker->setCurrentColor(QColor(0x10, 0x20, 0x30));
        QMetaObject::invokeMethod(picker, "accept");
    });
    dialog.MainColorBtn->click();
    EXPECT_EQ(dialog.MainColorPanel->Color(), 0x302010);

    ui.Drive([](QWidget* modal) {
        auto* picker = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->currentColor(), QColor(0, 0xFF, 0));
        picker->setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
        QMetaObject::invokeMethod(picker, "accept");
    });
    // The double click has to land on the inner Panel widget, the part that shows the colour, and
    // opens the same picker as the "..." button, this time starting from the second colour, green.
    QTest::mouseDClick(dialog.AddColorPanel->Panel, Qt::LeftButton);
    EXPECT_EQ(dialog.AddColorPanel->Color(), 0xCCBBAA);

    dialog.OkBitBtn->click();
    EXPECT_EQ(dialog.Row().Color1, 0x302010);
    EXPECT_EQ(dialog.Row().Color2, 0xCCBBAA);
}

// ---- the table editors --------------------------------------------------------------------

class ColorTableEditor : public testing::Test {
protected:
    // Kind 1 has a name in both generations of the editor, while kind 8 is a gradient that just
    // the newer one names. The upper bound 19.5 lies halfway between two integers, so the proposal
    // for the next row depends on the rounding rule.
    void SetUp() override
    {
        Table.AddEntry(Entry(0, 10, 0x0000FF, 0x00FF00, 1));
        Table.AddEntry(Entry(10, 19.5f, 0x000000, 0xFFFFFF, 8));
    }
    TColorIndexList Table;
    TableTest::TTempDir Dir;
    ScriptedUi::TScript Ui;
};

TEST_F(ColorTableEditor, GridNamesTheKindsOfItsGeneration)
{
    // The callback stands for the row dialog: it may change the row it is given, and its result
    // says whether the row was accepted. No row is edited in this test, so it returns false.
    TColorToIndexEditorExt first(
        nullptr, &Table, [](QWidget*, TColorIndexEntry&) { return false; }, false);
    ColorStateEditorExt2::TValueToColorExt2Editor second(nullptr, &Table);
    // The second editor derives from the first, so the shared look can be checked through one
    // pointer type.
    for (TColorToIndexEditorExt* editor : std::initializer_list<TColorToIndexEditorExt*>{&first, &second}) {
        EXPECT_EQ(editor->windowTitle(), "Редактор соответствия цветов...");
        QTableWidget* grid = editor->StringGrid;
        EXPECT_EQ(Cell(grid, 0, 2), "Элемент");
        EXPECT_EQ(Cell(grid, 0, 3), "Фон");
        EXPECT_EQ(grid->columnWidth(4), 135);
        EXPECT_EQ(Cell(grid, 1, 0), "0,00");
        EXPECT_EQ(Cell(grid, 2, 1), "19,50");
        EXPECT_EQ(Cell(grid, 1, 4), "Скрытый");
    }
    // The same row of kind 8 has no name in the first editor, whose cell stays blank, and is named
    // as a gradient in the second.
    EXPECT_EQ(Cell(first.StringGrid, 2, 4), "");
    EXPECT_EQ(Cell(second.StringGrid, 2, 4), "Выпуклый градиент");
}

TEST_F(ColorTableEditor, NewRowsFollowTheLastRow)
{
    TColorToIndexEditorExt editor(
        nullptr, &Table, [](QWidget* o, TColorIndexEntry& r) { return DcdClExt::ExecuteColorRowDialog(o, r); }, false);
    // Building the editor sets the counters from the table's last row, 10 to 19.5: the lower bound
    // gives 10 + 1 = 11.
    EXPECT_EQ(DLinkLst::NextRangeFrom, 11);
    EXPECT_EQ(DLinkLst::NextRangeTo, 21);  // 19.5 rounds to the even 20
    Ui.Drive([](QWidget* modal) {
        auto* row = dynamic_cast<TEditColorLinkDialogExt*>(modal);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->FromValueEdit->text(), "11,00");
        EXPECT_EQ(row->ToValueEdit->text(), "21,00");
        EXPECT_EQ(row->MainColorPanel->Color(), 0);
        row->StateRadioGroup->button(3)->setChecked(true);
        row->OkBitBtn->click();
    });
    editor.AddBitBtn->click();
    ASSERT_EQ(editor.Table().Count, 3);
    EXPECT_EQ(editor.Table().Entry(2)->Kind, 3);
    EXPECT_EQ(Cell(editor.StringGrid, 3, 4), "Мигающий");
    // An accepted row moves the counters on from its own bounds: 11 to 21 gives 12 and 22.
    EXPECT_EQ(DLinkLst::NextRangeFrom, 12);
    EXPECT_EQ(DLinkLst::NextRangeTo, 22);

    // Edit in place through a double click on the grid.
    DtaToStr::SelectBodyRow(editor.StringGrid, 0);
    Ui.Drive([](QWidget* modal) {
        auto* row = dynamic_cast<TEditColorLinkDialogExt*>(modal);
        ASSERT_NE(row, nullptr);
        row->ToValueEdit->setText("5");
        row->OkBitBtn->click();
    });
    // Row 0 of the grid holds the titles, so grid row 1 is table row 0, the one selected above.
    // SelectBodyRow counts from the first row below the titles.
    emit editor.StringGrid->cellDoubleClicked(1, 0);
    EXPECT_EQ(editor.Table().Entry(0)->High, 5.0f);
    EXPECT_EQ(Cell(editor.StringGrid, 1, 1), "5,00");
}

TEST_F(ColorTableEditor, DeletingTheLastRowLeavesOneBlankRow)
{
    ColorStateEditorExt2::TValueToColorExt2Editor editor(nullptr, &Table);
    // The second click needs no new selection: after a deletion a remaining row is current again.
    editor.DelBitBtn->click();
    editor.DelBitBtn->click();
    EXPECT_EQ(editor.Table().Count, 0);
    // One title row and one blank row remain, so the row count of the grid is not the table's
    // count plus one when the table is empty. The buttons and the grid are disabled because there
    // is no row to act on.
    EXPECT_EQ(editor.StringGrid->rowCount(), 2);
    EXPECT_EQ(Cell(editor.StringGrid, 1, 4), "");
    EXPECT_FALSE(editor.EditBitBtn->isEnabled());
    EXPECT_FALSE(editor.DelBitBtn->isEnabled());
    EXPECT_FALSE(editor.StringGrid->isEnabled());
}

TEST_F(ColorTableEditor, ExportAndImportUseTheTablesFileForm)
{
    ColorStateEditorExt2::TValueToColorExt2Editor editor(nullptr, &Table);
    TableTest::PickAndClick(Ui, editor.ExportBitBtn, HostUi::TPick::SaveFile, Dir.Path("out.col"), "Экспорт данных...");
    // The count and two rows of 20 bytes, 44 bytes in all, with the bounds at full single
    // precision and not as the two decimals of the grid.
    const auto expected = TBytes()
                              .I32(2)
                              .F32(0)
                              .F32(10)
                              .I32(0x0000FF)
                              .I32(0x00FF00)
                              .U8(1)
                              .Zeros(3)
                              .F32(10)
                              .F32(19.5f)
                              .I32(0)
                              .I32(0xFFFFFF)
                              .U8(8)
                              .Zeros(3)
                              .Get();
    EXPECT_EQ(Dir.Read("out.col"), std::string(expected.begin(), expected.end()));

    // Importing replaces the rows and does not append: a file with a count of 0 empties the table,
    // and the import after it gives 2 rows.
    Dir.Write("none.col", TBytes().I32(0).Get());
    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("none.col"), "Импорт данных...");
    EXPECT_EQ(editor.Table().Count, 0);

    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("out.col"), "Импорт данных...");
    EXPECT_EQ(editor.Table().Count, 2);

    // A damaged file leaves the table empty and says nothing.
    TableTest::TBoxes boxes;
    // The count claims five rows but the data holds just one. Even that whole row is not kept, and
    // no box appears, unlike the text table editor, which keeps its old rows and reports the
    // fault.
    Dir.Write("bad.col", TBytes().I32(5).Zeros(20).Get());
    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("bad.col"), "Импорт данных...");
    EXPECT_EQ(editor.Table().Count, 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ColorTableEditor, ExecuteUsesTheRowDialogOfTheFlagAndCopiesBackOnOk)
{
    struct TCase {
        bool AllKinds;
        int Kinds;
    };
    for (const TCase c : {TCase{false, 4}, TCase{true, 7}}) {
        SCOPED_TRACE(c.AllKinds);
        // The handlers nest: the outer one runs inside the table editor and queues the inner one
        // just before the Add click that opens the row dialog. Queued in the other order, the
        // inner handler would be given the table editor.
        Ui.Drive([this, c](QWidget* modal) {
            auto* editor = dynamic_cast<TColorToIndexEditorExt*>(modal);
            ASSERT_NE(editor, nullptr);
            Ui.Drive([c](QWidget* rowModal) {
                auto* row = dynamic_cast<TEditColorLinkDialogExt*>(rowModal);
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(RadioTexts(row->StateRadioGroup).size(), c.Kinds);
                row->OkBitBtn->click();
            });
            editor->AddBitBtn->click();
            editor->OkBitBtn->click();
        });
        // Each pass leaves its new row in the fixture's table, 2 to 3 and then 3 to 4, so the
        // expected count is taken relative to the state before the pass.
        const int32_t before = Table.Count;
        EXPECT_TRUE(ClEdtExt::ExecuteColorTableEditor(nullptr, &Table, c.AllKinds));
        EXPECT_EQ(Table.Count, before + 1);
    }

    Ui.Drive([this](QWidget* modal) {
        auto* editor = dynamic_cast<TColorToIndexEditorExt*>(modal);
        ASSERT_NE(editor, nullptr);
        Ui.Drive([](QWidget* rowModal) {
            // The cast tells which dialog the editor opened, here the one with fourteen kinds. Its
            // row is cancelled, so Add appends nothing.
            auto* row = dynamic_cast<ColorStateItemExt2::TStateEditorExt2Dialog*>(rowModal);
            ASSERT_NE(row, nullptr);
            row->CancelBitBtn->click();
        });
        editor->AddBitBtn->click();
        editor->DelBitBtn->click();
        editor->CancelBitBtn->click();
    });
    // The deletion happened in the working copy, so after Cancel the caller still has the 4 rows
    // left by the loop.
    EXPECT_FALSE(ColorStateEditorExt2::ExecuteColorStateEditor(nullptr, &Table));
    EXPECT_EQ(Table.Count, 4);

    Ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TColorToIndexEditorExt*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->DelBitBtn->click();
        editor->OkBitBtn->click();
    });
    // The same deletion confirmed with OK does reach the caller.
    EXPECT_TRUE(ColorStateEditorExt2::ExecuteColorStateEditor(nullptr, &Table));
    EXPECT_EQ(Table.Count, 3);
}

}  // namespace
