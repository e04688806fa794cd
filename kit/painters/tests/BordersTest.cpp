// Border painters on small images; every expected pixel is worked out from the
// polylines the painters draw (a width-1 line leaves its last point unpainted).
#include <gtest/gtest.h>

#include "kit/painters/Borders.h"
#include "testing/PaintHelpers.h"

namespace {

using FrameTest::ExpectGrid;
using FrameTest::TImage;

constexpr Canvas::TColor kC1 = 0x0000FF;
constexpr Canvas::TColor kC2 = 0xFF0000;
// The grids also use '.', which has no entry here, so its meaning has to come from ExpectGrid
// itself.
const std::map<char, Canvas::TColor> kLegend = {{'1', kC1}, {'2', kC2}, {'w', Canvas::clWhite}, {'g', Canvas::clGray}};

// The right and bottom coordinates are painted too: Rect(1, 1, 6, 5) covers columns 1 to 6 and
// rows 1 to 5. The 8 x 7 image leaves a margin of one pixel all round, so a line that overshoots
// shows up in the grid.
TEST(Borders, SingleBorderOutlinesRightAndBottomInclusive)
{
    TImage img(8, 7);
    Borders::DrawSingleBorder(img.Canvas, 1, kC1, Canvas::Rect(1, 1, 6, 5));
    ExpectGrid(img, {"........", ".111111.", ".1....1.", ".1....1.", ".1....1.", ".111111.", "........"}, kLegend);
    // The painter leaves its colour and width behind in the canvas's pen; these two checks pin
    // that side effect.
    EXPECT_EQ(img.Canvas.Pen.Color, kC1);
    EXPECT_EQ(img.Canvas.Pen.Width, 1);
}

TEST(Borders, EvenWideBordersStartOnePixelIn)
{
    // Widths 1 and 3 draw through the rect's corners; widths 2 and 4 move the top-left
    // start one pixel in (e = 1). Compared with the pen drawing the expected polyline.
    const Canvas::TRect r = Canvas::Rect(4, 4, 14, 12);
    const struct {
        int32_t W, E;
    } rows[] = {{1, 0}, {2, 1}, {3, 0}, {4, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.W);
        TImage got(18, 16), want(18, 16);
        Borders::DrawSingleBorder(got.Canvas, row.W, kC1, r);
        want.Canvas.Pen.Color = kC1;
        want.Canvas.Pen.Width = row.W;
        // The last point keeps y = 4 whatever E is, so an even-width outline doesn't end where it
        // began: for width 2 it starts at (5, 5), and its last segment leans from (4, 12) to (5,
        // 4).
        const Canvas::TPoint points[] = {{4 + row.E, 4 + row.E}, {14, 4 + row.E}, {14, 12}, {4, 12}, {4 + row.E, 4}};
        want.Canvas.Polyline(points);
        // Whole images are compared, so the joins and ends of wide lines need no grid written out
        // by hand.
        EXPECT_EQ(got.Image, want.Image);
    }
}

TEST(Borders, BorderSidesOneAtATime)
{
    // Each side drawn alone spans its full length with both corners: the top fills columns 1 to 6,
    // the left rows 1 to 5. A side therefore can't count on its neighbour to paint the pixel that
    // a width-1 line leaves out at its end.
    const struct {
        const char* Name;
        uint8_t Sides;
        std::vector<std::string> Grid;
    } rows[] = {
        {"top", Borders::bsTop, {"........", ".111111.", "........", "........", "........", "........", "........"}},
        {"right",
         Borders::bsRight,
         {"........", "......1.", "......1.", "......1.", "......1.", "......1.", "........"}},
        {"bottom",
         Borders::bsBottom,
         {"........", "........", "........", "........", "........", ".111111.", "........"}},
        {"left", Borders::bsLeft, {"........", ".1......", ".1......", ".1......", ".1......", ".1......", "........"}},
        {"none", 0, {"........", "........", "........", "........", "........", "........", "........"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        TImage img(8, 7);
        Borders::DrawBorderSides(img.Canvas, 1, kC1, Canvas::Rect(1, 1, 6, 5), r.Sides);
        ExpectGrid(img, r.Grid, kLegend);
    }
}

TEST(Borders, RaisedAndSunkenFrames)
{
    // White (L, B) -> (L, T) -> (R, T), then grey (L, B) -> (R, B) -> (R, T): the corner
    // (R, T) is the last point of both and stays unpainted.
    TImage raised(8, 7), sunken(8, 7);
    Borders::DrawRaisedFrame(raised.Canvas, 1, Canvas::Rect(1, 1, 6, 5));
    Borders::DrawSunkenFrame(sunken.Canvas, 1, Canvas::Rect(1, 1, 6, 5));
    // The two lines also share (1, 5), but the grey one starts there and is drawn second, so it
    // covers the white.
    ExpectGrid(raised, {"........", ".wwwww..", ".w....g.", ".w....g.", ".w....g.", ".gggggg.", "........"}, kLegend);
    ExpectGrid(sunken, {"........", ".ggggg..", ".g....w.", ".g....w.", ".g....w.", ".wwwwww.", "........"}, kLegend);
}

// Here the right and bottom are exclusive, unlike in the border tests: the same Rect(1, 1, 6, 5)
// paints columns 1 to 5 and rows 1 to 4. Left and top take the first colour, right and bottom the
// second, which wins at shared corners such as (5, 1) and (1, 4).
TEST(Borders, FrameSidesAndTheirInnerRect)
{
    const Canvas::TRect r = Canvas::Rect(1, 1, 6, 5);
    const struct {
        const char* Name;
        uint8_t Sides;
        // Only a side that is drawn moves its edge in by one: left and bottom turn (1, 1, 6, 5)
        // into (2, 1, 6, 4).
        Canvas::TRect Inner;
        std::vector<std::string> Grid;
    } rows[] = {
        {"all",
         Borders::fsAll,
         Canvas::Rect(2, 2, 5, 4),
         {".......", ".11112.", ".1...2.", ".1...2.", ".22222.", ".......", "......."}},
        {"left and bottom",
         Borders::fsLeft | Borders::fsBottom,
         Canvas::Rect(2, 1, 6, 4),
         {".......", ".1.....", ".1.....", ".1.....", ".22222.", ".......", "......."}},
        {"top and right",
         Borders::fsTop | Borders::fsRight,
         Canvas::Rect(1, 2, 5, 5),
         {".......", ".11112.", ".....2.", ".....2.", ".....2.", ".......", "......."}},
        {"none", 0, r, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TImage img(7, 7);
        // An output only; the row without sides checks that it is still set, to the unchanged
        // rect.
        Canvas::TRect inner;
        Borders::DrawFrameSides(img.Canvas, r, kC1, kC2, row.Sides, inner);
        EXPECT_EQ(inner, row.Inner);
        ExpectGrid(img, row.Grid, kLegend);
    }
}

// Two nested rings with the colours exchanged: the outer has the first colour at the left and top,
// the inner has it at the right and bottom. The rect is exclusive and fills the 6 x 5 image
// exactly, and the two pixels left in the middle stay unpainted.
TEST(Borders, BumpBorder)
{
    TImage img(6, 5);
    Borders::DrawBumpBorder(img.Canvas, Canvas::Rect(0, 0, 6, 5), kC1, kC2);
    ExpectGrid(img, {"111112", "122212", "12..12", "111112", "222222"}, kLegend);
}

TEST(Borders, BorderKinds)
{
    // The image is 6 x 5, one more than the element each way, because the painted kinds reach
    // column 5 and row 4, the rect's own right and bottom.
    const Canvas::TRect r = Canvas::Rect(0, 0, 5, 4);  // an element of 5 x 4
    const struct {
        const char* Name;
        // A plain int, so that the last row can pass 9, a value no kind uses, and expect nothing
        // painted.
        int Kind;
        // The bump row shows two rings although its width is 1.
        int32_t W;
        uint8_t Sides;
        std::vector<std::string> Grid;
    } rows[] = {
        {"none", Borders::bteNone, 1, Borders::bsAll, {"......", "......", "......", "......", "......"}},
        {"single", Borders::bteSingle, 1, Borders::bsAll, {"111111", "1....1", "1....1", "1....1", "111111"}},
        {"single on chosen sides",
         Borders::bteSingle,
         1,
         Borders::bsTop | Borders::bsLeft,
         {"111111", "1.....", "1.....", "1.....", "1....."}},
        // Two rings of the 3D frame on the rect grown by one to the right and bottom.
        {"3D single", Borders::bte3DSingle, 2, Borders::bsAll, {"111112", "111122", "11..22", "122222", "222222"}},
        {"3D bump", Borders::bte3DBump, 1, Borders::bsAll, {"111112", "122212", "12..12", "111112", "222222"}},
        // Two one-pixel borders, the second one pixel inside the first.
        {"etched", Borders::bteEtched, 1, Borders::bsAll, {"111111", "122221", "12..21", "122221", "111111"}},
        {"unknown", 9, 1, Borders::bsAll, {"......", "......", "......", "......", "......"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TImage img(6, 5);
        Borders::DrawBorderKind(img.Canvas, row.Kind, row.W, kC1, kC2, r, row.Sides);
        ExpectGrid(img, row.Grid, kLegend);
    }
}

}  // namespace
