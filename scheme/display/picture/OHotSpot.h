#pragma once
// The hot spot (type 6): colours regions of the scheme's background picture. At each of
// its fill points the 4-connected region of the point's colour is flood-filled with a
// brush (colour and hatch) chosen by the bound tag's value through a value-to-brush table.
// A protected region never spreads outside the element's rectangle; an unprotected one
// fills the whole connected area on the panel.
//
// Stream form: the common element record, the protected byte, the point count and points
// {x, y} relative to the element's top-left corner, the restricted colours and the
// value-to-brush table.
#include <cstdint>
#include <vector>

#include "scheme/display/picture/ColorDlg.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/valuetables/ValueToBrushEditor.h"

namespace OHotSpot {

constexpr int32_t kTypeCode = 6;
// The largest point list a record may claim.
constexpr int32_t kMaxPoints = 100000;

class THotSpot : public Element::TElement {
public:
    THotSpot(QWidget* owner, const Element::TElementCreateInfo& info);
    THotSpot(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
             const Element::TPoint& b);

    bool GetEditorFlag() const override;
    // A hot spot stays where it is when a group is moved by an offset.
    void MoveBy(int32_t dx, int32_t dy) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    ColorIndex::TElementDisplayState GetDisplayState() override;
    ColorIndex::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    // Four 8 x 8 squares inside the corners of the rectangle of the first two points.
    void DrawGrips(Canvas::TCanvas& canvas, bool selected) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    Canvas::TBrushStyle GetBrushStyle() const;
    static Element::TRect CornerGripRect(const Element::TPoint& p0, const Element::TPoint& p1, int corner);

    std::vector<Element::TPoint>& FillPoints() { return FFillPoints; }
    bool& Protected() { return FProtected; }
    ColorDlg::TColorList& RestrictedColors() { return FRestricted; }
    ValueToBrushEditor::TBrushStateList& BrushTable() { return FBrushTable; }

private:
    void FillProtected(Canvas::TCanvas& canvas, const Canvas::TBrush& brush);
    void FillDirect(Canvas::TCanvas& canvas, const Canvas::TBrush& brush);

    std::vector<Element::TPoint> FFillPoints;
    bool FProtected = false;
    ColorDlg::TColorList FRestricted;
    ValueToBrushEditor::TBrushStateList FBrushTable;
};

}  // namespace OHotSpot
