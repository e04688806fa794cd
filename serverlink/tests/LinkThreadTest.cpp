// The poll thread's cycles and writes against independent servers on loopback: a
// libmodbus server that frames each request by its MBAP length (so the CRC inside the
// link's read requests is consumed) and raw servers for answers split over segments and
// for peers that never answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/LLApi.h"
#include "platform/ipc/Icmp.h"
#include "platform/time/Clock.h"
#include "serverlink/KVTR_BaseClasses.h"
#include "serverlink/KVTR_Communication.h"
#include "serverlink/tests/LinkFixtures.h"

namespace {

using namespace KVTR_BaseClasses;
using namespace KVTR_Communication;
using LinkTest::MakeInfo;

// Reads exactly n bytes within timeoutMs; false when the peer closed or time ran out.
bool ReadExactly(int fd, uint8_t* to, size_t n, int timeoutMs)
{
    size_t got = 0;
    const uint64_t start = Clock::TickCount64();
    while (got < n) {
        const int left = timeoutMs - int(Clock::TickCount64() - start);
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return false;
        const ssize_t r = recv(fd, to + got, n - got, 0);
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

// A loopback server on a port of its own; each accepted connection is handed to Serve
// on the server's thread, one at a time.
class TLoopbackServer {
public:
    explicit TLoopbackServer(std::function<void(int fd)> serve) : FServe(std::move(serve))
    {
        FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(FListener, reinterpret_cast<sockaddr*>(&addr), &len);
        Port = ntohs(addr.sin_port);
        listen(FListener, 8);
        FThread = std::thread([this] {
            while (!FStop) {
                pollfd p{FListener, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                const int fd = accept(FListener, nullptr, nullptr);
                if (fd < 0)
                    continue;
                ++Connections;
                FServe(fd);
                close(fd);
            }
        });
    }
    ~TLoopbackServer()
    {
        FStop = true;
        FThread.join();
        close(FListener);
    }
    int Port = 0;
    std::atomic<int> Connections{0};

private:
    std::function<void(int)> FServe;
    int FListener = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// libmodbus answers each request; the request is framed by its MBAP length and the two
// CRC bytes that the link puts inside read requests are cut before libmodbus sees it.
class TModbusServer {
public:
    explicit TModbusServer(int registers)
        : FContext(modbus_new_tcp("127.0.0.1", 0)),
          Mapping(modbus_mapping_new(0, 0, registers, 0)),
          FServer([this](int fd) { Serve(fd); })
    {
    }
    ~TModbusServer()
    {
        modbus_mapping_free(Mapping);
        modbus_free(FContext);
    }
    int Port() const { return FServer.Port; }
    int Connections() const { return FServer.Connections; }

private:
    modbus_t* FContext;

public:
    modbus_mapping_t* Mapping;
    std::atomic<int> Requests{0};
    std::mutex Lock;  // the registers while the server answers

private:
    void Serve(int fd)
    {
        modbus_set_socket(FContext, fd);
        uint8_t frame[6 + 260];
        while (ReadExactly(fd, frame, 6, 1000)) {
            const size_t length = size_t(frame[4]) << 8 | frame[5];
            if (length < 2 || length > 256 || !ReadExactly(fd, frame + 6, length, 1000))
                return;
            ++Requests;
            size_t used = 6 + length;
            const uint8_t function = frame[7];
            if ((function == 3 && length == 8) || (function == 43 && length == 7)) {
                used -= 2;
                frame[5] = uint8_t(length - 2);
            }
            std::lock_guard lock(Lock);
            modbus_reply(FContext, frame, int(used), Mapping);
        }
    }

    TLoopbackServer FServer;
};

// The module side of one link: map, queue, value block to a host window in this thread.
struct TLinkRig {
    TLinkRig()
    {
        Map.AddTag(MakeInfo({1, "A", "S:1", 0, 100}));               // 0 UInt16
        Map.AddTag(MakeInfo({2, "B", "S:1", -100, 100, 0, 0, 10}));  // 1 SInt16, scale 10
        Map.AddTag(MakeInfo({3, "C", "S:1", 0, 100000}));            // 2-3 UInt32
        Map.AddTag(MakeInfo({4, "D", "S:1", -100000, 100000}));      // 4-5 SInt32
        char name[8];
        for (int i = 0; i < 146; ++i) {  // 6-151 UInt16
            std::snprintf(name, sizeof name, "F%03d", i);
            Map.AddTag(MakeInfo({100 + i, name, "S:1", 0, 100}));
        }
        Map.AssignAddresses();
        Map.BuildIdIndex();
    }
    TLinkContext Context() { return {&Map, &Kernel, &Errors, &Commands}; }
    TServer Settings(int port, int maxTry = 3)
    {
        TServer s;
        s.Settings.IpPort = port;
        s.Settings.TimeOut = 500;
        s.Settings.Interval = 0;
        s.Settings.MaxTryCounter = maxTry;
        return s;
    }

    LinkTest::THostWindow Host;
    TProjectVariableList Map;
    TFailureManagerClass Errors{""};
    TCommandsBuffer Commands;
    TKernelBuffer Kernel{Host.Handle, LinkTest::THostWindow::kMessage, 2, &Errors};
};

TEST(LinkThread, PollCycleReadsTheMapBlockByBlockFromLibmodbus)
{
    TModbusServer server(152);
    const uint16_t registers[] = {7, 0xFFE7, 0x1170, 0x0001, 0x7960, 0xFFFE};
    for (int i = 0; i < 6; ++i)
        server.Mapping->tab_registers[i] = registers[i];
    server.Mapping->tab_registers[151] = 42;
    TLinkRig rig;
    LLApi::Clear();
    TDriverTread thread(rig.Context());
    thread.Setup(rig.Settings(server.Port()));
    thread.PollCycle();
    rig.Kernel.Flush();

    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.Requests, 2);  // 0-100 and 101-151 over one connection
    EXPECT_EQ(rig.Host.ValuesOf(1), std::vector<float>{7});
    EXPECT_EQ(rig.Host.ValuesOf(2), std::vector<float>{-2.5f});
    EXPECT_EQ(rig.Host.ValuesOf(3), std::vector<float>{70000});
    EXPECT_EQ(rig.Host.ValuesOf(4), std::vector<float>{-100000});
    EXPECT_EQ(rig.Host.ValuesOf(245), std::vector<float>{42});
    const TTerminalState state = thread.TerminalState();
    EXPECT_EQ(state.Values, 150);
    ASSERT_EQ(state.PollLines.size(), 5u);
    EXPECT_EQ(state.PollLines[0], "Открытие удаленного порта");
    EXPECT_EQ(state.PollLines[1], "-->SERVER: (00)(01)(00)(00)(00)(08)(01)(03)(00)(00)(00)(65)(85)(E1)");
    EXPECT_EQ(LinkTest::JournalCount(-15), 0);
    EXPECT_TRUE(thread.Server().Linked);
}

TEST(LinkThread, ExceptionAnswersAreFailedCyclesUntilTheLinkIsLost)
{
    // The server has fewer registers than the first block asks: exception 2 each time.
    TModbusServer server(50);
    TLinkRig rig;
    LLApi::Clear();
    TDriverTread thread(rig.Context());
    thread.Setup(rig.Settings(server.Port(), 1));
    for (int cycle = 1; cycle <= 4; ++cycle) {
        thread.PollCycle();
        EXPECT_EQ(LinkTest::JournalCount(-7), cycle);
        // Max Try Counter 1: lost at the third consecutive failure, once.
        EXPECT_EQ(LinkTest::JournalCount(-15), cycle >= 3 ? 1 : 0) << cycle;
        // Each cycle's lines replace the previous cycle's.
        const TTerminalState state = thread.TerminalState();
        ASSERT_EQ(state.PollLines.size(), 3u) << cycle;
        EXPECT_EQ(state.PollLines[2], "SERVER-->: (00)(0" + std::to_string(cycle) + ")(00)(00)(00)(03)(01)(83)(02)");
    }
    EXPECT_EQ(server.Requests, 4);
}

TEST(LinkThread, WritesGoAsFunction6AndFunction16HighWordFirst)
{
    TModbusServer server(152);
    TLinkRig rig;
    TDriverTread thread(rig.Context());
    thread.Setup(rig.Settings(server.Port()));
    HostRecords::TTagValueBlock block{};
    block.Count = 2;
    block.Entries[0] = {2, -3.5f, 0, 0, 0};
    block.Entries[1] = {3, 123456, 0, 0, 0};
    ASSERT_TRUE(rig.Commands.AddCommands(block, rig.Map, &rig.Errors));
    TWriteCommand c;
    while (rig.Commands.TakeFirst(c))
        thread.WriteCommand(c);
    rig.Kernel.Flush();
    {
        std::lock_guard lock(server.Lock);
        EXPECT_EQ(server.Mapping->tab_registers[1], 0xFFDD);  // -35
        EXPECT_EQ(server.Mapping->tab_registers[2], 0x0001);  // 123456 = 0x0001E240
        EXPECT_EQ(server.Mapping->tab_registers[3], 0xE240);
    }
    // The echo of the 16-bit write comes back scaled down; the 32-bit one as the host gave it.
    EXPECT_EQ(rig.Host.ValuesOf(2), std::vector<float>{-3.5f});
    EXPECT_EQ(rig.Host.ValuesOf(3), std::vector<float>{123456});
    EXPECT_EQ(thread.TerminalState().CommandLines.back(),
              "SERVER-->: (00)(02)(00)(00)(00)(06)(01)(10)(00)(02)(00)(02)");
}

// A write that is not confirmed is journalled with the tag's name: the host only handed it
// over, so the journal is where the operator learns of it. A refusal (no connection, an
// exception answer) says the write was not carried out; a request that went out and got
// no answer says only that it is not confirmed, since the agent may still carry it out.
TEST(LinkThread, AWriteWithoutConfirmationNamesItsTagAndWhatIsKnown)
{
    TModbusServer refusing(50);  // F145 sits at register 151: exception 2
    int closedPort = 0;
    {
        TLoopbackServer gone([](int) {});
        closedPort = gone.Port;
    }
    // Takes the request and never answers, until the link gives up and closes.
    TLoopbackServer silent([](int fd) {
        uint8_t bytes[256];
        ReadExactly(fd, bytes, sizeof bytes, 5000);
    });
    const struct {
        const char* Name;
        int Port;
        int32_t Code;
        const char* Text;
    } rows[] = {
        {"nobody listens", closedPort, kErrConnect, "Запись в тег F145 не выполнена."},
        {"the agent answers an exception", refusing.Port(), kErrException, "Запись в тег F145 не выполнена."},
        {"the agent takes the request and never answers", silent.Port, kErrNoAnswer,
         "Запись в тег F145 не подтверждена."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TLinkRig rig;
        LLApi::Clear();
        TDriverTread thread(rig.Context());
        thread.Setup(rig.Settings(row.Port));
        HostRecords::TTagValueBlock block{};
        block.Count = 1;
        block.Entries[0] = {245, 5, 0, 0, 0};
        ASSERT_TRUE(rig.Commands.AddCommands(block, rig.Map, &rig.Errors));
        TWriteCommand c;
        ASSERT_TRUE(rig.Commands.TakeFirst(c));
        thread.WriteCommand(c);
        EXPECT_EQ(LinkTest::JournalCount(row.Code, row.Text), 1);
    }
    // A write that the agent confirms says nothing of the kind.
    TModbusServer server(152);
    TLinkRig rig;
    LLApi::Clear();
    TDriverTread thread(rig.Context());
    thread.Setup(rig.Settings(server.Port()));
    HostRecords::TTagValueBlock block{};
    block.Count = 1;
    block.Entries[0] = {245, 5, 0, 0, 0};
    ASSERT_TRUE(rig.Commands.AddCommands(block, rig.Map, &rig.Errors));
    TWriteCommand c;
    ASSERT_TRUE(rig.Commands.TakeFirst(c));
    thread.WriteCommand(c);
    EXPECT_TRUE(LLApi::Entries().empty());
}

// A server object whose poll requests cannot be built: every cycle throws.
std::atomic<int> gThrowingCalls{0};
struct TThrowingServer : TServer {
    bool BuildReadRequest(int32_t, TReqwestParams&, TBytes&) override
    {
        ++gThrowingCalls;
        throw std::runtime_error("map damaged");
    }
};
struct TThrowingThread : TDriverTread {
    using TDriverTread::TDriverTread;
    std::unique_ptr<TServer> CreateServer() override { return std::make_unique<TThrowingServer>(); }
};

// A poll thread whose cycle throws journals the fault once and goes on polling.
TEST(LinkThread, AnExceptionInACycleIsJournalledOnceAndPollingGoesOn)
{
    TModbusServer server(152);
    TLinkRig rig;
    LLApi::Clear();
    gThrowingCalls = 0;
    TThrowingThread thread(rig.Context());
    thread.Setup(rig.Settings(server.Port()));
    thread.Start();
    EXPECT_TRUE(Win::WaitProcessing([] { return gThrowingCalls >= 3; }, 10000));
    thread.Stop();
    EXPECT_TRUE(Win::WaitProcessing([] { return RunningThreadCount() == 0; }, 10000));
    EXPECT_EQ(LinkTest::JournalCount(kErrDriver, "Исключение (poll cycle): map damaged"), 1);
}

TEST(LinkThread, AnAnswerSplitOverSegmentsIsOneAnswer)
{
    // One UInt16 tag: the answer 00 01 00 00 00 05 01 03 02 00 2A in two pieces.
    TLoopbackServer server([](int fd) {
        uint8_t request[14];
        if (!ReadExactly(fd, request, sizeof request, 2000))
            return;
        const uint8_t answer[] = {request[0], request[1], 0, 0, 0, 5, 1, 3, 2, 0, 42};
        send(fd, answer, 4, MSG_NOSIGNAL);
        Clock::Sleep(50);
        send(fd, answer + 4, sizeof answer - 4, MSG_NOSIGNAL);
    });
    LinkTest::THostWindow host;
    TProjectVariableList map;
    map.AddTag(MakeInfo({1, "A", "S:1", 0, 100}));
    map.AssignAddresses();
    TFailureManagerClass errors("");
    TKernelBuffer kernel(host.Handle, LinkTest::THostWindow::kMessage, 2, &errors);
    LLApi::Clear();
    TDriverTread thread({&map, &kernel, &errors, nullptr});
    TServer settings;
    settings.Settings.IpPort = server.Port;
    settings.Settings.TimeOut = 1000;
    settings.Settings.Interval = 0;
    thread.Setup(settings);
    thread.PollCycle();
    kernel.Flush();
    EXPECT_EQ(host.ValuesOf(1), std::vector<float>{42});
    EXPECT_TRUE(LLApi::Entries().empty());
}

// The connection frames each answer by its MBAP length: whole it takes one read, cut
// anywhere it is put together again, and nothing of it is lost or read twice.
TEST(LinkConnection, ReceiveTakesOneAnswerHoweverItIsCut)
{
    const std::vector<uint8_t> answer = {0, 1, 0, 0, 0, 7, 1, 3, 4, 0, 42, 0x12, 0x34};
    struct TRow {
        const char* name;
        std::vector<size_t> cuts;  // where the server splits its sends
    } rows[] = {
        {"whole", {}},
        {"after the first byte", {1}},
        {"inside the length field", {5}},
        {"after the head", {6}},
        {"inside the body", {6, 9}},
        {"byte by byte", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TLoopbackServer server([&](int fd) {
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            size_t from = 0;
            for (size_t cut : row.cuts) {
                send(fd, answer.data() + from, cut - from, MSG_NOSIGNAL);
                from = cut;
            }
            send(fd, answer.data() + from, answer.size() - from, MSG_NOSIGNAL);
            // Open until the client has gone, so it never sees an early close.
            uint8_t byte;
            ReadExactly(fd, &byte, 1, 5000);
        });
        TTCPSocketConnection connection;
        connection.Port = server.Port;
        connection.TimeOut = 5000;
        ASSERT_EQ(connection.Connect(), 0);
        TBytes got;
        EXPECT_EQ(connection.Receive(got), int32_t(answer.size()));
        EXPECT_EQ(got, answer);
        connection.Disconnect();
    }
}

TEST(LinkConnection, ReceiveStopsAtThePeersCloseWithWhatCame)
{
    // The head promises 7 bytes after it, 3 come and the peer closes: the 9 bytes are
    // the answer (the length check refuses it later), at once rather than at the time-out.
    TLoopbackServer server([](int fd) {
        const uint8_t cut[] = {0, 1, 0, 0, 0, 7, 1, 3, 4};
        send(fd, cut, sizeof cut, MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        uint8_t byte;
        ReadExactly(fd, &byte, 1, 5000);
    });
    TTCPSocketConnection connection;
    connection.Port = server.Port;
    connection.TimeOut = 10000;
    ASSERT_EQ(connection.Connect(), 0);
    TBytes got;
    const uint64_t start = Clock::TickCount64();
    EXPECT_EQ(connection.Receive(got), 9);
    EXPECT_LT(Clock::TickCount64() - start, 5000u);
    connection.Disconnect();
}

TEST(LinkThread, WithoutAPingAnswerNoConnectionIsTried)
{
    std::atomic<int> accepted{0};
    TLoopbackServer server([&](int) { ++accepted; });
    Icmp::SetPingFunction([](const std::string&, int, std::string&) { return -1; });
    TLinkRig rig;
    LLApi::Clear();
    TDriverTread thread(rig.Context());
    TServer settings = rig.Settings(server.Port);
    settings.Settings.IcmpEnabled = true;
    thread.Setup(settings);
    thread.PollCycle();
    thread.PollCycle();
    Icmp::ResetPingFunction();
    EXPECT_EQ(LinkTest::JournalCount(-1, "Ошибка соединения с сервером."), 2);
    EXPECT_EQ(accepted, 0);
}

// The peer reads the request and never answers; the link would wait its longest
// time-out, and the stop ends that wait at once, with nothing journalled as a failure.
TEST(LinkThread, StopEndsTheWaitForAnAnswerWhateverTheTimeOut)
{
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    TLoopbackServer server([&](int fd) {
        uint8_t head[6];
        inside = ReadExactly(fd, head, sizeof head, 10000);
        while (!release)
            Clock::Sleep(5);
    });
    TLinkRig rig;
    LLApi::Clear();
    auto thread = std::make_unique<TDriverTread>(rig.Context());
    TServer settings = rig.Settings(server.Port);
    settings.Settings.TimeOut = KVTR_Settings::kMaxTimeOut;
    thread->Setup(settings);
    thread->Start();
    ASSERT_TRUE(Win::WaitProcessing([&] { return inside.load(); }, 10000));
    thread->Stop();
    // The host keeps serving its messages while it waits, as the stop export does; the
    // bound is far below the time-out.
    EXPECT_TRUE(Win::WaitProcessing([] { return RunningThreadCount() == 0; }, 10000));
    thread.reset();
    release = true;
    EXPECT_EQ(LinkTest::JournalCount(-3, "Сервер не отвечает."), 0);
}

}  // namespace
