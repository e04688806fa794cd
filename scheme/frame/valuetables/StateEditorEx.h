#pragma once
// The value-to-colour row dialog that offers the seven element display kinds 0..6; the
// text label's colour table is edited with it.
#include "scheme/frame/valuetables/DcdClExt.h"

namespace StateEditorEx {

class TStateEditorDialog : public DcdClExt::TEditColorLinkDialogExt {
public:
    TStateEditorDialog(QWidget* owner, const ColorIndex::TColorIndexEntry& row);
};

// Runs the dialog on a copy of row; on OK the edited row is copied back and the result
// is True.
bool ExecuteStateEditorDialog(QWidget* owner, ColorIndex::TColorIndexEntry& row);

}  // namespace StateEditorEx
