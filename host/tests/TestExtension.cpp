// An extension library for the host's tests: two services, described once initialised.
#include <cstring>

#include "core/CoreRecords.h"
#include "core/ExtRecords.h"
#include "platform/text/FixedText.h"

namespace {
bool gInitialised = false;
const char* const kServices[] = {"Первый сервис", "Второй сервис"};
}  // namespace

extern "C" {

KOV_EXPORT int32_t EXTGetLibraryInfo(ExtRecords::TExtLibraryInfo* info)
{
    if (!info || info->Size != static_cast<int32_t>(sizeof *info))
        return -1;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    FixedText::WriteZ(info->Description, "Тестовая библиотека");
    info->ServiceCount = 2;
    return 0;
}

KOV_EXPORT int32_t EXTInitLibrary(ExtRecords::TExtInitInfo init)
{
    if (init.Size != static_cast<int32_t>(sizeof init))
        return -1;
    if (gInitialised)
        return -2;
    gInitialised = true;
    return 0;
}

KOV_EXPORT int32_t EXTGetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info)
{
    if (!gInitialised)
        return -3;
    if (!info || info->Size != static_cast<int32_t>(sizeof *info) || index < 0 || index > 1)
        return -1;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    FixedText::WriteZ(info->Name, kServices[index]);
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
