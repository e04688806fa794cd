// The key/value grid: its lines and the cells they give, the grid's messages, the row count
// that follows the lines, the display-only in-place editor with its ellipsis button and pick
// list, column sizing with the mouse, the horizontal scroll bar, the key options and the
// validation on leaving the grid, driven with real mouse and key events offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "core/MsgBoxes.h"
#include "scheme/tables/KvValEdit.h"

namespace {

using namespace KvValEdit;

TEST(ValueListGrid, LinesGiveTheCellsBelowTheTitleRow)
{
    TKVValueListEditor grid;
    // A grid without lines still has one data row, so there is a cell for the cursor to stand on.
    EXPECT_EQ(grid.RowCount(), 2) << "a title row and one empty data row";
    EXPECT_EQ(grid.Cells(0, 0), "Key");
    grid.InsertRow("A", "1", true);
    grid.InsertRow("B", "2", true);
    grid.InsertRow("A", "3", true);  // duplicate keys are allowed without keyUnique
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(0, 2), "B");
    EXPECT_EQ(grid.Cells(1, 2), "2");
    // Two lines have the key A. The value goes to the first of them, and the third data row keeps
    // its "3".
    grid.SetValue("A", "x");
    EXPECT_EQ(grid.Cells(1, 1), "x") << "the first line with the key";
    EXPECT_EQ(grid.Cells(1, 3), "3");
    grid.SetValue("C", "new");
    EXPECT_EQ(grid.LineCount(), 4) << "a missing key appends a line";
    grid.SetDisplayOptions(0);
    EXPECT_EQ(grid.Cells(0, 0), "A") << "without titles the lines start at row 0";
    EXPECT_EQ(grid.RowCount(), 4);
    grid.ClearStrings();
    // The data row that stays when the lines are gone has no line behind it, so reading its cell
    // must give an empty text instead of reaching into the empty list.
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Cells(1, 0), "");
}

TEST(ValueListGrid, RaisesThePlatformMessages)
{
    TKVValueListEditor grid;
    // Runs a call and returns the text of its EGridError, so a text can be compared in one line. A
    // call that throws nothing gives "no exception" and shows up as a plain mismatch; an exception
    // of another type is not caught here and fails the test.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const EGridError& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { grid.InsertRow("a=b", "", true); }), "Key may not contain equals sign (\"=\")");
    // Unique keys are demanded from here on, so the first K goes in and the second is refused.
    grid.SetKeyOptions(keyUnique);
    grid.InsertRow("K", "", true);
    EXPECT_EQ(message([&] { grid.InsertRow("K", "", true); }), "A key with the name of \"K\" already exists");
    // Asking for the properties of a key that no line has raises an error and creates nothing.
    EXPECT_EQ(message([&] { grid.ItemProps("Z"); }), "Key \"Z\" not found");
    EXPECT_EQ(message([&] { grid.SetOptions(goColMoving); }), "goColMoving is not a supported option");
    // The grid has two columns and at least one has to stay movable, so 2 is refused.
    EXPECT_EQ(message([&] { grid.SetFixedCols(2); }), "Fixed column count must be less than column count");
    // Only the first K was stored: the refused inserts left no half-made line behind.
    EXPECT_EQ(grid.LineCount(), 1);
}

TEST(ValueListGrid, EditStylesFollowTheLineOptions)
{
    TKVValueListEditor grid;
    grid.InsertRow("plain", "", true);
    grid.InsertRow("none", "", true);
    grid.InsertRow("dots", "", true);
    grid.InsertRow("pick", "", true);
    // The call is made for its side effect. It creates the line's property object, and from then
    // on the line has esNone, while "plain", whose properties nobody asked for, stays esSimple.
    grid.ItemProps("none");  // a new item property has esNone
    grid.ItemProps("dots").EditStyle = esEllipsis;
    // The line itself asks for no list. Its style becomes esPickList in the last check because the
    // event below supplies a value for this key.
    grid.ItemProps("pick").EditStyle = esSimple;
    grid.OnGetPickList = [](const std::string& key, std::vector<std::string>& values) {
        if (key == "pick")
            values.push_back("x");
    };
    // Row 3 holds "dots", whose value cell has an ellipsis. A line's style applies to its value
    // column and leaves the key cell simple.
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
        // The window is the grid's Qt parent and deletes it, so the tests must not delete the grid
        // themselves.
        Grid = new TKVValueListEditor(&Window);
        Grid->setGeometry(0, 0, 300, 150);
        Grid->InsertRow("a", "first", true);
        Grid->InsertRow("b", "second", true);
        Grid->ItemProps("a").EditStyle = esNone;
        Grid->ItemProps("b").EditStyle = esEllipsis;
        Grid->OnEditButtonClick = [this] { ++Clicks; };
        // Notes the row of each selection, which lets a test see whether a click got through to
        // the grid.
        Grid->OnSelectCell = [this](int32_t, int32_t row, bool&) { Selected.push_back(row); };
        Window.show();
        // The tests ask isVisible and send mouse events, and both need a window that is really on
        // the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    // Makes the value cell of a row current and returns the editor, or null when it is not shown
    // there. Rows count the title, so 1 is line "a" and 2 is line "b".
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
    // The point is in the editor's own coordinates, as the events below are sent to the editor and
    // not to the grid.
    const QPoint button = e->ButtonRect().center();
    QTest::mouseClick(e, Qt::LeftButton, {}, button);
    EXPECT_EQ(Clicks, 1);
    // Pressed over the button, released outside it: nothing.
    QTest::mousePress(e, Qt::LeftButton, {}, button);
    // The press is remembered until the release. What decides about the click is where the button
    // is let go, and that is outside here.
    EXPECT_TRUE(e->ButtonPressed());
    QTest::mouseMove(e, QPoint(2, 2));
    QTest::mouseRelease(e, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(Clicks, 1);
    // Ctrl+Enter is the keyboard's press of the button; Enter alone does nothing.
    QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Return);
    // One click from the mouse and one from Ctrl+Enter; the plain Enter that follows adds none.
    EXPECT_EQ(Clicks, 2);
}

TEST_F(GridEditor, EditorTextAreaAndANoneButtonStripIgnoreTheMouse)
{
    TKVInplaceEdit* e = EditorOn(1);
    ASSERT_NE(e, nullptr);
    // Counted after EditorOn, which makes a selection of its own.
    const size_t selections = Selected.size();
    // ButtonRect gives a place even for a line with esNone. A click there must neither fire the
    // button event nor fall through to the cell underneath.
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
    // The handler answers through the reference it is given: row 2 may no longer show the editor,
    // the other rows may.
    Grid->OnCanShowEditor = [](int32_t, int32_t row, bool& can) { can = row != 2; };
    // The current cell has not changed, so the grid has to be told to ask the event again. The
    // answer for row 2 is now no, and the editor disappears.
    Grid->InvalidateEditor();
    EXPECT_FALSE(e->isVisible());
    EXPECT_NE(EditorOn(1), nullptr);
    // A click on a key cell makes the row's value cell current.
    const Canvas::TRect key = Grid->CellRect(0, 2);
    // Row 1 is current at this moment, so row 2 below can come only from the click. Three pixels
    // in from the corner keeps the point clear of the grid lines.
    QTest::mouseClick(Grid, Qt::LeftButton, {}, QPoint(key.Left + 3, key.Top + 3));
    EXPECT_EQ(Grid->Row(), 2);
    EXPECT_EQ(Grid->Col(), 1);
}

TEST(ValueListGridPicture, PaintsCellsThroughTheDrawEventAndTheEditorOverThem)
{
    TKVValueListEditor grid;
    grid.resize(200, 60);
    // With default drawing off, the cells get their colours from the handler alone.
    grid.SetDefaultDrawing(false);
    grid.InsertRow("k", "v", true);
    std::vector<std::pair<int32_t, int32_t>> drawn;
    // The title row arrives with gdFixed in its state and the data row without it, which is what
    // the two fill colours tell apart.
    grid.OnDrawCell = [&](int32_t col, int32_t row, const Canvas::TRect& r, TGridDrawState state, Canvas::TCanvas& c) {
        drawn.emplace_back(col, row);
        c.Brush = Canvas::TBrush{(state & gdFixed) ? 0x0000FF : 0x00FF00, Canvas::TBrushStyle::Solid};
        c.FillRect(r);
    };
    const Bitmap::TBitmap picture = grid.Picture();
    // Two columns by two rows, each cell drawn once. The grid is not shown, so no paint event of
    // the window system adds to the count.
    EXPECT_EQ(drawn.size(), 4u);
    const Canvas::TRect title = grid.CellRect(1, 0);
    const Canvas::TRect value = grid.CellRect(1, 1);
    EXPECT_EQ(picture.PixelColor(title.Left + 2, title.Top + 2), 0x0000FF);
    EXPECT_EQ(picture.PixelColor(value.Left + 2, value.Top + 2), 0x00FF00);
    // Bottom is the first pixel below the cell, so the next row starts there plus the width of the
    // line. With a width of 3 the distance grows to 3.
    EXPECT_EQ(value.Top, title.Bottom + 1) << "one grid line between the rows";
    grid.SetGridLineWidth(3);
    EXPECT_EQ(grid.CellRect(1, 1).Top, title.Bottom + 3);
}

TEST(ValueListGrid, AutoColResizeGivesTheValueColumnTheRestOfTheWidth)
{
    QWidget window;
    auto* shown = new TKVValueListEditor(&window);
    TKVValueListEditor& grid = *shown;
    // Without scroll bars the client width depends on the grid's size alone, and the sums below
    // hold.
    grid.SetScrollBars(ssNone);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    grid.resize(300, 100);
    const int32_t room = grid.ClientWidth();
    EXPECT_EQ(grid.ColWidth(0), 150);
    // The 1 is the line between the two columns. With a room of 298 the value column gets 298 -
    // 150 - 1 = 147.
    EXPECT_EQ(grid.ColWidth(1), room - 150 - 1);
    grid.SetColWidth(0, 100);
    EXPECT_EQ(grid.ColWidth(1), room - 100 - 1) << "sizing the key column resizes the value column";
    grid.SetColWidth(0, 500);
    // 500 does not fit, so the key column falls back to half the room: of 298 that is 149, and the
    // value column gets the remaining 148.
    EXPECT_EQ(grid.ColWidth(0), room / 2) << "a key column wider than the grid is halved";
    EXPECT_EQ(grid.ColWidth(1), room - room / 2 - 1);
    grid.SetDisplayOptions(doColumnTitles);
    // Automatic sizing was switched off just above, or this width would be overwritten at once.
    grid.SetColWidth(1, 40);
    grid.resize(400, 100);
    EXPECT_EQ(grid.ColWidth(1), 40) << "without doAutoColResize the widths stay";
    grid.SetDisplayOptions(doColumnTitles | doAutoColResize);
    // The key column still has the half it got in the narrower grid, so the value column takes
    // what the new client width leaves beside it.
    EXPECT_EQ(grid.ColWidth(1), grid.ClientWidth() - room / 2 - 1) << "switching it on fits the columns at once";
}

// A shown grid of 300 x 150 with a title row and two lines, columns 100 and 100 wide.
class GridMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window.resize(320, 200);
        Grid = new TKVValueListEditor(&Window);
        Grid->setGeometry(0, 0, 300, 150);
        // Leaves out doAutoColResize, and has to come before the widths: with it on, sizing the
        // key column would also change the value column.
        Grid->SetDisplayOptions(doColumnTitles);
        Grid->SetColWidth(0, 100);
        Grid->SetColWidth(1, 100);
        Grid->InsertRow("a", "first", true);
        Grid->InsertRow("b", "second", true);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    // Presses at the x of a line in row `row`, drags by dx and releases.
    void Drag(int32_t x, int32_t row, int32_t dx)
    {
        // Only the height comes from the row; x is used as given. So the same column line can be
        // grabbed in the title row or in a data row.
        const Canvas::TRect cell = Grid->CellRect(0, row);
        const int32_t y = (cell.Top + cell.Bottom) / 2;
        QTest::mousePress(Grid, Qt::LeftButton, {}, QPoint(x, y));
        // Built by hand so that the event says the left button is held. For a move the button that
        // caused the event is none, while the set of held buttons contains the left one.
        QMouseEvent move(QEvent::MouseMove, QPointF(x + dx, y), Grid->mapToGlobal(QPointF(x + dx, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the grid has handled the move, so the release below finds the
        // drag already at its new place.
        QApplication::sendEvent(Grid, &move);
        QTest::mouseRelease(Grid, Qt::LeftButton, {}, QPoint(x + dx, y));
    }
    QWidget Window;
    TKVValueListEditor* Grid = nullptr;
};

TEST_F(GridMouse, DraggingATitleLineSizesTheColumn)
{
    struct Case {
        const char* name;
        TDisplayOptions display;
        bool colSizing;
        int32_t fixedCols;
        int32_t col;   // whose right line is dragged
        int32_t row;   // where
        // A grab of 0 is exactly on the right edge of the cell. The cases reach from 3 pixels left
        // of it to 2 pixels right of it.
        int32_t grab;  // offset from the line
        int32_t width0, width1;
    };
    // Each drag goes 40 to the right. A case either adds 40 to the width of the one dragged column
    // or leaves both at 100.
    const Case cases[] = {
        {"key column wider", doColumnTitles, true, 0, 0, 0, 0, 140, 100},
        {"grabbed 3 pixels left of the line", doColumnTitles, true, 0, 0, 0, -3, 140, 100},
        {"value column", doColumnTitles, true, 0, 1, 0, 1, 100, 140},
        {"fixed key column", doColumnTitles, true, 1, 0, 0, 0, 140, 100},
        {"fixed key column, grabbed right of its line", doColumnTitles, true, 1, 0, 0, 2, 140, 100},
        {"a data row's line sizes nothing", doColumnTitles, true, 0, 0, 1, 0, 100, 100},
        {"without goColSizing", doColumnTitles, false, 0, 0, 0, 0, 100, 100},
        {"doKeyColFixed keeps the key column", doColumnTitles | doKeyColFixed, true, 0, 0, 0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one grid, so options, fixed columns and widths are set anew each time.
        // The widths come last, after the display options that could change them.
        Grid->SetDisplayOptions(c.display);
        Grid->SetFixedCols(c.fixedCols);
        // Sets or clears the one flag and leaves the other options as they are.
        Grid->SetOptions(c.colSizing ? Grid->Options() | goColSizing : Grid->Options() & ~goColSizing);
        Grid->SetColWidth(0, 100);
        Grid->SetColWidth(1, 100);
        // What counts is the distance moved and not where the mouse ends. Grabbed at -3 and let go
        // at +37, the column still grows by 40, from 100 to 140.
        Drag(Grid->CellRect(c.col, 0).Right + c.grab, c.row, 40);
        EXPECT_EQ(Grid->ColWidth(0), c.width0);
        EXPECT_EQ(Grid->ColWidth(1), c.width1);
        // -1 means that no column is being sized; a drag must not stay active after the release.
        EXPECT_EQ(Grid->SizingCol(), -1);
    }
    // While the button is held the width stays and a line shows where it will go.
    Grid->SetFixedCols(0);
    // The last case ended with the key column held fixed, so the plain state is set up again
    // before the drag is looked at step by step.
    Grid->SetOptions(Grid->Options() | goColSizing);
    Grid->SetDisplayOptions(doColumnTitles);
    Grid->SetColWidth(0, 100);
    const int32_t line = Grid->CellRect(0, 0).Right;
    // y = 5 lies in the title row, where a column line can be grabbed.
    QTest::mousePress(Grid, Qt::LeftButton, {}, QPoint(line, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(line + 60, 5), Grid->mapToGlobal(QPointF(line + 60, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Grid, &move);
    EXPECT_EQ(Grid->SizingCol(), 0);
    // The new width is applied on release. Until then the column is untouched, and only the
    // marking line moves.
    EXPECT_EQ(Grid->ColWidth(0), 100);
    const Bitmap::TBitmap picture = Grid->Picture();
    // Looked for in the second data row to show that the line runs down over the cells and is not
    // confined to the title.
    EXPECT_EQ(picture.PixelColor(line + 60, Grid->CellRect(1, 2).Top + 3), Canvas::clBlack);
    // Dragged back past the column's left edge: the column keeps a width of at least 2.
    QTest::mouseRelease(Grid, Qt::LeftButton, {}, QPoint(line + 60, 5));
    // 100 + 60: the release at the same place applies what the line was showing.
    EXPECT_EQ(Grid->ColWidth(0), 160);
    // 160 - 400 gives -240. Such a size is dropped whole and not raised to the minimum, so the
    // column stays at 160.
    Drag(Grid->CellRect(0, 0).Right, 0, -400);
    EXPECT_EQ(Grid->ColWidth(0), 160) << "a size of 1 or less is not taken";
}

TEST_F(GridMouse, HorizontalScrollBarShowsTheColumnsThatDoNotFit)
{
    Grid->SetScrollBars(ssVertical);
    // 100 + 400 is more than the grid's 300, so from here on there is something to scroll.
    Grid->SetColWidth(1, 400);
    EXPECT_FALSE(Grid->HorzScrollBar()->isVisible()) << "ssVertical has no horizontal bar";
    Grid->SetScrollBars(ssHorizontal);
    QScrollBar* bar = Grid->HorzScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar counts columns and not pixels: with two columns its positions are 0 and 1.
    EXPECT_EQ(bar->maximum(), 1);
    // The 2 is the frame, one pixel at the top and one at the bottom, which is also why the first
    // cell starts at x = 1.
    EXPECT_EQ(Grid->ClientHeight(), 150 - 2 - bar->height()) << "the bar takes its height from the cells";
    EXPECT_EQ(Grid->CellRect(0, 1).Left, 1);
    // A click on the bar's right arrow scrolls one column.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
    EXPECT_EQ(Grid->LeftCol(), 1);
    const Canvas::TRect value = Grid->CellRect(1, 1);
    EXPECT_EQ(value.Left, 1) << "the value column now starts at the left edge";
    // A column scrolled out on the left gets a rectangle that ends at 0, before the first visible
    // pixel, so it can't overlap the column now standing there.
    EXPECT_EQ(Grid->CellRect(0, 1).Right, 0) << "the key column is scrolled out";
    // Starting from -1 shows that MouseToCell filled in both numbers. x = 5 would be the key
    // column without scrolling and is the value column now.
    int32_t col = -1, row = -1;
    ASSERT_TRUE(Grid->MouseToCell(5, value.Top + 3, col, row));
    EXPECT_EQ(col, 1);
    // The columns fit again: the bar goes and the grid shows from the first column.
    Grid->SetColWidth(1, 100);
    EXPECT_FALSE(bar->isVisible());
    // Had LeftCol stayed at 1, the key column would be out of reach, as the bar that could bring
    // it back is hidden.
    EXPECT_EQ(Grid->LeftCol(), 0);
    // A fixed key column never scrolls, so a wide value column gets no bar.
    Grid->SetFixedCols(1);
    Grid->SetColWidth(1, 400);
    EXPECT_FALSE(bar->isVisible());
}

// With goRowMoving a row is dragged by its cell in the fixed key column: a line shows where
// it will go, the line moves with its options on release, the current row stays on its line
// and OnRowMoved gets the two rows. Columns never move: goColMoving is refused and a title
// dragged over the other title leaves both where they are.
TEST_F(GridMouse, AFixedKeyCellDragsItsRowAndNoColumnMoves)
{
    Grid->InsertRow("c", "third", true);
    Grid->InsertRow("d", "fourth", true);
    // The fixed key column is the handle for dragging rows; without it there would be no cell to
    // take a row by.
    Grid->SetFixedCols(1);
    // Marks line "a" so that the checks below can see its options travel with it.
    Grid->ItemProps("a").ReadOnly = true;
    std::vector<std::pair<int32_t, int32_t>> moved;
    Grid->OnRowMoved = [&moved](int32_t from, int32_t to) { moved.emplace_back(from, to); };
    // Joins the keys in line order, so the order after a drag is compared as one word such as
    // "bcad".
    auto keys = [this] {
        std::string k;
        for (int32_t i = 0; i < Grid->LineCount(); ++i)
            k += Grid->Key(i);
        return k;
    };
    // Works the centre out from the present cell rectangle on each call, because scrolling and
    // changes of the fixed column shift the cells.
    auto centre = [this](int32_t col, int32_t row) {
        const Canvas::TRect r = Grid->CellRect(col, row);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    auto moveTo = [this](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), Grid->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(Grid, &move);
    };
    // Presses at the cell (col, row), moves to y and releases there.
    auto drag = [&](int32_t col, int32_t row, int32_t y) {
        const QPoint from = centre(col, row);
        QTest::mousePress(Grid, Qt::LeftButton, {}, from);
        moveTo(QPoint(from.x(), y));
        QTest::mouseRelease(Grid, Qt::LeftButton, {}, QPoint(from.x(), y));
    };
    // Line "a" is made current so that the drags can show whether the cursor stays with its line.
    Grid->SelectCell(1, 1);

    // moved is what OnRowMoved should report, as from and to rows. It is empty when nothing moved,
    // so a drag without effect must not raise the event either.
    struct Case {
        const char* name;
        bool rowMoving;
        int32_t col, row, toRow;
        const char* keys;
        std::vector<std::pair<int32_t, int32_t>> moved;
        int32_t current;  // the current row after the drag
    };
    // The cases build on each other and can't be reordered. "abcd" with row 1 dropped on row 3
    // gives "bcad", and the current line "a" goes along to row 3. Then row 4, "d", dropped on row
    // 2 gives "bdca" and pushes "a" down to row 4. In the last case the press in a value cell
    // selects row 1 and starts no move.
    const Case cases[] = {
        {"without goRowMoving nothing moves", false, 0, 1, 3, "abcd", {}, 1},
        {"down: the line goes below the row it is dropped on", true, 0, 1, 3, "bcad", {{1, 3}}, 3},
        {"up, the current line moving down with the others", true, 0, 4, 2, "bdca", {{4, 2}}, 4},
        {"dropped on its own row", true, 0, 2, 2, "bdca", {}, 4},
        {"a value cell is no handle", true, 1, 1, 4, "bdca", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid->SetOptions(c.rowMoving ? Grid->Options() | goRowMoving : Grid->Options() & ~goRowMoving);
        moved.clear();
        // The height is taken before the press, while the rows still stand in their old order.
        drag(c.col, c.row, centre(0, c.toRow).y());
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(Grid->Row(), c.current);
        // -1 means that no row is being dragged, whether or not the drag had an effect.
        EXPECT_EQ(Grid->MovingRow(), -1);
    }
    // "a" took its options and its value along.
    EXPECT_EQ(Grid->Cells(1, 4), "first");
    EXPECT_TRUE(Grid->ReadOnlyRow(4));
    // Row 1 is where "a" started. Had the option stayed with the row number instead of the line,
    // it would still be set here.
    EXPECT_FALSE(Grid->ReadOnlyRow(1));

    // While the button is held the line marks the place: below the target row going down.
    Grid->SetOptions(Grid->Options() | goRowMoving);
    QTest::mousePress(Grid, Qt::LeftButton, {}, centre(0, 1));
    // The order is "bdca" now. Row 1 is held and the mouse stands over row 3, but nothing has been
    // moved yet.
    moveTo(QPoint(centre(0, 1).x(), centre(0, 3).y()));
    EXPECT_EQ(Grid->MovingRow(), 1);
    EXPECT_EQ(Grid->MovePos(), 3);
    const Bitmap::TBitmap picture = Grid->Picture();
    // Going down, the mark is at the bottom of the target row. The same spot under row 2 is
    // checked too, so that an ordinary grid line can't pass for the mark.
    EXPECT_EQ(picture.PixelColor(centre(1, 3).x(), Grid->CellRect(1, 3).Bottom), Canvas::clBlack);
    EXPECT_NE(picture.PixelColor(centre(1, 2).x(), Grid->CellRect(1, 2).Bottom), Canvas::clBlack);
    QTest::mouseRelease(Grid, Qt::LeftButton, {}, QPoint(centre(0, 1).x(), centre(0, 3).y()));
    // "b" left row 1 and landed below "c" in row 3: "bdca" became "dcba".
    EXPECT_EQ(keys(), "dcba");

    // Below the rows shown the place is the last row shown, then the grid scrolls a row per
    // move.
    for (const char* k : {"e", "f", "g", "h", "i", "j"})
        Grid->InsertRow(k, "", true);
    ASSERT_EQ(Grid->TopRow(), 1);
    // The number of data rows that fit at once: the data rows in all less the steps the scroll bar
    // can make. With 10 data rows and a maximum of 4 that would be 6. Working it out keeps the
    // test free of the font's height.
    const int32_t shown = Grid->RowCount() - 1 - Grid->VertScrollBar()->maximum();
    moved.clear();
    QTest::mousePress(Grid, Qt::LeftButton, {}, centre(0, 1));
    // The first move puts the mark on the last row shown. Each of the other two scrolls by one
    // row, which takes TopRow from 1 to 3 and the mark from shown to shown + 2.
    for (int i = 0; i < 3; ++i)
        moveTo(QPoint(centre(0, 1).x(), Grid->height() + 5));
    EXPECT_EQ(Grid->TopRow(), 3);
    EXPECT_EQ(Grid->MovePos(), shown + 2);
    QTest::mouseRelease(Grid, Qt::LeftButton, {}, QPoint(centre(0, 1).x(), Grid->height() + 5));
    // The release below the grid drops the row at the mark's last place and does not scroll once
    // more.
    EXPECT_EQ(moved, (std::vector<std::pair<int32_t, int32_t>>{{1, shown + 2}}));
    // Row shown + 2 is the line with index shown + 1, as the title takes row 0. "d" was the first
    // line before the drag.
    EXPECT_EQ(Grid->Key(shown + 1), "d");

    // Columns: refused, and a title dragged over the other leaves the columns as they are.
    EXPECT_THROW(Grid->SetOptions(Grid->Options() | goColMoving), EGridError);
    // The refused option must not be left half set behind the exception.
    EXPECT_FALSE(Grid->Options() & goColMoving);
    Grid->SetFixedCols(0);
    // The drag above scrolled the grid, so it is brought back to the first line before the cells
    // are compared.
    Grid->SetTopRow(1);
    QTest::mousePress(Grid, Qt::LeftButton, {}, centre(1, 0));
    moveTo(centre(0, 0));
    QTest::mouseRelease(Grid, Qt::LeftButton, {}, centre(0, 0));
    EXPECT_EQ(Grid->Cells(0, 0), "Key");
    EXPECT_EQ(Grid->Cells(1, 0), "Value");
    // "d" was dragged away from the top, so "c" is the first line now, and the title drag has not
    // changed that.
    EXPECT_EQ(Grid->Cells(0, 1), "c");
}

// A shown grid whose line "pick" drops down "a", "b" and, from OnGetPickList, "c".
class GridPickList : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window.resize(320, 200);
        Grid = new TKVValueListEditor(&Window);
        Grid->setGeometry(0, 0, 300, 150);
        Grid->InsertRow("pick", "b", true);
        Grid->InsertRow("locked", "a", true);
        Grid->InsertRow("empty", "", true);
        // The line's own list holds a and b; "c" reaches the drop-down only through the event
        // below.
        Grid->ItemProps("pick").SetPickList({"a", "b"});
        Grid->ItemProps("locked").SetPickList({"a", "b"});
        Grid->ItemProps("locked").ReadOnly = true;
        // Given the list style by hand but no items, so this line has an arrow with nothing behind
        // it.
        Grid->ItemProps("empty").EditStyle = esPickList;
        Grid->OnGetPickList = [](const std::string& key, std::vector<std::string>& values) {
            if (key == "pick")
                values.push_back("c");
        };
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    // Like the helper of the other fixture, but returns the editor as the type that has the
    // drop-down list. Rows 1, 2 and 3 are "pick", "locked" and "empty".
    TKVInplaceEditList* EditorOn(int32_t row)
    {
        Grid->SelectCell(1, row);
        TKVInplaceEditList* e = Grid->InplaceEditor();
        return e && e->isVisible() ? e : nullptr;
    }
    // Reads the texts from the list widget itself, in the order shown, so the test sees what was
    // filled in and not what was asked for.
    static QStringList Items(const TKVInplaceEditList& e)
    {
        QStringList items;
        for (int i = 0; i < e.PickList()->count(); ++i)
            items << e.PickList()->item(i)->text();
        return items;
    }
    QWidget Window;
    TKVValueListEditor* Grid = nullptr;
};

TEST_F(GridPickList, ArrowOpensTheListAClickTakesAnItemAndEscCloses)
{
    TKVInplaceEditList* e = EditorOn(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EditStyle(), esPickList);
    QTest::mouseClick(e, Qt::LeftButton, {}, e->ButtonRect().center());
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(Items(*e), QStringList({"a", "b", "c"})) << "the line's list, then the event's";
    EXPECT_EQ(e->PickList()->currentItem()->text(), "b") << "the cell's text is marked";
    EXPECT_EQ(e->PickList()->width(), e->width());
    // The list's place is compared in screen coordinates, hence the mapping of the editor's
    // corner. The list may begin at most one pixel above the editor's top edge.
    EXPECT_GE(e->PickList()->geometry().top(), e->mapToGlobal(QPoint(0, e->height())).y() - e->height() - 1);
    QListWidget* list = e->PickList();
    const QRect c = list->visualItemRect(list->item(2));
    // The click goes to the viewport, as a Qt list view takes its mouse events there and
    // visualItemRect gives its rectangle in the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, c.center());
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(Grid->Value("pick"), "c");
    EXPECT_EQ(e->Caption(), "c");

    // Open and Esc: nothing taken. Open and the arrow again: closed.
    QTest::mouseClick(e, Qt::LeftButton, {}, e->ButtonRect().center());
    ASSERT_TRUE(e->ListVisible());
    // Moves the mark away from "c" first. If Esc took the marked item, the value would change and
    // the check below would see it.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(Grid->Value("pick"), "c");
    QTest::mouseClick(e, Qt::LeftButton, {}, e->ButtonRect().center());
    ASSERT_TRUE(e->ListVisible());
    e->CloseUp(false);
    EXPECT_FALSE(e->ListVisible());

    // From the keyboard: Alt+Down opens, the keys move in the list, Enter takes.
    QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->ListVisible());
    // The keys are sent to the editor and have to be passed on to the open list. The mark starts
    // on the cell's text "c", and two steps up reach "a".
    QTest::keyClick(e, Qt::Key_Up);
    QTest::keyClick(e, Qt::Key_Up);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(Grid->Value("pick"), "a");
}

TEST_F(GridPickList, ReadOnlyLineAndEmptyListTakeNothing)
{
    TKVInplaceEditList* e = EditorOn(2);
    ASSERT_NE(e, nullptr);
    // F4 opens the list as Alt+Down does, and a read-only line does not prevent that.
    QTest::keyClick(e, Qt::Key_F4);
    ASSERT_TRUE(e->ListVisible());
    // Moves the mark from "a" to "b", so that Enter has a different value to offer. It closes the
    // list, and the line keeps "a".
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(Grid->Value("locked"), "a") << "a read-only line keeps its value";

    e = EditorOn(3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EditStyle(), esPickList);
    QTest::mouseClick(e, Qt::LeftButton, {}, e->ButtonRect().center());
    EXPECT_FALSE(e->ListVisible()) << "an arrow without a list is inactive";
    // The arrow is drawn grey then.
    Bitmap::TBitmap picture(e->width(), e->height());
    // The editor is painted into a bitmap so that single pixels can be read.
    e->PaintTo(picture.Canvas(), 0, 0);
    bool black = false;
    const QRect b = e->ButtonRect();
    // Only the inside of the button is searched, a little in from its edges, so that a dark frame
    // is not taken for the arrow.
    for (int x = b.left() + 2; x < b.right() - 1; ++x)
        for (int y = 2; y < e->height() - 2; ++y)
            black = black || picture.PixelColor(x, y) == Canvas::clBlack;
    EXPECT_FALSE(black);
}

class GridKeys : public GridEditor {
protected:
    void SetUp() override
    {
        // The base has to run first, since it creates the grid. The message log does not belong to
        // the fixture, so it is emptied here for each test.
        GridEditor::SetUp();
        MsgBoxes::ClearLog();
    }
    // Gives the texts of the boxes shown since the log was last cleared, in the order they
    // appeared.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const MsgBoxes::TShownBox& box : MsgBoxes::Log())
            texts.push_back(box.Text);
        return texts;
    }
};

TEST_F(GridKeys, KeyOptionsAddDeleteAndEditKeysAndShowTheirMessages)
{
    struct Case {
        const char* name;
        TKeyOptions options;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;  // on the editor of line "a"
        std::vector<std::string> keysAfter;
        int32_t col;
        std::vector<std::string> messages;
    };
    // Rows follow from the lines "a" and "b". In the Down case the first key goes from "a" to "b"
    // and the second appends a line after it. In the unique case the first Insert makes a line
    // with an empty key, so the second would make that key a duplicate. The column tells whether
    // the key cell could become current, which needs keyEdit.
    const Case cases[] = {
        {"no options: Insert and Ctrl+Delete do nothing",
         0,
         {{Qt::Key_Insert, {}}, {Qt::Key_Delete, Qt::ControlModifier}, {Qt::Key_Left, {}}},
         {"a", "b"},
         1,
         {}},
        {"keyAdd: Insert opens an empty line before the current one",
         keyAdd,
         {{Qt::Key_Insert, {}}},
         {"", "a", "b"},
         1,
         {}},
        {"keyAdd: Down on the last line appends one",
         keyAdd,
         {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}},
         {"a", "b", ""},
         1,
         {}},
        {"keyAdd and keyUnique: a second empty key is refused",
         keyAdd | keyUnique,
         {{Qt::Key_Insert, {}}, {Qt::Key_Insert, {}}},
         {"", "a", "b"},
         1,
         {"A key with the name of \"\" already exists"}},
        {"keyDelete: Ctrl+Delete deletes the line; Delete alone does not",
         keyDelete,
         {{Qt::Key_Delete, {}}, {Qt::Key_Delete, Qt::ControlModifier}},
         {"b"},
         1,
         {}},
        {"keyEdit: Left makes the key cell current", keyEdit, {{Qt::Key_Left, {}}}, {"a", "b"}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case from two new lines, whatever the case before inserted or deleted.
        Grid->ClearStrings();
        Grid->InsertRow("a", "first", true);
        Grid->InsertRow("b", "second", true);
        Grid->SetKeyOptions(c.options);
        MsgBoxes::ClearLog();
        TKVInplaceEdit* e = EditorOn(1);
        ASSERT_NE(e, nullptr);
        // Which widget gets the key is decided anew for each one, because a key before it may have
        // hidden the editor. While the editor is shown it gets the key, otherwise the grid does.
        for (const auto& [key, modifiers] : c.keys)
            QTest::keyClick(Grid->InplaceEditor()->isVisible() ? static_cast<QWidget*>(Grid->InplaceEditor()) : Grid,
                            static_cast<Qt::Key>(key), modifiers);
        std::vector<std::string> keys;
        for (int32_t i = 0; i < Grid->LineCount(); ++i)
            keys.push_back(Grid->Key(i));
        EXPECT_EQ(keys, c.keysAfter);
        EXPECT_EQ(Grid->Col(), c.col);
        // The refusal of a duplicate key must arrive as a box: it comes from a key press here,
        // where no caller could catch an exception.
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(GridKeys, LeavingTheGridValidatesTheCurrentLineAndAFailureKeepsTheFocus)
{
    auto* other = new QLineEdit(&Window);
    // Placed below the grid, which ends at y = 150, so the two don't overlap.
    other->setGeometry(0, 160, 100, 20);
    other->show();
    Window.activateWindow();
    // Qt moves the keyboard focus between widgets only in an active window, and the validation
    // hangs on that move.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    std::vector<std::string> validated;
    bool refuse = false;
    // Records the cell and line it is asked about, then throws if the test wants a refusal.
    // Recording first means that a refused call is counted too.
    Grid->OnValidate = [&](int32_t col, int32_t row, const std::string& key, const std::string& value) {
        validated.push_back(std::to_string(col) + ":" + std::to_string(row) + ":" + key + "=" + value);
        if (refuse)
            throw EGridError("Значение не принято");
    };
    TKVInplaceEdit* e = EditorOn(2);
    ASSERT_NE(e, nullptr);
    Grid->setFocus();
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, 3));  // the editor's text area takes no focus change
    EXPECT_TRUE(validated.empty()) << "focus inside the grid is not leaving it";
    other->setFocus();
    // Column 1, row 2 and the line b=second. The current line alone is validated, and once.
    EXPECT_EQ(validated, std::vector<std::string>{"1:2:b=second"});
    EXPECT_FALSE(e->isVisible()) << "leaving hides the editor";

    refuse = true;
    Grid->setFocus();
    // Leaving the grid hid the editor. It has to be shown again here so that the refusal can be
    // seen to keep it.
    Grid->UpdateEditor();
    ASSERT_TRUE(e->isVisible());
    // The handler throws during this change of focus. The grid turns the error into a message box
    // and takes the focus back instead of letting the exception out into Qt.
    other->setFocus();
    EXPECT_EQ(validated.size(), 2u);
    EXPECT_TRUE(Grid->hasFocus()) << "a refused line keeps the focus in the grid";
    EXPECT_TRUE(e->isVisible());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "Значение не принято");
    // The handler refers to validated and refuse, which end with this function, while the window
    // belongs to the fixture and outlives it. A call after this point would reach variables that
    // are gone.
    Grid->OnValidate = nullptr;  // the window's close moves the focus once more
}

TEST(ValueListGridPicture, AGridBeyondTheBitmapLimitsDrawsNothingAndThrowsNothing)
{
    // 5800 x 5800 is above the pixel limit of a bitmap; painting used to throw out of
    // the paint event and end the process.
    TKVValueListEditor grid;
    // That makes 33,640,000 pixels.
    grid.resize(5800, 5800);
    grid.InsertRow("k", "v", true);
    // The picture comes back empty instead of an exception, so a caller has to be ready for one
    // without pixels.
    EXPECT_TRUE(grid.Picture().Empty());
    // grab sends the widget through its paint event, the path on which an exception must not get
    // out.
    EXPECT_NO_THROW(grid.grab());
    grid.resize(300, 100);
    // The size is looked at on each drawing, so the grid paints again as soon as it is small
    // enough.
    EXPECT_FALSE(grid.Picture().Empty());
}

}  // namespace
