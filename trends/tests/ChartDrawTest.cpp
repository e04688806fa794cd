// The chart's pictures: axes and grid geometry, grid positions, point mapping and joins,
// layout rectangles, legend, backgrounds, the cross-hair and the frozen picture, and a
// few complete charts against committed images.
#include <gtest/gtest.h>

#include <QTest>

#include "testing/GoldenImage.h"
#include "testing/TempProject.h"
#include "testing/TestPaths.h"
#include "trends/chart/KV_BackGround.h"
#include "trends/chart/KV_GridAxis.h"
#include "trends/chart/KV_Painter.h"
#include "trends/chart/KV_Rank.h"
#include "trends/chart/OKVChart.h"

namespace {

using KV_GridAxis::kKeyColor;
using PKVChart::TKVChartProperty;

// Times here are counted in days, so one second is 1/86400 and kNoon - 60 * kSecond is one minute
// before noon.
constexpr double kSecond = 1.0 / 86400.0;
// The clock of both fixtures stands at this instant, so a time window that ends at "now" falls on
// the same pixels in every run.
const DateTime::TDateTime kNoon = DateTime::EncodeDateTime(2026, 12, 17, 12, 0, 0, 0);

// Holds a bare property set with no control around it. Tests write its fields directly, then call
// Layout, Render or Measure themselves to get a new picture.
class TChartDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ranges are chosen per case: Level starts at 0, Speed runs across 0, and Flat has
        // equal limits and therefore no range to scale by.
        Project.Load("id;name;min;max\n1;Level;0;200\n2;Speed;-50;50\n3;Flat;0;0\n");
        Property.OnChange = nullptr;
    }
    // The getter hands out the fixture's own Property, so a field changed after an axis or painter
    // was built is seen at its next layout. Objects holding the getter must not outlive the
    // fixture.
    PKVChart::TGetProperty Get()
    {
        return [this] { return &Property; };
    }
    // Axes off, so the grid fills the picture.
    void GridOnly()
    {
        Property.FLeftAxis = Property.FBottomAxis = false;
        Property.FDrawSubGrid = false;
    }
    // Whether column x holds the colour in rows top..bottom - 1 (all rows by default).
    static bool ColumnHas(const Bitmap::TBitmap& b, int x, Canvas::TColor c, int top = 0, int bottom = -1)
    {
        // The range is half open, and a negative bottom stands for the picture's height.
        for (int y = top; y < (bottom < 0 ? b.Height() : bottom); ++y)
            if (b.PixelColor(x, y) == c)
                return true;
        return false;
    }

    TempProject::TTempProject Project;
    // Declared before Property, so it already has its value when the clock passed to Property's
    // constructor can first be called.
    DateTime::TDateTime Now = kNoon;
    TKVChartProperty Property{[this] { return Now; }};
};

// A width of 300 in 15 divisions gives main lines every 20 columns and sub lines halfway, at 10,
// 30 and so on. A height of 100 in 2 divisions puts the main line at 50 and the sub lines at 25
// and 75.
TEST_F(TChartDraw, MainAndSubGridShareTheWidthOut)
{
    Property.FLeftAxis = Property.FBottomAxis = false;
    Property.FFrequencyXAxis = 15;
    Property.FFrequencyYAxis = 2;
    KV_GridAxis::TKVCustomAxis axis(Get());
    ASSERT_TRUE(axis.Layout(Canvas::Rect(0, 0, 300, 100)));
    const Bitmap::TBitmap& b = axis.Picture();
    for (int x = 0; x < 300; ++x) {
        // Only rows 0 to 24 are searched, because a horizontal line further down would make every
        // column match. Column 0 is a multiple of 20 too, but the left edge gets no line.
        SCOPED_TRACE(x);
        // Rows above the first horizontal line (the sub line at 25).
        EXPECT_EQ(ColumnHas(b, x, Property.FGridColor, 0, 25), x % 20 == 0 && x > 0 && x < 300);
        EXPECT_EQ(ColumnHas(b, x, Property.FSubGridColor, 0, 25), x % 20 == 10);
    }
    // Column 5 lies between the verticals at 0 and 10, so the colour found here can only come from
    // a horizontal line.
    EXPECT_EQ(b.PixelColor(5, 50), Property.FGridColor) << "the horizontal main line";
    EXPECT_EQ(b.PixelColor(5, 5), kKeyColor);
}

TEST_F(TChartDraw, GridLinesForSmallAndDegenerateDivisions)
{
    GridOnly();
    Property.FFrequencyXAxis = 3;
    Property.FFrequencyYAxis = 3;
    KV_GridAxis::TKVCustomAxis axis(Get());
    // Thirds of 7 are 2.33 and 4.67, and the lines are expected at 2 and 4: positions are cut
    // down, since rounding would put the second one at 5.
    ASSERT_TRUE(axis.Layout(Canvas::Rect(0, 0, 7, 30)));
    std::string columns;
    // With 3 divisions of 30 rows, horizontals at 10 and 20 cross every column. Row 1 lies above
    // them, so its colour is what tells a vertical line from an ordinary column.
    for (int x = 0; x < 7; ++x)
        columns +=
            ColumnHas(axis.Picture(), x, Property.FGridColor) && axis.Picture().PixelColor(x, 1) == Property.FGridColor
                ? '|'
                : '.';
    EXPECT_EQ(columns, "..|.|..");

    // 0 divisions draw nothing, 1 one step over the whole width; the largest word has
    // steps below a pixel (and a product of the two beyond an Integer): nothing either.
    for (int frequency : {0, 1, 65535}) {
        SCOPED_TRACE(frequency);
        Property.FFrequencyXAxis = static_cast<uint16_t>(frequency);
        // For 0 and 1 columns the row count stays at a valid 15. Its lines would stand every 20
        // rows, and the sampled row 140 would meet one, so the test also demands that such a
        // column count suppresses the horizontals.
        Property.FFrequencyYAxis = frequency == 65535 ? 65535 : 15;
        // With the sub grid on, a single division would have its sub line at column 150, which the
        // sampling below visits.
        Property.FDrawSubGrid = true;
        ASSERT_TRUE(axis.Layout(Canvas::Rect(0, 0, 300, 300)));
        for (int y = 0; y < 300; y += 7)
            for (int x = 0; x < 300; x += 3)
                ASSERT_EQ(axis.Picture().PixelColor(x, y), kKeyColor) << x << "," << y;
    }
    // Left and right are both 5, so the rectangle has no width. Layout reports that by its result
    // and the caller must check it.
    EXPECT_FALSE(axis.Layout(Canvas::Rect(5, 5, 5, 20)));
}

TEST_F(TChartDraw, GridPositionsEndOnTheInnerEdge)
{
    Property.FLeftAxis = false;
    Property.FFrequencyXAxis = 15;
    KV_GridAxis::TKVCustomAxis axis(Get());
    ASSERT_TRUE(axis.Layout(Canvas::Rect(10, 10, 310, 110)));
    // Filled by GridPointsX and GridPointsY, whose result tells how many entries are valid: one
    // more than the divisions, because both edges count.
    KV_GridAxis::TGridPoints points;
    ASSERT_EQ(axis.GridPointsX(points), 16);
    // Positions count from the rectangle's own left edge, so the offset of 10 does not show: the
    // first is 0 and the last is 15 * 20 = 300.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(points[i].X, i * 20) << i;

    Property.FFrequencyXAxis = 0;
    ASSERT_EQ(axis.GridPointsX(points), 2) << "one step over the whole width";
    EXPECT_EQ(points[1].X, 300);

    // With the bottom axis of 2 the inner height is 98 and ends at 98.
    Property.FFrequencyYAxis = 2;
    ASSERT_EQ(axis.GridPointsY(points), 3);
    EXPECT_EQ(points[1].Y, 49);
    EXPECT_EQ(points[2].Y, 98);
}

// In a 20 by 10 picture an axis width of 2 covers columns 0-1 and 18-19 and rows 0-1 and 8-9. Each
// axis is sampled on its innermost row or column; for left and top the next pixel inwards must
// still be the key colour.
TEST_F(TChartDraw, AxisBandsAndLines)
{
    Property.FDrawGrid = Property.FDrawSubGrid = false;
    Property.FRightAxis = Property.FTopAxis = true;
    Property.FAxisWidth = 2;
    KV_GridAxis::TKVCustomAxis axis(Get());
    ASSERT_TRUE(axis.Layout(Canvas::Rect(0, 0, 20, 10)));
    const Bitmap::TBitmap& b = axis.Picture();
    const Canvas::TColor a = Property.FAxisColor;
    EXPECT_EQ(b.PixelColor(1, 5), a);
    EXPECT_EQ(b.PixelColor(2, 5), kKeyColor);
    EXPECT_EQ(b.PixelColor(18, 5), a);
    EXPECT_EQ(b.PixelColor(10, 8), a);
    EXPECT_EQ(b.PixelColor(10, 1), a);
    EXPECT_EQ(b.PixelColor(10, 2), kKeyColor);

    Property.FAxisWidth = 1;
    Property.FRightAxis = Property.FTopAxis = false;
    ASSERT_TRUE(axis.Layout(Canvas::Rect(0, 0, 20, 10)));
    EXPECT_EQ(axis.Picture().PixelColor(0, 3), a);
    EXPECT_EQ(axis.Picture().PixelColor(1, 3), kKeyColor);
    // The bottom axis runs through to the last column, while the pixel above it stays empty
    // because the right axis is now off.
    EXPECT_EQ(axis.Picture().PixelColor(19, 9), a);
    EXPECT_EQ(axis.Picture().PixelColor(19, 8), kKeyColor);
}

TEST_F(TChartDraw, PointsMapByTheWindowAndTheScalingMode)
{
    KV_Series::TKVSeries* level = Property.Series().AddSeries("Level");
    KV_Series::TKVSeries* speed = Property.Series().AddSeries("Speed");
    KV_Series::TKVSeries* flat = Property.Series().AddSeries("Flat");
    Property.Series().AddPoint(level, kNoon, 100);
    Property.FShowLastSec = 60;
    Property.FYScalingMode = 2;
    const int W = 300, H = 120;
    // One set of bounds serves both axis styles below, so the direction of the time axis is
    // applied in Map and is not part of the bounds.
    const auto b = KV_Painter::TKVChartPainter::Bounds(Property);
    auto map = [&](KV_Series::TKVSeries* s, double t, double v) {
        return KV_Painter::TKVChartPainter::Map(Property, b, *s, {t, v}, W, H);
    };
    Property.FXAxisStyle = 0;
    EXPECT_EQ(map(level, kNoon - 60 * kSecond, 0).X, 0);
    EXPECT_EQ(map(level, kNoon, 0).X, W);
    // A point older than the window is not clamped to the edge, so a line leading to it keeps its
    // slope where it enters the picture.
    EXPECT_LT(map(level, kNoon - 120 * kSecond, 0).X, 0) << "outside the picture";
    Property.FXAxisStyle = 1;
    EXPECT_EQ(map(level, kNoon - 60 * kSecond, 0).X, W);
    EXPECT_EQ(map(level, kNoon, 0).X, 0);

    // Percent mode spreads 0 to 120 over the height. Level 100 of 0..200 is 50 percent, so Y is
    // 120 - 50 = 70; Speed 0 of -50..50 gives the same. Flat's 12 is taken as it stands, which
    // gives 108.
    EXPECT_EQ(map(level, kNoon, 100).Y, H - Canvas::RoundToInt(H * 50 / 120.0));
    EXPECT_EQ(map(speed, kNoon, 0).Y, H - Canvas::RoundToInt(H * 50 / 120.0)) << "a range across 0";
    EXPECT_EQ(map(flat, kNoon, 12).Y, H - Canvas::RoundToInt(H * 12 / 120.0)) << "no range: the raw value";

    Property.FYScalingMode = 0;
    Property.FShowLastSec = 0;
    speed->SetEnabled(false);
    flat->SetEnabled(false);  // one point left: no spread of time nor value
    const auto degenerate = KV_Painter::TKVChartPainter::Bounds(Property);
    // A span of 0 leaves no scale to divide by, so Map answers with a fixed point outside the
    // picture, whatever the width and height.
    const Canvas::TPoint off = KV_Painter::TKVChartPainter::Map(Property, degenerate, *level, {kNoon, 100}, W, H);
    EXPECT_EQ(off, (Canvas::TPoint{-10, -10}));
}

// The window of 10 s over 20 columns makes 2 columns per second, and 0..200 over 20 rows makes 10
// units per row. Both line widths draw the same two points, and the pixels show which way round
// the corner goes.
TEST_F(TChartDraw, StepJoinsPerLineWidth)
{
    KV_Series::TKVSeries* level = Property.Series().AddSeries("Level");
    Property.FYScalingMode = 1;  // 0..200
    Property.FShowLastSec = 10;
    Property.FXAxisStyle = 0;
    Property.FChartDrawStyle = 1;
    KV_Painter::TKVChartPainter painter(Get());

    Property.Series().AddPoint(level, kNoon, 100);
    level->SetWidth(2);
    painter.Render(Canvas::Rect(0, 0, 20, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(painter.Picture().PixelColor(x, y), kKeyColor) << "one point, wide step: nothing";

    // Older point at 5 s (x 10, y 15), newer at 10 s (x 20, y 10), width 1: from the newer
    // point down to the older level, then across to the older point.
    level->SetWidth(1);
    // This point is added after the newer one, so the expected join also needs points that arrive
    // out of time order to be handled.
    Property.Series().AddPoint(level, kNoon - 5 * kSecond, 50);
    painter.Render(Canvas::Rect(0, 0, 20, 20));
    const Bitmap::TBitmap& p = painter.Picture();
    // The newer point's x of 20 is one past the last column, so at width 1 only the horizontal
    // part at row 15 is visible.
    EXPECT_EQ(p.PixelColor(19, 15), level->Color);
    EXPECT_EQ(p.PixelColor(12, 15), level->Color);
    EXPECT_EQ(p.PixelColor(10, 15), kKeyColor) << "the last point of a line is not painted";
    EXPECT_EQ(p.PixelColor(12, 10), kKeyColor);

    // Wide step down on the normal axis: the older level runs to the newer x, the jump
    // stands at the newer x.
    level->SetWidth(2);
    painter.Render(Canvas::Rect(0, 0, 20, 20));
    EXPECT_EQ(painter.Picture().PixelColor(14, 15), level->Color);
    // The jump stands at x 20, outside the picture, but a pen of width 2 also covers column 19, so
    // it shows here between rows 10 and 15.
    EXPECT_EQ(painter.Picture().PixelColor(19, 12), level->Color);
    EXPECT_EQ(painter.Picture().PixelColor(14, 10), kKeyColor);

    level->SetEnabled(false);
    painter.Render(Canvas::Rect(0, 0, 20, 20));
    EXPECT_EQ(painter.Picture().PixelColor(14, 15), kKeyColor) << "a disabled series is not drawn";
}

TEST_F(TChartDraw, LayoutRectanglesFollowCaptionScalesAndBorders)
{
    OKVChart::TKVChartDraw draw(300, 200, false);
    TKVChartProperty& p = *draw.GetProperty();
    Canvas::TRect chart = draw.ChartRect(300, 200);
    // The scale sizes are read back from the first layout instead of being written as numbers,
    // because they depend on the text metrics of the machine's font.
    const int32_t rankW = chart.Left;
    EXPECT_GT(rankW, 10);
    EXPECT_EQ(chart.Top, p.FBorderTopWidth);
    EXPECT_EQ(chart.Right, 300 - p.FBorderRightWidth);
    const int32_t rankH = 200 - chart.Bottom;

    p.FChartCaption = "Тренд";
    p.FDrawTopRank = true;
    const Canvas::TRect caption = draw.CaptionRect();
    EXPECT_GT(caption.Bottom, 10);
    // Once there is a scale at the top, it and the caption make up the whole offset; the border
    // width that set Top before is not added.
    EXPECT_EQ(draw.ChartRect(300, 200).Top, rankH + caption.Bottom);
    const Canvas::TRect plot = draw.PlotRect(300, 200);
    // The plot is the chart rectangle less the axes that are switched on: left and bottom move in
    // by the axis width, while the top stays where it was.
    EXPECT_EQ(plot.Left, rankW + p.FAxisWidth);
    EXPECT_EQ(plot.Bottom, 200 - rankH - p.FAxisWidth);
    EXPECT_EQ(plot.Top, rankH + caption.Bottom);
}

// The limit is 50 pixels, and one side below it is enough: 49 by 200 leaves the target untouched
// although it is high enough.
TEST_F(TChartDraw, SmallControlsShowNothing)
{
    OKVChart::TKVChartDraw draw(49, 200, false);
    QImage screen(49, 200, QImage::Format_RGB32);
    // QImage takes this as red 12, green 34, blue 56, while TColor keeps blue in the high byte, so
    // the untouched colour reads back as 0x563412.
    screen.fill(0x123456);
    Canvas::TCanvas canvas(&screen);
    draw.Paint(49, 200, canvas);
    EXPECT_EQ(canvas.GetPixel(20, 100), 0x563412);
    QImage square(50, 50, QImage::Format_RGB32);
    square.fill(0x123456);
    Canvas::TCanvas c2(&square);
    // The same object, built for a width of 49, now draws, so the size passed to Paint decides and
    // not the one given to the constructor.
    draw.Paint(50, 50, c2);
    EXPECT_NE(c2.GetPixel(25, 25), 0x563412);
}

TEST_F(TChartDraw, LegendListsTheEnabledSeries)
{
    Property.Series().AddSeries("Level")->SetCaption("Уровень в баке номер один");
    Property.Series().AddSeries("Speed")->SetCaption("С");
    Property.Series().AddSeries("Flat")->SetEnabled(false);
    Property.FLegendFrameWidth = 2;
    KV_BackGround::TKVLegend legend(Get());
    Bitmap::TBitmap measure(1, 1);
    // Expected sizes are measured with the legend's own font, so the test holds for whatever font
    // the system supplies.
    measure.Canvas().Font = Property.FLegendFont;
    const int32_t th = measure.Canvas().TextHeight("O");
    const Canvas::TRect box = legend.Measure();
    // The longest caption sets the width, plus the frame on both sides and 50 for swatch and
    // margins. The height has one row per enabled series: with a text height of 16 it is 26 * 2 +
    // 4 + 12 = 68.
    EXPECT_EQ(box.Right, measure.Canvas().TextWidth("Уровень в баке номер один") + 2 * 2 + 50);
    EXPECT_EQ(box.Bottom, (th + 10) * 2 + 2 * 2 + 12);
    legend.Render();
    const Bitmap::TBitmap& b = legend.Picture();
    EXPECT_EQ(b.PixelColor(0, 0), Property.FLegendFirstColor);
    EXPECT_EQ(b.PixelColor(box.Right - 1, box.Bottom - 1), Property.FLegendSecondColor);
    // The swatches: level red at the first row, speed blue one row lower.
    EXPECT_EQ(b.PixelColor(2 + 5 + 10, th + 2 + 1 + 2), Canvas::clRed);
    EXPECT_EQ(b.PixelColor(2 + 5 + 10, th + 2 + 1 + 2 + th + 10), Canvas::clBlue);

    // Flat was disabled at the start, so these two were the last enabled series. The box is then
    // empty, not a frame without rows.
    for (int i = 0; i < 2; ++i)
        Property.Series().GetSeries(i)->SetEnabled(false);
    EXPECT_TRUE(legend.Measure().IsEmpty());
}

TEST_F(TChartDraw, BackgroundsTilesAndTransparency)
{
    KV_BackGround::TKVCustomBackGround background(Get());
    Property.FGradientBkGnd = true;
    Property.FTileBackGround = true;
    background.LayoutWindow(Canvas::Rect(0, 0, 30, 20));
    // The tiling flag wins over the gradient even when there is nothing to tile with, so the
    // picture stays in the key colour.
    EXPECT_EQ(background.Picture().PixelColor(10, 10), kKeyColor) << "tiling without a picture";

    Bitmap::TBitmap tile(4, 4);
    tile.Canvas().Brush.Color = Canvas::clGreen;
    tile.Canvas().FillRect(Canvas::Rect(0, 0, 4, 4));
    Property.SetTileBitmap(&tile);
    background.LayoutWindow(Canvas::Rect(0, 0, 30, 20));
    // Seven tiles of 4 cover 28 columns, so column 29 lies in an eighth tile that the right edge
    // cuts off.
    EXPECT_EQ(background.Picture().PixelColor(29, 19), Canvas::clGreen) << "the tiles cover the gradient";

    Property.FTileBackGround = false;
    Property.FGradientBkGnd = false;
    background.LayoutWindow(Canvas::Rect(0, 0, 30, 20));
    EXPECT_EQ(background.Picture().PixelColor(3, 3), Property.BkGndFirstColor);

    Property.FGradientChart = false;
    background.LayoutPlot(Canvas::Rect(5, 5, 25, 15));
    // The pixel counts from the plot's own corner, not the window's, and the same picture object
    // serves both window and plot layouts.
    EXPECT_EQ(background.Picture().PixelColor(3, 3), Property.ChartGradFirstColor);
    EXPECT_FALSE(background.Picture().Transparent());
    Property.FChartBkGndTransparent = true;
    background.LayoutPlot(Canvas::Rect(5, 5, 25, 15));
    EXPECT_TRUE(background.Picture().Transparent());
    // Transparency takes precedence over the plain colour: the picture is filled with the key
    // colour and marked transparent.
    EXPECT_EQ(background.Picture().PixelColor(3, 3), kKeyColor);
}

TEST_F(TChartDraw, ScaleTextsAndStrides)
{
    Property.FYDigitCount = 2;
    Property.FYScalingMode = 2;
    KV_GridAxis::TKVCustomAxis axis(Get());
    KV_Rank::TKVCustomRank rank(Get(), &axis);
    Bitmap::TBitmap measure(1, 1);
    measure.Canvas().Font = Property.FRanksFont;
    // The column must hold the wider of the two end labels, 120 and 0, plus 10 pixels. It is
    // measured with the scale's font and formatted by the same ValueText the scale uses.
    const int32_t expected = std::max(measure.Canvas().TextWidth(KV_Rank::TKVCustomRank::ValueText(Property, 120)),
                                      measure.Canvas().TextWidth(KV_Rank::TKVCustomRank::ValueText(Property, 0))) +
                             10;
    Property.FLimitYPercentValue = 300;
    EXPECT_EQ(rank.ColumnWidth(), expected) << "percent mode sizes for 0 and 120 whatever the limit";

    // Seconds counted back from the newest point, growing to the right on the inverted axis.
    KV_Series::TKVSeries* level = Property.Series().AddSeries("Level");
    Property.Series().AddPoint(level, kNoon, 1);
    // The second point gives a span of 100 s. The newest point is the origin, so noon reads 0 and
    // 30 s before it reads 30.
    Property.Series().AddPoint(level, kNoon - 100 * kSecond, 1);
    EXPECT_EQ(KV_Rank::TKVCustomRank::TimeText(Property, kNoon, Property.FXDigitCount, ""),
              "0" + std::string(1, Locale::DecimalSeparator()) + "0");
    EXPECT_EQ(KV_Rank::TKVCustomRank::TimeText(Property, kNoon - 30 * kSecond, 0, ""), "30");
    Property.Series().XValueType = 2;
    // With this value type the label is not computed from the time; the text passed as the last
    // argument comes back unchanged.
    EXPECT_EQ(KV_Rank::TKVCustomRank::TimeText(Property, kNoon, 1, "kept"), "kept");
    // Put back because the strides below are worked out for labels in seconds.
    Property.Series().XValueType = 1;

    // A narrow row gets a stride above 1, never above 20.
    const double step = 100 * kSecond / 15;
    EXPECT_EQ(rank.Stride(Property, false, 5000, 1, step, kNoon, kNoon - 100 * kSecond), 1);
    const int32_t narrow = rank.Stride(Property, false, 150, 1, step, kNoon, kNoon - 100 * kSecond);
    EXPECT_GT(narrow, 1);
    EXPECT_LE(narrow, 20);
    // With 65535 divisions in a single pixel no stride would make the labels fit, so the upper
    // limit of 20 is what ends the search.
    EXPECT_LE(rank.Stride(Property, false, 1, 1, 100 * kSecond / 65535, kNoon, kNoon - 100 * kSecond), 20);

    Bitmap::TBitmap strip;
    // An empty caption counts as success, even with a strip whose size was never set.
    EXPECT_TRUE(rank.DrawCaption(&strip, ""));
}

// ---- the control --------------------------------------------------------------------------

class TChartControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load("id;name;min;max\n1;Level;0;200\n2;Speed;0;1500\n");
        // Built as a live control with the fixture's clock. P points into Draw, so it is valid
        // only as long as Draw exists.
        Draw = std::make_unique<OKVChart::TKVChartDraw>(400, 240, true, nullptr, [this] { return Now; });
        P = Draw->GetProperty();
    }
    // Gives each series 61 points, one per second up to noon. Level swings between 40 and 160
    // inside its 0..200 range; Speed jumps from 300 to 1200 thirty seconds before noon, which
    // gives the step styles an edge to draw.
    void Fill()
    {
        KV_Series::TKVSeries* level = P->Series().AddSeries("Level");
        KV_Series::TKVSeries* speed = P->Series().AddSeries("Speed");
        for (int i = 0; i <= 60; ++i) {
            P->Series().AddPoint(level, kNoon - (60 - i) * kSecond, 100 + 60 * std::sin(i / 8.0));
            P->Series().AddPoint(speed, kNoon - (60 - i) * kSecond, i < 30 ? 300 : 1200);
        }
    }
    // Paints at once and then takes the screen image, so property changes made just before are in
    // the picture without waiting for the timer or the event loop.
    QImage Shot()
    {
        Draw->Chart()->PaintNow();
        return Draw->Chart()->Screen();
    }

    TempProject::TTempProject Project;
    DateTime::TDateTime Now = kNoon;
    std::unique_ptr<OKVChart::TKVChartDraw> Draw;
    PKVChart::TKVChartProperty* P = nullptr;
};

TEST_F(TChartControl, CrossHairStartsOnlyInsideThePlot)
{
    Fill();
    Draw->Chart()->show();
    const Canvas::TRect plot = Draw->PlotRect(400, 240);
    // This position lies in the scale and border area left of and above the plot, where a press
    // must not start the cross-hair.
    QTest::mousePress(Draw->Chart(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(P->CrossActive);
    QTest::mousePress(Draw->Chart(), Qt::LeftButton, {}, QPoint(plot.Left + 50, plot.Top + 40));
    EXPECT_TRUE(P->CrossActive);
    QImage shot = Shot();
    Canvas::TCanvas c(&shot);
    // Both samples lie away from the pressed point, 35 rows above it and 40 columns to its left,
    // so they prove that full lines are drawn and not just a mark.
    EXPECT_EQ(c.GetPixel(plot.Left + 50, plot.Top + 5), P->FCrossColor);
    EXPECT_EQ(c.GetPixel(plot.Left + 10, plot.Top + 40), P->FCrossColor);
    QTest::mouseRelease(Draw->Chart(), Qt::LeftButton, {}, QPoint(plot.Left + 50, plot.Top + 40));
    EXPECT_FALSE(P->CrossActive);
    shot = Shot();
    Canvas::TCanvas after(&shot);
    EXPECT_NE(after.GetPixel(plot.Left + 10, plot.Top + 40), P->FCrossColor);
}

TEST_F(TChartControl, AFrozenPictureIgnoresNewPoints)
{
    Fill();
    // Taken before the freeze, because the last picture drawn is the one that must stay on the
    // screen.
    const QImage before = Shot();
    P->StopDrawing = true;
    KV_Series::TKVSeries* level = P->Series().GetSeries(0);
    for (int i = 1; i <= 20; ++i)
        P->Series().AddPoint(level, kNoon + i * kSecond, 10);
    EXPECT_EQ(Shot(), before);
    // The 61 points from Fill plus the 20 added while frozen.
    EXPECT_EQ(level->Count(), 81) << "points are still collected";
    P->StopDrawing = false;
    // Now has not moved, so the difference comes from the collected points alone, which appear as
    // soon as drawing is released.
    EXPECT_NE(Shot(), before);
}

TEST_F(TChartControl, TheLiveTimerFollowsContinuousTime)
{
    EXPECT_TRUE(Draw->Chart()->Timer().isActive());
    P->SetContinuousTime(false);
    P->SetDrawGrid(false);  // the next change switches the timer
    EXPECT_FALSE(Draw->Chart()->Timer().isActive());
    // The same class built with false as its third argument starts no timer.
    OKVChart::TKVChartDraw preview(200, 100, false);
    EXPECT_FALSE(preview.Chart()->Timer().isActive());
}

// The settings add up from one image to the next, so the order of the blocks matters: the third
// chart still has the legend, caption, right scale and line width set for the second.
TEST_F(TChartControl, CompleteCharts)
{
    Fill();
    EXPECT_TRUE(GoldenImage::Matches(Shot(), TestPaths::Source("/trends/tests/golden/chart-default.png")));

    P->SetActiveLegend(true);
    P->SetLegendPosition(3);
    P->SetChartCaption("Резервуар 1");
    P->SetXAxisStyle(0);
    P->SetChartDrawStyle(0);
    P->SetYScalingMode(1);
    P->SetDrawRightRank(true);
    P->Series().GetSeries(0)->SetWidth(2);
    EXPECT_TRUE(GoldenImage::Matches(Shot(), TestPaths::Source("/trends/tests/golden/chart-legend.png")));

    P->SetGradientBkGnd(false);
    P->SetChartBkGndTransparent(true);
    // All three bytes are equal, so this grey is the same whether red or blue is stored first.
    P->SetBackground(0xE0E0E0, 0, 0);
    P->SetChartDrawStyle(2);
    P->SetXAxisStyle(1);
    P->SetDrawSubGrid(false);
    EXPECT_TRUE(GoldenImage::Matches(Shot(), TestPaths::Source("/trends/tests/golden/chart-plain.png")));
}

}  // namespace

namespace {

TEST_F(TChartControl, TheLegendSitsWhereItsPositionSays)
{
    Fill();
    P->FActiveLegend = true;
    P->FLegendFirstColor = 0x00FF80;  // the frame's top-left colour marks the box's corner
    // A second legend on the same properties, used only to learn the size of the box the control
    // will draw.
    KV_BackGround::TKVLegend legend([this] { return P; });
    const Canvas::TRect box = legend.Measure();
    const int32_t W = 400, H = 240, w = box.Width(), h = box.Height();
    // Centred boxes use the same rounding helper as the drawing side, so an odd box size does not
    // shift the expected corner by a pixel. With a width of 150 the corner is at 200 - 75 = 125.
    const int32_t cx = Canvas::RoundToInt(W / 2.0 - w / 2.0), cy = Canvas::RoundToInt(H / 2.0 - h / 2.0);
    // The index is the position value: 0 to 3 are the corners, top before bottom and left before
    // right, and 4 to 7 the middles of the left, top, right and bottom sides. Each keeps 5 pixels
    // from the edges it touches.
    const Canvas::TPoint expected[8] = {{5, 5},  {5, H - h - 5}, {W - w - 5, 5},  {W - w - 5, H - h - 5},
                                        {5, cy}, {cx, 5},        {W - w - 5, cy}, {cx, H - h - 5}};
    for (int position = 0; position < 8; ++position) {
        SCOPED_TRACE(position);
        P->FLegendPosition = static_cast<uint8_t>(position);
        Shot();
        // Read after Shot, since the new position reaches this picture only when the control
        // paints.
        const Bitmap::TBitmap& picture = Draw->Offscreen();
        EXPECT_EQ(picture.PixelColor(expected[position].X, expected[position].Y), P->FLegendFirstColor);
        // The pixel to the left must differ, which proves that the box begins exactly at this
        // column. The smallest X is 5, so the index never goes below 4.
        EXPECT_NE(picture.PixelColor(expected[position].X - 1, expected[position].Y), P->FLegendFirstColor);
    }
}

}  // namespace
