/*
 * Runs the inherited colour row dialog with 7 display kinds on its own row, so cancelling leaves
 * the caller's row as it was.
 */
#include "scheme/frame/valuetables/StateEditorEx.h"
#include "core/HostUi.h"

namespace StateEditorEx {

TStateEditorDialog::TStateEditorDialog(QWidget* owner, const ColorIndex::TColorIndexEntry& row)
    : DcdClExt::TEditColorLinkDialogExt(owner, row, 7)
{
}

bool ExecuteStateEditorDialog(QWidget* owner, ColorIndex::TColorIndexEntry& row)
{
    TStateEditorDialog dialog(owner, row);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    row = dialog.Row();
    return true;
}

}  // namespace StateEditorEx
