// The whole device data path: kovhost loads Veltmark.dlm, the module starts the device
// server (copied into the driver's folder by the host), the server polls a libmodbus
// device on loopback, and values and writes travel between the device and the host's
// line protocol.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "drivers/engine/tests/ModbusTestServer.h"
#include "drivers/master/tests/VeltFixture.h"
#include "testing/HostProcess.h"
#include "testing/ProcessesOf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kTags =
    "1;Level;T;tag;analog;\"VELT: DEVICE=1; ADDRESS=100\";;0;0;1000;0;1000;0;1;;0;0;0\n"
    "2;Speed;T;tag;analog;\"VELT: DEVICE=1; ADDRESS=101\";;0;0;1000;0;1000;0;1;;0;0;0\n"
    "3;CmdState;T;variable;analog;;;0;0;10;0;10;0;1;;0;0;0\n"
    "4;LinkState;T;variable;logical;;;0;0;1;0;1;0;1;;0;0;0\n";

const char* kDescription =
    "<EDDV2_Kovaltrima>\r\n"
    "  <device name=\"Test device\">\r\n"
    "    <requestlist>\r\n"
    "      <reguest name=\"registers\" address=\"0\" size=\"2\" function=\"3\">\r\n"
    "        <datablock>\r\n"
    "          <item name=\"r0\" type=\"word\" proc=\"value\" tsaddress=\"100\"/>\r\n"
    "          <item name=\"r1\" type=\"word\" proc=\"value\" tsaddress=\"101\"/>\r\n"
    "        </datablock>\r\n"
    "      </reguest>\r\n"
    "    </requestlist>\r\n"
    "    <commands>\r\n"
    "      <command name=\"r1\" type=\"word\" tsaddress=\"101\">\r\n"
    "        <action name=\"a\" address=\"1\" function=\"6\" size=\"1\"/>\r\n"
    "      </command>\r\n"
    "    </commands>\r\n"
    "  </device>\r\n"
    "</EDDV2_Kovaltrima>\r\n";

// Waits for cond, looking every 50 ms, at most timeoutMs.
bool Eventually(const std::function<bool()>& cond, int timeoutMs = 10000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (cond())
            return true;
        QThread::msleep(50);
    }
    return cond();
}

// Ends as soon as the process pid ends (a process of any parent), at most timeoutMs;
// true when it did.
bool EndsWithin(pid_t pid, int timeoutMs)
{
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;  // already gone
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    close(fd);
    return ready == 1;
}

// True once every thread of pid has stopped: a stop signal takes effect thread by thread,
// and a thread woken meanwhile may still run a little.
bool AllThreadsStopped(pid_t pid)
{
    std::error_code error;
    int threads = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'T')
            return false;
        ++threads;
    }
    return !error && threads > 0;
}

using HostProcess::THostProcess;

HostProcess::TMatch StartsWith(const std::string& head)
{
    return [head](const std::string& line) { return line.rfind(head, 0) == 0; };
}

const std::string kEndedLine =
    "journal Veltmark -1 Сервер доступа к устройству завершился: значения не обновляются, перезапуск через ";
const std::string kHungLine = "journal Veltmark -1 Сервер доступа к устройству не отвечает ";

// The seconds a journal line gives until the server's next start ("... через 51 с."); -1
// when it gives none.
int SecondsToRestart(const std::string& line)
{
    const std::string head = "перезапуск через ";
    const size_t at = line.find(head);
    if (at == std::string::npos || !line.ends_with(" с."))
        return -1;
    return std::stoi(line.substr(at + head.size()));
}

// A device that takes connections and requests and never answers: a loopback port that
// listens and never accepts (the system completes the connections and keeps the bytes).
class TSilentDevice {
public:
    TSilentDevice()
    {
        FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(FSocket, 64) != 0 || getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("the silent device could not listen");
        Port = ntohs(addr.sin_port);
    }
    ~TSilentDevice() { close(FSocket); }
    TSilentDevice(const TSilentDevice&) = delete;
    TSilentDevice& operator=(const TSilentDevice&) = delete;

    int Port = 0;

private:
    int FSocket = -1;
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { WriteConfig("1"); }

    // The driver's files; the server is looked after every checkInterval seconds. The
    // device is the libmodbus one unless a port is given.
    void WriteConfig(const std::string& checkInterval, int devicePort = 0)
    {
        Device.WithMap([](modbus_mapping_t& map) {
            map.tab_registers[0] = 11;
            map.tab_registers[1] = 22;
        });
        const std::string folder = Dir.DriverFolder();
        VeltFixture::WriteText(
            folder + "Veltmark.cfg",
            VeltFixture::Config(
                "ThreadOnPort=\"False\" ErrorMngrDisabled=\"False\" GeneralCommandInterval=\"6000\" "
                "AutoRunServer=\"-1\" CheckServerInterval=\"" +
                    checkInterval + "\" RAPEnabled=\"False\" RAPPort=\"6042\"",
                VeltFixture::Session("DeviceName=\"Test\" DeviceIPAddress=\"127.0.0.1\" DeviceAddress=\"1\" IPPort=\"" +
                                     std::to_string(devicePort ? devicePort : Device.Port()) +
                                     "\" TimeOut=\"500\" RetryCount=\"1\" Enabled=\"TRUE\" RoutingPrefix=\"VELT\" "
                                     "ReqwestInterval=\"200\" ICMPOnConnect=\"FALSE\" RequestType=\"Test device\" "
                                     "CommandStateName=\"CmdState\" VarConnectStateName=\"LinkState\"")));
        VeltFixture::WriteText(folder + "Veltmark.edd", kDescription);
        VeltFixture::WriteText(folder + "Veltmark.ini", "[server]\r\ndelay_on_start=0\r\n");
    }

    void TearDown() override
    {
        for (pid_t pid : Servers())
            ::kill(pid, SIGKILL);
    }

    // The host runs under this test program's machine-wide names: the device server it
    // starts and the one a case starts by hand meet in the same block.
    static HostProcess::TOptions HostOptions()
    {
        HostProcess::TOptions options;
        options.LineTimeoutMs = 15000;
        return options;
    }
    std::string ServerPath() const { return Dir.DriverFolder() + "Veltmark.srv"; }

    // The running server processes of this test: those whose program is the driver
    // folder's Veltmark.srv.
    std::set<pid_t> Servers() const { return ProcessesOf::Running(ServerPath()); }

    uint16_t Register(int index)
    {
        uint16_t value = 0;
        Device.WithMap([&](modbus_mapping_t& map) { value = map.tab_registers[index]; });
        return value;
    }

    static std::string Text(const std::set<pid_t>& pids)
    {
        std::string text;
        for (pid_t pid : pids)
            text += std::to_string(pid) + " ";
        return text;
    }

    VeltFixture::TProjectDir Dir{kTags, "Velt=driver;Veltmark.dlm;Drv"};
    TModbusTestServer Device;
};

TEST_F(EndToEndTest, DeviceValuesAndWritesTravelAndStoppingTheHostEndsTheServer)
{
    THostProcess host(Dir.Root(), HostOptions());
    ASSERT_TRUE(host.WaitForNextLine("value Velt Level 11")) << host.Seen();
    EXPECT_TRUE(fs::exists(ServerPath())) << "the host did not provide the server program";
    EXPECT_TRUE(host.WaitForNextLine("value Velt Speed 22")) << host.Seen();

    Device.WithMap([](modbus_mapping_t& map) { map.tab_registers[0] = 33; });
    EXPECT_TRUE(host.WaitForNextLine("value Velt Level 33")) << host.Seen();

    // The host says what the register will hold: the value rounded, halves to even.
    host.Send("write Velt Speed 30.5");
    EXPECT_TRUE(host.WaitForNextLine("handed Velt Speed 30")) << host.Seen();
    EXPECT_TRUE(Eventually([&] { return Register(1) == 30; })) << "register 1 holds " << Register(1);
    EXPECT_TRUE(host.WaitForNextLine("value Velt Speed 30")) << host.Seen();

    const std::set<pid_t> servers = Servers();
    ASSERT_EQ(servers.size(), 1u) << Text(servers);
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(20000));
    EXPECT_TRUE(Eventually([&] { return Servers().empty(); })) << "left running: " << Text(Servers());
}

TEST_F(EndToEndTest, WriteTheRegisterCannotHoldIsRefusedUnsent)
{
    THostProcess host(Dir.Root(), HostOptions());
    ASSERT_TRUE(host.WaitForLine("value Velt Speed 22")) << host.Seen();

    // Speed is a word: 100000 would reach the register as 34464. The command state
    // tells the write was refused (3, as for a device that rejects it).
    host.Send("write Velt Speed 100000");
    ASSERT_TRUE(host.WaitForNextLine("value Velt CmdState 3")) << host.Seen();
    EXPECT_EQ(Register(1), 22);

    // A value the register holds still goes through.
    host.Send("write Velt Speed 31");
    ASSERT_TRUE(host.WaitForNextLine("value Velt CmdState 1")) << host.Seen();
    EXPECT_EQ(Register(1), 31);
    for (const std::string& request : Device.Requests()) {
        if (request.size() >= 12 && request[7] == 6) {
            EXPECT_EQ(request.substr(8, 4), std::string("\x00\x01\x00\x1F", 4)) << "a write of another value";
        }
    }
}

// A write that the device never answers fails, and the tag goes back to the value the host
// had before it: the device still holds that one, and a tag that is not polled would
// otherwise keep the value that was never written.
TEST_F(EndToEndTest, AWriteTheDeviceNeverAnswersLeavesTheHostsValueAsItWas)
{
    TSilentDevice silent;
    WriteConfig("1", silent.Port);
    THostProcess host(Dir.Root(), HostOptions());
    ASSERT_TRUE(host.Running()) << host.Seen();
    host.Send("set Speed 60");
    host.Send("write Velt Speed 45");
    ASSERT_TRUE(host.WaitForLine("handed Velt Speed 45")) << host.Seen();
    ASSERT_TRUE(host.WaitForLine("value Velt CmdState 2")) << host.Seen();
    EXPECT_TRUE(host.WaitForLine("value Velt Speed 60")) << host.Seen();
    // Where the operator looks: the host's own journal names the write and what was kept.
    EXPECT_TRUE(host.WaitForLine("journal KOVHOST -1 команда Velt не подтверждена: Speed = 45, оставлено 60"))
        << host.Seen();
    host.Send("get Speed");
    EXPECT_TRUE(host.WaitForLine("tag Speed 60")) << host.Seen();
}

TEST_F(EndToEndTest, KilledServerIsStartedAgainAndASecondServerIsRefused)
{
    THostProcess host(Dir.Root(), HostOptions());
    ASSERT_TRUE(host.WaitForNextLine("value Velt Level 11")) << host.Seen();
    std::set<pid_t> first;
    ASSERT_TRUE(Eventually([&] { return (first = Servers()).size() == 1; })) << Text(Servers());

    // A second server finds the first registered and ends at once.
    QProcess second;
    second.setProgram(QString::fromStdString(ServerPath()));
    second.setArguments({QString::fromStdString(Dir.DriverFolder() + "Veltmark.cfg")});
    second.start();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(Servers(), first);

    ::kill(*first.begin(), SIGKILL);
    std::set<pid_t> now;
    EXPECT_TRUE(Eventually([&] {
        now = Servers();
        return now.size() == 1 && now != first;
    })) << "servers: "
        << Text(now);

    Device.WithMap([](modbus_mapping_t& map) { map.tab_registers[0] = 44; });
    EXPECT_TRUE(host.WaitForNextLine("value Velt Level 44")) << host.Seen();
}

// The operator learns that the device server is gone: the loss and the restart are
// journalled, the devices' link-state tag reports the link lost meanwhile (the host greys
// their values by it), and a write meanwhile is refused with the reason, not queued for
// nobody.
TEST_F(EndToEndTest, LosingTheServerIsJournalledAndWritesAreRefusedUntilItRunsAgain)
{
    // The restart comes 5 s after the first start: time to see the gap.
    WriteConfig("5");
    THostProcess host(Dir.Root(), HostOptions());
    ASSERT_TRUE(host.WaitForNextLine("value Velt Level 11")) << host.Seen();
    std::set<pid_t> first;
    ASSERT_TRUE(Eventually([&] { return (first = Servers()).size() == 1; })) << Text(Servers());

    ::kill(*first.begin(), SIGTERM);
    // It says when the server comes back: 5 s after the first start, a few seconds ago.
    const int ended = host.Find(StartsWith(kEndedLine));
    ASSERT_GE(ended, 0) << host.Seen();
    const int seconds = SecondsToRestart(host.Lines()[size_t(ended)]);
    EXPECT_TRUE(seconds >= 1 && seconds <= 5) << host.Lines()[size_t(ended)];
    ASSERT_TRUE(host.WaitForNextLine(host.Lines()[size_t(ended)])) << host.Seen();
    ASSERT_TRUE(host.WaitForNextLine("value Velt LinkState 1")) << host.Seen();
    host.Send("write Velt Speed 30");
    ASSERT_TRUE(
        host.WaitForNextLine("error write: Velt refused the write with code -32 (Сервер доступа к "
                             "устройству не работает: запись не может быть выполнена.)"))
        << host.Seen();

    ASSERT_TRUE(host.WaitForNextLine("journal Veltmark 0 Перезапуск сервера доступа к устройству.")) << host.Seen();
    ASSERT_TRUE(host.WaitForNextLine("journal Veltmark 0 Сервер доступа к устройству снова работает.")) << host.Seen();
    ASSERT_TRUE(host.WaitForNextLine("value Velt LinkState 0")) << host.Seen();
    EXPECT_EQ(Register(1), 22) << "the refused write reached the device";
    host.Send("write Velt Speed 30");
    ASSERT_TRUE(host.WaitForNextLine("handed Velt Speed 30")) << host.Seen();
    EXPECT_TRUE(Eventually([&] { return Register(1) == 30; })) << "register 1 holds " << Register(1);
}

// A server that hangs is lost like one that ended. A short stop (shorter than the bound
// its heartbeat and the device's poll settings give: here 5 s) passes unremarked; a long
// one is journalled, reported by the link-state tag, the stopped process is ended and a new
// one started. The write handed to the hung server fails, and the host says so in its own
// journal, with the value it kept.
TEST_F(EndToEndTest, AServerThatHangsIsEndedAndStartedAgainAndItsWriteIsReportedRestored)
{
    THostProcess host(Dir.Root(), HostOptions());
    ASSERT_TRUE(host.WaitForNextLine("value Velt Level 11")) << host.Seen();
    std::set<pid_t> first;
    ASSERT_TRUE(Eventually([&] { return (first = Servers()).size() == 1; })) << Text(Servers());
    const pid_t hung = *first.begin();
    const auto lost = [](const std::string& line) {
        return line.rfind("journal Veltmark -1 Сервер доступа к устройству не отвечает ", 0) == 0;
    };

    ASSERT_EQ(::kill(hung, SIGSTOP), 0);
    ASSERT_TRUE(Eventually([&] { return AllThreadsStopped(hung); }));
    // The length of the stop is what this step is about: less than the bound.
    QThread::msleep(2000);
    ASSERT_EQ(::kill(hung, SIGCONT), 0);
    host.Send("write Velt Speed 31");
    ASSERT_TRUE(host.WaitForNextLine("handed Velt Speed 31")) << host.Seen();
    EXPECT_TRUE(Eventually([&] { return Register(1) == 31; })) << "register 1 holds " << Register(1);
    ASSERT_TRUE(host.WaitForLine("value Velt Speed 31")) << host.Seen();
    EXPECT_EQ(host.Count(lost, 0, host.Lines().size()), 0) << host.Seen();
    EXPECT_EQ(Servers(), first);

    const size_t stopped = host.Lines().size();
    ASSERT_EQ(::kill(hung, SIGSTOP), 0);
    ASSERT_TRUE(Eventually([&] { return AllThreadsStopped(hung); }));
    host.Send("write Velt Speed 30");
    ASSERT_TRUE(host.WaitForLine("handed Velt Speed 30", stopped)) << host.Seen();
    const int lostAt = host.Find(lost, stopped);
    ASSERT_GE(lostAt, 0) << host.Seen();
    // A second after its start the server may be started again at once, and the line says so.
    EXPECT_TRUE(host.Lines()[size_t(lostAt)].ends_with(" с: значения не обновляются, перезапуск сразу."))
        << host.Lines()[size_t(lostAt)];
    EXPECT_TRUE(host.WaitForLine("value Velt LinkState 1", stopped)) << host.Seen();
    EXPECT_TRUE(host.WaitForLine("journal KOVHOST -1 команда Velt не подтверждена: Speed = 30, оставлено 31", stopped))
        << host.Seen();
    EXPECT_TRUE(EndsWithin(hung, 5000)) << "the hung server was not ended";

    ASSERT_TRUE(host.WaitForLine("journal Veltmark 0 Перезапуск сервера доступа к устройству.", stopped))
        << host.Seen();
    ASSERT_TRUE(host.WaitForLine("journal Veltmark 0 Сервер доступа к устройству снова работает.", stopped))
        << host.Seen();
    ASSERT_TRUE(host.WaitForLine("value Velt LinkState 0", stopped)) << host.Seen();
    EXPECT_EQ(Register(1), 31) << "the write handed to the hung server reached the device";
    host.Send("write Velt Speed 32");
    ASSERT_TRUE(host.WaitForLine("handed Velt Speed 32", stopped)) << host.Seen();
    EXPECT_TRUE(Eventually([&] { return Register(1) == 32; })) << "register 1 holds " << Register(1);
}

// The module signals only the server it started. One started by other means is adopted;
// when it hangs, the module says so and waits for it: it is never signalled, and once it
// answers again it is taken back, with the link states it had set.
TEST_F(EndToEndTest, AServerTheModuleDidNotStartIsNeverSignalledWhenItHangs)
{
    // The module's own next start is a minute after its first: time for one started by hand.
    WriteConfig("60");
    THostProcess host(Dir.Root(), HostOptions());
    ASSERT_TRUE(host.WaitForNextLine("value Velt Level 11")) << host.Seen();
    std::set<pid_t> first;
    ASSERT_TRUE(Eventually([&] { return (first = Servers()).size() == 1; })) << Text(Servers());
    ASSERT_EQ(::kill(*first.begin(), SIGKILL), 0);
    const int ended = host.Find(StartsWith(kEndedLine));
    ASSERT_GE(ended, 0) << host.Seen();
    const int seconds = SecondsToRestart(host.Lines()[size_t(ended)]);
    EXPECT_TRUE(seconds > 30 && seconds <= 60) << host.Lines()[size_t(ended)];

    QProcess byHand;
    byHand.setProgram(QString::fromStdString(ServerPath()));
    byHand.setArguments({QString::fromStdString(Dir.DriverFolder() + "Veltmark.cfg")});
    byHand.start();
    ASSERT_TRUE(byHand.waitForStarted(5000));
    const pid_t hand = pid_t(byHand.processId());
    ASSERT_TRUE(host.WaitForLine("journal Veltmark 0 Сервер доступа к устройству снова работает.", size_t(ended)))
        << host.Seen();
    ASSERT_TRUE(host.WaitForLine("value Velt LinkState 0", size_t(ended))) << host.Seen();

    const size_t stopped = host.Lines().size();
    ASSERT_EQ(::kill(hand, SIGSTOP), 0);
    ASSERT_TRUE(Eventually([&] { return AllThreadsStopped(hand); }));
    const int hung = host.Find(StartsWith(kHungLine), stopped, 20000);
    ASSERT_GE(hung, 0) << host.Seen();
    EXPECT_TRUE(host.Lines()[size_t(hung)].ends_with(" с; он запущен не драйвером: ждём его, не останавливая."))
        << host.Lines()[size_t(hung)];
    EXPECT_TRUE(host.WaitForLine("value Velt LinkState 1", stopped)) << host.Seen();
    EXPECT_FALSE(EndsWithin(hand, 2000)) << "the module signalled a server it did not start";
    EXPECT_EQ(Servers(), std::set<pid_t>{hand});

    const size_t resumed = host.Lines().size();
    ASSERT_EQ(::kill(hand, SIGCONT), 0);
    // The journal folds the second "running again" into the first one's row.
    ASSERT_TRUE(host.WaitForLine("repeated Veltmark 0 2 Сервер доступа к устройству снова работает.", resumed))
        << host.Seen();
    EXPECT_TRUE(host.WaitForLine("value Velt LinkState 0", resumed)) << host.Seen();
    Device.WithMap([](modbus_mapping_t& map) { map.tab_registers[0] = 44; });
    EXPECT_TRUE(host.WaitForLine("value Velt Level 44", resumed)) << host.Seen();
    EXPECT_EQ(host.Count(StartsWith(kHungLine), size_t(hung) + 1, host.Lines().size()), 0) << host.Seen();
    byHand.kill();
    byHand.waitForFinished(5000);
}

// The server watches the host window's life: a host killed without a word (no stop
// export, no WM_CLOSE) takes the server with it within about a second, also while the
// server still waits out its start delay.
TEST_F(EndToEndTest, AServerEndsWithinASecondOfItsHostsSuddenEnd)
{
    const struct {
        const char* Name;
        bool Polling;
        const char* Delay;  // delay_on_start
    } rows[] = {
        {"while it polls", true, "0"},
        {"during its start delay", false, "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        VeltFixture::WriteText(Dir.DriverFolder() + "Veltmark.ini",
                               std::string("[server]\r\ndelay_on_start=") + row.Delay + "\r\n");
        THostProcess host(Dir.Root(), HostOptions());
        if (row.Polling) {
            ASSERT_TRUE(host.WaitForLine("value Velt Level 11")) << host.Seen();
        }
        std::set<pid_t> servers;
        ASSERT_TRUE(Eventually([&] { return (servers = Servers()).size() == 1; })) << Text(Servers());
        ASSERT_EQ(::kill(pid_t(host.Process().processId()), SIGKILL), 0);
        ASSERT_TRUE(EndsWithin(*servers.begin(), 1500)) << "the server outlived its host by more than 1.5 s";
        ASSERT_TRUE(host.Process().waitForFinished(5000));
    }
}

TEST_F(EndToEndTest, BlockLeftByAKilledHostIsReclaimed)
{
    {
        THostProcess host(Dir.Root(), HostOptions());
        ASSERT_TRUE(host.WaitForNextLine("value Velt Level 11")) << host.Seen();
        ASSERT_TRUE(Eventually([&] { return Servers().size() == 1; }));
        ::kill(pid_t(host.Process().processId()), SIGKILL);
        ASSERT_TRUE(host.Process().waitForFinished(5000));
    }
    // The server sees the host window gone and ends; the block it held goes with it.
    ASSERT_TRUE(Eventually([&] { return Servers().empty(); }, 15000)) << Text(Servers());

    Device.WithMap([](modbus_mapping_t& map) { map.tab_registers[0] = 55; });
    THostProcess again(Dir.Root(), HostOptions());
    EXPECT_TRUE(again.WaitForNextLine("value Velt Level 55")) << again.Seen();
}

}  // namespace
