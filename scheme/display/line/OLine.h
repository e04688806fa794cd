#pragma once
// The line element (type 1): a straight line between the element's two active points,
// with a width, a line type (solid, dashed, dash-dot) and an end mark at each end, in a
// colour chosen by its tag's value through the colour table of the common record.
//
// Stream form: the common element record, then the 24-byte TLineParams.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scheme/frame/elements/Element.h"

namespace OLine {

constexpr int32_t kTypeCode = 1;

// End marks.
constexpr uint8_t tmNone = 0;
constexpr uint8_t tmPoint = 1;
constexpr uint8_t tmArrow = 2;
constexpr uint8_t tmSmallPoint = 3;

// Line types.
constexpr uint8_t ltSolid = 0;
constexpr uint8_t ltDashed = 1;
constexpr uint8_t ltDashDot = 2;

// The group-marked look of a line that is not selected.
constexpr Canvas::TColor kGroupGripColor = 0x008000;

#pragma pack(push, 1)
struct TLineParams {
    int32_t Width;
    uint8_t StartTerminator;
    uint8_t EndTerminator;
    uint8_t LineType;
    uint8_t Padding1;
    int32_t DashLength;
    int32_t GapLength;  // also the dot of a dash-dot line
    int32_t LineColor;
    uint8_t DefaultColor;  // 1: a confirmed dialog makes the colour every new element's colour1
    uint8_t Padding2[3];
};
#pragma pack(pop)
static_assert(sizeof(TLineParams) == 24);
static_assert(offsetof(TLineParams, StartTerminator) == 4);
static_assert(offsetof(TLineParams, EndTerminator) == 5);
static_assert(offsetof(TLineParams, LineType) == 6);
static_assert(offsetof(TLineParams, DashLength) == 8);
static_assert(offsetof(TLineParams, GapLength) == 12);
static_assert(offsetof(TLineParams, LineColor) == 16);
static_assert(offsetof(TLineParams, DefaultColor) == 20);

// The width every new line takes; a confirmed dialog sets it. Initially 1.
int32_t DefaultLineWidth();
void SetDefaultLineWidth(int32_t width);

// The block of a new line.
TLineParams DefaultParams(int32_t color);

class TLine : public Element::TElement {
public:
    TLine(QWidget* owner, const Element::TElementCreateInfo& info);
    TLine(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
          const Element::TPoint& b);

    // The start goes to p and the end keeps its offset from the start.
    void MoveTo(const Element::TPoint& p, bool offset) override;
    // A line is never forced into the corners of a rectangle.
    void SetBounds(const Element::TRect& r) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    ColorIndex::TElementDisplayState GetDisplayState() override;
    ColorIndex::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    // Arrow keys: both points by 5 (Ctrl: 1), Shift: the end point alone by 1.
    bool EditorKeyDown(int32_t key, Element::TShiftState shift) override;
    // The 8 x 8 square centred on the point.
    Element::TRect GetGripRect(const Element::TPoint& p, bool below) const override;
    // Hiding restores the background under everything the line paints.
    void AdjustEraseRect() override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    void DrawBody(Canvas::TCanvas& canvas);
    void DrawTerminators(Canvas::TCanvas& canvas);
    // The triangle of an arrow at the start or the end; empty for an oblique line.
    std::vector<Element::TPoint> GetArrowPolygon(bool atStart) const;

    // What the line can paint: the two points widened by the pen, the end marks and arrows.
    Element::TRect EraseRect() const;

    TLineParams& Params() { return FParams; }
    // Set by the polyline on the segments it groups.
    bool GroupMarked() const { return FGroupMarked; }
    void SetGroupMarked(bool v) { FGroupMarked = v; }
    // "Для всей группы линий" when the last dialog was confirmed.
    bool ApplyToGroup() const { return FApplyToGroup; }

private:
    void DrawLine(Canvas::TCanvas& canvas, const Element::TPoint& a, const Element::TPoint& b);

    TLineParams FParams;
    bool FGroupMarked = false;
    bool FApplyToGroup = false;
};

}  // namespace OLine
