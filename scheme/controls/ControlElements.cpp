#include "scheme/controls/ControlElements.h"

#include "scheme/controls/OKnob.h"
#include "scheme/controls/OSlider.h"
#include "scheme/controls/OSpeedButton.h"
#include "scheme/controls/OSwitchSlider.h"

namespace ControlElements {

bool Register(ElementClasses::TRegistry& registry)
{
    using ElementClasses::ClassOf;
    bool all = registry.Register(ClassOf<OSlider::TSliderElement>(OSlider::kTypeCode, "Слайдер"));
    all &= registry.Register(
        ClassOf<OSwitchSlider::TSwitchSliderElement>(OSwitchSlider::kTypeCode, "Слайдер-переключатель"));
    all &= registry.Register(ClassOf<OKnob::TKnobElement>(OKnob::kTypeCode, "Регулятор"));
    all &= registry.Register(
        ClassOf<OSpeedButton::TSpeedButtonElement>(OSpeedButton::kTypeCode, "Кнопка (элемент Windows)"));
    return all;
}

}  // namespace ControlElements
