// The line element: its block and stream form, the drawing pixel by pixel (width, the
// dash walk, end marks, colours and display kinds from the tag's value, blinking), the
// designer's keys, and the property dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/CNApi.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/line/LinePrm.h"
#include "scheme/display/line/OLine.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/ByteBuilder.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using namespace SchemeWriter;
using Element::TElementCreateInfo;
using Element::TPoint;
using OLine::TLine;

constexpr Canvas::TColor kInk = 0x0000C0;

// Lines are built from two points in a known colour and drawn into small images, mostly on one
// row, so that the result can be compared as a set of x positions.
class LineTest : public TElementFixture {
protected:
    void TearDown() override
    {
        // The default width, the default colour and the blink phase belong to the process. Tests
        // change them, one of them through the dialog, and without this reset the next test would
        // start with other defaults.
        OLine::SetDefaultLineWidth(1);
        Element::SetDefaultElementColor1(0);
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // A run-time line from a to b in kInk.
    std::unique_ptr<TLine> Line(TPoint a, TPoint b, int32_t width = 1, TElementCreateInfo info = {})
    {
        auto line = std::make_unique<TLine>(nullptr, info);
        // The first point is the start and the second the end; dashes are counted from the start
        // and each end has its own mark. Adding points does not settle the bounds here, so a test
        // that needs them calls MoveTo.
        line->Points().AddPoint(a.X, a.Y);
        line->Points().AddPoint(b.X, b.Y);
        line->Params().Width = width;
        line->Params().LineColor = kInk;
        return line;
    }
    // The x positions painted on row y.
    static std::set<int> Row(const TImage& img, int y)
    {
        std::set<int> xs;
        for (int x = 0; x < img.Image.width(); ++x)
            if (img.At(x, y) != kBackground)
                xs.insert(x);
        return xs;
    }
    // Both ends belong to the set: Span(0, 3) holds four positions, one dash of length 4.
    static std::set<int> Span(int from, int to)
    {
        std::set<int> s;
        for (int x = from; x <= to; ++x)
            s.insert(x);
        return s;
    }
};

TEST_F(LineTest, NewLineTakesTheDefaultsAndWritesItsBlockAfterTheCommonRecord)
{
    // A line reads the two defaults while it is being constructed, so they have to be set before
    // it exists.
    Element::SetDefaultElementColor1(0x010203);
    OLine::SetDefaultLineWidth(3);
    TLine line(nullptr, TElementCreateInfo{});
    EXPECT_EQ(line.Params().Width, 3);
    EXPECT_EQ(line.Params().LineColor, 0x010203);
    EXPECT_EQ(line.Params().DashLength, 4);
    EXPECT_EQ(line.Params().GapLength, 4);
    EXPECT_EQ(line.Params().DefaultColor, 1);
    EXPECT_EQ(line.Params().LineType, OLine::ltSolid);

    line.Params().StartTerminator = OLine::tmArrow;
    line.Params().EndTerminator = OLine::tmSmallPoint;
    line.Params().LineType = OLine::ltDashDot;
    line.Params().DashLength = 9;
    line.Params().GapLength = 2;
    line.Params().LineColor = 0x445566;
    line.Params().DefaultColor = 0;
    Stream::TMemoryStream common;
    line.TElement::SaveToStream(&common);
    Stream::TMemoryStream s;
    ASSERT_TRUE(line.SaveToStream(&s));
    TBytes expected;
    // The block takes 24 bytes: the width, three one-byte codes and a filler, the dash, the gap
    // and the colour as 4-byte integers, then the default colour flag with three zero bytes behind
    // it.
    expected.Append(common.Bytes()).I32(3).U8(2).U8(3).U8(2).U8(0).I32(9).I32(2).I32(0x445566).U8(0).Zeros(3);
    EXPECT_EQ(s.Bytes(), expected.Get());

    s.SetPosition(0);
    TLine back(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(back.LoadFromStream(&s));
    // The whole structure is compared, fillers included, so loading has to restore the bytes
    // between the fields as well.
    EXPECT_EQ(std::memcmp(&back.Params(), &line.Params(), sizeof(OLine::TLineParams)), 0);
    EXPECT_FALSE(line.SaveToStream(nullptr));

    // A block cut short is a damaged record.
    std::vector<uint8_t> cut = expected.Get();
    // The byte cut off is one of the trailing zeros. The record counts as damaged even though no
    // field has lost its value.
    cut.resize(cut.size() - 1);
    Stream::TMemoryStream shortStream(cut);
    TLine damaged(nullptr, TElementCreateInfo{});
    EXPECT_THROW(damaged.LoadFromStream(&shortStream), Stream::EStreamError);
}

TEST_F(LineTest, SolidLineLeavesItsLastPointAndIsAsWideAsItsWidth)
{
    TImage img(8, 4);
    // From x = 1 to x = 6 five pixels are painted, 1 to 5. The same rule explains the last
    // position in the dash cases further down.
    Line({1, 2}, {6, 2})->Draw(img.Canvas, false);
    ExpectGrid(img, {"........", "........", ".xxxxx..", "........"}, {{'x', kInk}});

    TImage wide(20, 12);
    // The rows are counted at x = 10, far from the rounded or square ends of a wide pen. The given
    // y stays inside the painted band.
    Line({2, 6}, {17, 6}, 3)->Draw(wide.Canvas, false);
    int rows = 0;
    for (int y = 0; y < 12; ++y)
        rows += wide.At(10, y) == kInk;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(wide.At(10, 6), kInk);
}

TEST_F(LineTest, DashWalkFollowsTheDivisionPoints)
{
    struct TCase {
        const char* Name;
        uint8_t Type;
        int Dash, Gap;
        TPoint A, B;
        std::set<int> Painted;  // on row 1
    };
    auto join = [](std::initializer_list<std::set<int>> parts) {
        std::set<int> s;
        for (const auto& p : parts)
            s.insert(p.begin(), p.end());
        return s;
    };
    // With a dash and a gap of 4 the pattern repeats every 8 pixels. A dash-dot pattern of 6 and 2
    // runs dash 6, gap 2, dot 2, gap 2, so it repeats every 12. What remains at the end is drawn
    // through: the last dot covers 20 to 23 instead of 20 and 21, and a 7 pixel line is solid.
    // From right to left the count starts at the right end, and x = 0 is the point left out.
    const std::vector<TCase> cases = {
        {"dashed 20 long", OLine::ltDashed, 4, 4, {0, 1}, {20, 1}, join({Span(0, 3), Span(8, 11), Span(16, 19)})},
        {"dashed 7 long: the rest is drawn", OLine::ltDashed, 4, 4, {0, 1}, {7, 1}, Span(0, 6)},
        {"shorter than the dash", OLine::ltDashed, 4, 4, {0, 1}, {3, 1}, Span(0, 2)},
        {"zero length", OLine::ltDashed, 4, 4, {5, 1}, {5, 1}, {}},
        {"dash-dot",
         OLine::ltDashDot,
         6,
         2,
         {0, 1},
         {24, 1},
         join({Span(0, 5), Span(8, 9), Span(12, 17), Span(20, 23)})},
        {"right to left", OLine::ltDashed, 4, 4, {20, 1}, {0, 1}, join({Span(17, 20), Span(9, 12), Span(1, 4)})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImage img(30, 3);
        auto line = Line(c.A, c.B);
        line->Params().LineType = c.Type;
        line->Params().DashLength = c.Dash;
        line->Params().GapLength = c.Gap;
        line->Draw(img.Canvas, false);
        EXPECT_EQ(Row(img, 1), c.Painted);
    }

    // Oblique: L = 50, dash and gap 10 give the division points (6, 8), (12, 16),
    // (18, 24), (24, 32); dashes from the start, then (12,16)-(18,24), then the rest.
    TImage img(32, 42);
    auto line = Line({0, 0}, {30, 40});
    line->Params().LineType = OLine::ltDashed;
    line->Params().DashLength = 10;
    line->Params().GapLength = 10;
    line->Draw(img.Canvas, false);
    // The probes are multiples of (3, 4) and so lie 5, 15, 25, 35 and 45 along the line, each in
    // the middle of one dash or gap.
    EXPECT_EQ(img.At(3, 4), kInk);
    EXPECT_EQ(img.At(9, 12), kBackground);
    EXPECT_EQ(img.At(15, 20), kInk);
    EXPECT_EQ(img.At(21, 28), kBackground);
    EXPECT_EQ(img.At(27, 36), kInk);
}

TEST_F(LineTest, ZeroPatternLengthsFromAFileStillEndTheWalk)
{
    TImage img(12, 3);
    auto line = Line({0, 1}, {10, 1});
    line->Params().LineType = OLine::ltDashDot;
    // A dash of 0 with a negative gap would never move the walk forward. What matters here is that
    // Draw() returns and still leaves something on the row.
    line->Params().DashLength = 0;
    line->Params().GapLength = -3;
    line->Draw(img.Canvas, false);
    EXPECT_FALSE(Row(img, 1).empty());
}

TEST_F(LineTest, DashWalkOnlyVisitsTheCanvasAndDrawsTheSameDashesThere)
{
    // The same line drawn whole on a wide image and through a 40-pixel window of it
    // (the clip rectangle) paints the same pixels inside the window.
    struct TCase {
        const char* Name;
        uint8_t Type;
        TPoint A, B;
        int Window;  // left edge of the window
    };
    const std::vector<TCase> cases = {
        {"dashed, window at the start", OLine::ltDashed, {0, 5}, {2990, 5}, 0},
        {"dashed, window in the middle", OLine::ltDashed, {0, 5}, {2990, 5}, 1500},
        {"dash-dot, window near the end", OLine::ltDashDot, {0, 5}, {2990, 5}, 2960},
        {"dash-dot oblique, right to left", OLine::ltDashDot, {2990, 2}, {3, 9}, 1203},
        {"dashed wide pen", OLine::ltDashed, {7, 5}, {2701, 6}, 911},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case's name also chooses the pen: one that contains "wide" gets width 3, so renaming
        // a case can change what it tests.
        auto line = Line(c.A, c.B, std::string(c.Name).find("wide") != std::string::npos ? 3 : 1);
        line->Params().LineType = c.Type;
        // A period of 10 for dashes and 16 for dash-dot does not divide the window positions
        // evenly in each case, so a window may open in the middle of a pattern. A walk that skips
        // ahead must keep its phase.
        line->Params().DashLength = 7;
        line->Params().GapLength = 3;
        TImage whole(3000, 12);
        line->Draw(whole.Canvas, false);
        TImage window(3000, 12);
        // The clip rectangle alone limits the second drawing. The line and the image size are the
        // same as for the whole picture, so a difference can come just from skipping the parts
        // outside.
        window.Canvas.SetClipRect(Canvas::Rect(c.Window, 0, c.Window + 40, 12));
        line->Draw(window.Canvas, false);
        int painted = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = c.Window; x < c.Window + 40; ++x) {
                // ASSERT stops at the first differing pixel instead of reporting hundreds of them.
                ASSERT_EQ(window.At(x, y), whole.At(x, y)) << x << ", " << y;
                painted += window.At(x, y) == kInk;
            }
        // Two empty windows would also be equal, so at least one line pixel is required.
        EXPECT_GT(painted, 0);
    }

    // A point at the far end of the coordinate range (one damaged byte of a file) costs
    // no more than the canvas it lands on: the dashes near the start are as usual.
    for (const TPoint far : {TPoint{INT32_MAX, 1}, TPoint{INT32_MIN, 1}}) {
        TImage img(30, 3);
        auto line = Line(far.X > 0 ? TPoint{0, 1} : TPoint{29, 1}, far);
        line->Params().LineType = OLine::ltDashed;
        line->Draw(img.Canvas, false);
        const std::set<int> expected = far.X > 0
                                           ? std::set<int>{0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27}
                                           : std::set<int>{29, 28, 27, 26, 21, 20, 19, 18, 13, 12, 11, 10, 5, 4, 3, 2};
        EXPECT_EQ(Row(img, 1), expected);
    }
    TImage img(30, 3);
    // Both coordinate differences are 2^32 - 1, more than a 32-bit integer holds, so lengths and
    // steps need a wider type.
    auto across = Line({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX});
    across->Params().LineType = OLine::ltDashDot;
    across->Draw(img.Canvas, false);
    // This line runs at the very bottom of the coordinate range and never meets the three rows of
    // the image.
    auto outside = Line({-100, INT32_MAX}, {INT32_MAX, INT32_MAX});
    outside->Params().LineType = OLine::ltDashed;
    outside->Draw(img.Canvas, false);
    EXPECT_TRUE(Row(img, 1).empty());
}

TEST_F(LineTest, ArrowPolygonsFollowTheTable)
{
    struct TCase {
        const char* Name;
        TPoint A, B;
        std::vector<TPoint> Start, End;
    };
    // A polygon is a base, 8 wide, and a tip pointing away from the line: 6 beyond the end point
    // on vertical lines, 5 on horizontal ones. The base does not always pass through the end
    // point; for a downward line it lies at 9 at the start and at 30 at the end. A line whose two
    // points coincide is treated as pointing right, and an oblique one has no polygon.
    const std::vector<TCase> cases = {
        {"down", {10, 10}, {10, 30}, {{6, 9}, {10, 4}, {14, 9}}, {{6, 30}, {10, 36}, {14, 30}}},
        {"up", {10, 30}, {10, 10}, {{6, 30}, {10, 36}, {14, 30}}, {{6, 10}, {10, 4}, {14, 10}}},
        {"right", {10, 10}, {30, 10}, {{9, 14}, {5, 10}, {9, 6}}, {{30, 6}, {35, 10}, {30, 14}}},
        {"left", {30, 10}, {10, 10}, {{30, 6}, {35, 10}, {30, 14}}, {{10, 14}, {5, 10}, {10, 6}}},
        {"one point", {10, 10}, {10, 10}, {{9, 14}, {5, 10}, {9, 6}}, {{10, 6}, {15, 10}, {10, 14}}},
        {"oblique", {10, 10}, {20, 30}, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto line = Line(c.A, c.B);
        EXPECT_EQ(line->GetArrowPolygon(true), c.Start);
        EXPECT_EQ(line->GetArrowPolygon(false), c.End);
    }
}

TEST_F(LineTest, EndMarksArePaintedInTheLineColour)
{
    struct TProbe {
        int X, Y;
        Canvas::TColor Expected;
        const char* Why;
    };
    struct TCase {
        const char* Name;
        int ImageWidth, ImageHeight;
        TPoint A, B;
        int Width;
        uint8_t Start, End;
        std::vector<TProbe> Probes;
    };
    // The rectangles in the names exclude their right and bottom edges: (8, 7, 14, 13) ends with
    // the pixel (13, 12). The small point is given for the point (10, 10); moved to the end at x =
    // 25 it becomes (24, 9, 27, 12), which is what the probes check. On the oblique line the two
    // background probes lie where a leftward or an upward arrow would have been.
    const std::vector<TCase> cases = {
        {"width 2 point at the start of a horizontal line: (8, 7, 14, 13)",
         40,
         20,
         {10, 10},
         {30, 10},
         2,
         OLine::tmPoint,
         OLine::tmArrow,
         {{8, 7, kInk, ""},
          {13, 12, kInk, ""},
          {7, 10, kBackground, ""},
          {8, 6, kBackground, ""},
          {11, 13, kBackground, ""},
          {33, 10, kInk, "the arrow beyond the end"},
          {37, 10, kBackground, ""}}},
        {"vertical: (7, 7, 13, 13)",
         20,
         40,
         {10, 10},
         {10, 30},
         2,
         OLine::tmPoint,
         OLine::tmNone,
         {{7, 7, kInk, ""}, {12, 12, kInk, ""}, {6, 8, kBackground, ""}, {8, 6, kBackground, ""}}},
        {"small point, width 1: (9, 9, 12, 12); the start arrow of a rightward line",
         30,
         20,
         {10, 10},
         {25, 10},
         1,
         OLine::tmArrow,
         OLine::tmSmallPoint,
         {{7, 10, kInk, ""},
          {3, 10, kBackground, ""},
          {24, 9, kInk, ""},
          {26, 11, kInk, ""},
          {27, 11, kBackground, ""},
          {26, 12, kBackground, ""}}},
        {"an oblique line shows no arrows; point marks stay",
         40,
         40,
         {10, 10},
         {30, 30},
         1,
         OLine::tmArrow,
         OLine::tmPoint,
         {{7, 10, kBackground, ""}, {10, 7, kBackground, ""}, {28, 32, kInk, ""}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImage img(c.ImageWidth, c.ImageHeight);
        auto line = Line(c.A, c.B, c.Width);
        line->Params().StartTerminator = c.Start;
        line->Params().EndTerminator = c.End;
        line->Draw(img.Canvas, false);
        for (const TProbe& p : c.Probes)
            EXPECT_EQ(img.At(p.X, p.Y), p.Expected) << "(" << p.X << ", " << p.Y << ") " << p.Why;
    }
}

TEST_F(LineTest, FewerThanTwoPointsOrSuspendedDrawNothing)
{
    TImage img(10, 10);
    // A selected line with an end mark has the most to draw, and with a single point none of it
    // may appear, neither the mark nor the grips.
    TLine line(nullptr, TElementCreateInfo{});
    line.Points().AddPoint(2, 2);
    line.Params().EndTerminator = OLine::tmPoint;
    line.SetSelected(true);
    line.Draw(img.Canvas, false);
    auto suspended = Line({1, 5}, {8, 5});
    suspended->SetSuspended(true);
    suspended->Draw(img.Canvas, false);
    for (int y = 0; y < 10; ++y)
        EXPECT_TRUE(Row(img, y).empty()) << y;
}

TEST_F(LineTest, ColourAndKindComeFromTheTagsValue)
{
    // Global table: 0 black, 1 0xAAAAAA/0xBBBBBB blinking, anything else red.
    auto colourAt = [&](TLine& line) {
        TImage img(10, 3);
        line.Draw(img.Canvas, false);
        return img.At(4, 1);
    };
    auto free = Line({0, 1}, {9, 1});
    EXPECT_EQ(colourAt(*free), kInk) << "no tag: the line colour";
    auto level = Line({0, 1}, {9, 1});
    level->Tags().AddByName("Level");
    EXPECT_EQ(colourAt(*level), 0x0000FF) << "5 matches no global row: red";
    // The lookup moves from the shared table to the line's own, which is still empty. No match
    // means red in the first and the line colour in the second.
    level->SetUseGlobalTable(false);
    EXPECT_EQ(colourAt(*level), kInk) << "no own row: the line colour";
    level->ColorTable().AddEntry(4, 6, 0x00C000, 0x00C000, 0);
    EXPECT_EQ(colourAt(*level), 0x00C000);

    // Blinking swaps the colours in the blink phase taken on the tick.
    auto blinking = Line({0, 1}, {9, 1});
    blinking->Tags().AddByName("Pressure");
    std::vector<Canvas::TColor> seen;
    // The phase is shared by the elements, but a line takes it over in TimerTick(). Setting it
    // without the tick would leave the old colour on the next draw.
    for (uint8_t phase : {0, 1, 0}) {
        Element::TBaseElement::SetGlobalBlinkPhase(phase);
        EXPECT_TRUE(blinking->TimerTick());
        seen.push_back(colourAt(*blinking));
    }
    EXPECT_EQ(seen, (std::vector<Canvas::TColor>{0xAAAAAA, 0xBBBBBB, 0xAAAAAA}));
    // The swap for the blink phase applies while drawing. The stored state keeps the first colour,
    // so repeated draws in one phase do not swap it back and forth.
    EXPECT_EQ(blinking->State().Color1, 0xAAAAAA) << "the kept state is restored after drawing";

    // In design mode a tag that does not resolve shows the line colour.
    TElementCreateInfo design;
    design.Design = 1;
    auto unresolved = Line({0, 1}, {9, 1}, 1, design);
    unresolved->Tags().AddByName("НетТакого");
    EXPECT_EQ(colourAt(*unresolved), kInk);
}

TEST_F(LineTest, HiddenKindsRestoreTheBackgroundOrDrawNothing)
{
    Bitmap::TBitmap background(12, 3);
    background.Canvas().Brush.Color = 0x606060;
    background.Canvas().FillRect(Canvas::Rect(0, 0, 12, 3));
    TElementCreateInfo info;
    info.Background = &background;
    auto kindLine = [&](uint8_t kind) {
        auto line = Line({0, 1}, {9, 1}, 1, info);
        line->Tags().AddByName("Level");
        line->SetUseGlobalTable(false);
        // The row from 0 to 100 covers Level's value, so the kind given here decides how the line
        // is shown.
        line->ColorTable().AddEntry(0, 100, 0x00C000, 0x00C000, kind);
        // The base version is called by name because the line's own SetBounds leaves the bounds
        // alone. The points are then written again, so the line runs along row 1 whatever the call
        // did to them.
        line->TElement::SetBounds(Canvas::Rect(0, 0, 9, 2));
        line->Points().Point(0)->X = 0;
        line->Points().Point(0)->Y = 1;
        line->Points().Point(1)->X = 9;
        line->Points().Point(1)->Y = 1;
        return line;
    };
    auto pixelAfter = [&](TLine& line, uint8_t phase) {
        TImage img(12, 3);
        // The phase comes first, then the tick that takes it over, then the draw.
        Element::TBaseElement::SetGlobalBlinkPhase(phase);
        line.TimerTick();
        line.Draw(img.Canvas, false);
        return img.At(4, 1);
    };
    auto hidden = kindLine(Element::dkHidden);
    // A hidden line is not simply skipped: its area is filled from the background bitmap, so the
    // grey appears on an image that did not have it before.
    EXPECT_EQ(pixelAfter(*hidden, 0), 0x606060);
    auto hiddenBlinking = kindLine(Element::dkHiddenBlinking);
    // This kind alternates: in phase 0 the line is drawn in its colour, in phase 1 the background
    // is restored.
    EXPECT_EQ(pixelAfter(*hiddenBlinking, 0), 0x00C000);
    EXPECT_EQ(pixelAfter(*hiddenBlinking, 1), 0x606060);
    for (uint8_t kind : {Element::dkTransparent, Element::dkTransparentBlinking, Element::dkTransparentHidden}) {
        auto line = kindLine(kind);
        // The transparent kinds paint neither the line nor the background in phase 0, so the image
        // keeps its own colour. That is how they differ from the hidden kind.
        EXPECT_EQ(pixelAfter(*line, 0), kBackground) << int(kind);
    }
}

TEST_F(LineTest, HidingRestoresEverythingTheLinePainted)
{
    // Horizontal and vertical lines have bounds of no height or width; the erase
    // rectangle still covers the pen, the point marks and the arrows.
    constexpr Canvas::TColor kUnder = 0x606060;
    Bitmap::TBitmap background(40, 40);
    background.Canvas().Brush.Color = kUnder;
    background.Canvas().FillRect(Canvas::Rect(0, 0, 40, 40));
    TElementCreateInfo info;
    info.Background = &background;
    struct TCase {
        const char* Name;
        TPoint A, B;
        int Width;
        uint8_t Start, End;
    };
    const std::vector<TCase> cases = {
        {"horizontal, arrows", {10, 20}, {30, 20}, 1, OLine::tmArrow, OLine::tmArrow},
        {"horizontal wide, points", {10, 20}, {30, 20}, 5, OLine::tmPoint, OLine::tmPoint},
        {"vertical wide, arrow and small point", {20, 30}, {20, 10}, 4, OLine::tmArrow, OLine::tmSmallPoint},
        {"oblique wide", {8, 9}, {31, 28}, 5, OLine::tmPoint, OLine::tmNone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto line = Line(c.A, c.B, c.Width, info);
        // Moving to its own first point shifts nothing, but makes the line work out its bounds,
        // which the erase rectangle needs.
        line->MoveTo(c.A, false);  // bounds from the two points
        line->Params().StartTerminator = c.Start;
        line->Params().EndTerminator = c.End;
        line->Tags().AddByName("Level");
        line->SetUseGlobalTable(false);
        line->ColorTable().AddEntry(0, 100, kInk, kInk, Element::dkNormal);
        TImage img(40, 40);
        img.Canvas.Draw(0, 0, background.Image());
        line->Draw(img.Canvas, false);
        // The line has to be visible first, or the erase check below would pass for nothing. On
        // the oblique line x = 20 gives 9 + 12 * 19 / 23, about 18.9, hence row 19.
        ASSERT_EQ(img.At(20, c.A.Y == c.B.Y ? 20 : 19), kInk);
        // The row is changed in place, so the same line with the same points and marks goes from
        // shown to hidden between the two draws.
        line->ColorTable().Entry(0)->Kind = Element::dkHidden;
        line->Draw(img.Canvas, false);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(img.At(x, y), kUnder) << x << ", " << y;
    }
}

TEST_F(LineTest, GripsSitOnTheEndsAndGroupMarksAreGreen)
{
    auto line = Line({10, 10}, {30, 10});
    // A grip is a box of 8 by 8 with the point in its middle: 10 - 4 = 6 and 10 + 4 = 14. At this
    // point the second argument makes no difference.
    EXPECT_EQ(line->GetGripRect(TPoint{10, 10}, true), Canvas::Rect(6, 6, 14, 14));
    EXPECT_EQ(line->GetGripRect(TPoint{10, 10}, false), Canvas::Rect(6, 6, 14, 14));
    TImage img(40, 20);
    line->SetGroupMarked(true);
    line->Draw(img.Canvas, false);
    // The grips have a white edge and a green inside: (6, 6) is the corner of the first one. The
    // last probe lies in the grip at the other end, (26, 6, 34, 14).
    EXPECT_EQ(img.At(7, 7), 0x008000);
    EXPECT_EQ(img.At(6, 6), Canvas::clWhite);
    EXPECT_EQ(img.At(28, 12), 0x008000);
}

TEST_F(LineTest, DesignerKeysMoveThePoints)
{
    struct TCase {
        const char* Name;
        int32_t Key;
        Element::TShiftState Shift;
        TPoint A, B;
    };
    // Keys 37 to 40 are the left, up, right and down arrows. Without modifiers both points move by
    // 5, with Ctrl by 1. Shift alone moves the end by 1 and leaves the start, so the line changes
    // its length; Ctrl and Shift together move both points by 5 again.
    const std::vector<TCase> cases = {
        {"right", 39, 0, {15, 10}, {35, 20}},
        {"ctrl up", 38, Element::ssCtrl, {10, 9}, {30, 19}},
        {"shift left: the end alone", 37, Element::ssShift, {10, 10}, {29, 20}},
        {"ctrl shift down", 40, Element::ssCtrl | Element::ssShift, {10, 15}, {30, 25}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TElementCreateInfo info;
        info.NotifyWindow = Recorder.Handle;
        info.Number = 7;
        auto line = Line({10, 10}, {30, 20}, 1, info);
        // Messages sent while the line was being built are dropped, so the comparison below sees
        // those of the key alone.
        Recorder.Messages.clear();
        EXPECT_TRUE(line->EditorKeyDown(c.Key, c.Shift));
        EXPECT_EQ((TPoint{line->Points().Point(0)->X, line->Points().Point(0)->Y}), c.A);
        EXPECT_EQ((TPoint{line->Points().Point(1)->X, line->Points().Point(1)->Y}), c.B);
        // The bounds follow the points on each key. They are normalized, so they stay valid when
        // the end is moved past the start.
        EXPECT_EQ(line->Bounds(), Canvas::NormalizeRect(Canvas::Rect(c.A.X, c.A.Y, c.B.X, c.B.Y)));
        // A handled key sends exactly one message to the notify window, and the 7 in it is the
        // element's number.
        EXPECT_EQ(Recorder.Messages, (std::vector<TMessage>{{Element::WM_ELEMENTQUERY, 5, 7, ""}}));
    }
    auto line = Line({10, 10}, {30, 20});
    // A key that is not handled returns false, and so does an arrow key on a line with fewer than
    // two points.
    EXPECT_FALSE(line->EditorKeyDown(65, 0));
    TLine lonely(nullptr, TElementCreateInfo{});
    lonely.Points().AddPoint(1, 1);
    EXPECT_FALSE(lonely.EditorKeyDown(39, 0));
}

TEST_F(LineTest, MoveKeepsDirectionAndBoundsAreNeverForced)
{
    auto line = Line({10, 10}, {30, 20});
    // The given point becomes the new start and the end keeps its distance of (20, 10), so it
    // lands on (20, 15).
    line->MoveTo(TPoint{0, 5}, false);
    EXPECT_EQ(line->Points().Point(1)->X, 20);
    EXPECT_EQ(line->Points().Point(1)->Y, 15);
    EXPECT_EQ(line->Bounds(), Canvas::Rect(0, 5, 20, 15));
    // The bounds of a line are derived from its points. Accepting a rectangle from outside would
    // let the two disagree, so the call changes neither.
    line->SetBounds(Canvas::Rect(100, 100, 200, 200));
    EXPECT_EQ(line->Bounds(), Canvas::Rect(0, 5, 20, 15));
    EXPECT_EQ(line->Points().Point(0)->X, 0);
}

TEST_F(LineTest, ConfirmedDialogWritesBackAndSetsTheProcessDefaults)
{
    auto line = Line({10, 10}, {30, 20});
    line->Tags().AddByName("Level");
    line->ColorTable().AddEntry(0, 1, 0x111111, 0x222222, 0);
    // Both flags start as true, so the checks for false after the dialog also fail if the handler
    // never ran.
    bool tableButtonEnabled = true, dashEnabled = true;
    ScriptedUi::TScript ui;
    ui.Answer<LinePrm::TLineParamDialog>([&](LinePrm::TLineParamDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Свойства линии...");
        EXPECT_EQ(d.TagEdit->text(), "Level");
        EXPECT_EQ(d.Table.Count, 1) << "the dialog works on a copy of the own table";
        // The state is read before the line type changes. Choosing dash-dot below enables the
        // length fields at once, without closing the dialog.
        dashEnabled = d.DashEdit->isEnabled();
        tableButtonEnabled = d.TableButton->isEnabled();
        d.WidthEdit->setValue(3);
        d.LineTypeBox->setCurrentIndex(2);
        EXPECT_TRUE(d.DashEdit->isEnabled());
        d.DashEdit->setValue(6);
        d.DotEdit->setValue(2);
        d.StartTerminatorBox->setCurrentIndex(2);
        d.EndTerminatorBox->setCurrentIndex(3);
        d.SetLineColor(0x00AA00);
        // With this box checked, accepting also makes the colour the process default, and that is
        // what the new line further down picks up.
        d.DefaultColorCheck->setChecked(true);
        d.DefaultTableCheck->setChecked(false);
        EXPECT_TRUE(d.TableButton->isEnabled());
        d.GroupCheck->setChecked(true);
        // The spaces around the name are trimmed before the tag is bound, and the new name
        // replaces Level instead of joining it.
        d.TagEdit->setText("  Pressure ");
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(line->EditProperties(nullptr));
    EXPECT_FALSE(dashEnabled) << "solid: no dash lengths";
    EXPECT_FALSE(tableButtonEnabled) << "the global table is in use";
    const OLine::TLineParams& p = line->Params();
    EXPECT_EQ(p.Width, 3);
    EXPECT_EQ(p.LineType, OLine::ltDashDot);
    EXPECT_EQ(p.DashLength, 6);
    EXPECT_EQ(p.GapLength, 2);
    EXPECT_EQ(p.StartTerminator, OLine::tmArrow);
    EXPECT_EQ(p.EndTerminator, OLine::tmSmallPoint);
    EXPECT_EQ(p.LineColor, 0x00AA00);
    // The colour goes to two places, the line's block and the element's first colour, and the two
    // must stay equal.
    EXPECT_EQ(line->Color1(), 0x00AA00);
    EXPECT_FALSE(line->UseGlobalTable());
    EXPECT_TRUE(line->ApplyToGroup());
    ASSERT_EQ(line->Tags().GetCount(), 1);
    EXPECT_EQ(line->Tags().Item(0)->Name, "Pressure");
    // The own table is written back with its single row even though the dialog just switched from
    // the global table to it.
    EXPECT_EQ(line->ColorTable().Count, 1);

    // The next new line takes the width, every new element the colour.
    TLine next(nullptr, TElementCreateInfo{});
    // Constructing a line after the accept is the proof that the defaults themselves were changed
    // and not just this one line.
    EXPECT_EQ(next.Params().Width, 3);
    EXPECT_EQ(next.Color1(), 0x00AA00);
    EXPECT_EQ(next.Params().LineColor, 0x00AA00);

    // An empty tag name unbinds; "Отмена" changes nothing.
    ui.Answer<LinePrm::TLineParamDialog>([](LinePrm::TLineParamDialog& d) {
        d.TagEdit->setText(" ");
        d.accept();
        return true;
    });
    ASSERT_TRUE(line->EditProperties(nullptr));
    EXPECT_EQ(line->Tags().GetCount(), 0);
    ui.Answer<LinePrm::TLineParamDialog>([](LinePrm::TLineParamDialog& d) {
        d.WidthEdit->setValue(5);
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(line->EditProperties(nullptr));
    EXPECT_EQ(line->Params().Width, 3);
    // The cancelled width 5 must reach neither the line nor the default for later lines.
    EXPECT_EQ(OLine::DefaultLineWidth(), 3);
}

TEST_F(LineTest, DialogButtonsPickTagsAndShowHelp)
{
    auto line = Line({10, 10}, {30, 20});
    ScriptedUi::TScript ui;
    // The script is captured by reference because the handler itself queues the picker's answer
    // while the dialog is open.
    ui.Answer<LinePrm::TLineParamDialog>([&ui](LinePrm::TLineParamDialog& d) {
        ui.QueuePick(HostUi::TPick::Tags, std::string("Temp"));
        QTest::mouseClick(d.TagButton, Qt::LeftButton);
        EXPECT_EQ(d.TagEdit->text(), "Temp");
        QTest::mouseClick(d.HelpButton, Qt::LeftButton);
        d.DefaultColorCheck->setChecked(false);
        // The order does not matter to the default: with the box cleared, the colour goes to this
        // line and the process default stays at the 0 that TearDown restores.
        d.SetLineColor(0x0000AA);
        d.accept();
        return true;
    });
    ASSERT_TRUE(line->EditProperties(nullptr));
    EXPECT_EQ(line->Tags().Item(0)->Name, "Temp");
    EXPECT_EQ(Element::DefaultElementColor1(), 0) << "the default colour box was cleared";
    ASSERT_FALSE(MsgBoxes::Log().empty());
    EXPECT_EQ(MsgBoxes::Log().back().Caption, "Информация");
    // The message box is recorded in a log instead of being shown, so the click on the help button
    // does not wait for an answer.
    EXPECT_EQ(MsgBoxes::Log().back().Text, "Здесь будет происходить вызов справочной системы.");

    // Without a display the dialog is not shown: nothing changes.
    ui.SetWindows(false);
    // EditProperties reports false, the same result as for a cancel, so a caller does not need to
    // tell the two apart.
    EXPECT_FALSE(line->EditProperties(nullptr));
    line->SetSuspended(true);
    EXPECT_FALSE(line->EditProperties(nullptr));
}

TEST_F(LineTest, PanelCreatesLinesFromTypeCodeOne)
{
    // The classes go into the process-wide registry here, unlike in tests that use a local one,
    // and are taken out again at the end so that later tests do not find them registered.
    ASSERT_TRUE(DisplayElements::Register(ElementClasses::Global()));
    std::filesystem::create_directories(Project.Root + "FORMS");
    TSchemeWriter writer;
    auto line = Line({2, 3}, {20, 3}, 2);
    line->Tags().AddByName("Level");
    line->Params().EndTerminator = OLine::tmArrow;
    // The scheme file stores a type code with each element. This code is what leads from the bytes
    // back to a TLine when the panel loads the file.
    writer.AddElement(OLine::kTypeCode, *line);
    writer.SaveToFile(Project.Root + "FORMS/Lines.gdb");
    GDBPanel::TGDBPanel panel(nullptr);
    // The panel gets the bare file name and finds the file in the FORMS folder under the project
    // root, where the writer has just put it.
    panel.SetShemeName("Lines.gdb");
    ASSERT_TRUE(panel.LoadScheme());
    // An empty log means that loading had nothing to complain about; a message here would explain
    // a missing element in the checks below.
    EXPECT_TRUE(MsgBoxes::Log().empty());
    ASSERT_EQ(panel.Elements().Count, 1);
    // The cast checks that the type code produced a line and not some other element, and gives
    // access to its block.
    auto* loaded = dynamic_cast<TLine*>(panel.Elements().ElementAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(&loaded->Params(), &line->Params(), sizeof(OLine::TLineParams)), 0);
    panel.SetActive(true);
    // The point (10, 3) lies on the line between x = 2 and x = 20 and well before the arrow, so it
    // shows the line's colour alone.
    EXPECT_EQ(panel.WorkBitmap().PixelColor(10, 3), 0x0000FF) << "level 5: red from the global table";
    std::string error;
    // Setting the tag's value to 0 is enough to repaint the panel's bitmap: the next check finds
    // the global table's black without a draw call in between.
    ASSERT_TRUE(Project::SetValue("Level", 0, &error));
    EXPECT_EQ(panel.WorkBitmap().PixelColor(10, 3), 0x000000);
    for (int32_t code : ElementClasses::Global().TypeCodes())
        ElementClasses::Global().Unregister(code);
}

}  // namespace
