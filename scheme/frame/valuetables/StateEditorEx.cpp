#include "scheme/frame/valuetables/StateEditorEx.h"

namespace StateEditorEx {

TStateEditorDialog::TStateEditorDialog(QWidget* owner, const ColorIndex::TColorIndexEntry& row)
    : DcdClExt::TEditColorLinkDialogExt(owner, row, 7)
{
}

bool ExecuteStateEditorDialog(QWidget* owner, ColorIndex::TColorIndexEntry& row)
{
    TStateEditorDialog dialog(owner, row);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    row = dialog.Row();
    return true;
}

}  // namespace StateEditorEx
