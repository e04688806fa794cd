/*
 * Fixes the row dialog of DcdClExt at 14 kinds, numbered 0 to 13, and overwrites the caller's row
 * after OK alone.
 */
#include "scheme/frame/valuetables/ColorStateItemExt2.h"
#include "core/HostUi.h"

namespace ColorStateItemExt2 {

TStateEditorExt2Dialog::TStateEditorExt2Dialog(QWidget* owner, const ColorIndex::TColorIndexEntry& row)
    : DcdClExt::TEditColorLinkDialogExt(owner, row, 14)
{
}

bool ExecuteStateEditorExt2Dialog(QWidget* owner, ColorIndex::TColorIndexEntry& row)
{
    TStateEditorExt2Dialog dialog(owner, row);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    row = dialog.Row();
    return true;
}

}  // namespace ColorStateItemExt2
