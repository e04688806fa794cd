// Brisvane and Pelistor run by kovhost (child processes) over loopback: both modules in
// one host, and two stations (an agent's host and a link's host) with one tags file.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "platform/ipc/IpcNames.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/Cp1251.h"
#include "testing/HostProcess.h"
#include "testing/LoopbackPort.h"
#include "testing/TempDir.h"

namespace {

// The tags of both stations. Level UInt16 at 0, Temp SInt16 (divider 10) at 1, Count
// UInt32 at 2-3, Offset SInt32 at 4-5, then 300 UInt16 fillers F000..F299 at 6-305, so
// the map takes four read blocks. LinkState has no driver address and is not mapped.
std::string Tags()
{
    std::string tags =
        "id;name;type;address;value;min;max;divider\n"
        "1;Level;analog;AG:1;0;0;1000;0\n"
        "2;Temp;analog;AG:2;0;-100;100;10\n"
        "3;Count;analog;AG:3;0;0;100000;0\n"
        "4;Offset;analog;AG:4;0;-100000;100000;0\n"
        "5;LinkState;discrete;;0;0;1;0\n";
    char line[64];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(line, sizeof line, "%d;F%03d;analog;AG:%d;0;0;1000;0\n", 100 + i, i, 10 + i);
        tags += line;
    }
    return tags;
}

using HostProcess::THostProcess;

// A kovhost child process under machine-wide names of its own, with the host's clock moved
// by fakeClock when given; asked to quit at the end, killed when it does not within 15 s.
HostProcess::TOptions HostOptions(const std::string& fakeClock = {})
{
    static int instance = 0;
    HostProcess::TOptions options;
    // Under the test program's own prefix, so its names are cleaned up with the rest.
    options.IpcPrefix = IpcNames::Prefix() + "host" + std::to_string(++instance) + "_";
    options.Environment = {{"KOV_FAKE_CLOCK", fakeClock}};
    options.LineTimeoutMs = 15000;
    options.QuitWaitMs = 15000;
    return options;
}

std::string AgentIni(int port)
{
    return "[MODBUS TCP Agent]\r\nAddress=1\r\nIgnore Address=1\r\nPort=" + std::to_string(port) +
           "\r\nLOG Enabled=1\r\nLOG File Enabled=1\r\n";
}

std::string LinkIni(int port, bool sync = false)
{
    return "[Server Kovaltrima]\r\nDevice Address=1\r\nIP Address=127.0.0.1\r\nIP Port=" + std::to_string(port) +
           "\r\nTimeOut=500\r\nInterval=300\r\nMax Try Counter=2\r\nSinhronization=" + (sync ? "1" : "0") +
           "\r\nLink State Var Name=LinkState\r\nCommon Log Enabled=1\r\nLog File Enabled=1\r\n";
}

// Everything a host wrote so far, for a failure's message.
std::string Output(THostProcess& host)
{
    host.Find([](const std::string&) { return false; }, 0, 1000);
    return host.Seen();
}

// Two project folders with one tags file: the agent's station and the link's station.
class TwoStations : public ::testing::Test {
protected:
    void SetUp() override
    {
        Port = LoopbackPort::Free();
        const std::string tags = Tags();
        Agent.Write("project.ini", "[Project]\nName=Agent\n\n[Modules]\nPelistor=agent;Pelistor.agn;Agent\n");
        Agent.Write("tags.csv", tags);
        Agent.Write("Agent/Pelistor.ini", AgentIni(Port));
        Agent.Write("Debugger/.keep", "");
        Link.Write("project.ini", "[Project]\nName=Link\n\n[Modules]\nBrisvane=driver;Brisvane.dlm;Link\n");
        Link.Write("tags.csv", tags);
        Link.Write("Link/Brisvane.ini", LinkIni(Port));
        Link.Write("Debugger/.keep", "");
    }
    // The agent listens once its module runs. The link is started only then: a first
    // request that fails keeps a link that comes up afterwards from writing LinkState 0,
    // and four of them declare a loss, so a race there changes what the link reports.
    static bool AgentRuns(THostProcess& agent)
    {
        return agent.WaitForLine("journal KOVHOST 0 модуль Pelistor запущен");
    }
    TempDir::TTempDir Agent;
    TempDir::TTempDir Link;
    int Port = 0;
};

TEST_F(TwoStations, ValuesMoveWithScaleAndSignAndWritesReachTheAgent)
{
    THostProcess agent(Agent.Root, HostOptions());
    ASSERT_TRUE(AgentRuns(agent)) << agent.Seen();
    THostProcess link(Link.Root, HostOptions());
    ASSERT_TRUE(link.WaitForLine("value Brisvane LinkState 0")) << link.Seen() << "agent:\n" << Output(agent);
    // The same name on both sides carries the same value: the maps agree on every
    // address, also past the first read block.
    const std::pair<const char*, const char*> values[] = {
        {"Level", "123"}, {"Temp", "-12.5"}, {"Count", "70000"}, {"Offset", "-100000"}, {"F000", "1"},
        {"F097", "2"},    {"F150", "3"},     {"F151", "4"},      {"F250", "5"},         {"F299", "6"},
    };
    for (const auto& [tag, value] : values)
        agent.Send(std::string("set ") + tag + " " + value);
    for (const auto& [tag, value] : values)
        EXPECT_TRUE(link.WaitForLine(std::string("value Brisvane ") + tag + " " + value)) << tag << "\n" << link.Seen();

    link.Send("write Brisvane Temp 3.5");
    EXPECT_TRUE(agent.WaitForLine("value Pelistor Temp 3.5")) << Output(agent);
    link.Send("write Brisvane Count 123456");
    EXPECT_TRUE(agent.WaitForLine("value Pelistor Count 123456")) << Output(agent);
    link.Send("write Brisvane Offset -4242");
    EXPECT_TRUE(agent.WaitForLine("value Pelistor Offset -4242")) << Output(agent);
    // The agent's new values come back to the link with the next cycle.
    EXPECT_TRUE(link.WaitForLine("value Brisvane Temp 3.5")) << link.Seen();
}

TEST_F(TwoStations, LinkLostAtMaxTryPlusTwoAndRestored)
{
    auto agent = std::make_unique<THostProcess>(Agent.Root, HostOptions());
    ASSERT_TRUE(AgentRuns(*agent)) << agent->Seen();
    THostProcess link(Link.Root, HostOptions());
    ASSERT_TRUE(link.WaitForLine("value Brisvane LinkState 0")) << link.Seen() << "agent:\n" << Output(*agent);
    const size_t before = link.Lines().size();
    agent->Quit(15000);
    agent.reset();
    const int lost = link.Find(
        [](const std::string& l) { return l == "journal KVSERVER -15 Потеря связи с сервером Kovaltrima."; }, before);
    ASSERT_GE(lost, 0) << link.Seen();
    EXPECT_TRUE(link.WaitForLine("value Brisvane LinkState 1", before)) << link.Seen();
    // Max Try Counter 2: the 4th consecutive failed request declares the loss. The host's
    // journal folds the repeats; the link's log file has a line for each report.
    const std::string log = Cp1251::ToUtf8(Link.Read("Debugger/Brisvane.log"));
    int failed = 0;
    size_t at = 0;
    for (size_t end; (end = log.find('\n', at)) != std::string::npos && log.find("Потеря связи", at) > end;
         at = end + 1) {
        const std::string line = log.substr(at, end - at);
        failed += line.find("\tОшибка соединения с сервером.") != std::string::npos ||
                  line.find("\tСервер не отвечает.") != std::string::npos;
    }
    EXPECT_LT(at, log.size()) << "no loss in the log file:\n" << log;
    EXPECT_EQ(failed, 4) << log;

    const size_t restart = link.Lines().size();
    THostProcess again(Agent.Root, HostOptions());
    EXPECT_TRUE(link.WaitForLine("value Brisvane LinkState 0", restart)) << link.Seen();
    EXPECT_EQ(
        link.Count([](const std::string& l) { return l.find(" -15 ") != std::string::npos; }, 0, link.Lines().size()),
        1);
}

// A station that hangs keeps its port open: the link's write goes out and no answer comes,
// so the journal says the write is not confirmed (not that it was not carried out), and
// the station carries it out when it goes on.
TEST_F(TwoStations, AWriteToAHungStationIsNotConfirmedAndLandsWhenItGoesOn)
{
    THostProcess agent(Agent.Root, HostOptions());
    ASSERT_TRUE(AgentRuns(agent)) << agent.Seen();
    THostProcess link(Link.Root, HostOptions());
    ASSERT_TRUE(link.WaitForLine("value Brisvane LinkState 0")) << link.Seen() << "agent:\n" << Output(agent);
    const pid_t station = static_cast<pid_t>(agent.Process().processId());
    ASSERT_EQ(::kill(station, SIGSTOP), 0);
    // The station goes on also when a check below fails.
    struct TResume {
        pid_t Pid;
        ~TResume() { ::kill(Pid, SIGCONT); }
    } resume{station};

    const size_t before = link.Lines().size();
    link.Send("write Brisvane Level 77");
    EXPECT_TRUE(link.WaitForLine("journal KVSERVER -3 Запись в тег Level не подтверждена.", before)) << link.Seen();
    EXPECT_EQ(link.Count([](const std::string& l) { return l.find("не выполнена") != std::string::npos; }, before,
                         link.Lines().size()),
              0)
        << link.Seen();

    ASSERT_EQ(::kill(station, SIGCONT), 0);
    EXPECT_TRUE(agent.WaitForLine("value Pelistor Level 77")) << Output(agent);
}

// A peer that takes each connection and its request and never answers, until it ends.
class TSilentPeer {
public:
    TSilentPeer()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&addr), &len);
        Port = ntohs(addr.sin_port);
        ::listen(FListener, 8);
        EXPECT_EQ(::pipe2(FWake, O_CLOEXEC), 0);
        FThread = std::thread([this] { Run(); });
    }
    ~TSilentPeer()
    {
        [[maybe_unused]] const ssize_t woken = ::write(FWake[1], "x", 1);
        FThread.join();
        for (int fd : FClients)
            ::close(fd);
        ::close(FListener);
        ::close(FWake[0]);
        ::close(FWake[1]);
    }
    // True once a whole request head and more came in within the time.
    bool WaitForRequest(int timeoutMs)
    {
        return FRequest.get_future().wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    }
    int Port = 0;

private:
    void Run()
    {
        bool told = false;
        size_t got = 0;
        for (;;) {
            std::vector<pollfd> waits{{FWake[0], POLLIN, 0}, {FListener, POLLIN, 0}};
            for (int fd : FClients)
                waits.push_back({fd, POLLIN, 0});
            if (::poll(waits.data(), waits.size(), -1) < 0 || waits[0].revents)
                return;
            if (waits[1].revents)
                FClients.push_back(::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC));
            for (size_t i = 2; i < waits.size(); ++i) {
                char bytes[512];
                const ssize_t n = waits[i].revents ? ::recv(waits[i].fd, bytes, sizeof bytes, 0) : 0;
                got += n > 0 ? size_t(n) : 0;
            }
            if (!told && got > 6) {
                told = true;
                FRequest.set_value();
            }
        }
    }
    int FListener = -1;
    int FWake[2] = {-1, -1};
    std::vector<int> FClients;
    std::promise<void> FRequest;
    std::thread FThread;
};

// The link waits for an answer up to its longest time-out; the host's quit stops the
// module, and that ends the wait at once instead of after the time-out.
TEST(OneHost, QuitEndsTheLinkWhileAPeerHoldsARequestUnanswered)
{
    TSilentPeer peer;
    TempDir::TTempDir dir;
    dir.Write("project.ini", "[Project]\nName=Link\n\n[Modules]\nBrisvane=driver;Brisvane.dlm;Link\n");
    dir.Write("tags.csv", Tags());
    dir.Write("Link/Brisvane.ini", "[Server Kovaltrima]\r\nIP Address=127.0.0.1\r\nIP Port=" +
                                       std::to_string(peer.Port) + "\r\nTimeOut=30000\r\nInterval=100\r\n");
    dir.Write("Debugger/.keep", "");
    THostProcess host(dir.Root, HostOptions());
    ASSERT_TRUE(peer.WaitForRequest(15000)) << Output(host);
    host.Send("quit");
    // Far below the 30 s the answer would be awaited; the host's own stop allows 5 s.
    EXPECT_TRUE(host.Process().waitForFinished(10000)) << Output(host);
    EXPECT_EQ(host.Process().exitCode(), 0);
    // The stop cut the wait short: the agent did not fail to answer.
    EXPECT_EQ(host.Count([](const std::string& l) { return l.rfind("journal KVSERVER -3 ", 0) == 0; }, 0,
                         host.Lines().size()),
              0)
        << host.Seen();
}

TEST_F(TwoStations, ClockFollowsAnAgent11SecondsAheadButNot9)
{
    Link.Write("Link/Brisvane.ini", LinkIni(Port, true));
    {
        THostProcess agent(Agent.Root, HostOptions("+11"));
        ASSERT_TRUE(AgentRuns(agent)) << agent.Seen();
        THostProcess link(Link.Root, HostOptions("0"));
        EXPECT_GE(link.Find([](const std::string& l) { return l.rfind("clock ", 0) == 0; }), 0) << link.Seen();
    }
    {
        THostProcess agent(Agent.Root, HostOptions("+9"));
        ASSERT_TRUE(AgentRuns(agent)) << agent.Seen();
        THostProcess link(Link.Root, HostOptions("0"));
        ASSERT_TRUE(link.WaitForLine("value Brisvane LinkState 0")) << link.Seen() << "agent:\n" << Output(agent);
        // Several further cycles, each with its status request.
        for (int i = 1; i <= 3; ++i) {
            agent.Send("set Level " + std::to_string(i * 10));
            ASSERT_TRUE(link.WaitForLine("value Brisvane Level " + std::to_string(i * 10))) << link.Seen();
        }
        EXPECT_EQ(link.Count([](const std::string& l) { return l.rfind("clock ", 0) == 0; }, 0, link.Lines().size()), 0)
            << link.Seen();
    }
}

TEST_F(TwoStations, TheAgentsAccessListRefusesTheLink)
{
    Agent.Write("Agent/Pelistor.edd",
                "<extend_proc_params>\r\n   <access_list>\r\n"
                "      <access_right ip=\"10.9.8.7\" readonly=\"0\" fullaccess=\"1\" enabled=\"1\" />\r\n"
                "   </access_list>\r\n\r\n   <extend_modbus_registers>\r\n   </extend_modbus_registers>\r\n"
                "</extend_proc_params>");
    THostProcess agent(Agent.Root, HostOptions());
    ASSERT_TRUE(AgentRuns(agent)) << agent.Seen();
    THostProcess link(Link.Root, HostOptions());
    agent.Send("set Level 55");
    EXPECT_TRUE(link.WaitForLine("value Brisvane LinkState 1")) << link.Seen();
    EXPECT_TRUE(link.WaitForLine("journal KVSERVER -15 Потеря связи с сервером Kovaltrima.")) << link.Seen();
    EXPECT_EQ(link.Count([](const std::string& l) { return l.rfind("value Brisvane Level", 0) == 0; }, 0,
                         link.Lines().size()),
              0);
}

TEST(OneHost, BothModulesOverLoopback)
{
    TempDir::TTempDir dir;
    const int port = LoopbackPort::Free();
    dir.Write(
        "project.ini",
        "[Project]\nName=Both\n\n[Modules]\nPelistor=agent;Pelistor.agn;Agent\nBrisvane=driver;Brisvane.dlm;Link\n");
    dir.Write("tags.csv", Tags());
    dir.Write("Agent/Pelistor.ini", AgentIni(port));
    dir.Write("Link/Brisvane.ini", LinkIni(port));
    dir.Write("Debugger/.keep", "");
    THostProcess host(dir.Root, HostOptions());
    ASSERT_TRUE(host.WaitForLine("value Brisvane LinkState 0")) << host.Seen();
    host.Send("set Temp -7.5");
    host.Send("set Count 99999");
    EXPECT_TRUE(host.WaitForLine("value Brisvane Temp -7.5")) << host.Seen();
    EXPECT_TRUE(host.WaitForLine("value Brisvane Count 99999")) << host.Seen();
    host.Send("write Brisvane Level 321");
    EXPECT_TRUE(host.WaitForLine("value Pelistor Level 321")) << host.Seen();
}

}  // namespace
