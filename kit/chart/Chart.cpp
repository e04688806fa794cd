/*
 * Draws line charts, flat or with an oblique depth, on an abstract surface, so one drawing path
 * serves widgets, bitmaps and metafiles. Draw works from the outside in: panel, margins, titles,
 * legend and axis room each shrink a rectangle, and what remains becomes FChartRect, with FDepth
 * as the shift to the back wall. Ranges must be known before labels, and pixel spans before label
 * positions, because walls, axes and series all read them from the axes. Data changes pass through
 * Changed, which waits while an update is open and then calls OnChanged, where the widget
 * schedules its repaint.
 */
#include "kit/chart/Chart.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/format/DateTime.h"
#include "platform/format/NumFmt.h"

namespace Chart {

using Canvas::TPoint;
using ChartDraw::TChartSurface;

namespace {

// Date-time values count in days, so steps given in seconds are multiplied by this: an hour is
// 3600 / 86400, about 0.0417.
constexpr double kSecond = 1.0 / 86400.0;
// Sizes from stored records are held to what a chart can show, so a damaged record
// draws in bounded time.
constexpr int32_t kMaxPenWidth = 64;
constexpr int32_t kMaxPointerSize = 100;
constexpr int32_t kMaxEdge = 1000;        // bevel, border and title frame widths, mark arrows
// 2^28 is an eighth of the int32_t range, so depth, pointer sizes and mark offsets can still be
// added to a clamped position without overflow.
constexpr double kMaxPosition = 1 << 28;  // pixels either way of the picture's origin

// Zero and negative widths become 1, and a width of 500 becomes 64.
int32_t PenWidth(int32_t width)
{
    return std::clamp(width, 1, kMaxPenWidth);
}

Canvas::TBrush SolidBrush(TColor c)
{
    return Canvas::TBrush{c, Canvas::TBrushStyle::Solid};
}

// With this brush a polygon is just its outline, and what was drawn beneath stays visible.
Canvas::TBrush ClearBrush()
{
    return Canvas::TBrush{Canvas::clWhite, Canvas::TBrushStyle::Clear};
}

// Used for fills that must not get an edge, and as the result for a hidden pen.
Canvas::TPen ClearPen()
{
    return Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Clear};
}

// Works on each 8-bit channel by itself and stops at 0, so a channel of 30 lowered by 48 gives 0
// and does not spill into its neighbour. ColorToRGB comes first because the shifts need real
// colour bytes.
TColor Darker(TColor c, int32_t quantity)
{
    const TColor rgb = Canvas::ColorToRGB(c);
    auto part = [&](int shift) { return std::max(((rgb >> shift) & 0xFF) - quantity, 0); };
    return Canvas::RGB(part(0), part(8), part(16));
}

// Fills with a wall's colour, then its hatch in the brush colour.
void FillWall(TChartSurface& s, const TChartWall& w, std::span<const TPoint> pts)
{
    const Canvas::TBrushStyle style = Canvas::BrushStyleFromInt(w.Brush.Style);
    // A clear brush leaves the wall unfilled, so its Color is not used and just the outline is
    // drawn.
    if (style == Canvas::TBrushStyle::Clear) {
        s.Polygon(pts, w.Pen.ToPen(), ClearBrush());
        return;
    }
    s.Polygon(pts, ClearPen(), SolidBrush(w.Color));
    if (style != Canvas::TBrushStyle::Solid)
        s.Polygon(pts, ClearPen(), Canvas::TBrush{w.Brush.Color, style});
    // The outline comes last, since the fills before it would cover its inner half.
    s.Polygon(pts, w.Pen.ToPen(), ClearBrush());
}

// Corners run clockwise from the top left and use Right and Bottom as they are. Callers that want
// the outline inside a rectangle with exclusive edges pass Right - 1 and Bottom - 1.
std::vector<TPoint> Box(const TRect& r)
{
    return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
}

// Label steps of a date-time axis, in seconds.
constexpr std::array<double, 22> kTimeSteps = {1,     2,     5,      10,     15,      30,      60,    120,
                                               300,   600,   900,    1800,   3600,    7200,    10800, 21600,
                                               43200, 86400, 172800, 604800, 2592000, 31536000};

// Splits at line feeds and returns at least one line: an empty text gives one empty line, and
// "a\n" gives "a" and an empty line. The last substr may start right at the end of the text, which
// std::string allows.
std::vector<std::string> LabelLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

// The size of a label of one or more lines: the widest line by the sum of their heights.
Canvas::TSize LabelExtent(ChartDraw::TChartSurface& s, const std::string& text, const Canvas::TFont& font)
{
    Canvas::TSize size{0, 0};
    for (const std::string& line : LabelLines(text)) {
        const Canvas::TSize e = s.TextExtent(line, font);
        size.cx = std::max(size.cx, e.cx);
        size.cy += e.cy;
    }
    return size;
}

// Each line centred on x, or with its right end at x, the first line at y.
void DrawLabelLines(ChartDraw::TChartSurface& s, int32_t x, int32_t y, const std::string& text,
                    const Canvas::TFont& font, bool rightAligned)
{
    // Each line is measured by itself, so lines of different widths are centred or right-aligned
    // one by one. The step down is the same height that LabelExtent adds up, which keeps the
    // drawing within the room reserved for it.
    for (const std::string& line : LabelLines(text)) {
        const Canvas::TSize e = s.TextExtent(line, font);
        s.TextOut(rightAligned ? x - e.cx : x - e.cx / 2, y, line, font, 0);
        y += e.cy;
    }
}

}  // namespace

Canvas::TPen TChartPen::ToPen() const
{
    // A hidden pen turns into the clear pen, so callers can pass the result on without testing
    // Visible themselves.
    if (!Visible || Style == psClear)
        return ClearPen();
    Canvas::TPenStyle style = Canvas::TPenStyle::Solid;
    // SmallDots wins over Style and also forces the width to 1 below. Both dash-dot styles share
    // one canvas style, and a style not listed here draws solid.
    if (SmallDots)
        style = Canvas::TPenStyle::Dot;
    else if (Style == psDash)
        style = Canvas::TPenStyle::Dash;
    else if (Style == psDot)
        style = Canvas::TPenStyle::Dot;
    else if (Style == psDashDot || Style == psDashDotDot)
        style = Canvas::TPenStyle::DashDot;
    return Canvas::TPen{Color, SmallDots ? 1 : PenWidth(Width), style};
}

// ---- axes ----------------------------------------------------------------------------------

TChartAxis::TChartAxis(bool horizontal) : FHorizontal(horizontal)
{
    LabelsFont.Name = "Arial";
    LabelsFont.Height = -11;
    LabelsFont.Color = Canvas::clBlack;
    // Must follow the LabelsFont settings above, because the title takes the font as it stands at
    // this point.
    Title.Font = LabelsFont;
    // The vertical axis gets a title that reads along the axis; DrawAxis tests this angle to
    // choose between turned and level text.
    if (!horizontal)
        Title.Angle = 90;
}

// With Automatic off, CalcRange takes these bounds in place of the data's own. Nothing is redrawn
// from here; the bounds take effect at the next Draw.
void TChartAxis::SetMinMax(double minimum, double maximum)
{
    Minimum = minimum;
    Maximum = maximum;
    Automatic = false;
}

// Maps the value linearly from FMin..FMax to FStart..FEnd, so CalcRange and the pixel spans must
// be set first. With a range of 0 to 10 and a span from 200 up to 0, the value 2.5 gives 200 +
// 0.25 * -200 = 150. An inverted axis needs no special case, because its FStart and FEnd are
// swapped.
int32_t TChartAxis::CalcPosValue(double value) const
{
    double lo = FMin, hi = FMax, v = value;
    if (Logarithmic && lo > 0 && hi > 0) {
        lo = std::log10(lo), hi = std::log10(hi);
        // Zero and negative values have no logarithm and are placed at the start of the axis. On a
        // range of 1 to 100 the value 10 lands halfway.
        v = value > 0 ? std::log10(value) : lo;
    }
    const double span = hi - lo;
    // A zero span would divide by zero, so every value then lands on FStart.
    const double f = span != 0 ? (v - lo) / span : 0;
    // A value far outside the range lands far off the picture, but with room left for the
    // offsets that drawing adds to a position.
    const double pos = FStart + f * (FEnd - FStart);
    // NaN is tested separately because std::clamp would hand it back unchanged, and it has no
    // integer to round to.
    return Canvas::RoundToInt(std::isnan(pos) ? FStart : std::clamp(pos, -kMaxPosition, kMaxPosition));
}

// ---- series --------------------------------------------------------------------------------

void TLineSeries::Clear()
{
    // Both vectors are emptied together, since X and Y are read by the same index and must keep
    // equal lengths.
    FX.clear();
    FY.clear();
    if (FOwner)
        FOwner->Changed();
}

// Each point reports a change, so 1000 points added outside an update mean 1000 calls of
// OnChanged. A series without an owner just stores its data.
void TLineSeries::AddXY(double x, double y)
{
    FX.push_back(x);
    FY.push_back(y);
    if (FOwner)
        FOwner->Changed();
}

// ---- the chart -----------------------------------------------------------------------------

TChart::TChart()
{
    BackWall.Color = Canvas::clWhite;
    BottomWall.Color = Canvas::clSilver;
    LeftWall.Color = Canvas::RGB(0xE0, 0xE0, 0xE0);
    Title.Font.Name = "Arial";
    Title.Font.Height = -13;
    Title.Font.Color = Canvas::clBlue;
    Foot.Font.Name = "Arial";
    Foot.Font.Height = -11;
    Foot.Font.Style = Canvas::fsItalic;
    Foot.Font.Color = Canvas::clRed;
    // Members are constructed before this body runs, so LeftAxis already has its label font here.
    Legend.Font = LeftAxis.LabelsFont;
}

TChart::~TChart() = default;

// The chart owns the series. Each one lives in its own allocation, so the returned reference stays
// valid when FSeries grows. The series gets the chart as its owner to report changes to.
TLineSeries& TChart::AddSeries()
{
    FSeries.push_back(std::make_unique<TLineSeries>(this));
    Changed();
    return *FSeries.back();
}

// While an update is open the change is just remembered, however many there are, and EndUpdate
// turns them into a single notification.
void TChart::Changed()
{
    if (FUpdating > 0) {
        FPending = true;
        return;
    }
    // Cleared before the callback, so that a change made from within OnChanged is not wiped out
    // afterwards.
    FPending = false;
    ++FRepaintRequests;
    if (OnChanged)
        OnChanged();
}

// Only the call that brings the counter down to 0 reports, so with two nested updates the first
// EndUpdate stays silent. A call without an open update does nothing, as the counter does not go
// below 0.
void TChart::EndUpdate()
{
    if (FUpdating > 0 && --FUpdating == 0 && FPending)
        Changed();
}

void TChart::Draw(Canvas::TCanvas& canvas, const TRect& r)
{
    ChartDraw::TCanvasSurface surface(canvas);
    // The inner Draw ends by removing the clip, so the caller's clip is kept here and put back
    // afterwards.
    const TRect saved = canvas.ClipRect();
    Draw(surface, r);
    canvas.SetClipRect(saved);
}

QImage TChart::Picture(int32_t width, int32_t height)
{
    // A QImage with a zero side is null and cannot be painted on, so both sides are at least 1.
    // The drawing below takes its bounds from the image and not from the arguments, so that they
    // match.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(0);
    Canvas::TCanvas canvas(&image);
    Draw(canvas, Canvas::Rect(0, 0, image.width(), image.height()));
    return image;
}

bool TChart::SaveToBitmapFile(const std::string& fileName, int32_t width, int32_t height)
{
    Bitmap::TBitmap bitmap;
    bitmap.AssignImage(Picture(width, height));
    // Just the save is guarded: a failed write becomes false, while an exception thrown during
    // drawing, which runs before the try, reaches the caller.
    try {
        bitmap.SaveToFile(fileName);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Runs the same Draw as the screen, but into a recorder, so the file holds drawing operations and
// not pixels. The result is that of the file write.
bool TChart::SaveToMetafile(const std::string& fileName, int32_t width, int32_t height)
{
    ChartDraw::TMetafileRecorder recorder(width, height);
    Draw(recorder, Canvas::Rect(0, 0, width, height));
    return ChartDraw::WriteFileBytes(fileName, recorder.WindowsMetafile());
}

// Records the picture just as SaveToMetafile does and differs in the format it takes from the
// recorder.
bool TChart::SaveToMetafileEnh(const std::string& fileName, int32_t width, int32_t height)
{
    ChartDraw::TMetafileRecorder recorder(width, height);
    Draw(recorder, Canvas::Rect(0, 0, width, height));
    return ChartDraw::WriteFileBytes(fileName, recorder.EnhancedMetafile());
}

void TChart::Draw(TChartSurface& s, const TRect& bounds)
{
    // Kept so that DrawSeries can open the clip to the whole chart for marks that may leave the
    // plot.
    FSurfaceClip = bounds;
    s.SetClip(&bounds);
    TRect r = bounds;
    // Takes r by reference and shrinks it past border and bevels, so the gradient and picture
    // below stay inside them.
    DrawPanel(s, r);
    if (Gradient.Visible)
        DrawGradient(s, r);
    if (!BackImage.isNull() && !BackImageInside)
        DrawPicture(s, r);

    // Margins in per cent of the inner size.
    const int32_t w = r.Width(), h = r.Height();
    // Width and height were read before any side moved, so left and right margins are shares of
    // the same width. With a width of 400, 3 per cent gives 12 pixels.
    auto margin = [](int32_t size, int32_t percent) { return size * std::clamp(percent, 0, 100) / 100; };
    r.Left += margin(w, MarginLeft);
    r.Right -= margin(w, MarginRight);
    r.Top += margin(h, MarginTop);
    r.Bottom -= margin(h, MarginBottom);

    // DrawTitle returns the height it used, or 0 when there is nothing to show. Title and foot
    // come off before the legend, which is centred in the height that is left.
    r.Top += DrawTitle(s, Title, r, true);
    r.Bottom -= DrawTitle(s, Foot, r, false);
    if (Legend.Visible)
        DrawLegend(s, r);

    // Room for the axes: the bottom axis's height depends only on its fonts; the left
    // axis's width on its labels, which follow the plot's height.
    CalcRange(LeftAxis);
    // Both ranges must be ready before the rooms are measured, because the sample label below is
    // made from FMax.
    CalcRange(BottomAxis);
    auto lineHeight = [&](const Canvas::TFont& f) { return s.TextExtent("0", f).cy; };
    int32_t bottomRoom = 0;
    // A fixed size wins over a measured one. Turned labels need their text width as height,
    // upright ones the sum of their line heights. For example, a tick of 4, a label 13 high and a
    // title 13 high need 4 + 2 + 13 + 13 + 2 = 34 pixels.
    if (BottomAxis.Visible) {
        bottomRoom = BottomAxis.TickLength + 2;
        if (BottomAxis.Labels)
            bottomRoom += BottomAxis.LabelsSize > 0 ? BottomAxis.LabelsSize
                          : BottomAxis.LabelsAngle % 180 != 0
                              ? s.TextExtent(LabelText(BottomAxis, BottomAxis.FMax), BottomAxis.LabelsFont).cx
                              : LabelExtent(s, AxisLabel(BottomAxis, BottomAxis.FMax), BottomAxis.LabelsFont).cy;
        if (!BottomAxis.Title.Caption.empty())
            bottomRoom += BottomAxis.TitleSize > 0 ? BottomAxis.TitleSize : lineHeight(BottomAxis.Title.Font) + 2;
    }
    TRect plot = r;
    plot.Bottom -= bottomRoom;
    // 64 bits wide, so that the products with pixel sizes below are not calculated in 32 bits.
    const int64_t percent = std::clamp(Chart3DPercent, 0, 100);
    // The depth depends on the plot's width, which depends on the left labels, which depend on the
    // plot's height, so a guess breaks the circle. At 100 per cent the depth is half the shorter
    // side; 400 by 300 at 15 per cent gives 300 * 15 / 200 = 22.
    const int32_t depthGuess =
        View3D ? static_cast<int32_t>(std::max(0, std::min(plot.Width(), plot.Height())) * percent / 200) : 0;
    plot.Top += depthGuess;
    int32_t leftRoom = 0;
    if (LeftAxis.Visible) {
        // This pass serves to measure the label texts. The pixel spans for this drawing are not
        // set yet, so the positions it stores are replaced by the second pass further down.
        CalcLabels(s, LeftAxis, plot.Height());
        leftRoom = LeftAxis.TickLength + 2;
        if (LeftAxis.Labels) {
            int32_t widest = 0;
            for (const auto& l : LeftAxis.FLabels)
                widest =
                    std::max(widest, LeftAxis.LabelsAngle % 180 != 0 ? lineHeight(LeftAxis.LabelsFont)
                                                                     : LabelExtent(s, l.Text, LeftAxis.LabelsFont).cx);
            leftRoom += LeftAxis.LabelsSize > 0 ? LeftAxis.LabelsSize : widest;
        }
        if (!LeftAxis.Title.Caption.empty())
            leftRoom += LeftAxis.TitleSize > 0 ? LeftAxis.TitleSize : lineHeight(LeftAxis.Title.Font) + 2;
    }
    plot.Left += leftRoom;
    // Now that the width is known, the depth is calculated again. Adding depthGuess back gives the
    // height before the guess was taken off, so it is not subtracted twice.
    FDepth = View3D
                 ? static_cast<int32_t>(std::max(0, std::min(plot.Width(), plot.Height() + depthGuess)) * percent / 200)
                 : 0;
    // The back wall is shifted right and up by the depth, so that room comes off the top and the
    // right side.
    plot.Top = r.Top + FDepth;
    plot.Right -= FDepth;
    // However little room is left, the plot keeps at least one pixel each way. At a length of 1
    // CalcLabels makes no labels, so the axes stay bare.
    if (plot.Right <= plot.Left)
        plot.Right = plot.Left + 1;
    if (plot.Bottom <= plot.Top)
        plot.Bottom = plot.Top + 1;
    // This is the front face of the plot; DrawWalls and DrawAxis take their geometry from it and
    // from FDepth.
    FChartRect = plot;

    // Pixel spans: the left axis runs from the bottom edge (minimum) to the top edge.
    LeftAxis.FStart = LeftAxis.Inverted ? plot.Top : plot.Bottom;
    LeftAxis.FEnd = LeftAxis.Inverted ? plot.Bottom : plot.Top;
    BottomAxis.FStart = BottomAxis.Inverted ? plot.Right : plot.Left;
    BottomAxis.FEnd = BottomAxis.Inverted ? plot.Left : plot.Right;
    // With the final height and pixel spans in place, the labels are built again so that their
    // positions are right for this picture.
    CalcLabels(s, LeftAxis, plot.Height());
    CalcLabels(s, BottomAxis, plot.Width());

    // The order is back to front: walls with their grid, then axes, then series. The grid uses the
    // labels built just above.
    DrawWalls(s);
    DrawAxis(s, LeftAxis);
    DrawAxis(s, BottomAxis);

    // Hidden series get no lane, so the depth is shared among the visible ones alone.
    int32_t lanes = 0;
    for (const auto& series : FSeries)
        lanes += series->Active ? 1 : 0;
    // The clip reaches up and right by the depth, to take in the shifted back lanes, and one pixel
    // further so that a line on the right or bottom edge still shows.
    const TRect clip = Canvas::Rect(plot.Left, plot.Top - FDepth, plot.Right + FDepth + 1, plot.Bottom + 1);
    const TRect c = Canvas::IntersectRect(clip, bounds);
    // The first series stands in front: the lanes are drawn from the back.
    int32_t lane = lanes;
    // With three active series the last one added gets lane 2, at the back, and the first one lane
    // 0, drawn last over the others.
    for (auto it = FSeries.rbegin(); it != FSeries.rend(); ++it) {
        TLineSeries& series = **it;
        // Done for inactive series too, so that a hidden series does not keep the points of an
        // earlier drawing.
        series.FDrawn.clear();
        if (!series.Active)
            continue;
        s.SetClip(&c);  // marks outside the plot widen it
        DrawSeries(s, series, --lane, lanes);
    }
    s.SetClip(&bounds);
    // The flat chart's frame goes over the series, so lines that run along the edge do not cover
    // it.
    if (!View3D)
        s.Polygon(Box(Canvas::Rect(plot.Left, plot.Top, plot.Right, plot.Bottom)), Frame.ToPen(), ClearBrush());
    s.SetClip(nullptr);
}

// Works inwards: fill, border line, outer bevel, plain border, inner bevel. Each step shrinks r,
// so the next one starts where it ended, and the caller gets back the inner area.
void TChart::DrawPanel(TChartSurface& s, TRect& r)
{
    s.FillRect(r, SolidBrush(Color));
    if (BorderStyle == 1) {
        s.Polygon(Box(Canvas::Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1)), Canvas::TPen{Canvas::clBlack, 1},
                  ClearBrush());
        r = Canvas::Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    const int32_t bevelWidth = std::clamp(BevelWidth, 0, kMaxEdge);
    auto bevel = [&](uint8_t kind) {
        if (kind == bvNone)
            return;
        // This kind takes up the bevel's width but draws nothing, so the panel colour shows there.
        if (kind == bvSpace) {
            r = Canvas::Rect(r.Left + bevelWidth, r.Top + bevelWidth, r.Right - bevelWidth, r.Bottom - bevelWidth);
            return;
        }
        // Light falls from the top left: a raised edge is light there and dark at the lower right.
        // Kinds other than the raised one reach this point with the two colours swapped.
        const TColor light = kind == bvRaised ? Canvas::clBtnHighlight : Canvas::clBtnShadow;
        const TColor dark = kind == bvRaised ? Canvas::clBtnShadow : Canvas::clBtnHighlight;
        // Draws one-pixel frames from the outside in and stops once a side is down to one pixel,
        // so a wide bevel on a small panel ends early. The dark sides come last and own the
        // corners they share with the light ones.
        for (int32_t i = 0; i < bevelWidth && r.Width() > 1 && r.Height() > 1; ++i) {
            s.FillRect(Canvas::Rect(r.Left, r.Top, r.Right, r.Top + 1), SolidBrush(light));
            s.FillRect(Canvas::Rect(r.Left, r.Top, r.Left + 1, r.Bottom), SolidBrush(light));
            s.FillRect(Canvas::Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), SolidBrush(dark));
            s.FillRect(Canvas::Rect(r.Right - 1, r.Top, r.Right, r.Bottom), SolidBrush(dark));
            r = Canvas::Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        }
    };
    bevel(BevelOuter);
    const int32_t border = std::clamp(BorderWidth, 0, kMaxEdge);
    r = Canvas::Rect(r.Left + border, r.Top + border, r.Right - border, r.Bottom - border);
    bevel(BevelInner);
    // Wide borders can push the edges past each other; the area then becomes empty, so later steps
    // see a size of 0 and not a negative one.
    if (r.Right < r.Left)
        r.Right = r.Left;
    if (r.Bottom < r.Top)
        r.Bottom = r.Top;
}

void TChart::DrawGradient(TChartSurface& s, const TRect& r)
{
    if (r.IsEmpty())
        return;
    TColor a = Gradient.StartColor, b = Gradient.EndColor;
    // Gives colour k of n, from StartColor at 0 to EndColor at n - 1, channel by channel. A
    // channel going from 0 to 200 in 101 steps is 100 at step 50. A single step returns the start
    // colour, which avoids dividing by n - 1 = 0.
    auto mix = [&](int32_t k, int32_t n) {
        const TColor c1 = Canvas::ColorToRGB(a), c2 = Canvas::ColorToRGB(b);
        auto part = [&](int shift) {
            const int p1 = (c1 >> shift) & 0xFF, p2 = (c2 >> shift) & 0xFF;
            return n <= 1 ? p1 : p1 + (p2 - p1) * k / (n - 1);
        };
        return Canvas::RGB(part(0), part(8), part(16));
    };
    const int32_t w = r.Width(), h = r.Height();
    switch (Gradient.Direction) {
    case gdBottomTop:
    case gdTopBottom:
        for (int32_t y = 0; y < h; ++y) {
            // The loop always runs downwards; just the colour index is turned round for the
            // opposite direction.
            const int32_t k = Gradient.Direction == gdTopBottom ? y : h - 1 - y;
            s.FillRect(Canvas::Rect(r.Left, r.Top + y, r.Right, r.Top + y + 1), SolidBrush(mix(k, h)));
        }
        break;
    case gdLeftRight:
    case gdRightLeft:
        for (int32_t x = 0; x < w; ++x) {
            const int32_t k = Gradient.Direction == gdLeftRight ? x : w - 1 - x;
            s.FillRect(Canvas::Rect(r.Left + x, r.Top, r.Left + x + 1, r.Bottom), SolidBrush(mix(k, w)));
        }
        break;
    case gdFromCenter: {
        // Frames from the edge (end colour) to the centre (start colour).
        const int32_t n = (std::min(w, h) + 1) / 2;
        // Each frame is filled whole and then covered by the next smaller one, which leaves a
        // ring. For 7 by 5 pixels n is 3: the full area gets step 2, the end colour, and the
        // innermost gets step 0, the start colour.
        for (int32_t i = 0; i < n; ++i)
            s.FillRect(Canvas::Rect(r.Left + i, r.Top + i, r.Right - i, r.Bottom - i), SolidBrush(mix(n - 1 - i, n)));
        break;
    }
    default: {
        // Diagonal bands from the named corner.
        const int32_t n = w + h - 1;
        // The sum of column and row runs from 0 to w + h - 2, which gives the n = w + h - 1 steps.
        // Any direction that reaches this case and is not gdFromTopLeft counts its rows from the
        // bottom.
        const bool fromTop = Gradient.Direction == gdFromTopLeft;
        for (int32_t y = 0; y < h; ++y) {
            const int32_t row = fromTop ? y : h - 1 - y;
            for (int32_t x0 = 0; x0 < w;) {
                // Runs of equal colour along the row (n may exceed 256 steps).
                const TColor c = mix(x0 + row, n);
                int32_t x1 = x0 + 1;
                while (x1 < w && mix(x1 + row, n) == c)
                    ++x1;
                s.FillRect(Canvas::Rect(r.Left + x0, r.Top + y, r.Left + x1, r.Top + y + 1), SolidBrush(c));
                x0 = x1;
            }
        }
        break;
    }
    }
}

void TChart::DrawPicture(TChartSurface& s, const TRect& r)
{
    // The null test also protects the tile loops, which step by the picture's size and would not
    // end with a size of 0.
    if (r.IsEmpty() || BackImage.isNull())
        return;
    const int32_t iw = BackImage.width(), ih = BackImage.height();
    switch (BackImageMode) {
    case pbmTile:
        for (int32_t y = r.Top; y < r.Bottom; y += ih)
            for (int32_t x = r.Left; x < r.Right; x += iw)
                s.StretchDraw(Canvas::Bounds(x, y, iw, ih), BackImage);
        break;
    case pbmCenter:
        // Half of the spare room goes to each side: a picture 40 wide in an area of 100 starts 30
        // in. A picture larger than the area gets a negative offset and sticks out evenly.
        s.StretchDraw(Canvas::Bounds(r.Left + (r.Width() - iw) / 2, r.Top + (r.Height() - ih) / 2, iw, ih), BackImage);
        break;
    default:
        s.StretchDraw(r, BackImage);
        break;
    }
}

// Serves both title and foot: the box hangs from the top of r or stands on its bottom. The return
// value is the box height plus a gap of 4. Two lines of 15 with a frame of width 1 have a pad of
// 2, so the box is 34 high and 38 is returned.
int32_t TChart::DrawTitle(TChartSurface& s, const TChartTitle& t, const TRect& r, bool top)
{
    if (!t.Visible || t.Text.empty())
        return 0;
    int32_t lineH = 0, widest = 0;
    for (const std::string& line : t.Text) {
        const Canvas::TSize e = s.TextExtent(line, t.Font);
        lineH = std::max(lineH, e.cy);
        widest = std::max(widest, e.cx);
    }
    const int32_t textH = lineH * static_cast<int32_t>(t.Text.size());
    const int32_t pad = t.Frame.Visible ? std::clamp(t.Frame.Width, 0, kMaxEdge) + 1 : 1;
    TRect box;
    box.Top = top ? r.Top : r.Bottom - textH - 2 * pad;
    box.Bottom = box.Top + textH + 2 * pad;
    if (t.AdjustFrame) {
        // The extra 4 are the 2 pixels that the text keeps from the padding on either side when it
        // is placed below.
        const int32_t bw = widest + 2 * pad + 4;
        box.Left = t.Alignment == taLeftJustify    ? r.Left
                   : t.Alignment == taRightJustify ? r.Right - bw
                                                   : r.Left + (r.Width() - bw) / 2;
        box.Right = box.Left + bw;
    } else {
        box.Left = r.Left, box.Right = r.Right;
    }
    const Canvas::TBrushStyle style = Canvas::BrushStyleFromInt(t.Brush.Style);
    // With a clear brush nothing is filled, and the panel shows through behind the text.
    if (style != Canvas::TBrushStyle::Clear) {
        s.FillRect(box, SolidBrush(t.Color));
        if (style != Canvas::TBrushStyle::Solid)
            s.FillRect(box, Canvas::TBrush{t.Brush.Color, style});
    }
    if (t.Frame.Visible)
        s.Polygon(Box(Canvas::Rect(box.Left, box.Top, box.Right - 1, box.Bottom - 1)), t.Frame.ToPen(), ClearBrush());
    int32_t y = box.Top + pad;
    for (const std::string& line : t.Text) {
        // Each line is aligned by its own width, while all lines share the height of the tallest.
        const int32_t lw = s.TextExtent(line, t.Font).cx;
        const int32_t x = t.Alignment == taLeftJustify    ? box.Left + pad + 2
                          : t.Alignment == taRightJustify ? box.Right - pad - 2 - lw
                                                          : box.Left + (box.Width() - lw) / 2;
        s.TextOut(x, y, line, t.Font, 0);
        y += lineH;
    }
    return box.Height() + 4;
}

void TChart::DrawLegend(TChartSurface& s, TRect& r)
{
    // Borrowed pointers, used within this call alone; the chart keeps ownership. With nothing to
    // list, r stays as it is and the plot keeps the full width.
    std::vector<const TLineSeries*> shown;
    for (const auto& series : FSeries)
        if (series->Active && series->ShowInLegend)
            shown.push_back(series.get());
    if (shown.empty())
        return;
    const int32_t lineH = s.TextExtent("0", Legend.Font).cy + 2;
    int32_t widest = 0;
    for (const TLineSeries* series : shown)
        widest = std::max(widest, s.TextExtent(series->Title.empty() ? series->Name : series->Title, Legend.Font).cx);
    const int32_t swatch = 16;
    // The 12 spare pixels are 4 before the swatch, 4 between swatch and text and 4 after the
    // widest text. In height there are 3 above the first line and 3 below the last.
    const int32_t bw = widest + swatch + 12, bh = lineH * static_cast<int32_t>(shown.size()) + 6;
    // Centred in the height of r, but a legend taller than r starts at its top and runs over at
    // the bottom.
    const TRect box = Canvas::Bounds(r.Right - bw, r.Top + std::max(0, (r.Height() - bh) / 2), bw, bh);
    s.Polygon(Box(Canvas::Rect(box.Left, box.Top, box.Right - 1, box.Bottom - 1)), Legend.Frame.ToPen(),
              SolidBrush(Legend.Color));
    int32_t y = box.Top + 3;
    for (const TLineSeries* series : shown) {
        const std::vector<TPoint> line{{box.Left + 4, y + lineH / 2}, {box.Left + 4 + swatch, y + lineH / 2}};
        s.Polyline(line, Canvas::TPen{series->SeriesColor, 2});
        s.TextOut(box.Left + 8 + swatch, y + 1, series->Title.empty() ? series->Name : series->Title, Legend.Font, 0);
        y += lineH;
    }
    // Hands the room left of the legend, less a gap of 8, back to Draw for the plot.
    r.Right = box.Left - 8;
}

// Collects the range over the active series: X values for the horizontal axis, Y values for the
// other. One active series with date-time X is enough to make the whole horizontal axis a
// date-time axis, even when the range itself is fixed.
void TChart::CalcRange(TChartAxis& axis)
{
    axis.FDateTime = false;
    bool any = false;
    double lo = 0, hi = 0;
    for (const auto& series : FSeries) {
        if (!series->Active)
            continue;
        if (axis.Horizontal() && series->XDateTime)
            axis.FDateTime = true;
        const std::vector<double>& v = axis.Horizontal() ? series->FX : series->FY;
        for (double d : v) {
            // NaN and infinite values are passed over, so a single one does not spoil the range
            // for the rest.
            if (!std::isfinite(d))
                continue;
            lo = any ? std::min(lo, d) : d;
            hi = any ? std::max(hi, d) : d;
            any = true;
        }
    }
    // Fixed bounds replace the collected ones; an automatic axis falls back on the same bounds
    // when there was no usable value.
    if (!axis.Automatic) {
        lo = axis.Minimum, hi = axis.Maximum;
    } else if (!any) {
        lo = axis.Minimum, hi = axis.Maximum;
    }
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        // A range read from a damaged record: the axis shows 0 to 1.
        lo = 0, hi = 1;
    }
    if (!(hi > lo)) {
        // One value (or none): a band around it, a second wide on a date-time axis.
        const double pad = axis.FDateTime ? kSecond : std::max(std::fabs(lo) * 0.1, 1.0);
        // A single value of 50 gives a pad of 5 and a range of 45 to 55. A value of 0 uses the
        // least pad of 1 and gives -1 to 1.
        lo -= pad, hi += pad;
    }
    axis.FMin = lo;
    axis.FMax = hi;
}

// Lets the OnGetAxisLabel hook have the last word on the text. CalcLabels calls this to measure as
// well as to store labels, so the hook runs several times per drawing and should give the same
// text for the same value.
std::string TChart::AxisLabel(const TChartAxis& axis, double value) const
{
    std::string text = LabelText(axis, value);
    if (OnGetAxisLabel)
        OnGetAxisLabel(axis, -1, -1, text);
    return text;
}

std::string TChart::LabelText(const TChartAxis& axis, double value) const
{
    if (axis.FDateTime)
        return DateTime::FormatDateTime(axis.DateTimeFormat, value);
    // Rounds to ValueDecimals places by scaling: with 2 places 3.14159 becomes 314 / 100 = 3.14.
    const double scale = std::pow(10.0, axis.ValueDecimals);
    const double rounded = std::round(value * scale) / scale;
    // A small negative value such as -0.001 rounds to negative zero at 2 places; it is replaced by
    // plain zero so that no minus sign shows.
    return NumFmt::FloatToStrF(rounded == 0 ? 0.0 : rounded, NumFmt::TFloatFormat::General, 15, 0);
}

// Picks the smallest step whose labels have room side by side, then places a label at each
// multiple of it inside the range. The length is in pixels along the axis, and FMin and FMax must
// already be set.
void TChart::CalcLabels(TChartSurface& s, TChartAxis& axis, int32_t length)
{
    axis.FLabels.clear();
    if (length <= 1)
        return;
    const double span = axis.FMax - axis.FMin;
    // The room one label takes along the axis.
    auto room = [&](double v) {
        const Canvas::TSize e = LabelExtent(s, AxisLabel(axis, v), axis.LabelsFont);
        // The text's width counts when the text runs along the axis: level labels on the
        // horizontal axis, turned ones on the vertical. Otherwise its height counts.
        const bool across = axis.Horizontal() == (axis.LabelsAngle % 180 == 0);
        return (across ? e.cx : e.cy) + (axis.Horizontal() ? 8 : 2);
    };
    // The labels at the two ends stand in for all the others, whose texts are not known until the
    // step is chosen.
    const int32_t need = std::max(room(axis.FMin), room(axis.FMax));
    const double perPixel = span / length;
    double step = 0;
    if (axis.FDateTime) {
        const double minStep = std::max(axis.Increment, kSecond);
        // The table rises, so the first step that is long enough wins. For one day over 480 pixels
        // and labels needing 50, two hours span 40 pixels and fail, three hours span 60 and are
        // taken.
        for (double sec : kTimeSteps) {
            const double d = sec * kSecond;
            if (d + 1e-12 >= minStep && d / perPixel >= need) {
                step = d;
                break;
            }
        }
        // No step of the table was long enough. The step becomes a whole number of 365-day years
        // that is not shorter than the range, so a label or two remain at most.
        if (step == 0)
            step = std::max(minStep, std::ceil(span / 31536000 / kSecond) * 31536000 * kSecond);
    } else if (axis.Logarithmic && axis.FMin > 0) {
        // One label per power of ten: a range of 5 to 2000 gives 10, 100 and 1000, the starting 1
        // being below the range. The factors close to 1 keep a decade that sits right on a bound
        // despite rounding.
        for (double v = std::pow(10.0, std::floor(std::log10(axis.FMin))); v <= axis.FMax * 1.000001; v *= 10)
            if (v >= axis.FMin * 0.999999)
                axis.FLabels.push_back({v, axis.CalcPosValue(v), LabelText(axis, v)});
        return;
    } else {
        // Finds the smallest 1, 2, 5 or 10 times a power of ten that gives the labels room. A
        // range of 100 over 400 pixels with labels needing 50 makes raw 12.5 and mag 10, so 10 is
        // too small and the step is 20.
        const double raw = std::max(need * perPixel, axis.Increment);
        const double mag = std::pow(10.0, std::floor(std::log10(raw > 0 ? raw : 1)));
        for (double m : {1.0, 2.0, 5.0, 10.0})
            if (m * mag >= raw * 0.999999) {
                step = m * mag;
                break;
            }
    }
    // Ends without labels when the step is unusable, and caps their number at about 1000, which
    // also bounds the loop below. The test is written as !(step > 0) so that NaN is caught too.
    if (!std::isfinite(span) || !(step > 0) || !std::isfinite(step) || span / step > 1000)
        return;
    // Date-time steps count from whole local seconds so labels fall on round times.
    const double first = std::ceil(axis.FMin / step - 1e-6) * step;
    // Each value is worked out from the first one, so rounding errors do not add up along the
    // axis. With FMin 3 and a step of 5 the first label is 5.
    for (int32_t k = 0;; ++k) {
        const double v = first + k * step;
        // The small allowance keeps a label that belongs right on FMax but came out a trace above
        // it.
        if (v > axis.FMax + step * 1e-9)
            break;
        axis.FLabels.push_back({v, axis.CalcPosValue(v), AxisLabel(axis, v)});
    }
}

// Uses FChartRect as the front face and the same rectangle moved right and up by FDepth as the
// back wall. In a flat chart the depth is 0 and the two coincide.
void TChart::DrawWalls(TChartSurface& s)
{
    const TRect& p = FChartRect;
    const int32_t d = FDepth;
    if (BackColor != Canvas::clNone)
        s.FillRect(Canvas::Rect(p.Left + d, p.Top - d, p.Right + d, p.Bottom - d), SolidBrush(BackColor));
    const TRect back = Canvas::Rect(p.Left + d, p.Top - d, p.Right + d, p.Bottom - d);
    if (View3D && View3DWalls) {
        // Slanted faces that join the front's left and bottom edges to the same edges of the back
        // wall.
        const std::vector<TPoint> left{
            {p.Left, p.Top}, {p.Left + d, p.Top - d}, {p.Left + d, p.Bottom - d}, {p.Left, p.Bottom}};
        FillWall(s, LeftWall, left);
        const std::vector<TPoint> bottom{
            {p.Left, p.Bottom}, {p.Left + d, p.Bottom - d}, {p.Right + d, p.Bottom - d}, {p.Right, p.Bottom}};
        FillWall(s, BottomWall, bottom);
    }
    FillWall(s, BackWall, Box(back));
    // The picture goes over the back wall's fill but under the grid, and starts one pixel in so
    // that the wall's top and left outline stays visible.
    if (!BackImage.isNull() && BackImageInside)
        DrawPicture(s, Canvas::Rect(back.Left + 1, back.Top + 1, back.Right, back.Bottom));
    // Grid lines on the back wall (and across the walls in 3D).
    for (TChartAxis* axis : {&LeftAxis, &BottomAxis}) {
        if (!axis->Visible || !axis->Grid.Visible)
            continue;
        const Canvas::TPen pen = axis->Grid.ToPen();
        const auto& labels = axis->FLabels;
        for (size_t i = 0; i < labels.size(); ++i) {
            int32_t pos = labels[i].Pos;
            // Centred lines lie midway between neighbouring labels, so labels at 40 and 80 give a
            // line at 60. The last label has no neighbour, and the loop ends there.
            if (axis->GridCentered) {
                if (i + 1 >= labels.size())
                    break;
                pos = (labels[i].Pos + labels[i + 1].Pos) / 2;
            }
            if (axis->Horizontal()) {
                const std::vector<TPoint> line{{pos + d, back.Top + 1}, {pos + d, back.Bottom}};
                s.Polyline(line, pen);
                // Carries the grid line from the label's place on the front edge across the
                // slanted wall to the line on the back.
                if (d > 0) {
                    const std::vector<TPoint> floor{{pos, p.Bottom}, {pos + d, p.Bottom - d}};
                    s.Polyline(floor, pen);
                }
            } else {
                const std::vector<TPoint> line{{back.Left + 1, pos - d}, {back.Right, pos - d}};
                s.Polyline(line, pen);
                if (d > 0) {
                    const std::vector<TPoint> side{{p.Left, pos}, {p.Left + d, pos - d}};
                    s.Polyline(side, pen);
                }
            }
        }
    }
}

// Draws the axis line, ticks, labels and title outwards from the plot's front edge. It relies on
// the label positions that CalcLabels stored, and its distances follow the rooms that Draw set
// aside.
void TChart::DrawAxis(TChartSurface& s, TChartAxis& axis)
{
    if (!axis.Visible)
        return;
    const TRect& p = FChartRect;
    const int32_t tick = axis.TickLength;
    if (axis.Horizontal()) {
        const std::vector<TPoint> line{{p.Left, p.Bottom}, {p.Right + 1, p.Bottom}};
        s.Polyline(line, axis.Axis.ToPen());
    } else {
        const std::vector<TPoint> line{{p.Left, p.Top}, {p.Left, p.Bottom + 1}};
        s.Polyline(line, axis.Axis.ToPen());
    }
    const int32_t lineH = s.TextExtent("0", axis.LabelsFont).cy;
    for (const auto& label : axis.FLabels) {
        if (axis.Horizontal()) {
            const std::vector<TPoint> t{{label.Pos, p.Bottom + 1}, {label.Pos, p.Bottom + 1 + tick}};
            s.Polyline(t, axis.Ticks.ToPen());
        } else {
            const std::vector<TPoint> t{{p.Left - 1, label.Pos}, {p.Left - 1 - tick, label.Pos}};
            s.Polyline(t, axis.Ticks.ToPen());
        }
    }
    if (axis.Labels) {
        // Any angle that is not a multiple of 180 is drawn as a quarter turn.
        const bool turned = axis.LabelsAngle % 180 != 0;
        int32_t prevStart = 0, prevEnd = 0;
        bool any = false;
        const int32_t lo = axis.Horizontal() ? p.Left : p.Top, hi = axis.Horizontal() ? p.Right : p.Bottom;
        for (const auto& label : axis.FLabels) {
            const Canvas::TSize e =
                turned ? s.TextExtent(label.Text, axis.LabelsFont) : LabelExtent(s, label.Text, axis.LabelsFont);
            // The label's extent along the axis: height for turned labels on the horizontal axis
            // and level ones on the vertical, width in the other two cases.
            const int32_t along = axis.Horizontal() == turned ? e.cy : e.cx;
            int32_t start = label.Pos - along / 2;
            // Without LabelsOnAxis, a label that would stick out past either end of the plot is
            // dropped, while its tick stays.
            if (!axis.LabelsOnAxis && (start < lo || start + along > hi + 1))
                continue;
            // Labels that would overlap the one before are left out.
            const int32_t gap = axis.Horizontal() ? 4 : 0;
            // Both sides are compared because positions can fall as values rise, as on an upright
            // vertical axis. The comparison is with the last label drawn, so a skipped one does
            // not block its successors.
            if (any && start < prevEnd + gap && start + along + gap > prevStart)
                continue;
            prevStart = start, prevEnd = start + along, any = true;
            if (axis.Horizontal()) {
                const int32_t y = p.Bottom + tick + 2;
                // Turned text runs upwards from its starting point, so it starts a full text width
                // below the ticks and ends just under them.
                if (turned)
                    s.TextOut(label.Pos - e.cy / 2, y + e.cx, label.Text, axis.LabelsFont, 90);
                else
                    DrawLabelLines(s, label.Pos, y, label.Text, axis.LabelsFont, false);
            } else {
                // Labels end 3 pixels before the ticks; the title's position further down counts
                // the same 3.
                const int32_t right = p.Left - tick - 3;
                if (turned)
                    s.TextOut(right - e.cy, label.Pos + e.cx / 2, label.Text, axis.LabelsFont, 90);
                else
                    DrawLabelLines(s, right, label.Pos - e.cy / 2, label.Text, axis.LabelsFont, true);
            }
        }
    }
    if (!axis.Title.Caption.empty()) {
        const Canvas::TSize e = s.TextExtent(axis.Title.Caption, axis.Title.Font);
        if (axis.Horizontal()) {
            // The title must clear the labels, so their height is found by the rules Draw used for
            // the bottom room: a fixed size first, otherwise the tallest label, or the widest text
            // when turned.
            int32_t labelsH = axis.Labels ? (axis.LabelsSize > 0 ? axis.LabelsSize : lineH) : 0;
            if (axis.Labels && axis.LabelsSize <= 0)
                for (const auto& l : axis.FLabels)
                    labelsH = std::max(labelsH, LabelExtent(s, l.Text, axis.LabelsFont).cy);
            if (axis.Labels && axis.LabelsAngle % 180 != 0 && axis.LabelsSize <= 0) {
                labelsH = 0;
                for (const auto& l : axis.FLabels)
                    labelsH = std::max(labelsH, s.TextExtent(l.Text, axis.LabelsFont).cx);
            }
            s.TextOut(p.Left + (p.Width() - e.cx) / 2, p.Bottom + tick + 2 + labelsH + 1, axis.Title.Caption,
                      axis.Title.Font, 0);
        } else {
            // The same for the left axis, where turned labels take up just a line's height.
            int32_t labelsW = 0;
            if (axis.Labels) {
                if (axis.LabelsSize > 0)
                    labelsW = axis.LabelsSize;
                else
                    for (const auto& l : axis.FLabels)
                        labelsW = std::max(
                            labelsW, axis.LabelsAngle % 180 != 0 ? lineH : LabelExtent(s, l.Text, axis.LabelsFont).cx);
            }
            const int32_t x = p.Left - tick - 3 - labelsW - 2 - e.cy;
            // A turned title is as wide as its text is high, and its upward run is centred on the
            // plot. A level title is moved left so that its right end falls where the turned one's
            // edge would be.
            if (axis.Title.Angle % 180 != 0)
                s.TextOut(x, p.Top + (p.Height() + e.cx) / 2, axis.Title.Caption, axis.Title.Font, 90);
            else
                s.TextOut(x - e.cx + e.cy, p.Top + (p.Height() - e.cy) / 2, axis.Title.Caption, axis.Title.Font, 0);
        }
    }
}

void TChart::DrawSeries(TChartSurface& s, TLineSeries& series, int32_t lane, int32_t lanes)
{
    const int32_t n = series.Count();
    if (n == 0)
        return;
    // The series' place in depth: its lane of the walls' depth.
    const int32_t z0 = lanes > 0 ? FDepth * lane / lanes : 0;
    // Lanes divide the depth evenly: with a depth of 30 and three lanes, lane 1 runs from 10 to
    // 20. An offset z moves a point z pixels right and z pixels up.
    const int32_t z1 = lanes > 0 ? FDepth * (lane + 1) / lanes : 0;
    std::vector<TPoint> pts;
    pts.reserve(static_cast<size_t>(n) * (series.Stairs ? 2 : 1));
    for (int32_t i = 0; i < n; ++i) {
        const TPoint p{BottomAxis.CalcPosValue(series.X(i)) + z0, LeftAxis.CalcPosValue(series.Y(i)) - z0};
        // Adds the corner between two points. Plain stairs run across at the old height and then
        // change height at the new X; inverted ones change height first. The first point has no
        // corner before it.
        if (i > 0 && series.Stairs) {
            const TPoint& prev = pts.back();
            pts.push_back(series.InvertedStairs ? TPoint{prev.X, p.Y} : TPoint{p.X, prev.Y});
        }
        pts.push_back(p);
    }
    // Keeps the surface points of this drawing, including stair corners and the lane's shift.
    series.FDrawn = pts;
    static const std::array<TColor, 8> kEachPoint = {Canvas::clRed,   Canvas::clGreen,   Canvas::clYellow,
                                                     Canvas::clBlue,  Canvas::clFuchsia, Canvas::clTeal,
                                                     Canvas::clOlive, Canvas::clLime};
    // A hidden or clear LinePen still gives a solid line in the flat chart, in the series' own
    // colour; hiding the pen removes the ribbon's outline in 3D instead.
    const Canvas::TPenStyle lineStyle = series.LinePen.ToPen().Style == Canvas::TPenStyle::Clear
                                            ? Canvas::TPenStyle::Solid
                                            : series.LinePen.ToPen().Style;
    if (FDepth == 0 || !View3D) {
        const Canvas::TPen pen{series.SeriesColor, PenWidth(series.LinePen.Width), lineStyle};
        if (!series.ColorEachPoint) {
            s.Polyline(pts, pen);
        } else {
            // Colours change per drawn segment and repeat after eight. With stairs a corner splits
            // each step into two segments, so one step shows two colours.
            for (size_t i = 1; i < pts.size(); ++i) {
                Canvas::TPen each = pen;
                each.Color = kEachPoint[(i - 1) % kEachPoint.size()];
                const std::array<TPoint, 2> seg{pts[i - 1], pts[i]};
                s.Polyline(seg, each);
            }
        }
    } else {
        // A ribbon from the lane's front to its back; flat faces darker with Dark3D.
        const int32_t dz = std::max(z1 - z0, 1);
        // LinePen's colour is for the ribbon's edges here, while the faces take the series colour
        // or the cycling ones.
        const Canvas::TPen outline =
            series.LinePen.Visible ? Canvas::TPen{series.LinePen.Color, 1, Canvas::TPenStyle::Solid} : ClearPen();
        // Each segment becomes a four-sided face between the line and its copy moved right and up
        // by dz, at least one pixel so that a thin lane still shows. Faces are painted in data
        // order.
        for (size_t i = 1; i < pts.size(); ++i) {
            const TPoint a = pts[i - 1], b = pts[i];
            const std::array<TPoint, 4> face{a, b, TPoint{b.X + dz, b.Y - dz}, TPoint{a.X + dz, a.Y - dz}};
            TColor c = series.ColorEachPoint ? kEachPoint[(i - 1) % kEachPoint.size()] : series.SeriesColor;
            if (series.Dark3D && a.Y == b.Y)
                c = Darker(c, 48);
            s.Polygon(face, outline, Canvas::TBrush{c, Canvas::BrushStyleFromInt(series.LineBrush)});
        }
    }
    // Positions are calculated again from the data and not taken from pts, which may contain stair
    // corners that must not get a pointer.
    if (series.Pointer.Visible) {
        const int32_t hw = std::clamp(series.Pointer.HorizSize, 1, kMaxPointerSize);
        const int32_t hh = std::clamp(series.Pointer.VertSize, 1, kMaxPointerSize);
        const Canvas::TPen pen{Canvas::clBlack, 1};
        const Canvas::TBrush brush = SolidBrush(series.SeriesColor);
        for (int32_t i = 0; i < n; ++i) {
            const TPoint c{BottomAxis.CalcPosValue(series.X(i)) + z0, LeftAxis.CalcPosValue(series.Y(i)) - z0};
            // Right and bottom are exclusive, so the extra 1 keeps the box even around the point:
            // a HorizSize of 4 gives 9 pixels across.
            const TRect box = Canvas::Rect(c.X - hw, c.Y - hh, c.X + hw + 1, c.Y + hh + 1);
            switch (series.Pointer.Style) {
            case psCircle:
                s.Ellipse(box, pen, brush);
                break;
            case psTriangle: {
                const std::array<TPoint, 3> t{TPoint{c.X, c.Y - hh}, TPoint{c.X + hw, c.Y + hh},
                                              TPoint{c.X - hw, c.Y + hh}};
                s.Polygon(t, pen, brush);
                break;
            }
            case psDownTriangle: {
                const std::array<TPoint, 3> t{TPoint{c.X - hw, c.Y - hh}, TPoint{c.X + hw, c.Y - hh},
                                              TPoint{c.X, c.Y + hh}};
                s.Polygon(t, pen, brush);
                break;
            }
            case psCross:
            case psDiagCross:
            case psStar: {
                const Canvas::TPen line{series.SeriesColor, 1};
                // The star passes both tests and gets the upright cross as well as the diagonal
                // one.
                if (series.Pointer.Style != psDiagCross) {
                    const std::array<TPoint, 2> h1{TPoint{c.X - hw, c.Y}, TPoint{c.X + hw + 1, c.Y}};
                    const std::array<TPoint, 2> v1{TPoint{c.X, c.Y - hh}, TPoint{c.X, c.Y + hh + 1}};
                    s.Polyline(h1, line), s.Polyline(v1, line);
                }
                if (series.Pointer.Style != psCross) {
                    const std::array<TPoint, 2> d1{TPoint{c.X - hw, c.Y - hh}, TPoint{c.X + hw + 1, c.Y + hh + 1}};
                    const std::array<TPoint, 2> d2{TPoint{c.X - hw, c.Y + hh}, TPoint{c.X + hw + 1, c.Y - hh - 1}};
                    s.Polyline(d1, line), s.Polyline(d2, line);
                }
                break;
            }
            case psDiamond: {
                const std::array<TPoint, 4> t{TPoint{c.X, c.Y - hh}, TPoint{c.X + hw, c.Y}, TPoint{c.X, c.Y + hh},
                                              TPoint{c.X - hw, c.Y}};
                s.Polygon(t, pen, brush);
                break;
            }
            case psSmallDot:
                // A single pixel, whatever sizes are set for the pointer.
                s.FillRect(Canvas::Rect(c.X, c.Y, c.X + 1, c.Y + 1), SolidBrush(series.SeriesColor));
                break;
            // Any style without a case of its own is drawn as a rectangle.
            default:
                s.Polygon(Box(Canvas::Rect(box.Left, box.Top, box.Right - 1, box.Bottom - 1)), pen, brush);
                break;
            }
        }
    }
    if (series.Marks.Visible) {
        // Opens the clip from the plot to the whole chart. Draw sets the plot clip again before
        // each series, so the next one is not affected.
        if (!series.Marks.Clip)
            s.SetClip(&FSurfaceClip);
        for (int32_t i = 0; i < n; ++i) {
            const TPoint c{BottomAxis.CalcPosValue(series.X(i)) + z0, LeftAxis.CalcPosValue(series.Y(i)) - z0};
            // Marks show the Y value in the left axis's number format, but do not go through the
            // OnGetAxisLabel hook.
            const std::string text = LabelText(LeftAxis, series.Y(i));
            const Canvas::TSize e = s.TextExtent(text, series.Marks.Font);
            // The box sits above the point, with the arrow filling the gap. For a point at 100, an
            // arrow of 10 and a text 13 high, the top is 75, the bottom 90, and the arrow runs
            // from 100 to 90.
            const int32_t top = c.Y - std::clamp(series.Marks.ArrowLength, 0, kMaxEdge) - e.cy - 2;
            const TRect box = Canvas::Rect(c.X - e.cx / 2 - 2, top, c.X + e.cx / 2 + 3, top + e.cy + 2);
            const std::array<TPoint, 2> arrow{c, TPoint{c.X, box.Bottom}};
            s.Polyline(arrow, Canvas::TPen{series.SeriesColor, 1});
            s.Polygon(Box(Canvas::Rect(box.Left, box.Top, box.Right - 1, box.Bottom - 1)), series.Marks.Frame.ToPen(),
                      series.Marks.Transparent ? ClearBrush() : SolidBrush(series.Marks.BackColor));
            s.TextOut(box.Left + 2, box.Top + 1, text, series.Marks.Font, 0);
        }
    }
}

// ---- the window ----------------------------------------------------------------------------

TChartControl::TChartControl(QWidget* parent) : QWidget(parent)
{
    // Tells Qt not to erase the background first, which avoids flicker; paintEvent must therefore
    // cover the whole widget, and does so with a picture of its full size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // update() just schedules a paint, so several changes before the event loop runs again lead to
    // one repaint.
    FChart.OnChanged = [this] { update(); };
}

QImage TChartControl::Picture()
{
    return FChart.Picture(width(), height());
}

// The chart is drawn afresh into an image on each paint and copied over in one go, so
// half-finished stages do not reach the screen.
void TChartControl::paintEvent(QPaintEvent*)
{
    ++FPaints;
    const QImage picture = Picture();
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

// The event is accepted when a handler is set; without one it is left as it came.
void TChartControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (OnContextPopup) {
        OnContextPopup(event->pos());
        event->accept();
    }
}

void TChartControl::mousePressEvent(QMouseEvent* event)
{
    // The handler hears about the left button alone, in widget coordinates, and runs before the
    // base class, which gets the event in every case.
    if (event->button() == Qt::LeftButton && OnMousePress)
        OnMousePress(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

}  // namespace Chart
