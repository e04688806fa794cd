#include "agent/MBusAgent.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

#include "agent/MBusBuffer.h"
#include "agent/MBusComm.h"
#include "agent/MBusConf.h"
#include "agent/MBusData.h"
#include "agent/MBusExtend.h"
#include "agent/MBusExtendEditor.h"
#include "agent/MBusSetup.h"
#include "agent/MBusStat.h"
#include "agent/MBusThrd.h"
#include "agent/MBusVars.h"
#include "agent/MBus_Err.h"
#include "core/Project.h"
#include "kit/base/ExportGuard.h"
#include "kit/dialogs/AboutBox.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/text/StrUtils.h"
#include "platform/win/Window.h"

namespace {

constexpr const char* kGuid = "{8C235935-F7D2-42EC-8AD1-FCA222C377E8}";
constexpr const char* kDescription = "Агент протокола MODBUS-TCP (Slave) Версия 4.1";
constexpr uint32_t kStopWaitMs = 10000;

// The module's state, one per loaded library.
struct TAgentState {
    HostRecords::TDlmInitInfo Init{};
    std::string Folder;  // UTF-8, with a trailing '/'
    std::unique_ptr<MBus_Err::TMODBUSErrorClass> Errors;
    std::unique_ptr<MBusVars::TAGENTVariableList> Map;
    MBusExtend::TAdditionalDriverProc Extend;
    std::unique_ptr<MBusBuffer::TReceivedBuffer> Buffer;
    std::unique_ptr<MBusThrd::TAgentThread> Thread;
    bool Stopped = false;
};

TAgentState& State()
{
    static TAgentState state;
    return state;
}

// Everything that the buffer and the thread hold is freed by Done, so an agent counts
// as initialised as long as its buffer exists.
bool Initialised()
{
    return State().Buffer != nullptr;
}

// The engine's view of the module: current settings, reports, accepted writes.
class TEngineHost : public MBusData::TEngineHost {
public:
    // The module's settings may change under the engine (the setup dialog), so they are
    // compared at every request; they are copied, with their texts, only when they did.
    const MBusData::TEngineSettings& GetSettings() const override
    {
        const MBusConf::TAgentSettings& s = MBusConf::AgentSettings();
        MBusData::TEngineSettings& e = FSettings;
        if (e.Address != s.StationAddress || e.IgnoreAddress != s.IgnoreAddress ||
            e.StrictAddressCheck != s.StrictAddressCheck || e.DefaultValue != s.DefaultValue ||
            e.DeviceName != s.DeviceName || e.Manufacturer != s.Manufacturer) {
            e.Address = s.StationAddress;
            e.IgnoreAddress = s.IgnoreAddress;
            e.DeviceName = s.DeviceName;
            e.Manufacturer = s.Manufacturer;
            e.StrictAddressCheck = s.StrictAddressCheck;
            e.DefaultValue = s.DefaultValue;
        }
        return e;
    }
    void ReportError(int32_t code, const std::string& text) override
    {
        TAgentState& st = State();
        if (!st.Errors)
            return;
        if (text.empty())
            st.Errors->ReportError(code);
        else
            st.Errors->ReportMessage(code, text);
    }
    void HandOverWrites(MBusVars::TVarBufferClass& pairs) override
    {
        TAgentState& st = State();
        if (st.Buffer && st.Map)
            st.Buffer->AddFromVarBuffer(*st.Map, pairs);
        else
            pairs.Clear();
    }

private:
    mutable MBusData::TEngineSettings FSettings;
};

TEngineHost& EngineHost()
{
    static TEngineHost host;
    return host;
}

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// A zero-terminated 1251 folder text of at most 255 characters, as UTF-8.
std::string FolderArgument(const char* text)
{
    if (!text)
        return {};
    return Cp1251::ToUtf8(std::string(text, strnlen(text, 255)));
}

// "Debugger\Pelistor.log" of the project folder; empty when there is no project.
std::string LogFilePath()
{
    return Project::ResolvePath("Debugger\\Pelistor.log").value_or("");
}

int32_t Init(const HostRecords::TDlmInitInfo& info)
{
    TAgentState& st = State();
    if (Initialised())
        return -3;
    st.Init = info;
    st.Folder = WithSeparator(FixedText::ReadZ(info.Folder));
    st.Stopped = false;

    MBusConf::LoadAgentSettings(st.Folder + "Pelistor.ini");

    st.Errors = std::make_unique<MBus_Err::TMODBUSErrorClass>(LogFilePath());
    st.Errors->SourceName = MBus_Err::kSourceName;
    st.Errors->LogEnabled = MBusConf::LogEnabled();
    st.Errors->LogFileEnabled = MBusConf::LogFileEnabled();

    st.Extend.SetVariableList(nullptr);
    st.Map = std::make_unique<MBusVars::TAGENTVariableList>();
    if (!st.Map->LoadFromProject())
        st.Errors->ReportError(-2);
    st.Extend.SetVariableList(st.Map.get());

    const std::string edd = st.Folder + "Pelistor.edd";
    if (std::filesystem::exists(edd)) {
        st.Extend.Clear();
        if (!st.Extend.LoadFromFile(edd))
            st.Errors->ReportError(-13);
    }

    if (info.ConfigOnly != 0)
        return 0;

    MBusData::MapKernelBlock();
    st.Buffer = std::make_unique<MBusBuffer::TReceivedBuffer>(info.HostWindow, info.MessageNumber, info.ModuleId);
    auto connection =
        std::make_unique<MBusComm::TTCPConnection>(&EngineHost(), st.Map.get(), &st.Extend, st.Errors.get());
    connection->SetStopCheck([] { return State().Stopped; });
    connection->SetStateWindow([] { return MBusStat::StateWindowHandle(); });
    st.Thread = std::make_unique<MBusThrd::TAgentThread>(std::move(connection), st.Buffer.get(), st.Errors.get());
    st.Thread->Start(MBusConf::AgentSettings());
    return 0;
}

// Ends the thread: it may be inside a send to the host window, which this thread serves.
void EndThread(uint32_t timeoutMs)
{
    TAgentState& st = State();
    if (!st.Thread)
        return;
    st.Thread->Terminate();
    Win::WaitProcessing([] { return MBusThrd::GetRunningAgentThreads() == 0; }, timeoutMs);
}

int32_t Done()
{
    TAgentState& st = State();
    if (!Initialised())
        return -4;
    EndThread(Win::INFINITE);
    st.Thread.reset();
    MBusData::UnmapKernelBlock();
    std::memset(&st.Init, 0, sizeof st.Init);
    st.Buffer.reset();
    st.Errors.reset();
    return 0;
}

int32_t Stop()
{
    TAgentState& st = State();
    if (!Initialised())
        return -4;
    st.Stopped = true;
    EndThread(kStopWaitMs);
    st.Thread->Shutdown();
    return 0;
}

bool CopyIfPresent(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!std::filesystem::exists(from, ec))
        return true;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

extern "C" {

KOV_EXPORT int32_t OUTGetAgentInfo(HostRecords::TAgentInfo* info)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        if (!info)
            return -5;
        std::memset(info, 0, sizeof *info);
        Guid::ToBytes(*Guid::FromString(kGuid), info->Guid);
        FixedText::WriteZ(info->Description, kDescription);
        info->HostValues[0] = -1;
        info->HostValues[1] = -1;
        info->HostValues[2] = -1;
        info->HostValues[3] = 0;
        info->HostValues[4] = 0;
        info->HostValues[5] = 500;
        return 0;
    });
}

KOV_EXPORT int32_t OUTInitAgent(HostRecords::TDlmInitInfo info)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t { return Init(info); });
}

KOV_EXPORT int32_t OUTDoneAgent()
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t { return Done(); });
}

KOV_EXPORT int32_t OUTRunAgent()
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        State().Stopped = false;
        if (!Initialised())
            return -4;
        State().Thread->Resume();
        return 0;
    });
}

KOV_EXPORT int32_t OUTStopAgent()
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t { return Stop(); });
}

KOV_EXPORT int32_t OUTAgentTimer(int32_t)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t { return Initialised() ? 0 : -4; });
}

KOV_EXPORT int32_t OUTAgentWriteData(void*, int32_t)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t { return Initialised() ? 0 : -4; });
}

KOV_EXPORT int32_t OUTAgentReadData(void* buffer, int32_t size)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        if (!Initialised())
            return -4;
        if (!buffer || size <= 0)
            return -5;
        std::memset(buffer, 0, static_cast<size_t>(size));
        return 0;
    });
}

// Shown over its owner window. Without a display nobody could confirm it: it answers as
// cancelled.
KOV_EXPORT int32_t OUTAgentSetup(uint32_t owner)
{
    return ExportGuard::Guarded<int32_t>(0, [&]() -> int32_t {
        TAgentState& st = State();
        if (st.Folder.empty())
            return -4;
        if (!MBusSetup::CanShowDialogs())
            return -6;
        // "Дополнительно..." edits a copy of the extended configuration in the editor.
        return MBusSetup::AgentSetup(OwnerWindow::Resolve(owner), st.Folder, st.Map.get(), st.Extend,
                                     [](QWidget* parent, MBusExtend::TAdditionalDriverProc& copy) {
                                         MBusExtendEditor::ExecuteExtDataEditor(parent, copy);
                                     });
    });
}

KOV_EXPORT int32_t OUTAgentShowState(uint32_t ownerWindow)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        MBusStat::ShowAgentStateWindow(ownerWindow, State().Map.get());
        return 0;
    });
}

KOV_EXPORT int32_t OUTAgentShowLogs(int32_t)
{
    return 0;
}

// Shown over its owner window, and only where someone can close it.
KOV_EXPORT int32_t OUTAboutAgent(uint32_t owner)
{
    return ExportGuard::Guarded<int32_t>(0, [&]() -> int32_t {
        if (MBusSetup::CanShowDialogs())
            AboutBox::ShowAboutBox(OwnerWindow::Resolve(owner), "Об агенте MODBUS-TCP",
                                   std::string(kDescription) + "\r\n" + AboutBox::kMakerNotice);
        return 0;
    });
}

KOV_EXPORT int32_t OUTGetAgentErrorDescription(int32_t code, char* text, int32_t size)
{
    return ExportGuard::Guarded<int32_t>(-1, [&]() -> int32_t {
        TAgentState& st = State();
        if (!st.Errors)
            return -4;
        if (!text || size < 0)
            return -5;
        const std::string bytes = Cp1251::FromUtf8(st.Errors->GetErrorText(code, 0));
        const size_t n = std::min(bytes.size(), static_cast<size_t>(size));
        std::memcpy(text, bytes.data(), n);
        text[n] = '\0';
        return 0;
    });
}

KOV_EXPORT int32_t OUTInstallDriver(uint32_t, const char* sourceFolder, const char* targetFolder)
{
    return ExportGuard::Guarded<int32_t>(0, [&]() -> int32_t {
        const std::string source = WithSeparator(FolderArgument(sourceFolder));
        const std::string target = WithSeparator(FolderArgument(targetFolder));
        if (source.empty() || target.empty())
            return 0;
        // Installing into the folder the files come from copies nothing.
        if (StrUtils::AnsiUpperCase(source) == StrUtils::AnsiUpperCase(target))
            return 1;
        bool ok = CopyIfPresent(source + "Pelistor.rtf", target + "Pelistor.rtf");
        ok = CopyIfPresent(source + "Pelistor.cnf", target + "Pelistor.ini") && ok;
        ok = CopyIfPresent(source + "Pelistor.edd", target + "Pelistor.edd") && ok;
        return ok ? 1 : 0;
    });
}

KOV_EXPORT int32_t OUTRemoveDriver(uint32_t, const char* folder)
{
    return ExportGuard::Guarded<int32_t>(0, [&]() -> int32_t {
        const std::string dir = WithSeparator(FolderArgument(folder));
        if (dir.empty())
            return 1;
        std::error_code ec;
        for (const char* name : {"Pelistor.rtf", "Pelistor.ini", "Pelistor.edd"})
            std::filesystem::remove(dir + name, ec);
        return 1;
    });
}
}
