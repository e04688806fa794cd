/*
 * Polls devices on worker threads and runs the write commands that another process hands over
 * through a shared block. A list of threads splits the devices among its workers, either all in
 * one or one worker per logical port. Each worker loops: it waits until a poll is due, a batch
 * arrives or its pause or stop flag changes, then takes a batch if one is addressed to it, and
 * either polls or executes one queued command. Results go out as tag values, as texts for a window
 * and a shared terminal, and as the batch state, which moves from submitted to taken to finished.
 */
#include "drivers/engine/DrvThreads.h"

#include "drivers/engine/DrvCycles.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvVariableIndex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ipc/ThreadPolicy.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"

namespace DrvThreads {

using DrvShared::TDevice;
using DrvShared::TDeviceRecord;

namespace {

constexpr const char* TextDisabled = "Device disabled!!!";
// The shortest wait between two poll passes.
constexpr uint64_t MinPassMs = 1;

// Both sides of a prefix comparison go through this, so " ab1" and "AB1" count as the same
// segment.
std::string PrefixKey(const std::string& text)
{
    return StrUtils::AnsiUpperCase(StrUtils::Trim(text));
}

DrvShared::TDriverErrorClass* Reporter()
{
    return DrvShared::ErrorReporter();
}

// Returns null when the block is absent or not opened, so callers need one test only. Each caller
// asks again rather than keep the pointer from one step to the next.
Intercom::TIntercomInterface* OpenBlock()
{
    Intercom::TIntercomInterface* block = DrvShared::ServerBlock();
    return block && block->Opened() ? block : nullptr;
}

// The owner, when there is one, creates the list, so a copy is of the kind the owner works with.
// The new list is still empty; callers follow with Assign.
std::unique_ptr<TDeviceList> NewListLike(const TDeviceList& source)
{
    if (source.Owner)
        return source.Owner->MakeDeviceList();
    return std::make_unique<TDeviceList>();
}

// SendMessage returns only after the window's thread has handled the message, so a worker can be
// held here. That is why stopping the workers has to keep serving messages.
void NotifyWindow(Win::WPARAM kind)
{
    TServerState& state = ServerState();
    const Win::HWND window = state.Window;
    if (window != 0 && !state.Closing && Win::IsWindow(window))
        Win::SendMessage(window, TerminalMessage, kind, 0);
}

}  // namespace

// Hands out a copy made under the lock, so a reader never sees the request text of one poll beside
// the interval of another.
TSelectedTexts TServerState::Texts() const
{
    std::lock_guard lock(FLock);
    return FTexts;
}

void TServerState::SetPollTexts(const std::string& request, const std::string& interval, const std::string& duration,
                                const std::string& link)
{
    std::lock_guard lock(FLock);
    FTexts.Request = request;
    FTexts.Interval = interval;
    FTexts.Duration = duration;
    FTexts.Link = link;
}

void TServerState::SetCommandText(const std::string& command)
{
    std::lock_guard lock(FLock);
    FTexts.Command = command;
}

TServerState& ServerState()
{
    static TServerState state;
    return state;
}

namespace {
// Counts the threads that were still running when their list was destroyed. It only grows, and it
// is atomic because it can be read from any thread.
std::atomic<int32_t> GAbandoned{0};
}

int32_t AbandonedThreadCount()
{
    return GAbandoned;
}

// Every line gets its own line break, the last one included; an empty log gives an empty text.
std::string JoinLog(const StringList::TStringList& log)
{
    std::string text;
    for (int i = 0; i < log.Count(); ++i) {
        text += log[i];
        text += "\r\n";
    }
    return text;
}

// ---------------------------------------------------------------------------------------

TDeviceCommandsList::~TDeviceCommandsList()
{
    FreeAll();
}

// The list holds untyped pointers, so the type is restored here for delete to be valid. Entries
// must therefore come from new, as TakeCommands makes them.
void TDeviceCommandsList::FreeItem(void* item)
{
    delete static_cast<TCommandEntry*>(item);
}

// ---------------------------------------------------------------------------------------

TDeviceThread::TDeviceThread(TDeviceList& source, bool threadPerPort) : FDevices(NewListLike(source))
{
    FDevices->Assign(source);
    // Gives code that sees only the device list a view of this thread's stop flag, so a long cycle
    // can notice a stop request.
    FDevices->StopRequest = &FTerminateRequest;
    const uint64_t now = Clock::TickCount64();
    for (int32_t i = 0; i < FDevices->Count; ++i) {
        if (TDeviceRecord* record = FDevices->Record(i)) {
            // Counting from now means the first poll comes one full interval after construction: a
            // device with an interval of 1000 is first due 1000 ms later.
            record->LastPollTick = now;
            record->Interval = 0;
            record->Duration = 0;
        }
    }
    if (!threadPerPort) {
        source.FreeAll();
        return;
    }
    TDevice* first = source.Device(0);
    const std::string port = first ? first->LogicalPort : std::string();
    // Going backwards keeps the indexes still to be visited valid while entries are freed.
    for (int32_t i = FDevices->Count - 1; i >= 0; --i) {
        TDevice* device = FDevices->Device(i);
        if (!device || device->LogicalPort != port)
            FDevices->FreeAt(i);
    }
    for (int32_t i = source.Count - 1; i >= 0; --i) {
        TDevice* device = source.Device(i);
        // An entry without a device has no port to match, so it is dropped once it stands first.
        // Without this, a list starting with such an entry might never become empty and
        // CreateThreads would not end.
        if (device ? device->LogicalPort == port : i == 0)
            source.FreeAt(i);
    }
}

// The join has no time limit and must come before the members go, since the loop uses them. A
// thread that may be stuck has to be given up with Abandon instead.
TDeviceThread::~TDeviceThread()
{
    Terminate();
    WaitFor();
}

// A second call does nothing while the thread is joinable, which it stays even after its loop has
// ended. The terminate flag is not reset here, so a thread told to stop does not resume work.
void TDeviceThread::Resume()
{
    if (!FThread.joinable())
        FThread = std::jthread([this](std::stop_token token) { Execute(token); });
}

void TDeviceThread::Terminate()
{
    // The flag is set before the wake-up, so a loop that wakes already sees it.
    FTerminateRequest = true;
    if (FThread.joinable())
        FThread.request_stop();
    Wake();
}

void TDeviceThread::Wake()
{
    FWakeUp.Wake();
}

bool TDeviceThread::WorkWaiting() const
{
    if (FTerminateRequest)
        return true;
    // The two differ from the moment a pause or release is requested until the loop has acted on
    // it, so either change cuts the wait short.
    if (FPauseRequest != FPaused)
        return true;
    if (FPauseRequest || ServerState().Closing)
        return false;
    return FindCommandDevice() >= 0;
}

// Gives the time to the nearest due poll, capped at IdleWaitMs; disabled devices do not count.
// With a last poll at 1000, an interval of 500 and the clock at 1200, the wait is 300 ms. At 1700
// the poll is overdue, and the result is the minimum of 1 ms.
uint32_t TDeviceThread::UntilNextPollMs() const
{
    const uint64_t now = Clock::TickCount64();
    uint64_t wait = IdleWaitMs;
    for (int32_t i = 0; i < FDevices->Count && wait > 0; ++i) {
        const TDeviceRecord* record = FDevices->Record(i);
        if (!record || !record->Device || !record->Device->Enabled)
            continue;
        const uint64_t due = record->LastPollTick + uint64_t(std::max<int32_t>(record->Device->PollInterval, 0));
        wait = std::min(wait, due > now ? due - now : 0);
    }
    // A pass waits at least the 1 ms it always slept: a device polled on every pass (interval
    // 0) that keeps failing at once must not turn the loop into a spin.
    return uint32_t(std::max<uint64_t>(wait, MinPassMs));
}

void TDeviceThread::WaitForWork(uint32_t timeoutMs)
{
    if (timeoutMs == 0)
        return;
    // The marks first, then the check: a hand-over or a wake-up after the check moves a
    // mark, and the wait then returns at once.
    const uint32_t ownMark = FWakeUp.Mark();
    Intercom::TIntercomInterface* block = OpenBlock();
    const uint32_t blockMark = block ? block->Commands.ChangeMark() : 0;
    if (WorkWaiting())
        return;
    if (block)
        block->Commands.WaitForChange(blockMark, FWakeUp, ownMark, timeoutMs);
    else
        Intercom::TCommandsList().WaitForChange(0, FWakeUp, ownMark, timeoutMs);
}

bool TDeviceThread::Terminated() const
{
    return FTerminateRequest;
}

void TDeviceThread::WaitFor()
{
    if (FThread.joinable())
        FThread.join();
}

void TDeviceThread::Abandon()
{
    if (FThread.joinable())
        FThread.detach();
}

bool TDeviceThread::Stopping() const
{
    return FTerminateRequest || ServerState().Closing;
}

// Asks the loop to pause and waits up to ThreadWaitMs for it to confirm, which it does only
// between passes. If the time runs out the request stands, but the connection is left alone
// because the thread may still be using it.
void TDeviceThread::SetPause(bool pause)
{
    if (FPauseRequest == pause)
        return;
    FPauseRequest = pause;
    Wake();
    if (!pause)
        return;
    const uint64_t start = Clock::TickCount64();
    while (!FPaused && FRunning && Clock::TickCount64() - start < ThreadWaitMs)
        std::this_thread::yield();
    // The paused thread no longer touches its connection, so it may be closed from here.
    if (FPaused)
        FDevices->DisconnectConnection();
}

// Returns the index of the device the submitted batch is meant for, or -1 when there is no batch
// or it belongs to another thread's devices. It only looks and changes nothing, so the wait and
// the poll pass can call it freely; TakeCommands does the taking.
int32_t TDeviceThread::FindCommandDevice() const
{
    Intercom::TIntercomInterface* block = OpenBlock();
    // The state first: once it reads 1, the module's writes of the batch are visible.
    if (!block || block->Commands.State() != Intercom::BatchSubmitted || block->Commands.Count() <= 0)
        return -1;
    // With a single device there is nothing to route, so prefix and address are not compared.
    if (FDevices->Owner && FDevices->Owner->SingleDevice())
        return 0;
    const std::string prefix = PrefixKey(block->Commands.Prefix());
    const int32_t address = block->Commands.DeviceAddress();
    for (int32_t i = 0; i < FDevices->Count; ++i) {
        TDevice* device = FDevices->Device(i);
        if (device && PrefixKey(device->RoutingPrefix) == prefix && device->DeviceAddress == address)
            return i;
    }
    return -1;
}

// Moves the batch from the shared block into this thread's own queue. State and address are
// checked again because the block is shared and may have changed since FindCommandDevice looked.
// If the copy fails, the state stays submitted and a later pass can try again.
void TDeviceThread::TakeCommands(const std::string& prefix, int32_t address)
{
    Intercom::TIntercomInterface* block = OpenBlock();
    if (!block || block->Commands.State() != Intercom::BatchSubmitted || block->Commands.Count() <= 0)
        return;
    const bool single = FDevices->Owner && FDevices->Owner->SingleDevice();
    if (!single &&
        (PrefixKey(block->Commands.Prefix()) != PrefixKey(prefix) || block->Commands.DeviceAddress() != address))
        return;
    if (!block->Commands.CopyAll(FCommands.CopyArea))
        return;
    // The count comes from the other process: never believe more than the section holds.
    const int32_t count = std::clamp(FCommands.CopyArea.Count, 0, Intercom::CommandEntryCount);
    for (int32_t i = 0; i < count; ++i) {
        auto* entry = new TCommandEntry(FCommands.CopyArea.Entries[i]);
        // The routing fields from the block are replaced here, because ExecuteNextCommand finds
        // the device by prefix and address in this mode too.
        if (single) {
            FixedText::WriteShort(entry->Prefix, sizeof entry->Prefix, "KOVALTRIMA");
            entry->DeviceAddress = 1;
            entry->TagAddress = entry->TagId;
            FixedText::WriteShort(entry->StrAddress, sizeof entry->StrAddress, "");
        }
        FCommands.Add(entry);
    }
    // Set only after the entries are queued. From here on FindCommandDevice no longer reports this
    // batch, so it is not queued twice.
    block->Commands.SetState(Intercom::BatchTaken);
}

// The loop of the worker. Queued commands go before polling, one per pass, so a pause or stop is
// noticed between two commands of a batch.
void TDeviceThread::Execute(std::stop_token token)
{
    ThreadPolicy::RunAsBackgroundWork();
    FRunning = true;
    FPaused = false;
    uint64_t last = Clock::TickCount64();
    while (!token.stop_requested() && !FTerminateRequest) {
        const uint64_t now = Clock::TickCount64();
        FLoopTime = now - last;
        last = now;
        // Where a pass slept 1 ms and looked again, it waits for what it serves: the next
        // device's due time, a batch handed over, a pause, a release or a stop. Queued
        // commands go on without a wait.
        if (FPauseRequest)
            WaitForWork(FPaused ? IdleWaitMs : 0);
        else if (FCommands.Count == 0)
            WaitForWork(UntilNextPollMs());
        // The request is read again because it may have changed during the wait. Setting FPaused
        // is the confirmation SetPause waits for; after it the loop touches no device until
        // released.
        if (FPauseRequest) {
            FPaused = true;
            continue;
        }
        FPaused = false;

        const int32_t index = FindCommandDevice();
        if (index >= 0) {
            if (TDevice* device = FDevices->Device(index))
                TakeCommands(device->RoutingPrefix, device->DeviceAddress);
        }
        // Polling waits until the queue is empty, so a batch is worked off without polls in
        // between.
        if (FCommands.Count == 0) {
            PollPass();
        } else {
            ExecuteNextCommand();
            Intercom::TIntercomInterface* block = OpenBlock();
            if (FCommands.BatchFinished && block &&
                block->Commands.ChangeState(Intercom::BatchTaken, Intercom::BatchFinished)) {
                FCommands.BatchFinished = false;
                // The module waits for this too: it clears the section and hands over the
                // next batch now rather than at its next cycle.
                block->Commands.WakeWaiters();
            }
        }
    }
    FRunning = false;
}

// Shows one poll in two independent places, the local window and the first shared terminal, each
// only if this device is selected there. For a disabled device a fixed text stands in for the
// request log.
void TDeviceThread::ShowPoll(TDeviceRecord& record, TDevice& device, bool disabled)
{
    TServerState& state = ServerState();
    const std::string text = disabled ? std::string(TextDisabled) : JoinLog(device.RequestLog);
    if (state.SelectedIndex == device.DeviceIndex && state.Window != 0 && !state.Closing) {
        if (disabled)
            state.SetPollTexts(text, "-----", "-----", "False");
        else
            state.SetPollTexts(text, std::to_string(record.Interval), std::to_string(record.Duration),
                               device.LinkFlag ? "True" : "False");
        NotifyWindow(0);
    }
    Intercom::TIntercomInterface* block = OpenBlock();
    if (block && block->Terminals[0].SelectedDevice() == device.DeviceIndex) {
        block->Terminals[0].WriteText(text);
        Intercom::TTerminalHeader header{};
        // With an IP port the endpoint reads as address, colon and port; otherwise the logical
        // port names it.
        const std::string endpoint =
            device.IPPort > 0 ? device.IPAddress + ":" + std::to_string(device.IPPort) : device.LogicalPort;
        FixedText::WriteShort(header.Endpoint, sizeof header.Endpoint, endpoint);
        header.Link = device.LinkFlag ? 1 : 0;
        header.Interval = record.Interval;
        header.Duration = record.Duration;
        block->Terminals[0].WriteHeader(device.DeviceIndex, header);
    }
}

void TDeviceThread::PollPass()
{
    if (Stopping())
        return;
    for (int32_t i = 0; i < FDevices->Count; ++i) {
        // Checked before each device, so a batch for this thread cuts the pass short after the
        // current device at the latest. Devices not reached keep their old tick and stay due.
        if (Stopping() || FindCommandDevice() >= 0)
            break;
        TDeviceRecord* record = FDevices->Record(i);
        if (!record || !record->Device) {
            if (DrvShared::TDriverErrorClass* reporter = Reporter())
                reporter->Report(-1, 0, nullptr);
            continue;
        }
        TDevice& device = *record->Device;
        // Runs before the enabled check and the interval check, so it is called on each pass that
        // reaches the device, not only when a poll is due.
        device.BeforePoll(FValues);
        if (!device.Enabled) {
            ShowPoll(*record, device, true);
            continue;
        }
        const uint64_t now = Clock::TickCount64();
        // A negative interval counts as 0; cast directly to unsigned it would become a huge number
        // and the device would never be due.
        if (now - record->LastPollTick < uint64_t(std::max<int32_t>(device.PollInterval, 0)))
            continue;
        // The interval is measured from start to start. With a last tick of 5000, an interval of
        // 1000 and a pass at 6003, it shows 1003 and the next poll is due at 7003, so a late poll
        // shifts those after it.
        record->Interval = int32_t(now - record->LastPollTick);
        record->LastPollTick = now;
        device.ClearRequestLog();
        if (Stopping())
            break;

        const uint64_t cycleStart = Clock::TickCount64();
        DrvCycles::RequestCycle(device, *FDevices, FValues);
        record->Duration = int32_t(Clock::TickCount64() - cycleStart);

        ShowPoll(*record, device, false);
        device.AfterPoll(FValues);
        // The flush comes after AfterPoll, so values it adds leave together with those of the
        // cycle.
        DrvShared::FlushValues(FValues);
    }
}

void TDeviceThread::ExecuteNextCommand()
{
    const uint64_t start = Clock::TickCount64();
    // The entry is copied out before it is freed, since the rest of the method refers to the
    // command.
    FCurrentCommand = *FCommands.Item(0);
    FCommands.FreeAt(0);
    // Marked as soon as the queue is empty, before the command runs, so the batch is also reported
    // finished when no device matches and the method returns early.
    if (FCommands.Count == 0)
        FCommands.BatchFinished = true;
    const TCommandEntry& command = FCurrentCommand;
    const std::string prefix = FixedText::ReadShort(command.Prefix);
    const std::string strAddress = FixedText::ReadShort(command.StrAddress);

    TDevice* device = nullptr;
    for (int32_t i = 0; i < FDevices->Count && !device; ++i) {
        TDevice* candidate = FDevices->Device(i);
        if (candidate && StrUtils::AnsiUpperCase(candidate->RoutingPrefix) == StrUtils::AnsiUpperCase(prefix) &&
            candidate->DeviceAddress == command.DeviceAddress)
            device = candidate;
    }
    if (!device) {
        if (DrvShared::TDriverErrorClass* reporter = Reporter())
            reporter->ReportText(-1, "Неизвестное имя сегмента для команды.");
        FCommandState = CommandUnknownSegment;
        return;
    }

    device->ClearCommandLog();
    device->CommandLog.Add("Запись команды....");
    if (!Stopping()) {
        // Failure is assumed before the call, so a false result that brings no more exact state
        // counts as failed.
        FCommandState = CommandFailed;
        if (DrvCycles::ExecuteCommand(*device, *FDevices, command, FCommandState, FValues))
            FCommandState = CommandDone;
    }

    // The command's value and the value before it are the host's own: no divider, no inversion.
    FValues.AddValue(prefix, command.DeviceAddress, command.Value, strAddress, command.TagAddress, true);
    const std::string stateTag = StrUtils::Trim(device->CommandStateName);
    if (!stateTag.empty()) {
        // The tag tells the outcome as a number: 1 for done, 2 for failed, 3 for rejected, and 0
        // for any other state.
        float acknowledge = 0;
        switch (FCommandState) {
        case CommandUnknownSegment:
        case CommandFailed:
            acknowledge = 2;
            break;
        case CommandRejected:
            acknowledge = 3;
            break;
        case CommandDone:
            acknowledge = 1;
            break;
        default:
            break;
        }
        if (Intercom::TIntercomInterface* block = OpenBlock())
            block->Dynamic.SetDynamicTagValue(stateTag, true, acknowledge);
    }
    if (FCommandState != CommandDone) {
        // The tag record goes back to the value it had before the write.
        FValues.AddValue(prefix, command.DeviceAddress, command.OldValue, strAddress, command.TagAddress, true);
        if (DrvShared::TDriverErrorClass* reporter = Reporter())
            reporter->Report(-8, -1, nullptr);
    }
    const char* result = "Commands process finished.";
    switch (FCommandState) {
    case CommandUnknownSegment:
    case CommandFailed:
        result = "No connection to device.";
        break;
    case CommandRejected:
        result = "Command not supported.";
        break;
    case CommandDone:
        result = "Command is successful procesed.";
        break;
    default:
        break;
    }
    device->CommandLog.Add(result);
    char line[96];
    std::snprintf(line, sizeof line, "Время на обслуживание команды %d", int(Clock::TickCount64() - start));
    device->CommandLog.Add(line);

    TServerState& state = ServerState();
    if (state.SelectedIndex == device->DeviceIndex) {
        state.SetCommandText(JoinLog(device->CommandLog));
        NotifyWindow(1);
    }
}

// ---------------------------------------------------------------------------------------

TThreadsList::~TThreadsList()
{
    for (int32_t i = 0; i < Count; ++i)
        Thread(i)->Terminate();
    // A thread may be waiting in a SendMessage to a window of this thread: serve it while
    // the threads leave their loops.
    WaitAllStopped();
    // Threads still running are taken out first, because FreeAll destroys those left, and each
    // destructor joins without a time limit.
    for (int32_t i = Count - 1; i >= 0; --i) {
        TDeviceThread* thread = Thread(i);
        if (thread->Running()) {
            // Still inside a call that no stop request reaches: the server goes on closing
            // and leaves the object to its thread rather than free it under it.
            thread->Abandon();
            DeleteAt(i);
            ++GAbandoned;
        }
    }
    FreeAll();
}

// Waits up to ThreadWaitMs until no thread reports running, while the calling thread's window
// messages are still served.
bool TThreadsList::WaitAllStopped()
{
    return Win::WaitProcessing(
        [this] {
            for (int32_t i = 0; i < Count; ++i)
                if (Thread(i)->Running())
                    return false;
            return true;
        },
        ThreadWaitMs);
}

void TThreadsList::FreeItem(void* item)
{
    delete static_cast<TDeviceThread*>(item);
}

// Works on a copy because each thread's constructor removes the devices it takes; the caller's
// list keeps its entries. The threads do not run until ResumeAll.
void TThreadsList::CreateThreads(TDeviceList& devices, bool threadPerPort)
{
    std::unique_ptr<TDeviceList> copy = NewListLike(devices);
    copy->Assign(devices);
    while (copy->Count > 0)
        Add(new TDeviceThread(*copy, threadPerPort));
}

void TThreadsList::ResumeAll()
{
    for (int32_t i = 0; i < Count; ++i)
        Thread(i)->Resume();
    FRunning = true;
}

// The threads stay in the list. As the wait is limited, FRunning being false means they were told
// to stop, not that each has left its loop.
void TThreadsList::StopAll()
{
    // All are told at once, so together they take no longer than the slowest one.
    for (int32_t i = 0; i < Count; ++i)
        Thread(i)->Terminate();
    WaitAllStopped();
    FRunning = false;
}

}  // namespace DrvThreads
