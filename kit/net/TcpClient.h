#pragma once
// A TCP client connection with every step bounded: connecting, waiting for data and
// sending each take a time-out, and a stop check (asked at least every StopSliceMs) ends
// any of these waits early. Only numeric IPv4 addresses are taken: a name lookup could
// not be bounded. Sending never raises SIGPIPE (MSG_NOSIGNAL). The socket stays
// non-blocking; a receive never waits.
//
// A connection is made by Connect, or adopted: a server hands over a descriptor it accepted.
//
// Threading: one connection belongs to one thread; only Shutdown may be called from
// another thread, to wake the owner's waits. Errors are plain answers; nothing is logged
// here.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace TcpClient {

// The longest a wait runs before it asks its stop check again.
constexpr uint32_t StopSliceMs = 20;

// Answers true when the waiting thread is asked to stop; empty: never.
using TStopCheck = std::function<bool()>;

struct TOptions {
    // SO_RCVBUF; 0 keeps the system's size.
    int32_t ReceiveBuffer = 0;
    // One send is one frame: it leaves at once instead of waiting for more data.
    bool NoDelay = true;
};

// ReceiveNow's answers besides a byte count.
constexpr int32_t NothingYet = 0;
constexpr int32_t ReceiveClosed = -1;
constexpr int32_t ReceiveFailed = -2;

class TTcpClient {
public:
    TTcpClient() = default;
    ~TTcpClient();
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    // Closes what was open, then connects within timeoutMs. False for an address that is
    // not a numeric IPv4 address, a port outside 1..65535, a refusal, the time-out or a stop.
    bool Connect(const std::string& address, int32_t port, uint32_t timeoutMs, const TOptions& options = {},
                 const TStopCheck& stop = {});
    // Closes what was open, then takes an already connected stream socket as this
    // connection (made non-blocking; it is closed with the connection). False for a
    // negative descriptor or one whose mode cannot be set (it is then closed).
    bool Adopt(int descriptor);
    void Close();
    // Ends both directions without closing the descriptor: every wait of the owning thread
    // returns, a receive then meets the close, a send fails.
    void Shutdown();
    bool IsOpen() const { return FSocket.load() >= 0; }
    // True once a receive met the peer's close or a socket error (until the next Connect).
    bool PeerClosed() const { return FPeerClosed; }

    // Waits at most timeoutMs until a receive would not block (data, the peer's close or
    // an error). False on time-out, stop or when nothing is open.
    bool WaitReadable(uint32_t timeoutMs, const TStopCheck& stop = {}) const;
    // One receive without waiting into buffer: the bytes taken, NothingYet, ReceiveClosed
    // (the peer closed) or ReceiveFailed (the socket failed, or nothing is open).
    int32_t ReceiveNow(void* buffer, size_t room);
    // Sends all size bytes within timeoutMs; false on an error, the time-out or a stop
    // (part of the data may have left).
    bool SendAll(const void* data, size_t size, uint32_t timeoutMs, const TStopCheck& stop = {});
    // Waits at most timeoutMs until a send would take at least one byte. False on
    // time-out, stop or when nothing is open.
    bool WaitWritable(uint32_t timeoutMs, const TStopCheck& stop = {}) const;
    // One send without waiting: the bytes taken (0 when there is no room now), or -1 when
    // the socket failed or nothing is open.
    int32_t SendNow(const void* data, size_t size);

private:
    std::atomic<int> FSocket{-1};
    bool FPeerClosed = false;
};

}  // namespace TcpClient
