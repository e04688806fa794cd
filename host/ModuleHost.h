#pragma once
// The modules of the project: each is loaded from its library file, checked for the
// exports its kind needs, given an id (1..n in the project's order) and driven through
// those exports in the order the modules expect:
//   agent      OUTGetAgentInfo, OUTInitAgent, OUTRunAgent ... OUTStopAgent, OUTDoneAgent
//   driver     DLMGetDeviceInfo, DLMInitDeviceDrv, DLMRunDeviceDrv ... DLMStopDeviceDrv,
//              DLMDoneDeviceDrv
//   extension  EXTGetLibraryInfo, EXTInitLibrary (run mode) ... EXTFreeLibrary
// Modules are stopped in the reverse order of their start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ExtRecords.h"
#include "core/HostRecords.h"
#include "core/Project.h"
#include "platform/text/Guid.h"

namespace ModuleHost {

using HostRecords::TDlmInitInfo;
using HostRecords::TTagValueBlock;

struct TAgentExports {
    int32_t (*GetAgentInfo)(HostRecords::TAgentInfo*);
    int32_t (*InitAgent)(TDlmInitInfo);
    int32_t (*RunAgent)();
    int32_t (*StopAgent)();
    int32_t (*DoneAgent)();
};

struct TDriverExports {
    int32_t (*GetDeviceInfo)(HostRecords::TDlmDeviceInfo*);
    int32_t (*InitDeviceDrv)(TDlmInitInfo);
    int32_t (*RunDeviceDrv)();
    int32_t (*StopDeviceDrv)();
    int32_t (*DoneDeviceDrv)();
    int32_t (*WriteDataDrv)(TTagValueBlock*, int32_t);
};

struct TExtensionExports {
    int32_t (*GetLibraryInfo)(ExtRecords::TExtLibraryInfo*);
    int32_t (*GetServiceInfo)(int32_t, ExtRecords::TExtServiceInfo*);
    int32_t (*InitLibrary)(ExtRecords::TExtInitInfo);
    int32_t (*FreeLibrary)();
    int32_t (*RunService)(uint32_t, Guid::TGuid, const char*);  // may be missing
};

struct TModuleInstance {
    Project::TModule Module;
    int32_t Id = 0;
    std::string LibraryPath;
    std::string Description;  // from the module's own info record (UTF-8)
    std::string State;        // "loaded", "running", "failed: ...", "stopped"
    std::vector<std::string> Services;  // an extension library's service names (UTF-8)
    std::vector<Guid::TGuid> ServiceGuids;  // in the same order
    void* Handle = nullptr;
    TAgentExports Agent{};
    TDriverExports Driver{};
    TExtensionExports Extension{};
    bool Initialised = false;
    bool Running = false;
};

class TModuleHost {
public:
    TModuleHost() = default;
    ~TModuleHost();
    TModuleHost(const TModuleHost&) = delete;
    TModuleHost& operator=(const TModuleHost&) = delete;

    // Loads every module library of the project from modulesDir and checks its
    // exports. All or nothing: on the first fault nothing stays loaded and error names
    // the instance, the file and what is missing.
    bool Load(const Project::TProjectData& project, const std::string& modulesDir, std::string* error);

    // Initialises and runs each module in order. A module whose init fails is reported
    // through report and left out; the others run.
    void Start(uint32_t hostWindow, int32_t valueMessage, void (*report)(const std::string&));

    // Stops and releases the started modules in reverse order, then unloads them.
    void Stop();

    // DLMWriteDataDrv with one entry on the driver instance; the result code, or an
    // error text when the instance is not a running driver.
    bool WriteToDriver(const std::string& instance, int32_t tagId, float value, int32_t* result, std::string* error);

    // EXTRunService of service index on the extension instance with the parameter text
    // (UTF-8); the library's result code, or an error text when the instance is not a
    // running extension library, has no such service or does not run services.
    bool RunService(const std::string& instance, int32_t index, const std::string& params, uint32_t owner,
                    int32_t* result, std::string* error);

    const std::vector<std::unique_ptr<TModuleInstance>>& Modules() const { return FModules; }
    const TModuleInstance* ById(int32_t id) const;

private:
    void Unload();

    std::vector<std::unique_ptr<TModuleInstance>> FModules;
    std::vector<TModuleInstance*> FStarted;
};

}  // namespace ModuleHost
