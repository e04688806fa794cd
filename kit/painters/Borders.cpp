/*
 * Draws element frames as polylines, lines and single pixels. DrawBorderKind maps a stored kind to
 * one of the routines, which can also be called directly. The one-colour borders shift even pen
 * widths through EvenShift, and the raised and sunken frames share TwoColourFrame with the colours
 * swapped. Polyline borders draw on Right and Bottom themselves, while DrawFrameSides and
 * DrawBumpBorder treat those edges as exclusive; DrawBorderKind evens this out.
 */
#include "kit/painters/Borders.h"

#include <algorithm>

#include "platform/canvas/Frames.h"

namespace Borders {

using Canvas::TColor;
using Canvas::TPoint;
using Canvas::TRect;

namespace {

// Even widths above 1 are centred half a pixel off, so they start one pixel in.
int32_t EvenShift(int32_t w)
{
    // Widths 2 and 4 give 1; widths 1 and 3 give 0, as do zero and negative ones.
    return (w > 1 && w % 2 == 0) ? 1 : 0;
}

void Line(Canvas::TCanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

}  // namespace

void DrawSingleBorder(Canvas::TCanvas& canvas, int32_t w, TColor colour, const TRect& r)
{
    const int32_t e = EvenShift(w);
    canvas.Pen.Color = colour;
    canvas.Pen.Width = w;
    // The path ends at Top, not Top + e. With w = 2 on (0, 0, 10, 10) it runs (1, 1), (10, 1),
    // (10, 10), (0, 10), (1, 0).
    const TPoint points[] = {
        {r.Left + e, r.Top + e}, {r.Right, r.Top + e}, {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left + e, r.Top}};
    canvas.Polyline(points);
}

// Draws a separate stroke per chosen side, each running w past its far corner so that neighbouring
// strokes meet. With w = 1 on (0, 0, 10, 10) the top goes from (0, 0) to (11, 0).
void DrawBorderSides(Canvas::TCanvas& canvas, int32_t w, TColor colour, const TRect& r, uint8_t sides)
{
    const int32_t e = EvenShift(w);
    canvas.Pen.Color = colour;
    canvas.Pen.Width = w;
    auto two = [&](TPoint a, TPoint b) {
        const TPoint points[] = {a, b};
        canvas.Polyline(points);
    };
    if (sides & bsTop)
        two({r.Left + e, r.Top + e}, {r.Right + w, r.Top + e});
    if (sides & bsRight)
        two({r.Right, r.Top + e}, {r.Right, r.Bottom + w});
    if (sides & bsBottom)
        two({r.Right, r.Bottom}, {r.Left - w, r.Bottom});
    if (sides & bsLeft)
        two({r.Left, r.Bottom}, {r.Left + e, r.Top - w});
}

namespace {

void TwoColourFrame(Canvas::TCanvas& canvas, int32_t w, const TRect& r, TColor first, TColor second)
{
    canvas.Pen.Width = w;
    canvas.Pen.Style = Canvas::TPenStyle::Solid;
    canvas.Pen.Color = first;
    const TPoint topLeft[] = {{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}};
    canvas.Polyline(topLeft);
    canvas.Pen.Color = second;
    // Joins the same two end corners as the first path, so where the strokes overlap the second
    // colour stays on top.
    const TPoint bottomRight[] = {{r.Left, r.Bottom}, {r.Right, r.Bottom}, {r.Right, r.Top}};
    canvas.Polyline(bottomRight);
}

}  // namespace

void DrawRaisedFrame(Canvas::TCanvas& canvas, int32_t w, const TRect& r)
{
    TwoColourFrame(canvas, w, r, Canvas::clWhite, Canvas::clGray);
}

void DrawSunkenFrame(Canvas::TCanvas& canvas, int32_t w, const TRect& r)
{
    TwoColourFrame(canvas, w, r, Canvas::clGray, Canvas::clWhite);
}

void DrawFrameSides(Canvas::TCanvas& canvas, const TRect& r, TColor colour1, TColor colour2, uint8_t sides,
                    TRect& inner)
{
    // Sides not drawn keep their edge from r. inner must not be the same object as r, or moving
    // inner.Left would also shift the lines drawn later.
    inner = r;
    canvas.Pen.Color = colour1;
    if (sides & fsLeft) {
        Line(canvas, r.Left, r.Top, r.Left, r.Bottom);
        inner.Left = r.Left + 1;
    }
    if (sides & fsTop) {
        Line(canvas, r.Left, r.Top, r.Right, r.Top);
        inner.Top = r.Top + 1;
    }
    canvas.Pen.Color = colour2;
    if (sides & fsRight) {
        Line(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
        inner.Right = r.Right - 1;
    }
    if (sides & fsBottom) {
        Line(canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
        inner.Bottom = r.Bottom - 1;
    }
}

void DrawBumpBorder(Canvas::TCanvas& canvas, const TRect& r, TColor colour1, TColor colour2)
{
    // These two corner pixels lie outside both frames below. For (0, 0, 10, 10) they are (9, 0)
    // and (0, 9), while the frames span 1 to 9 and 0 to 8.
    canvas.SetPixel(r.Right - 1, r.Top, colour2);
    canvas.SetPixel(r.Left, r.Bottom - 1, colour2);
    TRect inner;
    DrawFrameSides(canvas, Canvas::Rect(r.Left + 1, r.Top + 1, r.Right, r.Bottom), colour2, colour2, fsAll, inner);
    // Drawn second, so colour1 wins where the two frames cross.
    DrawFrameSides(canvas, Canvas::Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1), colour1, colour1, fsAll, inner);
}

void DrawBorderKind(Canvas::TCanvas& canvas, int kind, int32_t w, TColor colour1, TColor colour2, const TRect& r,
                    uint8_t sides)
{
    // One pixel larger, so a frame with exclusive edges reaches the row and column the polylines
    // draw on: for (0, 0, 10, 10) the bump frame ends at pixel 10.
    const TRect grown = Canvas::Rect(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
    switch (kind) {
    case bteSingle:
        if ((sides & bsAll) == bsAll)
            DrawSingleBorder(canvas, w, colour1, r);
        else
            DrawBorderSides(canvas, w, colour1, r, sides);
        break;
    case bte3DSingle: {
        TRect frame = grown;
        Frames::Frame3D(canvas, frame, colour1, colour2, w);
        break;
    }
    case bte3DBump:
        DrawBumpBorder(canvas, grown, colour1, colour2);
        break;
    case bteEtched: {
        // Half the width, rounded down but at least 1: w = 5 gives 2, w = 1 gives 1. The second
        // border is inset by the same h.
        const int32_t h = std::max(w / 2, 1);
        DrawSingleBorder(canvas, h, colour1, r);
        DrawSingleBorder(canvas, h, colour2, Canvas::Rect(r.Left + h, r.Top + h, r.Right - h, r.Bottom - h));
        break;
    }
    default:
        break;
    }
}

}  // namespace Borders
