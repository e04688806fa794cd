#include "tagtools/palvesto/SignalsProcess.h"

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
    CNSetVariableValue(CNExternalIdToInternalID(externalId), value, now.Time, now.Date);
    CNSendBuffer();
}

// ---- the profile ------------------------------------------------------------------------

bool TSignalProfile::Load(const std::string& text, uint64_t now)
{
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

TTimerThread::TTimerThread(TClock clock, std::function<void()> callback)
    : FClock(std::move(clock)), FCallback(std::move(callback))
{
    FThread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

TTimerThread::~TTimerThread()
{
    Stop();
}

void TTimerThread::Run(std::stop_token stop)
{
    uint64_t last = FClock() - kIntervalMs;
    while (!stop.stop_requested()) {
        const uint64_t now = FClock();
        if (now - last >= kIntervalMs) {
            FCallback();
            last = now;
        }
        Clock::Sleep(kPollMs);
    }
    FFinished = true;
}

void TTimerThread::Stop()
{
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
    if (withThread)
        FThread = std::make_unique<TTimerThread>(FClock, [this] { Tick(); });
}

TSignalGeneratorPanel::~TSignalGeneratorPanel()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FActive = false;
    }
    FThread.reset();
}

bool TSignalGeneratorPanel::Start(const std::string& text)
{
    std::lock_guard<std::mutex> lock(FLock);
    const bool loaded = FProfile.Load(text, FClock());
    FActive = true;
    return loaded;
}

bool TSignalGeneratorPanel::Active() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FActive;
}

void TSignalGeneratorPanel::Tick()
{
    std::optional<std::pair<int32_t, float>> write;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FActive)
            return;
        write = Step(FClock());
    }
    if (write && FWriter)
        FWriter(write->first, write->second);
}

std::optional<std::pair<int32_t, float>> TSignalGeneratorPanel::Step(uint64_t now)
{
    TSignalProfile& p = FProfile;
    if (p.Steps.empty() || p.Next >= p.Steps.size() || p.TagId < 0) {
        FActive = false;
        return std::nullopt;
    }
    if (p.Next == 0 && p.Running) {
        // A cycle has been run: the last one waits out its period, then the generator stops.
        if (p.Info.Repeat == 1) {
            if (now - p.CycleStart < static_cast<uint64_t>(std::max(p.Info.Period, 0)))
                return std::nullopt;
            FActive = false;
            return std::nullopt;
        }
        if (p.Info.Repeat > 0)
            --p.Info.Repeat;
    }
    TStep& step = p.Steps[p.Next];
    if (p.Next == 0 && !step.Started)
        p.CycleStart = now;
    step.Started = true;
    p.Running = true;
    if (now - p.CycleStart < step.Delay)
        return std::nullopt;
    step.Started = false;
    const auto write = std::make_pair(p.TagId, step.Value);
    p.NextStep();
    return write;
}

}  // namespace SignalsProcess
