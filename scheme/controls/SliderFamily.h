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
// - The value of the new position is written as it is, also outside the tag's range or
//   with a fraction on a discrete tag: what a target cannot hold is refused by the driver
//   that writes it. A failed write is not reported.
// - The lock condition of the common record only holds back event 15.
// - A strip of background pictures ("glyph") is cut into equal frames; a value-to-state
//   table picks the frame for the tag's value.
//
// The property set is ini text, stored as one DTAG text block after the common record.
// GUI thread only.
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreRecords.h"
#include "kit/controls/PositionCtrl.h"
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

// Writes an operator's value to the tag of the internal id, stamped with the clock's now:
// the core's answer (0 written).
int32_t WriteTagValue(const LocalClock::TClock& clock, int32_t internalId, float value);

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

// The pointer and track keys of the two linear controls, the slider and the switch
// slider, with their defaults.
struct TLinearValues {
    bool AutoCenter = false;
    uint8_t BorderStyle = 0;
    int32_t EndsMargine = 10;
    uint8_t Orientation = 0;
    int32_t PointerHeight = 10;
    Canvas::TColor PointerIndicatorActiveColor = 0x00FF00;
    Canvas::TColor PointerIndicatorInactiveColor = 0;
    uint8_t PointerStyle = 0;
    int32_t PointerWidth = 30;
    Canvas::TColor TrackColor = 0x008000;
    uint8_t TrackStyle = 1;
    int32_t TrackWidth = 2;
    QImage PointerBitmap;
    // The set holds a pointer picture, perhaps an empty one (the dialog's OK gives it the
    // preview's, empty after a clear): the switch then writes its key, with an empty value
    // for an empty picture, and reads the key back as held.
    bool HasPointerBitmap = false;

    // The control's border; a style it does not know is none.
    PositionCtrl::TBorderStyle Border() const
    {
        return static_cast<PositionCtrl::TBorderStyle>(BorderStyle <= 2 ? BorderStyle : 0);
    }
    // These keys into the control's look (the slider's or the switch's).
    template <class TLook>
    void FillLook(TLook& look) const
    {
        look.Orientation = Orientation;
        look.AutoCenter = AutoCenter;
        look.EndsMargin = EndsMargine;
        look.PointerStyle = PointerStyle;
        look.PointerWidth = PointerWidth;
        look.PointerHeight = PointerHeight;
        look.PointerIndicatorActiveColor = PointerIndicatorActiveColor;
        look.PointerIndicatorInactiveColor = PointerIndicatorInactiveColor;
        look.PointerBitmap = PointerBitmap;
        look.TrackStyle = TrackStyle;
        look.TrackColor = TrackColor;
        look.TrackWidth = TrackWidth;
    }
};

// The scale keys of the slider and the knob, with their defaults. The knob stores no
// tick styles: its keep their defaults.
struct TScaleValues {
    uint8_t PrecisionStyle = 1;
    bool ShowTickLabel = true;
    bool ShowTickMajor = true;
    bool ShowTickMinor = true;
    int32_t TickLabelMargine = 3;
    int32_t TickLabelPrecision = 0;
    Canvas::TColor TickMajorColor = 0x000080;
    int32_t TickMajorCount = 3;
    int32_t TickMajorLength = 15;
    uint8_t TickMajorStyle = 2;
    int32_t TickMargine = 0;
    uint8_t TickMinorAlignment = 0;
    Canvas::TColor TickMinorColor = 0;
    int32_t TickMinorCount = 10;
    int32_t TickMinorLength = 10;
    uint8_t TickMinorStyle = 0;
    Canvas::TFont TickLabelFont;

    PositionCtrl::TScaleLook ScaleLook() const;
};

// A property set names each of its keys once, in the order it stores them, in a key list
// that both of these walk: the writer writes the keys in that order, the reader reads
// them back (a missing key keeps the set's value).
//
// Value forms: Byte and Short are Integers that read back as 8-bit and 16-bit values;
// Whole is a decimal number stored as an Integer; quoted texts and fonts are stored in
// double quotes (QuoteText) and read through UnquoteText. Pictures and the state table
// are stored in the ini's binary form, the BMP stream image or the table's stream form
// in hexadecimal; an empty value means none, and a value that does not read is none (an
// empty state table with default index 0). A font text (FontToText form) that is empty
// or does not read keeps the font.
class TKeyWriter {
public:
    TKeyWriter(IniText::TIniText& ini, const char* section) : FIni(ini), FSection(section) {}
    void Bool(const char* key, bool value) { FIni.WriteBool(FSection, key, value); }
    void Integer(const char* key, int32_t value) { FIni.WriteInteger(FSection, key, value); }
    void Byte(const char* key, uint8_t value) { Integer(key, value); }
    void Short(const char* key, int32_t value) { Integer(key, value); }
    void Whole(const char* key, double value) { Integer(key, static_cast<int32_t>(value)); }
    void Float(const char* key, double value) { FIni.WriteFloat(FSection, key, value); }
    void Text(const char* key, const std::string& value) { FIni.WriteString(FSection, key, value); }
    void QuotedText(const char* key, const std::string& value);
    void Font(const char* key, const Canvas::TFont& font);
    void QuotedFont(const char* key, const Canvas::TFont& font);
    void Picture(const char* key, const QImage& picture);
    // Nothing at all when there is no picture.
    void PictureIfAny(const char* key, const QImage& picture);
    // The picture when the set holds one (an empty value for an empty one), else nothing.
    void HeldPicture(const char* key, const QImage& picture, bool held);
    void States(const char* key, const ColorIndex::TElementStateList& table);

private:
    IniText::TIniText& FIni;
    const char* FSection;
};

class TKeyReader {
public:
    TKeyReader(const IniText::TIniText& ini, const char* section) : FIni(ini), FSection(section) {}
    void Bool(const char* key, bool& value) { value = FIni.ReadBool(FSection, key, value); }
    void Integer(const char* key, int32_t& value) { value = FIni.ReadInteger(FSection, key, value); }
    void Byte(const char* key, uint8_t& value) { value = static_cast<uint8_t>(FIni.ReadInteger(FSection, key, value)); }
    void Short(const char* key, int32_t& value)
    {
        value = static_cast<int16_t>(FIni.ReadInteger(FSection, key, value));
    }
    void Whole(const char* key, double& value) { value = FIni.ReadInteger(FSection, key, static_cast<int32_t>(value)); }
    void Float(const char* key, double& value) { value = FIni.ReadFloat(FSection, key, value); }
    void Text(const char* key, std::string& value) { value = FIni.ReadString(FSection, key, value); }
    void QuotedText(const char* key, std::string& value);
    void Font(const char* key, Canvas::TFont& font) { ReadFont(key, font, false); }
    void QuotedFont(const char* key, Canvas::TFont& font) { ReadFont(key, font, true); }
    void Picture(const char* key, QImage& picture);
    void PictureIfAny(const char* key, QImage& picture) { Picture(key, picture); }
    // The key's presence says whether the set holds a picture, an empty value too.
    void HeldPicture(const char* key, QImage& picture, bool& held);
    void States(const char* key, ColorIndex::TElementStateList& table);

private:
    void ReadFont(const char* key, Canvas::TFont& font, bool quoted);
    const IniText::TIniText& FIni;
    const char* FSection;
};

// A set's key list run by the writer: False when a value cannot be written.
bool WriteKeys(IniText::TIniText& ini, const char* section, const std::function<void(TKeyWriter&)>& keys);

// The tick keys of the slider's and the knob's scale, which both store together in this
// order; the tick styles only the slider.
template <class TScale, class TKeys>
void ScaleKeys(TScale& s, TKeys& k, bool styles)
{
    k.Bool("ShowTickLabel", s.ShowTickLabel);
    k.Bool("ShowTickMajor", s.ShowTickMajor);
    k.Bool("ShowTickMinor", s.ShowTickMinor);
    k.Integer("TickLabelMargine", s.TickLabelMargine);
    k.Short("TickLabelPrecision", s.TickLabelPrecision);
    k.Integer("TickMajorColor", s.TickMajorColor);
    k.Integer("TickMajorCount", s.TickMajorCount);
    k.Integer("TickMajorLength", s.TickMajorLength);
    if (styles)
        k.Byte("TickMajorStyle", s.TickMajorStyle);
    k.Integer("TickMargine", s.TickMargine);
    k.Byte("TickMinorAlignment", s.TickMinorAlignment);
    k.Integer("TickMinorColor", s.TickMinorColor);
    k.Short("TickMinorCount", s.TickMinorCount);
    k.Short("TickMinorLength", s.TickMinorLength);
    if (styles)
        k.Byte("TickMinorStyle", s.TickMinorStyle);
}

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
    // The type's dialog on the property set and the tag list; on OK the control takes
    // the new properties.
    bool EditProperties(QWidget* owner) override;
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
    // TPositionElementOf's constructors call this with their control.
    void Construct(PositionCtrl::TPositionControl* control, bool parked);
    // Step 1 of ApplyProperties: the type's keys onto the control.
    virtual void ApplyControlLook() = 0;
    // Of step 1, what every control takes alike: background colour and stretch, the key
    // steps, the offsets and the focus frame.
    void ApplyCommonSettings();
    // The type's property dialog: True on OK.
    virtual bool ExecuteDialog(QWidget* owner) = 0;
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

// A member of the family over its control and property set: the constructors make the
// control on the owner and attach it (the designer's one parked); the type's own
// constructors then call ApplyProperties, when its overrides are in place.
template <class TControl, class TProperty>
class TPositionElementOf : public TPositionElement {
public:
    TPositionElementOf(QWidget* owner, const Element::TElementCreateInfo& info) : TPositionElement(owner, info)
    {
        FTypedControl = new TControl(owner);
        Construct(FTypedControl, false);
    }
    TPositionElementOf(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                       const Element::TPoint& a, const Element::TPoint& b)
        : TPositionElement(owner, info, r, a, b)
    {
        FTypedControl = new TControl(owner);
        Construct(FTypedControl, true);
    }

    TPositionProperty& Properties() override { return FProperties; }
    TControl* Control() const { return FTypedControl; }

protected:
    TProperty FProperties;
    TControl* FTypedControl = nullptr;
};

}  // namespace SliderFamily
