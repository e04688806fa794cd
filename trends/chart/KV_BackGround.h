#pragma once
// Chart backgrounds and the legend. The background part paints the window background of
// a chart (a colour, a two-colour gradient, or the tile picture repeated) and the plot
// area's background (a colour or a gradient, or see-through); the legend part measures
// and paints the framed box that lists every shown series with a colour swatch and its
// caption. GUI thread; nothing raises.
#include <cstdint>

#include "platform/canvas/Bitmap.h"
#include "trends/chart/PKVChart.h"

namespace KV_BackGround {

class TKVCustomBackGround {
public:
    explicit TKVCustomBackGround(PKVChart::TGetProperty getProperty);

    void LayoutWindow(const Canvas::TRect& rect);
    void LayoutPlot(const Canvas::TRect& rect);
    void DrawTo(Bitmap::TBitmap* bitmap) const;
    const Bitmap::TBitmap& Picture() const { return FPicture; }

private:
    bool Prepare(const Canvas::TRect& rect, PKVChart::TKVChartProperty*& p);
    bool TileFill(const PKVChart::TKVChartProperty& p);
    void Fill(Canvas::TColor colour);

    // What the picture was last painted from: the same inputs give the same pixels, so a
    // layout with them keeps the picture.
    struct TInputs {
        int Kind = -1;  // 0 window, 1 plot
        Canvas::TRect Rect;
        bool Gradient = false, Tile = false, Transparent = false;
        Canvas::TColor First = 0, Second = 0;
        int Direction = 0;
        uint32_t TileGeneration = 0;
        friend bool operator==(const TInputs&, const TInputs&) = default;
    };
    bool Unchanged(const TInputs& inputs);

    PKVChart::TGetProperty FGetProperty;
    Canvas::TRect FRect;
    Bitmap::TBitmap FPicture;
    TInputs FLast;
};

class TKVLegend {
public:
    explicit TKVLegend(PKVChart::TGetProperty getProperty);

    // {0, 0, w, h}; all 0 without a property set or without an enabled series.
    Canvas::TRect Measure() const;
    void Render();
    void DrawAt(Bitmap::TBitmap* bitmap, int32_t x, int32_t y);
    const Bitmap::TBitmap& Picture() const { return FPicture; }

private:
    PKVChart::TGetProperty FGetProperty;
    Bitmap::TBitmap FPicture;
};

}  // namespace KV_BackGround
