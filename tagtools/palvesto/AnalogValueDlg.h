#pragma once
// The analog value dialog (Palvesto's service 0): a knob, an edit with spin buttons and
// the tag's current value, with the shared window, password, write and watch of
// ValueDlgFrame. The range is the tag's scale range, or its working range when the
// parameter text asks for it; the edit takes digits (and "," or the project's decimal
// separator when the value has decimals) only. The edit and the knob show numbers with
// the project's decimal separator. GUI thread only.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <optional>
#include <string>

#include "kit/controls/KnobRegulator.h"
#include "tagtools/palvesto/ValueDlgFrame.h"

namespace AnalogValueDlg {

// The value as the edit shows it: up to 8 significant digits, no trailing zeros, the
// project's decimal separator (the process's, which the project sets when it loads).
std::string ValueText(float value);
// The edit's text as a number ("," or "."); nullopt when it is none.
std::optional<float> ParseValue(const QString& text);

class TAnalogValuesDialog : public ValueDlgFrame::TValueDialog {
public:
    TAnalogValuesDialog(QWidget* owner, const std::string& params);

    KnobRegulator::TKnobRegulator* Knob() const { return FKnob; }
    QLineEdit* ValueEdit() const { return FValueEdit; }
    QLabel* ControlLabel() const { return FControlLabel; }
    QToolButton* SpinUp() const { return FSpinUp; }
    QToolButton* SpinDown() const { return FSpinDown; }
    float RangeMin() const { return FMin; }
    float RangeMax() const { return FMax; }
    float ValueAtOpen() const { return FValueAtOpen; }

    void Spin(int direction);

protected:
    std::optional<float> NewValue() override;
    std::pair<float, float> ValueRange() const override { return {FMin, FMax}; }
    void SetValueControlsEnabled(bool enabled) override;
    void HideValueControls() override;
    QWidget* MessageArea() const override { return FKnob; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    KnobRegulator::TKnobRegulator* FKnob = nullptr;
    QLabel* FControlLabel = nullptr;
    QLineEdit* FValueEdit = nullptr;
    QWidget* FSpin = nullptr;
    QToolButton* FSpinUp = nullptr;
    QToolButton* FSpinDown = nullptr;
    float FMin = 0, FMax = 0;
    bool FUpdating = false;
};

// Shows the dialog modally over owner (nullptr: no owner) and frees it; true on OK.
bool Execute(QWidget* owner, const std::string& params);

}  // namespace AnalogValueDlg
