#pragma once
// The scale strips around a chart and the chart caption: value texts in the left and
// right columns, time texts in the bottom and top rows, sitting on the grid positions of
// the axis part. Where texts would crowd each other only every k-th position gets one,
// k found by a trial layout (never above 20). The drawing object hands each strip over as
// a bitmap that already holds the background; the texts go over it with a clear brush.
// GUI thread; nothing raises.
#include <cstdint>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "trends/chart/KV_GridAxis.h"
#include "trends/chart/PKVChart.h"

namespace KV_Rank {

// Sides of DrawValues.
enum TValueSide : int { vsCentre = 0, vsRight = 1, vsLeft = 2 };

class TKVCustomRank {
public:
    TKVCustomRank(PKVChart::TGetProperty getProperty, const KV_GridAxis::TKVCustomAxis* axis);

    // RankW and RankH; -1 without a property set.
    int32_t ColumnWidth() const;
    int32_t RowHeight() const;
    bool DrawValues(Bitmap::TBitmap* bitmap, int side) const;
    bool DrawTimes(Bitmap::TBitmap* bitmap) const;
    bool DrawCaption(Bitmap::TBitmap* bitmap, const std::string& text) const;

    // The texts as the scales write them (tests and the stride use them too).
    static std::string ValueText(const PKVChart::TKVChartProperty& p, double v);
    // previous: kept when the manager's x value type writes no text.
    static std::string TimeText(const PKVChart::TKVChartProperty& p, double v, int digits, const std::string& previous);

    // The stride k for an available length; vertical: heights and a gap of 5.
    int32_t Stride(const PKVChart::TKVChartProperty& p, bool vertical, int32_t avail, int32_t k, double step,
                   double max, double min) const;

private:
    PKVChart::TKVChartProperty* Property() const { return FGetProperty ? FGetProperty() : nullptr; }

    PKVChart::TGetProperty FGetProperty;
    const KV_GridAxis::TKVCustomAxis* FAxis;
    mutable Bitmap::TBitmap FMeasure;
};

}  // namespace KV_Rank
