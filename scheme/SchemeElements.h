#pragma once
// Every element class of the scheme library, folder by folder: what Skarnel's entry and
// `kovhost render` register. A new element folder adds its Register call here.
#include "scheme/frame/elements/ElementClasses.h"

namespace SchemeElements {

// False when a type code was taken already (that folder's classes stay unregistered).
bool Register(ElementClasses::TRegistry& registry);

// What the elements need besides their registration: the virtual screen's forms are
// embedded through the core's screen-forms calls with this library's panels, and the
// action dialogs' hooks are in place.
void InstallCoreHooks();

}  // namespace SchemeElements
