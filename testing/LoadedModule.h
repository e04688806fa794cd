#pragma once
// A module library loaded into the test process as the host loads it. A test's own
// struct derives from it, holds the export pointers and binds each by name with Load;
// the names the library lacks collect in Missing. TExtModule does it once for the eleven
// exports every extension library (.Ext) has.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/ExtRecords.h"
#include "platform/text/Guid.h"

class TLoadedModule {
public:
    explicit TLoadedModule(const std::string& path) : Handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~TLoadedModule()
    {
        if (Handle)
            dlclose(Handle);
    }
    TLoadedModule(const TLoadedModule&) = delete;
    TLoadedModule& operator=(const TLoadedModule&) = delete;

    template <typename F>
    void Load(F& f, const char* name)
    {
        f = Handle ? reinterpret_cast<F>(dlsym(Handle, name)) : nullptr;
        if (!f)
            Missing += std::string(name) + " ";
    }

    void* Handle;
    std::string Missing;
};

// The init record the host hands an extension library: zeroed, sized, run or design mode.
inline ExtRecords::TExtInitInfo ExtInitRecord(bool runMode)
{
    ExtRecords::TExtInitInfo info;
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    info.RunMode = runMode ? 1 : 0;
    return info;
}

// An extension library with its eleven exports bound. With FreeOnClose the library is
// freed before it is unloaded, for tests that may leave it initialised with its workers
// and windows running.
class TExtModule : public TLoadedModule {
public:
    enum class TOnClose { Keep, FreeLibrary };

    explicit TExtModule(const std::string& path, TOnClose onClose = TOnClose::Keep)
        : TLoadedModule(path), OnClose(onClose)
    {
        Load(GetErrorDescription, "EXTGetErrorDescription");
        Load(UnInstallLibrary, "EXTUnInstallLibrary");
        Load(InstallLibrary, "EXTInstallLibrary");
        Load(AboutLibrary, "EXTAboutLibrary");
        Load(SetupLibrary, "EXTSetupLibrary");
        Load(RunService, "EXTRunService");
        Load(ServiceSetting, "EXTServiceSetting");
        Load(GetServiceInfo, "EXTGetServiceInfo");
        Load(GetLibraryInfo, "EXTGetLibraryInfo");
        Load(FreeLibrary, "EXTFreeLibrary");
        Load(InitLibrary, "EXTInitLibrary");
    }
    ~TExtModule()
    {
        if (OnClose == TOnClose::FreeLibrary && FreeLibrary)
            FreeLibrary();
    }

    bool Loaded() const { return Handle && Missing.empty(); }
    int32_t Init(bool runMode) { return InitLibrary(ExtInitRecord(runMode)); }

    int32_t (*GetErrorDescription)(int32_t, char*, int32_t) = nullptr;
    int32_t (*UnInstallLibrary)(void*, void*) = nullptr;
    int32_t (*InstallLibrary)(void*, void*, void*) = nullptr;
    int32_t (*AboutLibrary)(uint32_t) = nullptr;
    int32_t (*SetupLibrary)(void*) = nullptr;
    int32_t (*RunService)(uint32_t, Guid::TGuid, const char*) = nullptr;
    int32_t (*ServiceSetting)(uint32_t, Guid::TGuid, char*) = nullptr;
    int32_t (*GetServiceInfo)(int32_t, ExtRecords::TExtServiceInfo*) = nullptr;
    int32_t (*GetLibraryInfo)(ExtRecords::TExtLibraryInfo*) = nullptr;
    int32_t (*FreeLibrary)() = nullptr;
    int32_t (*InitLibrary)(ExtRecords::TExtInitInfo) = nullptr;

private:
    TOnClose OnClose;
};
