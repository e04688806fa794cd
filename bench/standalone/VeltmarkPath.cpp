// The device data path of Veltmark: the time from a change of a device register to the
// host's "value" line for it, median and p99 over many changes, printed beside the
// configured poll interval and the module cycle.
//
//   cmake --build build --target kov_velt_bench
//   build/bin/kov_velt_bench [changes, default 200] [poll interval in ms, default 50]
//
// A libmodbus server on loopback (its own thread) is the device: one holding register.
// kovhost runs headless as a child process with a generated project: Veltmark.dlm polls
// the device through VeltmarkSrv (which the host copies into the driver's folder) at the
// poll interval, and the module hands changed values to the host every module cycle.
// Each change writes a new value into the register and waits for the host's line
// "value Velt Level N". Before each change the program pauses a random time shorter than
// poll interval + module cycle, so the changes fall at every phase of the poll and the
// cycle instead of just after the previous line (which would favour one phase).
#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "drivers/master/DrvThread.h"
#include "testing/HostProcess.h"
#include "testing/ProcessesOf.h"
#include "testing/ShmNames.h"
#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int kLineTimeoutMs = 10000;

using TempDir::WriteFile;

// The device: libmodbus's server with one holding register, every client on one thread
// woken by select(). The register is written under the lock the replies take.
class TDevice {
public:
    TDevice()
    {
        FCtx = modbus_new_tcp("127.0.0.1", 0);
        FMapping = modbus_mapping_new(0, 0, 1, 0);
        FListen = FCtx && FMapping ? modbus_tcp_listen(FCtx, 4) : -1;
        if (FListen < 0)
            return;
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TDevice()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        for (int fd : FClients)
            close(fd);
        if (FListen >= 0)
            close(FListen);
        if (FMapping)
            modbus_mapping_free(FMapping);
        if (FCtx)
            modbus_free(FCtx);
    }
    bool Listening() const { return FListen >= 0; }
    int Port() const { return FPort; }

    // Sets the register and answers the moment the new value became readable.
    TClock::time_point Set(uint16_t value)
    {
        std::lock_guard lock(FMutex);
        FMapping->tab_registers[0] = value;
        return TClock::now();
    }

private:
    void Serve()
    {
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!FStop) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(FListen, &set);
            int top = FListen;
            for (int fd : FClients) {
                FD_SET(fd, &set);
                top = std::max(top, fd);
            }
            // The time-out only bounds how long a stop request waits.
            timeval wait{0, 100000};
            if (select(top + 1, &set, nullptr, nullptr, &wait) <= 0)
                continue;
            if (FD_ISSET(FListen, &set)) {
                int listen = FListen;
                const int fd = modbus_tcp_accept(FCtx, &listen);
                if (fd >= 0)
                    FClients.push_back(fd);
            }
            for (auto it = FClients.begin(); it != FClients.end();) {
                if (!FD_ISSET(*it, &set)) {
                    ++it;
                    continue;
                }
                modbus_set_socket(FCtx, *it);
                const int length = modbus_receive(FCtx, query);
                if (length > 0) {
                    std::lock_guard lock(FMutex);
                    modbus_reply(FCtx, query, length, FMapping);
                }
                if (length < 0) {
                    close(*it);
                    it = FClients.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    modbus_t* FCtx = nullptr;
    modbus_mapping_t* FMapping = nullptr;
    int FListen = -1;
    int FPort = 0;
    std::vector<int> FClients;
    std::mutex FMutex;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

const char* kDescription =
    "<EDDV2_Kovaltrima>\r\n"
    "  <device name=\"Bench device\">\r\n"
    "    <requestlist>\r\n"
    "      <reguest name=\"registers\" address=\"0\" size=\"1\" function=\"3\">\r\n"
    "        <datablock>\r\n"
    "          <item name=\"r0\" type=\"word\" proc=\"value\" tsaddress=\"100\"/>\r\n"
    "        </datablock>\r\n"
    "      </reguest>\r\n"
    "    </requestlist>\r\n"
    "  </device>\r\n"
    "</EDDV2_Kovaltrima>\r\n";

// A project folder with the driver instance Velt in Drv/ and the tag Level bound to
// register 0 of device 1.
std::string MakeProject(int devicePort, int pollMs)
{
    char pattern[] = "/tmp/kovbench_velt_XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string root = std::string(pattern) + "/";
    WriteFile(root + "project.ini", "[Project]\nName=VeltBench\n\n[Modules]\nVelt=driver;Veltmark.dlm;Drv\n");
    WriteFile(root + "tags.csv",
              "id;name;group;source;type;address;description;value;min;max;wmin;wmax;deadband;scale;units;"
              "format;inversion;divider\n"
              "1;Level;T;tag;analog;\"VELT: DEVICE=1; ADDRESS=100\";;0;0;1000;0;1000;0;1;;0;0;0\n");
    const std::string drv = root + "Drv/";
    WriteFile(drv + "Veltmark.cfg",
              "<MBUSTCP ThreadOnPort=\"False\" ErrorMngrDisabled=\"False\" GeneralCommandInterval=\"6000\" "
              "AutoRunServer=\"-1\" CheckServerInterval=\"1\" RAPEnabled=\"False\" RAPPort=\"6042\" >\r\n"
              "   <device>\r\n"
              "      <session DeviceName=\"Bench\" DeviceIPAddress=\"127.0.0.1\" DeviceAddress=\"1\" IPPort=\"" +
                  std::to_string(devicePort) +
                  "\" TimeOut=\"500\" RetryCount=\"1\" Enabled=\"TRUE\" RoutingPrefix=\"VELT\" "
                  "ReqwestInterval=\"" +
                  std::to_string(pollMs) +
                  "\" ICMPOnConnect=\"FALSE\" RequestType=\"Bench device\" />\r\n"
                  "   </device>\r\n"
                  "</MBUSTCP>\r\n");
    WriteFile(drv + "Veltmark.edd", kDescription);
    WriteFile(drv + "Veltmark.ini", "[server]\r\ndelay_on_start=0\r\n");
    fs::create_directories(root + "Debugger");
    return root;
}

using HostProcess::THostProcess;

// kovhost with the project, headless, its errors passed through; stopped with "quit" on
// its standard input.
HostProcess::TOptions HostOptions(const std::string& ipcPrefix)
{
    HostProcess::TOptions options;
    options.IpcPrefix = ipcPrefix;
    options.QuitWaitMs = 20000;
    options.ForwardErrors = true;
    return options;
}

// Reads lines until this one comes; the moment it was read, or nothing on time-out.
bool WaitForLine(THostProcess& host, const std::string& expected, int timeoutMs, TClock::time_point* at)
{
    if (!host.WaitForNextLine(expected, timeoutMs))
        return false;
    *at = TClock::now();
    return true;
}

// The device server processes started for this project: the driver folder's Veltmark.srv.
std::set<pid_t> Servers(const std::string& program)
{
    return ProcessesOf::Running(program);
}

// The host's quit stops the server; one that outlives it by 10 s is ended here.
void EndServers(const std::string& program)
{
    const auto deadline = TClock::now() + std::chrono::seconds(10);
    while (!Servers(program).empty() && TClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (pid_t pid : Servers(program))
        ::kill(pid, SIGKILL);
}

double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at = static_cast<size_t>(p * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

// Waits for each change's line in turn; the latencies in ms, or an error text.
bool Measure(TDevice& device, THostProcess& host, int changes, int pollMs, std::vector<double>* latencies,
             std::string* error)
{
    TClock::time_point seen;
    device.Set(1);
    if (!WaitForLine(host, "value Velt Level 1", 30000, &seen)) {
        *error = "the first value never reached the host";
        return false;
    }
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> pause(0, pollMs + int(DrvThread::CycleMs) - 1);
    for (int i = 0; i < changes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        // Values 2..1000 in turn: every change differs from the one before and stays in range.
        const auto value = uint16_t(2 + i % 999);
        const TClock::time_point changed = device.Set(value);
        if (!WaitForLine(host, "value Velt Level " + std::to_string(value), kLineTimeoutMs, &seen)) {
            *error = "change " + std::to_string(i + 1) + " (" + std::to_string(value) + ") never reached the host";
            return false;
        }
        latencies->push_back(std::chrono::duration<double, std::milli>(seen - changed).count());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? std::atoi(argv[1]) : 200;
    const int pollMs = argc > 2 ? std::atoi(argv[2]) : 50;
    if (changes <= 0 || pollMs <= 0) {
        std::fprintf(stderr, "usage: kov_velt_bench [changes > 0] [poll interval ms > 0]\n");
        return 2;
    }

    TDevice device;
    if (!device.Listening()) {
        std::fprintf(stderr, "the libmodbus device did not start\n");
        return 1;
    }
    const std::string project = MakeProject(device.Port(), pollMs);
    if (project.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string ipcPrefix = "kovbench_" + std::to_string(getpid()) + "_";
    std::vector<double> latencies;
    std::string error;
    int status = 0;
    {
        THostProcess host(project, HostOptions(ipcPrefix));
        if (!host.Running()) {
            error = "kovhost did not start";
        } else {
            Measure(device, host, changes, pollMs, &latencies, &error);
        }
    }
    EndServers(project + "Drv/Veltmark.srv");
    // The host leaves named blocks under its prefix in /dev/shm; they are this run's alone.
    ShmNames::RemoveWithPrefix(ipcPrefix);
    std::error_code ec;
    fs::remove_all(project, ec);

    if (!error.empty()) {
        std::fprintf(stderr, "failed: %s\n", error.c_str());
        status = 1;
    }
    if (latencies.empty())
        return status;
    std::sort(latencies.begin(), latencies.end());
    std::printf("Veltmark device path: holding register change -> host \"value\" line, loopback\n");
    std::printf("changes %zu, poll interval %d ms, module cycle %d ms\n", latencies.size(), pollMs,
                int(DrvThread::CycleMs));
    std::printf("median %.1f ms, p99 %.1f ms (min %.1f ms, max %.1f ms)\n", Percentile(latencies, 0.50),
                Percentile(latencies, 0.99), latencies.front(), latencies.back());
    return status;
}
