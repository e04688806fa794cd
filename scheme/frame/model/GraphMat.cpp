/*
 * Computes the small rectangles and hit tests that elements need, and copies a widget's image into
 * a bitmap. Both line-end functions share CapRect and differ only in margin.
 */
#include "scheme/frame/model/GraphMat.h"

#include <algorithm>

#include <QPixmap>
#include <QWidget>

namespace GraphMat {

namespace {

TRect CapRect(int32_t w, bool flag, int32_t x, int32_t y, int32_t margin)
{
    // Even widths have no centre pixel, so they shift by one. With w 4, margin 2, flag set and x =
    // y = 10, d is 1 and the result is 7..15 both ways.
    const int32_t d = (w > 1 && w % 2 == 0) ? 1 : 0;
    TRect r;
    r.Left = x - margin - (flag ? d : 0);
    r.Right = x + w + margin - (flag ? d : 0);
    r.Top = y - d - margin;
    r.Bottom = y + w - d + margin;
    return r;
}

}  // namespace

std::unique_ptr<Bitmap::TBitmap> CaptureWindow(QWidget* control)
{
    if (!control)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap::TBitmap>();
    const QImage image = control->grab().toImage();
    if (!image.isNull())
        bitmap->AssignImage(image);
    // Runs after a null grab too, so the caller still gets a bitmap of the control's size.
    bitmap->SetSize(control->width(), control->height());
    return bitmap;
}

bool PointInRect(const TPoint& p, const TRect& r)
{
    return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}

TRect RectFromPoints(const TPoint& a, const TPoint& b)
{
    TRect r{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    // X values 5 and 5 become 4..6, and 5 and 6 become 4..7.
    if (int64_t(r.Right) - r.Left <= 1) {
        --r.Left;
        ++r.Right;
    }
    if (r.Bottom - r.Top <= 1) {
        --r.Top;
        ++r.Bottom;
    }
    return r;
}

TRect LineCapRect(int32_t w, bool flag, int32_t x, int32_t y)
{
    return CapRect(w, flag, x, y, 2);
}

TRect LineCapRectInner(int32_t w, bool flag, int32_t x, int32_t y)
{
    return CapRect(w, flag, x, y, 1);
}

}  // namespace GraphMat
