#pragma once
// The slider element (type 17): a linear slider on the scheme, the model of its family
// (SliderFamily states the behaviour the three share). Its property set, one ini section
// "TSlider" of 48 keys, is TSliderProperty; its dialog is PSlider's.
#include "kit/controls/ZVKSlider.h"
#include "scheme/controls/SliderFamily.h"

namespace OSlider {

constexpr int32_t kTypeCode = 17;
inline constexpr const char* kSection = "TSlider";

// The slider's own keys besides the linear and scale ones, with their defaults.
struct TSliderValues : SliderFamily::TLinearValues, SliderFamily::TScaleValues {
    uint8_t OrientationTickMarks = 0;
    bool ReverceScale = false;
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

class TSliderElement : public SliderFamily::TPositionElementOf<TSliderControl, TSliderProperty> {
public:
    TSliderElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TSliderElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                   const Element::TPoint& a, const Element::TPoint& b);

    TSliderProperty& SliderProperties() { return FProperties; }

protected:
    void ApplyControlLook() override;
    bool ExecuteDialog(QWidget* owner) override;
};

}  // namespace OSlider
