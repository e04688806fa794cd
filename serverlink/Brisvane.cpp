#include "serverlink/Brisvane.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "kit/base/ExportGuard.h"
#include "kit/base/ProjectFolder.h"
#include "kit/dialogs/AboutBox.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/text/StrUtils.h"
#include "platform/win/Window.h"
#include "serverlink/KVTR_BaseClasses.h"
#include "serverlink/KVTR_Communication.h"
#include "serverlink/KVTR_Settings.h"
#include "serverlink/KVTR_Setup.h"
#include "serverlink/KVTR_Terminal.h"

namespace {

using namespace KVTR_BaseClasses;
using KVTR_Communication::TDriverTread;
using KVTR_Communication::TServer;

constexpr const char* kGuid = "{BD93B4D0-7824-4D3B-830A-054FC52D8188}";
constexpr const char* kDescription = "Соединение с сервером Kovaltrima. Версия 1.0";

constexpr int32_t kErrReinit = -9;
constexpr int32_t kErrNotInit = -10;
constexpr int32_t kErrRestart = -11;
constexpr int32_t kErrNotRunning = -12;
constexpr int32_t kErrBadArgs = -13;
constexpr int32_t kErrNotSupported = -14;

struct TDriverState {
    HostRecords::TDlmInitInfo Init{};
    std::unique_ptr<TFailureManagerClass> Errors;
    std::unique_ptr<TProjectVariableList> Map;
    std::unique_ptr<TCommandsBuffer> Commands;
    std::unique_ptr<TKernelBuffer> Kernel;
    std::unique_ptr<TServer> Server;
    std::unique_ptr<TDriverTread> Thread;
    KVTR_Settings::TModuleSwitches Switches;
    std::string Prefixes = "SERVER";
    std::string SettingsPath;
    bool Running = false;
};

TDriverState& State()
{
    static TDriverState state;
    return state;
}

bool Initialised()
{
    return State().Errors && State().Server;
}

std::string FolderArgument(const char* text)
{
    if (!text)
        return {};
    return Cp1251::ToUtf8(std::string(text, strnlen(text, 4096)));
}

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// "Debugger\Brisvane.log" of the project folder; empty when there is no project.
std::string LogFilePath()
{
    const std::string folder = ProjectFolder::GetProjectFolder();
    if (folder.empty())
        return {};
    return Project::ResolveIn(folder, "Debugger\\Brisvane.log").value_or("");
}

// Ends the poll thread. The host's messages are served meanwhile, so the thread's
// SendMessage calls (value block, terminal) complete; every blocking call of the thread
// is bounded by its time-out, so the wait ends.
void EndThread(TDriverState& st)
{
    if (!st.Thread)
        return;
    KVTR_Communication::SetCurrentThread(nullptr);
    st.Thread->Stop();
    Win::WaitProcessing([] { return KVTR_Communication::RunningThreadCount() == 0; }, Win::INFINITE);
    st.Thread->Join();
    st.Thread->Finish();
    st.Thread.reset();
}

bool CopyIfPresent(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!std::filesystem::exists(from, ec))
        return true;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
}

bool TerminalSource(KVTR_Terminal::TTerminalState& out)
{
    KVTR_Communication::TTerminalState s;
    if (!KVTR_Communication::GetTerminalState(s))
        return false;
    out.Linked = s.Linked;
    out.CycleTime = s.CycleMs;
    out.ResponseTime = s.ResponseMs;
    out.Values = s.Values;
    out.PollLines = std::move(s.PollLines);
    out.CommandLines = std::move(s.CommandLines);
    return true;
}

}  // namespace

extern "C" {

KOV_EXPORT int32_t DLMGetDeviceInfo(HostRecords::TDlmDeviceInfo* info)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        if (!info)
            return 0;
        std::memset(info, 0, sizeof *info);
        Guid::ToBytes(*Guid::FromString(kGuid), info->Guid);
        FixedText::WriteZ(info->Description, kDescription);
        info->HostValues[0] = -1;
        info->HostValues[1] = -1;
        info->HostValues[2] = -1;
        info->HostValues[3] = 0;
        info->HostValues[4] = 100;
        info->HostValues[5] = 100;
        FixedText::WriteZ(info->Prefixes, State().Prefixes);
        return 0;
    });
}

KOV_EXPORT int32_t DLMInitDeviceDrv(HostRecords::TDlmInitInfo info)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        TDriverState& st = State();
        if (Initialised())
            return kErrReinit;
        st.Errors = std::make_unique<TFailureManagerClass>(LogFilePath(), 100);
        st.Init = info;
        st.Map = std::make_unique<TProjectVariableList>();
        st.Commands = std::make_unique<TCommandsBuffer>();
        st.Kernel =
            std::make_unique<TKernelBuffer>(info.HostWindow, info.MessageNumber, info.ModuleId, st.Errors.get());
        st.Server = std::make_unique<TServer>();
        std::string folder = FixedText::ReadZ(info.Folder);
        while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        st.SettingsPath = folder.empty() ? KVTR_Settings::kFileName : folder + "/" + KVTR_Settings::kFileName;
        KVTR_Settings::LoadFromIni(st.SettingsPath, st.Server->Settings, st.Switches);
        st.Errors->LogEnabled = st.Switches.CommonLogEnabled;
        st.Errors->LogFileEnabled = st.Switches.LogFileEnabled;
        st.Commands->Clear();
        std::string prefixes;
        st.Map->LoadFromProject(prefixes);
        st.Prefixes = prefixes;
        st.Server->Context = {st.Map.get(), st.Kernel.get(), st.Errors.get(), st.Commands.get()};
        st.Thread.reset();
        st.Running = false;
        return 0;
    });
}

KOV_EXPORT int32_t DLMDoneDeviceDrv()
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        TDriverState& st = State();
        if (!Initialised())
            return kErrNotInit;
        EndThread(st);
        st.Running = false;
        st.Kernel.reset();
        if (st.Map)
            st.Map->ClearAll();
        if (st.Commands)
            st.Commands->Clear();
        st.Map.reset();
        st.Commands.reset();
        st.Server.reset();
        st.Errors.reset();
        return 0;
    });
}

KOV_EXPORT int32_t DLMRunDeviceDrv()
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        TDriverState& st = State();
        if (!Initialised())
            return kErrNotInit;
        if (st.Running || st.Thread)
            return kErrRestart;
        KVTR_Communication::SetTerminalWindowFunction(&KVTR_Terminal::TerminalWindow);
        auto thread = std::make_unique<TDriverTread>(st.Server->Context);
        if (const int32_t rc = thread->Setup(*st.Server)) {
            thread->Finish();
            return rc;
        }
        st.Thread = std::move(thread);
        KVTR_Communication::SetCurrentThread(st.Thread.get());
        st.Running = true;
        st.Thread->Start();
        return 0;
    });
}

KOV_EXPORT int32_t DLMStopDeviceDrv()
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        TDriverState& st = State();
        if (!Initialised())
            return kErrNotInit;
        if (!st.Running)
            return kErrNotRunning;
        EndThread(st);
        st.Running = false;
        return 0;
    });
}

KOV_EXPORT int32_t DLMWriteDataDrv(HostRecords::TTagValueBlock* block, int32_t count)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        TDriverState& st = State();
        if (!Initialised() || !st.Commands)
            return kErrNotInit;
        if (!st.Running)
            return kErrNotRunning;
        if (!block || count <= 0)
            return kErrBadArgs;
        return st.Commands->AddCommands(*block, *st.Map, st.Errors.get()) ? 0 : kErrBadArgs;
    });
}

KOV_EXPORT int32_t DLMReadDataDrv(void*, int32_t)
{
    return kErrNotSupported;
}

KOV_EXPORT int32_t DLMSetupDeviceDrv(uint32_t owner)
{
    return ExportGuard::Guarded<int32_t>(0, [&]() -> int32_t {
        TDriverState& st = State();
        KVTR_Settings::TLinkSettings fallback;
        KVTR_Settings::TLinkSettings& settings = st.Server ? st.Server->Settings : fallback;
        std::vector<KVTR_Setup::TMapRow> rows;
        if (st.Map)
            for (int32_t i = 0; i < st.Map->Count; ++i) {
                const TProjectVariable* e = st.Map->Entry(i);
                rows.push_back({e->Address, e->Name, e->Scale, e->DataType});
            }
        return KVTR_Setup::ServerSetup(OwnerWindow::Resolve(owner), settings, st.Switches, rows, st.SettingsPath);
    });
}

KOV_EXPORT int32_t DLMShowState(uint32_t owner)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        KVTR_Terminal::ShowTerminalWindow(OwnerWindow::Resolve(owner), &TerminalSource);
        return 0;
    });
}

KOV_EXPORT void DLMAbout(uint32_t owner)
{
    ExportGuard::GuardedVoid([&] {
        AboutBox::ShowLibraryAbout(owner, "О драйвере", std::string(kDescription) + "\r\n" + AboutBox::kMakerNotice);
    });
}

KOV_EXPORT void DLMShowLogList(int32_t) {}

KOV_EXPORT int32_t DLMGetErrorStr(int32_t code, char* text, int32_t size)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        TDriverState& st = State();
        if (!st.Errors || !text)
            return 0;
        const std::string bytes = Cp1251::FromUtf8(st.Errors->GetErrorText(code, 0));
        if (static_cast<int64_t>(bytes.size()) >= size)
            return 0;
        std::memcpy(text, bytes.data(), bytes.size());
        text[bytes.size()] = '\0';
        return 1;
    });
}

KOV_EXPORT int32_t DLMInstallDriver(uint32_t, const char* sourceFolder, const char* targetFolder)
{
    return ExportGuard::Guarded<int32_t>(0, [&]() -> int32_t {
        const std::string source = WithSeparator(FolderArgument(sourceFolder));
        const std::string target = WithSeparator(FolderArgument(targetFolder));
        if (source.empty() || target.empty())
            return 1;
        for (const char* name : {"Brisvane.ini", "Brisvane.rtf"}) {
            const std::string from = source + name;
            const std::string to = target + name;
            if (StrUtils::AnsiLowerCase(from) != StrUtils::AnsiLowerCase(to))
                CopyIfPresent(from, to);
        }
        return 1;
    });
}

KOV_EXPORT int32_t DLMRemoveDriver(uint32_t, const char* folder)
{
    return ExportGuard::Guarded<int32_t>(0, [&]() -> int32_t {
        const std::string dir = WithSeparator(FolderArgument(folder));
        if (dir.empty())
            return 1;
        std::error_code ec;
        for (const char* name : {"Brisvane.ini", "Brisvane.rtf"})
            std::filesystem::remove(dir + name, ec);
        return 1;
    });
}
}
