#include "drivers/master/DrvThread.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/engine/DrvThreads.h"
#include "drivers/master/VeltmarkDrv.h"
#include "platform/ipc/Process.h"
#include "platform/ipc/ProcessId.h"
#include "platform/ipc/ThreadPolicy.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"

namespace DrvThread {

using VeltmarkDrv::TDriverModule;

namespace {

// The ICMP check before a connect waits at most this long (the device's PINGTimeOut default).
constexpr uint64_t PingAllowanceMs = 500;
// The server's report of a command it could not carry out.
constexpr int32_t FailedCommandCode = -8;

void Report(TDriverModule& module, int32_t code, const std::string& text)
{
    if (module.Errors)
        module.Errors->ReportText(code, text);
}

void SetCommandState(TDriverModule& module, const std::string& prefix, int32_t deviceAddress, float value)
{
    const DrvShared::TDevice* device = module.Driver->Devices().FindDevice(prefix, deviceAddress);
    if (device && !StrUtils::Trim(device->CommandStateName).empty())
        module.Block->Dynamic.SetDynamicTagValue(device->CommandStateName, true, value);
}

// The batch in the section has failed: the host gets back the value each tag had before
// the write, and the section is free for the next batch.
void FailBatch(TDriverModule& module)
{
    Intercom::TCommandsList& section = module.Block->Commands;
    const int32_t count = section.Count();
    module.Errors->Report(-24, 0, nullptr);
    SetCommandState(module, section.Prefix(), section.DeviceAddress(), 2);
    for (int32_t i = 0; i < count && i < Intercom::CommandEntryCount; ++i) {
        Intercom::TCommandEntry entry;
        if (section.ReadEntry(i, entry))
            module.Values->AddPair(entry.TagId, entry.OldValue, entry.Value);
    }
    module.Values->Flush();
    section.Reset();
    module.FailedCommands = 0;
}

// Copies the server's errors into the module's log; answers how many were code -8, a
// command the server could not carry out.
int32_t TakeServerErrors(TDriverModule& module)
{
    Intercom::TIntercomInterface& block = *module.Block;
    int32_t failedCommands = 0;
    if (block.Errors.Count() > 0 && module.Errors) {
        auto taken = std::make_unique<Intercom::TErrorSection>();
        if (block.Errors.TakeAll(*taken)) {
            const int32_t count = taken->Count < 0 ? 0 : std::min(taken->Count, Intercom::ErrorEntryCount);
            for (int32_t i = 0; i < count; ++i) {
                module.Errors->ReportText(taken->Entries[i].Code,
                                          Intercom::TServerErrorList::EntryText(taken->Entries[i]));
                if (taken->Entries[i].Code == FailedCommandCode)
                    ++failedCommands;
            }
        }
    }
    return failedCommands;
}

bool BatchInFlight(const Intercom::TCommandsList& section)
{
    const uint8_t state = section.State();
    return state == Intercom::BatchSubmitted || state == Intercom::BatchTaken;
}

void CommandProc(TDriverModule& module)
{
    Intercom::TCommandsList& section = module.Block->Commands;
    const uint8_t state = section.State();
    if (state == Intercom::BatchSubmitted || state == Intercom::BatchTaken) {
        const int32_t count = section.Count();
        const double elapsedMs = (Intercom::Now() - section.TimeStamp()) * 86400000.0;
        const int64_t allowed = int64_t(count) * module.Driver->Options.GeneralCommandInterval;
        if (int64_t(elapsedMs) > allowed)
            FailBatch(module);
    } else if (state == Intercom::BatchFinished) {
        // The server reports each command it could not carry out (-8) before it marks the
        // batch done, so the errors taken now close the count of this batch. When every
        // command failed, the host gets the earlier values as restored values, as for a
        // batch that timed out, so that it can say so; the server's own rollback of the
        // tag records follows with its next poll and changes nothing more.
        module.FailedCommands += TakeServerErrors(module);
        const int32_t count = section.Count();
        if (count > 0 && module.FailedCommands >= count) {
            for (int32_t i = 0; i < count && i < Intercom::CommandEntryCount; ++i) {
                Intercom::TCommandEntry entry;
                if (section.ReadEntry(i, entry))
                    module.Values->AddPair(entry.TagId, entry.OldValue, entry.Value);
            }
            module.Values->Flush();
        }
        module.FailedCommands = 0;
        section.Reset();
        section.SetState(Intercom::BatchEmpty);
    }
    if (module.Commands->Count() > 0 && section.State() == Intercom::BatchEmpty) {
        if (module.Commands->MoveBatch(section)) {
            SetCommandState(module, section.Prefix(), section.DeviceAddress(), 0);
            section.HandOver();
        } else {
            module.Errors->Report(-24, 0, nullptr);
        }
    }
}

// CheckServerInterval in milliseconds (a negative one as none).
uint64_t CheckIntervalMs(const TDriverModule& module)
{
    return uint64_t(std::max(module.Driver ? module.Driver->Options.CheckServerInterval : 0, 0)) * 1000;
}

// When the server will be started again, for the journal: the start waits for
// CheckServerInterval since the last one.
std::string RestartText(const TDriverModule& module, uint64_t now)
{
    const uint64_t interval = CheckIntervalMs(module);
    const uint64_t since = module.Attempted ? now - module.LastAttemptTick : interval;
    if (since >= interval)
        return "перезапуск сразу.";
    return "перезапуск через " + std::to_string((interval - since + 999) / 1000) + " с.";
}

// The link-state tags of the devices as the block holds them now, by name.
std::vector<std::pair<std::string, float>> LinkStates(const TDriverModule& module)
{
    std::vector<std::pair<std::string, float>> states;
    if (!module.Driver)
        return states;
    const Intercom::TDynemicVariablesList& dynamic = module.Block->Dynamic;
    const DrvShared::TDeviceList& devices = module.Driver->Devices();
    for (int32_t d = 0; d < devices.Count; ++d) {
        const std::string name = StrUtils::AnsiUpperCase(StrUtils::Trim(devices.Device(d)->LinkStateName));
        if (name.empty())
            continue;
        auto entry = std::make_unique<Intercom::TDynamicEntry>();
        for (int32_t i = 0; i < dynamic.Count(); ++i)
            if (dynamic.Read(i, *entry) && Intercom::TDynemicVariablesList::EntryName(*entry) == name) {
                states.emplace_back(name, entry->Value);
                break;
            }
    }
    return states;
}

}  // namespace

TDriverThread::TDriverThread(TDriverModule& module) : FModule(module)
{
    // Counted before the thread runs, so that a stop right after the start waits for it.
    ++FModule.RunningThreads;
    FThread = std::jthread([this](std::stop_token stop) { Execute(stop); });
}

TDriverThread::~TDriverThread()
{
    Terminate();
    Join();
}

void TDriverThread::Terminate()
{
    FThread.request_stop();
    FWakeUp.Wake();
}

void TDriverThread::CommandQueued()
{
    FCommandQueued = true;
    FWakeUp.Wake();
}

void TDriverThread::Commands(TDriverModule& module)
{
    try {
        CommandProc(module);
    } catch (const std::exception& error) {
        Report(module, -1, std::string("DLM::CommandProc ") + error.what());
    }
}

void TDriverThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TDriverThread::Execute(std::stop_token stop)
{
    ThreadPolicy::RunAsBackgroundWork();
    try {
        uint64_t last = Clock::TickCount64();
        int32_t countdown = StartCountdown;
        while (!stop.stop_requested()) {
            // Where the loop slept 1 ms and looked at the clock, it waits for the cycle's
            // due time, and meanwhile for a write the host queued and for the server's
            // moves in the command section: a command is handed over at once, a stop
            // ends the wait.
            const uint32_t ownMark = FWakeUp.Mark();
            Intercom::TIntercomInterface* block = FModule.Block.get();
            const uint32_t sectionMark = block ? block->Commands.ChangeMark() : 0;
            const uint64_t now = Clock::TickCount64();
            const uint64_t due = last + CycleMs;
            if (now < due && !FCommandQueued && !stop.stop_requested()) {
                if (block)
                    block->Commands.WaitForChange(sectionMark, FWakeUp, ownMark, uint32_t(due - now));
                else
                    Intercom::TCommandsList().WaitForChange(0, FWakeUp, ownMark, uint32_t(due - now));
            }
            const uint64_t woke = Clock::TickCount64();
            if (stop.stop_requested())
                continue;
            if (!FModule.Block) {
                last = woke;
                continue;
            }
            FCommandQueued = false;
            try {
                if (woke - last >= CycleMs) {
                    last = woke;
                    Cycle(FModule, countdown);
                } else {
                    Commands(FModule);
                }
            } catch (const std::exception& error) {
                Report(FModule, -1, std::string("DLM::") + error.what());
            } catch (...) {
                Report(FModule, -1, "DLM::неизвестное исключение");
            }
        }
        if (FModule.Dynamic && FModule.Block && FModule.Values &&
            FModule.Dynamic->SendAll(FModule.Block->Dynamic, *FModule.Values))
            FModule.Values->Flush();
    } catch (const std::exception& error) {
        FModule.Journal(-1, std::string("Исключение в потоке модуля: ") + error.what());
    } catch (...) {
        FModule.Journal(-1, "Исключение в потоке модуля: неизвестное исключение");
    }
    --FModule.RunningThreads;
}

void TDriverThread::Cycle(TDriverModule& module, int32_t& countdown)
{
    Intercom::TIntercomInterface& block = *module.Block;

    int32_t heartbeat = block.Info.Heartbeat() + 1;
    if (heartbeat > 65535)
        heartbeat = 0;
    block.Info.SetHeartbeat(heartbeat);

    if (countdown == 0)
        StartServerProcess(module, true);
    else if (countdown > 0)
        --countdown;

    Commands(module);

    try {
        if (!module.Dynamic->SendChanged(block.Dynamic, *module.Values, module.Errors.get()))
            Report(module, -28, "DLM::Ошибка обработки динамических тегов.");
    } catch (const std::exception& error) {
        Report(module, -1, std::string("DLM::DynProc ") + error.what());
    }

    try {
        if (!module.Values->FilterStaticTags())
            Report(module, -30, "DLM::Ошибка обработки статических тегов.");
        else if (!module.Values->Flush())
            Report(module, -29, "DLM::Ошибка передачи данных ядру Kovaltrima.");
    } catch (const std::exception& error) {
        Report(module, -1, std::string("DLM::VarProc ") + error.what());
    }

    module.FailedCommands += TakeServerErrors(module);
}

bool TDriverThread::StartServerProcess(TDriverModule& module, bool allowStart)
{
    if (!module.Block || !module.Block->Opened() || module.StopFlag)
        return false;
    if (module.Block->IsServerAlive()) {
        const uint64_t now = Clock::TickCount64();
        const int32_t heartbeat = module.Block->Server.Heartbeat();
        if (module.ServerHung) {
            // A hung server the module did not end: lost until it shows life again.
            if (heartbeat == module.SeenHeartbeat)
                return false;
            module.ServerHung = false;
            for (const auto& [name, value] : module.LinkStatesBeforeHang)
                module.Block->Dynamic.SetDynamicTagValue(name, true, value);
            module.LinkStatesBeforeHang.clear();
        }
        // Until its heartbeat first moves, a new server may still wait out its start delay.
        const uint64_t allowed =
            SilenceBoundMs(module) + (module.HeartbeatMoved ? 0 : ServerStartDelayMs + ServerHeartbeatMs);
        if (!module.ServerUp || heartbeat != module.SeenHeartbeat) {
            module.HeartbeatMoved = module.ServerUp;
            module.SeenHeartbeat = heartbeat;
            module.HeartbeatTick = now;
        } else if (now - module.HeartbeatTick > allowed) {
            // Registered, running, and silent: a server that hangs (stopped, or stuck)
            // serves nobody. It is lost like one that ended. The server this module
            // started is ended so that a new one can take its place; any other process
            // is never signalled: the module waits for it to go on or to end.
            module.ServerUp = false;
            module.ServerLost = true;
            module.ServerHung = true;
            const bool ours =
                module.ServerChild.Running() && module.ServerChild.Id().Pid == module.Block->Server.ProcessId();
            // A journal item holds 100 characters: the texts are kept short.
            const std::string silent =
                "Сервер доступа к устройству не отвечает " + std::to_string((now - module.HeartbeatTick) / 1000) + " с";
            if (ours)
                module.Journal(-1, silent + ": значения не обновляются, " + RestartText(module, now));
            else
                module.Journal(-1, silent + "; он запущен не драйвером: ждём его, не останавливая.");
            module.LinkStatesBeforeHang = LinkStates(module);
            module.SetLinkStates(1);
            // SIGKILL: a stopped process never acts on a request to end.
            if (ours)
                module.ServerChild.Signal(SIGKILL);
            if (BatchInFlight(module.Block->Commands))
                FailBatch(module);
            return false;
        }
        module.AttemptCounter = 0;
        if (!module.ServerUp) {
            module.ServerUp = true;
            if (module.ServerLost.exchange(false))
                module.Journal(0, "Сервер доступа к устройству снова работает.");
        }
        return true;
    }
    module.ServerHung = false;
    module.LinkStatesBeforeHang.clear();
    if (module.ServerUp) {
        // Its values stop here: the devices count as lost until the server reports again.
        module.ServerUp = false;
        module.ServerLost = true;
        if (module.Driver && module.Driver->Options.AutoRunServer)
            module.Journal(-1, "Сервер доступа к устройству завершился: значения не обновляются, " +
                                   RestartText(module, Clock::TickCount64()));
        else
            module.Journal(-1, "Сервер доступа к устройству завершился: значения устройств не обновляются.");
        module.SetLinkStates(1);
        // Nobody carries out the batch it held: the host gets its values back now.
        if (BatchInFlight(module.Block->Commands))
            FailBatch(module);
    }
    if (!allowStart || !module.Driver || !module.Driver->Options.AutoRunServer)
        return false;
    const uint64_t now = Clock::TickCount64();
    if (module.Attempted && now - module.LastAttemptTick < CheckIntervalMs(module))
        return false;
    module.Attempted = true;
    module.LastAttemptTick = now;
    if (++module.AttemptCounter >= 65535)
        module.AttemptCounter = 1;

    const std::string program = module.ServerPath();
    if (module.AttemptCounter == 3)
        Report(module, -1, "DLM::Ошибка запуска сервера доступа к устройству. " + program + " " + module.ConfigPath);
    if (module.StopFlag)
        return false;
    if (module.ServerLost && module.AttemptCounter == 1)
        module.Journal(0, "Перезапуск сервера доступа к устройству.");
    ProcessId::TProcessIdentity identity{};
    const bool started = Process::Start(program, {module.ConfigPath}, "", identity);
    // Held from the start by its descriptor: a server that ended and was reaped before
    // this is not watched, and a pid reused later is not the process it holds.
    if (started)
        module.ServerChild.Watch(identity);
    return started;
}

uint64_t TDriverThread::SilenceBoundMs(const TDriverModule& module)
{
    // A poll cycle is bounded by its connect, the ICMP check and each read with its
    // re-reads; the window waits for a polling thread at most that long, or ThreadWaitMs.
    uint64_t longestCycle = 0;
    if (module.Driver) {
        const DrvShared::TDeviceList& devices = module.Driver->Devices();
        for (int32_t d = 0; d < devices.Count; ++d) {
            const DrvShared::TDevice* device = devices.Device(d);
            if (!device || !device->Enabled)
                continue;
            const uint64_t timeOut = uint64_t(std::max(device->TimeOut, 0));
            const uint64_t read = uint64_t(std::max(device->ReadDelay, 0)) + timeOut;
            const uint64_t cycle = timeOut + PingAllowanceMs + read * uint64_t(1 + std::max(device->ReReadCount, 0));
            longestCycle = std::max(longestCycle, cycle);
        }
    }
    return 2 * ServerHeartbeatMs + std::max<uint64_t>(DrvThreads::ThreadWaitMs, longestCycle);
}

}  // namespace DrvThread
