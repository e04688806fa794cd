#pragma once
// The linear scale (type 23): evenly spaced value labels beside an instrument, vertical
// or horizontal, over the range and unit of its own block or of its bound tag. The labels
// do not follow the value; they are recomputed when the scale is created, loaded, moved,
// resized or edited. The background is the scheme picture, a colour or a gradient.
//
// Stream form: the common element record, the 56-byte TLinearScaleParams, then the font
// as a tagged font block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scheme/frame/elements/Element.h"

namespace OL_Scale {

constexpr int32_t kTypeCode = 23;
// The most parts a range is divided into (the dialog's limit); a block from a file may
// ask for more, and the label walk stays bounded by this.
constexpr int32_t kMaxParts = 10000;

#pragma pack(push, 1)
struct TLinearScaleParams {
    int32_t Minimum;
    int32_t Maximum;
    uint8_t Unit[11];  // ShortString[10]
    uint8_t Padding1;
    int32_t Parts;
    int32_t Decimals;
    uint8_t UseWorkingRange;
    uint8_t IgnoreSign;
    uint8_t HideUnit;
    uint8_t Padding2;
    uint8_t Location;  // 0..6
    uint8_t Padding3[3];
    int32_t Offset;
    int32_t BaseColor;
    int32_t SecondColor;
    uint8_t Transparent;
    uint8_t Gradient;
    uint8_t GradientStyle;
    uint8_t Padding4;
    uint32_t FontRef;  // meaningless in a stream
};
#pragma pack(pop)
static_assert(sizeof(TLinearScaleParams) == 56);
static_assert(offsetof(TLinearScaleParams, Unit) == 8);
static_assert(offsetof(TLinearScaleParams, Parts) == 20);
static_assert(offsetof(TLinearScaleParams, UseWorkingRange) == 28);
static_assert(offsetof(TLinearScaleParams, Location) == 32);
static_assert(offsetof(TLinearScaleParams, Offset) == 36);
static_assert(offsetof(TLinearScaleParams, BaseColor) == 40);
static_assert(offsetof(TLinearScaleParams, Transparent) == 48);
static_assert(offsetof(TLinearScaleParams, GradientStyle) == 50);

TLinearScaleParams DefaultParams();
std::string UnitText(const TLinearScaleParams& params);
void SetUnitText(TLinearScaleParams& params, const std::string& unit);

// The label texts for lo..hi in n parts (n of 0 counts as 1; at most n + 1 labels, and
// never more than kMaxParts + 1): the running value in 4-byte floats, fixed-point with
// precision 7 and the decimals, the project's separator, the unit right behind.
std::vector<std::string> LabelTexts(float lo, float hi, int32_t parts, int32_t decimals, bool ignoreSign,
                                    const std::string& unit);

// The top-left corners of n labels of the widths in a W x H area for the location.
std::vector<Element::TPoint> LayoutLabels(uint8_t location, int32_t w, int32_t h, int32_t textHeight, int32_t offset,
                                          const std::vector<int32_t>& widths);

class TLinearScale : public Element::TElement {
public:
    TLinearScale(QWidget* owner, const Element::TElementCreateInfo& info);
    TLinearScale(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                 const Element::TPoint& a, const Element::TPoint& b);

    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    void Recalculate() override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    // The range and unit: the block's, or the bound tag's description.
    void GetRange(float& lo, float& hi, std::string& unit) const;

    TLinearScaleParams& Params() { return FParams; }
    Canvas::TFont& Font() { return FFont; }
    const std::vector<std::string>& Labels() const { return FLabels; }

private:
    TLinearScaleParams FParams{};
    Canvas::TFont FFont;
    std::vector<std::string> FLabels;
};

}  // namespace OL_Scale
