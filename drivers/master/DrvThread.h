#pragma once
// The module thread, the module's only worker. Every 100 ms it advances the block's
// heartbeat, starts the device server when none is alive, supervises and feeds the
// command section, hands changed values to the host and copies the server's errors into
// the module's log. It is the only place where the device server is started.
#include <cstdint>
#include <thread>

namespace VeltmarkDrv {
class TDriverModule;
}

namespace DrvThread {

constexpr uint64_t CycleMs = 100;
// Cycles before the first look at the server.
constexpr int32_t StartCountdown = 10;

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

    // True when the server is alive or was just started.
    static bool StartServerProcess(VeltmarkDrv::TDriverModule& module, bool allowStart);
    // One cycle of steps 3 to 8; countdown as the thread keeps it.
    static void Cycle(VeltmarkDrv::TDriverModule& module, int32_t& countdown);

private:
    void Execute(std::stop_token stop);

    VeltmarkDrv::TDriverModule& FModule;
    std::jthread FThread;
};

}  // namespace DrvThread
