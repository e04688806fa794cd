#pragma once
// The classes of the display elements: a new display element adds its line to Register.
#include "scheme/frame/elements/ElementClasses.h"

namespace DisplayElements {

// Registers every display element class; false when a type code already had a class.
bool Register(ElementClasses::TRegistry& registry);

}  // namespace DisplayElements
