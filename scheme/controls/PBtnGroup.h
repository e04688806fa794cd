#pragma once
// The property dialogs of the button groups: "Свойства зависимых переключателя..." (type
// 19), "Свойства битового переключателя..." (20) and "Свойства группы радиокнопок" (21).
// One dialog class serves the three; it works on a deep copy of the group's block (items
// with their action tables, lock condition, picture, font) and of its tag list, and the
// entry point hands them back only on "Да".
#include <cstdint>

#include "scheme/controls/ControlDialog.h"
#include "scheme/controls/OBtnGroup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace RMEditor {
class TRMLineEditor;
}

namespace PBtnGroup {

const char* CaptionOf(OBtnGroup::TGroupKind kind);

class TBtnGroupDialog : public ControlDialog::TControlDialog {
public:
    TBtnGroupDialog(QWidget* owner, const OBtnGroup::TGroupBlock& block, const VarBase::TBaseVarList* tags);

    // Form handlers.
    void OnChangeButtonCount();
    void OnChangeCurrentButton();
    void OnChangeButtonCaption();
    void OnDeleteButton();
    void OnChangeFontButton();
    void OnChangeActionState();
    void OnChangeCurEvent();
    void OnBtnEventSetting();
    void OnPictLoad();
    void OnClearOrDefaultPict();
    void OnCopyButtonProperty();
    void OnChangeGradientDrawFlag();
    // Type 20: the count text applied ("Применить").
    void OnApplyCount();

    OBtnGroup::TGroupKind Kind;
    OBtnGroup::TGroupBlock Block;

    QSpinBox* CountSpin = nullptr;   // types 19 and 21
    QLineEdit* CountEdit = nullptr;  // type 20
    QPushButton* ApplyCountButton = nullptr;
    QRadioButton* ModeButtons[4] = {};
    QRadioButton* LayoutButtons[2] = {};
    QCheckBox* AllOffCheck = nullptr;
    QCheckBox* WrapCheck = nullptr;
    QCheckBox* NoCaptionsCheck = nullptr;
    QCheckBox* FramedCheck = nullptr;
    QListWidget* PicturePreview = nullptr;
    QPushButton* LoadPictureButton = nullptr;
    QPushButton* ClearPictureButton = nullptr;  // type 19 "Очистить...", 20/21 "По умолчанию"
    QCheckBox* StretchCheck = nullptr;
    QCheckBox* PictureTransparentCheck = nullptr;
    ColorButton::TColorButton* BackgroundColor = nullptr;
    QCheckBox* TransparentBackgroundCheck = nullptr;
    QSpinBox* PictureSpaceSpin = nullptr;
    QRadioButton* BorderButtons[6] = {};
    ColorButton::TColorButton* BorderColor = nullptr;
    QSpinBox* BorderWidthSpin = nullptr;
    QSpinBox* BorderSpaceSpin = nullptr;
    QLabel* FontLabel = nullptr;
    QPushButton* FontButton = nullptr;
    ColorButton::TColorButton* OffColor = nullptr;
    ColorButton::TColorButton* OnColor = nullptr;
    QSpinBox* ShadowSizeSpin = nullptr;
    ColorButton::TColorButton* ShadowColor = nullptr;
    RMEditor::TRMLineEditor* ConditionEditor = nullptr;
    QComboBox* ItemList = nullptr;
    QPushButton* DeleteButton = nullptr;
    QLineEdit* CaptionEdit = nullptr;
    QSpinBox* BitSpin = nullptr;
    ColorButton::TColorButton* FaceOff = nullptr;
    ColorButton::TColorButton* FaceOn = nullptr;
    QCheckBox* GradientCheck = nullptr;
    QRadioButton* DirectionButtons[7] = {};
    ColorButton::TColorButton* GradientOff = nullptr;
    ColorButton::TColorButton* GradientOn = nullptr;
    QPushButton* ForAllButton = nullptr;
    QListWidget* EventList = nullptr;
    QLabel* EventDescription = nullptr;
    QPushButton* EventSetupButton = nullptr;

protected:
    // "Да": False (the dialog stays open) when the user keeps an erroneous lock
    // condition for correction.
    bool Collect() override;

private:
    void BuildGeneralPage();
    void BuildItemsPage();
    void FillItemList();
    void FillPreview();
    // The item controls into the selected item (before another one is shown).
    void StoreItem();
    OBtnGroup::TGroupItem* Current();
    void UpdateEnabled();

    int32_t FShown = -1;
    bool FFilling = false;
};

// Runs the dialog of the block's kind on deep copies; on "Да" the block and the tag list
// take the dialog's. True on "Да".
bool ExecuteGroupDialog(QWidget* owner, OBtnGroup::TGroupBlock& block, VarBase::TBaseVarList* tags);

}  // namespace PBtnGroup
