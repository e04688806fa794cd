// The bounded TCP client against loopback listeners the test holds.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kit/net/TcpClient.h"
#include "platform/time/Clock.h"

using TcpClient::TTcpClient;

namespace {

// A listening loopback socket on a port of the system's pick.
struct TListener {
    // A backlog above zero lets the kernel finish a handshake before anyone accepts, so a test can
    // call Connect and then Accept from a single thread. ConnectEndsAtItsTimeOutOrAtAStop passes 0
    // to get a queue that fills quickly.
    explicit TListener(int backlog = 4)
    {
        Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroing leaves sin_port at 0, which makes bind choose a free port; getsockname below
        // reads back which one.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(Fd, backlog);
        socklen_t len = sizeof addr;
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&addr), &len);
        Port = ntohs(addr.sin_port);
    }
    ~TListener() { ::close(Fd); }
    // Blocks until a connection is queued. The caller owns the descriptor it returns.
    int Accept() const { return ::accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC); }

    int Fd = -1;
    int Port = 0;
};

// Gathers bytes over several reads, since TCP may split one send. On a time-out, close or error it
// returns what came so far, so the caller's comparison shows the shortfall. Every wait gets the
// full timeoutMs: with 2000, a wait begun at 1900 ms may last until about 3900.
std::string Received(TTcpClient& client, size_t want, uint32_t timeoutMs)
{
    std::string got;
    char buffer[256];
    const uint64_t start = Clock::TickCount64();
    while (got.size() < want && Clock::TickCount64() - start < timeoutMs) {
        if (!client.WaitReadable(timeoutMs))
            break;
        const int32_t n = client.ReceiveNow(buffer, sizeof buffer);
        // Also keeps a negative result from turning into a huge size_t below.
        if (n <= 0)
            break;
        got.append(buffer, size_t(n));
    }
    return got;
}

}  // namespace

TEST(TcpClient, ExchangesBytesAndSeesThePeersClose)
{
    TListener listener;
    TTcpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port, 2000));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    // The length is given because the frame holds zero bytes; without it the string would end
    // before the first of them and be empty.
    const std::string frame("\x00\x01\x00\x00\x00\x06\x01\x03\x00\x00\x00\x02", 12);
    ASSERT_TRUE(client.SendAll(frame.data(), frame.size(), 2000));
    std::string came(frame.size(), '\0');
    // MSG_WAITALL keeps recv from returning early with part of the frame.
    ASSERT_EQ(::recv(peer, came.data(), came.size(), MSG_WAITALL), ssize_t(frame.size()));
    EXPECT_EQ(came, frame);

    char nothing[4];
    // The peer has sent nothing so far, so the read must report that at once rather than block.
    EXPECT_EQ(client.ReceiveNow(nothing, sizeof nothing), TcpClient::NothingYet);
    ::send(peer, "answer", 6, MSG_NOSIGNAL);
    EXPECT_EQ(Received(client, 6, 2000), "answer");

    ::close(peer);
    // A close counts as readable: the wait returns true, and the read after it tells a close from
    // data.
    ASSERT_TRUE(client.WaitReadable(2000)) << "the peer's close must end the wait";
    EXPECT_EQ(client.ReceiveNow(nothing, sizeof nothing), TcpClient::ReceiveClosed);
    EXPECT_TRUE(client.PeerClosed());
    // Writing to the closed peer fails instead of killing the process with SIGPIPE.
    const std::string block(64 * 1024, 'x');
    bool sent = true;
    // The first sends may still succeed, because the kernel takes the bytes before the peer's
    // reset comes back. So up to 8 blocks are tried, stopping at the first failure.
    for (int i = 0; i < 8 && sent; ++i)
        sent = client.SendAll(block.data(), block.size(), 500);
    EXPECT_FALSE(sent);
    client.Close();
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.PeerClosed());
}

TEST(TcpClient, RefusesWhatItCannotConnectTo)
{
    // Stays open through the loop, so rows with its port can fail because of the address alone.
    TListener listener;
    // A port whose listener is gone: refused at once.
    int unused = 0;
    {
        // The inner scope closes this listener, while its port number lives on in unused.
        TListener gone;
        unused = gone.Port;
    }
    struct TRow {
        const char* name;
        std::string address;
        int32_t port;
    };
    // The port above 65535 would reach the live listener if it were cut to 16 bits: 65536 + 40000
    // becomes 40000 again. The row therefore proves a range check.
    const TRow rows[] = {
        {"name instead of an address", "localhost", listener.Port},
        {"empty address", "", listener.Port},
        {"short address", "127.0.1", listener.Port},
        {"port 0", "127.0.0.1", 0},
        {"port above 65535", "127.0.0.1", 65536 + listener.Port},
        {"nobody listens", "127.0.0.1", unused},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TTcpClient client;
        const uint64_t start = Clock::TickCount64();
        EXPECT_FALSE(client.Connect(row.address, row.port, 5000));
        // The limit lies below the 5000 ms given to Connect, so a refusal that waited to the end
        // would fail here.
        EXPECT_LT(Clock::TickCount64() - start, 4000u) << "a refusal must not wait out the time-out";
        EXPECT_FALSE(client.IsOpen());
    }
}

// A listener whose queue is full drops further handshakes: the connect can only end by
// its time-out or by a stop.
TEST(TcpClient, ConnectEndsAtItsTimeOutOrAtAStop)
{
    TListener listener(0);
    // These clients stay alive and are never accepted, which keeps the queue full for the connects
    // below.
    std::vector<TTcpClient> queued(2);
    int filled = 0;
    for (TTcpClient& c : queued)
        filled += c.Connect("127.0.0.1", listener.Port, 300) ? 1 : 0;
    // Not every client need get in, but one must, or the later failures would say nothing about a
    // full queue.
    ASSERT_GT(filled, 0);

    TTcpClient client;
    uint64_t start = Clock::TickCount64();
    EXPECT_FALSE(client.Connect("127.0.0.1", listener.Port, 300));
    uint64_t spent = Clock::TickCount64() - start;
    EXPECT_GE(spent, 300u);
    EXPECT_LT(spent, 2300u);

    std::atomic<int> asked{0};
    start = Clock::TickCount64();
    // The stop answers false twice and true on the third call. With 60 seconds allowed, an end
    // within 2 seconds can come only from the stop, and a count of 3 shows that it is not asked
    // again.
    EXPECT_FALSE(client.Connect("127.0.0.1", listener.Port, 60000, {}, [&] { return ++asked > 2; }));
    spent = Clock::TickCount64() - start;
    EXPECT_LT(spent, 2000u) << "the stop did not end the connect";
    EXPECT_EQ(asked, 3);
}

TEST(TcpClient, WaitsAndSendsWithinTheirTimeOuts)
{
    TListener listener;
    TTcpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port, 2000));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    uint64_t start = Clock::TickCount64();
    EXPECT_FALSE(client.WaitReadable(200));
    uint64_t spent = Clock::TickCount64() - start;
    EXPECT_GE(spent, 200u);
    EXPECT_LT(spent, 2200u);

    start = Clock::TickCount64();
    // A stop that is true from the start ends the wait early, and the result is false, as for a
    // time-out.
    EXPECT_FALSE(client.WaitReadable(60000, [] { return true; }));
    EXPECT_LT(Clock::TickCount64() - start, 2000u);

    // The peer reads nothing: once both buffers are full the send gives up at its time-out.
    const std::string block(256 * 1024, 'y');
    bool sent = true;
    start = Clock::TickCount64();
    // Up to 64 MiB is offered, 256 blocks of 256 KiB, to outrun the socket buffers. The 300 ms
    // apply to each call, not to the loop.
    for (int i = 0; i < 256 && sent; ++i)
        sent = client.SendAll(block.data(), block.size(), 300);
    EXPECT_FALSE(sent);
    EXPECT_LT(Clock::TickCount64() - start, 20000u);
    ::close(peer);
}

// A server's accepted socket taken over by the client: the same bounded reads and writes,
// a shutdown from another thread that wakes the owner's wait, and no SIGPIPE once the
// peer is gone.
TEST(TcpClient, AdoptsAnAcceptedSocket)
{
    TListener listener;
    TTcpClient outgoing;
    ASSERT_TRUE(outgoing.Connect("127.0.0.1", listener.Port, 1000));
    TTcpClient accepted;
    // The test keeps no copy of the descriptor, so closing it is left to accepted.
    ASSERT_TRUE(accepted.Adopt(listener.Accept()));
    ASSERT_TRUE(accepted.IsOpen());

    ASSERT_TRUE(outgoing.SendAll("ping", 4, 1000));
    EXPECT_EQ(Received(accepted, 4, 1000), "ping");
    ASSERT_TRUE(accepted.WaitWritable(1000));
    EXPECT_EQ(accepted.SendNow("pong", 4), 4);
    EXPECT_EQ(Received(outgoing, 4, 1000), "pong");

    // Nothing to read: the owner waits until another thread shuts the socket down.
    std::atomic<bool> woke{false};
    // The threads need no ordering: a socket that is already shut down stays readable, so the wait
    // ends even if Shutdown runs first.
    std::thread owner([&] { woke = accepted.WaitReadable(10000); });
    const uint64_t start = Clock::TickCount64();
    accepted.Shutdown();
    // Join before looking at woke and before using accepted again, so the owner thread is done
    // with both.
    owner.join();
    EXPECT_TRUE(woke);
    EXPECT_LT(Clock::TickCount64() - start, 5000u);
    char byte = 0;
    EXPECT_EQ(accepted.ReceiveNow(&byte, 1), TcpClient::ReceiveClosed);
    EXPECT_LT(accepted.SendNow("x", 1), 0);
    EXPECT_FALSE(accepted.SendAll("x", 1, 100));

    accepted.Close();
    EXPECT_FALSE(accepted.IsOpen());
    EXPECT_FALSE(accepted.Adopt(-1));
    EXPECT_FALSE(accepted.IsOpen());
    EXPECT_LT(accepted.SendNow("x", 1), 0);
}
