#include "scheme/tables/AlarmElements.h"

#include "scheme/tables/OAlarmsManager.h"

namespace AlarmElements {

bool Register(ElementClasses::TRegistry& registry)
{
    return registry.Register(
        ElementClasses::ClassOf<OAlarmsManager::TAlarmsManagerElement>(OAlarmsManager::kTypeCode, "Менеджер тревог"));
}

}  // namespace AlarmElements
