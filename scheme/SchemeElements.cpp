#include "scheme/SchemeElements.h"

#include "scheme/controls/ControlButtons.h"
#include "scheme/controls/ControlElements.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/flow/OVirtualScreen.h"
#include "scheme/frame/dialogs/ActnGen.h"
#include "scheme/tables/AlarmElements.h"
#include "scheme/tables/TableElements.h"
#include "scheme/tables/TrendElements.h"

namespace SchemeElements {

bool Register(ElementClasses::TRegistry& registry)
{
    bool all = DisplayElements::Register(registry);
    all &= TableElements::Register(registry);
    all &= AlarmElements::Register(registry);
    all &= TrendElements::Register(registry);
    all &= ControlElements::Register(registry);
    all &= ControlButtons::Register(registry);
    return all;
}

void InstallCoreHooks()
{
    OVirtualScreen::InstallFormPanels();
    ActnGen::InstallHooks();
}

}  // namespace SchemeElements
