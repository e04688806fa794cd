// Two stations for an hour or more: the memory of each host over time. The demo station
// (a copy of demo/) and the link station (a copy of demo-link/) each get 10,000 more tags
// with driver addresses, the same on both, so the demo's Pelistor serves them and the
// link's Brisvane carries them (a full cycle of the map a second). A steady stream of
// changes goes into the demo station: set lines on its line protocol, spread evenly over
// the 10,000 tags, each set a new value. Both stations archive every change.
//
// Every sample interval each host's memory is read from /proc (resident size and its
// anonymous, file and shared parts, threads, descriptors), with the values the link
// station took meanwhile (its value lines) and the journal lines of each. At the end: per
// host the resident size at the end of the warm-up, the highest after it, the fitted
// growth over the time after the warm-up (MB an hour), and whether the highest stays
// within the bound.
//
//   cmake --build build --target kov_station_memory
//   build/bin/kov_station_memory [minutes, default 70] [changes per second, default 1000]
//       [--warmup MINUTES, default 20] [--every SECONDS, default 60]
//       [--bound-demo MB] [--bound-link MB] [--bin DIR] [--keep]
//
// The bounds (MB) default to the figures bench/README.md states. --keep leaves the two
// project copies (with their archives and logs) for a look afterwards, and prints where.
// The hosts' process ids are printed at the start, so a heap profiler can be attached
// (heaptrack -p PID) or the C library's heap looked at (gdb -p PID, malloc_info) while it
// runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/DemoCopy.h"
#include "testing/LoopbackPort.h"
#include "testing/ProcessesOf.h"
#include "testing/ShmNames.h"
#include "testing/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int kExtraTags = 10000;
constexpr int kFirstExtraId = 100001;
constexpr int kStepMs = 100;
// The bounds by design (bench/README.md says how they are made up).
constexpr double kDemoBoundMb = 90;
constexpr double kLinkBoundMb = 82;

std::string ExtraName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "Soak%05d", i);
    return name;
}

// The 10,000 tags, appended to a tags.csv of the demo's columns: 16-bit registers of 0 to
// 1000, no dead band, so every change goes over the link.
void AddTags(const fs::path& tagsCsv)
{
    std::string text = TempDir::ReadFile(tagsCsv);
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    char line[160];
    for (int i = 0; i < kExtraTags; ++i) {
        std::snprintf(line, sizeof line, "%d;%s;Soak;tag;analog;AGENT:%d;;0;0;1000;0;1000;0;1;;0;0;0\n",
                      kFirstExtraId + i, ExtraName(i).c_str(), 50001 + i);
        text += line;
    }
    TempDir::WriteFile(tagsCsv, text);
}

struct TMemory {
    double Rss = 0, Anon = 0, File = 0, Shmem = 0, Peak = 0;  // MB
    int Threads = 0;
    int Descriptors = 0;
    bool Ok = false;
};

TMemory ReadMemory(pid_t pid)
{
    TMemory m;
    std::istringstream status(TempDir::ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    auto mb = [&](const char* key, double& to) {
        if (line.rfind(key, 0) == 0)
            to = std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    };
    while (std::getline(status, line)) {
        mb("VmRSS:", m.Rss);
        mb("RssAnon:", m.Anon);
        mb("RssFile:", m.File);
        mb("RssShmem:", m.Shmem);
        mb("VmHWM:", m.Peak);
        if (line.rfind("Threads:", 0) == 0)
            m.Threads = std::atoi(line.c_str() + 8);
    }
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
         it.increment(error))
        ++m.Descriptors;
    m.Ok = m.Rss > 0;
    return m;
}

// A headless kovhost with its standard input and output on pipes; a thread of its own
// reads the output and counts value and journal lines (so the pipe never fills).
class THost {
public:
    THost(const std::string& name, const std::string& bin, const fs::path& project, const std::string& ipcPrefix)
        : FName(name)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            setenv("KOV_IPC_PREFIX", ipcPrefix.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string host = bin + "/kovhost";
            execl(host.c_str(), host.c_str(), "run", "--project", project.c_str(), "--modules", bin.c_str(),
                  "--headless", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        FInput = in[1];
        FReader = std::thread([this, fd = out[0]] { Read(fd); });
    }

    ~THost() { Stop(); }

    void Send(const std::string& text)
    {
        if (FInput < 0)
            return;
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(FInput, text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }

    void Stop()
    {
        if (FPid <= 0)
            return;
        Send("quit\n");
        close(FInput);
        FInput = -1;
        const auto limit = TClock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(FPid, &status, WNOHANG) == 0) {
            if (TClock::now() > limit) {
                kill(FPid, SIGKILL);
                waitpid(FPid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FPid = 0;
        if (FReader.joinable())
            FReader.join();
    }

    pid_t Pid() const { return FPid; }
    uint64_t Values() const { return FValues.load(); }
    uint64_t JournalLines() const { return FJournal.load(); }
    // The last journal lines, for a look when something went wrong.
    std::vector<std::string> LastJournal() const
    {
        std::lock_guard lock(FLock);
        return FLastJournal;
    }

private:
    void Read(int fd)
    {
        std::string pending;
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, size_t(n));
            size_t start = 0;
            for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
                const std::string_view line(pending.data() + start, end - start);
                if (line.rfind("value ", 0) == 0) {
                    ++FValues;
                } else if (line.rfind("journal ", 0) == 0) {
                    ++FJournal;
                    std::lock_guard lock(FLock);
                    FLastJournal.emplace_back(line);
                    if (FLastJournal.size() > 20)
                        FLastJournal.erase(FLastJournal.begin());
                }
            }
            pending.erase(0, start);
        }
        close(fd);
    }

    std::string FName;
    pid_t FPid = 0;
    int FInput = -1;
    std::thread FReader;
    std::atomic<uint64_t> FValues{0};
    std::atomic<uint64_t> FJournal{0};
    mutable std::mutex FLock;
    std::vector<std::string> FLastJournal;
};

struct TSample {
    double Minutes;
    TMemory Demo, Link;
};

// Least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = double(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

// The figures of one host over the samples after the warm-up; true when within the bound.
bool Summary(const char* name, const std::vector<TSample>& samples, double warmupMinutes, double boundMb,
             TMemory TSample::*which)
{
    std::vector<double> x, y;
    double atWarmup = 0, highest = 0, lowest = 1e9, anonFirst = 0, anonLast = 0;
    for (const TSample& s : samples) {
        if (s.Minutes < warmupMinutes)
            continue;
        const TMemory& m = s.*which;
        if (x.empty()) {
            atWarmup = m.Rss;
            anonFirst = m.Anon;
        }
        anonLast = m.Anon;
        x.push_back(s.Minutes / 60.0);
        y.push_back(m.Rss);
        highest = std::max(highest, m.Rss);
        lowest = std::min(lowest, m.Rss);
    }
    if (x.size() < 2) {
        std::printf("%s: too few samples after the warm-up\n", name);
        return false;
    }
    const bool within = highest <= boundMb;
    std::printf(
        "%s: after the warm-up (%.0f min) resident %.1f MB, lowest %.1f, highest %.1f (bound %.0f MB: %s); "
        "fitted growth %+.2f MB an hour; anonymous %.1f -> %.1f MB\n",
        name, warmupMinutes, atWarmup, lowest, highest, boundMb, within ? "within" : "NOT within", Slope(x, y),
        anonFirst, anonLast);
    return within;
}

}  // namespace

int main(int argc, char** argv)
{
    double minutes = 70, warmup = 20, every = 60;
    int rate = 1000;
    double demoBound = kDemoBoundMb, linkBound = kLinkBoundMb;
    bool keep = false;
    std::string bin = TestPaths::BinDir();
    std::vector<std::string> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--warmup" && hasValue)
            warmup = std::atof(argv[++i]);
        else if (arg == "--every" && hasValue)
            every = std::atof(argv[++i]);
        else if (arg == "--bound-demo" && hasValue)
            demoBound = std::atof(argv[++i]);
        else if (arg == "--bound-link" && hasValue)
            linkBound = std::atof(argv[++i]);
        else if (arg == "--bin" && hasValue)
            bin = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else
            numbers.push_back(arg);
    }
    if (!numbers.empty())
        minutes = std::atof(numbers[0].c_str());
    if (numbers.size() > 1)
        rate = std::atoi(numbers[1].c_str());
    if (minutes <= 0 || rate <= 0 || rate > 100000 || every <= 0 || warmup < 0) {
        std::fprintf(stderr,
                     "usage: kov_station_memory [minutes > 0] [changes per second 1..100000] [--warmup MINUTES] "
                     "[--every SECONDS] [--bound-demo MB] [--bound-link MB] [--bin DIR] [--keep]\n");
        return 2;
    }

    DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    DemoCopy::TDemoCopy link(TestPaths::Source("/demo-link"));
    const int port = LoopbackPort::Free();
    demo.ReplaceAll("Agent/Pelistor.ini", "Port=1502", "Port=" + std::to_string(port));
    demo.ReplaceAll("Driver/Veltmark.cfg", "IPPort=\"1502\"", "IPPort=\"" + std::to_string(port) + "\"");
    link.ReplaceAll("Link/Brisvane.ini", "IP Port=1502", "IP Port=" + std::to_string(port));
    AddTags(demo.Root + "tags.csv");
    AddTags(link.Root + "tags.csv");

    const std::string ipcPrefix = "kovmem_" + std::to_string(getpid()) + "_";
    // Each station has names of its own, as two machines would.
    THost demoHost("demo", bin, demo.Root, ipcPrefix + "demo_");
    THost linkHost("link", bin, link.Root, ipcPrefix + "link_");
    if (demoHost.Pid() <= 0 || linkHost.Pid() <= 0) {
        std::fprintf(stderr, "a host did not start\n");
        return 1;
    }
    std::printf(
        "Two stations with %d more tags each, %d changes a second into the demo station, %.0f min "
        "(warm-up %.0f min), a sample every %.0f s\n",
        kExtraTags, rate, minutes, warmup, every);
    std::printf("demo host pid %d, link host pid %d, Pelistor on port %d\n", int(demoHost.Pid()), int(linkHost.Pid()),
                port);
    std::printf(
        "   min | demo: rss   anon   file  shmem thr  fd journal | link: rss   anon   file  shmem thr  fd journal "
        "values/s\n");
    std::fflush(stdout);

    // The stream: every step a slice of the tags gets a new value; each tag's value walks
    // 0..999, so every set is a change.
    const int perStep = std::max(1, rate * kStepMs / 1000);
    std::vector<int> values(kExtraTags, 0);
    int next = 0;
    std::vector<TSample> samples;
    const auto start = TClock::now();
    auto due = start;
    auto nextSample = start;
    uint64_t valuesBefore = 0;
    auto sampledAt = start;
    int status = 0;
    std::string batch;
    for (;;) {
        const auto now = TClock::now();
        const double elapsedMin = std::chrono::duration<double>(now - start).count() / 60.0;
        if (now >= nextSample) {
            TSample s{elapsedMin, ReadMemory(demoHost.Pid()), ReadMemory(linkHost.Pid())};
            if (!s.Demo.Ok || !s.Link.Ok) {
                std::fprintf(stderr, "a host ended during the run\n");
                status = 1;
                break;
            }
            const uint64_t carried = linkHost.Values();
            const double seconds = std::chrono::duration<double>(now - sampledAt).count();
            const double valuesPerSecond = seconds > 0 ? double(carried - valuesBefore) / seconds : 0;
            valuesBefore = carried;
            sampledAt = now;
            samples.push_back(s);
            std::printf(
                "%6.1f | %10.1f %6.1f %6.1f %6.1f %3d %3d %7llu | %10.1f %6.1f %6.1f %6.1f %3d %3d %7llu %8.0f\n",
                elapsedMin, s.Demo.Rss, s.Demo.Anon, s.Demo.File, s.Demo.Shmem, s.Demo.Threads, s.Demo.Descriptors,
                static_cast<unsigned long long>(demoHost.JournalLines()), s.Link.Rss, s.Link.Anon, s.Link.File,
                s.Link.Shmem, s.Link.Threads, s.Link.Descriptors,
                static_cast<unsigned long long>(linkHost.JournalLines()), valuesPerSecond);
            std::fflush(stdout);
            nextSample += std::chrono::milliseconds(int64_t(every * 1000));
            if (elapsedMin >= minutes)
                break;
        }
        batch.clear();
        for (int i = 0; i < perStep; ++i) {
            values[size_t(next)] = (values[size_t(next)] + 1) % 1000;
            batch += "set " + ExtraName(next) + " " + std::to_string(values[size_t(next)]) + "\n";
            next = (next + 1) % kExtraTags;
        }
        demoHost.Send(batch);
        due += std::chrono::milliseconds(kStepMs);
        std::this_thread::sleep_until(std::min(due, nextSample));
        while (TClock::now() < due && TClock::now() < nextSample)
            std::this_thread::sleep_until(std::min(due, nextSample));
    }

    std::printf("\n");
    const bool demoWithin = Summary("demo station", samples, warmup, demoBound, &TSample::Demo);
    const bool linkWithin = Summary("link station", samples, warmup, linkBound, &TSample::Link);
    if (!demoWithin || !linkWithin)
        status = 1;
    for (const THost* host : {&demoHost, &linkHost})
        for (const std::string& line : host->LastJournal())
            std::printf("  last journal (%s): %s\n", host == &demoHost ? "demo" : "link", line.c_str());
    linkHost.Stop();
    demoHost.Stop();
    // The demo's device server ends with its host; one left behind is not left running.
    for (const pid_t left : ProcessesOf::Running(fs::path(demo.Root) / "Driver/Veltmark.srv"))
        kill(left, SIGKILL);
    ShmNames::RemoveWithPrefix(ipcPrefix);
    if (keep) {
        // The copies are removed with their objects: these are copies of the copies.
        const fs::path kept = fs::temp_directory_path() / ("kov_station_memory_" + std::to_string(getpid()));
        std::error_code error;
        fs::create_directories(kept, error);
        fs::copy(demo.Root, kept / "demo", fs::copy_options::recursive, error);
        fs::copy(link.Root, kept / "demo-link", fs::copy_options::recursive, error);
        std::printf("projects kept in %s\n", kept.c_str());
    }
    return status;
}
