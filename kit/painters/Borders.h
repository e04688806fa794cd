#pragma once
// Frames that elements draw around their rectangle: one-colour borders of any pen
// width, raised and sunken 3D frames, one-pixel two-colour frames and the bump frame,
// and the border kinds the property dialogs offer. No state: each routine sets the
// pen it needs and leaves it so.
#include <cstdint>

#include "platform/canvas/Canvas.h"

namespace Borders {

// DrawBorderSides side set.
enum : uint8_t { bsTop = 1, bsBottom = 2, bsLeft = 4, bsRight = 8, bsAll = 15 };
// DrawFrameSides side set (a different bit order).
enum : uint8_t { fsLeft = 1, fsTop = 2, fsRight = 4, fsBottom = 8, fsAll = 15 };

// Border kinds as element records store them.
enum : uint8_t { bteNone = 0, bteSingle = 1, bte3DSingle = 2, bte3DBump = 3, bteEtched = 4 };

void DrawSingleBorder(Canvas::TCanvas& canvas, int32_t w, Canvas::TColor colour, const Canvas::TRect& r);
void DrawBorderSides(Canvas::TCanvas& canvas, int32_t w, Canvas::TColor colour, const Canvas::TRect& r, uint8_t sides);
void DrawRaisedFrame(Canvas::TCanvas& canvas, int32_t w, const Canvas::TRect& r);
void DrawSunkenFrame(Canvas::TCanvas& canvas, int32_t w, const Canvas::TRect& r);
// Left and top in colour1, right and bottom in colour2, with the canvas's pen width;
// inner is r shrunk by one pixel on each side drawn.
void DrawFrameSides(Canvas::TCanvas& canvas, const Canvas::TRect& r, Canvas::TColor colour1, Canvas::TColor colour2,
                    uint8_t sides, Canvas::TRect& inner);
void DrawBumpBorder(Canvas::TCanvas& canvas, const Canvas::TRect& r, Canvas::TColor colour1, Canvas::TColor colour2);

// A border kind on an element's rect (0, 0, width, height) with the element's pen width
// and colours. sides: the rotating bitmap's side set, used by kind 1 when not all four
// sides are chosen. Unknown kinds draw nothing.
void DrawBorderKind(Canvas::TCanvas& canvas, int kind, int32_t w, Canvas::TColor colour1, Canvas::TColor colour2,
                    const Canvas::TRect& r, uint8_t sides = bsAll);

}  // namespace Borders
