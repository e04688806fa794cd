#pragma once
// The element classes of the tables folder: the table (type 25).
#include "scheme/frame/elements/ElementClasses.h"

namespace TableElements {

// Registers the folder's element classes; false when a type code was taken.
bool Register(ElementClasses::TRegistry& registry);

}  // namespace TableElements
