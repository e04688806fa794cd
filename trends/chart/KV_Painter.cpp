/*
 * Draws the enabled series of a chart as lines or steps into a transparent picture. Render sizes
 * and clears the picture, takes one time and value window from Bounds for the whole chart, and has
 * each enabled series drawn in index order, later ones on top. Every point goes through Map, which
 * turns time and value into a pixel for the chosen scaling mode and axis direction. DrawTo then
 * lays the finished picture over a canvas, leaving the key-coloured parts out.
 */
#include "trends/chart/KV_Painter.h"

#include <cmath>

#include "platform/canvas/Frames.h"
#include "trends/chart/KV_GridAxis.h"

namespace KV_Painter {

using Canvas::RoundToInt;

namespace {

// One second as a fraction of a day, since series times count in days.
constexpr double kSecond = 1.0 / 86400.0;

// Callers give the corners in either order, because steps run left or right and up or down;
// Rectangle gets them sorted.
void Box(Canvas::TCanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const Canvas::TRect r = Canvas::NormalizeRect(Canvas::Rect(x1, y1, x2, y2));
    c.Rectangle(r);
}

}  // namespace

TKVChartPainter::TKVChartPainter(PKVChart::TGetProperty getProperty) : FGetProperty(std::move(getProperty))
{
    FPicture.SetTransparentColor(KV_GridAxis::kKeyColor);
    FPicture.SetTransparent(true);
}

// Mode 0 and mode 1 take their values from the series manager. Other modes keep the times of the
// range bounds but replace the values by 0 to FLimitYPercentValue.
TDrawBounds TKVChartPainter::Bounds(const PKVChart::TKVChartProperty& p)
{
    const KV_Series::TKVSeriesManager& m = p.Series();
    KV_Series::TBounds b;
    switch (p.FYScalingMode) {
    case 0:
        b = m.GetBounds();
        break;
    case 1:
        b = m.GetRangeBounds();
        break;
    default:
        b = m.GetRangeBounds();
        b.MinValue = 0;
        b.MaxValue = p.FLimitYPercentValue;
        break;
    }
    TDrawBounds d{b.MinTime, b.MaxTime, b.MinValue, b.MaxValue};
    // Counts back from the newest time: 60 starts the window one minute before it, even if the
    // data begins later. The value bounds are not narrowed to match.
    if (p.FShowLastSec > 0)
        d.MinTime = d.MaxTime - p.FShowLastSec * kSecond;
    return d;
}

Canvas::TPoint TKVChartPainter::Map(const PKVChart::TKVChartProperty& p, const TDrawBounds& b,
                                    const KV_Series::TKVSeries& s, const KV_Series::TChartPoint& point, int32_t w,
                                    int32_t h)
{
    // Both spreads are divisors below.
    if (b.MinTime >= b.MaxTime || b.MinValue >= b.MaxValue)
        return {-10, -10};
    double v = point.Value;
    if (p.FYScalingMode == 2) {
        const double span = s.RangeMax - s.RangeMin;
        // A tag without a range has nothing to scale by: its raw value is drawn.
        if (span != 0)
            v = (s.RangeMin < 0 && 0 < s.RangeMax) ? (v - s.RangeMin) / span * 100 : v / span * 100;
    }
    // Not limited to 0..1: a point older than the window falls outside the picture, which lets a
    // line enter from beyond the edge.
    const double f = (point.Time - b.MinTime) / (b.MaxTime - b.MinTime);
    // At a quarter of a 200 wide picture x is 50 on the normal axis and |50 - 200| = 150 on the
    // inverted one.
    const int32_t x = p.FXAxisStyle == 0 ? RoundToInt(w * f) : RoundToInt(std::fabs(w * f - w));
    // Rows count downwards, so the minimum lands at h and the maximum at 0.
    const int32_t y = h - RoundToInt(h * (v - b.MinValue) / (b.MaxValue - b.MinValue));
    return {x, y};
}

void TKVChartPainter::Render(const Canvas::TRect& plotRect)
{
    PKVChart::TKVChartProperty* p = FGetProperty ? FGetProperty() : nullptr;
    if (!p || plotRect.IsEmpty()) {
        // A width of 0 empties the picture, so no curves from an earlier call remain.
        FPicture.SetSize(0, FPicture.Height());
        return;
    }
    FRect = plotRect;
    FPicture.SetSize(plotRect.Width(), plotRect.Height());
    Canvas::TCanvas& c = FPicture.Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = KV_GridAxis::kKeyColor;
    c.FillRect(Canvas::Rect(0, 0, FPicture.Width(), FPicture.Height()));
    // An unknown style leaves the picture cleared, that is, fully transparent.
    if (p->FXAxisStyle > 1 || p->FChartDrawStyle > 2)
        return;
    const TDrawBounds b = Bounds(*p);
    const KV_Series::TKVSeriesManager& m = p->Series();
    for (int32_t i = 0; i < m.Count(); ++i)
        if (const KV_Series::TKVSeries* s = m.GetSeries(i); s && s->Enabled)
            DrawSeries(*p, b, *s);
}

void TKVChartPainter::DrawSeries(const PKVChart::TKVChartProperty& p, const TDrawBounds& b,
                                 const KV_Series::TKVSeries& s)
{
    Canvas::TCanvas& c = FPicture.Canvas();
    const int32_t w = FPicture.Width(), h = FPicture.Height();
    c.Pen.Style = Canvas::TPenStyle::Solid;
    c.Pen.Color = s.Color;
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = s.Color;

    // Style 0 joins the points directly with a pen of the series width; the other styles build
    // steps below.
    if (p.FChartDrawStyle == 0) {
        c.Pen.Width = s.Width;
        bool first = true;
        for (const auto& point : s.Points()) {
            const Canvas::TPoint q = Map(p, b, s, point, w, h);
            if (first)
                c.MoveTo(q.X, q.Y);
            else
                c.LineTo(q.X, q.Y);
            first = false;
        }
        return;
    }

    c.Pen.Width = 1;
    const int32_t width = s.Width;
    // The two halves add up to the width, also for odd ones: 5 gives 2 and 3. A box from X - a to
    // X + bb is therefore as thick as the series line.
    const int32_t a = width / 2, bb = (width + 1) / 2;
    bool first = true;
    Canvas::TPoint prev;
    for (const auto& point : s.Points()) {
        const Canvas::TPoint q = Map(p, b, s, point, w, h);
        // The first point only sets the start; a step needs two points.
        if (first) {
            first = false;
            prev = q;
            if (width <= 1)
                c.MoveTo(q.X, q.Y);
            continue;
        }
        const int32_t X = q.X, Y = q.Y, pX = prev.X, pY = prev.Y;
        if (width <= 1) {
            c.MoveTo(pX, pY);
            c.LineTo(pX, Y);
            c.LineTo(X, Y);
        } else {
            // Render has ruled out axis styles above 1 and draw styles above 2, and style 0 has
            // returned above, which leaves the keys 1, 2, 11 and 12.
            const int key = p.FXAxisStyle * 10 + p.FChartDrawStyle;
            switch (key) {
            case 1:  // normal axis, step down
                // The flat part lies at the new level and the riser at the old x. With width 4,
                // going from (10, 40) to (30, 20) fills 8..28 by 18..22, then 8..12 by 18..40.
                // Equal levels need no riser.
                Box(c, X - a, Y + bb, pX - a, Y - a);
                if (pY < Y)
                    Box(c, pX - a, pY, pX + bb, Y + bb);
                if (pY > Y)
                    Box(c, pX - a, Y - a, pX + bb, pY);
                break;
            case 2:  // normal axis, step up
                // Here the flat part stays at the old level and the riser stands at the new x.
                Box(c, X - a, pY - a, pX, pY + bb);
                if (pY < Y)
                    Box(c, X - a, pY - a, X + bb, Y + a);
                if (pY > Y)
                    Box(c, X - a, Y - a, X + bb, pY + bb);
                break;
            case 11:  // inverted axis, step down
                // Time runs leftwards, so X is normally left of pX. The flat part keeps the old
                // level up to a riser at the new x.
                Box(c, X - a, pY - a, pX - a, pY + bb);
                if (pY < Y)
                    Box(c, X - a, pY - a, X + bb, Y - a);
                if (pY > Y)
                    Box(c, X - a, Y - a, X + bb, pY + bb);
                break;
            case 12:  // inverted axis, step up
                // The flat part takes the new level, with the riser at the old x.
                Box(c, X - a, Y + bb, pX - a, Y - a);
                if (pY < Y)
                    Box(c, pX - a, pY - a, pX + bb, Y + bb);
                if (pY > Y)
                    Box(c, pX - a, Y - a, pX + bb, pY + bb);
                break;
            default:
                break;
            }
        }
        prev = q;
    }
}

void TKVChartPainter::DrawTo(Canvas::TCanvas* canvas, int32_t x, int32_t y) const
{
    if (canvas)
        Frames::Draw(*canvas, x, y, FPicture);
}

}  // namespace KV_Painter
