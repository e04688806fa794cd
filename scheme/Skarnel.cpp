// Skarnel.Ext's entry: the eleven extension-library exports over the scheme library, and
// the registration of its services and element classes, once, on the host's first call.
#include "scheme/Skarnel.h"

#include "kit/extframe/ExtFrame.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ExtServices.h"
#include "scheme/frame/panel/CopyScreenProc.h"
#include "scheme/frame/panel/GDBDialogBox.h"

namespace {

// A registration in a static initialiser could be dropped by the linker, so the parts are
// put in place from the first export the host calls.
void RegisterParts()
{
    GDBDialogBox::RegisterService();
    CopyScreenProc::RegisterService();
    SchemeElements::Register(ElementClasses::Global());
    SchemeElements::InstallCoreHooks();
}

ExtFrame::TExtLibrary& SkarnelLibrary()
{
    static const bool registered = (RegisterParts(), true);
    (void)registered;
    return ExtServices::Library();
}

}  // namespace

KOV_EXT_LIBRARY_EXPORTS(SkarnelLibrary)
