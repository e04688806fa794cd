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

// The chart's layers are whole 32-bit pictures of the canvas's own format: an opaque one
// goes onto a canvas row by row (what the canvas's Draw does pixel by pixel), clipped to
// the canvas's clip rectangle.
void CopyOpaque(Canvas::TCanvas& canvas, int32_t x, int32_t y, const QImage& source);
// A layer as a bitmap shows it: keyed when the bitmap is transparent, opaque otherwise.
void DrawLayer(Canvas::TCanvas& canvas, int32_t x, int32_t y, const Bitmap::TBitmap& layer);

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
    // Y (vertical) or X grid points, as GridPointsY and GridPointsX give them.
    int32_t GridPoints(bool vertical, TGridPoints& points) const;
    Canvas::TRect InnerRect(const PKVChart::TKVChartProperty& p) const;
    void PaintAxes(const PKVChart::TKVChartProperty& p);
    void PaintGrid(const PKVChart::TKVChartProperty& p);

    PKVChart::TGetProperty FGetProperty;
    Bitmap::TBitmap FPicture;
    Bitmap::TBitmap FGrid;  // the grid's own layer, kept between layouts
    Canvas::TRect FRect;
};

}  // namespace KV_GridAxis
