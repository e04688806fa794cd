#include "scheme/SchemeElements.h"

#include "scheme/controls/ControlButtons.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/tables/TableElements.h"

namespace SchemeElements {

bool Register(ElementClasses::TRegistry& registry)
{
    bool all = DisplayElements::Register(registry);
    all &= TableElements::Register(registry);
    all &= ControlButtons::Register(registry);
    return all;
}

}  // namespace SchemeElements
