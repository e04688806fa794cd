#pragma once
// The bitmap button (type 14): a push button drawn by the element, showing its caption
// (own font, optional font shadow) or a picture on a fill colour inside a raised frame
// that turns sunken while the operator holds the mouse button on it. A click runs the
// element's click actions; the button writes no tag itself.
//
// Stream form: the common element record, the 288-byte block below, the picture as a BMP
// file image when the block uses one (read again from the scheme file for every draw at
// run time), then the inline font record.
#include <cstddef>
#include <cstdint>

#include "scheme/display/picture/BmpStrip.h"
#include "scheme/frame/elements/Element.h"

namespace OBitBtn {

constexpr int32_t kTypeCode = 14;

#pragma pack(push, 1)
struct TButtonParams {
    uint8_t Caption[256];
    int32_t FillColor;
    int32_t FrameDepth;
    uint32_t FontRef;  // meaningless in a stream
    uint8_t Justify;   // 0 right, 1 left, 2 centre
    uint8_t FontShadow;
    uint8_t Pad1[2];
    int32_t FontShadowDepth;
    int32_t FontShadowColor;
    uint8_t UsePicture;
    uint8_t Pad2[3];
    uint32_t PictureRef;  // meaningless in a stream
};
#pragma pack(pop)
static_assert(sizeof(TButtonParams) == 288);
static_assert(offsetof(TButtonParams, FillColor) == 256);
static_assert(offsetof(TButtonParams, FontRef) == 264);
static_assert(offsetof(TButtonParams, Justify) == 268);
static_assert(offsetof(TButtonParams, FontShadowDepth) == 272);
static_assert(offsetof(TButtonParams, UsePicture) == 280);
static_assert(offsetof(TButtonParams, PictureRef) == 284);

TButtonParams DefaultParams();

class TButtonElement : public Element::TElement {
public:
    TButtonElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TButtonElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                   const Element::TPoint& a, const Element::TPoint& b);

    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    void EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    bool RunMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    bool RunMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    // The frame's pen reaches out by half its width.
    void AdjustEraseRect() override;

    TButtonParams& Params() { return FParams; }
    Canvas::TFont& Font() { return FFont; }
    BmpStrip::TSchemePicture& Picture() { return FPicture; }
    bool Pressed() const { return FPressed != 0; }

private:
    TButtonParams FParams{};
    Canvas::TFont FFont;
    BmpStrip::TSchemePicture FPicture;
    uint8_t FPressed = 0;
};

}  // namespace OBitBtn
