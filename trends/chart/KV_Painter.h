#pragma once
// Draws the series of a chart into a picture the size of the plot rectangle that is
// transparent in the key colour: the time and value window from the property set and
// the series manager, every point mapped to a pixel, consecutive points joined directly
// or as steps, the time axis running either way. GUI thread; nothing raises.
#include <cstdint>

#include "platform/canvas/Bitmap.h"
#include "trends/chart/PKVChart.h"

namespace KV_Painter {

// The time and value window the series are drawn in.
struct TDrawBounds {
    double MinTime = 0, MaxTime = 0, MinValue = 0, MaxValue = 0;
};

class TKVChartPainter {
public:
    explicit TKVChartPainter(PKVChart::TGetProperty getProperty);

    void Render(const Canvas::TRect& plotRect);
    void DrawTo(Canvas::TCanvas* canvas, int32_t x, int32_t y) const;
    const Bitmap::TBitmap& Picture() const { return FPicture; }

    static TDrawBounds Bounds(const PKVChart::TKVChartProperty& p);
    // The pixel of a point in a w x h picture; (-10, -10) for a window without spread.
    static Canvas::TPoint Map(const PKVChart::TKVChartProperty& p, const TDrawBounds& b, const KV_Series::TKVSeries& s,
                              const KV_Series::TChartPoint& point, int32_t w, int32_t h);

private:
    void DrawSeries(const PKVChart::TKVChartProperty& p, const TDrawBounds& b, const KV_Series::TKVSeries& s);

    PKVChart::TGetProperty FGetProperty;
    Bitmap::TBitmap FPicture;
    Canvas::TRect FRect;
};

}  // namespace KV_Painter
