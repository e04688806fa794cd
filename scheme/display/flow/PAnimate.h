#pragma once
// The animation's property dialog ("Свойства элемента анимации..."): the value range in
// which the clip plays, hiding while inactive, the clip file with a sample player, the
// background colour and the element's own value-to-colour table, and the bound tag.
#include <string>

#include "scheme/display/flow/AnimateCtl.h"
#include "scheme/display/flow/OAnimate.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/model/ColorIndex.h"

class QCheckBox;

namespace PAnimate {

class TAnimationPropertyDialog : public DisplayKit::TPropertyDialog {
public:
    TAnimationPropertyDialog(QWidget* owner, const OAnimate::TAnimationParams& params,
                             const ColorIndex::TColorIndexList& table, const VarBase::TBaseVarList* tags);

    // A bound that is not a number keeps the dialog open after the conversion error.
    void accept() override;
    // "Просмотр...": the clip file through the host's file pick.
    void BrowseClick();
    void ClearClick();

    OAnimate::TAnimationParams Params;
    ColorIndex::TColorIndexList Table;

    QLineEdit* FromEdit;
    QLineEdit* ToEdit;
    QCheckBox* HideCheck;
    QLineEdit* ClipEdit;
    QPushButton* BrowseButton;
    QPushButton* ClearButton;
    AnimateCtl::TAnimateControl* Sample;
    ColorButton::TColorButton* ColorButton;
    QPushButton* TableButton;

protected:
    bool Collect() override;

private:
    void ShowSample(const std::string& fileName);
};

// Runs the dialog on copies; on OK the record, the table and the tag list take them.
bool ExecuteAnimationDialog(QWidget* owner, OAnimate::TAnimationParams& params, ColorIndex::TColorIndexList& table,
                            VarBase::TBaseVarList* tags);

}  // namespace PAnimate
