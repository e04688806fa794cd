#pragma once
// The knob's property dialog, "Свойства элемента "Регулятор"...": pages "Общие", "Глиф",
// "Индикатор", "Шкала", "Маркера", "Управление" and "Переменная" over a copy of the set.
#include "scheme/controls/OKnob.h"
#include "scheme/controls/SliderDlgKit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace PKnob {

class TKnobPropertyDialog : public SliderDlgKit::TPositionDialog,
                            public SliderDlgKit::TDecimalSteps,
                            public SliderDlgKit::TScaleControls {
public:
    TKnobPropertyDialog(QWidget* owner, OKnob::TKnobProperty& copy, const VarBase::TBaseVarList& tags);

    OKnob::TKnobProperty& Set;
    QCheckBox* KeyboardBox;
    ColorButton::TColorButton* ActiveColour;
    ColorButton::TColorButton* InactiveColour;
    QSpinBox* IndicatorMarginEdit;
    QSpinBox* IndicatorSizeEdit;
    QComboBox* IndicatorStyleBox;
    QCheckBox* LineToCenterBox;
    QSpinBox* LineWidthEdit;
    QComboBox* KnobStyleBox;
    QSpinBox* RadiusEdit;
    QSpinBox* EdgeEdit;
    QCheckBox* ShowKnobBox;
    QSpinBox* StartAngleEdit;
    QSpinBox* SweepEdit;
    QSpinBox* DividerEdit;
    QLineEdit* UnitsEdit;
    QSpinBox* DisplayPrecisionEdit;
    QSpinBox* DisplayMarginXEdit;
    QSpinBox* DisplayMarginYEdit;
    SliderDlgKit::TFontButton* DisplayFont;
    QCheckBox* ShowDisplayBox;

protected:
    void CollectOwn() override;
};

bool ExecuteKnobDialog(QWidget* owner, OKnob::TKnobProperty& properties, VarBase::TBaseVarList& tags);

}  // namespace PKnob
