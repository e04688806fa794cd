#pragma once
// The library's gradient painter and the small bitmaps made with it: logo strips of the
// property dialogs, mirrored gradients and framed fills.
#include <cstdint>
#include <memory>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"

namespace GradientPaint {

// Fills rect (corners put in order first) from colour1 to colour2:
//   0, 1  horizontal bands, colour1 at the bottom, colour2 at the top;
//   2, 3  vertical bands, colour1 at the right, colour2 at the left;
//   4     concentric 2-pixel frames from the edge inwards;
//   5, 6  sweeps from the left edge starting at the top row (5) or the bottom row (6).
// Any other style paints nothing. The canvas's brush is left as it was.
void FillGradientRect(Canvas::TCanvas& canvas, const Canvas::TRect& rect, Canvas::TColor colour1, int style,
                      Canvas::TColor colour2);

// Colour of band k of n: colour1 + (colour2 - colour1) * k / (n - 1) per channel, rounded;
// colour1 when there is a single band.
Canvas::TColor MixColour(Canvas::TColor colour1, Canvas::TColor colour2, int32_t k, int32_t n);

// A new bitmap of that size filled by FillGradientRect.
std::unique_ptr<Bitmap::TBitmap> MakeGradientBitmap(int32_t width, int32_t height, Canvas::TColor colour1, int style,
                                                    Canvas::TColor colour2);

// A new bitmap filled with fillColour and outlined by a solid polyline of frameColour
// and penWidth through (0, 0), (w - pen, 0), (w - pen, h - pen), (0, h - pen), (0, 0).
std::unique_ptr<Bitmap::TBitmap> MakeFramedBitmap(int32_t width, int32_t height, Canvas::TColor frameColour,
                                                  int32_t penWidth, Canvas::TColor fillColour);

// A new bitmap in two halves split at the middle: across, the left half style 2 from
// colour1 to colour2 and the right half style 3 back; otherwise the top half style 0
// from colour1 to colour2 and the bottom half style 1 back.
std::unique_ptr<Bitmap::TBitmap> MakeMirroredGradientBitmap(int32_t width, int32_t height, Canvas::TColor colour1,
                                                            bool across, Canvas::TColor colour2);

}  // namespace GradientPaint
