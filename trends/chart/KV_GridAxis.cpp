/*
 * Paints the axis bars and the grid of a chart into one key-coloured picture and works out the
 * grid positions for the scale texts. Layout fixes the chart rectangle, clears the picture, then
 * paints the axes and lays the grid into the area they leave free. The grid point methods compute
 * their positions from that stored rectangle and the current properties, so they need a Layout
 * before them. The line painting and the position list follow the same rounding rule and must be
 * changed together. The copy routines at the top put finished layers onto a canvas.
 */
#include "trends/chart/KV_GridAxis.h"

#include <algorithm>

#include "platform/canvas/Frames.h"

namespace KV_GridAxis {

using Canvas::RoundToInt;

namespace {

void Line(Canvas::TCanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// Grid positions along one length: entry 0 at 0, then the main lines, last the far edge.
int32_t Positions(int32_t length, int32_t divisions, int32_t farEdge, std::vector<int32_t>& out)
{
    out.clear();
    // With 0 divisions the loop below does not run and the result is just the two ends.
    int32_t step = divisions > 0 ? RoundToInt(double(length) / divisions) : length;
    // Covers an empty length and one too short for its divisions: 3 pixels over 10 divisions round
    // to a step of 0.
    if (step <= 0)
        return 0;
    out.push_back(0);
    int32_t sum = 0;
    int32_t i = 1;
    for (; i <= divisions; ++i) {
        sum += step;
        // Stops at the far edge, and also before a line that would sit closer to it than half a
        // step.
        if (sum >= length || step / 2.0 > length - sum)
            break;
        out.push_back(sum);
        if (i == divisions)
            break;
        // Length 100 in 3 divisions: the first step is 33, then 67 / 2 gives 34, so the lines are
        // at 33 and 67 and the remaining 33 reach the edge. The break above keeps the divisor from
        // becoming 0.
        step = RoundToInt(double(length - sum) / (divisions - i));
    }
    // The loop ends either by a stop (index i) or after the last division (index i too).
    if (int32_t(out.size()) > i)
        out.resize(i);
    out.push_back(farEdge);
    return int32_t(out.size());
}

}  // namespace

void CopyOpaque(Canvas::TCanvas& canvas, int32_t x, int32_t y, const QImage& source)
{
    QImage* target = canvas.Image();
    if (!target || source.isNull())
        return;
    // The row copy below takes four bytes a pixel on both sides; other formats go through the
    // canvas's own Draw.
    if (source.format() != QImage::Format_RGB32 || target->format() != QImage::Format_RGB32) {
        canvas.Draw(x, y, source);
        return;
    }
    // The source offset follows from the clipped area: with x = -5 and a clip starting at 0,
    // copying begins at source pixel 5. The clip rectangle has to lie inside the target image, as
    // the row pointers are not checked again.
    const Canvas::TRect area =
        Canvas::IntersectRect(Canvas::Bounds(x, y, source.width(), source.height()), canvas.ClipRect());
    if (area.IsEmpty())
        return;
    for (int32_t row = area.Top; row < area.Bottom; ++row) {
        const auto* from = reinterpret_cast<const uint32_t*>(source.constScanLine(row - y)) + (area.Left - x);
        auto* to = reinterpret_cast<uint32_t*>(target->scanLine(row)) + area.Left;
        std::copy_n(from, area.Width(), to);
    }
}

void DrawLayer(Canvas::TCanvas& canvas, int32_t x, int32_t y, const Bitmap::TBitmap& layer)
{
    if (layer.Empty())
        return;
    if (layer.Transparent())
        Frames::Draw(canvas, x, y, layer);
    else
        CopyOpaque(canvas, x, y, layer.Image());
}

TKVCustomAxis::TKVCustomAxis(PKVChart::TGetProperty getProperty) : FGetProperty(std::move(getProperty))
{
    FPicture.SetTransparentColor(kKeyColor);
    FPicture.SetTransparent(true);
}

// The area between the shown axes, in picture coordinates. For 200 x 100 with axes of width 3 at
// the left and bottom it is (3, 0, 200, 97). Wide axes in a small chart can leave it without
// positive size, which the users of the result test for.
Canvas::TRect TKVCustomAxis::InnerRect(const PKVChart::TKVChartProperty& p) const
{
    const int32_t w = FRect.Width(), h = FRect.Height(), a = p.FAxisWidth;
    return Canvas::Rect(p.FLeftAxis ? a : 0, p.FTopAxis ? a : 0, p.FRightAxis ? w - a : w, p.FBottomAxis ? h - a : h);
}

// A refused call leaves the previous picture and rectangle in place.
bool TKVCustomAxis::Layout(const Canvas::TRect& chartRect)
{
    PKVChart::TKVChartProperty* p = FGetProperty ? FGetProperty() : nullptr;
    if (!p || chartRect.IsEmpty())
        return false;
    // Filled whole below: the picture keeps its memory from one layout to the next.
    FPicture.SetSize(chartRect.Width(), chartRect.Height());
    FRect = chartRect;
    Canvas::TCanvas& c = FPicture.Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = kKeyColor;
    c.FillRect(Canvas::Rect(0, 0, FPicture.Width(), FPicture.Height()));
    PaintAxes(*p);
    PaintGrid(*p);
    return true;
}

void TKVCustomAxis::PaintAxes(const PKVChart::TKVChartProperty& p)
{
    Canvas::TCanvas& c = FPicture.Canvas();
    const int32_t W = FPicture.Width(), H = FPicture.Height(), w = p.FAxisWidth;
    if (w == 0)
        return;
    c.Pen.Width = 1;
    c.Pen.Style = Canvas::TPenStyle::Solid;
    c.Pen.Color = p.FAxisColor;
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = p.FAxisColor;
    // A one-pixel axis is drawn with the pen, a wider one as a filled bar reaching inwards from
    // the picture's edge.
    if (w == 1) {
        if (p.FLeftAxis)
            Line(c, 0, 0, 0, H);
        if (p.FRightAxis)
            Line(c, W - 1, 0, W - 1, H);
        if (p.FBottomAxis)
            Line(c, 0, H - 1, W, H - 1);
        if (p.FTopAxis)
            Line(c, 0, 0, W, 0);
        return;
    }
    if (p.FLeftAxis)
        c.FillRect(Canvas::Rect(0, 0, w, H));
    if (p.FRightAxis)
        c.FillRect(Canvas::Rect(W - w, 0, W, H));
    if (p.FBottomAxis)
        c.FillRect(Canvas::Rect(0, H - w, W, H));
    // Stops short of the right bar when there is one, as that bar already fills the corner.
    if (p.FTopAxis)
        c.FillRect(p.FRightAxis ? Canvas::Rect(0, 0, W - w, w) : Canvas::Rect(0, 0, W, w));
}

void TKVCustomAxis::PaintGrid(const PKVChart::TKVChartProperty& p)
{
    const int32_t fx = p.FFrequencyXAxis, fy = p.FFrequencyYAxis;
    // The frequencies are words: their product would overflow an Integer.
    if ((!p.FDrawGrid && !p.FDrawSubGrid) || fx == 0 || fy == 0)
        return;
    const Canvas::TRect inner = InnerRect(p);
    const int32_t w = inner.Width(), h = inner.Height();
    if (w <= 0 || h <= 0)
        return;
    int32_t stepX = RoundToInt(double(w) / fx), stepY = RoundToInt(double(h) / fy);
    // Lines a pixel apart would fill the area, and a step as long as the side leaves no line
    // inside it. If this holds for one direction, neither direction gets a grid.
    if (stepX <= 1 || stepY <= 1 || stepX == w || stepY == h)
        return;

    // The grid has its own layer with 0, 0 at the inner corner, so a thick pen is cut off at the
    // inner area and cannot run over the axes.
    Bitmap::TBitmap& grid = FGrid;
    grid.SetSize(w, h);
    grid.SetTransparentColor(kKeyColor);
    grid.SetTransparent(true);
    Canvas::TCanvas& c = grid.Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = kKeyColor;
    c.FillRect(Canvas::Rect(0, 0, w, h));

    // A line across the picture at pos: a vertical one at x = pos, else at y = pos.
    auto gridLine = [&](int32_t pos, bool vertical) {
        if (vertical)
            Line(c, pos, 0, pos, h);
        else
            Line(c, 0, pos, w, pos);
    };
    // The sub grid comes first, so main lines lie on top where the two cross.
    if (p.FDrawSubGrid) {
        c.Pen.Width = 1;
        c.Pen.Color = p.FSubGridColor;
        c.Pen.Style = Canvas::TPenStyle::DashDot;
        c.SetBkMode(Canvas::TBkMode::Transparent);
        // Half a step before each main line; the rest shared out anew after every line.
        auto subLines = [&](int32_t length, int32_t step, int32_t divisions, bool vertical) {
            int32_t pos = RoundToInt(step / 2.0);
            for (int32_t i = 1; i <= divisions; ++i) {
                if (pos >= length)
                    break;
                gridLine(pos, vertical);
                if (i == divisions)
                    break;
                // pos + step / 2 is the main line just ahead; what lies beyond it is shared among
                // the divisions left. Length 100 in 5 divisions starts at 10, and (100 - 10 - 10)
                // / 4 = 20 leads on to 30, 50, 70 and 90.
                step = RoundToInt((length - pos - step / 2.0) / (divisions - i));
                pos += step;
            }
        };
        subLines(w, stepX, fx, true);
        subLines(h, stepY, fy, false);
    }
    if (p.FDrawGrid) {
        stepX = RoundToInt(double(w) / fx);
        stepY = RoundToInt(double(h) / fy);
        c.Pen.Width = p.FGridWidth;
        c.Pen.Color = p.FGridColor;
        c.Pen.Style = Canvas::TPenStyle::Solid;
        // Same stop rule and rounding as Positions. If the two differ, the scale texts no longer
        // stand at their lines.
        auto mainLines = [&](int32_t length, int32_t step, int32_t divisions, bool vertical) {
            int32_t pos = 0;
            for (int32_t i = 1; i <= divisions; ++i) {
                pos += step;
                if (pos >= length || step / 2.0 > length - pos)
                    break;
                gridLine(pos, vertical);
                if (i == divisions)
                    break;
                step = RoundToInt(double(length - pos) / (divisions - i));
            }
        };
        mainLines(w, stepX, fx, true);
        mainLines(h, stepY, fy, false);
    }
    // Drawn keyed, so the gaps between the lines leave the picture below untouched.
    Frames::Draw(FPicture.Canvas(), inner.Left, inner.Top, grid);
}

bool TKVCustomAxis::CopyTo(Bitmap::TBitmap* bitmap) const
{
    if (!bitmap)
        return false;
    bitmap->Assign(FPicture);
    return true;
}

// Vertical points carry their position in Y and horizontal ones in X, with 0 as the other
// coordinate. The list is emptied first, so a failure hands back no old points.
int32_t TKVCustomAxis::GridPoints(bool vertical, TGridPoints& points) const
{
    points.clear();
    PKVChart::TKVChartProperty* p = FGetProperty ? FGetProperty() : nullptr;
    if (!p)
        return -1;
    const Canvas::TRect inner = InnerRect(*p);
    std::vector<int32_t> pos;
    const int32_t n = vertical ? Positions(inner.Height(), p->FFrequencyYAxis, inner.Bottom, pos)
                               : Positions(inner.Width(), p->FFrequencyXAxis, inner.Right, pos);
    for (int32_t at : pos)
        points.push_back(vertical ? Canvas::TPoint{0, at} : Canvas::TPoint{at, 0});
    return n;
}

int32_t TKVCustomAxis::GridPointsY(TGridPoints& points) const
{
    return GridPoints(true, points);
}

int32_t TKVCustomAxis::GridPointsX(TGridPoints& points) const
{
    return GridPoints(false, points);
}

}  // namespace KV_GridAxis
