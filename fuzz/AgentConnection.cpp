// The agent's real connection: a loopback client sends the input to the listening socket
// in pieces, with or without waiting out the frame gap between them, while the event loop
// serves the connection. The re-assembly of requests across reads, the frame gap and the
// output buffer all run as in the module. The client checks that every answer it gets is
// one whole Modbus frame, and that the connection lets the client go once it has hung up.
//
// Input: byte 0 is the piece size (0: all at once), byte 1 bit 0 waits out the frame gap
// after each piece, bit 1 reads the answers late: only when the agent takes no more of
// the stream (after several frame gaps, as a client busy elsewhere would) and at the end,
// bit 2 gives both ends of the connection small buffers, so that answers back up in the
// agent soon; the rest is the byte stream.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "agent/MBusComm.h"
#include "agent/MBusData.h"
#include "agent/MBusVars.h"
#include "fuzz/AgentFixture.h"
#include "platform/win/Window.h"

namespace {

constexpr int32_t kFrameGapMs = 2;

using AgentFixture::THost;

struct TSetup {
    MBusVars::TAGENTVariableList Map;
    THost Host;
    std::unique_ptr<MBusComm::TTCPConnection> Connection;
};

TSetup& Setup()
{
    static TSetup* setup = [] {
        static int argc = 1;
        static char name[] = "fuzz_agent_connection";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);

        AgentFixture::LoadProject("kov-fuzz-connection-",
                                  "id;name;address;description;value;min;max;scale;units;divider\n"
                                  "1;Alpha;P1:x;;3;0;100;1;;0\n"
                                  "65538;Beta;P2:x;;1000;0;1000;0;;100\n"
                                  "5;Ab;P3;;-40000;-40000;0;0;;0\n");
        auto* s = new TSetup;
        if (!s->Map.LoadFromProject())
            __builtin_trap();
        s->Connection = std::make_unique<MBusComm::TTCPConnection>(&s->Host, &s->Map, nullptr, nullptr);
        s->Connection->SetPort(0);
        s->Connection->SetFrameGap(kFrameGapMs);
        if (s->Connection->Open() != 0)
            __builtin_trap();  // a loopback port must open
        return s;
    }();
    return *setup;
}

int ConnectClient(int port, bool smallBuffers)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        __builtin_trap();
    // Each piece goes out as it is sent, not held back until the last one is acknowledged.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (smallBuffers) {
        const int size = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A loopback connect completes at once or reports EINPROGRESS until accepted.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS)
        __builtin_trap();
    return fd;
}

// Small buffers on both ends of the client's connection (the agent's end is found among
// the process's descriptors by its peer), so that answers back up after a few KB, as over
// a slow network, instead of filling megabytes of kernel buffers first.
void ShrinkBuffers(int client)
{
    sockaddr_in own{};
    socklen_t ownLength = sizeof own;
    if (getsockname(client, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0)
        __builtin_trap();
    const int size = 4096;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        if (fd != client && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
            peerLength == sizeof peer && peer.sin_family == AF_INET && peer.sin_port == own.sin_port &&
            peer.sin_addr.s_addr == own.sin_addr.s_addr) {
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            return;
        }
    }
    __builtin_trap();  // the agent's end of a connection it has accepted
}

// Takes what the agent has answered so far; false once the agent has closed the socket.
bool Drain(int fd, std::string& answers)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            answers.append(buffer, size_t(n));
            continue;
        }
        return !(n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR));
    }
}

// Serves the event loop until done() holds; a connection that never gets there is a hang.
void ServeUntil(const std::function<bool()>& done)
{
    if (!Win::WaitProcessing(done, 10000))
        __builtin_trap();
}

// Serves the event loop for the time.
void ServeFor(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ServeUntil([&] { return std::chrono::steady_clock::now() >= until; });
}

// Every byte the agent sent must be a sequence of whole frames.
void CheckAnswers(std::string_view answers)
{
    while (!answers.empty()) {
        size_t frameSize = 0;
        if (MBusData::CheckFrame(answers, frameSize) != MBusData::TFrameCheck::Complete || frameSize == 0 ||
            frameSize > answers.size())
            __builtin_trap();
        answers.remove_prefix(frameSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSetup& setup = Setup();
    MBusComm::TTCPConnection& connection = *setup.Connection;
    const size_t piece = size > 0 && data[0] != 0 ? data[0] : SIZE_MAX;
    const uint8_t flags = size > 1 ? data[1] : 0;
    const bool waitGap = (flags & 1) != 0;
    const bool readLate = (flags & 2) != 0;
    const bool smallBuffers = (flags & 4) != 0;
    std::string_view stream(reinterpret_cast<const char*>(data), size);
    stream.remove_prefix(std::min<size_t>(2, size));

    const int fd = ConnectClient(connection.BoundPort(), smallBuffers);
    ServeUntil([&] { return connection.ClientCount() == 1; });
    if (smallBuffers)
        ShrinkBuffers(fd);

    std::string answers;
    while (!stream.empty()) {
        const std::string_view bytes = stream.substr(0, std::min(piece, stream.size()));
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                __builtin_trap();  // the agent never closes a client for what it sent
            // Let the agent read (and answer) before the next piece.
            Win::ProcessMessages();
            if (readLate && n <= 0) {
                // The agent takes no more while its answers wait unread: the late reader
                // lets several frame gaps pass before it takes them.
                ServeFor(4 * kFrameGapMs);
                if (!Drain(fd, answers))
                    __builtin_trap();
            }
            if (!readLate && !Drain(fd, answers))
                __builtin_trap();
        }
        stream.remove_prefix(bytes.size());
        if (waitGap)
            ServeFor(kFrameGapMs + 1);
    }

    // The late reader is busy elsewhere for several frame gaps before it reads.
    if (readLate)
        ServeFor(4 * kFrameGapMs);
    // Hanging up: the agent answers what was complete, then lets the client go.
    shutdown(fd, SHUT_WR);
    ServeUntil([&] {
        Drain(fd, answers);
        return connection.ClientCount() == 0;
    });
    Drain(fd, answers);
    close(fd);
    CheckAnswers(answers);
    return 0;
}
