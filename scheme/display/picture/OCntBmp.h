#pragma once
// The bitmap counter (type 9): one frame of a picture strip, chosen by the bound tag's
// value through a value-to-frame table, drawn over the scheme background, opaque or with
// the frame's bottom-left colour see-through. Typical use: a valve, pump or lamp drawn in
// several states. The element always takes the size of one frame.
//
// Stream form: the common element record, the 24-byte block below, the strip as a BMP
// file image (re-read from the open scheme file for every draw at run time), then the
// value-to-frame table.
#include <cstddef>
#include <cstdint>

#include "scheme/display/picture/BmpStrip.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/ColorIndex.h"

namespace OCntBmp {

constexpr int32_t kTypeCode = 9;

#pragma pack(push, 1)
struct TBitmapCounterParams {
    int32_t Reserved1;
    int32_t Reserved2;
    int32_t Count;        // frames in the strip
    uint8_t Transparent;  // 1: the frame's bottom-left colour shows the background
    uint8_t Pad[3];
    uint32_t StripRef;  // meaningless in a stream
    uint32_t TableRef;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapCounterParams) == 24);
static_assert(offsetof(TBitmapCounterParams, Count) == 8);
static_assert(offsetof(TBitmapCounterParams, Transparent) == 12);
static_assert(offsetof(TBitmapCounterParams, StripRef) == 16);
static_assert(offsetof(TBitmapCounterParams, TableRef) == 20);

// A value rounded to the nearest integer, halves to even, as the frame tables look it up.
float RoundHalfEven(float value);

class TBitmapCounter : public Element::TElement {
public:
    TBitmapCounter(QWidget* owner, const Element::TElementCreateInfo& info);
    TBitmapCounter(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                   const Element::TPoint& a, const Element::TPoint& b);

    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    ColorIndex::TElementDisplayState GetDisplayState() override;
    ColorIndex::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    void EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    TBitmapCounterParams& Params() { return FParams; }
    ColorIndex::TElementStateList& Table() { return FTable; }
    BmpStrip::TSchemePicture& Strip() { return FStrip; }

    // The frame of index f (nothing when the strip cannot be had).
    Bitmap::TBitmap CutFrame(int32_t f);
    // The second point becomes the first plus the frame's size.
    void FitToFrame(int32_t width, int32_t height);

private:
    TBitmapCounterParams FParams{};
    ColorIndex::TElementStateList FTable;
    BmpStrip::TSchemePicture FStrip;
};

}  // namespace OCntBmp
