#pragma once
// The simple gauge (type 11): a bar whose filled part follows the value of its bound tag,
// scaled over the tag's range or taken as a percentage, in colours that the element's own
// value-to-colour table can choose, with up to four border lines.
//
// Stream form: the common element record, then the 20-byte TGaugeParams.
#include <cstddef>
#include <cstdint>

#include "scheme/frame/elements/Element.h"

namespace OGauge {

constexpr int32_t kTypeCode = 11;

// Directions of the fill.
constexpr uint8_t gdBottomUp = 0;
constexpr uint8_t gdTopDown = 1;
constexpr uint8_t gdLeftToRight = 2;
constexpr uint8_t gdRightToLeft = 3;

// Data formats.
constexpr uint8_t dfAbsolute = 0;
constexpr uint8_t dfPercent = 1;

#pragma pack(push, 1)
struct TGaugeParams {
    int32_t DefaultValue;  // percent, shown without a bound tag
    int32_t FillColor;     // "Элемент..."
    int32_t FreeColor;     // "Данные..."
    uint8_t Direction;
    uint8_t Border;  // 0: no border lines at all
    uint8_t LeftLine;
    uint8_t RightLine;
    uint8_t TopLine;
    uint8_t BottomLine;
    uint8_t DataFormat;
    uint8_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(TGaugeParams) == 20);
static_assert(offsetof(TGaugeParams, FillColor) == 4);
static_assert(offsetof(TGaugeParams, FreeColor) == 8);
static_assert(offsetof(TGaugeParams, Direction) == 12);
static_assert(offsetof(TGaugeParams, Border) == 13);
static_assert(offsetof(TGaugeParams, BottomLine) == 17);
static_assert(offsetof(TGaugeParams, DataFormat) == 18);

// The block of a gauge the designer creates.
TGaugeParams DefaultParams();

// The filled share of v in percent (0..100) for the data format and the range low..high.
// A zero span fills nothing; a value below low fills by its distance from low.
double Percent(float v, uint8_t dataFormat, float low, float high);

// The filled and the free rectangle of the bounds for the direction and share.
void SplitRect(const Element::TRect& bounds, uint8_t direction, double percent, Element::TRect& fill,
               Element::TRect& free);

class TSimpleGauge : public Element::TElement {
public:
    // Loader: the block stays zero until the stream fills it.
    TSimpleGauge(QWidget* owner, const Element::TElementCreateInfo& info);
    // Designer: the defaults of the block, then the range.
    TSimpleGauge(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                 const Element::TPoint& a, const Element::TPoint& b);

    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    // The range 0..100, then the bound tag's full range: by name in design mode, by the
    // internal id at run time; high below low collapses to low.
    void LoadRange(int32_t id);
    // The colours for the value: the block's, or the own table's row when decoding.
    void Colors(float value, int32_t& fill, int32_t& free) const;

    TGaugeParams& Params() { return FParams; }
    float Low() const { return FLow; }
    float High() const { return FHigh; }
    // The common record's table switch: set means the block's colours always hold.
    bool NoDecoding() const { return FUseGlobalTable; }

private:
    TGaugeParams FParams{};
    float FLow = 0;
    float FHigh = 100;
};

}  // namespace OGauge
