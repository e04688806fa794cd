#pragma once
// The setup dialog of the scheme window "Свойства просмотра мнемосхем...": edits the
// service's parameter text in design mode.
#include <QDialog>
#include <string>

#include "scheme/frame/panel/GDBDialogBox.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace GDBSetupDialog {

inline constexpr const char* kCaption = "Свойства просмотра мнемосхем...";

class TGDBSetup : public QDialog {
public:
    TGDBSetup(QWidget* owner, const std::string& params);

    // "Да": the text is rebuilt from the controls.
    void accept() override;
    // The form picker of the screen-forms library on the current name.
    void NameButtonClick();

    // The new text after "Да".
    std::string Result;

    QLineEdit* CaptionEdit;
    QCheckBox* OkButtonCheck;
    QLineEdit* NameEdit;
    QPushButton* NameButton;
    QComboBox* CaptionTypeBox;
    QComboBox* PositionTypeBox;
    QSpinBox* XEdit;
    QSpinBox* YEdit;
    QCheckBox* RegionCheck;
    QSpinBox* OffsetXEdit;
    QSpinBox* OffsetYEdit;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void UpdateEnabled();
};

// The dialog over owner on the trimmed text, run through the host: True with the new text
// on "Да", False on "Отмена" and without windows.
bool ExecuteSchemeViewSetup(uint32_t owner, std::string& params);

}  // namespace GDBSetupDialog
