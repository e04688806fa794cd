#include "scheme/SchemeElements.h"

#include "scheme/display/DisplayElements.h"
#include "scheme/tables/AlarmElements.h"
#include "scheme/tables/TableElements.h"

namespace SchemeElements {

bool Register(ElementClasses::TRegistry& registry)
{
    bool all = DisplayElements::Register(registry);
    all &= TableElements::Register(registry);
    all &= AlarmElements::Register(registry);
    return all;
}

}  // namespace SchemeElements
