#pragma once
// The speed button element (type 26): a windowed push button on the scheme whose caption,
// colour and picture follow its tag's value through value tables. In the check style it
// stays down: the tag's on/off state shows as its down state, and when the operator
// toggles it the value the on/off table gives for the new state is written. Every click
// then runs the element's event 14 as a click at its centre would. A lock condition
// disables the button.
//
// Stream form after the common record: the 592-byte property record, the font as a
// tagged font block, the picture (a BMP stream image, only with UseGliph), the colour,
// state, caption and on/off tables in their stream forms, and an empty text block. No
// field is taken over unless every part loaded.
#include <QAbstractButton>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>

#include "scheme/controls/OnOffStateDialog.h"
#include "scheme/frame/elements/WinElement.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/valuetables/DLinkLst.h"

namespace OSpeedButton {

constexpr int32_t kTypeCode = 26;
constexpr Canvas::TColor kButtonFace = static_cast<Canvas::TColor>(0xFF00000Fu);

inline constexpr const char* kWriteErrorCaption = "Ошибка";
inline constexpr const char* kWriteErrorText = "Ошибка изменения текущего значения тега, связанного с элементом.";

enum : uint8_t { bsButton = 0, bsChecked = 1 };
enum : uint8_t { alLeft = 0, alRight = 1, alCenter = 2 };
enum : uint8_t { glLeft = 0, glRight = 1, glTop = 2, glBottom = 3 };
constexpr uint8_t kNoBorders = 6;

#pragma pack(push, 1)
struct TWinBtnRecord {
    int32_t GroupIndex;
    uint8_t Caption[256];  // ShortString[255]
    uint8_t CaptionEnabled;
    uint8_t Zero1[3];
    int32_t Color;
    uint8_t PredefinedBorders;
    uint8_t UseGliph;
    uint8_t Zero2[2];
    int32_t NumGliphs;
    int32_t Spacing;
    uint8_t Alligment;
    uint8_t Layout;
    uint8_t Hint[256];  // ShortString[255]
    uint8_t ShowHint;
    uint8_t Zero3;
    int32_t BevelWidth;
    int32_t Margin;
    uint8_t ButtonStyle;
    uint8_t AllowAllUp;
    uint8_t Zero4[42];
};
#pragma pack(pop)
static_assert(sizeof(TWinBtnRecord) == 592);
static_assert(offsetof(TWinBtnRecord, Caption) == 4);
static_assert(offsetof(TWinBtnRecord, CaptionEnabled) == 260);
static_assert(offsetof(TWinBtnRecord, Color) == 264);
static_assert(offsetof(TWinBtnRecord, PredefinedBorders) == 268);
static_assert(offsetof(TWinBtnRecord, NumGliphs) == 272);
static_assert(offsetof(TWinBtnRecord, Alligment) == 280);
static_assert(offsetof(TWinBtnRecord, Hint) == 282);
static_assert(offsetof(TWinBtnRecord, ShowHint) == 538);
static_assert(offsetof(TWinBtnRecord, BevelWidth) == 540);
static_assert(offsetof(TWinBtnRecord, ButtonStyle) == 548);
static_assert(offsetof(TWinBtnRecord, AllowAllUp) == 549);

class TWinBtnPropertyClass {
public:
    TWinBtnPropertyClass() = default;
    TWinBtnPropertyClass(const TWinBtnPropertyClass& other) { Assign(other); }
    TWinBtnPropertyClass& operator=(const TWinBtnPropertyClass& other)
    {
        Assign(other);
        return *this;
    }
    void Assign(const TWinBtnPropertyClass& other);

    int32_t GroupIndex = 0;
    std::string Caption = "Button";
    bool CaptionEnabled = true;
    Canvas::TFont Font;
    Canvas::TColor Color = kButtonFace;
    uint8_t PredefinedBorders = 0;
    bool UseGliph = false;
    QImage Gliph;
    int32_t NumGliphs = 1;
    int32_t Spacing = 0;
    uint8_t Alligment = alLeft;
    uint8_t Layout = glLeft;
    std::string Hint;
    bool ShowHint = false;
    int32_t BevelWidth = 0;
    int32_t Margin = 0;
    uint8_t ButtonStyle = bsButton;
    bool AllowAllUp = true;
    ColorIndex::TColorIndexList ColorList;
    ColorIndex::TElementStateList StateList;
    DLinkLst::TDataToStrList CaptionList;
    OnOffStateDialog::TOnOffStateList OnOffStateList;

    bool SaveToStream(Stream::TStream* stream) const;
    // Raises Stream::EReadError when a part does not load; nothing is taken over then.
    void LoadFromStream(Stream::TStream* stream);
};

// The button window: painted by the project, with caption, picture, colour, borders and
// a down state that check buttons keep. Check buttons of one group index (above 0) on
// the same panel are down one at a time; with AllowAllUp the down one can be raised.
class TSpeedButtonControl : public QAbstractButton {
public:
    explicit TSpeedButtonControl(QWidget* parent);

    Canvas::TColor Colour() const { return FColour; }
    void SetColour(Canvas::TColor colour);
    const QImage& Glyph() const { return FGlyph; }
    void SetGlyph(const QImage& glyph);
    void SetLook(const TWinBtnPropertyClass& p);
    int32_t GroupIndex() const { return FGroupIndex; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    Canvas::TColor FColour = kButtonFace;
    QImage FGlyph;
    Canvas::TFont FFont;
    uint8_t FBorders = 0;
    uint8_t FAlignment = alLeft;
    uint8_t FLayout = glLeft;
    int32_t FSpacing = 0;
    int32_t FMargin = 0;
    int32_t FBevelWidth = 0;
    int32_t FGroupIndex = 0;
    bool FAllowAllUp = true;
    bool FCaptionShown = true;
};

class TSpeedButtonElement : public WinElement::TWinElement {
public:
    TSpeedButtonElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TSpeedButtonElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                        const Element::TPoint& a, const Element::TPoint& b);

    bool SetSuspended(bool suspended) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    bool PollTags(bool force) override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    bool NeedsConditionTags() const override { return true; }

    void ApplyProperties();
    // The control's click: the check style's write, then event 14 through a click at the
    // element's centre.
    void ButtonClick();
    // The frame of the picture for a state-table index (the whole picture with one frame).
    QImage FrameOf(int32_t index) const;

    TWinBtnPropertyClass& Properties() { return FProperties; }
    TSpeedButtonControl* Control() const { return FButton; }

private:
    void Construct(bool parked);
    void EvaluateLock();

    TWinBtnPropertyClass FProperties;
    TSpeedButtonControl* FButton = nullptr;
};

}  // namespace OSpeedButton
