#pragma once
// Solid colour bands stepping from one colour towards another.
#include <cstdint>

#include "platform/canvas/Canvas.h"

namespace CtrlUtil {

// n + 1 bands along the width (horizontal set) or the height of r: band i runs from
// start + MulDiv(i, size, n) to start + MulDiv(i + 1, size, n) in colour1 + MulDiv(i, D, n)
// per channel (D = colour2 - colour1). Bands 0..n-1 cover r; band n, in colour2, lies
// just past its far edge, where the second half of a mirrored gradient paints over it.
// Nothing for n <= 0. The canvas's brush is left as it was.
void FillBandedGradient(Canvas::TCanvas& canvas, const Canvas::TRect& r, Canvas::TColor colour1, bool horizontal,
                        int32_t n, Canvas::TColor colour2);

}  // namespace CtrlUtil
