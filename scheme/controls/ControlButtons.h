#pragma once
// Registers the operator control elements of this folder that set tags from buttons and
// panels: the button groups (types 19, 20, 21), the drawn button (31) and the reference
// panel (5).
#include "scheme/frame/elements/ElementClasses.h"

namespace ControlButtons {

// False when a type code already had a class.
bool Register(ElementClasses::TRegistry& registry);

}  // namespace ControlButtons
