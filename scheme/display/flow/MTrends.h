#pragma once
// The micro-trend (type 15): a small multi-pen trend drawn inside the element. Each pen
// follows one tag (at most 8); its values of a sliding window (30 s to 3000 s) are kept as
// a point list and drawn as a step line, the newest value at the left edge unless the X
// axis is inverted. Showing the scheme fills each pen from the values the core stores for
// its tag; from then on every pen's tag is read once a second. While the operator holds
// the mouse button on the trend, a cross-hair follows the mouse.
//
// Time comes from the element's clock (its panel's).
//
// Stream form: the common element record, the 40-byte TMicroTrendParams, an Integer pen
// count and that many 284-byte TTrendPen records. A count that the rest of the record
// cannot hold is a damaged record.
#include <cstdint>

#include "platform/canvas/Bitmap.h"
#include "scheme/display/flow/MTrParam.h"
#include "scheme/frame/elements/Element.h"

namespace MTrends {

constexpr int32_t kTypeCode = 15;

class TMicroTrend : public Element::TElement {
public:
    TMicroTrend(QWidget* owner, const Element::TElementCreateInfo& info);
    TMicroTrend(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                const Element::TPoint& a, const Element::TPoint& b);

    // Suspending empties the pens; resuming reloads the stored history and reads the
    // current values.
    bool SetSuspended(bool suspended) override;
    void AddTagFromInfo(const CoreRecords::TVariableInfo& info) override;
    // Adds a point at the current time to every pen of the id; False (the timer redraws).
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void DeleteTag(int32_t index) override;
    int32_t GetCursorKind() override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    void Recalculate() override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    bool TimerTick() override;
    void AttachTimerList(TimerLst::TTimerList* list, int32_t index) override;
    bool RunMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    bool RunMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    bool RunMouseMove(Element::TShiftState shift, int32_t x, int32_t y) override;
    void RenameTagPrefix(const VarBase::TRenamePrefixInfo& info) override;

    // Reads every pen's current value into its points.
    void ReadCurrentValues();
    // Adds every pen's stored values of the window.
    void LoadHistory();
    // The background, the window of at least 7 s, and new empty point lists.
    void ApplyParams();

    MTrParam::TMicroTrendParams& Params() { return FParams; }
    MTrParam::TTrendVariables& Pens() { return FPens; }
    bool MouseHeld() const { return FMouseHeld != 0; }

private:
    void Init();
    void RebuildPointLists();
    // Steps 3..6 of loading: ids, ranges, the common range, then the parameters.
    void ResolvePens();

    MTrParam::TMicroTrendParams FParams{};
    MTrParam::TTrendVariables FPens;
    Bitmap::TBitmap FPicture;
    uint8_t FMouseHeld = 0;
    Element::TPoint FMouse{};
    int32_t FTicks = 0;
    uint8_t FPhase = 0;
};

}  // namespace MTrends
