#pragma once
// The virtual screen's property dialog ("Свойства виртуального экрана..."): border,
// navigator (tab strip) look with a sample that follows every change, the colours and the
// navigator font picked from the list of design items (a double click opens the colour or
// font dialog), the forms it holds, and the bound tag.
#include "scheme/display/flow/OVirtualScreen.h"
#include "scheme/display/line/DisplayKit.h"

class QCheckBox;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;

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
    // The swatch shows the design item chosen in the list.
    void ShowDesignItem();
    // The design item's colour or font dialog; a choice goes to the set and the sample.
    void EditDesignItem(int row);
    // The set as the controls have it now.
    OVirtualScreen::TVScreenPropertyClass Edited() const;

    // The rows of the design item list.
    enum : int { diBackground, diNavigator, diFont, diSelected, diUnselected };

    OVirtualScreen::TVScreenPropertyClass Props;

    // The pages of "Вид": "Общие", "Бордюр", "Навигатор", "Вид".
    QTabWidget* ViewPages;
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
    QListWidget* DesignList;
    QLabel* Swatch;  // "sample": the chosen item's colour, or its font on $C0C0C0
    OVirtualScreen::TScreenControl* Sample;
    QListWidget* FormList;
    QPushButton* AddFormButton;
    QPushButton* RemoveFormButton;
    QPushButton* UpButton;
    QPushButton* DownButton;

protected:
    bool Collect() override;
};

bool ExecuteVirtualScreenDialog(QWidget* owner, OVirtualScreen::TVScreenPropertyClass& props,
                                VarBase::TBaseVarList* tags);

}  // namespace PVirtualScreen
