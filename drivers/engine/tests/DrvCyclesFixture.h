#pragma once
// Parts shared by the connection, cycle and thread tests: the Modbus driver with a device
// list whose devices talk over the TCP connection, the test description, and a raw
// loopback peer whose replies a test scripts byte by byte (or withholds).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "drivers/engine/DrvConnection.h"
#include "drivers/engine/DrvConnectionBase.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/Modbus_Protocol.h"
#include "platform/text/StringList.h"

namespace DrvTest {

// The Modbus device, whose poll and command operations run the cycles under test.
using TWiredDevice = Modbus_Protocol::TModbus_Device;

// The Modbus device list over the TCP connection, whatever connection factory the
// protocol unit has been given.
class TTcpDeviceList : public Modbus_Protocol::TMyDeviceList {
public:
    DrvShared::TKovaltrimaConnection* CreateConnection(const DrvShared::TDevicePropertyList& properties) override
    {
        return new DrvConnection::TTCPConnection(properties);
    }
};

class TTestDriver : public Modbus_Protocol::TModbustcp_Driver {
public:
    DrvShared::TDeviceList* CreateDeviceList() override { return new TTcpDeviceList; }
};

// Device "Test PLC": registers 0..5 as a word, a smallint, a longword and a single
// (tags 1 to 4), register 10 as a bit string (tags 100..115); commands for tag 200
// (function 5 to coil 7), 300 (function 6 to register 10), 400 (function 16 to
// registers 20 and 21), 500 (function 6 to register 11, then a 10 s sleep).
inline std::vector<std::string> TestDescriptionLines()
{
    return {
        "<EDDV2_Kovaltrima>",
        "  <device name=\"Test PLC\">",
        "    <requestlist>",
        "      <reguest name=\"values\" address=\"0\" size=\"6\" function=\"3\">",
        "        <datablock>",
        "          <item name=\"w\" type=\"word\" proc=\"value\" tsaddress=\"1\"/>",
        "          <item name=\"s\" type=\"smallint\" proc=\"value\" tsaddress=\"2\"/>",
        "          <item name=\"l\" type=\"longword\" proc=\"value\" tsaddress=\"3\"/>",
        "          <item name=\"f\" type=\"single\" proc=\"value\" tsaddress=\"4\"/>",
        "        </datablock>",
        "      </reguest>",
        "      <reguest name=\"bits\" address=\"10\" size=\"1\" function=\"3\">",
        "        <datablock>",
        "          <item name=\"b\" type=\"word\" proc=\"bitstring\" tsaddress=\"100\"/>",
        "        </datablock>",
        "      </reguest>",
        "    </requestlist>",
        "    <commands>",
        "      <command name=\"coil\" type=\"word\" tsaddress=\"200\">",
        "        <action name=\"a\" address=\"7\" function=\"5\" size=\"1\"/>",
        "      </command>",
        "      <command name=\"reg\" type=\"word\" tsaddress=\"300\">",
        "        <action name=\"a\" address=\"10\" function=\"6\" size=\"1\"/>",
        "      </command>",
        "      <command name=\"regs\" type=\"longint\" tsaddress=\"400\">",
        "        <action name=\"a\" address=\"20\" function=\"16\" size=\"2\"/>",
        "      </command>",
        "      <command name=\"slow\" type=\"word\" tsaddress=\"500\">",
        "        <action name=\"a\" address=\"11\" function=\"6\" size=\"1\" sleep=\"10000\"/>",
        "      </command>",
        "    </commands>",
        "  </device>",
        "</EDDV2_Kovaltrima>",
    };
}

// The process-wide test driver with the test description loaded.
inline TTestDriver& Driver()
{
    static TTestDriver* driver = [] {
        auto* d = new TTestDriver;
        d->LoadSpecificData(false, "/nonexistent/Veltmark.cfg");
        StringList::TStringList lines;
        for (const std::string& line : TestDescriptionLines())
            lines.Add(line);
        Modbus_Protocol::Description()->FreeAll();
        if (!Modbus_Protocol::Description()->LoadFromStrings(lines))
            throw std::runtime_error("test description does not load");
        return d;
    }();
    return *driver;
}

struct TDeviceSettings {
    std::string Name = "plc";
    int Port = 502;
    std::string Host = "127.0.0.1";
    std::string LogicalPort = "COM1";
    int TimeOut = 1000;
    int RetryCount = 3;
    int Interval = 0;
    int Address = 1;
    bool Icmp = false;
    std::string RequestType = "Test PLC";
    std::string CommandStateName;
};

// Appends a device of the test driver with these settings to the list.
inline TWiredDevice& AddDevice(DrvShared::TDeviceList& list, const TDeviceSettings& s)
{
    list.AddDefault();
    DrvShared::TDevice* device = list.Device(list.Count - 1);
    DrvShared::TDevicePropertyList& p = device->Properties();
    p.SetProperty("DeviceName", s.Name, DrvShared::pkText);
    p.SetProperty("DeviceIPAddress", s.Host, DrvShared::pkText);
    p.SetProperty("IPPort", std::to_string(s.Port), DrvShared::pkInteger);
    p.SetProperty("RS232Port", s.LogicalPort, DrvShared::pkChoice);
    p.SetProperty("TimeOut", std::to_string(s.TimeOut), DrvShared::pkInteger);
    p.SetProperty("RetryCount", std::to_string(s.RetryCount), DrvShared::pkInteger);
    p.SetProperty("ReqwestInterval", std::to_string(s.Interval), DrvShared::pkInteger);
    p.SetProperty("DeviceAddress", std::to_string(s.Address), DrvShared::pkInteger);
    p.SetProperty("ICMPOnConnect", s.Icmp ? "TRUE" : "FALSE", DrvShared::pkBoolean);
    p.SetProperty("RequestType", s.RequestType, DrvShared::pkChoice);
    p.SetProperty("CommandStateName", s.CommandStateName, DrvShared::pkTagName);
    p.SetProperty("Enabled", "TRUE", DrvShared::pkBoolean);
    device->DeviceIndex = list.Count - 1;
    device->ApplyProperties();
    return static_cast<TWiredDevice&>(*device);
}

inline bool LogHas(const StringList::TStringList& log, const std::string& text)
{
    for (int i = 0; i < log.Count(); ++i)
        if (log[i].find(text) != std::string::npos)
            return true;
    return false;
}

// A loopback peer: accepts connections one after another and hands every chunk it
// receives to the script, which may write on the socket (or do nothing). It tracks how
// many connections it accepted and whether the current one is still open.
class TScriptedPeer {
public:
    using TScript = std::function<void(int socket, const std::string& received)>;

    explicit TScriptedPeer(TScript script) : FScript(std::move(script))
    {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(FListen, 8) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("scripted peer could not listen");
        FPort = ntohs(addr.sin_port);
        FThread = std::thread([this] { Serve(); });
    }

    ~TScriptedPeer()
    {
        FStop = true;
        FThread.join();
        ::close(FListen);
    }

    int Port() const { return FPort; }
    int Connections() const { return FConnections; }
    bool ClientOpen() const { return FOpen; }
    std::vector<std::string> Received()
    {
        std::lock_guard lock(FLock);
        return FReceived;
    }

private:
    static bool Readable(int s)
    {
        pollfd p{s, POLLIN, 0};
        return ::poll(&p, 1, 20) > 0;
    }

    void Serve()
    {
        while (!FStop) {
            if (!Readable(FListen))
                continue;
            const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++FConnections;
            FOpen = true;
            while (!FStop) {
                if (!Readable(client))
                    continue;
                char buffer[1024];
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                const std::string chunk(buffer, size_t(n));
                {
                    std::lock_guard lock(FLock);
                    FReceived.push_back(chunk);
                }
                FScript(client, chunk);
            }
            FOpen = false;
            ::close(client);
        }
    }

    TScript FScript;
    int FListen = -1;
    int FPort = 0;
    std::atomic<int> FConnections{0};
    std::atomic<bool> FOpen{false};
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::vector<std::string> FReceived;
    std::thread FThread;
};

inline void SendAll(int socket, const std::string& bytes)
{
    ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// A loopback port on which nobody listens (bound, then closed at once).
inline int DeadPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

// Captures the reports of the cycles and threads.
class TCapturingReporter : public DrvShared::TDriverErrorClass {
public:
    TCapturingReporter() { DrvShared::SetErrorReporter(this); }
    ~TCapturingReporter() override { DrvShared::SetErrorReporter(nullptr); }
    bool Has(const std::string& text) const
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    int CountOf(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
};

}  // namespace DrvTest
