#pragma once
// The switch slider's property dialog, "Свойства элемента "Слайдер-переключатель"...":
// pages "Общие", "Глиф", "Указатель", "Индикаторы", "Маркера", "Управление" and
// "Переменная" over a copy of the set.
#include "scheme/controls/OSwitchSlider.h"
#include "scheme/controls/SliderDlgKit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace PSwitchSlider {

class TSwitchSliderPropertyDialog : public SliderDlgKit::TLinearDialog {
public:
    TSwitchSliderPropertyDialog(QWidget* owner, OSwitchSlider::TSwitchSliderProperty& copy,
                                const VarBase::TBaseVarList& tags);

    OSwitchSlider::TSwitchSliderProperty& Set;
    QSpinBox* ArrowStepEdit;
    QSpinBox* PageStepEdit;
    ColorButton::TColorButton* PointerColour;
    ColorButton::TColorButton* HighlightColour;
    QSpinBox* IndicatorMarginEdit;
    QSpinBox* IndicatorSizeEdit;
    QComboBox* IndicatorStyleBox;
    ColorButton::TColorButton* IndicatorInactiveColour;
    ColorButton::TColorButton* IndicatorActiveColour;
    QComboBox* IndicatorBevelBox;
    QCheckBox* ShowIndicatorBox;
    SliderDlgKit::TFontButton* ActiveFont;
    SliderDlgKit::TFontButton* InactiveFont;
    QComboBox* LabelSideBox;
    QSpinBox* LabelMarginEdit;
    QLineEdit* LabelsEdit;
    QCheckBox* ShowLabelsBox;

protected:
    void CollectOwn() override;
};

bool ExecuteSwitchSliderDialog(QWidget* owner, OSwitchSlider::TSwitchSliderProperty& properties,
                               VarBase::TBaseVarList& tags);

}  // namespace PSwitchSlider
