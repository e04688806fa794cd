#pragma once
// Shapes (type 4): a figure (ellipse, rectangles, triangles, rhombus, parallelogram,
// valves) with a drop shadow, a border and a text, whose fill, background, outline and text
// colours each follow the bound tag through a colour table of their own.
//
// Stream form: the common element record, then the "TEllips" ini text as one DTAG block.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/PEllips.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/valuetables/DLinkLst.h"

namespace OEllips {

constexpr int32_t kTypeCode = 4;

// Figure types.
enum : uint8_t {
    ftEllipse = 0,
    ftRectangle,
    ftRoundRect,
    ftTriangleUp,
    ftTriangleDown,
    ftTriangleLeft,
    ftTriangleRight,
    ftRightTriangle1,
    ftRightTriangle2,
    ftRightTriangle3,
    ftRightTriangle4,
    ftRhombus,
    ftParallelogram,
    ftValveH,
    ftValveV
};

// The corners of a polygon figure of size w x h with parameter e, before the shadow offset
// (empty for the ellipse and the rectangles).
std::vector<Canvas::TPoint> FigurePoints(uint8_t type, int32_t w, int32_t h, int32_t e);

class TShapes : public Element::TElement {
public:
    TShapes(QWidget* owner, const Element::TElementCreateInfo& info);
    TShapes(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
            const Element::TPoint& b);

    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    Element::TElementDisplayState GetDisplayState() override;
    Element::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    void AdjustEraseRect() override;

    // The four colour tables and the text table from the set's texts; at run time a table
    // whose default-decoding key is set takes the project's default table instead.
    void RebuildTables();
    // The text the figure writes (empty when locked).
    std::string GetText() const;

    PEllips::TEllipsParams& Params() { return FParams; }
    // The sub-states of the last GetDisplayState: base, background, pen, font.
    const Element::TElementDisplayState& BaseState() const { return FBase; }
    const Element::TElementDisplayState& BackState() const { return FBack; }
    const Element::TElementDisplayState& PenState() const { return FPen; }
    const Element::TElementDisplayState& FontState() const { return FFont; }

private:
    void PrepareBitmap(Bitmap::TBitmap& bitmap, int32_t w, int32_t h);
    void DrawFigure(Canvas::TCanvas& c, int32_t w, int32_t h);
    void DrawText(Canvas::TCanvas& c, int32_t w, int32_t h);
    void DrawBorder(Canvas::TCanvas& c, int32_t w, int32_t h);

    PEllips::TEllipsParams FParams;
    ColorIndex::TColorIndexList FBaseTable, FBackTable, FPenTable, FFontTable;
    DLinkLst::TDataToStrList FTextTable;
    Element::TElementDisplayState FBase, FBack, FPen, FFont;
};

}  // namespace OEllips
