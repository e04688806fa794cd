#pragma once
// The date and time board's property dialog "Параметры табло даты и времени" (pages
// "Общие", "Тень", "Шрифт", "Заливка", "Переменная"), on copies of the property set, the
// own colour table and the tag list.
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/ODate.h"
#include "scheme/display/picture/StripEdit.h"
#include "scheme/frame/model/ColorIndex.h"

class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace PDate {

inline constexpr const char* kCaption = "Параметры табло даты и времени";

class TDateTimeParamDlg : public DisplayKit::TPropertyDialog {
public:
    TDateTimeParamDlg(QWidget* owner, const ODate::TDateTimeTableProperty& props, bool useGlobalTable,
                      const ColorIndex::TColorIndexList& table, const VarBase::TBaseVarList* tags);

    ODate::TDateTimeTableProperty Props;
    bool UseGlobalTable;
    ColorIndex::TColorIndexList Table;

    QRadioButton* JustifyButtons[3];
    QCheckBox* VCenterCheck;
    QRadioButton* ShowButtons[3];
    QRadioButton* BorderButtons[6];
    ColorButton::TColorButton* BorderColorButton;
    QSpinBox* BorderWidthEdit;
    QRadioButton* ShadowButtons[5];
    ColorButton::TColorButton* ShadowColorButton;
    QSpinBox* ShadowDepthEdit;
    StripEdit::TFontRow* FontRow;
    QCheckBox* FontShadowCheck;
    QSpinBox* FontShadowDepthEdit;
    ColorButton::TColorButton* FontShadowColorButton;
    ColorButton::TColorButton* FillColorButton;
    QCheckBox* GlobalTableCheck;
    QPushButton* DecoderButton;
    QCheckBox* TransparentCheck;

protected:
    bool Collect() override;

private:
    void UpdateEnabled();
};

bool ExecuteDateTimeDialog(QWidget* owner, ODate::TDateTimeTableProperty& props, bool& useGlobalTable,
                           ColorIndex::TColorIndexList& table, VarBase::TBaseVarList* tags);

}  // namespace PDate
