/*
 * Runs a non-blocking IPv4 stream socket and adds waiting with poll only where a caller asks for
 * it. Connect and Adopt both end by storing a descriptor in FSocket, and the send, receive and
 * wait methods load it from there, answering with a failure when it is negative. Timed waits all
 * go through WaitFor, which combines the time-out with the stop check. A receive that meets the
 * end or an error sets FPeerClosed but leaves the descriptor open until Close.
 */
#include "kit/net/TcpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/time/Clock.h"

namespace TcpClient {

namespace {

// Waits for events on the socket in slices of at most StopSliceMs, asking stop between
// them; false on time-out, stop or a poll error.
bool WaitFor(int fd, short events, uint32_t timeoutMs, const TStopCheck& stop)
{
    // The time left is worked out from this start on every pass, so interrupted or sliced polls do
    // not lengthen the wait.
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        // Asked before the first poll as well, so a stop already requested wins over a socket that
        // is ready.
        if (stop && stop())
            return false;
        const uint64_t spent = Clock::TickCount64() - start;
        const uint64_t left = spent < timeoutMs ? timeoutMs - spent : 0;
        // With a stop check and 50 ms to wait, the slices are at most 20, 20 and 10 ms. Without
        // one there is nothing to ask in between, and a single poll covers the whole time.
        const uint64_t slice = stop ? std::min<uint64_t>(left, StopSliceMs) : left;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(std::min<uint64_t>(slice, 0x7FFFFFFF)));
        // poll also reports errors and hang-ups here, so true means that the next socket call will
        // not block, not that it will succeed.
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
        // Ends the wait only if this slice covered all the time left; after a shorter slice the
        // loop goes round to ask stop again.
        if (r == 0 && left <= slice)
            return false;
    }
}

}  // namespace

TTcpClient::~TTcpClient()
{
    Close();
}

bool TTcpClient::Connect(const std::string& address, int32_t port, uint32_t timeoutMs, const TOptions& options,
                         const TStopCheck& stop)
{
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The range is checked before the cast to 16 bits, which would turn 65537 into port 1.
    if (port < 1 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        return false;
    addr.sin_port = htons(uint16_t(port));

    // Non-blocking from creation, so connect returns at once with EINPROGRESS and the waiting is
    // done by WaitFor under the time-out.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Set before connecting because TCP agrees its window scaling during the handshake.
    if (options.ReceiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options.ReceiveBuffer, sizeof options.ReceiveBuffer);
    if (options.NoDelay) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok && errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeoutMs, stop)) {
        int err = 0;
        socklen_t len = sizeof err;
        // The socket turns writable when the attempt ends, refused or not; SO_ERROR tells which it
        // was.
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    if (!ok) {
        ::close(fd);
        return false;
    }
    // Stored only after success, so a failed attempt leaves the object closed.
    FSocket = fd;
    return true;
}

bool TTcpClient::Adopt(int descriptor)
{
    Close();
    if (descriptor < 0)
        return false;
    const int flags = ::fcntl(descriptor, F_GETFL);
    // Adds the flag to the modes already set instead of replacing them.
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(descriptor);
        return false;
    }
    FSocket = descriptor;
    return true;
}

void TTcpClient::Close()
{
    // Takes the descriptor out and marks the connection closed in one step, so a repeated Close
    // finds -1 and does not close a number the system may have given out again.
    const int fd = FSocket.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    FPeerClosed = false;
}

void TTcpClient::Shutdown()
{
    const int fd = FSocket.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

bool TTcpClient::WaitReadable(uint32_t timeoutMs, const TStopCheck& stop) const
{
    const int fd = FSocket.load();
    return fd >= 0 && WaitFor(fd, POLLIN, timeoutMs, stop);
}

bool TTcpClient::WaitWritable(uint32_t timeoutMs, const TStopCheck& stop) const
{
    const int fd = FSocket.load();
    return fd >= 0 && WaitFor(fd, POLLOUT, timeoutMs, stop);
}

int32_t TTcpClient::SendNow(const void* data, size_t size)
{
    const int fd = FSocket.load();
    if (fd < 0)
        return -1;
    for (;;) {
        // The length is capped so that the count fits the int32_t result; the caller sends the
        // rest with another call.
        const ssize_t n = ::send(fd, data, std::min<size_t>(size, 0x7FFFFFFF), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return int32_t(n);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

int32_t TTcpClient::ReceiveNow(void* buffer, size_t room)
{
    const int fd = FSocket.load();
    if (fd < 0)
        return ReceiveFailed;
    // A recv with no room would return 0, which the code below takes for the peer's close.
    if (room == 0)
        return NothingYet;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, std::min<size_t>(room, 0x7FFFFFFF), MSG_DONTWAIT);
        if (n > 0)
            return int32_t(n);
        if (n == 0) {
            FPeerClosed = true;
            return ReceiveClosed;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return NothingYet;
        FPeerClosed = true;
        return ReceiveFailed;
    }
}

bool TTcpClient::SendAll(const void* data, size_t size, uint32_t timeoutMs, const TStopCheck& stop)
{
    const int fd = FSocket.load();
    if (fd < 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    const uint64_t start = Clock::TickCount64();
    // The socket may take only part of the data, so this counts what has gone and each send goes
    // on from there. A size of 0 on an open connection succeeds without sending.
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const uint64_t spent = Clock::TickCount64() - start;
            // Waits only for what remains of the time: with 100 ms allowed and 30 spent, at most
            // 70. If the wait fails, control falls through to the false below.
            if (spent < timeoutMs && WaitFor(fd, POLLOUT, uint32_t(timeoutMs - spent), stop))
                continue;
        }
        return false;
    }
    return true;
}

}  // namespace TcpClient
