// Large projects: the register map builds of Pelistor and Brisvane, and the memory of a
// host with a 50k-tag project and Pelistor.
//
//   cmake --build build --target kov_scale_bench
//   build/bin/kov_scale_bench [rounds per size, default 5]
//
// Map builds: for 12.5k to 200k tags (names in shuffled order; sorted and reversed at
// 50k) a child process is forked per round, loads the generated project into its core
// and times the core's first directory call (which builds its descriptors once per
// project), the FIRST build of the agent's map (TAGENTVariableList::LoadFromProject)
// and of the link's map (TProjectVariableList::LoadFromProject), then a second build;
// the figure is the median over the rounds. A process's first build is the directory
// call plus the map's own first build. The growth is fitted as t ~ n^k over the
// shuffled sizes (k near 1 is n log n at these sizes, 2 is quadratic), beside the goal
// of 0.2 s at 50k.
//
// Memory: kovhost (headless, a child process) with the 50k-tag project, first with no
// module and then with Pelistor; the resident size (VmRSS) once the agent answers a
// read, and the peak (VmHWM), beside the goal of 100 MB.
#include <modbus/modbus.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "agent/MBusVars.h"
#include "core/Project.h"
#include "core/VLApi.h"
#include "serverlink/KVTR_BaseClasses.h"
#include "testing/HostProcess.h"
#include "testing/LoopbackPort.h"
#include "testing/ShmNames.h"
#include "testing/TempDir.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr double kMapGoalS = 0.2;
constexpr int kMapGoalTags = 50000;
constexpr double kMemoryGoalMb = 100;
constexpr int kMemoryTags = 50000;

enum class TOrder { Shuffled, Sorted, Reversed };

const char* OrderName(TOrder order)
{
    switch (order) {
    case TOrder::Shuffled:
        return "shuffled";
    case TOrder::Sorted:
        return "sorted";
    case TOrder::Reversed:
        return "reversed";
    }
    return "";
}

using TempDir::WriteFile;

// tags.csv for n mapped tags; names of several lengths, so the map order is not the
// numbering; every fourth tag is 32-bit.
std::string TagsCsv(int n, TOrder order)
{
    std::vector<int> ids(static_cast<size_t>(n));
    std::iota(ids.begin(), ids.end(), 1);
    if (order == TOrder::Shuffled)
        std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    if (order == TOrder::Reversed)
        std::reverse(ids.begin(), ids.end());
    std::string text = "id;name;address;value;min;max\n";
    text.reserve(static_cast<size_t>(n) * 48);
    char line[128];
    for (int id : ids) {
        std::snprintf(line, sizeof line, "%d;Tag%d;PLC:%d;%d;0;%d\n", id, id, id, id % 1000,
                      id % 4 == 0 ? 100000 : 1000);
        text += line;
    }
    return text;
}

// A project folder; with a port, Pelistor listens on it.
std::string MakeProject(int n, TOrder order, int port)
{
    char pattern[] = "/tmp/kovbench_scale_XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string root = std::string(pattern) + "/";
    std::string ini = "[Project]\nName=ScaleBench\n";
    if (port > 0) {
        ini += "\n[Modules]\nPelistor=agent;Pelistor.agn;Agent\n";
        WriteFile(root + "Agent/Pelistor.ini",
                  "[MODBUS TCP Agent]\r\nPort=" + std::to_string(port) + "\r\nLOG Enabled=0\r\nLOG File Enabled=0\r\n");
        std::filesystem::create_directories(root + "Debugger");
    }
    WriteFile(root + "project.ini", ini);
    WriteFile(root + "tags.csv", TagsCsv(n, order));
    return root;
}

// ---- map builds

struct TBuild {
    bool Ok = false;
    double Directory = 0;  // the core's first directory call of the process (seconds)
    double AgentFirst = 0, AgentSecond = 0, LinkFirst = 0, LinkSecond = 0;
    // Processor time of the directory call and the agent's first build: on a machine
    // busy with other work it shows what the wall time hides.
    double AgentFirstCpu = 0;
};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Seconds(TClock::time_point t0)
{
    return std::chrono::duration<double>(TClock::now() - t0).count();
}

// In a child process of its own, so each first build is the process's first.
TBuild MeasureBuild(const std::string& project, int n)
{
    int fds[2];
    TBuild result;
    if (pipe(fds) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        TBuild b;
        std::string error;
        if (Project::Load(project, &error)) {
            // The core builds its descriptors at the first directory call of a project;
            // both maps start with such a call, so it is timed on its own.
            const double cpu0 = CpuSeconds();
            auto t0 = TClock::now();
            VLApi::Descriptors();
            b.Directory = Seconds(t0);
            t0 = TClock::now();
            auto agent = std::make_unique<MBusVars::TAGENTVariableList>();
            const bool agentOk = agent->LoadFromProject() && agent->Count == n;
            b.AgentFirst = Seconds(t0);
            b.AgentFirstCpu = CpuSeconds() - cpu0;
            t0 = TClock::now();
            auto link = std::make_unique<KVTR_BaseClasses::TProjectVariableList>();
            std::string prefixes;
            const bool linkOk = link->LoadFromProject(prefixes) && link->Count == n;
            b.LinkFirst = Seconds(t0);
            t0 = TClock::now();
            MBusVars::TAGENTVariableList agent2;
            agent2.LoadFromProject();
            b.AgentSecond = Seconds(t0);
            t0 = TClock::now();
            KVTR_BaseClasses::TProjectVariableList link2;
            link2.LoadFromProject(prefixes);
            b.LinkSecond = Seconds(t0);
            // Both stations must agree on every register.
            bool same = agentOk && linkOk;
            for (int32_t i = 0; same && i < n; ++i)
                same = agent->Entry(i)->Id == link->Entry(i)->Id && agent->Entry(i)->Address == link->Entry(i)->Address;
            b.Ok = same;
        }
        const ssize_t written = write(fds[1], &b, sizeof b);
        _exit(written == sizeof b ? 0 : 1);
    }
    close(fds[1]);
    if (child > 0) {
        if (read(fds[0], &result, sizeof result) != sizeof result)
            result = TBuild{};
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return result;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The median build of each kind over the rounds; Ok false when any round failed.
TBuild MedianBuild(int n, TOrder order, int rounds)
{
    const std::string project = MakeProject(n, order, 0);
    TBuild median;
    if (project.empty())
        return median;
    std::vector<double> dir, af, as, lf, ls, cpu;
    median.Ok = true;
    for (int r = 0; r < rounds; ++r) {
        const TBuild b = MeasureBuild(project, n);
        median.Ok = median.Ok && b.Ok;
        dir.push_back(b.Directory);
        cpu.push_back(b.AgentFirstCpu);
        af.push_back(b.AgentFirst);
        as.push_back(b.AgentSecond);
        lf.push_back(b.LinkFirst);
        ls.push_back(b.LinkSecond);
    }
    std::error_code ec;
    std::filesystem::remove_all(project, ec);
    median.Directory = Median(dir);
    median.AgentFirstCpu = Median(cpu);
    median.AgentFirst = Median(af);
    median.AgentSecond = Median(as);
    median.LinkFirst = Median(lf);
    median.LinkSecond = Median(ls);
    return median;
}

// Least-squares slope of log t over log n.
double FittedExponent(const std::vector<int>& ns, const std::vector<double>& ts)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double m = double(ns.size());
    for (size_t i = 0; i < ns.size(); ++i) {
        const double x = std::log(double(ns[i]));
        const double y = std::log(std::max(ts[i], 1e-9));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (m * sxy - sx * sy) / (m * sxx - sx * sx);
}

int MapBuilds(int rounds)
{
    int status = 0;
    std::printf(
        "register map builds in a fresh process, median of %d rounds (ms): the core's first directory call\n"
        "(its descriptors, built once per project), then each map's first and second build; the first\n"
        "build of a process is the directory call plus the map's first build\n",
        rounds);
    std::printf(
        "   tags  order      directory   Pelistor first  second   Brisvane first  second   "
        "directory + Pelistor first, processor time\n");
    const std::vector<int> sizes = {12500, 25000, 50000, 100000, 200000};
    std::vector<double> agentTimes, linkTimes;
    double agentGoal = 0, linkGoal = 0;
    auto row = [&](int n, TOrder order) {
        const TBuild b = MedianBuild(n, order, rounds);
        if (!b.Ok) {
            std::printf("%7d  %-9s  failed (maps not built or not equal)\n", n, OrderName(order));
            status = 1;
        } else {
            std::printf("%7d  %-9s  %9.1f   %14.1f  %6.1f   %14.1f  %6.1f   %8.1f\n", n, OrderName(order),
                        b.Directory * 1e3, b.AgentFirst * 1e3, b.AgentSecond * 1e3, b.LinkFirst * 1e3,
                        b.LinkSecond * 1e3, b.AgentFirstCpu * 1e3);
        }
        if (n == kMapGoalTags) {
            agentGoal = std::max(agentGoal, b.Directory + b.AgentFirst);
            linkGoal = std::max(linkGoal, b.Directory + b.LinkFirst);
        }
        return b;
    };
    for (int n : sizes) {
        const TBuild b = row(n, TOrder::Shuffled);
        agentTimes.push_back(b.Directory + b.AgentFirst);
        linkTimes.push_back(b.Directory + b.LinkFirst);
    }
    row(kMapGoalTags, TOrder::Sorted);
    row(kMapGoalTags, TOrder::Reversed);
    std::printf(
        "fitted growth of the first build over 12.5k..200k shuffled: Pelistor n^%.2f, Brisvane n^%.2f "
        "(n log n here: about n^1.07; quadratic: n^2)\n",
        FittedExponent(sizes, agentTimes), FittedExponent(sizes, linkTimes));
    std::printf(
        "goal: first build of a process, 50k tags in any order, under %.0f ms: Pelistor %.1f ms, "
        "Brisvane %.1f ms (directory call included, slowest order)\n",
        kMapGoalS * 1e3, agentGoal * 1e3, linkGoal * 1e3);
    return status;
}

// ---- memory

struct TMemory {
    double RssMb = 0;
    double PeakMb = 0;
};

TMemory ReadMemory(qint64 pid)
{
    TMemory m;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            m.RssMb = std::atof(line.c_str() + 6) / 1024.0;
        if (line.rfind("VmHWM:", 0) == 0)
            m.PeakMb = std::atof(line.c_str() + 6) / 1024.0;
    }
    return m;
}

// True once the agent answers a read of register 0 (its map is built), within 60 s.
bool AgentAnswers(int port)
{
    const auto deadline = TClock::now() + std::chrono::seconds(60);
    while (TClock::now() < deadline) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(ctx, 1);
        uint16_t reg = 0;
        const bool ok = modbus_connect(ctx) == 0 && modbus_read_registers(ctx, 0, 1, &reg) == 1;
        modbus_close(ctx);
        modbus_free(ctx);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The host with the project, once it has started (with the agent: once the agent
// answers; without: once it has read the project, after a settling second).
bool MeasureHost(bool withAgent, const std::string& ipcPrefix, TMemory& memory)
{
    const int port = withAgent ? LoopbackPort::Free() : 0;
    const std::string project = MakeProject(kMemoryTags, TOrder::Shuffled, port);
    if (project.empty())
        return false;
    bool ok = false;
    {
        HostProcess::THostProcess host(project, HostProcess::BenchOptions(ipcPrefix));
        if (host.Running()) {
            ok = withAgent ? AgentAnswers(port) : true;
            // Start-up work the answer does not wait for settles first.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            memory = ReadMemory(host.Process().processId());
            ok = ok && memory.RssMb > 0;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(project, ec);
    return ok;
}

int Memory(const std::string& ipcPrefix)
{
    int status = 0;
    std::printf("\nkovhost with a %d-tag project (headless), resident after start and peak (MB)\n", kMemoryTags);
    TMemory bare, agent;
    if (!MeasureHost(false, ipcPrefix, bare)) {
        std::printf("  without modules: failed\n");
        status = 1;
    } else {
        std::printf("  without modules:  %7.1f  peak %7.1f\n", bare.RssMb, bare.PeakMb);
    }
    if (!MeasureHost(true, ipcPrefix, agent)) {
        std::printf("  with Pelistor: failed\n");
        status = 1;
    } else {
        std::printf("  with Pelistor:    %7.1f  peak %7.1f\n", agent.RssMb, agent.PeakMb);
        std::printf("goal: with Pelistor under %.0f MB resident after start: %.1f MB\n", kMemoryGoalMb, agent.RssMb);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: kov_scale_bench [rounds per size > 0]\n");
        return 2;
    }
    const std::string ipcPrefix = "kovbench_scale_" + std::to_string(getpid()) + "_";
    setenv("KOV_IPC_PREFIX", ipcPrefix.c_str(), 1);
    // The map builds fork: they run before anything starts a thread.
    int status = MapBuilds(rounds);
    QCoreApplication app(argc, argv);
    status |= Memory(ipcPrefix);
    ShmNames::RemoveWithPrefix(ipcPrefix);
    return status;
}
