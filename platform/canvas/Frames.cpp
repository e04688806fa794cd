#include "platform/canvas/Frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Frames {

namespace {

using Canvas::TCanvas;
using Canvas::TColor;
using Canvas::TRect;

// Writes pixels straight into the canvas's image, inside its clip rectangle.
class TPixelWriter {
public:
    explicit TPixelWriter(TCanvas& canvas) : FImage(canvas.Image())
    {
        if (FImage != nullptr && !FImage->isNull())
            FClip = Canvas::IntersectRect(canvas.ClipRect(), Canvas::Rect(0, 0, FImage->width(), FImage->height()));
    }
    bool Valid() const { return FImage != nullptr && !FClip.IsEmpty(); }
    const TRect& Clip() const { return FClip; }
    void Put(int32_t x, int32_t y, uint32_t pixel)
    {
        if (x >= FClip.Left && x < FClip.Right && y >= FClip.Top && y < FClip.Bottom)
            reinterpret_cast<uint32_t*>(FImage->scanLine(y))[x] = pixel & 0x00FFFFFFu;
    }
    // From (x0, y) towards x1, x1 itself left out, as a one-pixel line is drawn.
    void HLine(int32_t y, int32_t x0, int32_t x1, uint32_t pixel)
    {
        for (int32_t x = x0; x != x1; x += (x1 > x0 ? 1 : -1))
            Put(x, y, pixel);
    }
    void VLine(int32_t x, int32_t y0, int32_t y1, uint32_t pixel)
    {
        for (int32_t y = y0; y != y1; y += (y1 > y0 ? 1 : -1))
            Put(x, y, pixel);
    }
    // Left..Right - 1 by Top..Bottom - 1.
    void Fill(const TRect& r, uint32_t pixel)
    {
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                Put(x, y, pixel);
    }

private:
    QImage* FImage;
    TRect FClip;
};

QImage AsRgb32(const QImage& source)
{
    if (source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32)
        return source;
    return source.convertToFormat(QImage::Format_RGB32);
}

// clNone keys nothing: its sentinel never equals a pixel with the fourth byte cleared.
uint32_t KeyPixel(TColor key)
{
    return key == Canvas::clNone ? 0xFFFFFFFFu : Canvas::ColorToPixel(Canvas::ColorToRGB(key)) & 0x00FFFFFFu;
}

// One raised ring on r: top and left rows in light, then bottom and right in dark, which
// take the top-right and bottom-left corners.
void RaisedRing(TPixelWriter& w, const TRect& r, uint32_t light, uint32_t dark)
{
    if (r.IsEmpty())
        return;
    w.HLine(r.Top, r.Left, r.Right - 1, light);
    w.VLine(r.Left, r.Top, r.Bottom - 1, light);
    w.HLine(r.Bottom - 1, r.Left, r.Right, dark);
    w.VLine(r.Right - 1, r.Top, r.Bottom, dark);
}

void FlatRing(TPixelWriter& w, const TRect& r, uint32_t pixel)
{
    if (r.IsEmpty())
        return;
    w.HLine(r.Top, r.Left, r.Right, pixel);
    w.HLine(r.Bottom - 1, r.Left, r.Right, pixel);
    w.VLine(r.Left, r.Top, r.Bottom, pixel);
    w.VLine(r.Right - 1, r.Top, r.Bottom, pixel);
}

TRect Inset(const TRect& r, int32_t n)
{
    return {r.Left + n, r.Top + n, r.Right - n, r.Bottom - n};
}

}  // namespace

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int32_t width)
{
    // Each ring is two polylines with the last point left out: (L, B) -> (L, T) -> (R, T)
    // in the top colour, then (R, T) -> (R, B) -> (L - 1, B) in the bottom colour, on the
    // rectangle with right and bottom pulled in by one.
    TPixelWriter w(canvas);
    const uint32_t top = Canvas::ColorToPixel(Canvas::ColorToRGB(topColor));
    const uint32_t bottom = Canvas::ColorToPixel(Canvas::ColorToRGB(bottomColor));
    TRect r{rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1};
    const int32_t rings = std::max(width, 0);
    for (int32_t i = 0; i < rings; ++i) {
        if (w.Valid()) {
            w.VLine(r.Left, r.Bottom, r.Top, top);
            w.HLine(r.Top, r.Left, r.Right, top);
            w.VLine(r.Right, r.Top, r.Bottom, bottom);
            w.HLine(r.Bottom, r.Right, r.Left - 1, bottom);
        }
        r = Inset(r, 1);
    }
    rect = {r.Left, r.Top, r.Right + 1, r.Bottom + 1};
}

namespace {

// One side of an inverted rectangle as the platform fills it: [from, to) when to > from,
// (to, from] when to < from, nothing when they are equal.
std::pair<int32_t, int32_t> FilledRange(int32_t from, int32_t to)
{
    if (to >= from)
        return {from, to};
    return {to + 1, from + 1};
}

}  // namespace

bool DrawFrameControl(TCanvas& canvas, const TRect& rect, uint32_t type, uint32_t state)
{
    if (type != DFC_BUTTON || (state & ~uint32_t(DFCS_MONO | DFCS_PUSHED)) != DFCS_BUTTONPUSH)
        return false;
    TPixelWriter w(canvas);
    if (!w.Valid() || rect.IsEmpty())
        return true;
    const auto px = [](TColor c) { return Canvas::ColorToPixel(Canvas::ColorToRGB(c)); };
    const TRect inner = Inset(rect, 1), middle = Inset(rect, 2);
    if (state & DFCS_MONO) {
        FlatRing(w, rect, px(Canvas::clWindowFrame));
        FlatRing(w, inner, px(Canvas::clWindow));
    } else if (state & DFCS_PUSHED) {
        RaisedRing(w, rect, px(Canvas::cl3DDkShadow), px(Canvas::clBtnHighlight));
        RaisedRing(w, inner, px(Canvas::clBtnShadow), px(Canvas::cl3DLight));
    } else {
        RaisedRing(w, rect, px(Canvas::clBtnHighlight), px(Canvas::cl3DDkShadow));
        RaisedRing(w, inner, px(Canvas::cl3DLight), px(Canvas::clBtnShadow));
    }
    const auto [x0, x1] = FilledRange(middle.Left, middle.Right);
    const auto [y0, y1] = FilledRange(middle.Top, middle.Bottom);
    const TRect face = Canvas::IntersectRect({x0, y0, x1, y1}, rect);
    if (!face.IsEmpty())
        w.Fill(face, px(Canvas::clBtnFace));
    return true;
}

void DrawKeyed(TCanvas& canvas, int32_t x, int32_t y, const QImage& source, TColor key)
{
    TPixelWriter w(canvas);
    if (!w.Valid() || source.isNull())
        return;
    const QImage src = AsRgb32(source);
    const uint32_t k = KeyPixel(key);
    const TRect& clip = w.Clip();
    // Only the rows and columns that land inside the clip rectangle.
    const int64_t sy0 = std::max<int64_t>(0, int64_t(clip.Top) - y),
                  sy1 = std::min<int64_t>(src.height(), int64_t(clip.Bottom) - y);
    const int64_t sx0 = std::max<int64_t>(0, int64_t(clip.Left) - x),
                  sx1 = std::min<int64_t>(src.width(), int64_t(clip.Right) - x);
    for (int64_t sy = sy0; sy < sy1; ++sy) {
        const auto* row = reinterpret_cast<const uint32_t*>(src.constScanLine(int(sy)));
        for (int64_t sx = sx0; sx < sx1; ++sx) {
            const uint32_t p = row[sx] & 0x00FFFFFFu;
            if (p != k)
                w.Put(int32_t(x + sx), int32_t(y + sy), p);
        }
    }
}

void StretchDrawKeyed(TCanvas& canvas, const TRect& dest, const QImage& source, TColor key)
{
    if (source.isNull() || dest.IsEmpty() || canvas.Image() == nullptr)
        return;
    // Stretching first with the canvas's own rule keeps both paths on one pixel choice;
    // key pixels stay exact under a nearest-pixel stretch.
    const TRect clip = Canvas::IntersectRect(dest, canvas.ClipRect());
    if (clip.IsEmpty())
        return;
    QImage stretched(clip.Width(), clip.Height(), QImage::Format_RGB32);
    if (stretched.isNull())
        return;
    std::memset(stretched.bits(), 0, size_t(stretched.sizeInBytes()));
    TCanvas temp(&stretched);
    temp.StretchDraw(
        Canvas::Rect(dest.Left - clip.Left, dest.Top - clip.Top, dest.Right - clip.Left, dest.Bottom - clip.Top),
        source);
    DrawKeyed(canvas, clip.Left, clip.Top, stretched, key);
}

void Draw(TCanvas& canvas, int32_t x, int32_t y, const Bitmap::TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    if (bitmap.Transparent())
        DrawKeyed(canvas, x, y, bitmap.Image(), bitmap.TransparentColor());
    else
        canvas.Draw(x, y, bitmap.Image());
}

void StretchDraw(TCanvas& canvas, const TRect& dest, const Bitmap::TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    if (bitmap.Transparent())
        StretchDrawKeyed(canvas, dest, bitmap.Image(), bitmap.TransparentColor());
    else
        canvas.StretchDraw(dest, bitmap.Image());
}

void DrawTransformed(TCanvas& canvas, const TXForm& xf, int32_t x, int32_t y, const QImage& source, bool keyed,
                     TColor key)
{
    TPixelWriter w(canvas);
    if (!w.Valid() || source.isNull())
        return;
    const double m[6] = {xf.eM11, xf.eM12, xf.eM21, xf.eM22, xf.eDx, xf.eDy};
    for (double v : m)
        if (!std::isfinite(v))
            return;
    const double det = xf.eM11 * xf.eM22 - xf.eM12 * xf.eM21;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return;
    const QImage src = AsRgb32(source);
    const double sw = src.width(), sh = src.height();

    // The picture's corners on the canvas bound the pixels to visit; the bounds are
    // clamped to the clip rectangle in floating point before any integer conversion.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, {sw, 0.0}, {0.0, sh}, {sw, sh}}) {
        const double wx = x + cx, wy = y + cy;
        const double dx = wx * xf.eM11 + wy * xf.eM21 + xf.eDx, dy = wx * xf.eM12 + wy * xf.eM22 + xf.eDy;
        minX = std::min(minX, dx);
        maxX = std::max(maxX, dx);
        minY = std::min(minY, dy);
        maxY = std::max(maxY, dy);
    }
    const TRect& clip = w.Clip();
    const double fx0 = std::clamp(std::floor(minX), double(clip.Left), double(clip.Right));
    const double fx1 = std::clamp(std::ceil(maxX), double(clip.Left), double(clip.Right));
    const double fy0 = std::clamp(std::floor(minY), double(clip.Top), double(clip.Bottom));
    const double fy1 = std::clamp(std::ceil(maxY), double(clip.Top), double(clip.Bottom));
    const int32_t x0 = int32_t(fx0), x1 = int32_t(fx1), y0 = int32_t(fy0), y1 = int32_t(fy1);

    const uint32_t k = KeyPixel(key);
    // Inverse of the 2x2 part; a canvas point (px, py) maps back to world (wx, wy).
    const double i11 = xf.eM22 / det, i12 = -xf.eM12 / det, i21 = -xf.eM21 / det, i22 = xf.eM11 / det;
    for (int32_t py = y0; py < y1; ++py) {
        for (int32_t px = x0; px < x1; ++px) {
            const double ux = px + 0.5 - xf.eDx, uy = py + 0.5 - xf.eDy;
            const double sx = ux * i11 + uy * i21 - x, sy = ux * i12 + uy * i22 - y;
            if (!(sx >= 0 && sx < sw && sy >= 0 && sy < sh))
                continue;
            const int ix = std::min(int(sx), src.width() - 1), iy = std::min(int(sy), src.height() - 1);
            const uint32_t p = reinterpret_cast<const uint32_t*>(src.constScanLine(iy))[ix] & 0x00FFFFFFu;
            if (!keyed || p != k)
                w.Put(px, py, p);
        }
    }
}

}  // namespace Frames
