#pragma once
// The virtual screen's property dialog ("Свойства виртуального экрана..."): border,
// navigator (tab strip) look with a sample that follows every change, the forms it holds,
// and the bound tag.
#include "scheme/display/flow/OVirtualScreen.h"
#include "scheme/display/line/DisplayKit.h"

class QCheckBox;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace PVirtualScreen {

class TVirtualScreenPropertyDialog : public DisplayKit::TPropertyDialog {
public:
    TVirtualScreenPropertyDialog(QWidget* owner, const OVirtualScreen::TVScreenPropertyClass& props,
                                 const VarBase::TBaseVarList* tags);

    void AddFormClick();
    void RemoveFormClick();
    void MoveForm(int by);
    void UpdateButtons();
    // The sample takes the controls' state.
    void UpdateSample();

    OVirtualScreen::TVScreenPropertyClass Props;

    QCheckBox* AutoSizeCheck;
    QRadioButton* BorderButtons[4];
    QSpinBox* BorderWidthEdit;
    QSpinBox* BevelWidthEdit;
    QCheckBox* NavigatorCheck;
    QCheckBox* AtTopCheck;
    QCheckBox* DitheredCheck;
    QCheckBox* SharpTopCheck;
    QSpinBox* MarginEdit;
    QCheckBox* HintCheck;
    QLineEdit* HintEdit;
    DisplayKit::TColorButton* BackgroundButton;
    DisplayKit::TColorButton* NavigatorColorButton;
    DisplayKit::TColorButton* SelectedButton;
    DisplayKit::TColorButton* UnselectedButton;
    OVirtualScreen::TScreenControl* Sample;
    QListWidget* FormList;
    QPushButton* AddFormButton;
    QPushButton* RemoveFormButton;
    QPushButton* UpButton;
    QPushButton* DownButton;
    QPushButton* HelpButton;

protected:
    void Collect() override;
};

bool ExecuteVirtualScreenDialog(QWidget* owner, OVirtualScreen::TVScreenPropertyClass& props,
                                VarBase::TBaseVarList* tags);

}  // namespace PVirtualScreen
