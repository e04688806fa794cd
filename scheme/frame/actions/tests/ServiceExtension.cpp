// An extension library for the action tests: one service that journals its parameter
// text, so a test can see that another library's service ran.
#include <cstring>

#include "core/CoreRecords.h"
#include "core/ExtRecords.h"
#include "core/LLApi.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"

namespace {
// Set by EXTInitLibrary and cleared by EXTFreeLibrary; the service calls and the free call answer
// -3 while it is false.
bool gInitialised = false;
// Both texts are parsed while the library loads, so they must remain well-formed GUIDs.
const Guid::TGuid kLibrary = *Guid::FromString("{5E1A0C3B-7D2F-4A11-9C3E-0B8F6A2D4E71}");
const Guid::TGuid kService = *Guid::FromString("{C0FFEE00-1234-4321-ABCD-00000000CAFE}");
}  // namespace

extern "C" {

KOV_EXPORT int32_t EXTGetLibraryInfo(ExtRecords::TExtLibraryInfo* info)
{
    // The caller fills in Size beforehand, which proves that both sides agree on the record
    // layout. The clearing below wipes it, so it is set again. This call works before
    // initialisation.
    if (!info || info->Size != static_cast<int32_t>(sizeof *info))
        return -1;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(kLibrary, info->Guid);
    FixedText::WriteZ(info->Description, "Библиотека сервиса для проверки действий");
    info->ServiceCount = 1;
    return 0;
}

KOV_EXPORT int32_t EXTInitLibrary(ExtRecords::TExtInitInfo init)
{
    if (init.Size != static_cast<int32_t>(sizeof init))
        return -1;
    // A second initialisation without a free in between gets -2.
    if (gInitialised)
        return -2;
    gInitialised = true;
    return 0;
}

KOV_EXPORT int32_t EXTGetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info)
{
    if (!gInitialised)
        return -3;
    // Index 0 is the only valid one, in step with the ServiceCount of 1 reported above.
    if (!info || info->Size != static_cast<int32_t>(sizeof *info) || index != 0)
        return -1;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(kService, info->Guid);
    FixedText::WriteZ(info->Name, "Запись в журнал");
    return 0;
}

KOV_EXPORT int32_t EXTRunService(uint32_t, Guid::TGuid service, const char* params)
{
    if (!gInitialised)
        return -3;
    if (!(service == kService))
        return -1;
    CoreRecords::TLogItem item;
    // The zeroed record and the copy limited to one byte less than the field keep a long parameter
    // text terminated.
    std::memset(&item, 0, sizeof item);
    std::strcpy(item.Source, "SERVICE");
    std::strncpy(item.Text, params ? params : "", sizeof item.Text - 1);
    LLAddLogItem(-1, item);
    return 0;
}

KOV_EXPORT int32_t EXTFreeLibrary()
{
    if (!gInitialised)
        return -3;
    gInitialised = false;
    return 0;
}
}
