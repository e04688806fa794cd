#include "host/HostApp.h"

#include <QTimer>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sstream>

#include "core/Archive.h"
#include "core/CNApi.h"
#include "core/ExtRecords.h"
#include "core/KernelBlock.h"
#include "core/LLApi.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"
#include "platform/ipc/Process.h"
#include "platform/text/FixedText.h"
#include "platform/time/Clock.h"
#include "platform/time/LocalClock.h"

namespace HostApp {

namespace {
std::mutex gOutLock;

constexpr uint8_t kKernelStopped = 0;
constexpr uint8_t kKernelRunning = 2;
constexpr int kSignalStepMs = 100;

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}
// The machine's local time, read past any clock hook.
DateTime::TDateTime SystemLocalTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return DateTime::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                                    static_cast<int>(ts.tv_nsec / 1000000));
}

std::string JournalLine(const LLApi::TJournalEntry& item)
{
    return "journal " + item.Source + " " + std::to_string(item.Code) + " " + OneLine(item.Text);
}

// Offset of the fake clock from the machine's clock, in days.
std::atomic<double> gFakeClockOffset{0};
}  // namespace

bool ParseNumber(const std::string& text, float* value)
{
    std::string t = text;
    for (char& c : t)
        if (c == ',')
            c = '.';
    // from_chars reads "." whatever the process's C locale says (Qt sets it from the
    // environment, and a Russian locale would expect ",").
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (first != last && *first == '+')
        ++first;
    float v = 0;
    const auto [end, error] = std::from_chars(first, last, v);
    if (t.empty() || error != std::errc() || end != last)
        return false;
    *value = v;
    return true;
}

std::string ServiceParamsText(const std::string& line)
{
    std::string text;
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    for (; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += line[i];
        }
    }
    return text;
}

std::string NumberText(float value)
{
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    return std::string(buf, result.ptr);
}

bool ParseHistoryTime(const std::string& text, int64_t nowKey, bool endOfSecond, int64_t* key)
{
    auto number = [](std::string_view part, int64_t* value) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), *value);
        return !part.empty() && error == std::errc() && end == part.data() + part.size();
    };
    if (!text.empty() && text[0] == '-') {
        int64_t seconds = 0;
        if (!number(std::string_view(text).substr(1), &seconds) || seconds < 0 || seconds > 1000000LL * 86400)
            return false;
        *key = nowKey - seconds * 1000;
        return true;
    }
    // yyyy-mm-ddThh:nn:ss
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return false;
    const std::string_view t(text);
    int64_t year, month, day, hour, minute, second;
    if (!number(t.substr(0, 4), &year) || !number(t.substr(5, 2), &month) || !number(t.substr(8, 2), &day) ||
        !number(t.substr(11, 2), &hour) || !number(t.substr(14, 2), &minute) || !number(t.substr(17, 2), &second))
        return false;
    DateTime::TDateTime date = 0, time = 0;
    if (!DateTime::TryEncodeDate(int(year), int(month), int(day), date) ||
        !DateTime::TryEncodeTime(int(hour), int(minute), int(second), 0, time))
        return false;
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(date + time);
    *key = Archive::KeyOf(stamp.Time, stamp.Date) + (endOfSecond ? 999 : 0);
    return true;
}

std::string HistoryTimeText(int64_t key)
{
    const CoreRecords::TTimeStamp stamp = Archive::StampOf(key);
    int year = 0, month = 0, day = 0;
    DateTime::DecodeDate(DateTime::TimeStampToDateTime({0, stamp.Date}), year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day, stamp.Time / 3600000,
                  stamp.Time / 60000 % 60, stamp.Time / 1000 % 60, stamp.Time % 1000);
    return text;
}

THost::THost(TOptions options) : FOptions(std::move(options))
{
    FOutput = [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

THost::~THost()
{
    Stop();
}

std::vector<std::string> THost::JournalLines() const
{
    std::vector<std::string> lines;
    for (const LLApi::TJournalEntry& item : LLApi::Entries())
        lines.push_back(JournalLine(item));
    return lines;
}

void THost::SetOutput(std::function<void(const std::string&)> out)
{
    std::lock_guard lock(gOutLock);
    FOutput = std::move(out);
}

void THost::Out(const std::string& line)
{
    std::lock_guard lock(gOutLock);
    if (FOutput)
        FOutput(line);
}

bool THost::Start(std::string* error)
{
    // Before the project: opening its archive may journal.
    LLApi::SetSink([this](const LLApi::TJournalEntry& item) {
        const std::string line = JournalLine(item);
        if (FOptions.Headless)
            Out(line);
        if (OnJournal)
            OnJournal(line);
    });
    if (!Project::Load(FOptions.ProjectDir, error))
        return false;
    auto project = Project::Current();
    std::string modulesDir = FOptions.ModulesDir.empty() ? Process::ProgramFolder() : FOptions.ModulesDir;
    if (!FModules.Load(*project, modulesDir, error)) {
        Project::Unload();
        return false;
    }
    std::string kernelError;
    if (KernelBlock::Open(&kernelError))
        KernelBlock::SetState(kKernelRunning);
    else
        Out("error kernel block: " + kernelError);

    // Test hook: a clock of the host's own that runs KOV_FAKE_CLOCK seconds ahead of the
    // machine's and that a clock setting moves instead of the machine's clock.
    if (const char* fake = std::getenv("KOV_FAKE_CLOCK")) {
        float seconds = 0;
        if (*fake && !ParseNumber(fake[0] == '+' ? fake + 1 : fake, &seconds))
            Out(std::string("error KOV_FAKE_CLOCK is not a number of seconds: ") + fake);
        gFakeClockOffset = seconds / 86400.0;
        LocalClock::SetHooks([] { return SystemLocalTime() + gFakeClockOffset.load(); },
                             [this](DateTime::TDateTime value, std::string*) {
                                 gFakeClockOffset = value - SystemLocalTime();
                                 Out("clock " + DateTime::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value));
                                 return true;
                             });
        FFakeClock = true;
    }

    FWindow = Win::CreateWindowHandle(
        [this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) { return HandleMessage(msg, w, l); });
    if (!FWindow) {
        *error = "cannot create the host window";
        FModules.Stop();
        Project::Unload();
        return false;
    }

    // Only a project with simulated signals has the loop woken for them.
    if (!project->Signals.empty()) {
        FSignalTimer = std::make_unique<QTimer>();
        FLastStep = Clock::TickCount64();
        QObject::connect(FSignalTimer.get(), &QTimer::timeout, [this] {
            const uint64_t now = Clock::TickCount64();
            Project::StepSignals(static_cast<uint32_t>(now - FLastStep));
            FLastStep = now;
        });
        FSignalTimer->start(kSignalStepMs);
    }

    FStarted = true;
    FModules.Start(FWindow, kValueMessage, [](const std::string&) {});
    for (const auto& m : FModules.Modules()) {
        if (!m->Running)
            Out("error module " + m->Module.Instance + ": " + m->State);
        if (FOptions.Headless)
            for (size_t i = 0; i < m->Services.size(); ++i)
                Out("service " + m->Module.Instance + " " + std::to_string(i) + " " + OneLine(m->Services[i]));
    }
    return true;
}

void THost::Stop()
{
    if (!FStarted)
        return;
    FStarted = false;
    if (FSignalTimer)
        FSignalTimer->stop();
    FModules.Stop();
    if (FWindow)
        Win::DestroyWindowHandle(FWindow);
    FWindow = 0;
    KernelBlock::SetState(kKernelStopped);
    KernelBlock::Close();
    // The project first: closing its archive may journal.
    Project::Unload();
    LLApi::SetSink(nullptr);
    if (FFakeClock)
        LocalClock::ResetHooks();
    FFakeClock = false;
}

Win::LRESULT THost::HandleMessage(Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam)
{
    if (msg == kValueMessage && static_cast<intptr_t>(wParam) == HostRecords::kValueBlockParam) {
        const auto* block = reinterpret_cast<const HostRecords::TTagValueBlock*>(lParam);
        if (!block || block->Count < 0 || block->Count > HostRecords::kValueBlockCapacity)
            return 0;
        auto project = Project::Current();
        const ModuleHost::TModuleInstance* module = FModules.ById(block->ModuleId);
        const std::string instance = module ? module->Module.Instance : "#" + std::to_string(block->ModuleId);
        for (int32_t i = 0; i < block->Count; ++i) {
            const CoreRecords::TTagValueEntry& entry = block->Entries[i];
            std::string name = "#" + std::to_string(entry.Id);
            if (project) {
                if (const Project::TTag* tag = project->FindById(entry.Id)) {
                    name = tag->Name;
                    CNApi::SetByIndex(*project->IndexOfName(tag->Name), entry.Value, entry.Time, entry.Date);
                }
            }
            if (FOptions.Headless)
                Out("value " + instance + " " + name + " " + NumberText(entry.Value));
        }
        return HostRecords::kValueBlockParam;
    }
    if (msg == ExtRecords::kActionCommandMessage) {
        // Only a block that states its own size is taken.
        const auto* block = reinterpret_cast<const ExtRecords::TActionCommandBlock*>(lParam);
        if (block && block->Size == static_cast<int32_t>(sizeof(ExtRecords::TActionCommandBlock)) && FOptions.Headless)
            Out("command " + std::to_string(wParam) + " " + OneLine(FixedText::ReadShort(block->Text1, sizeof block->Text1)));
        return 0;
    }
    return 0;
}

int32_t THost::RunService(const std::string& instance, int32_t index, const std::string& params)
{
    int32_t result = 0;
    std::string error;
    if (!FModules.RunService(instance, index, params, FWindow, &result, &error)) {
        Out("error " + error);
        return kNoService;
    }
    Out("ran " + instance + " " + std::to_string(index) + " " + std::to_string(result));
    return result;
}

void THost::HandleLine(const std::string& line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command.empty())
        return;
    if (command == "quit") {
        FQuitRequested = true;
        if (OnQuit)
            OnQuit();
        return;
    }
    if (command == "get") {
        std::string tag;
        in >> tag;
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        if (tag.empty() || !CNApi::GetByName(tag.c_str(), &value, &stamp))
            Out("error no tag " + tag);
        else
            Out("tag " + tag + " " + NumberText(value));
        return;
    }
    if (command == "set") {
        std::string tag, text;
        in >> tag >> text;
        float value = 0;
        std::string error;
        if (!ParseNumber(text, &value))
            Out("error not a number: " + text);
        else if (!Project::SetValue(tag, value, &error))
            Out("error " + error);
        return;
    }
    if (command == "history") {
        std::string tag, fromText, toText;
        in >> tag >> fromText >> toText;
        auto project = Project::Current();
        const Project::TTag* t = project ? project->FindByName(tag) : nullptr;
        if (!t) {
            Out("error no tag " + tag);
            return;
        }
        const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(DateTime::Now());
        const int64_t nowKey = Archive::KeyOf(now.Time, now.Date);
        int64_t from = 0, to = 0;
        if (!ParseHistoryTime(fromText, nowKey, false, &from)) {
            Out("error not a time: " + fromText);
            return;
        }
        if (!ParseHistoryTime(toText, nowKey, true, &to)) {
            Out("error not a time: " + toText);
            return;
        }
        std::shared_ptr<Archive::TArchive> archive = Archive::Current();
        if (!archive) {
            Out("error there is no archive");
            return;
        }
        size_t count = 0;
        const int32_t id = t->Id;
        const bool read = archive->Request({&id, 1}, from, to, [&](const Archive::TSample& s) {
            Out("point " + t->Name + " " + HistoryTimeText(s.Key) + " " + NumberText(s.Value));
            ++count;
            return true;
        });
        if (read)
            Out("end " + t->Name + " " + std::to_string(count));
        else
            Out("error the archive " + archive->File() + " cannot be read");
        return;
    }
    if (command == "write") {
        std::string instance, tag, text;
        in >> instance >> tag >> text;
        float value = 0;
        auto project = Project::Current();
        const Project::TTag* t = project ? project->FindByName(tag) : nullptr;
        if (!t) {
            Out("error no tag " + tag);
            return;
        }
        if (!ParseNumber(text, &value)) {
            Out("error not a number: " + text);
            return;
        }
        int32_t result = 0;
        std::string error;
        if (!FModules.WriteToDriver(instance, t->Id, value, &result, &error))
            Out("error " + error);
        else if (result != 0)
            Out("error " + instance + " refused the write with code " + std::to_string(result));
        return;
    }
    if (command == "run") {
        std::string instance, index;
        in >> instance >> index;
        std::string params;
        std::getline(in, params);
        params = ServiceParamsText(params);
        char* end = nullptr;
        const long n = std::strtol(index.c_str(), &end, 10);
        if (index.empty() || *end != '\0') {
            Out("error not a service number: " + index);
            return;
        }
        RunService(instance, static_cast<int32_t>(n), params);
        return;
    }
    Out("error unknown command: " + command);
}

}  // namespace HostApp
