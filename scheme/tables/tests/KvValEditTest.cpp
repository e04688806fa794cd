// The key/value grid: its lines and the cells they give, the grid's messages, the row count
// that follows the lines, and the display-only in-place editor with its ellipsis button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "scheme/tables/KvValEdit.h"

namespace {

using namespace KvValEdit;

TEST(ValueListGrid, LinesGiveTheCellsBelowTheTitleRow)
{
    TKVValueListEditor grid;
    EXPECT_EQ(grid.RowCount(), 2) << "a title row and one empty data row";
    EXPECT_EQ(grid.Cells(0, 0), "Key");
    grid.InsertRow("A", "1", true);
    grid.InsertRow("B", "2", true);
    grid.InsertRow("A", "3", true);  // duplicate keys are allowed without keyUnique
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(0, 2), "B");
    EXPECT_EQ(grid.Cells(1, 2), "2");
    grid.SetValue("A", "x");
    EXPECT_EQ(grid.Cells(1, 1), "x") << "the first line with the key";
    EXPECT_EQ(grid.Cells(1, 3), "3");
    grid.SetValue("C", "new");
    EXPECT_EQ(grid.LineCount(), 4) << "a missing key appends a line";
    grid.SetDisplayOptions(0);
    EXPECT_EQ(grid.Cells(0, 0), "A") << "without titles the lines start at row 0";
    EXPECT_EQ(grid.RowCount(), 4);
    grid.ClearStrings();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Cells(1, 0), "");
}

TEST(ValueListGrid, RaisesThePlatformMessages)
{
    TKVValueListEditor grid;
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const EGridError& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { grid.InsertRow("a=b", "", true); }), "Key may not contain equals sign (\"=\")");
    grid.SetKeyOptions(keyUnique);
    grid.InsertRow("K", "", true);
    EXPECT_EQ(message([&] { grid.InsertRow("K", "", true); }), "A key with the name of \"K\" already exists");
    EXPECT_EQ(message([&] { grid.ItemProps("Z"); }), "Key \"Z\" not found");
    EXPECT_EQ(message([&] { grid.SetOptions(goColMoving); }), "goColMoving is not a supported option");
    EXPECT_EQ(message([&] { grid.SetFixedCols(2); }), "Fixed column count must be less than column count");
    EXPECT_EQ(grid.LineCount(), 1);
}

TEST(ValueListGrid, EditStylesFollowTheLineOptions)
{
    TKVValueListEditor grid;
    grid.InsertRow("plain", "", true);
    grid.InsertRow("none", "", true);
    grid.InsertRow("dots", "", true);
    grid.InsertRow("pick", "", true);
    grid.ItemProps("none");  // a new item property has esNone
    grid.ItemProps("dots").EditStyle = esEllipsis;
    grid.ItemProps("pick").EditStyle = esSimple;
    grid.OnGetPickList = [](const std::string& key, std::vector<std::string>& values) {
        if (key == "pick")
            values.push_back("x");
    };
    EXPECT_EQ(grid.EditStyleOf(0, 3), esSimple) << "the key column";
    EXPECT_EQ(grid.EditStyleOf(1, 1), esSimple);
    EXPECT_EQ(grid.EditStyleOf(1, 2), esNone);
    EXPECT_EQ(grid.EditStyleOf(1, 3), esEllipsis);
    EXPECT_EQ(grid.EditStyleOf(1, 4), esPickList);
}

// A shown grid with lines "a" (esNone) and "b" (esEllipsis), the editor on a line.
class GridEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window.resize(320, 200);
        Grid = new TKVValueListEditor(&Window);
        Grid->setGeometry(0, 0, 300, 150);
        Grid->InsertRow("a", "first", true);
        Grid->InsertRow("b", "second", true);
        Grid->ItemProps("a").EditStyle = esNone;
        Grid->ItemProps("b").EditStyle = esEllipsis;
        Grid->OnEditButtonClick = [this] { ++Clicks; };
        Grid->OnSelectCell = [this](int32_t, int32_t row, bool&) { Selected.push_back(row); };
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    TKVInplaceEdit* EditorOn(int32_t row)
    {
        Grid->SelectCell(1, row);
        TKVInplaceEdit* e = Grid->InplaceEditor();
        return e && e->isVisible() ? e : nullptr;
    }
    QWidget Window;
    TKVValueListEditor* Grid = nullptr;
    int Clicks = 0;
    std::vector<int32_t> Selected;
};

TEST_F(GridEditor, EllipsisButtonFiresOncePerPressAndReleaseOverIt)
{
    TKVInplaceEdit* e = EditorOn(2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Caption(), "second");
    const QPoint button = e->ButtonRect().center();
    QTest::mouseClick(e, Qt::LeftButton, {}, button);
    EXPECT_EQ(Clicks, 1);
    // Pressed over the button, released outside it: nothing.
    QTest::mousePress(e, Qt::LeftButton, {}, button);
    EXPECT_TRUE(e->ButtonPressed());
    QTest::mouseMove(e, QPoint(2, 2));
    QTest::mouseRelease(e, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(Clicks, 1);
    // Ctrl+Enter is the keyboard's press of the button; Enter alone does nothing.
    QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(Clicks, 2);
}

TEST_F(GridEditor, EditorTextAreaAndANoneButtonStripIgnoreTheMouse)
{
    TKVInplaceEdit* e = EditorOn(1);
    ASSERT_NE(e, nullptr);
    const size_t selections = Selected.size();
    QTest::mouseClick(e, Qt::LeftButton, {}, e->ButtonRect().center());
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, e->height() / 2));
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(Selected.size(), selections) << "the clicks never reached the grid";
}

TEST_F(GridEditor, EditorFollowsTheCellTextAndTheCanShowEvent)
{
    TKVInplaceEdit* e = EditorOn(2);
    ASSERT_NE(e, nullptr);
    Grid->SetValue("b", "changed");
    EXPECT_EQ(e->Caption(), "changed") << "a change of the lines makes the editor re-read its cell";
    EXPECT_EQ(Grid->EditorRow(), 2);
    Grid->OnCanShowEditor = [](int32_t, int32_t row, bool& can) { can = row != 2; };
    Grid->InvalidateEditor();
    EXPECT_FALSE(e->isVisible());
    EXPECT_NE(EditorOn(1), nullptr);
    // A click on a key cell makes the row's value cell current.
    const Canvas::TRect key = Grid->CellRect(0, 2);
    QTest::mouseClick(Grid, Qt::LeftButton, {}, QPoint(key.Left + 3, key.Top + 3));
    EXPECT_EQ(Grid->Row(), 2);
    EXPECT_EQ(Grid->Col(), 1);
}

TEST(ValueListGridPicture, PaintsCellsThroughTheDrawEventAndTheEditorOverThem)
{
    TKVValueListEditor grid;
    grid.resize(200, 60);
    grid.SetDefaultDrawing(false);
    grid.InsertRow("k", "v", true);
    std::vector<std::pair<int32_t, int32_t>> drawn;
    grid.OnDrawCell = [&](int32_t col, int32_t row, const Canvas::TRect& r, TGridDrawState state, Canvas::TCanvas& c) {
        drawn.emplace_back(col, row);
        c.Brush = Canvas::TBrush{(state & gdFixed) ? 0x0000FF : 0x00FF00, Canvas::TBrushStyle::Solid};
        c.FillRect(r);
    };
    const Bitmap::TBitmap picture = grid.Picture();
    EXPECT_EQ(drawn.size(), 4u);
    const Canvas::TRect title = grid.CellRect(1, 0);
    const Canvas::TRect value = grid.CellRect(1, 1);
    EXPECT_EQ(picture.PixelColor(title.Left + 2, title.Top + 2), 0x0000FF);
    EXPECT_EQ(picture.PixelColor(value.Left + 2, value.Top + 2), 0x00FF00);
    EXPECT_EQ(value.Top, title.Bottom + 1) << "one grid line between the rows";
    grid.SetGridLineWidth(3);
    EXPECT_EQ(grid.CellRect(1, 1).Top, title.Bottom + 3);
}

}  // namespace
