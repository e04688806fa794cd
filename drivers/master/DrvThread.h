#pragma once
// The module thread, the module's only worker. Every 100 ms it advances the block's
// heartbeat, starts the device server when none is alive, supervises and feeds the
// command section, hands changed values to the host and copies the server's errors into
// the module's log. It is the only place where the device server is started. Between two
// cycles it waits: a write the host queues and a batch the server finishes wake it, and
// the command section is served at once; a stop ends the wait.
#include <atomic>
#include <cstdint>
#include <thread>

#include "drivers/engine/Intercom.h"

namespace VeltmarkDrv {
class TDriverModule;
}

namespace DrvThread {

constexpr uint64_t CycleMs = 100;
// Cycles before the first look at the server.
constexpr int32_t StartCountdown = 10;
// The device server advances its heartbeat once a second from its window's timer, which
// starts after the server registered and waited out its start delay.
constexpr uint64_t ServerHeartbeatMs = 1000;
constexpr uint64_t ServerStartDelayMs = 3000;

class TDriverThread {
public:
    // Starts running at once.
    explicit TDriverThread(VeltmarkDrv::TDriverModule& module);
    // Asks the thread to end and joins it.
    ~TDriverThread();
    TDriverThread(const TDriverThread&) = delete;
    TDriverThread& operator=(const TDriverThread&) = delete;

    void Terminate();
    // Waits for the end of the body (which runs the last flush of dynamic values).
    void Join();
    // The host queued a write: the thread hands it to the server now, not at the next cycle.
    void CommandQueued();

    // True when the server is alive or was just started. A server that is registered but
    // has shown no sign of life for SilenceBoundMs counts as lost: it is ended and
    // started again like one that ended.
    static bool StartServerProcess(VeltmarkDrv::TDriverModule& module, bool allowStart);
    // One cycle of steps 3 to 8; countdown as the thread keeps it.
    static void Cycle(VeltmarkDrv::TDriverModule& module, int32_t& countdown);
    // Supervision and feeding of the command section (step 5), on its own.
    static void Commands(VeltmarkDrv::TDriverModule& module);
    // The longest a working server may leave its heartbeat where it was: two of its
    // periods, plus the longest its window may wait for a polling thread (a stop or a
    // pause, or the longest poll cycle of the enabled devices, whichever is longer).
    static uint64_t SilenceBoundMs(const VeltmarkDrv::TDriverModule& module);

private:
    void Execute(std::stop_token stop);

    VeltmarkDrv::TDriverModule& FModule;
    Intercom::TWakeUp FWakeUp;
    std::atomic<bool> FCommandQueued{false};
    std::jthread FThread;
};

}  // namespace DrvThread
