#pragma once
// The simple gauge's property dialog "Параметры гистограммы" (pages "Общие", "Формат
// данных", "Переменная"). It works on copies that go back to the gauge only on "Принять".
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/OGauge.h"
#include "scheme/frame/model/ColorIndex.h"

class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace GaugeDlg {

inline constexpr const char* kCaption = "Параметры гистограммы";

class TGaugeParamDialog : public DisplayKit::TPropertyDialog {
public:
    TGaugeParamDialog(QWidget* owner, const OGauge::TGaugeParams& params, bool noDecoding,
                      const ColorIndex::TColorIndexList& table, const VarBase::TBaseVarList* tags);
    void DecoderClick();

    // The copies, filled from the controls on "Принять".
    OGauge::TGaugeParams Params;
    bool NoDecoding;
    ColorIndex::TColorIndexList Table;

    QSpinBox* DefaultValueEdit;
    QRadioButton* DirectionButtons[4];
    QCheckBox* NoBorderCheck;
    QCheckBox* LineChecks[4];  // left, right, upper, lower
    ColorButton::TColorButton* FillColorButton;
    ColorButton::TColorButton* FreeColorButton;
    QRadioButton* FormatButtons[2];
    QCheckBox* NoDecodingCheck;
    QPushButton* DecoderButton;

protected:
    bool Collect() override;

private:
    void UpdateEnabled();
};

// Runs the dialog on copies; when confirmed the block, the no-decoding switch, the own
// table (cleared and refilled) and the tag list (cleared and refilled) take its values.
bool ExecuteGaugeDialog(QWidget* owner, OGauge::TGaugeParams& params, bool& noDecoding,
                        ColorIndex::TColorIndexList& table, VarBase::TBaseVarList* tags);

}  // namespace GaugeDlg
