// The device server's remote-access channel: the input is what a client sends, fed through
// a connected socket pair and closed behind it. Every complete request is read and
// executed against the Modbus driver with no polling threads (a request for a device
// finds none); the replies are drained from the client's end as they come.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/engine/DrvThreads.h"
#include "drivers/engine/Modbus_Protocol.h"
#include "drivers/server/DrvRemoteAccess.h"

using namespace DrvRemoteAccess;

namespace {

void Drain(int fd)
{
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = Modbus_Protocol::Driver().LoadSpecificData(false, "/nonexistent-dir/Veltmark.cfg");
    (void)loaded;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    // The input fits the pair's buffer (libFuzzer's inputs are a few KiB), so this write
    // never waits.
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(ends[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    ::shutdown(ends[1], SHUT_WR);
    {
        TRemotePeer peer(ends[0]);
        DrvThreads::TThreadsList threads;
        TRemoteLog log;
        std::string stream;
        TRemoteRequestHeader header{};
        // Each request consumes at least a header, so the loop ends with the input.
        while (ReadRemoteRequest(peer, 100, stream, header) > 0) {
            std::string text;
            ExecuteRemoteRequest(threads, Modbus_Protocol::Driver(), peer, header, text, log, stream);
            Drain(ends[1]);
        }
    }
    ::close(ends[1]);
    return 0;
}
