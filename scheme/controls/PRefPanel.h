#pragma once
// The reference panel's dialog "Параметры транспаранта...": the panel's property set, its
// own value-to-colour table with the use-global-table flag, and its shown tag. It works
// on copies; the entry point writes them back only on "Да".
#include "scheme/controls/ControlDialog.h"
#include "scheme/controls/ORefPanel.h"
#include "scheme/frame/model/ColorIndex.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace RMEditor {
class TRMLineEditor;
}

namespace PRefPanel {

inline constexpr const char* kCaption = "Параметры транспаранта...";

class TPreferancesTableParamDlg : public ControlDialog::TControlDialog {
public:
    TPreferancesTableParamDlg(QWidget* owner, const ORefPanel::TReferancePanelParam& params,
                              const VarBase::TBaseVarList* tags, bool useGlobalTable,
                              const ColorIndex::TColorIndexList& colours);

    ORefPanel::TReferancePanelParam Params;
    bool UseGlobalTable;
    ColorIndex::TColorIndexList Colours;

    // "Общие"
    QLineEdit* DefStringEdit;
    QLineEdit* HintEdit;
    QCheckBox* HintCheck;
    QComboBox* JustifyList;
    QCheckBox* VCenterCheck;
    // "Значение"
    QLineEdit* EvaluationEdit;
    // "Шрифт"
    QLabel* FontSample;
    QLabel* MouseFontSample;
    // "Оформление"
    ColorButton::TColorButton* ColorButton;
    QCheckBox* TransparentCheck;
    QCheckBox* DefaultTableCheck;
    QPushButton* ColourTableButton;
    ColorButton::TColorButton* MouseBkGnd;
    ColorButton::TColorButton* MouseBkGndExt;
    QComboBox* MouseBkGndTypeList;
    QCheckBox* EditMarkCheck;
    QCheckBox* ActionMarkCheck;
    QComboBox* BorderTypeList;
    ColorButton::TColorButton* BorderColor;
    ColorButton::TColorButton* ExtBorderColor;
    QSpinBox* BorderWidthSpin;
    QComboBox* MouseBorderTypeList;
    ColorButton::TColorButton* MouseBorderColor;
    ColorButton::TColorButton* MouseExtBorderColor;
    QSpinBox* MouseBorderWidthSpin;
    QCheckBox* AsEditorCheck;
    // "Формат"
    QRadioButton* TypeButtons[2];
    QSpinBox* DigitsBeforeSpin;
    QSpinBox* DigitsAfterSpin;
    QPushButton* TextTableButton;
    // "Тэг"
    PropertyDialog::TTagRow* ValidityRow;
    QLineEdit* InvalidValueEdit;
    // "Редактирование"
    QLabel* EditFontSample;
    ColorButton::TColorButton* EditColor;
    QComboBox* EditBorderList;
    PropertyDialog::TTagRow* EditTagRow;
    QCheckBox* CheckRangeCheck;
    QCheckBox* WorkRangeCheck;
    QCheckBox* CalculatorCheck;
    RMEditor::TRMLineEditor* ConditionEditor;
    QCheckBox* ConfirmationCheck;
    QLineEdit* ConfirmationEdit;

protected:
    bool Collect() override;

private:
    void UpdateEnabled();
    void BuildGeneralPage();
    void BuildValuePage();
    void BuildFontPage();
    void BuildLookPage();
    void BuildBackgroundSubPage(QTabWidget* lookTabs);
    void BuildBorderSubPage(QTabWidget* lookTabs);
    void BuildFormatPage();
    void BuildTagPage();
    void BuildEditingPage();
};

// Runs the dialog on copies; on "Да" the set, the flag, the colour table and the tag list
// take the dialog's. True on "Да".
bool ExecuteRefPanelDialog(QWidget* owner, ORefPanel::TReferancePanelParam& params, VarBase::TBaseVarList* tags,
                           bool& useGlobalTable, ColorIndex::TColorIndexList& colours);

}  // namespace PRefPanel
