#pragma once
// The value editor of the driver's settings: changes one property, named at creation, of
// a device's property list in place. How the value is entered follows the property's
// edit kind: a free text, a number, a choice from a list or a tag name from the picker.
#include <QDialog>
#include <string>

#include "drivers/engine/DrvProperties.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace DrvValEditor {

// Edit kinds beyond those the framework's lists hand out today.
constexpr uint8_t pkDecimal = 3;
constexpr uint8_t pkOwnEditor = 6;

class TSettingEditor : public QDialog {
public:
    TSettingEditor(QWidget* owner, DrvShared::TDevicePropertyList& list, const std::string& key);

    // "Да": writes the entered value into the property, then closes with OK.
    void accept() override;

    QLabel* DescriptionLabel;
    QLineEdit* ValueEdit;
    QComboBox* ValueCombo;
    QPushButton* TagButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void PickTag();

    DrvShared::TDevicePropertyList& FList;
    std::string FKey;
    bool FHasInfo = false;
    uint8_t FKind = DrvShared::pkText;
    StringList::TStringList FChoices;
};

// Shows the editor for one key modally; true when it closed with "Да".
bool EditSetting(QWidget* owner, DrvShared::TDevicePropertyList& list, const std::string& key);

}  // namespace DrvValEditor
