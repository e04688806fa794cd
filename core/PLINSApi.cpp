#include "core/PLINSApi.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace PLINSApi {

namespace {

struct TEntry {
    const void* Key;
    TLibraryExports Exports;
};

std::mutex Lock;
std::vector<TEntry> Libraries;

std::optional<TLibraryExports> At(int32_t index)
{
    std::lock_guard<std::mutex> lock(Lock);
    if (index < 0 || index >= static_cast<int32_t>(Libraries.size()))
        return std::nullopt;
    return Libraries[index].Exports;
}

int32_t Count()
{
    std::lock_guard<std::mutex> lock(Lock);
    return static_cast<int32_t>(Libraries.size());
}

bool LibraryInfo(const TLibraryExports& e, ExtRecords::TExtLibraryInfo& info)
{
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    return e.GetLibraryInfo(&info) == 0;
}

bool ServiceInfo(const TLibraryExports& e, int32_t index, ExtRecords::TExtServiceInfo& info)
{
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    return e.GetServiceInfo(index, &info) == 0;
}

// The library with that GUID and its index.
std::optional<TLibraryExports> FindLibrary(const Guid::TGuid& guid, int32_t* index)
{
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        auto e = At(i);
        ExtRecords::TExtLibraryInfo info;
        if (!e || !LibraryInfo(*e, info))
            continue;
        if (Guid::FromBytes(info.Guid) == guid) {
            if (index)
                *index = i;
            return e;
        }
    }
    return std::nullopt;
}

// The index of the library's service with that GUID, or -1.
int32_t FindService(const TLibraryExports& e, const Guid::TGuid& guid, ExtRecords::TExtServiceInfo* out)
{
    ExtRecords::TExtLibraryInfo info;
    if (!LibraryInfo(e, info))
        return -1;
    for (int32_t i = 0; i < info.ServiceCount; ++i) {
        ExtRecords::TExtServiceInfo service;
        if (!ServiceInfo(e, i, service))
            continue;
        if (Guid::FromBytes(service.Guid) == guid) {
            if (out)
                std::memcpy(out, &service, sizeof service);
            return i;
        }
    }
    return -1;
}

}  // namespace

bool Register(const void* key, const TLibraryExports& exports)
{
    if (!exports.GetLibraryInfo || !exports.GetServiceInfo)
        return false;
    std::lock_guard<std::mutex> lock(Lock);
    for (TEntry& e : Libraries)
        if (e.Key == key) {
            e.Exports = exports;
            return true;
        }
    Libraries.push_back(TEntry{key, exports});
    return true;
}

bool RegisterLoaded(void* handle)
{
    if (!handle)
        return false;
    TLibraryExports e;
    e.GetLibraryInfo = reinterpret_cast<decltype(e.GetLibraryInfo)>(dlsym(handle, "EXTGetLibraryInfo"));
    e.GetServiceInfo = reinterpret_cast<decltype(e.GetServiceInfo)>(dlsym(handle, "EXTGetServiceInfo"));
    e.RunService = reinterpret_cast<decltype(e.RunService)>(dlsym(handle, "EXTRunService"));
    e.ServiceSetting = reinterpret_cast<decltype(e.ServiceSetting)>(dlsym(handle, "EXTServiceSetting"));
    e.AboutLibrary = reinterpret_cast<decltype(e.AboutLibrary)>(dlsym(handle, "EXTAboutLibrary"));
    return Register(handle, e);
}

void Unregister(const void* key)
{
    std::lock_guard<std::mutex> lock(Lock);
    for (auto it = Libraries.begin(); it != Libraries.end(); ++it)
        if (it->Key == key) {
            Libraries.erase(it);
            return;
        }
}

void Clear()
{
    std::lock_guard<std::mutex> lock(Lock);
    Libraries.clear();
}

}  // namespace PLINSApi

extern "C" {

int32_t PLINSGetExtLibrariesNum()
{
    return PLINSApi::Count();
}

int32_t PLINSGetExtLibInfo(int32_t index, ExtRecords::TExtLibraryInfo* info)
{
    if (!info || info->Size != static_cast<int32_t>(sizeof *info))
        return PLINSApi::kBadArgument;
    auto e = PLINSApi::At(index);
    if (!e)
        return PLINSApi::kUnknownLibrary;
    return e->GetLibraryInfo(info);
}

int32_t PLINSGetServiceInfo(int32_t library, int32_t service, ExtRecords::TExtServiceInfo* info)
{
    if (!info || info->Size != static_cast<int32_t>(sizeof *info))
        return PLINSApi::kBadArgument;
    auto e = PLINSApi::At(library);
    if (!e)
        return PLINSApi::kUnknownLibrary;
    return e->GetServiceInfo(service, info);
}

int32_t PLINSGetServiceInfoExt(Guid::TGuid library, Guid::TGuid service, int32_t* libraryIndex, int32_t* serviceIndex,
                               ExtRecords::TExtServiceInfo* info)
{
    if (!info || info->Size != static_cast<int32_t>(sizeof *info))
        return PLINSApi::kBadArgument;
    int32_t li = -1;
    auto e = PLINSApi::FindLibrary(library, &li);
    if (!e)
        return PLINSApi::kUnknownLibrary;
    const int32_t si = PLINSApi::FindService(*e, service, info);
    if (si < 0)
        return PLINSApi::kUnknownService;
    if (libraryIndex)
        *libraryIndex = li;
    if (serviceIndex)
        *serviceIndex = si;
    return PLINSApi::kOk;
}

int32_t PLINSAboutLibrary(uint32_t owner, Guid::TGuid library)
{
    auto e = PLINSApi::FindLibrary(library, nullptr);
    if (!e)
        return PLINSApi::kUnknownLibrary;
    if (!e->AboutLibrary)
        return PLINSApi::kNotSupported;
    return e->AboutLibrary(owner);
}

int32_t PLINSServiceSetup(uint32_t owner, Guid::TGuid library, Guid::TGuid service, char* params)
{
    if (!params)
        return PLINSApi::kBadArgument;
    auto e = PLINSApi::FindLibrary(library, nullptr);
    if (!e)
        return PLINSApi::kUnknownLibrary;
    if (PLINSApi::FindService(*e, service, nullptr) < 0)
        return PLINSApi::kUnknownService;
    if (!e->ServiceSetting)
        return PLINSApi::kNotSupported;
    // The export is told no buffer size: it writes into a roomy buffer of our own, and
    // only a text that fits the caller's buffer goes back.
    std::vector<char> work(64 * 1024 + 1, 0);
    std::memcpy(work.data(), params, strnlen(params, PLINSApi::kMaxParamText));
    const int32_t rc = e->ServiceSetting(owner, service, work.data());
    if (rc != 0)
        return rc;
    const size_t n = strnlen(work.data(), work.size());
    if (n > PLINSApi::kMaxParamText)
        return PLINSApi::kTextTooLong;
    std::memcpy(params, work.data(), n + 1);
    return PLINSApi::kOk;
}

int32_t PLINSRunService(uint32_t owner, Guid::TGuid library, Guid::TGuid service, const char* params)
{
    auto e = PLINSApi::FindLibrary(library, nullptr);
    if (!e)
        return PLINSApi::kUnknownLibrary;
    if (PLINSApi::FindService(*e, service, nullptr) < 0)
        return PLINSApi::kUnknownService;
    if (!e->RunService)
        return PLINSApi::kNotSupported;
    std::string text = params ? std::string(params, strnlen(params, PLINSApi::kMaxParamText + 1)) : std::string();
    if (text.size() > PLINSApi::kMaxParamText)
        text.resize(PLINSApi::kMaxParamText);
    return e->RunService(owner, service, text.c_str());
}
}
