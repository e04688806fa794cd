// What an idle plant costs: the demo project runs headless with nothing to do but its
// polls (Veltmark polls the demo's own Pelistor every 500 ms, the simulation, the
// archive), and each process's CPU per second of wall time is read: kovhost, VeltmarkSrv,
// and beside them a reference poller, a small libmodbus client that polls three registers
// at the same interval in the same run (a connection per poll, as Veltmark's cycle makes
// one). The reference polls a libmodbus server of its own that holds the same three
// registers, so that its polls add nothing to what kovhost's Pelistor serves. Each
// process's wake-ups (its threads' context switches) are counted too, and a probe in the
// same run, a bare thread that sleeps 100 ms at a time, gives what one wake-up costs on
// this machine now: the floor of a program whose work is a number of wake-ups a second.
// Then the command latency: a console write of VeltSetpoint until the device's register
// holds it, median and p99.
//
//   cmake --build build --target kov_idle_bench
//   build/bin/kov_idle_bench [seconds, default 60] [writes, default 50] [--bin DIR]
//
// --bin names the folder of kovhost and the modules (default: this build's); another
// build's folder measures that build's code with the same program. The demo is copied
// into a temporary folder, with Pelistor's port moved to a free one, so the run meets no
// other demo on this machine; the copy is removed at the end.
#include <fcntl.h>
#include <modbus/modbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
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

constexpr int kPollMs = 500;
constexpr int kWarmUpSeconds = 5;
constexpr int kPelistorRegisters = 3;
constexpr int kSetpointRegister = 1;

// CPU time of a process in seconds (all its threads, ended ones included, in nanoseconds
// rather than /proc's clock ticks); -1 when it is gone.
double CpuSeconds(pid_t pid)
{
    clockid_t clock;
    timespec spent{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return -1;
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

// Context switches of a process (voluntary and not, all its threads now running).
long Switches(pid_t pid)
{
    long total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::istringstream status(TempDir::ReadFile(task.path() / "status"));
        std::string line;
        while (std::getline(status, line))
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return total;
}

// The floor: a thread that only wakes every 100 ms and sleeps again.
[[noreturn]] void WakeProbe()
{
    auto due = TClock::now();
    for (;;) {
        due += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(due);
    }
}

pid_t FindByProgram(const fs::path& program)
{
    const std::set<pid_t> pids = ProcessesOf::Running(program);
    return pids.empty() ? 0 : *pids.begin();
}

std::string LoadAverage()
{
    std::string text = TempDir::ReadFile("/proc/loadavg");
    const size_t third = text.find(' ', text.find(' ', text.find(' ') + 1) + 1);
    return text.substr(0, third);
}

// The reference: every kPollMs a connection, one read of the registers, a close; the
// next poll is due kPollMs after the previous one began.
[[noreturn]] void ReferencePoller(int port)
{
    auto due = TClock::now();
    uint16_t registers[kPelistorRegisters];
    for (;;) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        if (ctx && modbus_connect(ctx) == 0)
            modbus_read_registers(ctx, 0, kPelistorRegisters, registers);
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
        due += std::chrono::milliseconds(kPollMs);
        std::this_thread::sleep_until(due);
    }
}

// The reference's device: a libmodbus server holding the three registers, one client at a
// time.
[[noreturn]] void ReferenceDevice(int port)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_mapping_t* map = modbus_mapping_new(0, 0, kPelistorRegisters, 0);
    int listener = ctx && map ? modbus_tcp_listen(ctx, 4) : -1;
    if (listener < 0)
        _exit(1);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        if (modbus_tcp_accept(ctx, &listener) < 0)
            continue;
        int length;
        while ((length = modbus_receive(ctx, query)) >= 0)
            if (length > 0)
                modbus_reply(ctx, query, length, map);
        modbus_close(ctx);
    }
}

struct TChild {
    pid_t Pid = 0;
    int Input = -1;
};

TChild StartHost(const std::string& bin, const std::string& project, const std::string& ipcPrefix)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[0], 0);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        setenv("KOV_IPC_PREFIX", ipcPrefix.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string host = bin + "/kovhost";
        execl(host.c_str(), host.c_str(), "run", "--project", project.c_str(), "--modules", bin.c_str(), "--headless",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[0]);
    return {pid, pipeFds[1]};
}

void Send(const TChild& host, const std::string& line)
{
    const std::string text = line + "\n";
    if (write(host.Input, text.data(), text.size()) != ssize_t(text.size()))
        std::fprintf(stderr, "the host's input took only part of \"%s\"\n", line.c_str());
}

double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at = static_cast<size_t>(p * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

// Console writes of VeltSetpoint until Pelistor's register holds each; the latencies in ms.
std::vector<double> CommandLatencies(const TChild& host, int port, int writes)
{
    std::vector<double> latencies;
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "the device's register cannot be read\n");
        if (ctx)
            modbus_free(ctx);
        return latencies;
    }
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> pause(0, kPollMs + 100);
    for (int i = 0; i < writes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const int value = 10 + (i % 2 == 0 ? i % 80 : 80 - i % 80);
        const auto sent = TClock::now();
        Send(host, "write Veltmark VeltSetpoint " + std::to_string(value));
        const auto limit = sent + std::chrono::seconds(15);
        uint16_t held = 0;
        bool reached = false;
        while (TClock::now() < limit) {
            if (modbus_read_registers(ctx, kSetpointRegister, 1, &held) == 1 && held == value) {
                reached = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (!reached) {
            std::fprintf(stderr, "write %d (%d) never reached the register (it holds %u)\n", i + 1, value, held);
            continue;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(TClock::now() - sent).count());
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return latencies;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    int writes = 50;
    std::string bin = TestPaths::BinDir();
    std::vector<std::string> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bin") == 0 && i + 1 < argc)
            bin = argv[++i];
        else
            numbers.emplace_back(argv[i]);
    }
    if (!numbers.empty())
        seconds = std::atoi(numbers[0].c_str());
    if (numbers.size() > 1)
        writes = std::atoi(numbers[1].c_str());
    if (seconds <= 0 || writes < 0) {
        std::fprintf(stderr, "usage: kov_idle_bench [seconds > 0] [writes >= 0] [--bin DIR]\n");
        return 2;
    }

    DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    const fs::path root = demo.Root;
    const int port = LoopbackPort::Free();
    demo.ReplaceAll("Agent/Pelistor.ini", "Port=1502", "Port=" + std::to_string(port));
    demo.ReplaceAll("Driver/Veltmark.cfg", "IPPort=\"1502\"", "IPPort=\"" + std::to_string(port) + "\"");

    const std::string ipcPrefix = "kovidle_" + std::to_string(getpid()) + "_";
    const std::string loadBefore = LoadAverage();
    const TChild host = StartHost(bin, root.string(), ipcPrefix);
    if (host.Pid <= 0) {
        std::fprintf(stderr, "kovhost did not start\n");
        return 1;
    }
    int referencePort = LoopbackPort::Free();
    while (referencePort == port)
        referencePort = LoopbackPort::Free();
    const pid_t referenceDevice = fork();
    if (referenceDevice == 0)
        ReferenceDevice(referencePort);
    const pid_t reference = fork();
    if (reference == 0)
        ReferencePoller(referencePort);
    const pid_t probe = fork();
    if (probe == 0)
        WakeProbe();

    const fs::path serverProgram = root / "Driver/Veltmark.srv";
    pid_t server = 0;
    const auto limit = TClock::now() + std::chrono::seconds(30);
    while (!(server = FindByProgram(serverProgram)) && TClock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int status = 0;
    if (!server) {
        std::fprintf(stderr, "VeltmarkSrv did not start\n");
        status = 1;
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
        constexpr int kMeasured = 4;
        const pid_t pids[kMeasured] = {host.Pid, server, reference, probe};
        double before[kMeasured], after[kMeasured];
        long switchesBefore[kMeasured], switchesAfter[kMeasured];
        for (int i = 0; i < kMeasured; ++i) {
            before[i] = CpuSeconds(pids[i]);
            switchesBefore[i] = Switches(pids[i]);
        }
        const auto start = TClock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        for (int i = 0; i < kMeasured; ++i) {
            after[i] = CpuSeconds(pids[i]);
            switchesAfter[i] = Switches(pids[i]);
        }
        const double wall = std::chrono::duration<double>(TClock::now() - start).count();
        const char* names[kMeasured] = {"kovhost", "VeltmarkSrv", "reference libmodbus poller",
                                        "bare 100 ms sleeper (floor)"};
        double percent[kMeasured];
        std::printf("Idle demo plant, headless: Veltmark polls Pelistor every %d ms; %.0f s measured after %d s\n",
                    kPollMs, wall, kWarmUpSeconds);
        std::printf("load average at start %s, at end %s\n", loadBefore.c_str(), LoadAverage().c_str());
        for (int i = 0; i < kMeasured; ++i) {
            if (before[i] < 0 || after[i] < 0) {
                std::fprintf(stderr, "%s ended during the run\n", names[i]);
                status = 1;
                percent[i] = 0;
                continue;
            }
            percent[i] = 100.0 * (after[i] - before[i]) / wall;
            const double wakes = double(switchesAfter[i] - switchesBefore[i]) / wall;
            // CPU per wake-up in microseconds: percent of a core is 10^4 us per second.
            std::printf("%-28s %6.3f %% of a core, %5.1f wake-ups/s, %4.0f us each\n", names[i], percent[i], wakes,
                        wakes > 0 ? percent[i] * 1e4 / wakes : 0.0);
        }
        if (percent[2] > 0)
            std::printf("kovhost / reference %.1f, VeltmarkSrv / reference %.1f\n", percent[0] / percent[2],
                        percent[1] / percent[2]);

        if (writes > 0) {
            std::vector<double> latencies = CommandLatencies(host, port, writes);
            std::sort(latencies.begin(), latencies.end());
            if (latencies.empty()) {
                status = 1;
            } else {
                std::printf(
                    "command latency (console write -> register holds it), %zu writes: median %.1f ms, "
                    "p99 %.1f ms (min %.1f, max %.1f)\n",
                    latencies.size(), Percentile(latencies, 0.5), Percentile(latencies, 0.99), latencies.front(),
                    latencies.back());
            }
        }
    }

    for (const pid_t child : {reference, referenceDevice, probe}) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    Send(host, "quit");
    close(host.Input);
    const auto quitLimit = TClock::now() + std::chrono::seconds(20);
    int hostStatus = 0;
    while (waitpid(host.Pid, &hostStatus, WNOHANG) == 0) {
        if (TClock::now() > quitLimit) {
            kill(host.Pid, SIGKILL);
            waitpid(host.Pid, &hostStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (const pid_t left = FindByProgram(serverProgram))
        kill(left, SIGKILL);
    ShmNames::RemoveWithPrefix(ipcPrefix);
    return status;
}
