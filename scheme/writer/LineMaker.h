#pragma once
// A line element from a to b as the demo tool and the benchmarks build them: width, type,
// end marks and colour, dashes of 8 with gaps of 4. The caller binds it and adds it.
#include <cstdint>

#include "platform/canvas/Canvas.h"
#include "scheme/display/line/OLine.h"

namespace LineMaker {

inline void SetUp(OLine::TLine& line, Canvas::TPoint a, Canvas::TPoint b, int32_t width, uint8_t type,
                  uint8_t startMark, uint8_t endMark, int32_t color)
{
    line.Points().AddPoint(a.X, a.Y);
    line.Points().AddPoint(b.X, b.Y);
    line.TElement::SetBounds(Canvas::NormalizeRect(Canvas::Rect(a.X, a.Y, b.X, b.Y)));
    line.Points().Point(0)->X = a.X;
    line.Points().Point(0)->Y = a.Y;
    line.Points().Point(1)->X = b.X;
    line.Points().Point(1)->Y = b.Y;
    line.Params().Width = width;
    line.Params().LineType = type;
    line.Params().StartTerminator = startMark;
    line.Params().EndTerminator = endMark;
    line.Params().LineColor = color;
    line.Params().DashLength = 8;
    line.Params().GapLength = 4;
    line.SetColor1(color);
}

}  // namespace LineMaker
