#pragma once
// What the property dialogs of the control elements share: the property dialog kit
// (scheme/frame/dialogs/PropertyDialog.h) with the gradient header panel and the
// "Помощь"/"Да"/"Отмена" row. Each element's dialog adds its controls and copies them out
// in Collect().
#include <QWidget>

#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/DialogKit.h"
#include "scheme/frame/dialogs/PropertyDialog.h"
#include "scheme/frame/model/VarBase.h"

namespace ControlDialog {

class TControlDialog : public PropertyDialog::TPropertyDialog {
public:
    // tags may be nullptr: the dialog then has no tag list to hand back.
    TControlDialog(QWidget* owner, const char* caption, const VarBase::TBaseVarList* tags);
};

}  // namespace ControlDialog
