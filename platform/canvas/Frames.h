#pragma once
// Frames and picture drawing on a canvas: the class library's Frame3D, the push-button
// frame of the platform's DrawFrameControl, bitmaps drawn with their colour key, and
// pictures drawn under a world transform (a rotation about a pivot).
//
// Everything here writes pixels itself, inside the canvas's clip rectangle, with the
// fourth byte 0; the canvas's pen and brush are neither used nor changed.
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"

#include <QImage>

#include <cstdint>

namespace Frames {

// Width nested one-pixel frames starting on the edges of rect: left and top edges in
// topColor, right and bottom edges (and the top-right and bottom-left corners) in
// bottomColor. rect becomes the area inside them: each side moves in by width.
void Frame3D(Canvas::TCanvas& canvas, Canvas::TRect& rect, Canvas::TColor topColor, Canvas::TColor bottomColor,
             int32_t width);

enum : uint32_t {
    DFC_BUTTON = 4,
    DFCS_BUTTONPUSH = 0x0010,
    DFCS_PUSHED = 0x0200,
    DFCS_MONO = 0x8000,
};

// The push button (type DFC_BUTTON, state DFCS_BUTTONPUSH, optionally with DFCS_PUSHED
// and DFCS_MONO) in the system colours: a raised two-pixel edge around a face-coloured
// middle (outer ring highlight top and left, 3-D dark shadow bottom and right; inner ring
// 3-D light and shadow); pushed, the edge is sunken (outer ring dark shadow top and left,
// highlight bottom and right; inner ring shadow and 3-D light). With DFCS_MONO, pushed or
// not, a window-frame ring, a window-colour ring and the face. Other types and states draw
// nothing and give false. The face is the box less two pixels a side; where that leaves
// less than nothing (boxes under 5 pixels across), the face takes the pixels from the
// inverted edge back towards the inner one, as the platform's fill of an inverted
// rectangle does, but never a pixel outside the box. An inverted box gets nothing.
bool DrawFrameControl(Canvas::TCanvas& canvas, const Canvas::TRect& rect, uint32_t type, uint32_t state);

// source at (x, y) without the pixels whose colour (fourth byte ignored) equals key.
void DrawKeyed(Canvas::TCanvas& canvas, int32_t x, int32_t y, const QImage& source, Canvas::TColor key);
// source stretched over dest by the canvas's nearest-pixel rule, then keyed as above.
void StretchDrawKeyed(Canvas::TCanvas& canvas, const Canvas::TRect& dest, const QImage& source, Canvas::TColor key);

// A bitmap as the canvas's Draw and StretchDraw show it: opaque, or without the pixels of
// its TransparentColor when Transparent is set. An empty bitmap draws nothing.
void Draw(Canvas::TCanvas& canvas, int32_t x, int32_t y, const Bitmap::TBitmap& bitmap);
void StretchDraw(Canvas::TCanvas& canvas, const Canvas::TRect& dest, const Bitmap::TBitmap& bitmap);

// The platform's world transform: device x = x * eM11 + y * eM21 + eDx,
// device y = x * eM12 + y * eM22 + eDy.
struct TXForm {
    double eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// source placed with its top-left corner at (x, y) in world coordinates and mapped to the
// canvas by xform. Pixel rule: a canvas pixel is painted when its centre, mapped back
// through the inverse transform, falls inside the picture; it takes the source pixel that
// contains that point. So quarter turns and plain moves copy pixels exactly, and nothing
// is smoothed. With keyed set, source pixels of colour key are left out. A transform that
// cannot be inverted, or holds NaN or infinities, draws nothing.
void DrawTransformed(Canvas::TCanvas& canvas, const TXForm& xform, int32_t x, int32_t y, const QImage& source,
                     bool keyed = false, Canvas::TColor key = Canvas::clNone);

}  // namespace Frames
