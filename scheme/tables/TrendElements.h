#pragma once
// Registers the trend chart element class (type 27) of the tables folder.
#include "scheme/frame/elements/ElementClasses.h"

namespace TrendElements {

bool Register(ElementClasses::TRegistry& registry);

}  // namespace TrendElements
