#include "host/ModuleHost.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

#include "core/PLINSApi.h"
#include "platform/format/DateTime.h"
#include "platform/ipc/Process.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"

namespace ModuleHost {

namespace {

const char* KindText(Project::TModuleKind kind)
{
    switch (kind) {
    case Project::TModuleKind::Agent: return "agent";
    case Project::TModuleKind::Driver: return "driver";
    case Project::TModuleKind::Extension: return "extension";
    }
    return "?";
}

// Looks up one export; a missing one is noted in missing.
template <typename F>
void Resolve(void* handle, const char* name, F& target, std::vector<std::string>& missing)
{
    void* symbol = dlsym(handle, name);
    if (!symbol)
        missing.emplace_back(name);
    target = reinterpret_cast<F>(symbol);
}

TDlmInitInfo MakeInitInfo(const TModuleInstance& m, uint32_t hostWindow, int32_t valueMessage)
{
    TDlmInitInfo info;
    std::memset(&info, 0, sizeof info);
    info.HostWindow = hostWindow;
    info.MessageNumber = valueMessage;
    info.ModuleId = m.Id;
    FixedText::WriteZ(info.Folder, sizeof info.Folder, m.Module.Folder);
    return info;
}

// A driver that works through a device server program (X.dlm with XSrv) finds it in its
// folder as X.srv. When the folder lacks it and the program lies beside the host, it is
// copied there, as the driver's own installation would.
void ProvideServerProgram(const TModuleInstance& m)
{
    namespace fs = std::filesystem;
    const std::string stem = fs::path(m.Module.Library).stem().string();
    if (stem.empty() || m.Module.Folder.empty())
        return;
    std::error_code error;
    const fs::path program = fs::path(Process::ProgramFolder()) / (stem + "Srv");
    const fs::path target = fs::path(m.Module.Folder) / (stem + ".srv");
    if (fs::exists(target, error) || !fs::is_regular_file(program, error))
        return;
    fs::copy_file(program, target, error);
}

}  // namespace

TModuleHost::~TModuleHost()
{
    Stop();
}

bool TModuleHost::Load(const Project::TProjectData& project, const std::string& modulesDir, std::string* error)
{
    Unload();
    int32_t id = 0;
    for (const Project::TModule& module : project.Modules) {
        auto m = std::make_unique<TModuleInstance>();
        m->Module = module;
        m->Id = ++id;
        m->LibraryPath = (std::filesystem::path(modulesDir) / module.Library).string();
        m->Handle = dlopen(m->LibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m->Handle) {
            const char* why = dlerror();
            *error = "module " + module.Instance + ": cannot load " + m->LibraryPath + ": " + (why ? why : "unknown error");
            Unload();
            return false;
        }
        std::vector<std::string> missing;
        switch (module.Kind) {
        case Project::TModuleKind::Agent:
            Resolve(m->Handle, "OUTGetAgentInfo", m->Agent.GetAgentInfo, missing);
            Resolve(m->Handle, "OUTInitAgent", m->Agent.InitAgent, missing);
            Resolve(m->Handle, "OUTRunAgent", m->Agent.RunAgent, missing);
            Resolve(m->Handle, "OUTStopAgent", m->Agent.StopAgent, missing);
            Resolve(m->Handle, "OUTDoneAgent", m->Agent.DoneAgent, missing);
            break;
        case Project::TModuleKind::Driver:
            Resolve(m->Handle, "DLMGetDeviceInfo", m->Driver.GetDeviceInfo, missing);
            Resolve(m->Handle, "DLMInitDeviceDrv", m->Driver.InitDeviceDrv, missing);
            Resolve(m->Handle, "DLMRunDeviceDrv", m->Driver.RunDeviceDrv, missing);
            Resolve(m->Handle, "DLMStopDeviceDrv", m->Driver.StopDeviceDrv, missing);
            Resolve(m->Handle, "DLMDoneDeviceDrv", m->Driver.DoneDeviceDrv, missing);
            Resolve(m->Handle, "DLMWriteDataDrv", m->Driver.WriteDataDrv, missing);
            break;
        case Project::TModuleKind::Extension: {
            Resolve(m->Handle, "EXTGetLibraryInfo", m->Extension.GetLibraryInfo, missing);
            Resolve(m->Handle, "EXTGetServiceInfo", m->Extension.GetServiceInfo, missing);
            Resolve(m->Handle, "EXTInitLibrary", m->Extension.InitLibrary, missing);
            Resolve(m->Handle, "EXTFreeLibrary", m->Extension.FreeLibrary, missing);
            // Running services is optional: a library without it only lists them.
            m->Extension.RunService = reinterpret_cast<decltype(m->Extension.RunService)>(
                dlsym(m->Handle, "EXTRunService"));
            break;
        }
        }
        if (!missing.empty()) {
            std::string list;
            for (const std::string& name : missing)
                list += (list.empty() ? "" : ", ") + name;
            *error = "module " + module.Instance + ": " + m->LibraryPath + " is not a module of kind " + KindText(module.Kind) + ": missing export " + list;
            FModules.push_back(std::move(m));
            Unload();
            return false;
        }
        m->State = "loaded";
        FModules.push_back(std::move(m));
    }
    return true;
}

void TModuleHost::Start(uint32_t hostWindow, int32_t valueMessage, void (*report)(const std::string&))
{
    for (auto& owned : FModules) {
        TModuleInstance& m = *owned;
        int32_t rc = 0;
        switch (m.Module.Kind) {
        case Project::TModuleKind::Agent: {
            HostRecords::TAgentInfo info;
            std::memset(&info, 0, sizeof info);
            m.Agent.GetAgentInfo(&info);
            m.Description = FixedText::ReadZ(info.Description);
            rc = m.Agent.InitAgent(MakeInitInfo(m, hostWindow, valueMessage));
            if (rc == 0) {
                m.Initialised = true;
                rc = m.Agent.RunAgent();
            }
            break;
        }
        case Project::TModuleKind::Driver: {
            ProvideServerProgram(m);
            HostRecords::TDlmDeviceInfo info;
            std::memset(&info, 0, sizeof info);
            m.Driver.GetDeviceInfo(&info);
            m.Description = FixedText::ReadZ(info.Description);
            rc = m.Driver.InitDeviceDrv(MakeInitInfo(m, hostWindow, valueMessage));
            if (rc == 0) {
                m.Initialised = true;
                rc = m.Driver.RunDeviceDrv();
            }
            break;
        }
        case Project::TModuleKind::Extension: {
            ExtRecords::TExtLibraryInfo info;
            std::memset(&info, 0, sizeof info);
            info.Size = sizeof info;
            m.Extension.GetLibraryInfo(&info);
            m.Description = FixedText::ReadZ(info.Description);
            ExtRecords::TExtInitInfo init;
            std::memset(&init, 0, sizeof init);
            init.Size = sizeof init;
            init.HostWindow = hostWindow;
            FixedText::WriteZ(init.ProductFolder, sizeof init.ProductFolder, m.Module.Folder);
            init.RunMode = 1;
            rc = m.Extension.InitLibrary(init);
            m.Initialised = rc == 0;
            if (m.Initialised) PLINSApi::RegisterLoaded(m.Handle);
            // The services can be described only after the library is initialised.
            for (int32_t i = 0; m.Initialised && i < info.ServiceCount; ++i) {
                ExtRecords::TExtServiceInfo service;
                std::memset(&service, 0, sizeof service);
                service.Size = sizeof service;
                if (m.Extension.GetServiceInfo(i, &service) == 0) {
                    m.Services.push_back(FixedText::ReadZ(service.Name));
                    m.ServiceGuids.push_back(Guid::FromBytes(service.Guid));
                }
            }
            break;
        }
        }
        if (m.Initialised)
            FStarted.push_back(&m);
        if (rc == 0) {
            m.Running = true;
            m.State = "running";
        } else {
            m.State = "failed: code " + std::to_string(rc);
            report("module " + m.Module.Instance + ": start failed with code " + std::to_string(rc));
        }
    }
}

void TModuleHost::Stop()
{
    for (auto it = FStarted.rbegin(); it != FStarted.rend(); ++it) {
        TModuleInstance& m = **it;
        switch (m.Module.Kind) {
        case Project::TModuleKind::Agent:
            m.Agent.StopAgent();
            m.Agent.DoneAgent();
            break;
        case Project::TModuleKind::Driver:
            m.Driver.StopDeviceDrv();
            m.Driver.DoneDeviceDrv();
            break;
        case Project::TModuleKind::Extension:
            PLINSApi::Unregister(m.Handle);
            m.Extension.FreeLibrary();
            break;
        }
        m.Running = false;
        m.Initialised = false;
        m.State = "stopped";
    }
    FStarted.clear();
    Unload();
}

void TModuleHost::Unload()
{
    for (auto& m : FModules) {
        if (m->Handle)
            dlclose(m->Handle);
        m->Handle = nullptr;
    }
    FModules.clear();
}

const TModuleInstance* TModuleHost::ById(int32_t id) const
{
    for (const auto& m : FModules)
        if (m->Id == id)
            return m.get();
    return nullptr;
}

bool TModuleHost::RunService(const std::string& instance, int32_t index, const std::string& params, uint32_t owner,
                             int32_t* result, std::string* error)
{
    for (auto& m : FModules) {
        if (m->Module.Instance != instance)
            continue;
        if (m->Module.Kind != Project::TModuleKind::Extension || !m->Initialised) {
            *error = "module " + instance + " is not a running extension library";
            return false;
        }
        if (!m->Extension.RunService) {
            *error = "module " + instance + " runs no services";
            return false;
        }
        if (index < 0 || static_cast<size_t>(index) >= m->ServiceGuids.size()) {
            *error = "module " + instance + " has no service " + std::to_string(index);
            return false;
        }
        const std::string text = Cp1251::FromUtf8(params);
        *result = m->Extension.RunService(owner, m->ServiceGuids[static_cast<size_t>(index)], text.c_str());
        return true;
    }
    *error = "no module " + instance;
    return false;
}

bool TModuleHost::WriteToDriver(const std::string& instance, int32_t tagId, float value, int32_t* result, std::string* error)
{
    for (auto& m : FModules) {
        if (m->Module.Instance != instance)
            continue;
        if (m->Module.Kind != Project::TModuleKind::Driver || !m->Initialised) {
            *error = "module " + instance + " is not a running driver";
            return false;
        }
        auto block = std::make_unique<TTagValueBlock>();
        std::memset(block.get(), 0, sizeof(TTagValueBlock));
        block->ModuleId = m->Id;
        block->Count = 1;
        const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now());
        CoreRecords::TTagValueEntry& entry = block->Entries[0];
        entry.Id = tagId;
        entry.Value = value;
        entry.OldValue = value;
        entry.Time = stamp.Time;
        entry.Date = stamp.Date;
        *result = m->Driver.WriteDataDrv(block.get(), 1);
        return true;
    }
    *error = "no module " + instance;
    return false;
}

}  // namespace ModuleHost
