#pragma once
// The value-to-colour row dialog of the extended colour editor: the seven display kinds
// and the seven gradient fills 7..13.
#include "scheme/frame/valuetables/DcdClExt.h"

namespace ColorStateItemExt2 {

class TStateEditorExt2Dialog : public DcdClExt::TEditColorLinkDialogExt {
public:
    TStateEditorExt2Dialog(QWidget* owner, const ColorIndex::TColorIndexEntry& row);
};

// Runs the dialog on a copy of row; on OK the edited row is copied back and the result
// is True.
bool ExecuteStateEditorExt2Dialog(QWidget* owner, ColorIndex::TColorIndexEntry& row);

}  // namespace ColorStateItemExt2
