#pragma once
// The slider element (type 17): a linear slider on the scheme, the model of its family
// (SliderFamily states the behaviour the three share). Its property set, one ini section
// "TSlider" of 48 keys, is TSliderProperty; its dialog is PSlider's.
#include "kit/ZVKSlider.h"
#include "scheme/controls/SliderFamily.h"

namespace OSlider {

constexpr int32_t kTypeCode = 17;
inline constexpr const char* kSection = "TSlider";

// The slider's own keys, with their defaults.
struct TSliderValues {
    bool AutoCenter = false;
    uint8_t BorderStyle = 0;
    int32_t EndsMargine = 10;
    uint8_t Orientation = 0;
    uint8_t OrientationTickMarks = 0;
    int32_t PointerHeight = 10;
    Canvas::TColor PointerIndicatorActiveColor = 0x00FF00;
    Canvas::TColor PointerIndicatorInactiveColor = 0;
    uint8_t PointerStyle = 0;
    int32_t PointerWidth = 30;
    uint8_t PrecisionStyle = 1;
    bool ReverceScale = false;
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
    Canvas::TColor TrackColor = 0x008000;
    uint8_t TrackStyle = 1;
    int32_t TrackWidth = 2;
    Canvas::TFont TickLabelFont;
    QImage PointerBitmap;
};

class TSliderProperty : public SliderFamily::TPositionProperty, public TSliderValues {
public:
    TSliderProperty() { SetDefaults(); }

    void SetDefaults() override;
    bool SaveToIni(IniText::TIniText& ini) const override;
    bool LoadFromIni(const IniText::TIniText& ini) override;
};

class TSliderControl : public ZVKSlider::TZVKSlider {
public:
    explicit TSliderControl(QWidget* parent) : TZVKSlider(parent) {}
};

class TSliderElement : public SliderFamily::TPositionElement {
public:
    TSliderElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TSliderElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                   const Element::TPoint& a, const Element::TPoint& b);

    bool EditProperties(QWidget* owner) override;
    SliderFamily::TPositionProperty& Properties() override { return FProperties; }
    TSliderProperty& SliderProperties() { return FProperties; }
    TSliderControl* Control() const { return FSlider; }

protected:
    void ApplyControlLook() override;

private:
    TSliderProperty FProperties;
    TSliderControl* FSlider = nullptr;
};

}  // namespace OSlider
