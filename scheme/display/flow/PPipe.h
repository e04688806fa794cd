#pragma once
// The property set of a pipe segment (ini section "TPipe") and its dialog
// ("Свойства трубопровода..."): the segment's type, default and selected colours, the
// number of gradient steps, a lock condition kept as text, and the state list.
#include <cstdint>
#include <string>

#include "scheme/display/flow/GradientState.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/model/BaseProperty.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace RMEditor {
class TRMLineEditor;
}

namespace PPipe {

// Segment types and the sides each one joins.
enum TPipeType : int32_t {
    ptHorizontalPipe = 0,  // left, right
    ptVerticalPipe,        // top, bottom
    ptRightUpConer,        // left, top
    ptRightDownConer,      // left, bottom
    ptLeftUpConer,         // right, top
    ptLeftDownConer,       // right, bottom
    ptHorzTripletDown,     // left, right, bottom
    ptHorzTripletUp,       // left, right, top
    ptVertTripletRight,    // top, bottom, right
    ptVertTripletLeft,     // top, bottom, left
    ptPipeCrossing,        // all four
};
constexpr int32_t kPipeTypeCount = 11;
extern const char* const kPipeTypeNames[kPipeTypeCount];

// The gradient's steps: the dialog offers 1..10000, and a file's number is held there.
constexpr int32_t kMaxQuality = 10000;

struct TPipeValues {
    int32_t PipeType = ptHorizontalPipe;
    int32_t DefPrimaryColor = 0xFF0000;
    int32_t DefSecondaryColor = 0xFFFFFF;
    int32_t PrimarySelectedColor = 0x000080;
    int32_t SecondarySelectedColor = 0xFFFFFF;
    int32_t Quality = 50;
    std::string DisabledCondition;
};

class TPipeProperty : public BaseProperty::TBasePropertyClass, public TPipeValues {
public:
    TPipeProperty() { SetDefaults(); }

    void SetDefaults() override;
    bool SaveToIni(IniText::TIniText& ini) const override;
    // False when the state list's text does not decode.
    bool LoadFromIni(const IniText::TIniText& ini) override;

    // The type held to the known ones (a file's unknown type draws as a horizontal tube).
    int32_t Type() const { return PipeType >= 0 && PipeType < kPipeTypeCount ? PipeType : ptHorizontalPipe; }

    GradientState::TGradientIndexList StateList;
};

class TPipePropertiesDialog : public DisplayKit::TPropertyDialog {
public:
    TPipePropertiesDialog(QWidget* owner, const TPipeProperty& props, const VarBase::TBaseVarList* tags);

    void accept() override;

    TPipeProperty Props;
    bool CopyToGroup = false;

    QComboBox* TypeBox;
    ColorButton::TColorButton* DefPrimaryButton;
    ColorButton::TColorButton* DefSecondaryButton;
    QPushButton* StatesButton;
    ColorButton::TColorButton* SelPrimaryButton;
    ColorButton::TColorButton* SelSecondaryButton;
    QSpinBox* QualityEdit;
    RMEditor::TRMLineEditor* ConditionEditor;
    QCheckBox* GroupCheck;

protected:
    bool Collect() override;
};

// Runs the dialog on copies; on OK the set and the tag list take the dialog's.
bool ExecutePipeDialog(QWidget* owner, TPipeProperty& props, VarBase::TBaseVarList* tags, bool& copyToGroup);

}  // namespace PPipe
