#include "platform/ipc/Icmp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace Icmp {
namespace {

constexpr size_t kDataSize = 32;
constexpr size_t kHeaderSize = 8;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;

std::mutex gLock;
TPingFunction gPing;

uint16_t Checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Closes the socket on every way out.
struct TSocket {
    int Fd;
    ~TSocket()
    {
        if (Fd >= 0)
            close(Fd);
    }
};

// The longest the wait for a reply runs before it asks its stop check again.
constexpr int kStopSliceMs = 20;

int SystemPing(const std::string& address, int timeoutMs, std::string& replyAddress, const std::function<bool()>& stop)
{
    int result = PingVia(TSocketKind::Raw, address, timeoutMs, replyAddress, stop);
    if (result == kUnavailable)
        result = PingVia(TSocketKind::Datagram, address, timeoutMs, replyAddress, stop);
    if (result < 0)
        return -1;
    return replyAddress == address ? result : -1;
}

}  // namespace

int PingVia(TSocketKind kind, const std::string& address, int timeoutMs, std::string& replyAddress,
            const std::function<bool()>& stop)
{
    using Clock = std::chrono::steady_clock;
    replyAddress.clear();
    in_addr target{};
    if (address.empty() || inet_aton(address.c_str(), &target) == 0)
        return -1;

    const bool raw = kind == TSocketKind::Raw;
    TSocket socket_{socket(AF_INET, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, IPPROTO_ICMP)};
    if (socket_.Fd < 0)
        return (errno == EPERM || errno == EACCES || errno == EPROTONOSUPPORT) ? kUnavailable : -1;

    // A raw socket sees every ICMP packet of the machine: identifier, sequence and data
    // together pick out our own reply. A datagram socket gets its identifier from the
    // kernel, which also filters the replies by it.
    static std::atomic<uint32_t> counter{0};
    const uint32_t serial = counter.fetch_add(1);
    const uint16_t identifier = static_cast<uint16_t>(getpid() ^ (serial >> 16));
    const uint16_t sequence = static_cast<uint16_t>(serial);

    uint8_t request[kHeaderSize + kDataSize] = {};
    request[0] = kEchoRequest;
    request[4] = static_cast<uint8_t>(identifier >> 8);
    request[5] = static_cast<uint8_t>(identifier);
    request[6] = static_cast<uint8_t>(sequence >> 8);
    request[7] = static_cast<uint8_t>(sequence);
    for (size_t i = 0; i < kDataSize; ++i)
        request[kHeaderSize + i] = static_cast<uint8_t>('a' + i % 23);
    const uint16_t sum = Checksum(request, sizeof request);
    request[2] = static_cast<uint8_t>(sum >> 8);
    request[3] = static_cast<uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    if (sendto(socket_.Fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return -1;

    uint8_t buffer[1500];
    for (;;) {
        if (stop && stop())
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto slice = stop ? std::min<decltype(left)>(left, kStopSliceMs) : left;
        pollfd waiting{socket_.Fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, slice > 0 ? static_cast<int>(slice) : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && left > slice)
            continue;
        if (ready <= 0)
            return -1;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got =
            recvfrom(socket_.Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return -1;
        }
        size_t offset = 0;
        if (raw) {
            if (got < 20)
                continue;
            offset = static_cast<size_t>(buffer[0] & 0x0F) * 4;
        }
        const size_t size = static_cast<size_t>(got);
        if (size < offset + sizeof request)
            continue;
        const uint8_t* reply = buffer + offset;
        const bool ours = reply[0] == kEchoReply && reply[1] == 0 &&
                          (!raw || (reply[4] == request[4] && reply[5] == request[5])) && reply[6] == request[6] &&
                          reply[7] == request[7] &&
                          std::memcmp(reply + kHeaderSize, request + kHeaderSize, kDataSize) == 0;
        if (!ours)
            continue;
        char text[INET_ADDRSTRLEN];
        if (!inet_ntop(AF_INET, &from.sin_addr, text, sizeof text))
            return -1;
        replyAddress = text;
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
}

int Ping(const std::string& address, int timeoutMs, std::string& replyAddress, const std::function<bool()>& stop)
{
    TPingFunction function;
    {
        std::lock_guard lock(gLock);
        function = gPing;
    }
    replyAddress.clear();
    return function ? function(address, timeoutMs, replyAddress) : SystemPing(address, timeoutMs, replyAddress, stop);
}

void SetPingFunction(TPingFunction function)
{
    std::lock_guard lock(gLock);
    gPing = std::move(function);
}

void ResetPingFunction()
{
    SetPingFunction(nullptr);
}

}  // namespace Icmp
