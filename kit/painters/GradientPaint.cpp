/*
 * Paints two-colour gradients as solid rectangles and builds small bitmaps from them.
 * FillGradientRect picks the band geometry by style, takes each band's colour from MixColour and
 * paints through a TBandPainter, whose destructor restores the brush. The bitmap makers turn
 * negative sizes into zero, draw on the new bitmap's own canvas and hand ownership to the caller.
 */
#include "kit/painters/GradientPaint.h"

#include <algorithm>
#include <cmath>

#include "platform/format/NumFmt.h"

namespace GradientPaint {

using Canvas::TColor;
using Canvas::TRect;

namespace {

int Channel(TColor c, int shift)
{
    return (c >> shift) & 0xFF;
}

// Paints with a solid brush of one colour and gives the caller's brush back at the end.
class TBandPainter {
public:
    // The brush is copied in the initializer list, before the body changes its style; saving it
    // later would keep the wrong style.
    explicit TBandPainter(Canvas::TCanvas& canvas) : FCanvas(canvas), FSaved(canvas.Brush)
    {
        FCanvas.Brush.Style = Canvas::TBrushStyle::Solid;
    }
    ~TBandPainter() { FCanvas.Brush = FSaved; }
    void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, TColor colour)
    {
        FCanvas.Brush.Color = colour;
        FCanvas.FillRect(Canvas::Rect(left, top, right, bottom));
    }

private:
    // Held by reference and used again in the destructor, so the canvas must outlive the painter.
    Canvas::TCanvas& FCanvas;
    Canvas::TBrush FSaved;
};

}  // namespace

TColor MixColour(TColor colour1, TColor colour2, int32_t k, int32_t n)
{
    const TColor a = Canvas::ColorToRGB(colour1);
    // Also keeps n - 1 from being a zero divisor below.
    if (n <= 1)
        return a;
    const TColor b = Canvas::ColorToRGB(colour2);
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        const int ca = Channel(a, 8 * i);
        const int cb = Channel(b, 8 * i);
        // From 0 to 255 with n = 4, k = 1 gives 85 and k = 3 gives 255. The clamp matters when k
        // passes n - 1, as style 4 can make it do.
        rgb[i] = std::clamp(ca + NumFmt::MulDiv(cb - ca, k, n - 1), 0, 255);
    }
    return Canvas::RGB(rgb[0], rgb[1], rgb[2]);
}

void FillGradientRect(Canvas::TCanvas& canvas, const TRect& rect, TColor colour1, int style, TColor colour2)
{
    const TRect r = Canvas::NormalizeRect(rect);
    const int32_t w = r.Width();
    const int32_t h = r.Height();
    if (w <= 0 || h <= 0)
        return;
    TBandPainter paint(canvas);
    switch (style) {
    case 0:
    case 1: {
        // At most 256 bands, as many as a channel has values, and never more than there are rows.
        // For h = 600 the edges lie 0, 2, 4 and 7 rows above the bottom, so bands are 2 or 3 rows
        // high and share their edges. The 64-bit product cannot overflow.
        const int32_t n = std::min(h, 256);
        for (int32_t k = 0; k < n; ++k)
            paint.Fill(r.Left, r.Bottom - int32_t((k + 1) * int64_t(h) / n), r.Right,
                       r.Bottom - int32_t(k * int64_t(h) / n), MixColour(colour1, colour2, k, n));
        break;
    }
    case 2:
    case 3: {
        // The same division as above, counted in columns from the right edge.
        const int32_t n = std::min(w, 256);
        for (int32_t k = 0; k < n; ++k)
            paint.Fill(r.Right - int32_t((k + 1) * int64_t(w) / n), r.Top, r.Right - int32_t(k * int64_t(w) / n),
                       r.Bottom, MixColour(colour1, colour2, k, n));
        break;
    }
    case 4: {
        // Each inner fill leaves a 2-pixel frame of the one before it.
        const int32_t n = w / 2 + h / 2;
        // x and y are the insets so far, and their sum is the colour step. A 9 by 9 rectangle has
        // n = 8 and paints steps 0, 4 and 8; the last is beyond n - 1 and relies on MixColour's
        // clamp.
        int32_t x = 0, y = 0;
        for (;;) {
            paint.Fill(r.Left + x, r.Top + y, r.Right - x, r.Bottom - y, MixColour(colour1, colour2, x + y, n));
            bool grew = false;
            if (x < w / 2)
                x += 2, grew = true;
            if (y < h / 2)
                y += 2, grew = true;
            // The edges of a 1 by 1 rectangle never meet because neither inset can grow, so grew
            // is what ends the loop there.
            if (!grew || r.Left + x >= r.Right - x || r.Top + y >= r.Bottom - y)
                break;
        }
        break;
    }
    case 5:
    case 6: {
        // Step j paints an L from the start corner: the row j pixels away (while the
        // height lasts) up to column j, and column j (while the width lasts) back to the
        // start row; nothing outside the rectangle.
        const int32_t n = Canvas::RoundToInt(std::sqrt(double(w) * w + double(h) * h));
        const bool down = style == 5;
        const int32_t steps = std::max(w, h);
        for (int32_t j = 0; j < steps; ++j) {
            const TColor c = MixColour(colour1, colour2, j, n);
            // Once the height is used up, depth stays at the last row and the remaining columns
            // span the full height. For w = 5, h = 2, step 4 paints just column 4 over both rows.
            const int32_t depth = std::min(j, h - 1);
            const int32_t row = down ? r.Top + depth : r.Bottom - 1 - depth;
            if (j < h)
                paint.Fill(r.Left, row, r.Left + std::min(j, w - 1) + 1, row + 1, c);
            if (j < w) {
                if (down)
                    paint.Fill(r.Left + j, r.Top, r.Left + j + 1, row + 1, c);
                else
                    paint.Fill(r.Left + j, row, r.Left + j + 1, r.Bottom, c);
            }
        }
        break;
    }
    default:
        break;
    }
}

std::unique_ptr<Bitmap::TBitmap> MakeGradientBitmap(int32_t width, int32_t height, TColor colour1, int style,
                                                    TColor colour2)
{
    auto bitmap = std::make_unique<Bitmap::TBitmap>(std::max(width, 0), std::max(height, 0));
    FillGradientRect(bitmap->Canvas(), Canvas::Rect(0, 0, bitmap->Width(), bitmap->Height()), colour1, style, colour2);
    return bitmap;
}

std::unique_ptr<Bitmap::TBitmap> MakeFramedBitmap(int32_t width, int32_t height, TColor frameColour, int32_t penWidth,
                                                  TColor fillColour)
{
    auto bitmap = std::make_unique<Bitmap::TBitmap>(std::max(width, 0), std::max(height, 0));
    Canvas::TCanvas& c = bitmap->Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = fillColour;
    c.FillRect(Canvas::Rect(0, 0, bitmap->Width(), bitmap->Height()));
    c.Pen.Style = Canvas::TPenStyle::Solid;
    c.Pen.Color = frameColour;
    c.Pen.Width = penWidth;
    const int32_t w = bitmap->Width(), h = bitmap->Height();
    // Drawing at w - penWidth keeps the far sides inside the bitmap: width 10 with pen 1 puts the
    // right side on column 9, the last one.
    const Canvas::TPoint points[] = {
        {0, 0}, {w - penWidth, 0}, {w - penWidth, h - penWidth}, {0, h - penWidth}, {0, 0}};
    c.Polyline(points);
    return bitmap;
}

std::unique_ptr<Bitmap::TBitmap> MakeMirroredGradientBitmap(int32_t width, int32_t height, TColor colour1, bool across,
                                                            TColor colour2)
{
    auto bitmap = std::make_unique<Bitmap::TBitmap>(std::max(width, 0), std::max(height, 0));
    Canvas::TCanvas& c = bitmap->Canvas();
    const int32_t w = bitmap->Width(), h = bitmap->Height();
    // Styles 0 to 3 start at the bottom or right, so swapping the colours in the second half puts
    // colour1 on both sides of the middle and colour2 at the outer edges. An odd size gives the
    // second half the extra pixel: width 9 splits into 4 and 5. A half of zero width or height
    // paints nothing.
    if (across) {
        FillGradientRect(c, Canvas::Rect(0, 0, w / 2, h), colour1, 2, colour2);
        FillGradientRect(c, Canvas::Rect(w / 2, 0, w, h), colour2, 3, colour1);
    } else {
        FillGradientRect(c, Canvas::Rect(0, 0, w, h / 2), colour1, 0, colour2);
        FillGradientRect(c, Canvas::Rect(0, h / 2, w, h), colour2, 1, colour1);
    }
    return bitmap;
}

}  // namespace GradientPaint
