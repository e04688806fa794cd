#pragma once
// Geometry helpers of the elements: rectangles from points, point tests, the rectangles
// that line ends cover, and a copy of a control's image.
#include <cstdint>
#include <memory>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"

class QWidget;

namespace GraphMat {

using Canvas::TPoint;
using Canvas::TRect;

// A new bitmap of the control's size holding its current image; nullptr for no control.
std::unique_ptr<Bitmap::TBitmap> CaptureWindow(QWidget* control);
// Left <= X <= Right and Top <= Y <= Bottom.
bool PointInRect(const TPoint& p, const TRect& r);
// The normalised rectangle of two points; at most one pixel wide (high) it grows by one
// on both sides.
TRect RectFromPoints(const TPoint& a, const TPoint& b);
// The rectangle a line end of width w at (x, y) covers, with a margin of 2.
TRect LineCapRect(int32_t w, bool flag, int32_t x, int32_t y);
// The same with a margin of 1.
TRect LineCapRectInner(int32_t w, bool flag, int32_t x, int32_t y);

}  // namespace GraphMat
