#include "scheme/controls/ControlButtons.h"

#include "scheme/controls/OBtnGroup.h"
#include "scheme/controls/ODrawButton.h"
#include "scheme/controls/ORefPanel.h"

namespace ControlButtons {

bool Register(ElementClasses::TRegistry& registry)
{
    using ElementClasses::ClassOf;
    bool all = true;
    all &= registry.Register(ClassOf<OBtnGroup::TFixButton>(OBtnGroup::kFixButtonType, "Зависимые переключатели"));
    all &= registry.Register(ClassOf<OBtnGroup::TCheckListView>(OBtnGroup::kCheckListType, "Битовый переключатель"));
    all &= registry.Register(ClassOf<OBtnGroup::TRadioListView>(OBtnGroup::kRadioListType, "Группа радиокнопок"));
    all &= registry.Register(ClassOf<ODrawButton::TDrawButton>(ODrawButton::kTypeCode, "Отрисовываемая кнопка"));
    all &= registry.Register(ClassOf<ORefPanel::TReferanceTable>(ORefPanel::kTypeCode, "Транспарант"));
    return all;
}

}  // namespace ControlButtons
