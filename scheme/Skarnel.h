#pragma once
// The exports of Skarnel.Ext, the scheme library that the host loads as an extension
// library, in ordinal order. Every export answers an Integer result code; texts are code
// page 1251.
#include <cstdint>

#include "core/CoreRecords.h"
#include "core/ExtRecords.h"
#include "platform/text/Guid.h"

extern "C" {

KOV_EXPORT int32_t EXTGetErrorDescription(int32_t code, char* buffer, int32_t size);
KOV_EXPORT int32_t EXTUnInstallLibrary(void* reserved1, void* reserved2);
KOV_EXPORT int32_t EXTInstallLibrary(void* reserved1, void* reserved2, void* reserved3);
KOV_EXPORT int32_t EXTAboutLibrary(uint32_t owner);
KOV_EXPORT int32_t EXTSetupLibrary(void* reserved);
KOV_EXPORT int32_t EXTRunService(uint32_t owner, Guid::TGuid service, const char* params);
KOV_EXPORT int32_t EXTServiceSetting(uint32_t owner, Guid::TGuid service, char* params);
KOV_EXPORT int32_t EXTGetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info);
KOV_EXPORT int32_t EXTGetLibraryInfo(ExtRecords::TExtLibraryInfo* info);
KOV_EXPORT int32_t EXTFreeLibrary();
KOV_EXPORT int32_t EXTInitLibrary(ExtRecords::TExtInitInfo info);
}
