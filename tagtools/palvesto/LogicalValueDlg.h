#pragma once
// The switch dialog of Palvesto's discrete (service 1) and logical (service 2) services:
// a multi-position switch whose positions are the parameter text's labels (at most two in
// logical mode), showing the representation tag's value, with the shared window,
// password, write and watch of ValueDlgFrame. The written value is the chosen position.
// GUI thread only.
#include <QFrame>
#include <optional>
#include <string>

#include "kit/controls/ZVKSwitchSlider.h"
#include "tagtools/palvesto/ValueDlgFrame.h"

namespace LogicalValueDlg {

enum class TMode { Logical = 0, Discrete = 1 };

extern const char* const kDefaultComment;

class TLogicalValuesDialog : public ValueDlgFrame::TValueDialog {
public:
    TLogicalValuesDialog(QWidget* owner, const std::string& params, TMode mode);

    ZVKSwitchSlider::TZVKSwitchSlider* Switch() const { return FSwitch; }
    QFrame* SwitchPanel() const { return FPanel; }
    float ValueAtOpen() const { return FValueAtOpen; }

protected:
    std::optional<float> NewValue() override;
    std::pair<float, float> ValueRange() const override { return {FMin, FMax}; }
    void SetValueControlsEnabled(bool enabled) override { FPanel->setEnabled(enabled); }
    void HideValueControls() override { FPanel->hide(); }
    QWidget* MessageArea() const override { return FPanel; }

private:
    TMode FMode;
    QFrame* FPanel = nullptr;
    ZVKSwitchSlider::TZVKSwitchSlider* FSwitch = nullptr;
    float FMin = 0, FMax = 0;
};

// Shows the dialog modally over owner (nullptr: no owner) and frees it; true on OK.
bool Execute(QWidget* owner, const std::string& params, TMode mode);

}  // namespace LogicalValueDlg
