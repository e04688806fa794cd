#pragma once
// The lens's settings dialog "Свойства линзы...": its width and height (200..400), sizing
// mode, look and magnification (2..8), read from and written to the service's parameter
// text (section "common"). GUI thread only.
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <string>

namespace LinzSettingDialog {

class TLinzeParamsDialog : public QDialog {
public:
    explicit TLinzeParamsDialog(QWidget* owner);
    // Fills the controls from the text with the settings side's defaults and limits.
    void LoadParams(const std::string& text);
    // A fresh text: Width, Height, SizingType, ViewType, Scaling in section "common".
    std::string SaveParams() const;

    QSpinBox* WidthEdit = nullptr;
    QSpinBox* HeightEdit = nullptr;
    QComboBox* SizingCombo = nullptr;
    QComboBox* ViewCombo = nullptr;
    QSpinBox* ScalingEdit = nullptr;
};

// Shows the dialog modally; on OK the text is the new one and the answer true.
bool ShowLensSettingsDialog(QWidget* owner, std::string& text);

}  // namespace LinzSettingDialog
