#include "host/HostApp.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "core/Archive.h"
#include "core/CNApi.h"
#include "core/ExtRecords.h"
#include "core/KernelBlock.h"
#include "core/LLApi.h"
#include "core/Project.h"
#include "core/VLApi.h"
#include "kit/wire/CommandRule.h"
#include "kit/wire/MapRule.h"
#include "platform/format/DateTime.h"
#include "platform/ipc/Process.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/text/StrUtils.h"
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
    return DateTime::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                    local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

// The remote link driver writes into the registers of the other station's agent, whose
// map follows the same rule as its own (kit/MapRule).
const Guid::TGuid kLinkDriverGuid = *Guid::FromString("{BD93B4D0-7824-4D3B-830A-054FC52D8188}");
// The device driver writes through the commands of its device description; its
// configuration and description lie in its folder under its own name (kit/CommandRule).
const Guid::TGuid kDeviceDriverGuid = *Guid::FromString("{43810063-0E5F-4B46-A1BE-E5A598DA61FE}");
constexpr const char* kDeviceDriverFiles = "Veltmark";

// A file's bytes; empty when it cannot be read.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the device holds after a write through the device driver: the value through the
// formula of the first action of the tag's command, in the form its function writes.
bool DeviceHeldValue(const ModuleHost::TModuleInstance& driver, int32_t tagId, float value, float& held)
{
    auto project = Project::Current();
    const Project::TTag* tag = project ? project->FindById(tagId) : nullptr;
    CommandRule::TTagAddress address;
    if (!tag || !CommandRule::ParseTagAddress(tag->Address, address))
        return false;
    const std::string files = driver.Module.Folder + kDeviceDriverFiles;
    CommandRule::TWriteAction action;
    if (!CommandRule::FindWriteAction(FileText(files + ".cfg"), FileText(files + ".edd"), address, action))
        return false;
    try {
        double sent = 0;
        double kept = 0;
        std::string error;
        if (!CommandRule::ActionValue(action.Expression, value, sent, error) ||
            !CommandRule::HeldValue(action.Function, sent, kept))
            return false;
        held = static_cast<float>(kept);
        return true;
    } catch (const std::exception&) {
        return false;  // a formula whose result is no number
    }
}

// The value a write through the driver leaves in its target: for the link driver the
// register's form of it, read back as the remote tag reads it; for the device driver what
// the device's register (or coil) holds; else, or when that cannot be told, the value
// itself.
float HeldValue(const ModuleHost::TModuleInstance& driver, int32_t tagId, float value)
{
    float held = value;
    if (driver.DeviceGuid == kDeviceDriverGuid)
        return DeviceHeldValue(driver, tagId, value, held) ? held : value;
    if (!(driver.DeviceGuid == kLinkDriverGuid))
        return value;
    CoreRecords::TVariableInfo info{};
    int32_t reserved = 0;
    if (VLGetVariableInfoById(tagId, &reserved, &info) != 0 ||
        !MapRule::HeldValue(value, MapRule::GetTagDataType(info), MapRule::GetTagScale(info), held))
        return value;
    return held;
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
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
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
    // With a window the protocol is not spoken: standard output stays quiet.
    FOutput = [headless = FOptions.Headless](const std::string& line) {
        if (!headless)
            return;
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    if (FOptions.Headless)
        FJournal.SetPrinter([this](const std::string& line) { Out(line); });
}

THost::~THost()
{
    Stop();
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
    // The kernel block and the drivers' blocks have machine-wide names: a second host
    // would share them with the first (its agent would read the first host's kernel, its
    // device server serve the first host's driver), so it does not start.
    std::string kernelError;
    if (!KernelBlock::Open(&kernelError)) {
        Out("error start: kernel block: " + kernelError);
    } else if (KernelBlock::OpenedExisting()) {
        KernelBlock::Close();
        *error = std::string("another host runs on this machine: the kernel block \"") + KernelBlock::kName +
                 "\" is in use; stop that host first, or give this one names of its own with KOV_IPC_PREFIX";
        return false;
    }
    // From the project's load on (opening its archive may journal) every journal item
    // reaches the protocol and the window's journal, with its time.
    LLApi::SetSink([this](const LLApi::TJournalEntry& item) {
        TakeJournal(item.Source, item.Code, item.Text, item.Time, item.Date);
    });
    Project::TLoadOptions load;
    load.Stop = FOptions.Stop;
    if (!Project::Load(FOptions.ProjectDir, error, load)) {
        LLApi::SetSink(nullptr);
        KernelBlock::Close();
        return false;
    }
    auto project = Project::Current();
    std::string modulesDir = FOptions.ModulesDir.empty() ? Process::ProgramFolder() : FOptions.ModulesDir;
    if (!FModules.Load(*project, modulesDir, error)) {
        LLApi::SetSink(nullptr);
        Project::Unload();
        KernelBlock::Close();
        return false;
    }
    KernelBlock::SetState(kKernelRunning);

    // Test hook: a clock of the host's own that runs KOV_FAKE_CLOCK seconds ahead of the
    // machine's and that a clock setting moves instead of the machine's clock.
    if (const char* fake = std::getenv("KOV_FAKE_CLOCK")) {
        float seconds = 0;
        if (*fake && !ParseNumber(fake[0] == '+' ? fake + 1 : fake, &seconds))
            Out(std::string("error start: KOV_FAKE_CLOCK is not a number of seconds: ") + fake);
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
        LLApi::SetSink(nullptr);
        Project::Unload();
        KernelBlock::Close();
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
    FStopping = false;
    // The host follows the link-state tags of [Links] through the core's notices, whoever
    // writes them, to journal each loss and return of a link.
    FLinkLost.assign(project->Links.size(), 0);
    if (!project->Links.empty()) {
        std::vector<int32_t> links{static_cast<int32_t>(project->Links.size())};
        for (const Project::TLink& link : project->Links)
            links.push_back(CNApi::kInternalIdBase + static_cast<int32_t>(link.TagIndex));
        CNRegisterGroupOfVariables(FWindow, links.data(), 0);
    }
    FModules.Start(FWindow, kValueMessage, [](const std::string&) {});
    // The driver of each tag, by the routing prefixes the drivers bound at their init.
    FTagDrivers.assign(project->Tags.size(), nullptr);
    for (size_t i = 0; i < project->Tags.size(); ++i)
        FTagDrivers[i] = FModules.DriverOfAddress(project->Tags[i].Address);
    // A tag a driver feeds gets its first archived value from the driver, not tags.csv.
    CNApi::StartingValues(project.get(), [this](size_t i) { return FTagDrivers[i] != nullptr; });
    for (const auto& m : FModules.Modules()) {
        // The journal tells what the host did, beside what the modules report.
        if (m->Running && m->State == "running") {
            ModuleHost::JournalHostItem(0, "модуль " + m->Module.Instance + " запущен");
        } else if (m->Running) {
            ModuleHost::JournalHostItem(-1, "модуль " + m->Module.Instance + " работает с ошибкой: " + m->LastError);
            Out("error start: module " + m->Module.Instance + ": " + m->State + ": " + OneLine(m->LastError));
        } else {
            ModuleHost::JournalHostItem(-1, "модуль " + m->Module.Instance + " не запущен: " + m->LastError);
            Out("error start: module " + m->Module.Instance + ": " + m->State);
        }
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
    FTagDrivers.clear();
    ModuleHost::JournalHostItem(0, "модули останавливаются");
    // What the modules write on their way out (a driver's link-state tag back at its
    // descriptor's value) is no report of the plant: neither recorded nor journalled.
    FStopping = true;
    CNApi::BeginStop();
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
            // A driver hands a value with a second, different one only when it gave a command
            // up: the tag keeps its earlier value (the first), the second is the one asked
            // for. Given up is not the same as refused (a command without an answer may
            // still have landed), so the journal says "не подтверждена".
            const bool bothNan = std::isnan(entry.Value) && std::isnan(entry.OldValue);
            const bool givenUp = entry.Value != entry.OldValue && !bothNan;
            // A tag that waited for its driver had no earlier value: the host handed NaN as
            // the value to go back to, and a placeholder is not kept as if it came.
            bool noValueYet = givenUp && std::isnan(entry.Value);
            std::string name = "#" + std::to_string(entry.Id);
            if (project) {
                if (const Project::TTag* tag = project->FindById(entry.Id)) {
                    name = tag->Name;
                    bool waiting = false;
                    CNApi::GetByName(tag->Name.c_str(), nullptr, nullptr, &waiting);
                    noValueYet = noValueYet || (givenUp && waiting);
                    if (!noValueYet)
                        CNApi::SetByIndex(*project->IndexOfName(tag->Name), entry.Value, entry.Time, entry.Date);
                }
            }
            if (givenUp)
                ModuleHost::JournalHostItem(-1, "команда " + instance + " не подтверждена: " + name + " = " +
                                                    NumberText(entry.OldValue) + ", " +
                                                    (noValueYet ? std::string("значения от драйвера ещё не было")
                                                                : "оставлено " + NumberText(entry.Value)));
            if (FOptions.Headless)
                Out("value " + instance + " " + name + " " + NumberText(entry.Value));
        }
        return HostRecords::kValueBlockParam;
    }
    if (msg == CoreRecords::WM_TAGVALUE) {
        if (const auto* entry = reinterpret_cast<const CoreRecords::TTagValueEntry*>(lParam))
            NoteLinkState(*entry);
        return 0;
    }
    if (msg == ExtRecords::kActionCommandMessage) {
        // Only a block that states its own size is taken.
        const auto* block = reinterpret_cast<const ExtRecords::TActionCommandBlock*>(lParam);
        if (block && block->Size == static_cast<int32_t>(sizeof(ExtRecords::TActionCommandBlock)) && FOptions.Headless)
            Out("command " + std::to_string(wParam) + " " +
                OneLine(FixedText::ReadShort(block->Text1, sizeof block->Text1)));
        return 0;
    }
    return 0;
}

int32_t THost::RunService(const std::string& instance, int32_t index, const std::string& params)
{
    int32_t result = 0;
    std::string error;
    if (!FModules.RunService(instance, index, params, FWindow, &result, &error)) {
        Out("error run: " + error);
        return kNoService;
    }
    Out("ran " + instance + " " + std::to_string(index) + " " + std::to_string(result));
    return result;
}

namespace {

// The words of a protocol line.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// A piece of outside text as an error line names it: one line, at most 40 bytes.
std::string Quoted(const std::string& text)
{
    std::string shown = OneLine(text.substr(0, 40));
    return "\"" + shown + (text.size() > 40 ? "…" : "") + "\"";
}

// The operator's text as a refusal in the window names it: one line, at most 40 bytes,
// never cut inside a letter (the window takes UTF-8).
std::string OperatorQuoted(const std::string& text)
{
    size_t n = std::min<size_t>(text.size(), 40);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return "«" + OneLine(text.substr(0, n)) + (n < text.size() ? "…" : "") + "»";
}

// A number as the window shows it: up to 7 significant digits, the project's separator.
std::string OperatorNumber(float value, char separator)
{
    std::string text = NumberText(value);
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

}  // namespace

void THost::RefuseLongLine(const std::string& begins)
{
    std::istringstream in(begins);
    std::string command;
    in >> command;
    if (command.empty() || command.size() > 40)
        command = "line";
    Out("error " + command + ": a line longer than " + std::to_string(kMaxLineBytes) + " bytes is refused");
}

void THost::HandleLine(const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return;
    const std::string& command = words[0];
    auto fail = [&](const std::string& what) { Out("error " + OneLine(command.substr(0, 40)) + ": " + what); };
    // The number of words a command takes, with what it expects.
    auto arguments = [&](size_t count, const char* form) {
        if (words.size() - 1 < count) {
            fail(std::string("expected ") + form);
            return false;
        }
        if (words.size() - 1 > count) {
            fail("unexpected " + Quoted(words[count + 1]) + " after " + form);
            return false;
        }
        return true;
    };
    std::string message;
    if (command == "quit") {
        if (!arguments(0, "quit"))
            return;
        FQuitRequested = true;
        if (OnQuit)
            OnQuit();
    } else if (command == "get") {
        if (!arguments(1, "get TAG"))
            return;
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        auto project = Project::Current();
        const std::optional<size_t> index = project ? project->IndexOfName(words[1]) : std::nullopt;
        if (!index || !CNApi::GetByName(words[1].c_str(), &value, &stamp)) {
            fail("no tag " + words[1]);
            return;
        }
        // The state and its reason as the window shows them; a placeholder is no value.
        const TValueSource source = SourceOf(*index);
        if (source.Waiting)
            Out("tag " + words[1] + " waiting: " + OneLine(source.Reason));
        else if (source.Stale)
            Out("tag " + words[1] + " " + NumberText(value) + " stale: " + OneLine(source.Reason));
        else
            Out("tag " + words[1] + " " + NumberText(value));
    } else if (command == "set") {
        if (arguments(2, "set TAG VALUE") && !SetTag(words[1], words[2], &message))
            fail(message);
    } else if (command == "write") {
        if (!arguments(3, "write INSTANCE TAG VALUE"))
            return;
        TWriteOutcome outcome;
        if (!WriteToDriver(words[1], words[2], words[3], &message, &outcome)) {
            fail(message);
            return;
        }
        auto project = Project::Current();
        const Project::TTag* tag = project ? project->FindByName(words[2]) : nullptr;
        Out("handed " + outcome.Instance + " " + (tag ? tag->Name : words[2]) + " " + NumberText(outcome.Held));
        std::string since;
        if (LinkLost(outcome.Instance, &since))
            Out("warning write: " + outcome.Instance + " reports its link lost" +
                (since.empty() ? "" : " since " + since) + "; the write may not be carried out");
    } else if (command == "history") {
        if (!arguments(3, "history TAG FROM TO"))
            return;
        auto project = Project::Current();
        const Project::TTag* t = project ? project->FindByName(words[1]) : nullptr;
        if (!t) {
            fail("no tag " + words[1]);
            return;
        }
        const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(DateTime::Now());
        const int64_t nowKey = Archive::KeyOf(now.Time, now.Date);
        int64_t from = 0, to = 0;
        if (!ParseHistoryTime(words[2], nowKey, false, &from)) {
            fail("not a time: " + Quoted(words[2]));
            return;
        }
        if (!ParseHistoryTime(words[3], nowKey, true, &to)) {
            fail("not a time: " + Quoted(words[3]));
            return;
        }
        // An empty range is a request in error, not a history without points.
        if (from > to) {
            fail("FROM " + Quoted(words[2]) + " is after TO " + Quoted(words[3]));
            return;
        }
        std::shared_ptr<Archive::TArchive> archive = Archive::Current();
        if (!archive) {
            fail("there is no archive");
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
            fail("the archive " + archive->File() + " cannot be read now");
    } else if (command == "run") {
        // The parameter text is the rest of the line after the service number.
        std::istringstream in(line);
        std::string word, instance, index;
        in >> word >> instance >> index;
        std::string params;
        std::getline(in, params);
        if (instance.empty() || index.empty()) {
            fail("expected run INSTANCE N PARAMS");
            return;
        }
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(index.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || n < 0 || n > INT32_MAX) {
            fail("not a service number: " + Quoted(index));
            return;
        }
        RunService(instance, static_cast<int32_t>(n), ServiceParamsText(params));
    } else {
        fail("unknown command");
    }
}

bool THost::CheckValue(const std::string& tagName, const std::string& text, TAsker asker, float* value, int32_t* tagId,
                       std::string* message) const
{
    const bool op = asker == TAsker::Operator;
    auto project = Project::Current();
    const Project::TTag* tag = project ? project->FindByName(tagName) : nullptr;
    if (!tag) {
        *message = (op ? "нет тега " : "no tag ") + tagName;
        return false;
    }
    if (!ParseNumber(text, value) || !std::isfinite(*value)) {
        *message = op ? "не число: " + OperatorQuoted(text) : "not a number: " + Quoted(text);
        return false;
    }
    // The lines feed modules any number; the operator's values stay within the tag's range.
    // A tag without a range (max not above min) takes any number.
    if (op && tag->Max > tag->Min && (*value < tag->Min || *value > tag->Max)) {
        const char separator = project->DecimalSeparator;
        *message = "значение " + OperatorNumber(*value, separator) + " вне диапазона тега " + tag->Name + " (от " +
                   OperatorNumber(tag->Min, separator) + " до " + OperatorNumber(tag->Max, separator) + ")";
        return false;
    }
    *tagId = tag->Id;
    return true;
}

bool THost::SetTag(const std::string& tagName, const std::string& text, std::string* message)
{
    return SetCoreValue(tagName, text, TAsker::Protocol, message);
}

bool THost::SetCoreValue(const std::string& tagName, const std::string& text, TAsker asker, std::string* message)
{
    float value = 0;
    int32_t id = 0;
    if (!CheckValue(tagName, text, asker, &value, &id, message))
        return false;
    if (Project::SetValue(tagName, value, message))
        return true;
    if (asker == TAsker::Operator)
        *message = "ядро не приняло значение";
    return false;
}

bool THost::WriteToDriver(const std::string& instance, const std::string& tagName, const std::string& text,
                          std::string* message, TWriteOutcome* outcome)
{
    return WriteThroughDriver(instance, tagName, text, TAsker::Protocol, message, outcome);
}

bool THost::WriteThroughDriver(const std::string& instance, const std::string& tagName, const std::string& text,
                               TAsker asker, std::string* message, TWriteOutcome* outcome)
{
    const bool op = asker == TAsker::Operator;
    float value = 0;
    int32_t id = 0;
    if (!CheckValue(tagName, text, asker, &value, &id, message))
        return false;
    const ModuleHost::TModuleInstance* m = FModules.ByName(instance);
    if (op && (!m || m->Module.Kind != Project::TModuleKind::Driver || !m->Initialised)) {
        *message = "драйвер " + instance + " не запущен";
        return false;
    }
    // The value the tag has now: the driver gives it back when the write fails. A tag that
    // waits for its driver has none: NaN says so, and no placeholder goes back as a value.
    float old = value;
    CoreRecords::TTimeStamp stamp{};
    bool waiting = false;
    CNApi::GetByName(tagName.c_str(), &old, &stamp, &waiting);
    if (waiting)
        old = std::numeric_limits<float>::quiet_NaN();
    int32_t result = 0;
    if (!FModules.WriteToDriver(instance, id, value, old, &result, message))
        return false;
    if (result != 0) {
        const std::string why = m ? ModuleHost::TModuleHost::ErrorText(*m, result) : std::string();
        *message = op ? "драйвер " + instance + " отказал в записи: код " + std::to_string(result) +
                            (why.empty() ? "" : " (" + why + ")")
                      : instance + " refused the write with code " + std::to_string(result) +
                            (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    if (outcome) {
        outcome->Instance = m ? m->Module.Instance : instance;
        outcome->Held = m ? HeldValue(*m, id, value) : value;
        std::string since;
        outcome->Warning.clear();
        if (LinkLost(outcome->Instance, &since))
            outcome->Warning =
                "нет связи" + (since.empty() ? std::string() : " с " + since) + ", запись может не выполниться";
    }
    return true;
}

bool THost::WriteTag(const std::string& tagName, const std::string& text, std::string* message, TWriteOutcome* outcome)
{
    auto project = Project::Current();
    const Project::TTag* tag = project ? project->FindByName(tagName) : nullptr;
    if (!tag) {
        *message = "нет тега " + tagName;
        return false;
    }
    const std::optional<size_t> index = project->IndexOfName(tag->Name);
    if (index && *index < FTagDrivers.size() && FTagDrivers[*index])
        return WriteThroughDriver(FTagDrivers[*index]->Module.Instance, tag->Name, text, TAsker::Operator, message,
                                  outcome);
    if (!SetCoreValue(tag->Name, text, TAsker::Operator, message))
        return false;
    if (outcome) {
        *outcome = TWriteOutcome{};
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        CNApi::GetByName(tag->Name.c_str(), &value, &stamp);
        outcome->Held = value;
    }
    return true;
}

bool THost::LinkLost(const std::string& instance, std::string* since) const
{
    auto project = Project::Current();
    if (!project)
        return false;
    for (const Project::TLink& link : project->Links) {
        if (!StrUtils::SameText(link.Instance, instance))
            continue;
        float state = 0;
        CoreRecords::TTimeStamp lost{};
        if (!CNApi::GetByName(project->Tags[link.TagIndex].Name.c_str(), &state, &lost) || state == 0)
            continue;
        if (since) {
            since->clear();
            if (lost.Date >= 1 && lost.Time >= 0 && lost.Time < DateTime::MSecsPerDay)
                *since = DateTime::FormatDateTime("hh:nn:ss", DateTime::TimeStampToDateTime({lost.Time, lost.Date}));
        }
        return true;
    }
    return false;
}

TValueSource THost::SourceOf(size_t tagIndex) const
{
    TValueSource source;
    auto project = Project::Current();
    if (!project || tagIndex >= project->Tags.size())
        return source;
    const ModuleHost::TModuleInstance* driver = tagIndex < FTagDrivers.size() ? FTagDrivers[tagIndex] : nullptr;
    if (!driver)
        return source;
    source.Instance = driver->Module.Instance;
    float value = 0;
    CoreRecords::TTimeStamp stamp{};
    CNApi::GetByName(project->Tags[tagIndex].Name.c_str(), &value, &stamp, &source.Waiting);
    if (!driver->Running) {
        source.Stale = true;
        source.Reason = "драйвер " + source.Instance + " не работает";
        return source;
    }
    if (source.Waiting)
        source.Reason = "ждёт первого значения от драйвера " + source.Instance;
    for (const Project::TLink& link : project->Links) {
        if (!StrUtils::SameText(link.Instance, source.Instance))
            continue;
        float state = 0;
        CoreRecords::TTimeStamp lost{};
        if (!CNApi::GetByName(project->Tags[link.TagIndex].Name.c_str(), &state, &lost) || state == 0)
            continue;
        // A value that came with or after the loss report is live again.
        if (!source.Waiting && (stamp.Date > lost.Date || (stamp.Date == lost.Date && stamp.Time >= lost.Time)))
            continue;
        std::string since;
        if (lost.Date >= 1 && lost.Time >= 0 && lost.Time < DateTime::MSecsPerDay)
            since = " с " + DateTime::FormatDateTime("hh:nn:ss", DateTime::TimeStampToDateTime({lost.Time, lost.Date}));
        source.Reason +=
            (source.Reason.empty() ? "" : "; ") + std::string("нет связи (") + source.Instance + ")" + since;
        break;
    }
    source.Stale = !source.Reason.empty();
    return source;
}

void THost::NoteLinkState(const CoreRecords::TTagValueEntry& entry)
{
    auto project = Project::Current();
    if (FStopping || !project || entry.Id < CNApi::kInternalIdBase)
        return;
    const size_t index = static_cast<size_t>(entry.Id - CNApi::kInternalIdBase);
    for (size_t i = 0; i < project->Links.size() && i < FLinkLost.size(); ++i) {
        const Project::TLink& link = project->Links[i];
        const bool lost = entry.Value != 0;
        if (link.TagIndex != index || lost == (FLinkLost[i] != 0))
            continue;
        FLinkLost[i] = lost;
        const std::string state = project->Tags[index].Name + " = " + NumberText(entry.Value);
        ModuleHost::JournalHostItem(lost ? -1 : 0, "драйвер " + link.Instance + ": связь " +
                                                       (lost ? "потеряна (" : "восстановлена (") + state + ")");
    }
}

void THost::TakeJournal(const std::string& source, int32_t code, const std::string& text, int32_t time, int32_t date)
{
    FModules.NoteJournalItem(source, code, text);
    // The item's own stamp when it carries a valid one, else the time it came.
    const DateTime::TDateTime when = date >= 1 && time >= 0 && time < DateTime::MSecsPerDay
                                         ? DateTime::TimeStampToDateTime({time, date})
                                         : DateTime::Now();
    FJournal.Add(source, code, text, when);
}

std::vector<TJournalItem> THost::JournalSince(uint64_t seq) const
{
    return FJournal.Since(seq).Items;
}

void THost::Journal(int32_t code, const std::string& text)
{
    ModuleHost::JournalHostItem(code, text);
}

void TLineReader::Feed(const char* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (FTooLong) {
                if (OnLongLine)
                    OnLongLine(FLine);
            } else {
                if (!FLine.empty() && FLine.back() == '\r')
                    FLine.pop_back();
                if (OnLine)
                    OnLine(FLine);
            }
            FLine.clear();
            FTooLong = false;
        } else if (FTooLong) {
            continue;
        } else if (FLine.size() >= kMaxLineBytes) {
            // Only the beginning is kept, to name the command in the answer.
            FLine.resize(64);
            FTooLong = true;
        } else {
            FLine += c;
        }
    }
}

void TLineReader::Finish()
{
    if (FTooLong || !FLine.empty())
        Feed("\n", 1);
}

TInputThread::TInputThread(int fd, std::function<void(const std::string&)> onLine,
                           std::function<void(const std::string&)> onLongLine, std::function<void()> onEnd)
    : FFd(fd), FOnEnd(std::move(onEnd))
{
    FReader.OnLine = std::move(onLine);
    FReader.OnLongLine = std::move(onLongLine);
    FWake = eventfd(0, EFD_CLOEXEC);
    FThread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

TInputThread::~TInputThread()
{
    Stop();
    if (FWake >= 0)
        close(FWake);
}

void TInputThread::Stop()
{
    if (!FThread.joinable())
        return;
    FThread.request_stop();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(FWake, &one, sizeof one);
    FThread.join();
}

void TInputThread::Run(std::stop_token stop)
{
    char buffer[4096];
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{FFd, POLLIN, 0}, {FWake, POLLIN, 0}};
        const int ready = poll(fds, FWake >= 0 ? 2 : 1, FWake >= 0 ? -1 : 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || stop.stop_requested() || (FWake >= 0 && fds[1].revents != 0))
            return;
        if (fds[0].revents == 0)
            continue;
        // Readable, hung up or closed: a read tells which.
        const ssize_t n = (fds[0].revents & POLLNVAL) ? -1 : read(FFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        FReader.Feed(buffer, static_cast<size_t>(n));
    }
    if (stop.stop_requested())
        return;
    FReader.Finish();
    if (FOnEnd)
        FOnEnd();
}

}  // namespace HostApp
