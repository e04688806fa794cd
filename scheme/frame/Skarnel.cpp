#include "scheme/frame/Skarnel.h"

#include "scheme/display/DisplayElements.h"
#include "scheme/frame/CopyScreenProc.h"
#include "scheme/frame/ElementClasses.h"
#include "scheme/frame/ExtServices.h"
#include "scheme/frame/GDBDialogBox.h"

namespace {

// The services and element classes of this build, put in place from the export that
// every host calls first: a registration in a static initialiser could be dropped by the
// linker.
void RegisterParts()
{
    GDBDialogBox::RegisterService();
    CopyScreenProc::RegisterService();
    // Once per load of the library: a second registration of a type code is refused.
    static const bool elementClasses = DisplayElements::Register(ElementClasses::Global());
    (void)elementClasses;
}

}  // namespace

extern "C" {

int32_t EXTGetErrorDescription(int32_t code, char* buffer, int32_t size)
{
    return ExtServices::GetErrorDescription(code, buffer, size);
}

int32_t EXTUnInstallLibrary(void*, void*)
{
    return ExtServices::kOk;
}

int32_t EXTInstallLibrary(void*, void*, void*)
{
    return ExtServices::kOk;
}

int32_t EXTAboutLibrary(uint32_t owner)
{
    return ExtServices::AboutLibrary(owner);
}

int32_t EXTSetupLibrary(void*)
{
    return ExtServices::SetupLibrary();
}

int32_t EXTRunService(uint32_t owner, Guid::TGuid service, const char* params)
{
    return ExtServices::RunService(owner, service, params);
}

int32_t EXTServiceSetting(uint32_t owner, Guid::TGuid service, char* params)
{
    return ExtServices::ServiceSetting(owner, service, params);
}

int32_t EXTGetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info)
{
    return ExtServices::GetServiceInfo(index, info);
}

int32_t EXTGetLibraryInfo(ExtRecords::TExtLibraryInfo* info)
{
    return ExtServices::GetLibraryInfo(info);
}

int32_t EXTFreeLibrary()
{
    return ExtServices::FreeLibrary();
}

int32_t EXTInitLibrary(ExtRecords::TExtInitInfo info)
{
    RegisterParts();
    return ExtServices::InitLibrary(info);
}

}
