#pragma once
// The bitmap table (type 16): a text board on a picture background. The background is one
// frame of a picture strip chosen by the bound tag's value through a value-to-state table
// and stretched over the element; on it the tag's value is written as a number or as a
// text from a value-to-text table, between a prefix and a suffix, justified with margins,
// optionally with a font shadow. The strip is read again from the scheme file for every
// draw at run time.
//
// Stream form: the common element record, the 796-byte head below, the strip as a BMP
// file image, the value-to-state table, the inline font record and the value-to-text table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scheme/display/picture/BmpStrip.h"
#include "scheme/display/picture/BoardElement.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/valuetables/DLinkLst.h"

namespace OBmpTbl {

constexpr int32_t kTypeCode = 16;

#pragma pack(push, 1)
struct TBitmapTableHead {
    uint8_t DefaultText[256];
    uint8_t FontShadow;
    int32_t FontShadowColor;
    int32_t FontShadowDepth;
    uint8_t HJustify;   // 0 right, 1 left, 2 centre
    uint8_t VPosition;  // 0 top, 1 bottom, 2 centre
    uint16_t HMargin;
    uint16_t VMargin;
    int32_t DigitsBefore;  // significant digits
    int32_t DigitsAfter;   // decimals
    uint8_t DataType;      // 0 number, 1 text from the value-to-text table
    uint8_t Prefix[256];
    uint8_t Suffix[256];
    int32_t FrameCount;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapTableHead) == 796);
static_assert(offsetof(TBitmapTableHead, FontShadowColor) == 257);
static_assert(offsetof(TBitmapTableHead, HJustify) == 265);
static_assert(offsetof(TBitmapTableHead, HMargin) == 267);
static_assert(offsetof(TBitmapTableHead, DigitsBefore) == 271);
static_assert(offsetof(TBitmapTableHead, DataType) == 279);
static_assert(offsetof(TBitmapTableHead, Prefix) == 280);
static_assert(offsetof(TBitmapTableHead, Suffix) == 536);
static_assert(offsetof(TBitmapTableHead, FrameCount) == 792);

struct TBitmapTableParams {
    std::string DefaultText;
    uint8_t FontShadow = 0;
    int32_t FontShadowColor = 0;
    int32_t FontShadowDepth = 0;
    uint8_t HJustify = 0;
    uint8_t VPosition = 0;
    uint16_t HMargin = 0;
    uint16_t VMargin = 0;
    int32_t DigitsBefore = 0;
    int32_t DigitsAfter = 0;
    uint8_t DataType = 0;
    std::string Prefix;
    std::string Suffix;
    int32_t FrameCount = 0;
};

// The fields of a newly drawn board.
TBitmapTableParams DefaultParams();

// The board's text: the default text, or with a value the number (fixed-point, the
// system's decimal separator) or the table's text; prefix and suffix; at most 255 characters.
std::string BoardText(const TBitmapTableParams& params, const DLinkLst::TDataToStrList& table, bool hasValue,
                      float value);

class TBitmapWithLable : public BoardElement::TBoardElement {
public:
    TBitmapWithLable(QWidget* owner, const Element::TElementCreateInfo& info);
    TBitmapWithLable(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                     const Element::TPoint& a, const Element::TPoint& b);

    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    ColorIndex::TElementDisplayState GetDisplayState() override;
    ColorIndex::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    std::string GetText() const;
    void DrawBoard(Canvas::TCanvas& canvas) override;

    TBitmapTableParams& Params() { return FParams; }
    Canvas::TFont& Font() { return FFont; }
    BmpStrip::TSchemePicture& Strip() { return FStrip; }
    ColorIndex::TElementStateList& StateTable() { return FStateTable; }
    DLinkLst::TDataToStrList& TextTable() { return FTextTable; }
    // Drawn see-through (the frame's top-left colour); set by the dialog, not stored.
    bool& Transparent() { return FTransparent; }

private:
    TBitmapTableParams FParams;
    Canvas::TFont FFont;
    BmpStrip::TSchemePicture FStrip;
    ColorIndex::TElementStateList FStateTable;
    DLinkLst::TDataToStrList FTextTable;
    bool FTransparent = false;
};

}  // namespace OBmpTbl
