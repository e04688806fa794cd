/*
 * Writes the value and time texts beside a chart and its caption. The value range or time window
 * is split by the same frequencies as the grid, and the texts are spaced by the grid points of the
 * axis object, which must have been laid out beforehand. Stride tries the texts on a small
 * measuring bitmap and decides how many grid lines to go from one text to the next, so that they
 * do not crowd. Column width and row height come from the same font and feed the placing of the
 * texts.
 */
#include "trends/chart/KV_Rank.h"

#include <algorithm>
#include <cmath>

#include "platform/format/NumFmt.h"

namespace KV_Rank {

using Canvas::RoundToInt;

namespace {

// The same factor as in the painter, so FShowLastSec means the same span for texts and curves.
constexpr double kSecond = 1.0 / 86400.0;
// The search for a stride ends here; this value is returned without a trial.
constexpr int32_t kMaxStride = 20;

struct TValueBounds {
    double Min = 0, Max = 0;
};

// The value bounds of the scales; percent mode tops out at topPercent.
TValueBounds ValueBounds(const PKVChart::TKVChartProperty& p, double topPercent)
{
    // The modes are split as in the painter's Bounds, so the scale fits the curves.
    switch (p.FYScalingMode) {
    case 0: {
        const auto b = p.Series().GetBounds();
        return {b.MinValue, b.MaxValue};
    }
    case 1: {
        const auto b = p.Series().GetRangeBounds();
        return {b.MinValue, b.MaxValue};
    }
    default:
        return {0, topPercent};
    }
}

}  // namespace

// The axis pointer is kept and read at each drawing, so the axis must outlive this object. With a
// null axis the value and time texts report false.
TKVCustomRank::TKVCustomRank(PKVChart::TGetProperty getProperty, const KV_GridAxis::TKVCustomAxis* axis)
    : FGetProperty(std::move(getProperty)), FAxis(axis), FMeasure(1, 1)
{
    FMeasure.SetTransparentColor(KV_GridAxis::kKeyColor);
    FMeasure.SetTransparent(true);
}

std::string TKVCustomRank::ValueText(const PKVChart::TKVChartProperty& p, double v)
{
    return NumFmt::FloatToStrF(v, NumFmt::TFloatFormat::Fixed, 15, std::min<int>(p.FYDigitCount, 18));
}

// Type 0 gives the clock time, type 1 the seconds back from the newest sample. There 1234.7 ms is
// cut to 1234 ms and reads 1.23 with two digits. Other types repeat the previous text.
std::string TKVCustomRank::TimeText(const PKVChart::TKVChartProperty& p, double v, int digits,
                                    const std::string& previous)
{
    const KV_Series::TKVSeriesManager& m = p.Series();
    switch (m.XValueType) {
    case 0:
        return DateTime::TimeToStr(v);
    case 1: {
        const double newest = m.GetBounds().MaxTime;
        const double ms = std::trunc(std::fabs(newest - v) * DateTime::MSecsPerDay);
        return NumFmt::FloatToStrF(ms / 1000.0, NumFmt::TFloatFormat::Fixed, 15, std::min(digits, 18));
    }
    default:
        return previous;
    }
}

// The wider of the texts for the two ends of the scale, plus 10 pixels of margin; -1 without a
// property set.
int32_t TKVCustomRank::ColumnWidth() const
{
    const PKVChart::TKVChartProperty* p = Property();
    if (!p)
        return -1;
    // The fixed 120 makes the column width in percent mode independent of the chosen limit.
    const TValueBounds b = ValueBounds(*p, 120);
    FMeasure.Canvas().Font = p->FRanksFont;
    return std::max(FMeasure.Canvas().TextWidth(ValueText(*p, b.Max)),
                    FMeasure.Canvas().TextWidth(ValueText(*p, b.Min))) +
           10;
}

int32_t TKVCustomRank::RowHeight() const
{
    const PKVChart::TKVChartProperty* p = Property();
    if (!p)
        return -1;
    FMeasure.Canvas().Font = p->FRanksFont;
    return FMeasure.Canvas().TextHeight("0") + 10;
}

// Gives the smallest stride, from k upwards, at which the texts with their gaps stay below avail.
// Input that allows no trial, such as no room or no spread, returns k as it came.
int32_t TKVCustomRank::Stride(const PKVChart::TKVChartProperty& p, bool vertical, int32_t avail, int32_t k, double step,
                              double max, double min) const
{
    // An iterative form of the trial layout: each failed trial tries the next stride.
    Canvas::TCanvas& c = FMeasure.Canvas();
    c.Font = p.FRanksFont;
    const int32_t rankW = ColumnWidth(), rankH = RowHeight();
    const int32_t gap = vertical ? 5 : 10;
    // Positions walked per trial: the grid never has more than 65535 divisions.
    const int64_t positions = step > 0 ? std::min<int64_t>(int64_t((max - min) / step) + 2, 65537) : 0;
    while (true) {
        if (avail <= 0 || min >= max || step <= 0 || k < 1 || k >= kMaxStride)
            return k;
        int32_t acc = vertical ? rankH - RoundToInt(c.TextHeight("") / 2.0) : rankW - RoundToInt(c.TextWidth("") / 2.0);
        bool crowded = false;
        double v = min;
        // Adds up just the texts a stride of k would show: for k = 3 these are positions 1, 4 and
        // 7. The count in j bounds the loop as well, in case adding step no longer moves v.
        for (int64_t j = 1; v <= max && j <= positions; ++j, v += step) {
            if (j != 1 && (j - 1) % k != 0)
                continue;
            const std::string text = vertical ? ValueText(p, v) : TimeText(p, v, 2, "");
            acc += vertical ? c.TextHeight(text) : c.TextWidth(text);
            // A text at the last position has no neighbour after it and so needs no gap.
            if (!(v + step > max))
                acc += gap;
            if (acc >= avail) {
                crowded = true;
                break;
            }
        }
        if (!crowded)
            return k;
        ++k;
    }
}

// False means there is nothing to scale by: no property set, axis, bitmap, spread or grid points.
// An empty bitmap counts as done.
bool TKVCustomRank::DrawValues(Bitmap::TBitmap* bitmap, int side) const
{
    const PKVChart::TKVChartProperty* p = Property();
    if (!bitmap || !p || !FAxis)
        return false;
    const TValueBounds b = ValueBounds(*p, p->FLimitYPercentValue);
    if (!(b.Max > b.Min))
        return false;
    if (bitmap->Empty())
        return true;
    const int32_t W = bitmap->Width(), H = bitmap->Height(), a = p->FAxisWidth;
    const int32_t fy = p->FFrequencyYAxis;
    // Without divisions the whole spread is one step, which matches the two end points the axis
    // then gives.
    const double dv = fy != 0 ? (b.Max - b.Min) / fy : b.Max - b.Min;
    KV_GridAxis::TGridPoints points;
    const int32_t n = FAxis->GridPointsY(points);
    if (n <= 0 || int32_t(points.size()) != n)
        return false;
    const int32_t rankH = RowHeight();
    Canvas::TCanvas& c = bitmap->Canvas();
    c.Font = p->FRanksFont;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const int32_t th0 = c.TextHeight("0");
    // The strip below the plot, either the bottom text row or just the border; the texts are
    // measured upwards from it.
    const int32_t reserve = p->FDrawBottomRank ? rankH : p->FBorderBottomtWidth;
    int32_t d;
    if (p->FDrawBottomRank && p->FDrawTopRank)
        d = H - 2 * rankH - 2 * a + th0 + 5;
    else if (p->FDrawBottomRank)
        d = H - rankH - p->FBorderTopWidth - 2 * a + th0 + 5;
    else if (p->FDrawTopRank)
        d = H - rankH - 2 * a - p->FBorderBottomtWidth + th0 + 5;
    else
        d = H - p->FBorderBottomtWidth - p->FBorderTopWidth + 2 * a - th0 + 5;
    // d is the length the texts may take up, depending on which text rows are shown.
    const int32_t k = Stride(*p, true, d, 1, dv, b.Max, b.Min);
    // Runs from the bottom line, the minimum, upwards. For 0 to 100 in 4 divisions there are 5
    // points: i = 4 stands for 0, i = 3 for 25 and i = 0 for 100.
    for (int32_t i = n - 1; i >= 0; --i) {
        const double v = b.Min + (n - 1 - i) * dv;
        const std::string text = ValueText(*p, v);
        const int32_t tw = c.TextWidth(text);
        int32_t x;
        // A left column ends its texts 5 pixels before its right edge, a right column starts them
        // 5 pixels in, and other sides centre them.
        switch (side) {
        case vsLeft:
            x = W - tw - 5;
            break;
        case vsRight:
            x = 5;
            break;
        default:
            x = RoundToInt(W / 2.0) - RoundToInt(tw / 2.0);
            break;
        }
        const int32_t y = H - reserve - RoundToInt(th0 / 2.0) - (points[n - 1].Y - points[i].Y);
        // The lines still to come lie higher, so none of them would fit either.
        if (y <= 0)
            break;
        // The lowest line gets no text, and the highest none when the top row is shown. The stride
        // counts from the top line.
        if (i != n - 1 && i % k == 0 && (!p->FDrawTopRank || i != 0))
            c.TextOut(x, y, text);
    }
    return true;
}

// Walks the grid points from left to right with f as the running x position. The failure cases are
// those of the value texts.
bool TKVCustomRank::DrawTimes(Bitmap::TBitmap* bitmap) const
{
    const PKVChart::TKVChartProperty* p = Property();
    if (!bitmap || !p || !FAxis)
        return false;
    const auto bounds = p->Series().GetBounds();
    const double max = bounds.MaxTime;
    const double min = p->FShowLastSec > 0 ? max - p->FShowLastSec * kSecond : bounds.MinTime;
    if (!(max > min))
        return false;
    if (bitmap->Empty())
        return true;
    const int32_t W = bitmap->Width(), H = bitmap->Height(), a = p->FAxisWidth;
    const int32_t fx = p->FFrequencyXAxis;
    const double dt = fx != 0 ? (max - min) / fx : max - min;
    KV_GridAxis::TGridPoints points;
    const int32_t n = FAxis->GridPointsX(points);
    if (n <= 0 || int32_t(points.size()) != n)
        return false;
    const int32_t rankW = ColumnWidth();
    Canvas::TCanvas& c = bitmap->Canvas();
    c.Font = p->FRanksFont;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const int32_t th0 = c.TextHeight("0");
    const int32_t y = H - th0 - 5;
    // f starts at the left end of the plot, behind the left text column and axis or just the
    // border.
    int32_t f = p->FDrawLeftRank ? rankW + a : p->FBorderLeftWidth;
    const int32_t t = c.TextWidth(NumFmt::IntToStr(NumFmt::Round(max)));
    int32_t g;
    if (p->FDrawLeftRank && p->FDrawRightRank)
        g = W + t - 2 * rankW - 2 * a + 5;
    else if (p->FDrawLeftRank)
        g = W + t - rankW - p->FBorderRightWidth - 2 * a + 5;
    else if (p->FDrawRightRank)
        g = W + t - rankW - p->FBorderLeftWidth - 2 * a + 5;
    else if (p->FXAxisStyle == 0)
        g = W + 2 * a - p->FBorderLeftWidth - p->FBorderBottomtWidth - t + 5;
    else
        g = W + t - p->FBorderLeftWidth - p->FBorderRightWidth - 2 * a + 5;
    const int32_t k = Stride(*p, false, g, 1, dt, max, min);
    std::string text;
    for (int32_t i = 0; i < n; ++i) {
        // On the inverted axis the newest time stands at the left, so the values count down from
        // max.
        const double v = p->FXAxisStyle == 0 ? min + i * dt : max - i * dt;
        // text still holds the previous label, whose half width serves as an estimate for the one
        // not yet formatted.
        if (p->FXAxisStyle == 0 && f + RoundToInt(c.TextWidth(text) / 2.0) > W)
            break;
        text = TimeText(*p, v, p->FXDigitCount, text);
        const int32_t tw = c.TextWidth(text);
        f -= RoundToInt(tw / 2.0);
        if (i == n - 1)
            f -= a;
        // Texts that would touch or cross either edge of the bitmap are left out, but f still
        // moves on for the next one.
        if ((i == 0 || i % k == 0) && f + tw < W && f > 0)
            c.TextOut(f, y, text);
        if (i < n - 1)
            f += RoundToInt(tw / 2.0) + (points[i + 1].X - points[i].X);
        if (f > W)
            break;
    }
    return true;
}

// A text larger than the bitmap gets a negative start and loses about as much on both sides: 140
// wide on 100 starts at -20. An empty text counts as success.
bool TKVCustomRank::DrawCaption(Bitmap::TBitmap* bitmap, const std::string& text) const
{
    const PKVChart::TKVChartProperty* p = Property();
    if (!bitmap || !p)
        return false;
    if (text.empty() || bitmap->Empty())
        return true;
    Canvas::TCanvas& c = bitmap->Canvas();
    c.Font = p->FChartCaptionFont;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const Canvas::TSize size = c.TextExtent(text);
    c.TextOut(RoundToInt((bitmap->Width() - size.cx) / 2.0), RoundToInt((bitmap->Height() - size.cy) / 2.0), text);
    return true;
}

}  // namespace KV_Rank
