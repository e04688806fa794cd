#pragma once
// The slider's property dialog, "Свойства элемента "Слайдер"...": pages "Общие", "Глиф",
// "Указатель", "Шкала", "Маркера", "Управление" and "Переменная" over a copy of the set.
#include "scheme/controls/OSlider.h"
#include "scheme/controls/SliderDlgKit.h"

class QCheckBox;
class QComboBox;

namespace PSlider {

class TSliderPropertyDialog : public SliderDlgKit::TLinearDialog,
                              public SliderDlgKit::TDecimalSteps,
                              public SliderDlgKit::TScaleControls {
public:
    TSliderPropertyDialog(QWidget* owner, OSlider::TSliderProperty& copy, const VarBase::TBaseVarList& tags);

    OSlider::TSliderProperty& Set;
    QCheckBox* ReverseBox;
    QComboBox* ScaleSideBox;

protected:
    void CollectOwn() override;
};

// The dialog on a copy of the set; True on "Да" (the set and the tag list then hold the
// edited values).
bool ExecuteSliderDialog(QWidget* owner, OSlider::TSliderProperty& properties, VarBase::TBaseVarList& tags);

}  // namespace PSlider
