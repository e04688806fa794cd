#pragma once
// The linear scale's property dialog "Свойства линейной шкалы..." (pages "Данные",
// "Расположение", "Фон", "Шрифт", "Переменная"). It works on copies of the block, the
// font and the tag list; "Да" writes them back.
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/OL_Scale.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace PL_Scale {

inline constexpr const char* kCaption = "Свойства линейной шкалы...";

class TLinearScaleDialog : public DisplayKit::TPropertyDialog {
public:
    TLinearScaleDialog(QWidget* owner, const OL_Scale::TLinearScaleParams& params, const Canvas::TFont& font,
                       const VarBase::TBaseVarList* tags);
    void FontClick();
    void SetSampleFont(const Canvas::TFont& font);

    OL_Scale::TLinearScaleParams Params;
    Canvas::TFont Font;

    QSpinBox* MinimumEdit;
    QSpinBox* MaximumEdit;
    QComboBox* UnitBox;
    QSpinBox* PartsEdit;
    QSpinBox* DecimalsEdit;
    QCheckBox* WorkingRangeCheck;
    QCheckBox* IgnoreSignCheck;
    QCheckBox* HideUnitCheck;
    QSpinBox* OffsetEdit;
    QRadioButton* LocationButtons[7];
    ColorButton::TColorButton* BaseColorButton;
    ColorButton::TColorButton* SecondColorButton;
    QCheckBox* TransparentCheck;
    QCheckBox* GradientCheck;
    QRadioButton* GradientButtons[7];
    QLabel* SamplePanel;
    QLineEdit* FontNameEdit;
    QPushButton* FontButton;

protected:
    bool Collect() override;
};

// Runs the dialog; when confirmed the block, the font and the tag list take its values.
bool ExecuteLinearScaleDialog(QWidget* owner, OL_Scale::TLinearScaleParams& params, Canvas::TFont& font,
                              VarBase::TBaseVarList* tags);

}  // namespace PL_Scale
