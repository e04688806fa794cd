#include "host/ModuleHost.h"

#include <dlfcn.h>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/LLApi.h"
#include "core/PLINSApi.h"
#include "platform/format/DateTime.h"
#include "platform/ipc/Process.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace ModuleHost {

namespace {

// More services than this in a library's record is taken for a broken record.
constexpr int32_t kMaxServices = 256;
// The buffer a setup dialog writes the new parameter text into: parameter texts travel in
// fields of 4097 bytes; the rest is room for a library that writes past that.
constexpr size_t kSettingBufferBytes = 65536;

const char* KindText(Project::TModuleKind kind)
{
    switch (kind) {
    case Project::TModuleKind::Agent:
        return "agent";
    case Project::TModuleKind::Driver:
        return "driver";
    case Project::TModuleKind::Extension:
        return "extension";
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

template <typename F>
void Optional(void* handle, const char* name, F& target)
{
    target = reinterpret_cast<F>(dlsym(handle, name));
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

// True when the library's record names service index; false with the reason in error.
bool HasService(const TModuleInstance& m, int32_t index, std::string* error)
{
    if (index >= 0 && static_cast<size_t>(index) < m.ServiceGuids.size())
        return true;
    *error = "module " + m.Module.Instance + " has no service " + std::to_string(index);
    return false;
}

}  // namespace

void JournalHostItem(int32_t code, const std::string& text)
{
    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    FixedText::WriteZ(item.Source, kHostJournalSource);
    // The record holds 100 characters of text: a longer text is cut.
    FixedText::WriteZ(item.Text, text);
    item.Code = code;
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now());
    item.Time = stamp.Time;
    item.Date = stamp.Date;
    LLAddLogItem(-1, item);
}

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
            *error =
                "module " + module.Instance + ": cannot load " + m->LibraryPath + ": " + (why ? why : "unknown error");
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
            Optional(m->Handle, "OUTAgentSetup", m->Agent.Setup);
            Optional(m->Handle, "OUTAgentShowState", m->Agent.ShowState);
            Optional(m->Handle, "OUTAboutAgent", m->Agent.About);
            Optional(m->Handle, "OUTGetAgentErrorDescription", m->Agent.ErrorDescription);
            break;
        case Project::TModuleKind::Driver:
            Resolve(m->Handle, "DLMGetDeviceInfo", m->Driver.GetDeviceInfo, missing);
            Resolve(m->Handle, "DLMInitDeviceDrv", m->Driver.InitDeviceDrv, missing);
            Resolve(m->Handle, "DLMRunDeviceDrv", m->Driver.RunDeviceDrv, missing);
            Resolve(m->Handle, "DLMStopDeviceDrv", m->Driver.StopDeviceDrv, missing);
            Resolve(m->Handle, "DLMDoneDeviceDrv", m->Driver.DoneDeviceDrv, missing);
            Resolve(m->Handle, "DLMWriteDataDrv", m->Driver.WriteDataDrv, missing);
            Optional(m->Handle, "DLMSetupDeviceDrv", m->Driver.Setup);
            Optional(m->Handle, "DLMShowState", m->Driver.ShowState);
            Optional(m->Handle, "DLMAbout", m->Driver.About);
            Optional(m->Handle, "DLMShowLogList", m->Driver.ShowLog);
            Optional(m->Handle, "DLMGetErrorStr", m->Driver.ErrorText);
            break;
        case Project::TModuleKind::Extension: {
            Resolve(m->Handle, "EXTGetLibraryInfo", m->Extension.GetLibraryInfo, missing);
            Resolve(m->Handle, "EXTGetServiceInfo", m->Extension.GetServiceInfo, missing);
            Resolve(m->Handle, "EXTInitLibrary", m->Extension.InitLibrary, missing);
            Resolve(m->Handle, "EXTFreeLibrary", m->Extension.FreeLibrary, missing);
            // Running services is optional: a library without it only lists them.
            Optional(m->Handle, "EXTRunService", m->Extension.RunService);
            Optional(m->Handle, "EXTServiceSetting", m->Extension.ServiceSetting);
            Optional(m->Handle, "EXTSetupLibrary", m->Extension.Setup);
            Optional(m->Handle, "EXTAboutLibrary", m->Extension.About);
            Optional(m->Handle, "EXTGetErrorDescription", m->Extension.ErrorDescription);
            break;
        }
        }
        if (!missing.empty()) {
            std::string list;
            for (const std::string& name : missing)
                list += (list.empty() ? "" : ", ") + name;
            *error = "module " + module.Instance + ": " + m->LibraryPath + " is not a module of kind " +
                     KindText(module.Kind) + ": missing export " + list;
            FModules.push_back(std::move(m));
            Unload();
            return false;
        }
        m->State = "loaded";
        FModules.push_back(std::move(m));
    }
    return true;
}

void TModuleHost::NoteJournalItem(const std::string& source, int32_t code, const std::string& text)
{
    if (code >= 0 || source == kHostJournalSource || !FStarting.load() || std::this_thread::get_id() != FStartThread)
        return;
    FStartFailure = std::string(FStartExport) + ": код " + std::to_string(code) + " (" + text + ")";
}

void TModuleHost::Start(uint32_t hostWindow, int32_t valueMessage, void (*report)(const std::string&))
{
    FHostWindow = hostWindow;
    FStartThread = std::this_thread::get_id();
    for (auto& owned : FModules) {
        TModuleInstance& m = *owned;
        int32_t rc = 0;
        const char* failed = "";
        FStartFailure.clear();
        FStarting = &m;
        switch (m.Module.Kind) {
        case Project::TModuleKind::Agent: {
            HostRecords::TAgentInfo info;
            std::memset(&info, 0, sizeof info);
            m.Agent.GetAgentInfo(&info);
            m.Description = FixedText::ReadZ(info.Description);
            failed = FStartExport = "OUTInitAgent";
            rc = m.Agent.InitAgent(MakeInitInfo(m, hostWindow, valueMessage));
            if (rc == 0) {
                m.Initialised = true;
                failed = FStartExport = "OUTRunAgent";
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
            m.DeviceGuid = Guid::FromBytes(info.Guid);
            failed = FStartExport = "DLMInitDeviceDrv";
            rc = m.Driver.InitDeviceDrv(MakeInitInfo(m, hostWindow, valueMessage));
            if (rc == 0) {
                m.Initialised = true;
                // The routing prefixes are known once the driver has bound the tags.
                std::memset(&info, 0, sizeof info);
                if (m.Driver.GetDeviceInfo(&info) == 0)
                    m.Prefixes = FixedText::ReadZ(info.Prefixes);
                failed = FStartExport = "DLMRunDeviceDrv";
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
            failed = FStartExport = "EXTInitLibrary";
            rc = InitExtension(m, true);
            // The services can be described only after the library is initialised.
            for (int32_t i = 0; m.Initialised && i < info.ServiceCount && i < kMaxServices; ++i) {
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
        FStarting = nullptr;
        if (m.Initialised)
            FStarted.push_back(&m);
        if (rc == 0 && !FStartFailure.empty()) {
            // It runs, but not as configured (an agent that cannot listen serves nobody).
            m.Running = true;
            m.State = "running with errors";
            m.LastError = DateTime::FormatDateTime("hh:nn:ss", DateTime::Now()) + " " + FStartFailure;
            report("module " + m.Module.Instance + ": " + m.LastError);
        } else if (rc == 0) {
            m.Running = true;
            m.State = "running";
        } else {
            m.State = std::string("failed: ") + failed + " answered " + std::to_string(rc);
            NoteResult(m, failed, rc);
            report("module " + m.Module.Instance + ": " + m.LastError);
        }
    }
}

int32_t TModuleHost::InitExtension(TModuleInstance& m, bool runMode)
{
    ExtRecords::TExtInitInfo init;
    std::memset(&init, 0, sizeof init);
    init.Size = sizeof init;
    init.HostWindow = FHostWindow;
    FixedText::WriteZ(init.ProductFolder, sizeof init.ProductFolder, m.Module.Folder);
    init.RunMode = runMode ? 1 : 0;
    const int32_t rc = m.Extension.InitLibrary(init);
    m.Initialised = rc == 0;
    if (m.Initialised && runMode)
        PLINSApi::RegisterLoaded(m.Handle);
    return rc;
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
            if (m.Initialised)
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

TModuleInstance* TModuleHost::ByName(const std::string& instance)
{
    for (auto& m : FModules)
        if (m->Module.Instance == instance)
            return m.get();
    return nullptr;
}

TModuleInstance* TModuleHost::Named(const std::string& instance, std::string* error)
{
    TModuleInstance* m = ByName(instance);
    if (!m)
        *error = "no module " + instance;
    return m;
}

TModuleInstance* TModuleHost::RunningExtension(const std::string& instance, std::string* error)
{
    TModuleInstance* m = Named(instance, error);
    if (m && (m->Module.Kind != Project::TModuleKind::Extension || !m->Initialised)) {
        *error = "module " + instance + " is not a running extension library";
        return nullptr;
    }
    return m;
}

const TModuleInstance* TModuleHost::DriverOfAddress(const std::string& address) const
{
    const size_t colon = address.find(':');
    const std::string prefix = StrUtils::AnsiUpperCase(StrUtils::Trim(address.substr(0, colon)));
    if (prefix.empty())
        return nullptr;
    for (const auto& m : FModules) {
        if (m->Module.Kind != Project::TModuleKind::Driver)
            continue;
        // The list is the upper-cased prefixes, each followed by ":".
        const std::string list = StrUtils::AnsiUpperCase(m->Prefixes);
        size_t start = 0;
        while (start < list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            if (StrUtils::Trim(list.substr(start, end - start)) == prefix)
                return m.get();
            start = end + 1;
        }
    }
    return nullptr;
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
    TModuleInstance* m = RunningExtension(instance, error);
    if (!m)
        return false;
    if (!m->Extension.RunService) {
        *error = "module " + instance + " runs no services";
        return false;
    }
    if (!HasService(*m, index, error))
        return false;
    const std::string text = Cp1251::FromUtf8(params);
    *result = m->Extension.RunService(owner, m->ServiceGuids[static_cast<size_t>(index)], text.c_str());
    // A cancel by the operator is no failure of the library.
    if (*result != kExtCancelled)
        NoteResult(*m, "EXTRunService", *result);
    return true;
}

bool TModuleHost::WriteToDriver(const std::string& instance, int32_t tagId, float value, float oldValue,
                                int32_t* result, std::string* error)
{
    TModuleInstance* m = Named(instance, error);
    if (!m)
        return false;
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
    // The value the tag goes back to when the write fails: the one it has now, not the new one.
    entry.OldValue = oldValue;
    entry.Time = stamp.Time;
    entry.Date = stamp.Date;
    *result = m->Driver.WriteDataDrv(block.get(), 1);
    NoteResult(*m, "DLMWriteDataDrv", *result);
    return true;
}

std::string TModuleHost::ErrorText(const TModuleInstance& m, int32_t code)
{
    char text[512];
    std::memset(text, 0, sizeof text);
    // The texts are written with room to spare: a module may count the size without the zero.
    const int32_t size = static_cast<int32_t>(sizeof text) - 2;
    switch (m.Module.Kind) {
    case Project::TModuleKind::Agent:
        if (!m.Agent.ErrorDescription || m.Agent.ErrorDescription(code, text, size) != 0)
            return {};
        break;
    case Project::TModuleKind::Driver:
        // 1 with a text (0 from a driver that gives no texts).
        if (!m.Driver.ErrorText || m.Driver.ErrorText(code, text, size) == 0)
            return {};
        break;
    case Project::TModuleKind::Extension:
        if (!m.Extension.ErrorDescription || m.Extension.ErrorDescription(code, text, size) != 0)
            return {};
        break;
    }
    return FixedText::ReadZ(text, sizeof text);
}

void TModuleHost::NoteResult(TModuleInstance& m, const char* exportName, int32_t code)
{
    if (code >= 0)
        return;
    const std::string text = ErrorText(m, code);
    m.LastError = DateTime::FormatDateTime("hh:nn:ss", DateTime::Now()) + " " + exportName + ": код " +
                  std::to_string(code) + (text.empty() ? "" : " (" + text + ")");
}

std::vector<TDialog> TModuleHost::Dialogs(const TModuleInstance& m)
{
    std::vector<TDialog> dialogs;
    switch (m.Module.Kind) {
    case Project::TModuleKind::Agent:
        if (m.Agent.Setup)
            dialogs.push_back(TDialog::Setup);
        if (m.Agent.ShowState)
            dialogs.push_back(TDialog::State);
        if (m.Agent.About)
            dialogs.push_back(TDialog::About);
        break;
    case Project::TModuleKind::Driver:
        if (m.Driver.Setup)
            dialogs.push_back(TDialog::Setup);
        if (m.Driver.ShowState)
            dialogs.push_back(TDialog::State);
        if (m.Driver.ShowLog)
            dialogs.push_back(TDialog::Log);
        if (m.Driver.About)
            dialogs.push_back(TDialog::About);
        break;
    case Project::TModuleKind::Extension:
        if (m.Extension.Setup)
            dialogs.push_back(TDialog::Setup);
        if (m.Extension.About)
            dialogs.push_back(TDialog::About);
        break;
    }
    return dialogs;
}

const char* TModuleHost::DialogName(TDialog dialog)
{
    switch (dialog) {
    case TDialog::Setup:
        return "Настройка…";
    case TDialog::State:
        return "Состояние…";
    case TDialog::Log:
        return "Журнал модуля…";
    case TDialog::About:
        return "О модуле…";
    }
    return "?";
}

bool TModuleHost::ShowDialog(const std::string& instance, TDialog dialog, uint32_t owner, std::string* outcome,
                             std::string* error)
{
    // The window's own call: its messages are the window's Russian.
    TModuleInstance* m = ByName(instance);
    if (!m) {
        *error = "нет модуля " + instance;
        return false;
    }
    const std::vector<TDialog> offered = Dialogs(*m);
    if (std::find(offered.begin(), offered.end(), dialog) == offered.end()) {
        *error = "у модуля " + instance + " нет диалога «" + DialogName(dialog) + "»";
        return false;
    }
    // What each export answers: a result code, a Boolean or nothing.
    auto code = [&](const char* name, int32_t rc, int32_t cancelled) {
        if (rc == 0)
            *outcome = "готово";
        else if (rc == cancelled)
            *outcome = "отменено (код " + std::to_string(rc) + ")";
        else {
            NoteResult(*m, name, rc);
            const std::string text = ErrorText(*m, rc);
            *outcome = "код " + std::to_string(rc) + (text.empty() ? "" : ": " + text);
        }
    };
    switch (m->Module.Kind) {
    case Project::TModuleKind::Agent:
        if (dialog == TDialog::Setup)
            code("OUTAgentSetup", m->Agent.Setup(owner), -6);
        else if (dialog == TDialog::State)
            code("OUTAgentShowState", m->Agent.ShowState(owner), 0);
        else
            code("OUTAboutAgent", m->Agent.About(owner), 0);
        break;
    case Project::TModuleKind::Driver:
        if (dialog == TDialog::Setup)
            *outcome = m->Driver.Setup(owner) ? "настройки подтверждены" : "отменено";
        else if (dialog == TDialog::State)
            code("DLMShowState", m->Driver.ShowState(owner), 0);
        else if (dialog == TDialog::Log) {
            m->Driver.ShowLog(owner);
            *outcome = "готово";
        } else {
            m->Driver.About(owner);
            *outcome = "готово";
        }
        break;
    case Project::TModuleKind::Extension:
        // An initialised extension library answers -5 here: it has no settings of its own
        // (the settings are its services').
        if (dialog == TDialog::Setup) {
            const int32_t rc = m->Extension.Setup(owner);
            if (rc == kExtCancelled)
                *outcome = "у библиотеки нет собственных настроек (код " + std::to_string(rc) +
                           "); настраиваются её сервисы: «Настройка сервиса…» на странице «Сервисы»";
            else
                code("EXTSetupLibrary", rc, kExtCancelled);
        } else
            code("EXTAboutLibrary", m->Extension.About(owner), 0);
        break;
    }
    return true;
}

bool TModuleHost::EditServiceSetting(const std::string& instance, int32_t index, uint32_t owner, std::string* params,
                                     int32_t* result, std::string* error)
{
    // The window's own call: its messages are the window's Russian.
    TModuleInstance* m = ByName(instance);
    if (!m || m->Module.Kind != Project::TModuleKind::Extension || !m->Initialised) {
        *error = "библиотека расширения " + instance + " не запущена";
        return false;
    }
    if (!m->Extension.ServiceSetting) {
        *error = "у модуля " + instance + " нет настроек сервисов";
        return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= m->ServiceGuids.size()) {
        *error = "у модуля " + instance + " нет сервиса " + std::to_string(index);
        return false;
    }
    const std::string bytes = Cp1251::FromUtf8(*params);
    if (bytes.size() >= kSettingBufferBytes) {
        *error = "текст параметров длиннее " + std::to_string(kSettingBufferBytes - 1) + " байт";
        return false;
    }
    // The library takes settings in design mode only: it is initialised anew in that mode
    // for the dialog and in run mode again afterwards.
    JournalHostItem(0, "модуль " + instance + ": режим разработки для настройки сервиса");
    PLINSApi::Unregister(m->Handle);
    m->Extension.FreeLibrary();
    int32_t rc = InitExtension(*m, false);
    if (rc == 0) {
        std::vector<char> buffer(kSettingBufferBytes, '\0');
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        *result = m->Extension.ServiceSetting(owner, m->ServiceGuids[static_cast<size_t>(index)], buffer.data());
        if (*result == 0)
            *params = Cp1251::ToUtf8(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
        else if (*result != kExtCancelled)
            NoteResult(*m, "EXTServiceSetting", *result);
        m->Extension.FreeLibrary();
    } else {
        NoteResult(*m, "EXTInitLibrary", rc);
        *result = rc;
    }
    rc = InitExtension(*m, true);
    if (rc != 0) {
        NoteResult(*m, "EXTInitLibrary", rc);
        m->Running = false;
        m->State = "failed: EXTInitLibrary answered " + std::to_string(rc);
        FStarted.erase(std::remove(FStarted.begin(), FStarted.end(), m), FStarted.end());
        JournalHostItem(rc, "модуль " + instance + ": не удалось вернуть режим исполнения");
    }
    return true;
}

}  // namespace ModuleHost
