#pragma once
// The device server's polling threads. The configured devices are split into threads:
// one for all, or one per distinct logical port text (RS232Port) when the driver's
// ThreadOnPort option is on. Each thread owns copies of its devices, one connection, a
// received-values list and a command queue; it polls each device at its own interval,
// writes the decoded values into the memory block, and lets write commands that the
// module put into the block go before the next device's poll.
//
// Stopping is bounded: a stop request ends every wait of a thread's connection and its
// sleeps within a short step and is seen between two devices; stopping and freeing the
// threads each wait at most 3000 ms. A thread object is freed only after its thread has
// been joined; one whose thread is still busy after the wait is left to that thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvValues.h"
#include "drivers/engine/Intercom.h"
#include "foundation/TArray.h"
#include "platform/win/Window.h"

namespace DrvThreads {

using DrvShared::TCommandEntry;
using DrvShared::TDeviceList;

// The server window's refresh message; wParam 0 after a poll, 1 after a command.
constexpr Win::UINT TerminalMessage = 1357;
// How long a stop or a pause waits for a thread's acknowledgement.
constexpr uint32_t ThreadWaitMs = 3000;
// The longest an idle thread waits before it looks around again by itself. It waits for
// the next device's due time, a command batch handed over in the block, a pause, a
// release and a stop, each of which wakes it; this only bounds what nothing announces
// (the server window's closing flag, which a stop of the threads always follows).
constexpr uint32_t IdleWaitMs = 1000;

// Command states of a thread.
constexpr uint8_t CommandUnknownSegment = 0;
constexpr uint8_t CommandFailed = 1;
constexpr uint8_t CommandRejected = 2;
constexpr uint8_t CommandDone = 3;

// What the server window shows for its selected device. Only the selected device's
// thread writes the texts; the window reads them when the refresh message arrives.
struct TSelectedTexts {
    std::string Request;
    std::string Interval;
    std::string Duration;
    std::string Link;
    std::string Command;
};

// Server-wide state the threads share with the server window.
class TServerState {
public:
    std::atomic<bool> Closing{false};
    std::atomic<int32_t> SelectedIndex{-1};
    std::atomic<Win::HWND> Window{0};

    TSelectedTexts Texts() const;
    void SetPollTexts(const std::string& request, const std::string& interval, const std::string& duration,
                      const std::string& link);
    void SetCommandText(const std::string& command);

private:
    mutable std::mutex FLock;
    TSelectedTexts FTexts;
};

TServerState& ServerState();

// How many threads this process has left running after they would not stop in time.
int32_t AbandonedThreadCount();

// The log lines, each followed by CR LF.
std::string JoinLog(const StringList::TStringList& log);

// Queued command records (owned), the last command section taken from the block and
// the flag that the batch's last command has been taken from the queue.
class TDeviceCommandsList : public TArray::TBaseArray {
public:
    TDeviceCommandsList() = default;
    ~TDeviceCommandsList() override;
    void FreeItem(void* item) override;
    TCommandEntry* Item(int32_t index) const { return static_cast<TCommandEntry*>(GetItem(index)); }

    Intercom::TCommandSection CopyArea{};
    bool BatchFinished = false;
};

class TDeviceThread {
public:
    // Takes the first group of source's devices: with threadPerPort, copies of those whose
    // logical port text equals the first device's (removed from source); otherwise
    // copies of all (source emptied). The thread is created suspended.
    TDeviceThread(TDeviceList& source, bool threadPerPort);
    // Terminates the thread and joins it.
    ~TDeviceThread();
    TDeviceThread(const TDeviceThread&) = delete;
    TDeviceThread& operator=(const TDeviceThread&) = delete;

    void Resume();
    void Terminate();
    bool Terminated() const;
    // Joins the thread; it must have been terminated or it must end by itself.
    void WaitFor();
    // Lets the thread run on unjoined; the object must then outlive it (it is not freed).
    void Abandon();
    bool Running() const { return FRunning; }
    bool Paused() const { return FPaused; }
    // Pausing waits at most 3000 ms for the thread to acknowledge, then disconnects the
    // thread's connection; releasing returns at once.
    void SetPause(bool pause);

    // Index in this thread's list of the device that the block's waiting command batch
    // addresses; -1 when none.
    int32_t FindCommandDevice() const;

    TDeviceList& Devices() { return *FDevices; }
    uint8_t CommandState() const { return FCommandState; }
    uint64_t LoopTime() const { return FLoopTime; }

private:
    void Execute(std::stop_token token);
    bool Stopping() const;
    // Something the loop must see before it waits: a stop, a pause request not yet
    // acknowledged or a release not yet acted on, a batch for one of this thread's devices.
    bool WorkWaiting() const;
    // Milliseconds until the next enabled device is due; at least 1, IdleWaitMs at most.
    uint32_t UntilNextPollMs() const;
    // Waits at most timeoutMs for the block's command section or this thread's wake-up.
    void WaitForWork(uint32_t timeoutMs);
    void Wake();
    void TakeCommands(const std::string& prefix, int32_t address);
    void PollPass();
    void ExecuteNextCommand();
    void ShowPoll(DrvShared::TDeviceRecord& record, DrvShared::TDevice& device, bool disabled);

    std::unique_ptr<TDeviceList> FDevices;
    TDeviceCommandsList FCommands;
    TCommandEntry FCurrentCommand{};
    uint8_t FCommandState = CommandUnknownSegment;
    DrvShared::TReceiveVariables FValues;
    std::atomic<bool> FPauseRequest{false};
    std::atomic<bool> FPaused{false};
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FTerminateRequest{false};
    std::atomic<uint64_t> FLoopTime{0};
    Intercom::TWakeUp FWakeUp;
    std::jthread FThread;
};

class TThreadsList : public TArray::TBaseArray {
public:
    TThreadsList() = default;
    // Terminates every thread, waits at most 3000 ms for all of them (serving the calling
    // thread's window messages meanwhile, since a thread may be sending to one) and joins
    // and frees those that have left their loops; the others are abandoned.
    ~TThreadsList() override;
    void FreeItem(void* item) override;
    TDeviceThread* Thread(int32_t index) const { return static_cast<TDeviceThread*>(GetItem(index)); }

    // One thread, or one per distinct logical port text in order of first appearance;
    // they stay suspended.
    void CreateThreads(TDeviceList& devices, bool threadPerPort);
    void ResumeAll();
    // Terminates every thread and waits at most 3000 ms for all of them to leave their
    // loops; a thread still busy then is dealt with on freeing.
    void StopAll();

    bool Running() const { return FRunning; }

private:
    // True when every thread left its loop within 3000 ms.
    bool WaitAllStopped();

    bool FRunning = false;
};

}  // namespace DrvThreads
