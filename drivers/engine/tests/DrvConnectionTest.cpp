// The TCP connection and the ICMP check: against a libmodbus server and scripted
// loopback peers, with the network echo replaced where the test decides the answer.
#include <gtest/gtest.h>

#include <cerrno>

#include "drivers/engine/DrvConnection.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/PingHost.h"
#include "drivers/engine/tests/DrvCyclesFixture.h"
#include "drivers/engine/tests/ModbusTestServer.h"
#include "platform/ipc/Icmp.h"
#include "platform/time/Clock.h"

using DrvConnection::TTCPConnection;
using DrvShared::TDevicePropertyList;
using StringList::TStringList;

namespace {

// Replaces the ping function for one scope. Restoring it in the destructor also covers a test left
// early by a failed ASSERT, so a fake echo cannot leak into the next test.
struct TPingGuard {
    explicit TPingGuard(Icmp::TPingFunction f) { Icmp::SetPingFunction(std::move(f)); }
    ~TPingGuard() { Icmp::ResetPingFunction(); }
};

// An echo that answers from the canonical form of the address asked for.
int CanonicalEcho(const std::string& address, int, std::string& reply)
{
    in_addr a{};
    if (inet_aton(address.c_str(), &a) == 0)
        return -1;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    reply = text;
    return 3;
}

// Numbers and flags are stored as text beside their kind, the way the connection reads them. The
// ping time-out is fixed at 200 ms because no caller varies it.
void SetProps(TDevicePropertyList& p, const std::string& host, int port, bool icmp, int timeOut = 1000)
{
    p.SetProperty("DeviceIPAddress", host, DrvShared::pkText);
    p.SetProperty("IPPort", std::to_string(port), DrvShared::pkInteger);
    p.SetProperty("ICMPOnConnect", icmp ? "TRUE" : "FALSE", DrvShared::pkBoolean);
    p.SetProperty("TimeOut", std::to_string(timeOut), DrvShared::pkInteger);
    p.SetProperty("PINGTimeOut", "200", DrvShared::pkInteger);
}

// Sends 64 KiB blocks as fast as the socket takes them, up to total bytes; stops early
// once nobody has read for a second or the reader has gone.
void Flood(int s, size_t total)
{
    const std::string block(64 * 1024, '\x55');
    size_t sent = 0;
    int idle = 0;
    // Twenty polls of 50 ms without progress make up the one second; a successful send resets the
    // count, so a slow reader does not end the flood.
    while (sent < total && idle < 20) {
        // MSG_DONTWAIT makes a full socket buffer come back as EAGAIN instead of blocking, which
        // would keep the idle count from working. MSG_NOSIGNAL turns a vanished reader into an
        // error rather than a SIGPIPE that kills the test process.
        const ssize_t n = ::send(s, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            idle = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        pollfd p{s, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            ++idle;
    }
}

}  // namespace

TEST(PingHostTest, AnswersOnlyForTheAddressThatReplied)
{
    TPingGuard guard(CanonicalEcho);
    EXPECT_EQ(PingHost::PingHost("127.0.0.1", 100), 3);
    // The reply comes from 127.0.0.1, which is not the text asked for.
    EXPECT_EQ(PingHost::PingHost("127.000.0.1", 100), -1);
    // Here the fake echo itself returns -1, so the refusal comes from the negative time and not
    // from comparing addresses.
    EXPECT_EQ(PingHost::PingHost("", 100), -1);
}

TEST(PingHostTest, NoEchoIsMinusOne)
{
    TPingGuard guard([](const std::string&, int, std::string&) { return -1; });
    EXPECT_EQ(PingHost::PingHost("127.0.0.1", 100), -1);
}

TEST(TTCPConnectionTest, ReadsItsSettingsWithDefaults)
{
    // With no property set, the values below can only be the defaults of the connection.
    TDevicePropertyList empty;
    TTCPConnection c(empty);
    EXPECT_EQ(c.Host(), "");
    EXPECT_EQ(c.Port(), 502);
    EXPECT_EQ(c.TimeOut(), 1000);
    EXPECT_EQ(c.PingTimeOut(), 500);
    EXPECT_TRUE(c.IcmpOnConnect());
    EXPECT_FALSE(c.Connected());
    TStringList log;
    c.LogConnecting(&log);
    ASSERT_EQ(log.Count(), 1);
    // The two blanks in a row are where the empty host would stand.
    EXPECT_EQ(log[0], "Connecting to  to port 502");
}

TEST(TTCPConnectionTest, SettingsChangedComparesHostPortAndTimeOut)
{
    TDevicePropertyList p;
    SetProps(p, "10.0.0.5", 502, false, 300);
    TTCPConnection c(p);
    struct TRow {
        const char* name;
        std::string host;
        int port;
        int timeOut;
        bool changed;
    };
    // Each row marked as changed differs from the connection's settings in a single field, so a
    // failure points at the comparison that broke.
    const TRow rows[] = {
        {"same", "10.0.0.5", 502, 300, false},
        {"other host", "10.0.0.6", 502, 300, true},
        {"host differs in blanks", "10.0.0.5 ", 502, 300, true},
        {"other port", "10.0.0.5", 503, 300, true},
        {"other time-out", "10.0.0.5", 502, 301, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TDevicePropertyList q;
        // The ICMP flag is true here but false in the connection, and the "same" row must still
        // report no change: this flag is not part of the comparison.
        SetProps(q, row.host, row.port, true, row.timeOut);
        EXPECT_EQ(c.SettingsChanged(q), row.changed);
    }
    // A missing port reads as -1 and never matches.
    TDevicePropertyList noPort;
    // Host and time-out match the connection, which leaves the missing port as the only cause of a
    // change.
    noPort.SetProperty("DeviceIPAddress", "10.0.0.5", DrvShared::pkText);
    noPort.SetProperty("TimeOut", "300", DrvShared::pkInteger);
    EXPECT_TRUE(c.SettingsChanged(noPort));
}

TEST(TTCPConnectionTest, CheckLinkFollowsTheIcmpSetting)
{
    struct TRow {
        const char* name;
        std::string host;
        bool icmp;
        int echo;
        bool passes;
        std::string line;
    };
    // The echo is chosen against the expected result where it matters: "check off" passes although
    // the echo would fail, and "empty host" fails although the echo would answer in 5 ms.
    const TRow rows[] = {
        {"check off", "", false, -1, true, ""},
        {"empty host", "", true, 5, false, "IP адрес не определен или не верен."},
        {"no echo", "127.0.0.1", true, -1, false,
         "127.0.0.1: Ошибка контроля связи по протоколу ICMP. Устройство не доступно."},
        {"echo", "127.0.0.1", true, 5, true, "127.0.0.1: ICMP запрос прошел успешно!"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Returning the requested address as the source satisfies the comparison in PingHost, so
        // row.echo alone decides the outcome.
        TPingGuard guard([&row](const std::string& a, int, std::string& reply) {
            reply = a;
            return row.echo;
        });
        TDevicePropertyList p;
        SetProps(p, row.host, 502, row.icmp);
        TTCPConnection c(p);
        TStringList log;
        EXPECT_EQ(c.CheckLink(&log), row.passes);
        if (row.line.empty()) {
            EXPECT_EQ(log.Count(), 0);
        } else {
            ASSERT_EQ(log.Count(), 1);
            EXPECT_EQ(log[0], row.line);
        }
    }
}

TEST(TTCPConnectionTest, ExchangesAFrameWithALibmodbusServer)
{
    TModbusTestServer server;
    server.WithMap([](modbus_mapping_t& m) { m.tab_registers[0] = 0x1234; });
    TDevicePropertyList p;
    SetProps(p, "127.0.0.1", server.Port(), false);
    TTCPConnection c(p);
    TStringList log;
    ASSERT_TRUE(c.Connect(&log));
    EXPECT_TRUE(c.Connected());

    // The explicit length is needed because the frame starts with a zero byte, at which a plain
    // literal would end. It asks unit 1 with function 3 for one register from address 0, under
    // transaction 7.
    const std::string request("\x00\x07\x00\x00\x00\x06\x01\x03\x00\x00\x00\x01", 12);
    EXPECT_EQ(c.Write(request), 12);
    std::string reply;
    // The reply is small enough to arrive in one piece on loopback.
    ASSERT_EQ(c.Read(1000, reply), 11);
    // The transaction number 7 comes back unchanged. Length 5 counts unit, function, byte count
    // and two data bytes; with the six bytes before them that gives 11.
    EXPECT_EQ(reply, std::string("\x00\x07\x00\x00\x00\x05\x01\x03\x02\x12\x34", 11));

    EXPECT_TRUE(c.Disconnect(&log));
    EXPECT_FALSE(c.Connected());
    // Counted from the end because Connect has already written to the same log.
    EXPECT_EQ(log[log.Count() - 2], "Disconnect started...");
    EXPECT_EQ(log[log.Count() - 1], "Disconnected");
    EXPECT_EQ(c.Write(request), DrvConnection::WriteFailed);
}

TEST(TTCPConnectionTest, WriteWithoutConnectionFails)
{
    TDevicePropertyList p;
    SetProps(p, "127.0.0.1", 502, false);
    TTCPConnection c(p);
    EXPECT_EQ(c.Write("abc"), -15);
    // Old content shows that Read empties its output even when there is no connection to read
    // from.
    std::string data = "old";
    EXPECT_EQ(c.Read(20, data), 0);
    EXPECT_TRUE(data.empty());
    TStringList log;
    EXPECT_TRUE(c.Disconnect(&log));
    ASSERT_EQ(log.Count(), 1);  // no client: only the start line
}

TEST(TTCPConnectionTest, ConnectFailsWithoutListenerOrAddress)
{
    TStringList log;
    {
        TDevicePropertyList p;
        SetProps(p, "127.0.0.1", DrvTest::DeadPort(), false);
        TTCPConnection c(p);
        EXPECT_FALSE(c.Connect(&log));
        EXPECT_FALSE(c.Connected());
    }
    {
        // With the check off an empty address is tried, and fails without the address line.
        TDevicePropertyList p;
        SetProps(p, "", 502, false);
        TTCPConnection c(p);
        EXPECT_FALSE(c.Connect(&log));
    }
    // Both attempts wrote to this one log, so the check covers the dead port as well as the empty
    // address.
    EXPECT_FALSE(DrvTest::LogHas(log, "IP адрес"));
}

TEST(TTCPConnectionTest, FailedEchoKeepsTheConnectionFromBeingTried)
{
    TPingGuard guard([](const std::string&, int, std::string&) { return -1; });
    // The peer really listens, so a connection would be accepted if it were tried; the failure
    // below is owed to the echo.
    DrvTest::TScriptedPeer peer([](int, const std::string&) {});
    TDevicePropertyList p;
    SetProps(p, "127.0.0.1", peer.Port(), true);
    TTCPConnection c(p);
    TStringList log;
    EXPECT_FALSE(c.Connect(&log));
    EXPECT_EQ(peer.Connections(), 0);
    EXPECT_TRUE(DrvTest::LogHas(log, "Устройство не доступно."));
}

TEST(TTCPConnectionTest, ReadReturnsWhatArrivedFirst)
{
    // The peer answers in two segments with a gap between them.
    DrvTest::TScriptedPeer peer([](int s, const std::string&) {
        DrvTest::SendAll(s, "abc");
        // The pause lets the first Read return before the second segment exists; sent back to
        // back, the two could arrive as one piece of seven bytes.
        Clock::Sleep(150);
        DrvTest::SendAll(s, "defg");
    });
    TDevicePropertyList p;
    SetProps(p, "127.0.0.1", peer.Port(), false);
    TTCPConnection c(p);
    ASSERT_TRUE(c.Connect(nullptr));
    // The peer runs its script only when it receives something, so this byte is what starts the
    // reply.
    ASSERT_EQ(c.Write("?"), 1);
    std::string first, second;
    EXPECT_EQ(c.Read(2000, first), 3);
    EXPECT_EQ(first, "abc");
    EXPECT_EQ(c.Read(2000, second), 4);
    EXPECT_EQ(second, "defg");
}

TEST(TTCPConnectionTest, SilentPeerCostsOneTimeOutAndClosedPeerEndsTheConnection)
{
    // Other input is ignored, which makes the peer silent. Shutdown ends the stream but leaves the
    // descriptor open, since the peer's own loop closes it afterwards.
    DrvTest::TScriptedPeer peer([](int s, const std::string& got) {
        if (got == "bye")
            ::shutdown(s, SHUT_RDWR);
    });
    TDevicePropertyList p;
    SetProps(p, "127.0.0.1", peer.Port(), false);
    TTCPConnection c(p);
    ASSERT_TRUE(c.Connect(nullptr));
    std::string data;
    const uint64_t start = Clock::TickCount64();
    EXPECT_EQ(c.Read(200, data), 0);
    const uint64_t spent = Clock::TickCount64() - start;
    // The lower bound proves that the read waited its full time-out; the upper one is ten times as
    // long, to tolerate a busy machine while still catching repeated waits.
    EXPECT_GE(spent, 200u);
    EXPECT_LT(spent, 2000u);

    ASSERT_EQ(c.Write("bye"), 3);
    EXPECT_EQ(c.Read(500, data), 0);
    // Read answers 0 for silence and for a closed peer alike; only Connected tells the two apart.
    EXPECT_FALSE(c.Connected());
    // Writing to the closed socket must not raise SIGPIPE; it answers -15 at the latest
    // once the peer's reset has arrived.
    int result = 0;
    // The first writes may still succeed, because the kernel accepts the bytes before the reset is
    // known. The limit of 50 keeps a missing failure from looping forever.
    for (int i = 0; i < 50 && result != DrvConnection::WriteFailed; ++i)
        result = c.Write("more");
    EXPECT_EQ(result, DrvConnection::WriteFailed);
}

TEST(TTCPConnectionTest, DeviceThatKeepsSendingCostsOneBoundedReadAtATime)
{
    // Once asked, the peer does not stop sending (16 MiB, far more than one read may take).
    DrvTest::TScriptedPeer peer([](int s, const std::string&) { Flood(s, 16u << 20); });
    TDevicePropertyList p;
    SetProps(p, "127.0.0.1", peer.Port(), false);
    TTCPConnection c(p);
    ASSERT_TRUE(c.Connect(nullptr));
    ASSERT_EQ(c.Write("?"), 1);
    // Several reads in a row show that the bound holds while data is still waiting, not just for
    // the first piece.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::string data;
        const int32_t n = c.Read(1000, data);
        EXPECT_GT(n, 0);
        EXPECT_LE(n, DrvConnection::ReceiveBufferSize);
        EXPECT_EQ(size_t(n), data.size());
    }
    // Closing this end makes the peer's send fail, so Flood returns early and the peer's
    // destructor, which joins that thread, does not wait out the idle second.
    c.Disconnect(nullptr);
}
