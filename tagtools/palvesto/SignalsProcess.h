#pragma once
// The signal generator (Palvesto's service 3): a profile of steps, each a delay from the
// start of a cycle and a value, written to one tag by a worker thread for a number of
// cycles or endlessly. It keeps running after the run request returned; a new request
// reloads the profile and starts over; freeing the panel stops the worker and joins it.
//
// Threading: Start and the destructor run in the host's GUI thread, Tick in the worker.
// One lock keeps a reload and a tick apart; the tag write itself happens after the lock
// is let go, because the core's value notices may wait for the GUI thread. The owner
// waits for the worker while serving its own messages for the same reason.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace SignalsProcess {

inline constexpr const char* kSection = "General";

enum TSignalType : uint8_t { stStepUp = 0, stStepDown = 1, stUserProfile = 2 };

struct TSignalProfileInfo {
    std::string TagName;
    int32_t Repeat = 1;     // cycles; 0 or less: endless
    int32_t Period = 2000;  // ms from the cycle start to the second step
    float Minimum = 0.0f;
    float Maximum = 1.0f;
    uint8_t Type = stStepDown;
    std::string ProfileFile;  // kept, not used
};

TSignalProfileInfo ReadSignalProfileInfo(const std::string& text);
std::string WriteSignalProfileInfo(const TSignalProfileInfo& info);

struct TStep {
    uint32_t Delay = 0;  // ms from the cycle start
    float Value = 0;
    bool Started = false;
};

// A monotonic millisecond clock, and the write of one value to a tag by external id.
using TClock = std::function<uint64_t()>;
using TWriter = std::function<void(int32_t externalId, float value)>;

// Writes through the live-value connector with the current local time.
void WriteToCore(int32_t externalId, float value);

class TSignalProfile {
public:
    // Rebuilds the steps from the text; False (no steps, tag id -1) for an unknown tag.
    bool Load(const std::string& text, uint64_t now);
    void NextStep();

    TSignalProfileInfo Info;
    std::vector<TStep> Steps;
    int32_t TagId = -1;  // external id
    size_t Next = 0;
    uint64_t CycleStart = 0;
    bool Running = false;  // a cycle has been started
};

// Calls its callback on a 100 ms grid from its own thread; the first call comes on the
// first round. The callback answers the clock time before which it has nothing to do
// (kIdle: nothing until Wake), and the thread sleeps until the first tick of the grid at
// or after that time instead of looking every 5 ms: the ticks that do work are the same
// ticks as before, and an idle generator costs no wake-ups.
class TTimerThread {
public:
    static constexpr uint64_t kIntervalMs = 100;
    static constexpr uint64_t kIdle = UINT64_MAX;
    using TCallback = std::function<uint64_t()>;

    TTimerThread(TClock clock, TCallback callback);
    // Stops the thread; see Stop.
    ~TTimerThread();
    // The callback has new work (a restart): the thread calls it on the next tick of its
    // grid, at once when that is already due.
    void Wake();
    // Asks the thread to end and waits for it, serving the calling thread's messages
    // meanwhile (the callback may be waiting for them). Idempotent.
    void Stop();

private:
    void Run(std::stop_token stop);

    TClock FClock;
    TCallback FCallback;
    std::mutex FLock;
    std::condition_variable_any FWake;
    uint64_t FWakes = 0;  // guarded by FLock
    std::jthread FThread;
    std::atomic<bool> FFinished{false};
};

// The generator that the library's hidden panel owns.
class TSignalGeneratorPanel {
public:
    // withThread false: no worker; the caller drives Tick (tests with a fake clock).
    explicit TSignalGeneratorPanel(TClock clock = {}, TWriter writer = WriteToCore, bool withThread = true);
    ~TSignalGeneratorPanel();
    TSignalGeneratorPanel(const TSignalGeneratorPanel&) = delete;
    TSignalGeneratorPanel& operator=(const TSignalGeneratorPanel&) = delete;

    // Loads the profile and arms the worker, also when the load failed (the first tick
    // then stops it); answers the load's result.
    bool Start(const std::string& text);
    // One round of the worker: under the lock, the step due now; then its write. Answers
    // the clock time of the next step (the thread's next useful tick), or
    // TTimerThread::kIdle once the generator stopped.
    uint64_t Tick();
    // True while the worker's callback is armed.
    bool Active() const;

private:
    // The write due now, if any; clears FActive when the generator stops.
    std::optional<std::pair<int32_t, float>> Step(uint64_t now);
    // When the next call of Step may do anything (lock held).
    uint64_t NextDueLocked(uint64_t now) const;

    TClock FClock;
    TWriter FWriter;
    mutable std::mutex FLock;
    TSignalProfile FProfile;
    bool FActive = false;
    std::unique_ptr<TTimerThread> FThread;
};

}  // namespace SignalsProcess
