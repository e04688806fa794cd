#pragma once
// The text label's property dialog "Параметры текстового табло..." (pages "Общие",
// "Тень", "Шрифт", "Заливка", "Формат", "Префиксы" and, with a tag list, "Переменная").
// It works on copies that go back to the label only on "Принять".
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/OText.h"
#include "scheme/frame/model/ColorIndex.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace TxtParam {

inline constexpr const char* kCaption = "Параметры текстового табло...";
inline constexpr const char* kHelpText = "Здесь будет происходить вызов справочной системы.";

class TTextTableParamDlg : public DisplayKit::TPropertyDialog {
public:
    TTextTableParamDlg(QWidget* owner, const OText::TTextLabelParams& params, const DLinkLst::TDataToStrList& table,
                       const VarBase::TBaseVarList* tags, bool useGlobalTable,
                       const ColorIndex::TColorIndexList& colours);
    void FontClick();
    void ColourTableClick();
    void TextTableClick();
    // The shown font ("name size").
    void SetFont(const Canvas::TFont& font);

    OText::TTextLabelParams Params;
    DLinkLst::TDataToStrList Table;
    bool UseGlobalTable;
    ColorIndex::TColorIndexList Colours;

    QLineEdit* DefaultTextEdit;
    QRadioButton* BorderButtons[4];
    QRadioButton* JustifyButtons[3];
    QCheckBox* CentreCheck;
    QRadioButton* ShadowButtons[5];
    ColorButton::TColorButton* ShadowColorButton;
    QSpinBox* ShadowDepthEdit;
    QLabel* FontLabel;
    QPushButton* FontButton;
    QCheckBox* TextShadowCheck;
    ColorButton::TColorButton* TextShadowColorButton;
    QSpinBox* TextShadowDepthEdit;
    ColorButton::TColorButton* FillColorButton;
    QCheckBox* TransparentCheck;
    QCheckBox* DefaultTableCheck;
    QPushButton* ColourTableButton;
    QRadioButton* TypeButtons[2];
    QSpinBox* PrecisionEdit;
    QSpinBox* DecimalsEdit;
    QPushButton* TextTableButton;
    QLineEdit* PrefixEdit;
    QLineEdit* PostfixEdit;

protected:
    bool Collect() override;

private:
    void UpdateEnabled();
};

// Runs the dialog on copies; when confirmed the record (the label's font takes the
// dialog font), the text table, the table switch, the own colour table and the tag list
// take the dialog's values. True when confirmed.
bool ExecuteTextLabelDialog(QWidget* owner, OText::TTextLabelParams& params, DLinkLst::TDataToStrList& table,
                            VarBase::TBaseVarList* tags, bool& useGlobalTable, ColorIndex::TColorIndexList& colours);

}  // namespace TxtParam
