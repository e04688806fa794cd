#pragma once
// The switch slider element (type 10): a multi-position switch whose pointer stops on a
// few labelled positions ("OFF,MAN,AUTO" at first). The position shows the tag's value
// rounded to a whole number (a half to the even one) and held to the positions there
// are; a position the operator chooses is written as that number. Everything else as
// the slider (SliderFamily). Its property set is one ini section "TSwitchSlider".
#include <string>

#include "kit/controls/ZVKSwitchSlider.h"
#include "scheme/controls/SliderFamily.h"

namespace OSwitchSlider {

constexpr int32_t kTypeCode = 10;
inline constexpr const char* kSection = "TSwitchSlider";

// The switch's own keys besides the linear ones, with their defaults.
struct TSwitchSliderValues : SliderFamily::TLinearValues {
    uint8_t OrientationLabels = 0;
    Canvas::TColor PointerColor = 0xF0CAA6;
    Canvas::TColor PointerHightLightColor = 0x008000;
    uint8_t PositionIndicatorBevelStyle = 2;
    Canvas::TColor PositionInActiveIndicatorColor = 0xFFFF00;
    Canvas::TColor PositionActiveIndicatorColor = 0xFFFF00;
    int32_t PositionIndicatorMargine = 1;
    int32_t PositionIndicatorSize = 2;
    uint8_t PositionIndicatorStyle = 0;
    int32_t PositionLabelMargine = 5;
    std::string PositionLabels = "OFF,MAN,AUTO";
    bool ShowPositionIndicator = true;
    bool ShowPositionLabels = true;
    Canvas::TFont PositionLabelActiveFont;
    Canvas::TFont PositionLabelInfctiveFont;
};

class TSwitchSliderProperty : public SliderFamily::TPositionProperty, public TSwitchSliderValues {
public:
    TSwitchSliderProperty() { SetDefaults(); }
    void SetDefaults() override;
    bool SaveToIni(IniText::TIniText& ini) const override;
    bool LoadFromIni(const IniText::TIniText& ini) override;
};

class TSwitchSliderControl : public ZVKSwitchSlider::TZVKSwitchSlider {
public:
    explicit TSwitchSliderControl(QWidget* parent) : TZVKSwitchSlider(parent) {}
};

class TSwitchSliderElement : public SliderFamily::TPositionElementOf<TSwitchSliderControl, TSwitchSliderProperty> {
public:
    TSwitchSliderElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TSwitchSliderElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                         const Element::TPoint& a, const Element::TPoint& b);

    TSwitchSliderProperty& SwitchProperties() { return FProperties; }

    // The value rounded to the nearest whole position, held to 0 .. positions - 1.
    double ValueToPosition(float value) const override;
    // The position itself is written.
    float PositionToValue(double position) const override;

protected:
    void ApplyControlLook() override;
    // The switch's range is its labels; the range mode has no say.
    void ApplyRange() override {}
    bool ExecuteDialog(QWidget* owner) override;
};

}  // namespace OSwitchSlider
