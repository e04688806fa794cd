// Pelistor loaded by kovhost (a child process) and spoken to over loopback by independent
// clients: libmodbus, and raw sockets for framing that libmodbus never produces.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "platform/ipc/IpcNames.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/text/Cp1251.h"
#include "testing/HexBytes.h"
#include "testing/HostProcess.h"
#include "testing/LoopbackPort.h"
#include "testing/TempDir.h"

namespace {

using HexBytes::Bytes;

// Registers: T1 0 (UInt16), T2 1 (SInt16, scale 10), T3 2-3 (UInt32), T4 4 (UInt16,
// divider 100). NoAddr has no driver address and is not mapped.
const char* kTags =
    "id;name;type;address;value;min;max;scale;divider\n"
    "11;T1;analog;PLC:1;0;0;1000;0;0\n"
    "12;T2;analog;PLC:2;0;-100;100;10;0\n"
    "13;T3;analog;PLC:3;0;0;100000;0;0\n"
    "14;T4;analog;PLC:4;0;0;10;0;100\n"
    "15;NoAddr;analog;;0;0;10;0;0\n";

std::string Edd(const std::string& entries)
{
    return "<extend_proc_params>\r\n   <access_list>\r\n" + entries +
           "   </access_list>\r\n\r\n   <extend_modbus_registers>\r\n   "
           "</extend_modbus_registers>\r\n</extend_proc_params>";
}

std::string AccessRight(const char* ip, int readOnly, int fullAccess)
{
    return std::string("      <access_right ip=\"") + ip + "\" readonly=\"" + std::to_string(readOnly) +
           "\" fullaccess=\"" + std::to_string(fullAccess) + "\" enabled=\"1\" />\r\n";
}

using HostProcess::THostProcess;

// kovhost with the project, under machine-wide names of these tests; asked to quit at the
// end of a case, killed when it does not within 10 s.
HostProcess::TOptions HostOptions()
{
    HostProcess::TOptions options;
    // Under the test program's own prefix, so its names are cleaned up with the rest.
    options.IpcPrefix = IpcNames::Prefix() + "host_";
    options.QuitWaitMs = 10000;
    return options;
}

// A raw TCP client with bounded reads.
class TRawClient {
public:
    // receiveBuffer: the socket's receive buffer when not 0, set before it connects.
    explicit TRawClient(int port, int receiveBuffer = 0)
    {
        FFd = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer)
            setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        Connected = connect(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~TRawClient() { close(FFd); }
    void Write(const std::string& bytes)
    {
        ASSERT_EQ(send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Exactly n bytes within timeoutMs, or what came before the time ran out / the peer closed.
    std::string Read(size_t n, int timeoutMs = 5000)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < n) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count());
            pollfd p{FFd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0)
                break;
            char buf[512];
            const ssize_t r = recv(FFd, buf, std::min(sizeof buf, n - got.size()), 0);
            if (r <= 0)
                break;
            got.append(buf, static_cast<size_t>(r));
        }
        return got;
    }
    int Fd() const { return FFd; }
    bool Connected = false;

private:
    int FFd = -1;
};

// Function 3 request: transaction id, unit, start, count.
std::string ReadRequest(int tid, int unit, int start, int count)
{
    return Bytes({tid >> 8, tid & 0xFF, 0, 0, 0, 6, unit, 3, start >> 8, start & 0xFF, count >> 8, count & 0xFF});
}

// 120 tags R000..R119 at registers 0..119 holding their own numbers: a read of all of
// them answers 249 bytes to a 12-byte request, so answers soon outgrow the sockets.
std::string SelfNumberedTags()
{
    std::string tags = "id;name;type;address;value;min;max\n";
    for (int i = 0; i < 120; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%d;R%03d;analog;PLC:%d;%d;0;1000\n", i + 1, i, i, i);
        tags += line;
    }
    return tags;
}

constexpr size_t kSelfNumberedAnswer = 249;  // tid, 0, 243, unit 1, function 3, 240 bytes

// The answer to ReadRequest(tid, 1, 0, 120) over SelfNumberedTags.
std::string SelfNumberedAnswer(int tid)
{
    std::string answer = Bytes({(tid >> 8) & 0xFF, tid & 0xFF, 0, 0, 0, 243, 1, 3, 240});
    for (int i = 0; i < 120; ++i)
        answer += Bytes({0, i});
    return answer;
}

// Sends all of BYTES from its own thread, as a client that pipelines, then calls
// allWritten (when given): it stops when the connection fails (a test that gives up
// shuts the socket down to end it).
std::thread PipelineSender(int fd, const std::string& bytes, std::function<void()> allWritten = {})
{
    return std::thread([fd, &bytes, allWritten = std::move(allWritten)] {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += static_cast<size_t>(n);
        }
        if (allWritten)
            allWritten();
    });
}

// What FD gives until N bytes are in or the peer closes, for at most waitMs: in all, or
// with untilQuiet, since the last bytes came.
std::string ReadStream(int fd, size_t n, int waitMs, bool untilQuiet)
{
    std::string got;
    got.reserve(n);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buf[65536];
    while (got.size() < n && (untilQuiet || std::chrono::steady_clock::now() < deadline)) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, untilQuiet ? waitMs : 1000) <= 0) {
            if (untilQuiet)
                break;
            continue;
        }
        const ssize_t r = recv(fd, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

// The answers to ReadRequest(i & 0xFFFF, 1, 0, 120) for i = 0.. in order, as far as GOT
// reaches; the first that differs fails the test.
void ExpectSelfNumberedAnswersInOrder(const std::string& got, int requests)
{
    for (int i = 0; i < requests && size_t(i + 1) * kSelfNumberedAnswer <= got.size(); ++i)
        if (got.compare(size_t(i) * kSelfNumberedAnswer, kSelfNumberedAnswer, SelfNumberedAnswer(i & 0xFFFF)) != 0) {
            ADD_FAILURE() << "answer " << i << " differs";
            return;
        }
}

// True once the agent has closed the connection (end of stream or reset), within the
// time; what it sent before is dropped.
bool ClosedByAgent(int fd, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<int64_t>(left, 0))) <= 0)
            return false;
        char buf[512];
        const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return true;
    }
}

// Lines of the host that are journal records of the agent.
int AgentJournalLines(const THostProcess& host, const std::string& beginning = "journal AMBUS-TCP ")
{
    return host.Count([&](const std::string& line) { return line.rfind(beginning, 0) == 0; }, 0, host.Lines().size());
}

class PelistorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        Port = LoopbackPort::Free();
        Dir.Write("project.ini", "[Project]\nName=Test\n\n[Modules]\nPelistor=agent;Pelistor.agn;Agent\n");
        Dir.Write("tags.csv", kTags);
        Dir.MakeDir("debugger");  // the agent finds "Debugger\" whatever its case
        WriteSettings("");
    }
    void WriteSettings(const std::string& extra)
    {
        Dir.Write("Agent/Pelistor.ini", "[MODBUS TCP Agent]\r\nPort=" + std::to_string(Port) + "\r\n" + extra);
    }
    // A libmodbus client connected to the agent, retried while the host starts.
    modbus_t* Connect(int unit = 1)
    {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", Port);
        modbus_set_slave(ctx, unit);
        modbus_set_response_timeout(ctx, 5, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (modbus_connect(ctx) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                modbus_free(ctx);
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ctx;
    }
    static void Free(modbus_t* ctx)
    {
        modbus_close(ctx);
        modbus_free(ctx);
    }

    TempDir::TTempDir Dir;
    int Port = 0;
};

TEST_F(PelistorEndToEnd, ReadsFollowTheHostAndWritesReachItScaled)
{
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* ctx = Connect();
    ASSERT_NE(ctx, nullptr) << host.Seen();

    host.Send("set T1 123");
    host.Send("set T2 -4.5");   // scale 10: -45
    host.Send("set T3 70000");  // 0x00011170: low word first
    host.Send("set T4 2.5");    // divider 100: 250
    ASSERT_TRUE(host.Sync()) << host.Seen();
    uint16_t regs[120] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 0, 5, regs), 5) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 123);
    EXPECT_EQ(regs[1], 0xFFD3);
    EXPECT_EQ(regs[2], 0x1170);
    EXPECT_EQ(regs[3], 0x0001);
    EXPECT_EQ(regs[4], 250);

    // 120 registers: the ones after the map take the default value; 121 are too many.
    ASSERT_EQ(modbus_read_registers(ctx, 0, 120, regs), 120) << modbus_strerror(errno);
    EXPECT_EQ(regs[4], 250);
    EXPECT_EQ(regs[5], 0);
    EXPECT_EQ(regs[119], 0);
    uint16_t more[121];
    EXPECT_EQ(modbus_read_registers(ctx, 0, 121, more), -1);
    EXPECT_EQ(errno, EMBXILVAL);
    EXPECT_EQ(modbus_read_input_registers(ctx, 1, 1, regs), 1);  // function 4 reads the same
    EXPECT_EQ(regs[0], 0xFFD3);

    // Coils and discrete inputs are not served.
    uint8_t bits[8];
    EXPECT_EQ(modbus_read_bits(ctx, 0, 1, bits), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    EXPECT_EQ(modbus_read_input_bits(ctx, 0, 1, bits), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    EXPECT_EQ(modbus_write_bit(ctx, 0, 1), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    EXPECT_EQ(modbus_write_bits(ctx, 0, 2, bits), -1);
    EXPECT_EQ(errno, EMBXILFUN);

    // Writes come back from the host as values with the scale applied.
    ASSERT_EQ(modbus_write_register(ctx, 0, 77), 1) << modbus_strerror(errno);
    ASSERT_EQ(modbus_write_register(ctx, 1, 0xFFD3), 1) << modbus_strerror(errno);
    ASSERT_EQ(modbus_write_register(ctx, 4, 150), 1) << modbus_strerror(errno);
    const uint16_t high_first[2] = {0x0001, 0x0000};
    ASSERT_EQ(modbus_write_registers(ctx, 2, 2, high_first), 2) << modbus_strerror(errno);
    EXPECT_TRUE(host.WaitForLine("value Pelistor T1 77")) << host.Seen();
    EXPECT_TRUE(host.WaitForLine("value Pelistor T2 -4.5")) << host.Seen();
    EXPECT_TRUE(host.WaitForLine("value Pelistor T4 1.5")) << host.Seen();
    EXPECT_TRUE(host.WaitForLine("value Pelistor T3 65536")) << host.Seen();

    // Function 16 on a 16-bit tag; function 6 on a 32-bit tag.
    EXPECT_EQ(modbus_write_registers(ctx, 0, 2, high_first), -1);
    EXPECT_EQ(errno, EMBXNACK);
    EXPECT_EQ(modbus_write_register(ctx, 2, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);
    Free(ctx);

    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitCode(), 0);
}

TEST_F(PelistorEndToEnd, FramingAcrossReadsPipelinedRequestsAndBadHeaders)
{
    // A gap far beyond the pauses between the pieces below: re-assembly is what is tested.
    WriteSettings("Frame Gap=10000\r\n");
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* probe = Connect();  // waits until the agent listens
    ASSERT_NE(probe, nullptr) << host.Seen();
    Free(probe);
    host.Send("set T1 9");
    ASSERT_TRUE(host.Sync());

    TRawClient client(Port);
    ASSERT_TRUE(client.Connected);
    const std::string answer1 = Bytes({0, 1, 0, 0, 0, 5, 1, 3, 2, 0, 9});

    // One request in three writes, each a separate read on the agent's side.
    const std::string request = ReadRequest(1, 1, 0, 1);
    client.Write(request.substr(0, 3));
    EXPECT_EQ(client.Read(1, 200), "");  // nothing until the request is complete
    client.Write(request.substr(3, 5));
    EXPECT_EQ(client.Read(1, 200), "");
    client.Write(request.substr(8));
    EXPECT_EQ(client.Read(answer1.size()), answer1);

    // Two requests in one write, answered in order; unit id 0 in the middle is never answered.
    client.Write(ReadRequest(2, 1, 0, 1) + ReadRequest(3, 0, 0, 1) + ReadRequest(4, 1, 0, 1));
    const std::string answers = client.Read(22);
    EXPECT_EQ(answers, Bytes({0, 2, 0, 0, 0, 5, 1, 3, 2, 0, 9}) + Bytes({0, 4, 0, 0, 0, 5, 1, 3, 2, 0, 9}));

    // A header that cannot start a frame is dropped and reported; the client stays.
    client.Write(Bytes({0, 5, 0, 1, 0, 6, 1, 3, 0, 0, 0, 1}));  // protocol id 1
    EXPECT_EQ(client.Read(1, 200), "");
    EXPECT_TRUE(host.WaitForLine("journal AMBUS-TCP -1 Принятая посылка не является MODBUS пакетом.")) << host.Seen();
    client.Write(ReadRequest(6, 1, 0, 1));
    EXPECT_EQ(client.Read(11), Bytes({0, 6, 0, 0, 0, 5, 1, 3, 2, 0, 9}));

    // Function 43/14, object 128: the kernel state (running: 3), the clock and 4 tags.
    client.Write(Bytes({0, 7, 0, 0, 0, 5, 1, 0x2B, 0x0E, 4, 128}));
    const std::string head = client.Read(6);
    ASSERT_EQ(head.size(), 6u);
    const size_t length = (static_cast<uint8_t>(head[4]) << 8) | static_cast<uint8_t>(head[5]);
    const std::string pdu = client.Read(length);
    ASSERT_EQ(pdu.size(), length);
    ASSERT_GE(pdu.size(), 11u);
    EXPECT_EQ(pdu.substr(0, 9), Bytes({1, 0x2B, 0x0E, 4, 0x83, 0, 0, 1, 128}));
    const std::string text = pdu.substr(10, static_cast<uint8_t>(pdu[9]));
    EXPECT_EQ(text.substr(0, 2), "3|");
    EXPECT_EQ(text.substr(text.rfind('|')), "|4");
}

TEST_F(PelistorEndToEnd, APartialRequestIsDroppedAfterTheGapAndTheNextOneServed)
{
    // Frames that leave the client's stream out of step unless the agent lets go of them:
    // each is reported as not Modbus (-1) and answered with nothing, and the request sent
    // after the report is answered with its own transaction id.
    WriteSettings("Frame Gap=100\r\n");
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* probe = Connect();
    ASSERT_NE(probe, nullptr) << host.Seen();
    Free(probe);
    host.Send("set T1 9");
    ASSERT_TRUE(host.Sync());

    struct TRow {
        const char* name;
        std::string bad;
        std::string next;
        std::string answer;
    } rows[] = {
        {"length one too large", Bytes({0, 3, 0, 0, 0, 7, 1, 3, 0, 6, 0, 1}),
         Bytes({0, 1, 0, 0, 0, 6, 1, 3, 0, 6, 0, 1}), Bytes({0, 1, 0, 0, 0, 3, 1, 0x83, 2})},
        {"a bare header", Bytes({0, 4, 0, 0, 0, 6}), ReadRequest(5, 1, 0, 1), Bytes({0, 5, 0, 0, 0, 5, 1, 3, 2, 0, 9})},
        {"half a header", Bytes({0, 6, 0}), ReadRequest(7, 1, 0, 1), Bytes({0, 7, 0, 0, 0, 5, 1, 3, 2, 0, 9})},
        {"a function code alone", Bytes({0, 0x28, 0, 0, 0, 2, 1, 3}), ReadRequest(8, 1, 0, 1),
         Bytes({0, 8, 0, 0, 0, 5, 1, 3, 2, 0, 9})},
    };
    TRawClient client(Port);
    ASSERT_TRUE(client.Connected);
    int reports = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        client.Write(row.bad);
        // The first report is a journal line, the next ones the count of its repeats.
        const std::string text = "-1 Принятая посылка не является MODBUS пакетом.";
        ++reports;
        EXPECT_TRUE(host.WaitForNextLine(reports == 1
                                             ? "journal AMBUS-TCP " + text
                                             : "repeated AMBUS-TCP -1 " + std::to_string(reports) + text.substr(2)))
            << host.Seen();
        client.Write(row.next);
        EXPECT_EQ(client.Read(row.answer.size()), row.answer);
    }
    // The bad frames got no answer of their own: nothing further is waiting.
    EXPECT_EQ(client.Read(1, 200), "");
}

TEST_F(PelistorEndToEnd, ManyClientsAtOnceAndOneFailingClientClosesAlone)
{
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* steady = Connect();
    ASSERT_NE(steady, nullptr) << host.Seen();
    host.Send("set T4 3");
    ASSERT_TRUE(host.Sync());

    constexpr int kClients = 16;
    constexpr int kReads = 50;
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            modbus_t* ctx = Connect();
            if (!ctx)
                return;
            uint16_t regs[5];
            for (int r = 0; r < kReads; ++r)
                if (modbus_read_registers(ctx, 0, 5, regs) == 5 && regs[4] == 300)
                    ++good;
            Free(ctx);
        });

    // Meanwhile a client resets its connection in the middle of a request.
    for (int i = 0; i < 5; ++i) {
        TRawClient rude(Port);
        ASSERT_TRUE(rude.Connected);
        rude.Write(ReadRequest(1, 1, 0, 1).substr(0, 5));
        linger hard{1, 0};
        setsockopt(rude.Fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(good.load(), kClients * kReads);

    uint16_t regs[5];
    EXPECT_EQ(modbus_read_registers(steady, 0, 5, regs), 5) << modbus_strerror(errno);
    EXPECT_EQ(regs[4], 300);
    Free(steady);
}

TEST_F(PelistorEndToEnd, AClientThatNeverLetsUpDoesNotKeepANewClientOut)
{
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* probe = Connect();
    ASSERT_NE(probe, nullptr) << host.Seen();
    Free(probe);

    // The only client keeps requests coming without pause, answers drained as they come.
    TRawClient busy(Port);
    ASSERT_TRUE(busy.Connected);
    std::string burst;
    for (int i = 0; i < 64; ++i)
        burst += ReadRequest(i, 1, 0, 1);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop && send(busy.Fd(), burst.data(), burst.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    busy.Read(11);  // the stream is being served
    std::thread reader([&] {
        char sink[65536];
        while (!stop) {
            pollfd p{busy.Fd(), POLLIN, 0};
            if (poll(&p, 1, 100) > 0 && recv(busy.Fd(), sink, sizeof sink, 0) <= 0)
                break;
        }
    });

    // A second client is let in and answered meanwhile (libmodbus gives up after 5 s).
    modbus_t* other = Connect();
    uint16_t reg = 0;
    const int got = other ? modbus_read_registers(other, 0, 1, &reg) : -1;
    stop = true;
    shutdown(busy.Fd(), SHUT_RDWR);
    writer.join();
    reader.join();
    EXPECT_EQ(got, 1) << modbus_strerror(errno);
    if (other)
        Free(other);
}

TEST_F(PelistorEndToEnd, AClientThatReadsLateGetsEveryAnswerInOrder)
{
    // Thousands of pipelined requests from a client with a small receive buffer that
    // reads nothing until all are written and the other client has been answered: the
    // agent must hold back what the socket does not take, stop reading that client while
    // its answers pile up, and go on once they drain, with no answer lost, doubled or out
    // of order. 120 tags R000..R119 at registers 0..119 hold their own numbers, so the
    // answers (7.5 MB) outgrow the socket's buffers.
    Dir.Write("tags.csv", SelfNumberedTags());
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* other = Connect();
    ASSERT_NE(other, nullptr) << host.Seen();

    TRawClient client(Port, 4096);
    ASSERT_TRUE(client.Connected);
    const int fd = client.Fd();

    constexpr int kRequests = 30000;
    std::string requests;
    for (int i = 0; i < kRequests; ++i)
        requests += ReadRequest(i & 0xFFFF, 1, 0, 120);
    std::promise<void> allWritten;
    std::atomic<bool> written{false};
    std::thread writer = PipelineSender(fd, requests, [&] {
        written = true;
        allWritten.set_value();
    });
    // Reading starts once all is written, or (should the buffers on the way be smaller
    // than here) once the writer has been held up for a while.
    allWritten.get_future().wait_for(std::chrono::seconds(5));
    uint16_t regs[120];
    EXPECT_EQ(modbus_read_registers(other, 0, 120, regs), 120) << modbus_strerror(errno);
    EXPECT_EQ(regs[119], 119);

    const std::string got = ReadStream(fd, kRequests * kSelfNumberedAnswer, 60000, false);
    shutdown(fd, SHUT_RDWR);  // a writer still blocked (on failure) returns
    writer.join();
    EXPECT_TRUE(written.load());
    ASSERT_EQ(got.size(), kRequests * kSelfNumberedAnswer);
    ExpectSelfNumberedAnswersInOrder(got, kRequests);
    EXPECT_EQ(modbus_read_registers(other, 0, 120, regs), 120) << modbus_strerror(errno);
    Free(other);
}

TEST_F(PelistorEndToEnd, AnOnlyClientThatReadsLateGetsEveryAnswerAndIsServedOnceTheyDrain)
{
    // The only client pipelines far more answers than the sockets hold and reads nothing
    // until all is written: the agent holds back what the socket does not take and stops
    // reading it meanwhile, then goes on, and the client's next request after the drain
    // is answered too. 120 tags R000..R119 hold their own numbers.
    Dir.Write("tags.csv", SelfNumberedTags());
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* probe = Connect();
    ASSERT_NE(probe, nullptr) << host.Seen();
    Free(probe);

    TRawClient client(Port);
    ASSERT_TRUE(client.Connected);
    constexpr int kRequests = 30000;
    std::string requests;
    for (int i = 0; i < kRequests; ++i)
        requests += ReadRequest(i & 0xFFFF, 1, 0, 120);
    std::promise<void> allWritten;
    std::thread writer = PipelineSender(client.Fd(), requests, [&] { allWritten.set_value(); });
    // As in the case of two clients: reading starts once all is written, or once the
    // writer has been held up for a while.
    allWritten.get_future().wait_for(std::chrono::seconds(5));

    const std::string got = ReadStream(client.Fd(), kRequests * kSelfNumberedAnswer, 60000, false);
    writer.join();
    ASSERT_EQ(got.size(), kRequests * kSelfNumberedAnswer);
    ExpectSelfNumberedAnswersInOrder(got, kRequests);
    client.Write(ReadRequest(0x7777, 1, 119, 1));
    EXPECT_EQ(client.Read(11), Bytes({0x77, 0x77, 0, 0, 0, 5, 1, 3, 2, 0, 119}));
}

TEST_F(PelistorEndToEnd, AClientThatReadsLongAfterTheFrameGapLosesNoRequest)
{
    // A client with a small receive buffer pipelines reads and takes no answer for many
    // frame gaps. The agent stops reading it while the answers pile up, typically with
    // the start of a request read and its rest still waiting in the socket: that request
    // is not late, and dropping it would put the stream out of step (every later buffer
    // journalled as not Modbus and its requests lost).
    Dir.Write("tags.csv", SelfNumberedTags());
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* probe = Connect();
    ASSERT_NE(probe, nullptr) << host.Seen();
    Free(probe);

    TRawClient client(Port, 4096);
    ASSERT_TRUE(client.Connected);
    const int fd = client.Fd();

    constexpr int kRequests = 20000;
    std::string requests;
    for (int i = 0; i < kRequests; ++i)
        requests += ReadRequest(i, 1, 0, 120);
    std::thread writer = PipelineSender(fd, requests);
    // Five frame gaps (500 ms each) without reading: a request dropped meanwhile shows as
    // a report.
    EXPECT_FALSE(host.WaitForLine("journal AMBUS-TCP -1 Принятая посылка не является MODBUS пакетом.", 0, 2500))
        << host.Seen();

    // Read until all answers are in, or none has come for 5 s (lost ones never come).
    const std::string got = ReadStream(fd, kRequests * kSelfNumberedAnswer, 5000, true);
    shutdown(fd, SHUT_RDWR);  // a writer still blocked (on failure) returns
    writer.join();
    EXPECT_EQ(got.size(), kRequests * kSelfNumberedAnswer);
    ExpectSelfNumberedAnswersInOrder(got, kRequests);
    ASSERT_TRUE(host.Sync());
    EXPECT_EQ(AgentJournalLines(host), 0) << host.Seen();
}

TEST_F(PelistorEndToEnd, AClientOverTheBoundIsClosedAndIdleClientsAfterTheTimeOut)
{
    WriteSettings("Max Clients=3\r\nIdle Timeout=1000\r\nFrame Gap=100\r\n");
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* steady = Connect();
    ASSERT_NE(steady, nullptr) << host.Seen();
    uint16_t reg = 0;
    ASSERT_EQ(modbus_read_registers(steady, 0, 1, &reg), 1) << modbus_strerror(errno);

    // The second and third client: one begins a request and never ends it, one sends
    // nothing. Clients beyond the bound are closed at once, and that is journalled once.
    TRawClient partial(Port);
    ASSERT_TRUE(partial.Connected);
    const auto since = std::chrono::steady_clock::now();
    partial.Write(ReadRequest(1, 1, 0, 1).substr(0, 5));
    TRawClient silent(Port);
    ASSERT_TRUE(silent.Connected);
    TRawClient over1(Port);
    TRawClient over2(Port);
    EXPECT_TRUE(ClosedByAgent(over1.Fd(), 5000));
    EXPECT_TRUE(ClosedByAgent(over2.Fd(), 5000));
    const std::string limit =
        "journal AMBUS-TCP -14 Достигнуто предельное число клиентов: 3. Новые подключения закрываются.";
    EXPECT_TRUE(host.WaitForLine(limit)) << host.Seen();
    ASSERT_TRUE(host.Sync());
    EXPECT_EQ(AgentJournalLines(host, limit), 1) << host.Seen();

    // The steady client keeps asking and stays; the other two are closed once a whole
    // time-out has passed without a whole request from them.
    ASSERT_EQ(modbus_read_registers(steady, 0, 1, &reg), 1) << modbus_strerror(errno);
    std::chrono::milliseconds partialAfter{-1}, silentAfter{-1};
    const auto deadline = since + std::chrono::seconds(10);
    while ((partialAfter.count() < 0 || silentAfter.count() < 0) && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(modbus_read_registers(steady, 0, 1, &reg), 1) << modbus_strerror(errno);
        for (auto [client, after] : {std::pair{&partial, &partialAfter}, std::pair{&silent, &silentAfter}})
            if (after->count() < 0 && ClosedByAgent(client->Fd(), 50))
                *after =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
    }
    EXPECT_GE(partialAfter.count(), 1000);
    EXPECT_GE(silentAfter.count(), 1000);
    // The partial request itself was dropped after the frame gap, as ever.
    EXPECT_TRUE(host.WaitForLine("journal AMBUS-TCP -1 Принятая посылка не является MODBUS пакетом.")) << host.Seen();

    // Room again: a new client is served, and so is the steady one.
    TRawClient fresh(Port);
    fresh.Write(ReadRequest(9, 1, 0, 1));
    EXPECT_EQ(fresh.Read(11), Bytes({0, 9, 0, 0, 0, 5, 1, 3, 2, 0, 0}));
    EXPECT_EQ(modbus_read_registers(steady, 0, 1, &reg), 1) << modbus_strerror(errno);
    Free(steady);
}

// Descriptors the process has open, and the processor time it has used (seconds).
int OpenDescriptors(qint64 pid)
{
    int count = 0;
    std::error_code ec;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        ++count;
    return count;
}

double CpuSeconds(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the name in parentheses: state is field 3, utime and stime fields 14 and 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST_F(PelistorEndToEnd, OutOfDescriptorsTheAgentRestsJournalsOnceAndServesAgain)
{
    // Idle clients hold what the host may open (its limit lowered from here); the idle
    // time-out frees some of them meanwhile, which is the window the processor time is
    // measured over.
    WriteSettings("Idle Timeout=1000\r\n");
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* probe = Connect();
    ASSERT_NE(probe, nullptr) << host.Seen();
    Free(probe);
    // Every path the host takes while it has no free descriptor runs once before: a report,
    // an answer and a command line. In the sanitizer build UBSan's vptr check, the first
    // time it meets a type at a call, proves the object's vtable readable through a pipe
    // it opens for the occasion; with no descriptor free it reports a live object as one
    // with an invalid vptr. A type once checked is remembered and needs no pipe again.
    {
        TRawClient warm(Port);
        warm.Write(Bytes({0, 5, 0, 1, 0, 6, 1, 3, 0, 0, 0, 1}));  // protocol id 1
        ASSERT_TRUE(host.WaitForLine("journal AMBUS-TCP -1 Принятая посылка не является MODBUS пакетом."))
            << host.Seen();
        warm.Write(ReadRequest(2, 1, 0, 1));
        ASSERT_EQ(warm.Read(11).size(), 11u);
        ASSERT_TRUE(host.Sync()) << host.Seen();
    }

    const qint64 pid = host.Process().processId();
    rlimit limit{};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0) << std::strerror(errno);
    limit.rlim_cur = static_cast<rlim_t>(OpenDescriptors(pid) + 6);
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0) << std::strerror(errno);

    std::vector<std::unique_ptr<TRawClient>> idle;
    for (int i = 0; i < 30; ++i) {
        idle.push_back(std::make_unique<TRawClient>(Port));
        ASSERT_TRUE(idle.back()->Connected);
    }
    const std::string shortage = "journal AMBUS-TCP 24 Обработанная ошибка сокета: eeAccept";
    ASSERT_TRUE(host.WaitForLine(shortage)) << host.Seen();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds(pid);
    bool freed = false;
    while (!freed && std::chrono::steady_clock::now() < start + std::chrono::seconds(10))
        for (const auto& client : idle)
            if (ClosedByAgent(client->Fd(), 10)) {
                freed = true;
                break;
            }
    ASSERT_TRUE(freed);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds(pid) - cpuStart;
    // Resting, the host uses next to nothing; spinning on the listener, most of a core.
    EXPECT_LT(cpu, 0.25 + 0.1 * wall) << "wall " << wall << " s";
    ASSERT_TRUE(host.Sync());
    EXPECT_EQ(AgentJournalLines(host, shortage), 1) << host.Seen();
    EXPECT_LE(AgentJournalLines(host), 2) << host.Seen();

    // Once the idle clients go, a new client is served, still under the lowered limit;
    // the agent then stops with a client connected.
    idle.clear();
    modbus_t* ctx = Connect();
    ASSERT_NE(ctx, nullptr) << host.Seen();
    uint16_t reg = 0;
    EXPECT_EQ(modbus_read_registers(ctx, 0, 1, &reg), 1) << modbus_strerror(errno);
    host.Send("quit");
    EXPECT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitCode(), 0);
    Free(ctx);
}

// The code of every journalled socket error of the agent ("journal AMBUS-TCP CODE
// Обработанная ошибка сокета: EVENT"), with its event.
// Each socket error the agent journalled, once per time it came (repeats fold into the
// row of their first: its journal line, then repeated lines with the count).
std::vector<std::pair<int, std::string>> SocketErrors(const THostProcess& host)
{
    const std::string text = "Обработанная ошибка сокета: ";
    std::set<std::string> items;
    for (const std::string& line : host.Lines()) {
        std::istringstream words(line);
        std::string word, source, code, count;
        if (!(words >> word >> source >> code) || source != "AMBUS-TCP" || (word != "journal" && word != "repeated"))
            continue;
        if (word == "repeated")
            words >> count;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (rest.rfind(text, 0) == 0)
            items.insert(code + " " + rest);
    }
    std::vector<std::pair<int, std::string>> errors;
    for (const std::string& item : items)
        for (int i = host.JournalCount("AMBUS-TCP " + item); i > 0; --i)
            errors.emplace_back(std::stoi(item), item.substr(item.find(text) + text.size()));
    return errors;
}

TEST_F(PelistorEndToEnd, AFailedSendJournalsTheSocketsErrorWhenTheLogFileCannotGrow)
{
    THostProcess host(Dir.Root, HostOptions());
    modbus_t* probe = Connect();
    ASSERT_NE(probe, nullptr) << host.Seen();
    Free(probe);
    // A report that reaches the log file, so that it exists before its size is the limit.
    {
        TRawClient warm(Port);
        warm.Write(Bytes({0, 5, 0, 1, 0, 6, 1, 3, 0, 0, 0, 1}));  // protocol id 1
        ASSERT_TRUE(host.WaitForLine("journal AMBUS-TCP -1 Принятая посылка не является MODBUS пакетом."))
            << host.Seen();
        // The line goes to the log file right after the journal.
        ASSERT_TRUE(host.Sync()) << host.Seen();
    }
    std::string logPath;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir.Root))
        if (entry.path().filename() == "Pelistor.log")
            logPath = entry.path().string();
    ASSERT_FALSE(logPath.empty());
    const auto logSize = std::filesystem::file_size(logPath);
    ASSERT_GT(logSize, 0u);

    // From here the host may not write past the log's present size: every append to the
    // log fails with EFBIG (the host ignores SIGXFSZ).
    const pid_t pid = pid_t(host.Process().processId());
    rlimit limit{};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0) << std::strerror(errno);
    const rlimit saved = limit;
    limit.rlim_cur = static_cast<rlim_t>(logSize);
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);

    // Clients that send a request and reset at once: the agent reads the request and its
    // answer meets the reset. One whose reset comes first fails its read instead, one that
    // is read before its reset comes gets its answer; so clients come until three sends
    // have failed.
    const auto sendFailures = [&] {
        int count = 0;
        for (const auto& [code, event] : SocketErrors(host))
            count += event == "eeSend";
        return count;
    };
    const std::string notSent = "AMBUS-TCP -4 Результат запроса не может быть отослан";
    for (int i = 0; i < 200 && sendFailures() < 3; ++i) {
        {
            TRawClient client(Port);
            ASSERT_TRUE(client.Connected);
            client.Write(ReadRequest(i, 1, 0, 1));
            const linger reset{1, 0};
            ASSERT_EQ(setsockopt(client.Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
        }
        ASSERT_TRUE(host.Sync()) << host.Seen();
    }
    // Repeats of a journal item come as a line with their count within a second.
    if (sendFailures() < 3)
        host.Find([&](const std::string&) { return sendFailures() >= 3; }, host.Lines().size(), 5000);
    ASSERT_GE(sendFailures(), 3) << host.Seen();
    EXPECT_GE(host.JournalCount(notSent), 3) << host.Seen();
    // Each is journalled with the socket's error, never the log file's.
    for (const auto& [code, event] : SocketErrors(host)) {
        SCOPED_TRACE(event);
        EXPECT_TRUE(code == ECONNRESET || code == EPIPE) << code;
    }
    // The reports did try the log file, and it could not grow.
    EXPECT_EQ(std::filesystem::file_size(logPath), logSize);
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &saved, nullptr), 0) << std::strerror(errno);
}

TEST_F(PelistorEndToEnd, AccessListRefusesReadOnlyAndFullAccess)
{
    struct TCase {
        const char* Name;
        std::string Entries;
        bool Connects;
        int ReadErrno;   // 0: the read succeeds
        int WriteErrno;  // 0: the write succeeds
    } cases[] = {
        {"refused", AccessRight("10.0.0.1", 0, 1), false, 0, 0},
        {"read-only without the map", AccessRight("127.0.0.*", 1, 0), true, EMBXILADD, EMBXILFUN},
        {"full access", AccessRight("10.0.0.1", 0, 1) + AccessRight("127.0.0.1", 0, 1), true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dir.Write("Agent/Pelistor.edd", Edd(c.Entries));
        THostProcess host(Dir.Root, HostOptions());
        modbus_t* ctx = Connect();  // the TCP connect itself always succeeds
        ASSERT_NE(ctx, nullptr) << host.Seen();
        uint16_t reg = 0;
        const int read = modbus_read_registers(ctx, 0, 1, &reg);
        if (!c.Connects) {
            EXPECT_EQ(read, -1);
            EXPECT_TRUE(errno == ECONNRESET || errno == EPIPE || errno == EBADF || errno == ETIMEDOUT ||
                        errno == ECONNREFUSED)
                << modbus_strerror(errno);
        } else if (c.ReadErrno) {
            EXPECT_EQ(read, -1);
            EXPECT_EQ(errno, c.ReadErrno);
            EXPECT_EQ(modbus_write_register(ctx, 0, 5), -1);
            EXPECT_EQ(errno, c.WriteErrno);
        } else {
            EXPECT_EQ(read, 1) << modbus_strerror(errno);
            EXPECT_EQ(modbus_write_register(ctx, 0, 5), 1);
            EXPECT_TRUE(host.WaitForLine("value Pelistor T1 5")) << host.Seen();
        }
        Free(ctx);
    }
}

TEST_F(PelistorEndToEnd, ListenFailureIsReportedAndTheHostKeepsRunning)
{
    // Someone else holds the port.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(Port));
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(holder, 1), 0);

    THostProcess host(Dir.Root, HostOptions());
    const std::string line = "journal AMBUS-TCP -1 Ошибка инициализации агента: порт " + std::to_string(Port) + ": ";
    host.Send("set T1 4");
    host.Send("get T1");
    EXPECT_TRUE(host.WaitForLine("tag T1 4")) << host.Seen();
    EXPECT_NE(host.Seen().find(line), std::string::npos) << host.Seen();
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitCode(), 0);
    close(holder);

    // The log file in the project's Debugger folder holds the same line.
    const std::string log = Cp1251::ToUtf8(Dir.Read("debugger/Pelistor.log"));
    EXPECT_EQ(log.rfind("AMBUS-TCP\t", 0), 0u) << log;
    EXPECT_NE(log.find("\tОшибка инициализации агента: порт " + std::to_string(Port)), std::string::npos) << log;
}

}  // namespace
