#pragma once
// The text label (type 8): a board that shows its bound tag's value as a number or as a
// text from its value-to-text table, between a prefix and a postfix, on a background
// whose colour and display kind follow the value; with a border, a drop shadow, a text
// shadow and any font. The arrow instrument carries a whole label for its read-out.
//
// Stream form: the common element record, then the 291-byte head below, the inline font
// record, the value-to-text table, the prefix and the postfix.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "scheme/frame/elements/Element.h"
#include "scheme/frame/valuetables/DLinkLst.h"

namespace OText {

constexpr int32_t kTypeCode = 8;
inline constexpr const char* kDefaultText = "No Data";

// Justification.
constexpr uint8_t jRight = 0;
constexpr uint8_t jLeft = 1;
constexpr uint8_t jCentre = 2;
// Data types.
constexpr uint8_t dtNumber = 0;
constexpr uint8_t dtText = 1;

struct TTextLabelParams {
    std::string DefaultText;
    uint8_t BorderType = 0;
    uint8_t Fill = 0;
    int32_t FillColor = 0;
    uint8_t ShadowType = 0;
    int32_t ShadowColor = 0;
    int32_t ShadowDepth = 0;
    Canvas::TFont Font;
    uint8_t TextShadow = 0;
    int32_t TextShadowColor = 0;
    int32_t TextShadowDepth = 0;
    uint8_t Justification = 0;
    uint8_t CentreVertically = 0;
    uint8_t DataType = 0;
    int32_t Precision = 0;
    int32_t Decimals = 0;
    std::string Prefix;
    std::string Postfix;
};

// The record of a label the designer creates.
TTextLabelParams DefaultParams();

#pragma pack(push, 1)
// The fixed head of the label's block in a stream.
struct TTextLabelHead {
    uint8_t DefaultText[256];
    uint8_t BorderType;
    uint8_t Fill;
    int32_t FillColor;
    uint8_t ShadowType;
    int32_t ShadowColor;
    int32_t ShadowDepth;
    uint8_t TextShadow;
    int32_t TextShadowColor;
    int32_t TextShadowDepth;
    uint8_t Justification;
    uint8_t CentreVertically;
    int32_t Precision;
    int32_t Decimals;
    uint8_t DataType;
};
#pragma pack(pop)
static_assert(sizeof(TTextLabelHead) == 291);
static_assert(offsetof(TTextLabelHead, BorderType) == 256);
static_assert(offsetof(TTextLabelHead, FillColor) == 258);
static_assert(offsetof(TTextLabelHead, ShadowType) == 262);
static_assert(offsetof(TTextLabelHead, ShadowDepth) == 267);
static_assert(offsetof(TTextLabelHead, TextShadow) == 271);
static_assert(offsetof(TTextLabelHead, TextShadowDepth) == 276);
static_assert(offsetof(TTextLabelHead, Justification) == 280);
static_assert(offsetof(TTextLabelHead, Precision) == 282);
static_assert(offsetof(TTextLabelHead, Decimals) == 286);
static_assert(offsetof(TTextLabelHead, DataType) == 290);

// The text of a board for a value: a number, or the table's text with "$" and "%VALUE%"
// standing for the number; prefix and postfix around it; at most 255 characters.
std::string BoardText(const TTextLabelParams& params, const DLinkLst::TDataToStrList& table, bool hasValue,
                      float value);

class TTextLabel : public Element::TElement {
public:
    TTextLabel(QWidget* owner, const Element::TElementCreateInfo& info);
    TTextLabel(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
               const Element::TPoint& a, const Element::TPoint& b);

    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    ColorIndex::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    // Widened by 2 for a border and by the depth on the shadow's sides.
    void AdjustEraseRect() override;

    std::string GetText() const;
    // Shadow, body and border; the grips are the caller's.
    void DrawAll(Canvas::TCanvas& canvas);
    void DrawShadow(Canvas::TCanvas& canvas);
    void DrawBody(Canvas::TCanvas& canvas);

    TTextLabelParams& Params() { return FParams; }
    DLinkLst::TDataToStrList& TextTable() { return FTable; }
    // The picture behind the board: the panel's, or one the arrow lends (not owned).
    void SetBackground(Bitmap::TBitmap* background) { FInfo.Background = background; }

private:
    TTextLabelParams FParams;
    DLinkLst::TDataToStrList FTable;
    std::unique_ptr<Bitmap::TBitmap> FBody;
};

// Writes and reads the block after the common record; reading raises
// Stream::EStreamError for a block the stream cannot hold.
void SaveParams(Stream::TStream* stream, const TTextLabelParams& params, const DLinkLst::TDataToStrList& table);
void LoadParams(Stream::TStream* stream, TTextLabelParams& params, DLinkLst::TDataToStrList& table);

}  // namespace OText
