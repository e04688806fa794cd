#pragma once
// The scheme library's place in the extension-library frame (kit/ExtFrame): its identity,
// its two services (0 the scheme window, 1 the screen copy) and its own work at init and
// release (the global colour and state tables). The frame's result codes and state are
// reached through the names below, which the panel, the services and the tests use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ExtRecords.h"
#include "kit/extframe/BackgroundForm.h"
#include "kit/extframe/ExtFrame.h"
#include "platform/text/Guid.h"

namespace ExtServices {

using ExtFrame::kBadParams;
using ExtFrame::kCancelled;
using ExtFrame::kMaxParamsLength;
using ExtFrame::kNotInitialised;
using ExtFrame::kOk;
using ExtFrame::kReinitialised;
using ExtFrame::kUnsupportedService;
using ExtFrame::kWrongMode;
using ExtFrame::ResultText;

constexpr int32_t kServiceCount = 2;
constexpr int32_t kSchemeService = 0;
constexpr int32_t kScreenCopyService = 1;

extern const char* const kLibraryGuid;
extern const char* const kLibraryDescription;
extern const char* const kLibraryShortName;

// The library, built on first use.
ExtFrame::TExtLibrary& Library();

// The service table.
inline Guid::TGuid ServiceGuid(int32_t index)
{
    return Library().ServiceGuid(index);
}
inline std::string ServiceName(int32_t index)
{
    return Library().ServiceName(index);
}
inline std::string ServiceDescription(int32_t index)
{
    return Library().ServiceDescription(index);
}
inline int32_t ServiceIndex(const Guid::TGuid& guid)
{
    return Library().ServiceIndex(guid);
}

// ---- library state ---------------------------------------------------------------------
inline bool Initialised()
{
    return Library().Initialised();
}
inline bool RunMode()
{
    return Library().RunMode();
}
inline const ExtRecords::TExtInitInfo& InitInfo()
{
    return Library().InitInfo();
}
// The host window of the init record: the target of the scheme window's commands.
inline uint32_t HostWindow()
{
    return Library().HostWindow();
}
inline BackgroundForm::TBackgroundForm* BackgroundForm()
{
    return Library().Form();
}

// ---- the exports' behaviour -------------------------------------------------------------
inline int32_t GetErrorDescription(int32_t code, char* buffer, int32_t size)
{
    return Library().GetErrorDescription(code, buffer, size);
}
inline int32_t AboutLibrary(uint32_t owner)
{
    return Library().AboutLibrary(owner);
}
inline int32_t SetupLibrary()
{
    return Library().SetupLibrary();
}
inline int32_t RunService(uint32_t owner, const Guid::TGuid& guid, const char* params)
{
    return Library().RunService(owner, guid, params);
}
inline int32_t ServiceSetting(uint32_t owner, const Guid::TGuid& guid, char* params)
{
    return Library().ServiceSetting(owner, guid, params);
}
inline int32_t GetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info)
{
    return Library().GetServiceInfo(index, info);
}
inline int32_t GetLibraryInfo(ExtRecords::TExtLibraryInfo* info)
{
    return Library().GetLibraryInfo(info);
}
inline int32_t FreeLibrary()
{
    return Library().FreeLibrary();
}
inline int32_t InitLibrary(const ExtRecords::TExtInitInfo& info)
{
    return Library().InitLibrary(info);
}

}  // namespace ExtServices
