#include "drivers/engine/DrvConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "drivers/engine/PingHost.h"
#include "platform/time/Clock.h"

namespace DrvConnection {

namespace {

void AddLog(TStringList* log, const std::string& line)
{
    if (log)
        log->Add(line);
}

// Waits for the socket to become ready for events; false on time-out or error.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

// As WaitFor, in steps short enough for the owning thread's stop request to end the wait
// early; false on time-out, error or stop.
bool WaitUnlessStopped(const TTCPConnection& connection, int fd, short events, uint64_t timeoutMs)
{
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        if (connection.StopRequested())
            return false;
        const uint64_t spent = Clock::TickCount64() - start;
        const uint64_t left = spent < timeoutMs ? timeoutMs - spent : 0;
        if (WaitFor(fd, events, int(std::min<uint64_t>(left, DrvShared::StopPollMs))))
            return true;
        if (left <= DrvShared::StopPollMs)
            return false;
    }
}

}  // namespace

TTCPConnection::TTCPConnection(const TDevicePropertyList& properties)
    : TKovaltrimaConnection(properties),
      FHost(properties.ReadString("DeviceIPAddress", "")),
      FPort(properties.ReadInteger("IPPort", 502)),
      FTimeOut(properties.ReadInteger("TimeOut", 1000)),
      FPingTimeOut(properties.ReadInteger("PINGTimeOut", 500)),
      FIcmpOnConnect(properties.ReadBool("ICMPOnConnect", true))
{
}

TTCPConnection::~TTCPConnection()
{
    Disconnect(nullptr);
}

void TTCPConnection::LogConnecting(TStringList* log)
{
    AddLog(log, "Connecting to " + FHost + " to port " + std::to_string(FPort));
}

bool TTCPConnection::SettingsChanged(const TDevicePropertyList& properties)
{
    return !(properties.ReadString("DeviceIPAddress", "") == FHost && properties.ReadInteger("IPPort", -1) == FPort &&
             properties.ReadInteger("TimeOut", 1000) == FTimeOut);
}

bool TTCPConnection::CheckLink(TStringList* log)
{
    if (!FIcmpOnConnect)
        return true;
    if (FHost.empty()) {
        AddLog(log, "IP адрес не определен или не верен.");
        return false;
    }
    if (PingHost::PingHost(FHost, FPingTimeOut) < 0) {
        AddLog(log, FHost + ": " + "Ошибка контроля связи по протоколу ICMP. Устройство не доступно.");
        return false;
    }
    AddLog(log, FHost + ": " + "ICMP запрос прошел успешно!");
    return true;
}

bool TTCPConnection::Connect(TStringList* log)
{
    if (!CheckLink(log))
        return false;
    CloseSocket();

    // The address is a fixed IPv4 address; a name would need a resolver call that
    // cannot be bounded by the connect time-out.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (FPort < 1 || FPort > 65535 || ::inet_pton(AF_INET, FHost.c_str(), &addr.sin_addr) != 1)
        return false;
    addr.sin_port = htons(uint16_t(FPort));

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int rcv = ReceiveBufferSize;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    // One Write is one frame; it should leave at once, not wait for more data.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok && errno == EINPROGRESS && WaitUnlessStopped(*this, fd, POLLOUT, uint64_t(std::max(FTimeOut, 0)))) {
        int err = 0;
        socklen_t len = sizeof err;
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    if (!ok) {
        ::close(fd);
        return false;
    }
    FSocket = fd;
    FPeerClosed = false;
    return true;
}

bool TTCPConnection::Disconnect(TStringList* log)
{
    AddLog(log, "Disconnect started...");
    if (FSocket >= 0) {
        CloseSocket();
        AddLog(log, "Disconnected");
    }
    return true;
}

void TTCPConnection::CloseSocket()
{
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
    FPeerClosed = false;
}

int32_t TTCPConnection::Read(int32_t timeoutMs, std::string& data)
{
    const uint64_t start = Clock::TickCount64();
    const uint64_t limit = uint64_t(std::max(timeoutMs, 0));
    data.clear();
    for (;;) {
        if (StopRequested())
            return 0;
        Clock::Sleep(1);
        const uint64_t spent = Clock::TickCount64() - start;
        const uint64_t left = spent < limit ? limit - spent : 0;
        if (Connected() && WaitFor(FSocket, POLLIN, int(std::min<uint64_t>(left, DrvShared::StopPollMs))))
            Take(data);
        if (!data.empty())
            return int32_t(data.size());
        if (Clock::TickCount64() - start >= limit)
            return 0;
    }
}

void TTCPConnection::Take(std::string& data)
{
    // What is buffered now, but never more than one receive buffer: a device that keeps
    // sending must cost neither unbounded memory nor unbounded time. The rest stays in
    // the socket for the next Read. A closed peer ends the taking without an error.
    data.resize(ReceiveBufferSize);
    size_t taken = 0;
    while (taken < data.size()) {
        const ssize_t n = ::recv(FSocket, data.data() + taken, data.size() - taken, MSG_DONTWAIT);
        if (n > 0) {
            taken += size_t(n);
            continue;
        }
        if (n == 0)
            FPeerClosed = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            FPeerClosed = true;
        break;
    }
    data.resize(taken);
}

int32_t TTCPConnection::Write(const std::string& data)
{
    if (FSocket < 0)
        return WriteFailed;
    size_t sent = 0;
    const uint64_t start = Clock::TickCount64();
    while (sent < data.size()) {
        const ssize_t n = ::send(FSocket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const uint64_t spent = Clock::TickCount64() - start;
            const uint64_t limit = uint64_t(std::max(FTimeOut, 0));
            if (spent < limit && WaitUnlessStopped(*this, FSocket, POLLOUT, limit - spent))
                continue;
        }
        return WriteFailed;
    }
    return int32_t(data.size());
}

bool TTCPConnection::Connected()
{
    return FSocket >= 0 && !FPeerClosed;
}

}  // namespace DrvConnection
