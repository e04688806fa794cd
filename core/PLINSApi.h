#pragma once
// The extension-library manager: the extension libraries that the host has loaded and
// initialised, their services, and running or setting up a service of any of them, so
// that one library's action can run another library's service.
//
// The host registers each extension library after EXTInitLibrary succeeded and
// unregisters it before EXTFreeLibrary. Libraries are listed in the order of
// registration. Calls into a library are made outside the manager's lock.
#include <cstddef>
#include <cstdint>

#include "core/CoreRecords.h"
#include "core/ExtRecords.h"
#include "platform/text/Guid.h"

namespace PLINSApi {

// Result codes of the manager itself; other codes are the library's own.
constexpr int32_t kOk = 0;
constexpr int32_t kBadArgument = -1;
constexpr int32_t kUnknownLibrary = -10;
constexpr int32_t kUnknownService = -11;
constexpr int32_t kNotSupported = -12;
constexpr int32_t kTextTooLong = -13;

// The longest service parameter text, in characters; buffers hold one byte more.
constexpr size_t kMaxParamText = 4096;

struct TLibraryExports {
    int32_t (*GetLibraryInfo)(ExtRecords::TExtLibraryInfo*) = nullptr;
    int32_t (*GetServiceInfo)(int32_t, ExtRecords::TExtServiceInfo*) = nullptr;
    int32_t (*RunService)(uint32_t, Guid::TGuid, const char*) = nullptr;  // may be missing
    int32_t (*ServiceSetting)(uint32_t, Guid::TGuid, char*) = nullptr;    // may be missing
    int32_t (*AboutLibrary)(uint32_t) = nullptr;                          // may be missing
};

// Registers a library under key (replacing an earlier registration of the key). False
// when it lacks EXTGetLibraryInfo or EXTGetServiceInfo.
bool Register(const void* key, const TLibraryExports& exports);
// The exports looked up by name in a library opened with dlopen; the handle is the key.
bool RegisterLoaded(void* handle);
void Unregister(const void* key);
void Clear();

}  // namespace PLINSApi

extern "C" {

KOV_EXPORT int32_t PLINSGetExtLibrariesNum();
// info->Size must be 1820; the library fills the record.
KOV_EXPORT int32_t PLINSGetExtLibInfo(int32_t index, ExtRecords::TExtLibraryInfo* info);
// info->Size must be 1300.
KOV_EXPORT int32_t PLINSGetServiceInfo(int32_t library, int32_t service, ExtRecords::TExtServiceInfo* info);
// Finds a service by the two GUIDs: the indexes and the service's record (Size 1300).
KOV_EXPORT int32_t PLINSGetServiceInfoExt(Guid::TGuid library, Guid::TGuid service, int32_t* libraryIndex,
                                          int32_t* serviceIndex, ExtRecords::TExtServiceInfo* info);
KOV_EXPORT int32_t PLINSAboutLibrary(uint32_t owner, Guid::TGuid library);
// params: a buffer of kMaxParamText + 1 bytes holding the text; 0 when the service's
// setup accepted and the new text (at most kMaxParamText characters) is in the buffer.
KOV_EXPORT int32_t PLINSServiceSetup(uint32_t owner, Guid::TGuid library, Guid::TGuid service, char* params);
// params: the parameter text, read up to its zero or kMaxParamText + 1 bytes; nullptr is
// an empty text. The service's own result.
KOV_EXPORT int32_t PLINSRunService(uint32_t owner, Guid::TGuid library, Guid::TGuid service, const char* params);
}
