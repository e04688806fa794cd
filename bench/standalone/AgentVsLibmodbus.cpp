// Pelistor against a libmodbus server on loopback: function 3 reads of 120 registers,
// requests per second and p50/p99 latency with 1 and with 16 client threads (libmodbus
// clients, one connection each), both servers holding 120 registers, in one run.
//
//   cmake --build build --target kov_agent_bench
//   build/bin/kov_agent_bench [requests per client, default 10000] [rounds, default 5]
//
// Pelistor runs inside kovhost (a child process, headless) with a generated project of
// 120 16-bit tags; the libmodbus server (modbus_mapping_new with 120 holding registers)
// runs in a child process of its own and serves every client from one thread with
// select(), as Pelistor serves them from the host's event loop. Each client sends its
// requests one after another and waits for each answer; the rate is all requests over
// the time from the common start until the last client is done. Latency is one
// request's round trip as the client sees it. Each figure is the median of the rounds.
#include <arpa/inet.h>
#include <errno.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "testing/HostProcess.h"
#include "testing/LoopbackPort.h"
#include "testing/ShmNames.h"
#include "testing/TempDir.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kRegisters = 120;
constexpr int kWarmUp = 200;

using TempDir::WriteFile;

// A project folder with Pelistor on the port and 120 16-bit tags at registers 0..119.
std::string MakeProject(int port)
{
    char pattern[] = "/tmp/kovbench_agent_XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string root = std::string(pattern) + "/";
    WriteFile(root + "project.ini", "[Project]\nName=AgentBench\n\n[Modules]\nPelistor=agent;Pelistor.agn;Agent\n");
    std::string tags = "id;name;address;value;min;max\n";
    for (int i = 0; i < kRegisters; ++i) {
        // Tag names of one length keep the map order equal to the numbering.
        char line[80];
        std::snprintf(line, sizeof line, "%d;R%03d;PLC:%d;%d;0;1000\n", i + 1, i, i, i);
        tags += line;
    }
    WriteFile(root + "tags.csv", tags);
    WriteFile(root + "Agent/Pelistor.ini", "[MODBUS TCP Agent]\r\nPort=" + std::to_string(port) + "\r\n");
    std::filesystem::create_directories(root + "Debugger");
    return root;
}

// libmodbus's own server in a process of its own, as Pelistor runs in kovhost: every
// client on one thread, woken by select(). The process is forked before the benchmark
// starts any thread and ends with the benchmark (or with its parent).
class TLibmodbusServer {
public:
    explicit TLibmodbusServer(int port)
    {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        const int listen = ctx ? modbus_tcp_listen(ctx, 32) : -1;
        if (listen >= 0) {
            FChild = fork();
            if (FChild == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                Serve(ctx, listen);
            }
            close(listen);
        }
        if (ctx)
            modbus_free(ctx);
    }
    ~TLibmodbusServer()
    {
        if (FChild > 0) {
            kill(FChild, SIGKILL);
            waitpid(FChild, nullptr, 0);
        }
    }
    bool Listening() const { return FChild > 0; }

private:
    [[noreturn]] static void Serve(modbus_t* ctx, int listen)
    {
        modbus_mapping_t* mapping = modbus_mapping_new(0, 0, kRegisters, 0);
        for (int i = 0; i < kRegisters; ++i)
            mapping->tab_registers[i] = static_cast<uint16_t>(i);
        std::vector<int> clients;
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(listen, &set);
            int top = listen;
            for (int fd : clients) {
                FD_SET(fd, &set);
                top = std::max(top, fd);
            }
            if (select(top + 1, &set, nullptr, nullptr, nullptr) <= 0)
                continue;
            if (FD_ISSET(listen, &set)) {
                int socket = listen;
                const int fd = modbus_tcp_accept(ctx, &socket);
                if (fd >= 0)
                    clients.push_back(fd);
            }
            for (auto it = clients.begin(); it != clients.end();) {
                if (!FD_ISSET(*it, &set)) {
                    ++it;
                    continue;
                }
                modbus_set_socket(ctx, *it);
                const int length = modbus_receive(ctx, query);
                if (length > 0)
                    modbus_reply(ctx, query, length, mapping);
                if (length < 0) {
                    close(*it);
                    it = clients.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    pid_t FChild = -1;
};

// The least a server in a Qt event loop can do: one socket notifier per client, each
// request answered with a canned answer of the right size (no decoding, no data). It
// runs the loop the headless host runs (a QApplication on the offscreen platform), so it
// shows what the host's loop itself costs per round trip on this machine, the ceiling
// for any server that answers from that loop as Pelistor must.
class TBareQtServer {
public:
    explicit TBareQtServer(int port)
    {
        const int listenFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listenFd, 32) != 0) {
            if (listenFd >= 0)
                close(listenFd);
            return;
        }
        FChild = fork();
        if (FChild == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            Serve(listenFd);
        }
        close(listenFd);
    }
    ~TBareQtServer()
    {
        if (FChild > 0) {
            kill(FChild, SIGKILL);
            waitpid(FChild, nullptr, 0);
        }
    }
    bool Listening() const { return FChild > 0; }

private:
    [[noreturn]] static void Serve(int listenFd)
    {
        int argc = 1;
        char name[] = "bare_qt_server";
        char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication app(argc, argv);
        QSocketNotifier acceptor(listenFd, QSocketNotifier::Read);
        QObject::connect(&acceptor, &QSocketNotifier::activated, [listenFd] {
            const int fd = accept(listenFd, nullptr, nullptr);
            if (fd < 0)
                return;
            const int noDelay = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            QObject::connect(notifier, &QSocketNotifier::activated, [fd, notifier] {
                uint8_t request[260];
                const ssize_t got = recv(fd, request, sizeof request, 0);
                if (got < 12) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                    close(fd);
                    return;
                }
                uint8_t answer[9 + 2 * kRegisters] = {};
                std::memcpy(answer, request, 4);  // transaction and protocol ids
                answer[4] = 0;
                answer[5] = 3 + 2 * kRegisters;
                answer[6] = request[6];
                answer[7] = 3;
                answer[8] = 2 * kRegisters;
                send(fd, answer, sizeof answer, MSG_NOSIGNAL);
            });
        });
        app.exec();
        _exit(0);
    }

    pid_t FChild = -1;
};

struct TResult {
    bool Ok = false;
    std::string Error;
    double Rate = 0;  // requests per second
    double P50Us = 0;
    double P99Us = 0;
};

// A libmodbus client connected to the port, retried for up to 10 s while a server starts.
modbus_t* Connect(int port)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 5, 0);
    const auto deadline = TClock::now() + std::chrono::seconds(10);
    while (modbus_connect(ctx) != 0) {
        if (TClock::now() > deadline) {
            modbus_free(ctx);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ctx;
}

double Percentile(const std::vector<int64_t>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at = static_cast<size_t>(p * double(sorted.size() - 1) + 0.5);
    return double(sorted[std::min(at, sorted.size() - 1)]) / 1000.0;
}

TResult Run(int port, int clients, int requests)
{
    std::vector<std::vector<int64_t>> latencies(static_cast<size_t>(clients));
    std::vector<std::string> errors(static_cast<size_t>(clients));
    std::latch ready(clients);
    std::latch go(1);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            auto& mine = latencies[size_t(c)];
            mine.reserve(size_t(requests));
            uint16_t regs[kRegisters];
            modbus_t* ctx = Connect(port);
            bool ok = ctx != nullptr;
            if (!ok)
                errors[size_t(c)] = "cannot connect";
            for (int i = 0; ok && i < kWarmUp; ++i)
                if (modbus_read_registers(ctx, 0, kRegisters, regs) != kRegisters) {
                    errors[size_t(c)] = std::string("warm-up read: ") + modbus_strerror(errno);
                    ok = false;
                }
            ready.count_down();
            go.wait();
            for (int i = 0; ok && i < requests; ++i) {
                const auto t0 = TClock::now();
                const int got = modbus_read_registers(ctx, 0, kRegisters, regs);
                const auto t1 = TClock::now();
                if (got != kRegisters) {
                    errors[size_t(c)] = std::string("read: ") + modbus_strerror(errno);
                    ok = false;
                    break;
                }
                mine.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
            }
            if (ctx) {
                modbus_close(ctx);
                modbus_free(ctx);
            }
        });
    }
    ready.wait();
    const auto start = TClock::now();
    go.count_down();
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();

    TResult result;
    for (const std::string& e : errors)
        if (!e.empty()) {
            result.Error = e;
            return result;
        }
    std::vector<int64_t> all;
    all.reserve(size_t(clients) * size_t(requests));
    for (const auto& v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    result.Ok = true;
    result.Rate = double(all.size()) / seconds;
    result.P50Us = Percentile(all, 0.50);
    result.P99Us = Percentile(all, 0.99);
    return result;
}

// The median of each figure over the rounds of one server.
TResult Median(const std::vector<TResult>& rounds)
{
    TResult result;
    std::vector<double> rate, p50, p99;
    for (const TResult& r : rounds) {
        if (!r.Ok)
            return r;
        rate.push_back(r.Rate);
        p50.push_back(r.P50Us);
        p99.push_back(r.P99Us);
    }
    auto middle = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    result.Ok = !rounds.empty();
    result.Rate = middle(rate);
    result.P50Us = middle(p50);
    result.P99Us = middle(p99);
    return result;
}

void Print(const char* server, int clients, const TResult& r)
{
    if (!r.Ok)
        std::printf("%7d  %-10s  failed: %s\n", clients, server, r.Error.c_str());
    else
        std::printf("%7d  %-10s  %12.0f  %10.1f  %10.1f\n", clients, server, r.Rate, r.P50Us, r.P99Us);
}

}  // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (requests <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: kov_agent_bench [requests per client > 0] [rounds > 0]\n");
        return 2;
    }
    // Forked before anything starts a thread.
    const int libPort = LoopbackPort::Free();
    TLibmodbusServer lib(libPort);
    const int barePort = LoopbackPort::Free();
    TBareQtServer bare(barePort);
    QCoreApplication app(argc, argv);

    const int agentPort = LoopbackPort::Free();
    const std::string project = MakeProject(agentPort);
    if (project.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string ipcPrefix = "kovbench_" + std::to_string(getpid()) + "_";
    int status = 0;
    {
        HostProcess::THostProcess host(project, HostProcess::BenchOptions(ipcPrefix));
        if (!host.Running() || !lib.Listening()) {
            std::fprintf(stderr, "%s did not start\n", lib.Listening() ? "kovhost" : "the libmodbus server");
            status = 1;
        } else {
            std::printf("function 3, %d registers, %d requests per client, loopback, median of %d rounds\n", kRegisters,
                        requests, rounds);
            std::printf("clients  server         requests/s    p50 (us)    p99 (us)\n");
            for (int clients : {1, 16}) {
                // The servers take turns at going first, so neither always runs on a
                // machine the other has just warmed or loaded.
                std::vector<TResult> agentRounds, otherRounds, bareRounds;
                for (int round = 0; round < rounds; ++round) {
                    if (round % 2 == 0) {
                        agentRounds.push_back(Run(agentPort, clients, requests));
                        otherRounds.push_back(Run(libPort, clients, requests));
                        if (bare.Listening())
                            bareRounds.push_back(Run(barePort, clients, requests));
                    } else {
                        if (bare.Listening())
                            bareRounds.push_back(Run(barePort, clients, requests));
                        otherRounds.push_back(Run(libPort, clients, requests));
                        agentRounds.push_back(Run(agentPort, clients, requests));
                    }
                }
                const TResult agent = Median(agentRounds);
                const TResult other = Median(otherRounds);
                const TResult ceiling = Median(bareRounds);
                Print("Pelistor", clients, agent);
                Print("libmodbus", clients, other);
                Print("bare Qt", clients, ceiling);
                if (agent.Ok && other.Ok)
                    std::printf("         ratio Pelistor/libmodbus: rate %.2f, p50 %.2f, p99 %.2f\n",
                                agent.Rate / other.Rate, agent.P50Us / other.P50Us, agent.P99Us / other.P99Us);
                else
                    status = 1;
                if (ceiling.Ok && other.Ok && agent.Ok)
                    std::printf(
                        "         ratio bare Qt/libmodbus: rate %.2f (the host loop's ceiling); "
                        "Pelistor/bare Qt: rate %.2f\n",
                        ceiling.Rate / other.Rate, agent.Rate / ceiling.Rate);
            }
        }
    }
    // The host leaves named blocks under its prefix in /dev/shm; they are this run's alone.
    ShmNames::RemoveWithPrefix(ipcPrefix);
    std::error_code ec;
    std::filesystem::remove_all(project, ec);
    return status;
}
