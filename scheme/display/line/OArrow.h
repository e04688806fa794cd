#pragma once
// The arrow instrument (type 12): the needle of a dial that turns about a pivot through
// 90, 180 or 270 degrees with the value of its bound tag, scaled over the tag's full or
// working range. The dial face belongs to the scheme's background; a text label inside
// the instrument can show the value as a reading.
//
// Stream form: the common element record, the 36-byte TArrowParams, then the embedded
// label's whole record (its common record and its block).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scheme/display/line/OText.h"
#include "scheme/frame/elements/Element.h"

namespace OArrow {

constexpr int32_t kTypeCode = 12;

// Sweeps.
constexpr uint8_t sw90Left = 0;
constexpr uint8_t sw90Right = 1;
constexpr uint8_t sw180 = 2;
constexpr uint8_t sw270 = 3;

#pragma pack(push, 1)
struct TArrowParams {
    int32_t DefaultValue;  // percent, without a bound tag
    uint8_t Sweep;
    uint8_t Padding1[3];
    int32_t NeedleColor;
    int32_t Reserved;
    int32_t NeedleLength;
    int32_t NeedleWidth;
    int32_t PivotDX;
    int32_t PivotDY;
    uint8_t UseWorkingRange;
    uint8_t ShowLabel;  // "Использовать табло"
    uint8_t Padding2[2];
};
#pragma pack(pop)
static_assert(sizeof(TArrowParams) == 36);
static_assert(offsetof(TArrowParams, NeedleColor) == 8);
static_assert(offsetof(TArrowParams, NeedleLength) == 16);
static_assert(offsetof(TArrowParams, PivotDX) == 24);
static_assert(offsetof(TArrowParams, UseWorkingRange) == 32);
static_assert(offsetof(TArrowParams, ShowLabel) == 33);

TArrowParams DefaultParams();

// The needle's share in percent of v over lo..hi: 0 at or below lo, 100 at or above hi.
double Percent(float v, float lo, float hi);

struct TNeedle {
    Element::TPoint Pivot;
    Element::TPoint Tip;
    std::array<Element::TPoint, 6> Head;  // closed: the sixth is the first
};
// The needle in the element's own coordinates for a w x h element at percent p.
TNeedle NeedleAt(const TArrowParams& params, int32_t w, int32_t h, double p);

class TArrowElement : public Element::TElement {
public:
    TArrowElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TArrowElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                  const Element::TPoint& a, const Element::TPoint& b);
    ~TArrowElement() override;

    bool SetSuspended(bool suspended) override;
    void AddTagFromInfo(const CoreRecords::TVariableInfo& info) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void DeleteTag(int32_t index) override;
    void SetNumber(int32_t number) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    void EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorMouseMove(Element::TShiftState shift, int32_t x, int32_t y) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    bool TimerTick() override;

    // Full and working range := 0..100, then the bound tag's: by name in design mode, by
    // the internal id at run time; the full range's high below its low is raised to it.
    void LoadRange(int32_t id);
    // The share the needle shows now.
    double CurrentPercent() const;

    TArrowParams& Params() { return FParams; }
    OText::TTextLabel& Label() { return *FLabel; }
    float FullLow() const { return FFullLow; }
    float FullHigh() const { return FFullHigh; }
    float WorkLow() const { return FWorkLow; }
    float WorkHigh() const { return FWorkHigh; }

private:
    bool InLabel(int32_t x, int32_t y) const;

    TArrowParams FParams{};
    std::unique_ptr<OText::TTextLabel> FLabel;
    float FFullLow = 0, FFullHigh = 100, FWorkLow = 0, FWorkHigh = 100;
    bool FLabelDrag = false;
};

}  // namespace OArrow
