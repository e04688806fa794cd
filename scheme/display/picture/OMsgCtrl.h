#pragma once
// The message table (type 22): a board that shows a multi-line message chosen by the bound
// tag's value from a table of value ranges, each with its text, background and font
// colour; the default text on the fill colour when no range holds the value. A logo, six
// border kinds, a drop shadow and a text shadow. With a display time-out the board goes
// back to its default text when no new value has come for that long and writes 0 to its
// tag, so the tag works as a trigger that shows a message for a limited time.
//
// Stream form: the common element record, the 320-byte block below, a DTAG font block,
// the logo as a BMP file image when the block says so, then the message list (count, and
// per message its 24-byte record and its text as a DTAG text block).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scheme/frame/elements/Element.h"

namespace OMsgCtrl {

constexpr int32_t kTypeCode = 22;
constexpr size_t kMaxMessageText = 1024;
// The panel's tick: a time-out is tested at this resolution, and a negative one read from
// a file is taken as one tick.
constexpr int32_t kTickMs = 500;

#pragma pack(push, 1)
struct TMsgDataRecord {
    float Low;
    float High;
    int32_t BackColor;
    int32_t FontColor;
    uint16_t Zero;
    uint16_t Pad;
    uint32_t TextRef;  // written as 0; the text follows as a DTAG text block
};

struct TMsgTableParams {
    int32_t Timeout;  // ms; 0 = none
    uint8_t Justify;  // 0 right, 1 left, 2 centre
    uint8_t VCenter;
    uint8_t DefaultText[256];
    uint8_t LogoPresent;
    uint8_t Pad1;
    uint32_t LogoRef;
    uint8_t LogoTransparent;
    uint8_t LogoStretch;
    uint8_t Pad2[2];
    int32_t FillColor;
    int32_t TextOffset;
    uint32_t ListRef;
    uint8_t BorderType;  // 0..5 as the date and time board's
    uint8_t Pad3[3];
    int32_t BorderWidth;
    int32_t BorderColor;
    uint8_t ShadowType;
    uint8_t Pad4[3];
    int32_t ShadowColor;
    int32_t ShadowDepth;
    uint32_t FontRef;
    int32_t TextShadowColor;
    int32_t TextShadowDepth;  // 0 = no text shadow
};
#pragma pack(pop)
static_assert(sizeof(TMsgDataRecord) == 24);
static_assert(offsetof(TMsgDataRecord, Zero) == 16);
static_assert(offsetof(TMsgDataRecord, TextRef) == 20);
static_assert(sizeof(TMsgTableParams) == 320);
static_assert(offsetof(TMsgTableParams, DefaultText) == 6);
static_assert(offsetof(TMsgTableParams, LogoPresent) == 262);
static_assert(offsetof(TMsgTableParams, LogoRef) == 264);
static_assert(offsetof(TMsgTableParams, LogoTransparent) == 268);
static_assert(offsetof(TMsgTableParams, FillColor) == 272);
static_assert(offsetof(TMsgTableParams, TextOffset) == 276);
static_assert(offsetof(TMsgTableParams, BorderType) == 284);
static_assert(offsetof(TMsgTableParams, BorderWidth) == 288);
static_assert(offsetof(TMsgTableParams, ShadowType) == 296);
static_assert(offsetof(TMsgTableParams, ShadowColor) == 300);
static_assert(offsetof(TMsgTableParams, FontRef) == 308);
static_assert(offsetof(TMsgTableParams, TextShadowDepth) == 316);

// The block of a newly drawn board.
TMsgTableParams DefaultParams();

struct TMsgDataItem {
    float Low = 0;
    float High = 0;
    int32_t BackColor = 0x000080;
    int32_t FontColor = 0xFFFFFF;
    std::string Text;  // UTF-8, at most 1024 characters, may hold line breaks
};

// Messages ordered by lower bound; lower bounds are unique.
class TMsgDataList {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    const TMsgDataItem& Item(int32_t i) const { return FItems.at(static_cast<size_t>(i)); }
    // False (nothing added) when a message with the same lower bound is present.
    bool AddMessage(const TMsgDataItem& item);
    void Delete(int32_t i);
    void Clear() { FItems.clear(); }
    // The first message in lower-bound order whose range holds the value; nullptr when none.
    const TMsgDataItem* FindMessage(float value) const;
    void AssignFrom(const TMsgDataList& source) { FItems = source.FItems; }

    void SaveToStream(Stream::TStream& stream) const;
    // Reads the whole list (Stream::EStreamError when it is damaged); a message whose lower
    // bound repeats an earlier one is read and left out, so the stream keeps its step.
    void LoadFromStream(Stream::TStream& stream);

private:
    std::vector<TMsgDataItem> FItems;
};

class TMsgTable : public Element::TElement {
public:
    TMsgTable(QWidget* owner, const Element::TElementCreateInfo& info);
    TMsgTable(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
              const Element::TPoint& a, const Element::TPoint& b);

    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    bool TimerTick() override;
    // Widened by the drop shadow, so that no shadow stays behind a hidden or moved board.
    void AdjustEraseRect() override;

    // The current message from the value (or the default one while idle).
    void SelectMessage();
    const TMsgDataItem& Current() const { return FCurrent; }
    bool Active() const { return FActive; }

    TMsgTableParams& Params() { return FParams; }
    Canvas::TFont& Font() { return FFont; }
    Bitmap::TBitmap& Logo() { return FLogo; }
    TMsgDataList& Messages() { return FMessages; }

private:
    int32_t Timeout() const;

    TMsgTableParams FParams{};
    Canvas::TFont FFont;
    Bitmap::TBitmap FLogo;
    TMsgDataList FMessages;
    TMsgDataItem FCurrent;
    bool FActive = false;
    uint64_t FChangedAt = 0;
};

}  // namespace OMsgCtrl
