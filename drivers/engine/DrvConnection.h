#pragma once
// The device's TCP connection: a client socket with an optional ICMP check before it
// connects. Every blocking step is bounded: connecting by the connect time-out, reading
// by the time-out the caller gives, writing by the connect time-out; a stop request of
// the owning thread ends any of these waits within a short step (the ICMP echo waits its
// own time-out). One Read takes at most ReceiveBufferSize bytes. Writes never raise
// SIGPIPE. A connection belongs to one polling thread and is used only there. The socket
// work is the kit's bounded TCP client.
#include <cstdint>
#include <string>

#include "drivers/engine/DrvConnectionBase.h"
#include "drivers/engine/DrvProperties.h"
#include "kit/net/TcpClient.h"

namespace DrvConnection {

using DrvShared::TDevicePropertyList;
using StringList::TStringList;

// Write's answer when there is no client or sending failed.
constexpr int32_t WriteFailed = -15;
// The socket's receive buffer and the most one Read takes.
constexpr int32_t ReceiveBufferSize = 32000;

class TTCPConnection : public DrvShared::TKovaltrimaConnection {
public:
    explicit TTCPConnection(const TDevicePropertyList& properties);
    ~TTCPConnection() override;
    TTCPConnection(const TTCPConnection&) = delete;
    TTCPConnection& operator=(const TTCPConnection&) = delete;

    // "Connecting to <host> to port <port>".
    void LogConnecting(TStringList* log) override;
    // True unless host (exact), IPPort (default -1) and TimeOut (default 1000) all match.
    bool SettingsChanged(const TDevicePropertyList& properties) override;
    // With the ICMP check on: an empty host or an unanswered echo fails.
    bool CheckLink(TStringList* log) override;
    bool Connect(TStringList* log) override;
    bool Disconnect(TStringList* log) override;
    // What arrived first within timeoutMs (possibly part of a frame, at most
    // ReceiveBufferSize bytes); 0 when nothing came or the thread is stopping.
    int32_t Read(int32_t timeoutMs, std::string& data) override;
    // The data length once all of it went out, or WriteFailed.
    int32_t Write(const std::string& data) override;
    bool Connected() override;

    const std::string& Host() const { return FHost; }
    int32_t Port() const { return FPort; }
    int32_t TimeOut() const { return FTimeOut; }
    int32_t PingTimeOut() const { return FPingTimeOut; }
    bool IcmpOnConnect() const { return FIcmpOnConnect; }

private:
    // Fills data with what the socket holds now, at most ReceiveBufferSize bytes.
    void Take(std::string& data);
    // The owning thread's stop request as the client asks it.
    TcpClient::TStopCheck StopCheck() const;

    std::string FHost;
    int32_t FPort = 502;
    int32_t FTimeOut = 1000;
    int32_t FPingTimeOut = 500;
    bool FIcmpOnConnect = true;
    TcpClient::TTcpClient FClient;
};

}  // namespace DrvConnection
