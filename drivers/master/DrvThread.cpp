#include "drivers/master/DrvThread.h"

#include <exception>
#include <memory>

#include "drivers/master/VeltmarkDrv.h"
#include "platform/ipc/Process.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"

namespace DrvThread {

using VeltmarkDrv::TDriverModule;

namespace {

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

void CommandProc(TDriverModule& module)
{
    Intercom::TCommandsList& section = module.Block->Commands;
    const uint8_t state = section.State();
    if (state == Intercom::BatchSubmitted || state == Intercom::BatchTaken) {
        const int32_t count = section.Count();
        const double elapsedMs = (Intercom::Now() - section.TimeStamp()) * 86400000.0;
        const int64_t allowed = int64_t(count) * module.Driver->Options.GeneralCommandInterval;
        if (int64_t(elapsedMs) > allowed) {
            module.Errors->Report(-24, 0, nullptr);
            SetCommandState(module, section.Prefix(), section.DeviceAddress(), 2);
            // The host gets back the value each tag had before the write.
            for (int32_t i = 0; i < count && i < Intercom::CommandEntryCount; ++i) {
                Intercom::TCommandEntry entry;
                if (section.ReadEntry(i, entry))
                    module.Values->AddPair(entry.TagId, entry.OldValue, entry.Value);
            }
            module.Values->Flush();
            section.Reset();
        }
    } else if (state == Intercom::BatchFinished) {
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
}

void TDriverThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TDriverThread::Execute(std::stop_token stop)
{
    try {
        uint64_t last = Clock::TickCount64();
        int32_t countdown = StartCountdown;
        while (!stop.stop_requested()) {
            Clock::Sleep(1);
            if (!FModule.Block)
                continue;
            const uint64_t now = Clock::TickCount64();
            if (now - last < CycleMs)
                continue;
            last = now;
            try {
                Cycle(FModule, countdown);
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

    try {
        CommandProc(module);
    } catch (const std::exception& error) {
        Report(module, -1, std::string("DLM::CommandProc ") + error.what());
    }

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

    if (block.Errors.Count() > 0 && module.Errors) {
        auto taken = std::make_unique<Intercom::TErrorSection>();
        if (block.Errors.TakeAll(*taken)) {
            const int32_t count = taken->Count < 0 ? 0 : std::min(taken->Count, Intercom::ErrorEntryCount);
            for (int32_t i = 0; i < count; ++i)
                module.Errors->ReportText(taken->Entries[i].Code,
                                          Intercom::TServerErrorList::EntryText(taken->Entries[i]));
        }
    }
}

bool TDriverThread::StartServerProcess(TDriverModule& module, bool allowStart)
{
    if (!module.Block || !module.Block->Opened() || module.StopFlag)
        return false;
    if (module.Block->IsServerAlive()) {
        module.AttemptCounter = 0;
        if (!module.ServerUp) {
            module.ServerUp = true;
            if (module.ServerLost.exchange(false))
                module.Journal(0, "Сервер доступа к устройству снова работает.");
        }
        return true;
    }
    if (module.ServerUp) {
        // Its values stop here: the devices count as lost until the server reports again.
        module.ServerUp = false;
        module.ServerLost = true;
        module.Journal(-1, "Сервер доступа к устройству завершился: значения устройств не обновляются.");
        module.SetLinkStates(1);
    }
    if (!allowStart || !module.Driver || !module.Driver->Options.AutoRunServer)
        return false;
    const uint64_t now = Clock::TickCount64();
    const double intervalMs = double(module.Driver->Options.CheckServerInterval) * 1000.0;
    if (module.Attempted && double(now - module.LastAttemptTick) < intervalMs)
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
    return Process::Start(program, {module.ConfigPath}, "", identity);
}

}  // namespace DrvThread
