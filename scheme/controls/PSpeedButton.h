#pragma once
// The speed button's property dialog, "Свойства кнопки (элемент Windows)...": pages
// "Общие" (caption, alignment, hint, group), "Вид" (font, colour, picture, borders) and
// "Переменная", over copies of the set and the tag list.

#include "scheme/controls/OSpeedButton.h"
#include "scheme/frame/dialogs/PropertyDialog.h"
#include "scheme/frame/model/VarBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ColorButton {
class TColorButton;
}
namespace SliderDlgKit {
class TFontButton;
}  // namespace SliderDlgKit

namespace PSpeedButton {

// The kit's dialog with the header band and "Да"/"Отмена"/"Помощь"; form pages.
class TWinButtonProperty : public PropertyDialog::TPropertyDialog {
public:
    TWinButtonProperty(QWidget* owner, OSpeedButton::TWinBtnPropertyClass& copy, const VarBase::TBaseVarList& tags);

    std::string TagName() const;
    void UpdateEnabled();

    OSpeedButton::TWinBtnPropertyClass& Set;
    QLineEdit* CaptionEdit;
    QCheckBox* NoCaptionBox;
    QPushButton* CaptionTableButton;
    QRadioButton* AlignLeft;
    QRadioButton* AlignRight;
    QRadioButton* AlignCenter;
    QLineEdit* HintEdit;
    QCheckBox* NoHintBox;
    SliderDlgKit::TFontButton* FontButton;
    ColorButton::TColorButton* ColourButton;
    QPushButton* ColourTableButton;
    QPushButton* LoadButton;
    QPushButton* ClearButton;
    QLabel* GlyphView;
    QSpinBox* GlyphCountEdit;
    QPushButton* StateTableButton;
    QComboBox* BorderBox;
    QComboBox* LayoutBox;
    QSpinBox* SpacingEdit;
    QSpinBox* MarginEdit;
    QSpinBox* BevelEdit;
    QComboBox* StyleBox;
    QPushButton* OnOffTableButton;
    QSpinBox* GroupEdit;
    QCheckBox* AllUpBox;

protected:
    bool Collect() override;

private:
    void BuildGeneralPage();
    void BuildLookPage();
    void BuildTagPage();
};

// The dialog on copies; on "Да" the set takes the edited values and the tag list the
// typed name (AddByName replaces the single tag; an empty name empties the list).
bool ExecuteSpeedButtonDialog(QWidget* owner, OSpeedButton::TWinBtnPropertyClass& properties,
                              VarBase::TBaseVarList& tags);

}  // namespace PSpeedButton
