/*
 * Plays a small table of timed values into one tag from a worker thread. Start parses the text
 * into a profile under the panel's lock and wakes the timer thread. That thread calls Tick, which
 * lets Step pick the value due now, asks NextDueLocked when to come back, and writes after
 * releasing the lock. The returned time is rounded up to the 100 ms grid and slept through. Step
 * and NextDueLocked read the same state and must be changed together.
 */
#include "tagtools/palvesto/SignalsProcess.h"

#include <algorithm>
#include <chrono>

#include "core/CNApi.h"
#include "core/CoreRecords.h"
#include "core/VLApi.h"
#include "platform/data/IniText.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"
#include "platform/time/LocalClock.h"
#include "platform/win/Window.h"

namespace SignalsProcess {

TSignalProfileInfo ReadSignalProfileInfo(const std::string& text)
{
    IniText::TIniText ini;
    try {
        ini.SetText(text);
    } catch (const std::exception&) {
        // Drops whatever a failed parse may have left, so every field below takes its default; the
        // empty tag name then makes Load fail.
        ini.Clear();
    }
    TSignalProfileInfo info;
    info.TagName = ini.ReadString(kSection, "Tag Name", "");
    info.Repeat = ini.ReadInteger(kSection, "Repeat", 1);
    info.Period = ini.ReadInteger(kSection, "Period", 2000);
    info.Minimum = static_cast<float>(ini.ReadFloat(kSection, "Minimum", 0.0));
    info.Maximum = static_cast<float>(ini.ReadFloat(kSection, "Maximum", 1.0));
    info.Type = static_cast<uint8_t>(ini.ReadInteger(kSection, "Type", stStepDown));
    info.ProfileFile = ini.ReadString(kSection, "Profile File", "");
    return info;
}

// The keys must match those in ReadSignalProfileInfo, or a saved setting would come back as its
// default.
std::string WriteSignalProfileInfo(const TSignalProfileInfo& info)
{
    IniText::TIniText ini;
    ini.WriteString(kSection, "Tag Name", info.TagName);
    ini.WriteInteger(kSection, "Repeat", info.Repeat);
    ini.WriteInteger(kSection, "Period", info.Period);
    ini.WriteFloat(kSection, "Minimum", info.Minimum);
    ini.WriteFloat(kSection, "Maximum", info.Maximum);
    ini.WriteInteger(kSection, "Type", info.Type);
    ini.WriteString(kSection, "Profile File", info.ProfileFile);
    return ini.GetText();
}

void WriteToCore(int32_t externalId, float value)
{
    const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(LocalClock::GetLocalTime());
    // Profiles hold the external id, while the connector is given the internal one, so the id is
    // converted at each write.
    CNSetVariableValue(CNExternalIdToInternalID(externalId), value, now.Time, now.Date);
    CNSendBuffer();
}

// ---- the profile ------------------------------------------------------------------------

bool TSignalProfile::Load(const std::string& text, uint64_t now)
{
    // Everything from the previous run is reset before the tag is looked up, so a failed load
    // leaves no old steps to play.
    Steps.clear();
    Info = ReadSignalProfileInfo(text);
    Info.TagName = StrUtils::Trim(Info.TagName);
    Next = 0;
    CycleStart = now;
    Running = false;
    CoreRecords::TVariableInfo tag{};
    int32_t unused = 0;
    if (Info.TagName.empty() || VLGetVariableInfoByName(Cp1251::FromUtf8(Info.TagName).c_str(), &unused, &tag) != 0) {
        TagId = -1;
        return false;
    }
    TagId = tag.Id;
    // A negative period from the text would wrap to a delay of weeks: it counts as 0.
    const uint32_t period = Info.Period > 0 ? static_cast<uint32_t>(Info.Period) : 0;
    // With the defaults (step down, 0 to 1, 2000 ms) the steps are 0 at the cycle's start and 1
    // after 2000 ms. The first delay must be 0: Step takes a position of 0 with Running set as the
    // end of a cycle. Other types get no steps; Load still succeeds, but the first tick stops the
    // generator.
    switch (Info.Type) {
    case stStepUp:
        Steps = {TStep{0, Info.Maximum}, TStep{period, Info.Minimum}};
        break;
    case stStepDown:
        Steps = {TStep{0, Info.Minimum}, TStep{period, Info.Maximum}};
        break;
    default:
        break;
    }
    return true;
}

void TSignalProfile::NextStep()
{
    ++Next;
    if (Next >= Steps.size())
        Next = 0;
}

// ---- the worker -------------------------------------------------------------------------

TTimerThread::TTimerThread(TClock clock, TCallback callback) : FClock(std::move(clock)), FCallback(std::move(callback))
{
    // Started in the body, not in the initialiser list, because FFinished is declared after
    // FThread and must exist before Run uses it.
    FThread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

TTimerThread::~TTimerThread()
{
    Stop();
}

void TTimerThread::Wake()
{
    {
        // Counting under the lock means a wake cannot slip in between the worker's check of the
        // counter and its going to sleep.
        std::lock_guard<std::mutex> lock(FLock);
        ++FWakes;
    }
    FWake.notify_all();
}

namespace {

// The first tick of the grid through last that is at or after due (never last itself).
uint64_t GridTick(uint64_t last, uint64_t due)
{
    // Handled first because adding to the largest 64-bit value would wrap round to a small time.
    if (due == TTimerThread::kIdle)
        return TTimerThread::kIdle;
    if (due <= last + TTimerThread::kIntervalMs)
        return last + TTimerThread::kIntervalMs;
    // Rounds up to whole intervals: with last at 1000, a due time of 1250 gives 3 and the tick
    // 1300, and 1300 itself also gives 1300.
    const uint64_t intervals = (due - last + TTimerThread::kIntervalMs - 1) / TTimerThread::kIntervalMs;
    return last + intervals * TTimerThread::kIntervalMs;
}

}  // namespace

void TTimerThread::Run(std::stop_token stop)
{
    // The generator's step every 100 ms, looked at every 5 ms, becomes a sleep until the
    // tick on which the callback has something to do; the ticks in between did nothing.
    uint64_t last = FClock() - kIntervalMs;
    // This is the start time again, so the first round calls the callback at once. A wake sent
    // before this point needs no notice of its own.
    uint64_t next = last + kIntervalMs;
    std::unique_lock<std::mutex> lock(FLock);
    uint64_t seen = FWakes;
    while (!stop.stop_requested()) {
        if (FWakes != seen) {
            // A restart is picked up on the next tick of the grid, as a poll would have.
            seen = FWakes;
            // The minimum keeps a wake from postponing a tick. After a tick at 5000, a wake at
            // 5030 leads to a call at 5100, while one at 9000 is already past that and is served
            // at once.
            next = std::min(next, last + kIntervalMs);
        }
        const uint64_t now = FClock();
        if (next != kIdle && now >= next) {
            // The callback runs unlocked so that Wake never has to wait for it. A wake during the
            // call changes the counter but not seen, so the next round notices it.
            lock.unlock();
            const uint64_t due = FCallback ? FCallback() : kIdle;
            lock.lock();
            // Taken from before the callback, so the time the callback needs does not shift the
            // grid.
            last = now;
            next = GridTick(last, due);
            continue;
        }
        const auto woken = [&] { return FWakes != seen; };
        if (next == kIdle)
            FWake.wait(lock, stop, woken);
        else
            FWake.wait_for(lock, stop, std::chrono::milliseconds(next - now), woken);
    }
    lock.unlock();
    // Set as the thread's last act, so the join in Stop has next to nothing left to wait for.
    FFinished = true;
}

void TTimerThread::Stop()
{
    // Makes a second call, such as the destructor's after an explicit Stop, do nothing.
    if (!FThread.joinable())
        return;
    FThread.request_stop();
    // The worker may be inside a value notice sent to a window of this thread.
    Win::WaitProcessing([this] { return FFinished.load(); }, Win::INFINITE);
    FThread.join();
}

// ---- the panel --------------------------------------------------------------------------

TSignalGeneratorPanel::TSignalGeneratorPanel(TClock clock, TWriter writer, bool withThread)
    : FClock(clock ? std::move(clock) : TClock(Clock::TickCount64)), FWriter(std::move(writer))
{
    // Comes last because the worker may call Tick at once and needs the clock, writer and lock
    // ready.
    if (withThread)
        FThread = std::make_unique<TTimerThread>(FClock, [this] { return Tick(); });
}

TSignalGeneratorPanel::~TSignalGeneratorPanel()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FActive = false;
    }
    // Must happen outside the lock: a worker inside Tick needs it to finish, and this call waits
    // for the worker.
    FThread.reset();
}

bool TSignalGeneratorPanel::Start(const std::string& text)
{
    bool loaded = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        loaded = FProfile.Load(text, FClock());
        FActive = true;
    }
    if (FThread)
        FThread->Wake();
    return loaded;
}

bool TSignalGeneratorPanel::Active() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FActive;
}

uint64_t TSignalGeneratorPanel::Tick()
{
    std::optional<std::pair<int32_t, float>> write;
    uint64_t due = TTimerThread::kIdle;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FActive)
            return TTimerThread::kIdle;
        const uint64_t now = FClock();
        write = Step(now);
        // Asked after Step, so the answer reflects the position it moved to; a generator that has
        // just stopped reports kIdle.
        if (FActive)
            due = NextDueLocked(now);
    }
    if (write && FWriter)
        FWriter(write->first, write->second);
    return due;
}

uint64_t TSignalGeneratorPanel::NextDueLocked(uint64_t now) const
{
    const TSignalProfile& p = FProfile;
    if (p.Steps.empty() || p.Next >= p.Steps.size() || p.TagId < 0)
        return now;  // the next tick stops the generator
    if (p.Next == 0 && p.Running) {
        // The last cycle waits out its period; any other starts the next cycle at once.
        if (p.Info.Repeat == 1)
            return p.CycleStart + static_cast<uint64_t>(std::max(p.Info.Period, 0));
        return now;
    }
    const TStep& step = p.Steps[p.Next];
    if (p.Next == 0 && !step.Started)
        return now;  // a new cycle starts on the next tick
    return p.CycleStart + step.Delay;
}

std::optional<std::pair<int32_t, float>> TSignalGeneratorPanel::Step(uint64_t now)
{
    TSignalProfile& p = FProfile;
    if (p.Steps.empty() || p.Next >= p.Steps.size() || p.TagId < 0) {
        FActive = false;
        return std::nullopt;
    }
    // Example with a period of 2000, two cycles and punctual ticks from 0: writes come at 0, 2000,
    // 2100 and 4100. The second cycle starts one tick after the first ends, and the tick at 4200
    // finds its period over and stops.
    if (p.Next == 0 && p.Running) {
        // A cycle has been run: the last one waits out its period, then the generator stops.
        if (p.Info.Repeat == 1) {
            if (now - p.CycleStart < static_cast<uint64_t>(std::max(p.Info.Period, 0)))
                return std::nullopt;
            FActive = false;
            return std::nullopt;
        }
        // Zero or a negative count is never lowered, so it never reaches 1 and the signal goes on
        // endlessly.
        if (p.Info.Repeat > 0)
            --p.Info.Repeat;
    }
    TStep& step = p.Steps[p.Next];
    // The cycle is timed from the tick that really starts it, so a late tick moves the whole cycle
    // instead of shortening its first interval.
    if (p.Next == 0 && !step.Started)
        p.CycleStart = now;
    step.Started = true;
    p.Running = true;
    if (now - p.CycleStart < step.Delay)
        return std::nullopt;
    // Cleared for the next cycle, where an unstarted first step is what sets a new CycleStart.
    step.Started = false;
    const auto write = std::make_pair(p.TagId, step.Value);
    p.NextStep();
    return write;
}

}  // namespace SignalsProcess
