#pragma once
// The knob element (type 7, "Регулятор"): a rotary knob with a circular scale and a
// numeric position display, mapping the tag's value to the knob's position as the slider
// does (SliderFamily). Its property set shares the slider's section name "TSlider"; five
// texts are stored in double quotes.
#include <string>

#include "kit/controls/KnobRegulator.h"
#include "scheme/controls/SliderFamily.h"

namespace OKnob {

constexpr int32_t kTypeCode = 7;
inline constexpr const char* kSection = "TSlider";

// The knob's own keys besides the scale ones, with their defaults.
struct TKnobValues : SliderFamily::TScaleValues {
    Canvas::TColor IndicatorActiveColor = 0xFFFF00;
    Canvas::TColor IndicatorInActiveColor = 0x0000FF;
    int32_t IndicatorMargin = 5;
    int32_t IndicatorSize = 4;
    uint8_t IndicatorStyle = 0;
    bool LineToCenter = false;
    int32_t LineToCenterWidth = 1;
    int32_t KnobEdgeWidth = 3;
    int32_t KnobRadius = 40;
    uint8_t KnobStyle = 1;
    bool ShowKnob = true;
    int32_t PositionDisplayPrecision = 1;
    std::string PositionDisplayUnits;
    int32_t PositionMarginX = 0;
    int32_t PositionMarginY = 0;
    bool ShowPositionDisplay = true;
    int32_t TickLabelDevider = 1;
    int32_t RotationMaxDegrees = 270;
    int32_t RotationStartDegrees = 225;
    bool UseKeyboard = true;
    Canvas::TFont PositionDisplayFont;
};

class TKnobProperty : public SliderFamily::TPositionProperty, public TKnobValues {
public:
    TKnobProperty() { SetDefaults(); }
    void SetDefaults() override;
    bool SaveToIni(IniText::TIniText& ini) const override;
    bool LoadFromIni(const IniText::TIniText& ini) override;
};

class TKnobControl : public KnobRegulator::TKnobRegulator {
public:
    explicit TKnobControl(QWidget* parent) : TKnobRegulator(parent) {}
};

class TKnobElement : public SliderFamily::TPositionElementOf<TKnobControl, TKnobProperty> {
public:
    TKnobElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TKnobElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                 const Element::TPoint& a, const Element::TPoint& b);

    TKnobProperty& KnobProperties() { return FProperties; }

protected:
    void ApplyControlLook() override;
    bool ExecuteDialog(QWidget* owner) override;
};

}  // namespace OKnob
