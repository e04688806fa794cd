#include "drivers/engine/DrvConnection.h"

#include <algorithm>

#include "drivers/engine/DrvConnectionBase.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/PingHost.h"
#include "platform/time/Clock.h"

namespace DrvConnection {

namespace {

void AddLog(TStringList* log, const std::string& line)
{
    if (log)
        log->Add(line);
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
    // The address is a fixed IPv4 address; a name would need a resolver call that
    // cannot be bounded by the connect time-out.
    TcpClient::TOptions options;
    options.ReceiveBuffer = ReceiveBufferSize;
    // One Write is one frame; it should leave at once, not wait for more data.
    options.NoDelay = true;
    return FClient.Connect(FHost, FPort, uint32_t(std::max(FTimeOut, 0)), options, StopCheck());
}

TcpClient::TStopCheck TTCPConnection::StopCheck() const
{
    return [this] { return StopRequested(); };
}

bool TTCPConnection::Disconnect(TStringList* log)
{
    AddLog(log, "Disconnect started...");
    if (FClient.IsOpen()) {
        FClient.Close();
        AddLog(log, "Disconnected");
    }
    return true;
}

int32_t TTCPConnection::Read(int32_t timeoutMs, std::string& data)
{
    const uint64_t start = Clock::TickCount64();
    const uint64_t limit = uint64_t(std::max(timeoutMs, 0));
    data.clear();
    for (;;) {
        const uint64_t spent = Clock::TickCount64() - start;
        const uint64_t left = spent < limit ? limit - spent : 0;
        // A closed connection brings nothing more: the rest of the time-out passes as a
        // stop-aware wait instead of a poll of the clock every millisecond.
        if (Connected()) {
            if (FClient.WaitReadable(uint32_t(left), StopCheck()))
                Take(data);
        } else {
            DrvShared::SleepUnlessStopped(StopRequest(), uint32_t(left));
        }
        if (!data.empty())
            return int32_t(data.size());
        if (StopRequested() || Clock::TickCount64() - start >= limit)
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
        const int32_t n = FClient.ReceiveNow(data.data() + taken, data.size() - taken);
        if (n <= 0)
            break;
        taken += size_t(n);
    }
    data.resize(taken);
}

int32_t TTCPConnection::Write(const std::string& data)
{
    if (!FClient.IsOpen())
        return WriteFailed;
    if (!FClient.SendAll(data.data(), data.size(), uint32_t(std::max(FTimeOut, 0)), StopCheck()))
        return WriteFailed;
    return int32_t(data.size());
}

bool TTCPConnection::Connected()
{
    return FClient.IsOpen() && !FClient.PeerClosed();
}

}  // namespace DrvConnection
