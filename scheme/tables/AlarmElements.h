#pragma once
// The element classes of the alarms: the alarm manager (type 28).
#include "scheme/frame/elements/ElementClasses.h"

namespace AlarmElements {

// Registers the alarm classes; false when a type code was taken.
bool Register(ElementClasses::TRegistry& registry);

}  // namespace AlarmElements
