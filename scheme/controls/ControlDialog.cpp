#include "scheme/controls/ControlDialog.h"

namespace ControlDialog {

TControlDialog::TControlDialog(QWidget* owner, const char* caption, const VarBase::TBaseVarList* tags)
    : PropertyDialog::TPropertyDialog(owner, QString::fromUtf8(caption), tags,
                                      {PropertyDialog::THeader::Panel, "Да", "Отмена", PropertyDialog::THelp::Left})
{
}

}  // namespace ControlDialog
