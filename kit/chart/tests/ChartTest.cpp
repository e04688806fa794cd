// The chart control: layout probes computed by hand, stairs, the label callback, suspended
// repaints, golden pictures of fixed charts, and the BMP and metafile files read back.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

#include "kit/chart/Chart.h"
#include "platform/canvas/Bitmap.h"
#include "platform/format/DateTime.h"
#include "testing/GoldenImage.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

using Canvas::TPoint;
using Canvas::TRect;

// Renders small charts with Picture(width, height), then compares layout, pixels, repaint counts
// and written files with values known beforehand. Picture also refreshes what the chart reports
// about itself, so the tests call it again after a property change and before reading ChartRect,
// CalcPosValue, DrawnLine, DrawnLabels or an axis range. Bare strips a chart until positions
// follow from plain proportion; Sample fills one for the golden pictures and is reused wherever a
// busy chart is wanted. File tests write to a temporary folder and read the bytes back, and the
// last test drives the canvas surface directly, without a chart.
const std::string kGolden = TestPaths::SourceDir() + "/kit/chart/tests/golden/";

// A chart whose plot area is the whole picture: no panel edges, margins, texts or axes.
void Bare(Chart::TChart& c)
{
    // Everything switched off here takes room or leaves ink. With it gone, ChartRect is the whole
    // picture, and the hidden axes still map values, so expected pixels can be worked out by hand.
    c.BevelOuter = Chart::bvNone;
    c.MarginLeft = c.MarginRight = c.MarginTop = c.MarginBottom = 0;
    c.Title.Visible = c.Foot.Visible = c.Legend.Visible = false;
    c.LeftAxis.Visible = c.BottomAxis.Visible = false;
    c.Frame.Visible = false;
    c.BackWall.Pen.Visible = false;
}

// The fixed chart of the golden pictures: every wall, both axes with titles, a gradient
// panel and three stairs series.
void Sample(Chart::TChart& c)
{
    // The golden pictures depend on every value here, so a change means renewing both of them. The
    // damaged-record test also needs at least two series from here.
    c.Title.Text = {"Заголовок"};
    c.Foot.Text = {"Колонтитул"};
    c.Legend.Visible = false;
    c.Gradient.Visible = true;
    c.Gradient.StartColor = Canvas::clWhite;
    c.Gradient.EndColor = 0xC08040;
    c.BackWall.Color = 0xF0F0F0;
    c.LeftAxis.SetMinMax(0, 100);
    c.LeftAxis.Title.Caption = "Надпись на оси Y";
    c.BottomAxis.Title.Caption = "Надпись на оси X";
    c.BottomAxis.Grid.Style = Chart::psDash;
    const Canvas::TColor colours[] = {Canvas::clRed, Canvas::clGreen, Canvas::clBlue};
    for (int s = 0; s < 3; ++s) {
        Chart::TLineSeries& series = c.AddSeries();
        series.SeriesColor = colours[s];
        series.Stairs = true;
        // The remainder runs over 0..6, so Y covers 10..34, 35..59 and 60..84 for the three
        // series: the lines stay apart and inside the 0..100 axis. For s = 1 and i = 2 the
        // remainder is 8 % 7 = 1, which gives 10 + 25 + 4 = 39.
        for (int i = 0; i <= 20; ++i)
            series.AddXY(i * 10, 10 + s * 25 + ((i * (s + 3)) % 7) * 4);
    }
}

}  // namespace

TEST(ChartLayout, AxisPositionsFollowTheRangeAcrossThePlot)
{
    Chart::TChart c;
    Bare(c);
    c.LeftAxis.SetMinMax(0, 100);
    c.BottomAxis.SetMinMax(0, 10);
    c.Picture(400, 300);
    EXPECT_EQ(c.ChartRect(), Canvas::Rect(0, 0, 400, 300));
    // Each row refers to the chart's own axis, not a copy. On the 300 pixel high plot the value 25
    // lies 75 pixels above the bottom edge, at 225; on the 400 pixel wide one 12.5 of 10 gives
    // 500, so positions beyond the range are not clamped to the plot.
    struct Row {
        const char* name;
        const Chart::TChartAxis& axis;
        double value;
        int32_t pos;
    } rows[] = {
        {"left minimum at the bottom edge", c.LeftAxis, 0, 300},
        {"left maximum at the top edge", c.LeftAxis, 100, 0},
        {"left quarter", c.LeftAxis, 25, 225},
        {"bottom middle", c.BottomAxis, 5, 200},
        {"bottom beyond the range", c.BottomAxis, 12.5, 500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.axis.CalcPosValue(row.value), row.pos);
    }
    // Inverting swaps the ends: the minimum moves to the top edge, at 0, and the maximum to the
    // bottom edge, at 300.
    c.LeftAxis.Inverted = true;
    c.Picture(400, 300);
    EXPECT_EQ(c.LeftAxis.CalcPosValue(0), 0);
    EXPECT_EQ(c.LeftAxis.CalcPosValue(100), 300);
}

TEST(ChartLayout, MarginsBevelAndAxesShrinkThePlotArea)
{
    Chart::TChart c;
    Bare(c);
    c.BevelOuter = Chart::bvRaised;
    c.BevelWidth = 2;
    c.MarginLeft = 10;  // per cent of the 396 pixels inside the bevel
    c.Picture(400, 300);
    // Ten per cent of 396 is 39.6, and the fraction is dropped, so the left edge is 2 + 39 = 41.
    // The other margins are 0 and give up only the two bevel pixels.
    EXPECT_EQ(c.ChartRect(), Canvas::Rect(2 + 39, 2, 398, 298));
    c.LeftAxis.Visible = true;
    c.BottomAxis.Visible = true;
    c.Picture(400, 300);
    // The comparison is strict because the labels need room beyond the tick marks; the exact
    // amount depends on the font.
    EXPECT_GT(c.ChartRect().Left, 41 + c.LeftAxis.TickLength);
    EXPECT_LT(c.ChartRect().Bottom, 298 - c.BottomAxis.TickLength);
    // A raised bevel: highlight on the top-left, shadow on the bottom-right.
    const QImage picture = c.Picture(400, 300);
    // The mask drops the alpha byte, so only the colours are compared.
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, Canvas::ColorToPixel(Canvas::clBtnHighlight) & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(399, 299) & 0xFFFFFF, Canvas::ColorToPixel(Canvas::clBtnShadow) & 0xFFFFFF);
}

TEST(ChartSeries, StairsStepAtEachNewPointAndInvertedStairsRiseFirst)
{
    Chart::TChart c;
    Bare(c);
    c.LeftAxis.SetMinMax(0, 100);
    c.BottomAxis.SetMinMax(0, 10);
    Chart::TLineSeries& s = c.AddSeries();
    s.SeriesColor = Canvas::clRed;
    // The first element names std::pair, which gives the whole list its type; the bare braces
    // after it rely on that.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {5.0, 50.0}, {10.0, 100.0}})
        s.AddXY(x, y);

    s.Stairs = true;
    QImage picture = c.Picture(400, 300);
    // A normal stair runs level at the old Y to the new X and then rises, so three points become
    // five. The point (5, 50) maps to (200, 150) and is reached through (200, 300).
    EXPECT_EQ(s.DrawnLine(), (std::vector<TPoint>{{0, 300}, {200, 300}, {200, 150}, {400, 150}, {400, 0}}));
    EXPECT_EQ(picture.pixel(300, 150) & 0xFFFFFF, 0xFF0000u);  // the second step's tread
    EXPECT_EQ(picture.pixel(200, 200) & 0xFFFFFF, 0xFF0000u);  // its riser
    EXPECT_NE(picture.pixel(300, 200) & 0xFFFFFF, 0xFF0000u);  // no diagonal

    // Inverted stairs rise at the old X first and then run level, so the corner before (200, 150)
    // is now (0, 150).
    s.InvertedStairs = true;
    c.Picture(400, 300);
    EXPECT_EQ(s.DrawnLine(), (std::vector<TPoint>{{0, 300}, {0, 150}, {200, 150}, {200, 0}, {400, 0}}));

    // InvertedStairs is still set here: without Stairs it has no effect, and the points are joined
    // directly.
    s.Stairs = false;
    c.Picture(400, 300);
    EXPECT_EQ(s.DrawnLine(), (std::vector<TPoint>{{0, 300}, {200, 150}, {400, 0}}));
}

TEST(ChartSeries, AutomaticRangeSpansTheActiveSeriesOnly)
{
    Chart::TChart c;
    Bare(c);
    Chart::TLineSeries& a = c.AddSeries();
    Chart::TLineSeries& b = c.AddSeries();
    a.AddXY(2, -5), a.AddXY(8, 20);
    b.AddXY(100, 1000);
    // If this series counted, its point would push the maximums to 100 and 1000. Being inactive,
    // it also leaves no drawn line.
    b.Active = false;
    c.Picture(200, 100);
    EXPECT_DOUBLE_EQ(c.BottomAxis.RangeMin(), 2);
    EXPECT_DOUBLE_EQ(c.BottomAxis.RangeMax(), 8);
    EXPECT_DOUBLE_EQ(c.LeftAxis.RangeMin(), -5);
    EXPECT_DOUBLE_EQ(c.LeftAxis.RangeMax(), 20);
    EXPECT_TRUE(b.DrawnLine().empty());
    // One point: a band around it rather than a range of width 0.
    a.Clear();
    a.AddXY(3, 7);
    c.Picture(200, 100);
    EXPECT_LT(c.LeftAxis.RangeMin(), 7);
    EXPECT_GT(c.LeftAxis.RangeMax(), 7);
}

TEST(ChartAxes, DateTimeLabelsPassThroughTheCallback)
{
    Chart::TChart c;
    c.Legend.Visible = false;
    c.BottomAxis.DateTimeFormat = "dd.MM.yy  hh.mm.ss";
    // Times are counted in days, so this is one second. It is the smallest step allowed between
    // labels; the axis may choose a wider one.
    c.BottomAxis.Increment = 1.0 / 86400;
    Chart::TLineSeries& s = c.AddSeries();
    s.XDateTime = true;
    const double start = DateTime::EncodeDateTime(2026, 12, 17, 10, 0, 0, 0);
    for (int i = 0; i <= 60; ++i)
        s.AddXY(start + i / 86400.0, i);
    int calls = 0;
    c.OnGetAxisLabel = [&](const Chart::TChartAxis& axis, int32_t, int32_t, std::string& text) {
        // The callback runs for the labels of both axes, so the left axis has to be let through
        // unchanged.
        if (!axis.Horizontal())
            return;
        ++calls;
        // The format puts two spaces between date and time. Cutting after the first leaves the
        // second, hence the leading space expected in " 10.00.00". Without any space, npos + 1
        // wraps to 0 and the text stays whole.
        text = text.substr(text.find(' ') + 1);  // the date goes, the time stays
    };
    c.Picture(600, 300);
    ASSERT_TRUE(c.BottomAxis.DateTime());
    const auto& labels = c.BottomAxis.DrawnLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_GE(calls, static_cast<int>(labels.size()));
    EXPECT_EQ(labels.front().Text, " 10.00.00");
    for (const auto& label : labels) {
        // Whole seconds of a round step, placed by the axis.
        EXPECT_EQ(label.Pos, c.BottomAxis.CalcPosValue(label.Value));
        EXPECT_EQ(label.Text.find("17.12"), std::string::npos) << label.Text;
    }
    // The difference is turned from days into seconds. Fractions of a day are inexact in a double,
    // so the whole number of seconds is checked with a tolerance.
    const double step = (labels[1].Value - labels[0].Value) * 86400;
    EXPECT_NEAR(step, std::round(step), 1e-6);
    EXPECT_GE(step, 1.0);
}

TEST(ChartAxes, ALineBreakInALabelDrawsASecondLine)
{
    auto make = [](Chart::TChart& c) {
        c.Legend.Visible = false;
        c.BottomAxis.DateTimeFormat = "dd.MM.yy  hh.mm.ss";
        Chart::TLineSeries& s = c.AddSeries();
        s.XDateTime = true;
        const double start = DateTime::EncodeDateTime(2026, 12, 17, 10, 0, 0, 0);
        for (int i = 0; i <= 60; ++i)
            s.AddXY(start + i / 86400.0, i);
    };
    // The charts differ only in the callback, so the difference between their plot bottoms is the
    // height of the added label line.
    Chart::TChart one, two;
    make(one);
    make(two);
    two.OnGetAxisLabel = [](const Chart::TChartAxis& axis, int32_t, int32_t, std::string& text) {
        // The index is valid only because the date format always holds a space; npos would point
        // past the end of the text.
        if (axis.Horizontal())
            text[text.find(' ')] = '\n';
    };
    one.Picture(600, 300);
    const QImage picture = two.Picture(600, 300);
    const auto& labels = two.BottomAxis.DrawnLabels();
    ASSERT_FALSE(labels.empty());
    EXPECT_NE(labels.front().Text.find('\n'), std::string::npos);
    // The plot gives up one more line of room; the date line and the time line both hold ink.
    const int32_t lineH = one.ChartRect().Bottom - two.ChartRect().Bottom;
    EXPECT_GE(lineH, 10);
    auto inkInRows = [&](int32_t top, int32_t bottom) {
        // The background is sampled near the bottom-right corner. This works because the panel has
        // no gradient here, so any other colour below the plot counts as ink.
        const QRgb background = picture.pixel(picture.width() - 2, picture.height() - 2);
        int ink = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = two.ChartRect().Left; x < two.ChartRect().Right; ++x)
                ink += picture.pixel(x, y) != background ? 1 : 0;
        return ink;
    };
    // Starting below the tick marks keeps them from being counted as ink of the first line.
    const int32_t firstLine = two.ChartRect().Bottom + two.BottomAxis.TickLength + 2;
    EXPECT_GT(inkInRows(firstLine, firstLine + lineH), 0);
    EXPECT_GT(inkInRows(firstLine + lineH, firstLine + 2 * lineH), 0);
}

TEST(ChartRepaint, ASuspendedRebuildAsksForOneRepaint)
{
    Chart::TChart c;
    int repaints = 0;
    c.OnChanged = [&] { ++repaints; };
    Chart::TLineSeries& s = c.AddSeries();
    // Adding the series may already have reported a change, so the count starts afresh.
    repaints = 0;
    c.BeginUpdate();
    c.BeginUpdate();  // nested
    s.Clear();
    for (int i = 0; i < 100; ++i)
        s.AddXY(i, i);
    c.EndUpdate();
    EXPECT_EQ(repaints, 0);
    // Only the outermost EndUpdate reports, and it folds the clearing and the hundred points into
    // one call.
    c.EndUpdate();
    EXPECT_EQ(repaints, 1);
    // Nothing changed while suspended: no repaint.
    c.BeginUpdate();
    c.EndUpdate();
    EXPECT_EQ(repaints, 1);
    // Outside a suspension a new point reports at once.
    s.AddXY(100, 100);
    EXPECT_EQ(repaints, 2);
}

TEST(ChartRepaint, TheControlPaintsWhatTheChartDraws)
{
    Chart::TChartControl control;
    control.resize(200, 120);
    Sample(control.Chart());
    EXPECT_EQ(control.Picture(), control.Chart().Picture(200, 120));
    const QImage shown = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Only the grab painted the control; the earlier Picture call did not count as a paint.
    EXPECT_EQ(control.Paints(), 1);
    EXPECT_EQ(shown.pixel(100, 60) & 0xFFFFFF, control.Picture().pixel(100, 60) & 0xFFFFFF);
}

TEST(ChartGolden, FlatChartWithWallsGridGradientAndStairs)
{
    Chart::TChart c;
    Sample(c);
    EXPECT_TRUE(GoldenImage::Matches(c.Picture(420, 280), kGolden + "chart-2d.png"));
}

TEST(ChartGolden, OrthogonalThreeDWithWallsAndBevels)
{
    Chart::TChart c;
    Sample(c);
    c.View3D = true;
    c.Chart3DPercent = 20;
    c.BevelInner = Chart::bvLowered;
    c.BevelWidth = 2;
    c.BorderWidth = 2;
    c.Gradient.Direction = Chart::gdFromCenter;
    c.LeftWall.Brush.Style = 6;  // cross hatch over the wall colour
    c.LeftWall.Brush.Color = Canvas::clGray;
    EXPECT_TRUE(GoldenImage::Matches(c.Picture(420, 280), kGolden + "chart-3d.png"));
    // A flat drawing would have no depth, so this confirms that the 3D view took effect.
    EXPECT_GT(c.Depth(), 0);
}

TEST(ChartFiles, BitmapFileHoldsThePicture)
{
    TempDir::TTempDir dir;
    Chart::TChart c;
    Sample(c);
    ASSERT_TRUE(c.SaveToBitmapFile(dir.Path("chart.bmp"), 300, 200));
    Bitmap::TBitmap back;
    back.LoadFromFile(dir.Path("chart.bmp"));
    EXPECT_EQ(back.Image(), c.Picture(300, 200));
    // Saving does not create missing folders; it answers false.
    EXPECT_FALSE(c.SaveToBitmapFile(dir.Path("no/such/folder/chart.bmp"), 300, 200));
}

namespace {

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which then fails the callers' checks for
    // a non-empty record list.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int CountOf(const std::vector<uint32_t>& types, uint32_t type)
{
    return static_cast<int>(std::count(types.begin(), types.end(), type));
}

}  // namespace

TEST(ChartFiles, MetafilesCarryOneRecordPerDrawingCall)
{
    // Known content: the panel, one title line, the back wall and one three-point line.
    TempDir::TTempDir dir;
    Chart::TChart c;
    Bare(c);
    // Bare had switched off the wall outline and the title. Turning just these back on keeps the
    // number of records countable by hand.
    c.BackWall.Pen.Visible = true;
    c.Title.Visible = true;
    c.Title.Text = {"Т"};
    Chart::TLineSeries& s = c.AddSeries();
    s.AddXY(0, 0), s.AddXY(1, 2), s.AddXY(2, 1);
    ASSERT_TRUE(c.SaveToMetafileEnh(dir.Path("chart.emf"), 200, 100));
    ASSERT_TRUE(c.SaveToMetafile(dir.Path("chart.wmf"), 200, 100));

    using namespace ChartDraw;
    const std::vector<uint32_t> emf = ReadMetafileRecords(FileBytes(dir.Path("chart.emf")));
    ASSERT_FALSE(emf.empty());
    EXPECT_EQ(emf.front(), Emr::Header);
    EXPECT_EQ(emf.back(), Emr::Eof);
    EXPECT_EQ(CountOf(emf, Emr::ExtTextOutW), 1);
    EXPECT_EQ(CountOf(emf, Emr::ExtCreateFontIndirectW), 1);
    EXPECT_EQ(CountOf(emf, Emr::Polyline16), 1);
    EXPECT_EQ(CountOf(emf, Emr::Rectangle), 1);  // the panel
    // The back wall: filled, then outlined.
    EXPECT_EQ(CountOf(emf, Emr::Polygon16), 2);
    // A created object that is not deleted would hold its handle while the file is played, so
    // creations and deletions must balance.
    EXPECT_EQ(CountOf(emf, Emr::CreatePen) + CountOf(emf, Emr::CreateBrushIndirect) +
                  CountOf(emf, Emr::ExtCreateFontIndirectW),
              CountOf(emf, Emr::DeleteObject));

    const std::vector<uint32_t> wmf = ReadMetafileRecords(FileBytes(dir.Path("chart.wmf")));
    ASSERT_FALSE(wmf.empty());
    // Only the end is checked here, because the list for a WMF leaves out its headers and starts
    // with the first drawing record.
    EXPECT_EQ(wmf.back(), Wmr::Eof);
    EXPECT_EQ(CountOf(wmf, Wmr::ExtTextOut), 1);
    EXPECT_EQ(CountOf(wmf, Wmr::Polyline), 1);
    EXPECT_EQ(CountOf(wmf, Wmr::Polygon), 2);
    EXPECT_EQ(CountOf(wmf, Wmr::CreatePenIndirect) + CountOf(wmf, Wmr::CreateBrushIndirect) +
                  CountOf(wmf, Wmr::CreateFontIndirect),
              CountOf(wmf, Wmr::DeleteObject));

    // A file cut short is not a metafile.
    std::vector<uint8_t> cut = FileBytes(dir.Path("chart.emf"));
    // Losing four bytes makes the closing record's size run past the end, and the reader then
    // drops the whole list rather than returning the part it could read.
    cut.resize(cut.size() - 4);
    EXPECT_TRUE(ReadMetafileRecords(cut).empty());
}

TEST(ChartFiles, PicturesStretchedIntoMetafilesAreDeviceIndependentBitmaps)
{
    TempDir::TTempDir dir;
    Chart::TChart c;
    Bare(c);
    c.BackImage = QImage(8, 8, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    c.BackImage.fill(Qt::red);
    ASSERT_TRUE(c.SaveToMetafileEnh(dir.Path("p.emf"), 64, 64));
    ASSERT_TRUE(c.SaveToMetafile(dir.Path("p.wmf"), 64, 64));
    EXPECT_EQ(CountOf(ChartDraw::ReadMetafileRecords(FileBytes(dir.Path("p.emf"))), ChartDraw::Emr::StretchDIBits), 1);
    EXPECT_EQ(CountOf(ChartDraw::ReadMetafileRecords(FileBytes(dir.Path("p.wmf"))), ChartDraw::Wmr::StretchDIB), 1);
}

TEST(ChartLayout, SizesFromADamagedRecordStayWithinThePicture)
{
    Chart::TChart c;
    Sample(c);
    c.View3D = true;
    // The extreme values would overflow in a plain addition or multiplication. The pointer and
    // marks are made visible below so that their sizes are really used.
    c.Chart3DPercent = INT32_MAX;
    c.BevelWidth = INT32_MAX;
    c.BorderWidth = INT32_MAX;
    c.MarginLeft = c.MarginTop = INT32_MAX;
    c.Frame.Width = INT32_MAX;
    c.BackWall.Pen.Width = INT32_MAX;
    c.Series(0).LinePen.Width = INT32_MAX;
    c.Series(0).Pointer.Visible = true;
    c.Series(0).Pointer.HorizSize = INT32_MAX;
    c.Series(1).Marks.Visible = true;
    // INT32_MIN has no positive counterpart in 32 bits, so even changing its sign would overflow.
    c.Series(1).Marks.ArrowLength = INT32_MIN;
    c.LeftAxis.Maximum = std::numeric_limits<double>::quiet_NaN();
    c.LeftAxis.Minimum = -std::numeric_limits<double>::infinity();
    c.Picture(200, 120);
    // 120 is the shorter side of the picture.
    EXPECT_LE(c.Depth(), 120);
    // Sample had set 0..100. Limits that are not finite are replaced as a pair by 0..1.
    EXPECT_EQ(c.LeftAxis.RangeMin(), 0);
    EXPECT_EQ(c.LeftAxis.RangeMax(), 1);
    const TRect plot = c.ChartRect();
    // The plot area may shrink to nothing, but its edges must not cross.
    EXPECT_LE(plot.Left, plot.Right);
    EXPECT_LE(plot.Top, plot.Bottom);
}

// Turned text is drawn only where the clip lets it: through any clip rectangle it leaves
// the same pixels as the whole text cut to that rectangle, and nothing outside it.
TEST(ChartText, TurnedTextDrawsOnlyItsVisiblePart)
{
    Canvas::TFont font;
    font.SetSize(36);
    font.Color = Canvas::clBlack;
    const std::string text = "Надпись 123";
    auto white = [] {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(0x00FFFFFF);
        return image;
    };
    auto ink = [](const QImage& image, const TRect& r) {
        int64_t n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    // The whole picture, a block, a strip four pixels wide and one two pixels high across the
    // text's anchor at (150, 150), and a far corner.
    const TRect clips[] = {Canvas::Rect(0, 0, 300, 300), Canvas::Rect(120, 60, 200, 170),
                           Canvas::Rect(148, 0, 152, 300), Canvas::Rect(0, 149, 300, 151),
                           Canvas::Rect(290, 290, 300, 300)};
    for (const int32_t angle : {90, 180, 270}) {
        QImage whole = white();
        Canvas::TCanvas wc(&whole);
        ChartDraw::TCanvasSurface(wc).TextOut(150, 150, text, font, angle);
        // Without enough ink in the whole picture, the comparisons below could pass on blank
        // images.
        ASSERT_GT(ink(whole, Canvas::Rect(0, 0, 300, 300)), 100) << angle;
        for (const TRect& clip : clips) {
            SCOPED_TRACE(std::to_string(angle) + " clip " + std::to_string(clip.Left) + "," + std::to_string(clip.Top));
            QImage part = white();
            Canvas::TCanvas pc(&part);
            ChartDraw::TCanvasSurface surface(pc);
            surface.SetClip(&clip);
            surface.TextOut(150, 150, text, font, angle);
            // Mismatches are counted and checked once, so a failure does not print up to 90000
            // messages per clip.
            int64_t wrong = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x) {
                    // Right and Bottom are exclusive, as in the rectangles of the drawing
                    // surfaces.
                    const bool inside = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
                    const QRgb expected = inside ? whole.pixel(x, y) : 0xFFFFFFFF;
                    wrong += (part.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
    // A cell of the largest font and a long text, far larger than the picture: what falls
    // on the picture is drawn.
    font.SetSize(1000);
    QImage small = white();
    small = small.copy(0, 0, 120, 120);
    Canvas::TCanvas sc(&small);
    // The anchor lies far outside the 120 x 120 picture, so ink can come only from a part of the
    // text well away from its corner.
    ChartDraw::TCanvasSurface(sc).TextOut(-300, 20000, std::string(200, 'W'), font, 90);
    EXPECT_GT(ink(small, Canvas::Rect(0, 0, 120, 120)), 0);
}
