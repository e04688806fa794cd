#pragma once
// Registers the operator control elements of this folder: the slider (type 17), the switch
// slider (10), the knob (7) and the speed button (26).
#include "scheme/frame/elements/ElementClasses.h"

namespace ControlElements {

// False when any of the type codes already had a class (the others are still registered).
bool Register(ElementClasses::TRegistry& registry);

}  // namespace ControlElements
