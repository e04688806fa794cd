#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "scheme/frame/valuetables/DLinkLst.h"
#include "scheme/frame/valuetables/DtaToStr.h"
#include "scheme/frame/valuetables/ValueToBrushEditor.h"
#include "scheme/frame/valuetables/tests/TableDialogKit.h"
#include "testing/ByteBuilder.h"

namespace {

using FrameTest::TBytes;
using ValueToBrushEditor::TBrushStateItem;
using ValueToBrushEditor::TBrushStateList;
using ValueToBrushEditor::TValueToBrushParamsEditor;

TBrushStateItem Row(float lo, float hi, int32_t main, int32_t back, uint8_t kind, uint8_t style)
{
    return TBrushStateItem{lo, hi, main, back, kind, style, {0, 0}};
}

std::vector<uint8_t> Saved(const TBrushStateList& table)
{
    Stream::TMemoryStream m;
    EXPECT_TRUE(table.SaveToStream(&m));
    return m.Bytes();
}

QStringList Choices(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QString Cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// ---- the table ----------------------------------------------------------------------------

TEST(BrushStateList, StreamFormIsTheCountAndThe20ByteRows)
{
    TBrushStateList table;
    table.AddItem(Row(0, 10, 0x0000FF, 0x00FF00, 3, 6));
    table.AddItem(Row(-1.5f, 2, 0x123456, 0, 0, 0));
    const auto expected = TBytes()
                              .I32(2)
                              .F32(0)
                              .F32(10)
                              .I32(0x0000FF)
                              .I32(0x00FF00)
                              .U8(3)
                              .U8(6)
                              .Zeros(2)
                              .F32(-1.5f)
                              .F32(2)
                              .I32(0x123456)
                              .I32(0)
                              .U8(0)
                              .U8(0)
                              .Zeros(2)
                              .Get();
    EXPECT_EQ(Saved(table), expected);

    // The reserved bytes read are written back as they were; loading appends.
    const auto odd = TBytes().I32(1).F32(5).F32(6).I32(7).I32(8).U8(9).U8(1).U8(0xAB).U8(0xCD).Get();
    TBrushStateList back;
    back.AddItem(Row(1, 1, 1, 1, 1, 1));
    Stream::TMemoryStream in(odd);
    ASSERT_TRUE(back.LoadFromStream(&in));
    ASSERT_EQ(back.Count, 2);
    back.FreeAt(0);
    EXPECT_EQ(Saved(back), odd);
}

TEST(BrushStateList, DamagedStreamsAreRefused)
{
    const auto row = TBytes().F32(1).F32(2).I32(3).I32(4).U8(0).U8(0).Zeros(2).Get();
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Kept;
    };
    const TCase cases[] = {
        {"shorter than a count", TBytes().U8(1).U8(0).U8(0).Get(), 0},
        {"count beyond the data", TBytes().I32(3).Append(row).Append(row).Zeros(19).Get(), 2},
        {"negative count", TBytes().I32(-1).Append(row).Get(), 0},
        {"count beyond any sane table", TBytes().I32(0x40000000).Append(row).Get(), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBrushStateList table;
        Stream::TMemoryStream in(c.Bytes);
        EXPECT_FALSE(table.LoadFromStream(&in));
        EXPECT_EQ(table.Count, c.Kept);
    }
    TBrushStateList table;
    EXPECT_FALSE(table.LoadFromStream(nullptr));
    EXPECT_FALSE(table.SaveToStream(nullptr));
}

TEST(BrushStateList, LookupAndBrushStyleTakeTheFirstMatchingRow)
{
    TBrushStateList table;
    table.AddItem(Row(0, 10, 0x0000FF, 0x000001, 0, 2));
    table.AddItem(Row(5, 20, 0x00FF00, 0x000002, 3, 7));
    table.AddItem(Row(30, 25, 0xFF0000, 0x000003, 1, 4));
    struct TCase {
        float Value;
        bool Found;
        int32_t Main, Back;
        uint8_t Kind, Style;
    };
    // Not found: outputs untouched (-1, -1, 99) and the default style 5.
    const TCase cases[] = {
        {0, true, 0x0000FF, 1, 0, 2},     {10, true, 0x0000FF, 1, 0, 2},         {7, true, 0x0000FF, 1, 0, 2},
        {10.5f, true, 0x00FF00, 2, 3, 7}, {20, true, 0x00FF00, 2, 3, 7},         {-0.01f, false, -1, -1, 99, 5},
        {27, false, -1, -1, 99, 5},       {std::nanf(""), false, -1, -1, 99, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        int32_t main = -1, back = -1;
        uint8_t kind = 99;
        EXPECT_EQ(table.Lookup(c.Value, main, back, kind), c.Found);
        EXPECT_EQ(main, c.Main);
        EXPECT_EQ(back, c.Back);
        EXPECT_EQ(kind, c.Kind);
        EXPECT_EQ(table.GetBrushStyle(5, c.Value), c.Style);
    }
    TBrushStateList empty;
    int32_t main = -1, back = -1;
    uint8_t kind = 99;
    EXPECT_FALSE(empty.Lookup(0, main, back, kind));
    EXPECT_EQ(main, -1);
    EXPECT_EQ(empty.GetBrushStyle(6, 0), 6);
}

TEST(BrushStateList, ExchangeFileHoldsExactlyTheStreamForm)
{
    TableTest::TTempDir dir;
    TBrushStateList table;
    table.AddItem(Row(1, 2, 3, 4, 5, 6));
    ASSERT_TRUE(table.ExportToFile(dir.Path("t.brh")));
    const std::vector<uint8_t> expected = TBytes().I32(1).F32(1).F32(2).I32(3).I32(4).U8(5).U8(6).Zeros(2).Get();
    EXPECT_EQ(dir.Read("t.brh"), std::string(expected.begin(), expected.end()));

    TBrushStateList back;
    back.AddItem(Row(0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(back.ImportFromFile(dir.Path("t.brh")));
    EXPECT_EQ(back.Count, 2);
    EXPECT_FALSE(back.ImportFromFile(""));
    EXPECT_FALSE(back.ImportFromFile(dir.Path("missing.brh")));
    EXPECT_FALSE(table.ExportToFile(""));
    EXPECT_FALSE(table.ExportToFile(dir.Path("no/folder/t.brh")));
}

// ---- painted cells ------------------------------------------------------------------------

TEST(BrushCells, TextCellsTakeTheColoursOfTheirPlace)
{
    struct TCase {
        const char* Name;
        bool Title, Selected;
        Canvas::TColor Back, Expected;
    };
    const TCase cases[] = {
        {"title row", true, false, Canvas::clNone, 0xC0C0C0},
        {"selected", false, true, Canvas::clNone, 0x800000},
        {"plain", false, false, Canvas::clNone, 0xFFFFFF},
        {"own background, selected", false, true, 0x0000FF, 0x0000FF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bitmap::TBitmap picture(12, 7);
        ValueToBrushEditor::PaintTextCell(picture.Canvas(), 12, 7, "", c.Title, c.Selected, c.Back);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(picture.PixelColor(x, y), (x == 0 || y == 0) ? Canvas::clWhite : c.Expected)
                    << "pixel (" << x << ", " << y << ")";
    }
    // The text is drawn in the ink of its place, centred.
    Bitmap::TBitmap picture(60, 18);
    ValueToBrushEditor::PaintTextCell(picture.Canvas(), 60, 18, "WW", true, false);
    int green = 0, left = 60, right = -1;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 60; ++x)
            if (picture.PixelColor(x, y) == Canvas::clGreen) {
                ++green;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(green, 0);
    EXPECT_LE(std::abs(left - (59 - right)), 2);
}

TEST(BrushCells, ColourCellsAreWhiteFramedFillsInTheBrushStyle)
{
    static constexpr int w = 10, h = 12;
    auto paint = [](bool empty, uint8_t style) {
        auto picture = std::make_unique<Bitmap::TBitmap>(w, h);
        ValueToBrushEditor::PaintColourCell(picture->Canvas(), w, h, empty, 0x00FF00, style);
        return picture;
    };
    auto frameIsWhite = [](const Bitmap::TBitmap& p) {
        for (int x = 0; x < w; ++x)
            if (p.PixelColor(x, 0) != Canvas::clWhite || p.PixelColor(x, h - 1) != Canvas::clWhite)
                return false;
        for (int y = 0; y < h; ++y)
            if (p.PixelColor(0, y) != Canvas::clWhite || p.PixelColor(w - 1, y) != Canvas::clWhite)
                return false;
        return true;
    };
    auto countInside = [](const Bitmap::TBitmap& p, Canvas::TColor colour) {
        int n = 0;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                n += p.PixelColor(x, y) == colour;
        return n;
    };
    const int inside = (w - 2) * (h - 2);

    const auto solid = paint(false, 0);
    EXPECT_TRUE(frameIsWhite(*solid));
    EXPECT_EQ(countInside(*solid, 0x00FF00), inside);

    const auto clear = paint(false, 1);
    EXPECT_TRUE(frameIsWhite(*clear));
    EXPECT_EQ(countInside(*clear, Canvas::clWhite), inside);

    const auto empty = paint(true, 0);
    EXPECT_TRUE(frameIsWhite(*empty));
    EXPECT_EQ(countInside(*empty, Canvas::clWhite), inside);

    // Horizontal hatch: whole rows in the colour, one in every eight, white between.
    const auto hatch = paint(false, 2);
    EXPECT_TRUE(frameIsWhite(*hatch));
    EXPECT_EQ(countInside(*hatch, 0x00FF00) + countInside(*hatch, Canvas::clWhite), inside);
    int colouredRows = 0;
    for (int y = 1; y <= 8; ++y) {
        const Canvas::TColor first = hatch->PixelColor(1, y);
        for (int x = 1; x < w - 1; ++x)
            ASSERT_EQ(hatch->PixelColor(x, y), first) << "row " << y;
        colouredRows += first == 0x00FF00;
    }
    EXPECT_EQ(colouredRows, 1);
}

// ---- the editor ---------------------------------------------------------------------------

class BrushEditor : public testing::Test {
protected:
    void SetUp() override
    {
        Table.AddItem(Row(0, 10, 0x0000FF, 0x00FF00, 4, 6));
        Table.AddItem(Row(10.25f, 20, 0x000080, 0x808080, 3, 1));
    }
    TBrushStateList Table;
    TableTest::TTempDir Dir;
    ScriptedUi::TScript Ui;
};

TEST_F(BrushEditor, StateChoicesFollowTheMode)
{
    const QStringList four = {"Нормальный", "Скрытый", "Скрытый-мигающий", "Мигающий"};
    struct TCase {
        int32_t Mode;
        QStringList Names;
        std::vector<int> Codes;
    };
    const TCase cases[] = {
        {0, {"Нормальный", "Мигающий"}, {0, 3}},
        {1, four, {0, 1, 2, 3}},
        {2, four + QStringList{"Прозрачный", "Прозрачный-мигающий", "Прозрачный-Скрытый"}, {0, 1, 2, 3, 4, 5, 6}},
        {3, {}, {}},
        {-1, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        TValueToBrushParamsEditor editor(nullptr, c.Mode, nullptr);
        EXPECT_EQ(Choices(editor.StateComboBox), c.Names);
        for (int i = 0; i < editor.StateComboBox->count(); ++i)
            EXPECT_EQ(editor.StateComboBox->itemData(i).toInt(), c.Codes[static_cast<size_t>(i)]);
        EXPECT_EQ(Choices(editor.StyleComboBox),
                  (QStringList{"Сплошной", "Прозрачный", "Горизонтальный", "Вертикальный", "Диагонвль слева направо",
                               "Диагонвль справа налево", "Ортогональное пересечение", "Диагональное пересечение"}));
    }
}

TEST_F(BrushEditor, GridAndPanelShowTheRows)
{
    TValueToBrushParamsEditor editor(nullptr, 0, &Table);
    EXPECT_EQ(editor.windowTitle(), "Редактор соответствия значения и параметров кисти...");
    QTableWidget* grid = editor.StringGrid;
    EXPECT_EQ(Cell(grid, 0, 4), "Состояние");
    EXPECT_EQ(grid->columnWidth(2), 83);
    EXPECT_EQ(grid->columnWidth(4), 154);
    EXPECT_EQ(Cell(grid, 1, 0), "0,00");
    EXPECT_EQ(Cell(grid, 1, 4), "Прозрачный");
    EXPECT_EQ(Cell(grid, 2, 0), "10,25");
    EXPECT_EQ(Cell(grid, 2, 4), "Мигающий");

    // The current row is in the panel; its state 4 is not offered in mode 0.
    EXPECT_EQ(editor.FromValueEdit->text(), "0,00");
    EXPECT_EQ(editor.ToValueEdit->text(), "10,00");
    EXPECT_EQ(editor.MainColorPanel->Color(), 0x0000FF);
    EXPECT_EQ(editor.AddColorPanel->Color(), 0x00FF00);
    EXPECT_EQ(editor.StyleComboBox->currentIndex(), 6);
    EXPECT_EQ(editor.StateComboBox->currentText(), "Нормальный");

    DtaToStr::SelectBodyRow(grid, 1);
    EXPECT_EQ(editor.FromValueEdit->text(), "10,25");
    EXPECT_EQ(editor.StateComboBox->currentText(), "Мигающий");
    EXPECT_EQ(editor.StyleComboBox->currentIndex(), 1);

    // "Изменить..." on the first row stores the first choice's code.
    DtaToStr::SelectBodyRow(grid, 0);
    editor.EditBitBtn->click();
    EXPECT_EQ(editor.Table().Item(0)->Kind, 0);
    EXPECT_EQ(editor.Table().Item(0)->BrushStyle, 6);
    EXPECT_EQ(Cell(grid, 1, 4), "Нормальный");
}

TEST_F(BrushEditor, AddTakesThePanelAndMovesTheCounters)
{
    TValueToBrushParamsEditor editor(nullptr, 2, &Table);
    editor.FromValueEdit->setText(" 1,5 ");
    editor.ToValueEdit->setText("2,5");
    editor.MainColorPanel->SetColor(0x111111);
    editor.AddColorPanel->SetColor(0x222222);
    editor.StateComboBox->setCurrentIndex(5);
    editor.StyleComboBox->setCurrentIndex(7);
    editor.AddBitBtn->click();
    ASSERT_EQ(editor.Table().Count, 3);
    const TBrushStateItem& added = *editor.Table().Item(2);
    EXPECT_EQ(added.lo, 1.5f);
    EXPECT_EQ(added.hi, 2.5f);
    EXPECT_EQ(added.ElementColor, 0x111111);
    EXPECT_EQ(added.BackColor, 0x222222);
    EXPECT_EQ(added.Kind, 5);
    EXPECT_EQ(added.BrushStyle, 7);
    EXPECT_EQ(DLinkLst::NextRangeFrom, 3);
    EXPECT_EQ(DLinkLst::NextRangeTo, 3);
    EXPECT_EQ(Cell(editor.StringGrid, 3, 4), "Прозрачный-Мигающий");

    // A bound that is no number adds and changes nothing, silently.
    TableTest::TBoxes boxes;
    editor.ToValueEdit->setText("abc");
    editor.AddBitBtn->click();
    EXPECT_EQ(editor.Table().Count, 3);
    DtaToStr::SelectBodyRow(editor.StringGrid, 0);
    editor.ToValueEdit->setText("abc");
    editor.EditBitBtn->click();
    EXPECT_EQ(editor.Table().Item(0)->hi, 10.0f);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(BrushEditor, WithoutStateChoicesNothingIsAddedOrChanged)
{
    TValueToBrushParamsEditor editor(nullptr, 7, &Table);
    editor.FromValueEdit->setText("1");
    editor.ToValueEdit->setText("2");
    editor.AddBitBtn->click();
    editor.EditBitBtn->click();
    EXPECT_EQ(editor.Table().Count, 2);
    EXPECT_EQ(editor.Table().Item(0)->lo, 0.0f);
}

TEST_F(BrushEditor, ColourButtonsOpenThePickerAtThePanelsColour)
{
    TValueToBrushParamsEditor editor(nullptr, 0, &Table);
    Ui.Drive([](QWidget* modal) {
        auto* picker = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->currentColor(), QColor(0xFF, 0, 0));
        picker->setCurrentColor(QColor(0x11, 0x22, 0x33));
        QMetaObject::invokeMethod(picker, "accept");
    });
    editor.MainColorBtn->click();
    EXPECT_EQ(editor.MainColorPanel->Color(), 0x332211);

    Ui.Drive([](QWidget* modal) {
        auto* picker = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        picker->setCurrentColor(QColor(0x44, 0x55, 0x66));
        picker->reject();
    });
    editor.AddColorBtn->click();
    EXPECT_EQ(editor.AddColorPanel->Color(), 0x00FF00);

    // Only the buttons open it: a double click on a panel opens nothing here.
    QTest::mouseDClick(editor.MainColorPanel->Panel, Qt::LeftButton);
    EXPECT_EQ(Ui.Unanswered(), 0);
    EXPECT_EQ(editor.MainColorPanel->Color(), 0x332211);
}

TEST_F(BrushEditor, DeletingTheLastRowLeavesOneBlankRow)
{
    TValueToBrushParamsEditor editor(nullptr, 0, &Table);
    editor.DelBitBtn->click();
    editor.DelBitBtn->click();
    EXPECT_EQ(editor.Table().Count, 0);
    EXPECT_EQ(editor.StringGrid->rowCount(), 2);
    EXPECT_FALSE(editor.EditBitBtn->isEnabled());
    EXPECT_FALSE(editor.DelBitBtn->isEnabled());
}

TEST_F(BrushEditor, ExportAndImportThroughTheFileDialogs)
{
    TValueToBrushParamsEditor editor(nullptr, 0, &Table);
    TableTest::PickAndClick(Ui, editor.ExportBitBtn, HostUi::TPick::SaveFile, Dir.Path("out.brh"), "Экспорт данных...");
    const std::vector<uint8_t> saved = Saved(Table);
    EXPECT_EQ(Dir.Read("out.brh"), std::string(saved.begin(), saved.end()));

    // A file without rows still replaces the table.
    const auto none = TBytes().I32(0).Get();
    Dir.Write("none.brh", none);
    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("none.brh"), "Импорт данных...");
    EXPECT_EQ(editor.Table().Count, 0);
    EXPECT_FALSE(editor.EditBitBtn->isEnabled());

    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("out.brh"), "Импорт данных...");
    EXPECT_EQ(Saved(editor.Table()), Saved(Table));

    // A damaged file leaves the rows read until then.
    Dir.Write("cut.brh", TBytes().I32(2).F32(1).F32(2).I32(3).I32(4).U8(0).U8(0).Zeros(2).Zeros(5).Get());
    TableTest::PickAndClick(Ui, editor.ImportBitBtn, HostUi::TPick::OpenFile, Dir.Path("cut.brh"), "Импорт данных...");
    EXPECT_EQ(editor.Table().Count, 1);
}

TEST_F(BrushEditor, AcceptReplacesTheCallersRowsAndCancelLeavesThem)
{
    Ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TValueToBrushParamsEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->DelBitBtn->click();
        editor->CancelBitBtn->click();
    });
    EXPECT_FALSE(ValueToBrushEditor::ExecuteBrushTableEditor(nullptr, 0, &Table));
    EXPECT_EQ(Table.Count, 2);

    Ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TValueToBrushParamsEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->OkBitBtn->text(), "Принять");
        editor->DelBitBtn->click();
        editor->OkBitBtn->click();
    });
    EXPECT_TRUE(ValueToBrushEditor::ExecuteBrushTableEditor(nullptr, 0, &Table));
    ASSERT_EQ(Table.Count, 1);
    EXPECT_EQ(Table.Item(0)->lo, 10.25f);
}

}  // namespace
