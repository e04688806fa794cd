#include "kit/extframe/BackgroundForm.h"

namespace BackgroundForm {

TBackgroundForm::TBackgroundForm()
{
    setObjectName(QStringLiteral("BackgroundForm"));
    setStyleSheet(HintStyleSheet());
    hide();
}

QString TBackgroundForm::HintStyleSheet()
{
    return QStringLiteral(
        "QToolTip { background-color: #FCFBC2; color: #000000; border: none; "
        "border-top: 1px solid #000000; padding: 12px 6px; "
        "font-family: \"MS Sans Serif\"; font-size: 11px; }");
}

}  // namespace BackgroundForm
