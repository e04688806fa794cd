#pragma once
// Axes and the main and sub grid of a chart, painted into a picture the size of the chart
// rectangle that is transparent in the key colour, and the grid positions on which the
// scale texts sit. The remaining length is shared out anew after every grid line, so the
// rounding error never adds up. GUI thread; nothing raises.
#include <cstdint>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "trends/chart/PKVChart.h"

namespace KV_GridAxis {

// The colour in which the chart's layer pictures are see-through.
constexpr Canvas::TColor kKeyColor = 0xFE01FE;  // RGB(254, 1, 254)

using TGridPoints = std::vector<Canvas::TPoint>;

class TKVCustomAxis {
public:
    explicit TKVCustomAxis(PKVChart::TGetProperty getProperty);

    // False without a property set or for an empty rectangle; else the picture is painted.
    bool Layout(const Canvas::TRect& chartRect);
    bool CopyTo(Bitmap::TBitmap* bitmap) const;
    const Bitmap::TBitmap& Picture() const { return FPicture; }
    const Canvas::TRect& ChartRect() const { return FRect; }

    // Positions of the main grid lines from the inner top edge to the inner bottom edge
    // (X: left to right); -1 without a property set, 0 when the step is not positive.
    int32_t GridPointsY(TGridPoints& points) const;
    int32_t GridPointsX(TGridPoints& points) const;

private:
    Canvas::TRect InnerRect(const PKVChart::TKVChartProperty& p) const;
    void PaintAxes(const PKVChart::TKVChartProperty& p);
    void PaintGrid(const PKVChart::TKVChartProperty& p);

    PKVChart::TGetProperty FGetProperty;
    Bitmap::TBitmap FPicture;
    Canvas::TRect FRect;
};

}  // namespace KV_GridAxis
