/*
 * Paints a two-colour gradient as a run of solid bands, splitting both colours into channels once
 * and scaling them anew for each band.
 */
#include "kit/painters/CtrlUtil.h"

#include "platform/format/NumFmt.h"

namespace CtrlUtil {

void FillBandedGradient(Canvas::TCanvas& canvas, const Canvas::TRect& r, Canvas::TColor colour1, bool horizontal,
                        int32_t n, Canvas::TColor colour2)
{
    // Leaves before the brush is touched and keeps n from being a zero divisor below.
    if (n <= 0)
        return;
    const Canvas::TColor a = Canvas::ColorToRGB(colour1);
    const Canvas::TColor b = Canvas::ColorToRGB(colour2);
    int base[3], delta[3];
    for (int c = 0; c < 3; ++c) {
        base[c] = (a >> (8 * c)) & 0xFF;
        // Negative where a channel falls from colour1 to colour2.
        delta[c] = ((b >> (8 * c)) & 0xFF) - base[c];
    }
    const int32_t start = horizontal ? r.Left : r.Top;
    const int32_t size = horizontal ? r.Right - r.Left : r.Bottom - r.Top;
    const Canvas::TBrush saved = canvas.Brush;
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    // Neighbouring bands compute their common edge the same way, so rounding leaves no gap. With
    // size 9 and n = 3 the edges are 0, 3, 6, 9, and the extra band runs to 12.
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t from = start + NumFmt::MulDiv(i, size, n);
        const int32_t to = start + NumFmt::MulDiv(i + 1, size, n);
        canvas.Brush.Color =
            Canvas::RGB(base[0] + NumFmt::MulDiv(i, delta[0], n), base[1] + NumFmt::MulDiv(i, delta[1], n),
                        base[2] + NumFmt::MulDiv(i, delta[2], n));
        canvas.FillRect(horizontal ? Canvas::Rect(from, r.Top, to, r.Bottom) : Canvas::Rect(r.Left, from, r.Right, to));
    }
    canvas.Brush = saved;
}

}  // namespace CtrlUtil
