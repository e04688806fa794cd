#include "scheme/controls/ControlButtons.h"

#include "scheme/controls/OBtnGroup.h"

namespace ControlButtons {

bool Register(ElementClasses::TRegistry& registry)
{
    using ElementClasses::ClassOf;
    bool all = true;
    all &= registry.Register(ClassOf<OBtnGroup::TFixButton>(OBtnGroup::kFixButtonType, "Зависимые переключатели"));
    all &= registry.Register(ClassOf<OBtnGroup::TCheckListView>(OBtnGroup::kCheckListType, "Битовый переключатель"));
    all &= registry.Register(ClassOf<OBtnGroup::TRadioListView>(OBtnGroup::kRadioListType, "Группа радиокнопок"));
    return all;
}

}  // namespace ControlButtons
