#pragma once
// The arrow instrument's property dialog "Свойства стрелочного прибора" (pages "Общие",
// "Стрелка", "Переменная"). It works on copies of the block, of the embedded label's
// record and colour settings and of the tag list; "Принять" writes them back.
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/OArrow.h"

class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace ArrParam {

inline constexpr const char* kCaption = "Свойства стрелочного прибора";

class TSetArrowParamsDlg : public DisplayKit::TPropertyDialog {
public:
    TSetArrowParamsDlg(QWidget* owner, const OArrow::TArrowParams& params, OText::TTextLabel& label,
                       const VarBase::TBaseVarList* tags);
    // "Параметры...": the label's dialog on the copies, without a tag page.
    void LabelClick();

    OArrow::TArrowParams Params;
    OText::TTextLabelParams LabelParams;
    DLinkLst::TDataToStrList LabelTable;
    bool LabelUseGlobalTable;
    ColorIndex::TColorIndexList LabelColours;

    QRadioButton* SweepButtons[4];
    QSpinBox* DefaultValueEdit;
    QCheckBox* WorkingRangeCheck;
    QCheckBox* ShowLabelCheck;
    QPushButton* LabelButton;
    ColorButton::TColorButton* NeedleColorButton;
    QSpinBox* LengthEdit;
    QSpinBox* WidthEdit;
    QSpinBox* PivotXEdit;
    QSpinBox* PivotYEdit;

protected:
    bool Collect() override;
};

// Runs the dialog; when confirmed the block, the label's record (its font object takes
// the edited font), text table and colour settings, and the tag list take its values.
bool ExecuteArrowDialog(QWidget* owner, OArrow::TArrowParams& params, OText::TTextLabel& label,
                        VarBase::TBaseVarList* tags);

}  // namespace ArrParam
