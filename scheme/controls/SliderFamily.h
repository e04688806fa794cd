#pragma once
// What the slider (type 17), the switch slider (10) and the knob (7) share: each wraps one
// of the kit's position controls in a windowed element, shows its tag's value as the
// control's position, and when the operator finishes a move writes the value of the new
// position to the tag and raises event 15 "Значение тега изменено пользователем".
//
// - Range modes: 0 the tag's full range, 1 its working range (the position is the value),
//   2 and 3 0..100 % of the full or working range.
// - A disable condition greys the control out while it is true; with no condition text
//   the control is enabled. An operator's move while it is true is not written: the
//   control goes back to the tag's value.
// - A value the tag cannot hold (outside its full range, a fraction for a discrete or
//   logical tag, not a number) is not written; the journal says so. A failed write is not
//   reported.
// - The lock condition of the common record only holds back event 15.
// - A strip of background pictures ("glyph") is cut into equal frames; a value-to-state
//   table picks the frame for the tag's value.
//
// The property set is ini text, stored as one DTAG text block after the common record.
// GUI thread only.
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreRecords.h"
#include "kit/PositionCtrl.h"
#include "platform/data/IniText.h"
#include "scheme/frame/elements/WinElement.h"
#include "scheme/frame/model/BaseProperty.h"
#include "scheme/frame/model/ColorIndex.h"

namespace CondCtrl {
class TConditionsDecoder;
}

namespace SliderFamily {

constexpr uint8_t evValueChangedByUser = 15;
constexpr Canvas::TColor kControlColor = 0xF0FBFF;

// Range modes.
enum : uint8_t { rmFullRange = 0, rmWorkRange = 1, rmFullPercent = 2, rmWorkPercent = 3 };

// Journal line for a value the tag cannot take.
inline constexpr const char* kValueOutOfRangeText = "Значение %s вне диапазона тега %s, запись отменена.";

// Writes an operator's value to the tag of the descriptor (now as its time stamp): a
// value outside the tag's full range (when the range is not empty), a fraction for a
// discrete or logical tag, or not a number is not written and the journal says so (-1);
// otherwise the core's answer (0 written).
int32_t WriteTagValue(const CoreRecords::TVariableInfo& descriptor, float value);

// The keys the three property sets share. Each set writes all its keys in its own order.
class TPositionProperty : public BaseProperty::TBasePropertyClass {
public:
    Canvas::TColor BackGroundColor = 0xC0C0C0;
    int32_t GliphNums = 1;
    bool StretchBackGround = true;
    std::string Hint;
    double KeyArrowStepSize = 1;
    double KeyArrowPageSize = 1;
    double MouseWheelStepSize = 1;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    bool ShowFocusRect = false;
    bool Transparent = false;
    bool GliphTransparent = false;
    uint8_t RangeMode = rmFullRange;
    std::string DisabledCondition;
    QImage BackGroundPicture;
    ColorIndex::TElementStateList BkGndStateList;

    // The number of frames: below 1 taken as 1.
    int32_t Frames() const { return GliphNums < 1 ? 1 : GliphNums; }

protected:
    void SetCommonDefaults();
};

// Pictures in the ini's binary form: the BMP stream image in hexadecimal; an empty value
// for none. A value that is not a picture reads as none.
void WritePicture(IniText::TIniText& ini, const char* section, const char* key, const QImage& picture);
QImage ReadPicture(const IniText::TIniText& ini, const char* section, const char* key);
// The state table in its stream form, the same way; a table that does not read keeps
// the empty table with default index 0.
void WriteStates(IniText::TIniText& ini, const char* section, const char* key, const ColorIndex::TElementStateList& t);
void ReadStates(const IniText::TIniText& ini, const char* section, const char* key, ColorIndex::TElementStateList& t);
// A font text (FontToText form); an empty or unreadable text keeps the font.
void ReadFont(const IniText::TIniText& ini, const char* section, const char* key, Canvas::TFont& font,
              bool quoted = false);
// The picture cut into frames of width (picture width div count), from the left.
std::vector<QImage> CutFrames(const QImage& picture, int32_t count);

class TPositionElement : public WinElement::TWinElement {
public:
    TPositionElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TPositionElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                     const Element::TPoint& a, const Element::TPoint& b);
    ~TPositionElement() override;

    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    int32_t GetCursorKind() override;
    void Recalculate() override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    // Sets the control from the property set, looks the tag up, sets range and position.
    void ApplyProperties();
    virtual double ValueToPosition(float value) const;
    virtual float PositionToValue(double position) const;
    // The control's finished event: writes the tag and raises event 15.
    void CommitPosition();
    // The control's change event: the glyph frame for the position.
    void SelectFrame();
    void ComposeFrame();
    void UpdateBackground();
    Bitmap::TBitmap CopySchemeBackground() const;

    PositionCtrl::TPositionControl* PositionControl() const { return FControl; }
    virtual TPositionProperty& Properties() = 0;
    const TPositionProperty& Properties() const { return const_cast<TPositionElement*>(this)->Properties(); }
    const CoreRecords::TVariableInfo& Descriptor() const { return FDescriptor; }
    float LastValue() const { return FLastValue; }
    int32_t FrameIndex() const { return FFrameIndex; }
    int32_t FrameCount() const { return static_cast<int32_t>(FFrames.size()); }
    CondCtrl::TConditionsDecoder& DisableCondition() { return *FDisable; }

protected:
    // The type's constructors call this with their control, then ApplyProperties.
    void Construct(PositionCtrl::TPositionControl* control, bool parked);
    // Step 1 of ApplyProperties: the type's keys onto the control.
    virtual void ApplyControlLook() = 0;
    // Step 5: the control's range for the range mode.
    virtual void ApplyRange();
    // The tag's value after a notice (the switch rounds it).
    virtual void ShowValue(float value);
    QImage CaptureControl() override;
    // The frame for a value from the state table (0 when it gives none or one outside).
    int32_t FrameFor(float value) const;
    void ChooseFrame(int32_t frame);
    // Whether the disable condition holds now (False without a condition text).
    bool Disabled();

    PositionCtrl::TPositionControl* FControl = nullptr;
    CoreRecords::TVariableInfo FDescriptor{};
    float FLastValue = 0;
    int32_t FFrameIndex = 0;
    std::vector<QImage> FFrames;
    std::unique_ptr<CondCtrl::TConditionsDecoder> FDisable;

private:
    void ResetDescriptor();
};

}  // namespace SliderFamily
