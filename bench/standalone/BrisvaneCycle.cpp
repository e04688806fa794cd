// Brisvane's full-map poll cycle against Pelistor on loopback, for 1000 and 10000 tags:
// time per cycle (median, p99) and requests per cycle, printed beside the raw loopback
// round trip (a one-byte echo over a loopback TCP socket) measured in the same run, in
// blocks between the cycles' blocks: by a thread of this process and by a process of
// its own.
//
//   cmake --build build --target kov_brisvane_bench
//   build/bin/kov_brisvane_bench [cycles per map size, default 200]
//
// For each size a project is generated (every fourth tag 32-bit, the rest 16-bit) and
// Pelistor runs inside kovhost (a child process, headless) on a free loopback port. This
// process loads the same project into its own core and builds the link's register map
// from it. A first cycle driven through the link's protocol classes checks the decoded
// values against the tags' values, so a map that disagrees with the agent's stops the
// run instead of timing wrong answers. The timed cycles are the poll thread's own
// (TDriverTread::PollCycle, no terminal window open): connect, every read block with
// function 3 (answer read, parsed, decoded and applied to the value block), disconnect.
// The goal: a 10k-tag cycle within 1.5 times its requests x the loopback round trip.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Project.h"
#include "serverlink/KVTR_BaseClasses.h"
#include "serverlink/KVTR_Communication.h"
#include "testing/HostProcess.h"
#include "testing/LoopbackPort.h"
#include "testing/ShmNames.h"
#include "testing/TempDir.h"

namespace {

using TClock = std::chrono::steady_clock;
using namespace KVTR_BaseClasses;
using namespace KVTR_Communication;

constexpr int kWarmUpCycles = 5;
constexpr int kEchoBlocks = 10;  // the cycles run in as many blocks, an echo block before each and after the last
constexpr int kEchoBlockRounds = 2000;
constexpr int kTimeOutMs = 3000;

int64_t NsSince(TClock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now() - t0).count();
}

// The value at the given percentile of sorted samples.
int64_t Percentile(const std::vector<int64_t>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at = static_cast<size_t>(p * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

int LoopbackListener(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || listen(fd, 4) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

void SetNoDelay(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Serves one-byte echoes on an accepted connection until the peer closes it.
void EchoOn(int fd)
{
    SetNoDelay(fd);
    char byte = 0;
    while (recv(fd, &byte, 1, 0) == 1 && send(fd, &byte, 1, MSG_NOSIGNAL) == 1) {
    }
    close(fd);
}

// Appends one-byte echo round trips (ns) over a new loopback connection to the port;
// false when one failed.
bool EchoRounds(int port, int rounds, std::vector<int64_t>& samples)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (ok) {
        SetNoDelay(fd);
        // The receive time-out keeps a lost echo from hanging the run.
        timeval limit{kTimeOutMs / 1000, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char byte = 'x';
        for (int i = 0; ok && i < rounds + 100; ++i) {
            const auto t0 = TClock::now();
            ok = send(fd, &byte, 1, MSG_NOSIGNAL) == 1 && recv(fd, &byte, 1, 0) == 1;
            if (ok && i >= 100)
                samples.push_back(NsSince(t0));
        }
    }
    if (fd >= 0)
        close(fd);
    return ok;
}

// The raw loopback round trip, both ends without Nagle (as the link's and the agent's
// sockets are), measured two ways in blocks between the cycles' blocks, so that both
// see the same load: a one-byte echo by a thread of this process, and by a process of
// its own (as the agent is to the link; on this virtual machine a switch between
// processes costs more than one between threads of one process). The process is forked
// before anything starts a thread and serves one connection after the other.
class TEcho {
public:
    TEcho()
    {
        FProcessListener = LoopbackListener(FProcessPort);
        if (FProcessListener >= 0) {
            FChild = fork();
            if (FChild == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;) {
                    const int fd = accept(FProcessListener, nullptr, nullptr);
                    if (fd >= 0)
                        EchoOn(fd);
                }
            }
        }
    }
    ~TEcho()
    {
        if (FChild > 0) {
            kill(FChild, SIGKILL);
            waitpid(FChild, nullptr, 0);
        }
        if (FProcessListener >= 0)
            close(FProcessListener);
    }

    // One block of rounds of each kind; false when one failed.
    bool Block(int rounds)
    {
        if (FChild <= 0)
            return false;
        int port = 0;
        const int listener = LoopbackListener(port);
        if (listener < 0)
            return false;
        std::thread echo([listener] {
            const int fd = accept(listener, nullptr, nullptr);
            if (fd >= 0)
                EchoOn(fd);
        });
        bool ok = EchoRounds(port, rounds, FThreadNs);
        // A failed connect leaves the echo thread in accept: shutting the listener wakes it.
        shutdown(listener, SHUT_RDWR);
        echo.join();
        close(listener);
        return ok && EchoRounds(FProcessPort, rounds, FProcessNs);
    }

    void Clear()
    {
        FThreadNs.clear();
        FProcessNs.clear();
    }
    // Sorted samples of the blocks since the last Clear (ns).
    std::vector<int64_t> ThreadNs() const { return Sorted(FThreadNs); }
    std::vector<int64_t> ProcessNs() const { return Sorted(FProcessNs); }

private:
    static std::vector<int64_t> Sorted(std::vector<int64_t> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    int FProcessListener = -1;
    int FProcessPort = 0;
    pid_t FChild = -1;
    std::vector<int64_t> FThreadNs, FProcessNs;
};

using TempDir::WriteFile;

bool Is32BitTag(int i)
{
    return i % 4 == 3;
}

// The value the generated project gives tag i (the register value the agent sends: no
// scale is set).
float TagValue(int i)
{
    return Is32BitTag(i) ? float(70000 + i) : float(i % 1000);
}

// A project folder with Pelistor on the port and the given number of tags, every one
// mapped. Names of one length keep the map order equal to the numbering.
std::string MakeProject(int port, int tags)
{
    char pattern[] = "/tmp/kovbench_link_XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string root = std::string(pattern) + "/";
    WriteFile(root + "project.ini", "[Project]\nName=LinkBench\n\n[Modules]\nPelistor=agent;Pelistor.agn;Agent\n");
    std::string csv = "id;name;address;value;min;max\n";
    csv.reserve(size_t(tags) * 40);
    for (int i = 0; i < tags; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%d;T%05d;PLC:%d;%.0f;0;%d\n", i + 1, i, i, double(TagValue(i)),
                      Is32BitTag(i) ? 100000 : 1000);
        csv += line;
    }
    WriteFile(root + "tags.csv", csv);
    WriteFile(root + "Agent/Pelistor.ini", "[MODBUS TCP Agent]\r\nAddress=1\r\nIgnore Address=1\r\nPort=" +
                                               std::to_string(port) + "\r\nLOG Enabled=0\r\nLOG File Enabled=0\r\n");
    std::filesystem::create_directories(root + "Debugger");
    return root;
}

// The link's side of one map size: the map built from the project, the protocol object
// and its connection, as the poll thread holds them.
class TLink {
public:
    explicit TLink(int port)
    {
        Server.Settings.DeviceAddress = 1;
        Server.Settings.IpPort = port;
        Server.Settings.TimeOut = kTimeOutMs;
        Server.Settings.Synchronization = false;  // function 3 blocks only
        Server.Context.Map = &Map;
        Connection.Address = "127.0.0.1";
        Connection.Port = port;
        Connection.TimeOut = kTimeOutMs;
    }

    // One full-map cycle: the number of requests, or a link code (< 0). The decoded values
    // are kept in Received when keep is set, else dropped block by block.
    int32_t Cycle(bool keep)
    {
        Received.clear();
        if (Connection.Connect() != 0)
            return kErrConnect;
        int32_t result = 0;
        TReqwestParams params;
        params.TimeOut = Server.Settings.TimeOut;
        TBytes request;
        TBytes answer;
        TReceivedBuffer block;
        for (int32_t index = 0; Server.BuildReadRequest(index, params, request); ++index) {
            const int32_t sent = Connection.Send(request);
            if (sent < static_cast<int32_t>(request.size())) {
                result = kErrSend;
                break;
            }
            if (Connection.Receive(answer) <= 0) {
                result = kErrNoAnswer;
                break;
            }
            if (const int32_t code = Server.ParseReadResponse(sent, answer, block, params)) {
                result = code;
                break;
            }
            Server.UpdateLinkState(true);
            if (keep)
                Received.insert(Received.end(), block.begin(), block.end());
            block.clear();
            ++result;
        }
        Connection.Disconnect();
        return result;
    }

    // Every mapped tag decoded once with its own value; an empty text when so.
    std::string CheckValues() const
    {
        if (Received.size() != size_t(Map.Count))
            return std::to_string(Received.size()) + " values for " + std::to_string(Map.Count) + " tags";
        for (const TReceivedValue& v : Received) {
            const TProjectVariable* entry = Map.FindByAddress(v.Address);
            if (!entry)
                return "a value at register " + std::to_string(v.Address) + " that starts no tag";
            const float expected = TagValue(entry->Id - 1);
            if (v.Value != expected)
                return entry->Name + " read " + std::to_string(v.Value) + ", expected " + std::to_string(expected);
        }
        return {};
    }

    TProjectVariableList Map;
    TServer Server;
    TTCPSocketConnection Connection;
    TReceivedBuffer Received;
};

struct TResult {
    std::string Error;
    int32_t Registers = 0;
    int32_t Requests = 0;
    std::vector<int64_t> CycleNs;                      // sorted
    std::vector<int64_t> EchoThreadNs, EchoProcessNs;  // sorted, measured between the cycles
};

TResult Run(int tags, int cycles, const std::string& ipcPrefix, TEcho& echo)
{
    TResult result;
    const int port = LoopbackPort::Free();
    const std::string project = MakeProject(port, tags);
    if (project.empty()) {
        result.Error = "no temporary folder";
        return result;
    }
    {
        HostProcess::THostProcess host(project, HostProcess::BenchOptions(ipcPrefix));
        TLink link(port);
        std::string error;
        std::string prefixes;
        if (!Project::Load(project, &error)) {
            result.Error = "project: " + error;
        } else {
            link.Map.LoadFromProject(prefixes);
            Project::Unload();
        }
        if (result.Error.empty() && !host.Running())
            result.Error = "kovhost did not start";
        if (result.Error.empty()) {
            const TProjectVariable* last = link.Map.Count > 0 ? link.Map.Entry(link.Map.Count - 1) : nullptr;
            result.Registers = last ? last->Address + MapRule::RegisterWidth(last->DataType) : 0;
            // The agent listens and holds its map some time after the host starts: the
            // first complete, correct cycle within 20 s opens the measurement.
            const auto deadline = TClock::now() + std::chrono::seconds(20);
            for (;;) {
                const int32_t requests = link.Cycle(true);
                const std::string wrong = requests > 0 ? link.CheckValues() : "link code " + std::to_string(requests);
                if (wrong.empty()) {
                    result.Requests = requests;
                    break;
                }
                if (TClock::now() > deadline) {
                    result.Error = "no correct cycle: " + wrong;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (result.Error.empty()) {
            // The poll thread's cycle, run here rather than on its thread; values go to a
            // value block without a host window (they are dropped at its flush).
            TKernelBuffer kernel(0, 0, 1, nullptr);
            TDriverTread thread(TLinkContext{&link.Map, &kernel, nullptr, nullptr});
            TServer settings;
            settings.Assign(link.Server);
            settings.Settings.IpAddress = "127.0.0.1";
            settings.Settings.Interval = 0;  // every call is a cycle
            thread.Setup(settings);
            result.CycleNs.reserve(size_t(cycles));
            echo.Clear();
            const int perBlock = std::max(1, cycles / kEchoBlocks);
            for (int i = 0; i < kWarmUpCycles + cycles; ++i) {
                if (i >= kWarmUpCycles && (i - kWarmUpCycles) % perBlock == 0 && !echo.Block(kEchoBlockRounds)) {
                    result.Error = "the loopback echo failed";
                    break;
                }
                const auto t0 = TClock::now();
                thread.PollCycle();
                const int64_t ns = NsSince(t0);
                kernel.Flush();
                const int32_t values = thread.TerminalState().Values;
                if (values != link.Map.Count) {
                    result.Error = "cycle " + std::to_string(i) + ": " + std::to_string(values) + " values decoded";
                    break;
                }
                if (i >= kWarmUpCycles)
                    result.CycleNs.push_back(ns);
            }
            if (result.Error.empty() && !echo.Block(kEchoBlockRounds))
                result.Error = "the loopback echo failed";
            std::sort(result.CycleNs.begin(), result.CycleNs.end());
            result.EchoThreadNs = echo.ThreadNs();
            result.EchoProcessNs = echo.ProcessNs();
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(project, ec);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    // Forked before anything starts a thread.
    TEcho echo;
    const std::string ipcPrefix = "kovbench_link_" + std::to_string(getpid()) + "_";
    setenv("KOV_IPC_PREFIX", ipcPrefix.c_str(), 1);
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
    if (cycles <= 0) {
        std::fprintf(stderr, "usage: kov_brisvane_bench [cycles per map size > 0]\n");
        return 2;
    }

    int status = 0;
    std::printf(
        "full-map cycle against Pelistor (connect, function 3 blocks, disconnect), %d cycles in %d blocks;\n"
        "loopback round trip: 1-byte TCP echo by a thread of this process and by a process of its own,\n"
        "%d rounds of each before every block and after the last\n",
        cycles, kEchoBlocks, kEchoBlockRounds);
    std::printf(
        "   tags  registers  requests/cycle  median (ms)  p99 (ms)  per request (us)  echo thread / process (us)"
        "  per request / echo thread, process\n");
    double goalThread = 0, goalProcess = 0;
    for (int tags : {1000, 10000}) {
        const TResult r = Run(tags, cycles, ipcPrefix, echo);
        if (!r.Error.empty()) {
            std::printf("%7d  failed: %s\n", tags, r.Error.c_str());
            status = 1;
            continue;
        }
        const double medianMs = double(Percentile(r.CycleNs, 0.5)) / 1e6;
        const double p99Ms = double(Percentile(r.CycleNs, 0.99)) / 1e6;
        const double perRequestUs = medianMs * 1000.0 / r.Requests;
        const double threadUs = double(Percentile(r.EchoThreadNs, 0.5)) / 1000.0;
        const double processUs = double(Percentile(r.EchoProcessNs, 0.5)) / 1000.0;
        std::printf("%7d  %9d  %14d  %11.3f  %8.3f  %16.1f  %12.1f / %-12.1f  %10.2f, %.2f\n", tags, r.Registers,
                    r.Requests, medianMs, p99Ms, perRequestUs, threadUs, processUs, perRequestUs / threadUs,
                    perRequestUs / processUs);
        if (tags == 10000) {
            goalThread = perRequestUs / threadUs;
            goalProcess = perRequestUs / processUs;
        }
    }
    if (goalThread > 0)
        std::printf(
            "goal: 10k-tag cycle within 1.50 x (requests x loopback round trip): %.2f x the echo of a thread, "
            "%.2f x the echo of a process\n",
            goalThread, goalProcess);
    // The host and this process leave named blocks under the run's prefix in /dev/shm;
    // they are this run's alone.
    ShmNames::RemoveWithPrefix(ipcPrefix);
    return status;
}
