#include "scheme/display/DisplayElements.h"

#include "scheme/display/OLine.h"

namespace DisplayElements {

bool Register(ElementClasses::TRegistry& registry)
{
    bool all = true;
    all &= registry.Register(ElementClasses::ClassOf<OLine::TLine>(OLine::kTypeCode, "Линия"));
    return all;
}

}  // namespace DisplayElements
