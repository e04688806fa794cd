#include "drivers/master/VeltmarkDrv.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/LLApi.h"
#include "core/VLApi.h"
#include "drivers/master/VeltDialogs.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"

namespace VeltmarkDrv {

std::string CutPrefixList(const std::string& prefixes, size_t limit)
{
    if (prefixes.size() <= limit)
        return prefixes;
    const size_t colon = prefixes.rfind(':', limit - 1);
    return colon == std::string::npos ? std::string() : prefixes.substr(0, colon + 1);
}

std::string ResultText(int32_t code)
{
    switch (code) {
    case AlreadyInitialised:
    case NotInitialised:
    case BadArguments:
    case NotSupported:
        return DrvShared::TDriverErrorClass().CodeText(code, 0);
    case WriteNotTaken:
        return WriteNotTakenText;
    case ServerGone:
        return ServerGoneText;
    default:
        return {};
    }
}

TDriverModule::TDriverModule() : Driver(std::make_unique<VeltDriver::TVeltmarkDriver>()) {}

TDriverModule::~TDriverModule()
{
    if (Driver)
        Done();
}

void TDriverModule::Report(int32_t code, const std::string& text)
{
    if (Errors)
        Errors->ReportText(code, text);
}

void TDriverModule::Journal(int32_t code, const std::string& text)
{
    Report(code, "DLM::" + text);
    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    FixedText::WriteZ(item.Source, Driver ? Driver->BaseName() : std::string("Veltmark"));
    FixedText::WriteZ(item.Text, text);
    item.Code = code;
    LLAddLogItem(-1, item);
}

void TDriverModule::SetLinkStates(float value)
{
    if (!Block || !Block->Opened() || !Driver)
        return;
    DrvShared::TDeviceList& devices = Driver->Devices();
    for (int32_t d = 0; d < devices.Count; ++d) {
        const std::string name = StrUtils::Trim(devices.Device(d)->LinkStateName);
        if (!name.empty())
            Block->Dynamic.SetDynamicTagValue(name, true, value);
    }
}

bool TDriverModule::IsInitialized() const
{
    return Errors && Block && Driver && Tags && Commands && Values && Dynamic && Thread;
}

std::string TDriverModule::Folder() const
{
    std::string folder = FixedText::ReadZ(InitInfo.Folder);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string TDriverModule::ServerPath() const
{
    return Folder() + (Driver ? Driver->BaseName() : std::string("Veltmark")) + ".srv";
}

int32_t TDriverModule::GetDeviceInfo(HostRecords::TDlmDeviceInfo* info)
{
    if (!Driver)
        return NoDriver;
    if (!info)
        return BadArguments;
    Driver->RoutingPrefixes = CutPrefixList(Prefixes);
    Driver->GetDeviceInfo(*info);
    return ResultOk;
}

int32_t TDriverModule::Init(const HostRecords::TDlmInitInfo& info)
{
    if (!Driver)
        return NoDriver;
    ServerSlot = 0;
    if (IsInitialized())
        return AlreadyInitialised;
    // What an earlier configuration-only initialisation created is released first.
    Release();
    InitInfo = info;
    StopFlag = false;
    Attempted = false;
    AttemptCounter = 0;
    ServerUp = false;
    ServerLost = false;
    ServerHung = false;
    ServerChild.Reset();
    FailedCommands = 0;

    Errors = std::make_unique<DrvShared::TDriverErrorClass>();
    Errors->Enabled = true;
    DrvShared::SetErrorReporter(Errors.get());
    Driver->InitHook();
    Tags = std::make_unique<DrvVariables::TDRVVariableList>();
    Tags->Log = Errors.get();
    Commands = std::make_unique<DrvBuffers::TCommandsBuffer>();
    Values = std::make_unique<DrvBuffers::TReceivedBuffer>(info.HostWindow, info.MessageNumber, info.ModuleId);
    Values->Log = Errors.get();
    Dynamic = std::make_unique<DrvBuffers::TDynamicTagList>();

    ConfigPath = Folder() + Driver->ConfigFileName();

    const bool configOnly = info.ConfigOnly != 0;
    if (!Driver->LoadSpecificData(configOnly, ConfigPath))
        Report(0, "Ошибка инициализации специализированных данных.");
    if (!Driver->LoadConfig(ConfigPath)) {
        Driver->Devices().FreeAll();
        Report(0, "Конфигурационный файл не найден.");
    }
    Errors->Enabled = !Driver->Options.ErrorMngrDisabled;
    Tags->Empty();

    bool bound = false;
    if (Driver->SingleDevice()) {
        DrvShared::TDeviceList& devices = Driver->Devices();
        if (devices.Count == 0)
            devices.AddDefault();
        while (devices.Count > 1)
            devices.FreeAt(0);
        bound = DrvVariables::BindAllTags(*Tags, Prefixes);
    } else {
        bound = DrvVariables::BindTagsByPrefix(*Tags, Driver->Devices(), Prefixes);
    }
    if (!bound)
        Report(-3, "Устройству приписан пустой префикс или такого префикса нет в базе тегов.");

    if (configOnly)
        return ResultOk;

    // The descriptors are fetched before the block is made, so that the tag section is
    // sized for exactly the records it will hold: the server places the later sections
    // by that count.
    std::vector<CoreRecords::TVariableInfo> descriptors;
    descriptors.reserve(size_t(Tags->Count));
    for (int32_t i = 0; i < Tags->Count; ++i) {
        const DrvVariables::TDrvVariable* tag = Tags->Item(i);
        CoreRecords::TVariableInfo descriptor{};
        int32_t reserved = 0;
        if (VLGetVariableInfoById(tag->Id, &reserved, &descriptor) != 0) {
            Report(0, "DLM::Тег " + tag->Name + " не найден в базе тегов.");
            continue;
        }
        if (Driver->SingleDevice()) {
            std::memset(descriptor.Address, 0, sizeof descriptor.Address);
            FixedText::WriteZ(descriptor.Address, "KOVALTRIMA: DEVICE=1; ADDRESS=" + std::to_string(tag->Id));
        }
        descriptors.push_back(descriptor);
    }

    Block = std::make_unique<Intercom::TIntercomInterface>();
    // Without a block of its own (another host's driver holds the name) the module starts
    // no server: one would serve the other block.
    if (!Block->CreateBlock(Driver->BlockName(), int32_t(descriptors.size())))
        Journal(-1, "Блок обмена " + Driver->BlockName() +
                        " занят или не создан, сервер не запускается: " + Block->LastError());
    Values->Intercom = Block.get();

    HostRecords::TDlmDeviceInfo deviceInfo;
    GetDeviceInfo(&deviceInfo);
    Block->Info.SetDisplayName(FixedText::ReadZ(deviceInfo.Description));
    Block->Info.SetPrefixes(FixedText::ReadZ(deviceInfo.Prefixes));
    Block->Info.SetState(1);
    Block->Info.SetHostWindow(info.HostWindow);
    Block->Server.SetProcessId(0);
    Block->Server.SetWindow(0);
    Block->Server.SetRunFlag(0);
    for (Intercom::TTerminalClass& terminal : Block->Terminals) {
        terminal.SetSelectedDevice(-1);
        terminal.WriteText("");
    }
    for (const CoreRecords::TVariableInfo& descriptor : descriptors)
        Block->Tags.Append(descriptor);
    Values->NoteSeeds();

    if (Block->Opened()) {
        DrvShared::TDeviceList& devices = Driver->Devices();
        for (int32_t d = 0; d < devices.Count; ++d) {
            DrvShared::TDevicePropertyList& properties = devices.Device(d)->Properties();
            for (int32_t p = 0; p < properties.Count; ++p) {
                const DrvShared::TDevicePropertyItem* item = properties.Item(p);
                const std::string name = StrUtils::Trim(item->Value);
                if (item->Kind != DrvShared::pkTagName || name.empty())
                    continue;
                if (!Block->Dynamic.SetDynamicTagValue(name, false, 0))
                    Report(0, "Слишком много динамических тегов.");
            }
        }
    }
    Dynamic->BindDynamicTags(Block->Dynamic, Errors.get());

    Thread = std::make_unique<DrvThread::TDriverThread>(*this);
    return ResultOk;
}

void TDriverModule::Release()
{
    if (Tags)
        Tags->Empty();
    // The thread ends before anything it uses goes; it may be inside a SendMessage to the
    // host window, so this thread serves its messages while it waits.
    if (Thread) {
        StopFlag = true;
        Thread->Terminate();
        Win::WaitProcessing([this] { return RunningThreads.load() == 0; }, StopWaitMs);
        Thread->Join();
        Thread.reset();
    }
    Tags.reset();
    Commands.reset();
    Values.reset();
    Dynamic.reset();
    if (Driver && Errors && !Driver->FreeSpecificData())
        Report(0, "Ошибка деинициализации специализированных данных.");
    if (Errors) {
        if (DrvShared::ErrorReporter() == Errors.get())
            DrvShared::SetErrorReporter(nullptr);
        Errors.reset();
    }
    Block.reset();
}

int32_t TDriverModule::Done()
{
    if (!Driver)
        return NoDriver;
    int32_t result = ResultOk;
    // The release goes as far as it can; what stopped it is journalled.
    try {
        result = IsInitialized() ? ResultOk : NotInitialised;
        Release();
    } catch (const std::exception& error) {
        Journal(-1, std::string("DLMDoneDeviceDrv: ") + error.what());
    } catch (...) {
        Journal(-1, "DLMDoneDeviceDrv: неизвестное исключение");
    }
    Driver.reset();
    return result;
}

int32_t TDriverModule::Run()
{
    if (!IsInitialized())
        return NotInitialised;
    Block->Info.SetState(2);
    Block->Server.SetRunFlag(1);
    return ResultOk;
}

int32_t TDriverModule::Stop()
{
    if (!IsInitialized())
        return NotInitialised;
    try {
        Block->Info.SetState(3);
        Block->Server.SetRunFlag(0);
        if (const Win::HWND window = Block->Server.Window())
            Win::PostMessage(window, Win::WM_CLOSE, 0, 0);
        StopFlag = true;
        Thread->Terminate();
        Win::WaitProcessing([this] { return RunningThreads.load() == 0; }, StopWaitMs);
        for (int32_t slot = 0; slot < Intercom::ServerSlotCount; ++slot) {
            if (const Win::HWND window = Block->Server.SlotWindow(slot)) {
                Win::PostMessage(window, Win::WM_CLOSE, 0, 0);
                Win::ProcessMessages();
            }
        }
    } catch (const std::exception& error) {
        Journal(-1, std::string("DLMStopDeviceDrv: ") + error.what());
    } catch (...) {
        Journal(-1, "DLMStopDeviceDrv: неизвестное исключение");
    }
    return ResultOk;
}

int32_t TDriverModule::WriteData(const HostRecords::TTagValueBlock* block, int32_t count)
{
    if (!IsInitialized())
        return NotInitialised;
    if (!block || count <= 0) {
        Errors->Report(BadArguments, 0, nullptr);
        return BadArguments;
    }
    // Queued now, the write would wait for a server that is gone and then fail unseen.
    if (ServerLost) {
        Report(ServerGone, std::string("DLM::") + ServerGoneText);
        return ServerGone;
    }
    // The wait for the command buffer is bounded: an unbounded wait here would hang the
    // host's GUI thread. A release by the module thread wakes the wait at once.
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        const auto result = Commands->AddCommands(block, count, *Tags);
        if (result == DrvBuffers::TCommandsBuffer::TAddResult::Queued) {
            Thread->CommandQueued();
            return ResultOk;
        }
        if (result == DrvBuffers::TCommandsBuffer::TAddResult::UnknownTag)
            return BadArguments;
        const uint64_t spent = Clock::TickCount64() - start;
        if (spent >= WriteWaitMs || !Commands->BusyFlag().WaitFree(uint32_t(WriteWaitMs - spent))) {
            Journal(WriteNotTaken, WriteNotTakenText);
            return WriteNotTaken;
        }
    }
}

bool TDriverModule::Setup(Win::HWND owner)
{
    // Before any initialisation there is no configuration path to save to.
    if (!Driver || ConfigPath.empty())
        return false;
    const bool confirmed = VeltDialogs::RunDriverSetup(owner, *Driver, ConfigPath);
    if (confirmed && !Driver->SaveConfig(ConfigPath))
        Report(1, "Ошибка записи файла конфигурации.");
    return confirmed;
}

int32_t TDriverModule::ShowState(Win::HWND owner)
{
    if (!IsInitialized())
        return NotInitialised;
    VeltDialogs::ShowStateWindow(owner, *Driver, Block.get());
    return ResultOk;
}

void TDriverModule::About(Win::HWND owner)
{
    if (Driver)
        VeltDialogs::ShowAboutBox(owner, *Driver);
}

void TDriverModule::ShowLog(Win::HWND owner)
{
    if (Errors)
        VeltDialogs::ShowLogWindow(owner, *Errors);
}

bool TDriverModule::Install(Win::HWND owner, const char* source, const char* target)
{
    if (!Driver || !source || !target)
        return false;
    return VeltDialogs::InstallDriver(owner, *Driver, source, target);
}

bool TDriverModule::Remove(Win::HWND owner, const char* folder)
{
    if (!Driver)
        return true;
    if (!folder)
        return false;
    // The folder is joined to fixed file names, so nothing outside it can be named.
    const std::filesystem::path base(folder);
    bool result = true;
    for (const char* extension : {".srv", ".cfg", ".ico", ".edd"}) {
        const std::filesystem::path path = base / (Driver->BaseName() + extension);
        std::error_code error;
        // Once a deletion failed, the files after it are kept.
        if (!result || !std::filesystem::exists(path, error))
            continue;
        result = std::filesystem::remove(path, error) && !error;
    }
    return result;
}

}  // namespace VeltmarkDrv
