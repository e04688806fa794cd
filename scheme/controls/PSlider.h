#pragma once
// The slider's property dialog, "Свойства элемента "Слайдер"...": pages "Общие", "Глиф",
// "Указатель", "Шкала", "Маркера", "Управление" and "Переменная" over a copy of the set.
#include "scheme/controls/OSlider.h"
#include "scheme/controls/SliderDlgKit.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace PSlider {

class TSliderPropertyDialog : public SliderDlgKit::TLinearDialog {
public:
    TSliderPropertyDialog(QWidget* owner, OSlider::TSliderProperty& copy, const VarBase::TBaseVarList& tags);

    OSlider::TSliderProperty& Set;
    QDoubleSpinBox* ArrowStepEdit;
    QDoubleSpinBox* PageStepEdit;
    QDoubleSpinBox* WheelStepEdit;
    SliderDlgKit::TColourButton* MajorColour;
    QComboBox* MajorStyleBox;
    QSpinBox* MajorCountEdit;
    QSpinBox* MajorLengthEdit;
    QSpinBox* TickMarginEdit;
    QCheckBox* ShowMajorBox;
    SliderDlgKit::TColourButton* MinorColour;
    QComboBox* MinorStyleBox;
    QSpinBox* MinorCountEdit;
    QSpinBox* MinorLengthEdit;
    QComboBox* MinorAlignmentBox;
    QCheckBox* ShowMinorBox;
    QCheckBox* ReverseBox;
    QComboBox* ScaleSideBox;
    SliderDlgKit::TFontButton* LabelFont;
    QComboBox* PrecisionStyleBox;
    QSpinBox* PrecisionEdit;
    QSpinBox* LabelMarginEdit;
    QCheckBox* ShowLabelsBox;

protected:
    void Collect() override;
};

// The dialog on a copy of the set; True on "Да" (the set and the tag list then hold the
// edited values).
bool ExecuteSliderDialog(QWidget* owner, OSlider::TSliderProperty& properties, VarBase::TBaseVarList& tags);

}  // namespace PSlider
