#pragma once
// Parts shared by the server program, window and remote-access tests: a temporary driver
// folder with the configuration and device description, the module's side of the memory
// block with three tag records, a bounded wait, and a remote-access client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "drivers/engine/Intercom.h"
#include "drivers/engine/tests/DrvCyclesFixture.h"
#include "drivers/server/DrvRemoteAccess.h"
#include "platform/text/Cp1251.h"
#include "platform/time/Clock.h"

namespace SrvTest {

inline bool WaitUntil(const std::function<bool()>& condition, uint64_t timeoutMs)
{
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        if (condition())
            return true;
        if (Clock::TickCount64() - start >= timeoutMs)
            return condition();
        Clock::Sleep(5);
    }
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TDriverFolder {
public:
    TDriverFolder()
    {
        char pattern[] = "/tmp/veltsrv_XXXXXX";
        FPath = mkdtemp(pattern);
        FPath += '/';
    }
    ~TDriverFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(FPath, error);
    }
    std::string File(const std::string& name) const { return FPath + name; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

struct TConfigOptions {
    int Port = 502;
    int Interval = 100;
    std::string Prefix = "MODBUS-TCP";
    int Address = 1;
    bool RemoteEnabled = false;
    int RemotePort = 6042;
    int TimeOut = 500;
};

// The configuration file text with one device of the test description.
inline std::string ConfigText(const TConfigOptions& o)
{
    return "<MBUSTCP ThreadOnPort=\"False\" ErrorMngrDisabled=\"False\" GeneralCommandInterval=\"6000\" "
           "AutoRunServer=\"1\" CheckServerInterval=\"60\" RAPEnabled=\"" +
           std::string(o.RemoteEnabled ? "True" : "False") + "\" RAPPort=\"" + std::to_string(o.RemotePort) +
           "\" >\r\n   <device>\r\n"
           "      <session DeviceName=\"PLC 1\" DeviceIPAddress=\"127.0.0.1\" DeviceAddress=\"" +
           std::to_string(o.Address) + "\" IPPort=\"" + std::to_string(o.Port) + "\" TimeOut=\"" +
           std::to_string(o.TimeOut) + "\" RetryCount=\"1\" Enabled=\"TRUE\" RoutingPrefix=\"" + o.Prefix +
           "\" ReqwestInterval=\"" + std::to_string(o.Interval) +
           "\" PINGTimeOut=\"500\" ICMPOnConnect=\"FALSE\" VarConnectStateName=\"\" CommandStateName=\"\" "
           "RS232Port=\"COM1\" RS232BaudRate=\"9600\" RS232StopBits=\"0\" RS232ByteSize=\"8\" RS232Parity=\"0\" "
           "RequestType=\"Test PLC\" />\r\n   </device>\r\n</MBUSTCP>\r\n";
}

// Configuration, description and settings (no start delay) of driver name in folder.
inline void WriteDriverFiles(const TDriverFolder& folder, const TConfigOptions& o, const std::string& name = "Veltmark")
{
    WriteBytes(folder.File(name + ".cfg"), ConfigText(o));
    std::string description;
    for (const std::string& line : DrvTest::TestDescriptionLines())
        description += line + "\r\n";
    WriteBytes(folder.File(name + ".edd"), description);
    WriteBytes(folder.File(name + ".ini"), "[server]\r\ndelay_on_start=0\r\n");
}

inline CoreRecords::TVariableInfo Tag(int32_t id, const std::string& address)
{
    CoreRecords::TVariableInfo info{};
    info.Id = id;
    std::strncpy(info.Address, address.c_str(), sizeof(info.Address) - 1);
    info.Max = 100000;
    return info;
}

// The module's side: the block with records for the word at register 0 (tag address 1),
// the smallint at register 1 (2) and the write command to register 10 (300).
inline bool CreateModuleBlock(Intercom::TIntercomInterface& block, const std::string& name, uint32_t hostWindow)
{
    const CoreRecords::TVariableInfo tags[] = {
        Tag(11, "MODBUS-TCP: DEVICE=1; ADDRESS=1"),
        Tag(12, "MODBUS-TCP: DEVICE=1; ADDRESS=2"),
        Tag(13, "MODBUS-TCP: DEVICE=1; ADDRESS=300"),
    };
    if (!block.CreateBlock(name, 3))
        return false;
    for (const auto& tag : tags)
        if (!block.Tags.Append(tag))
            return false;
    block.Info.SetDisplayName("Драйвер протокола MODBUS TCP. Версия 4.0");
    block.Info.SetState(1);
    block.Info.SetHostWindow(hostWindow);
    return true;
}

inline float RecordValue(const Intercom::TIntercomInterface& block, int32_t index)
{
    Intercom::TTagRecord record{};
    block.Tags.ReadRecord(index, record);
    return record.Value;
}

// ---------------------------------------------------------------------------------------
// Remote-access client

inline DrvRemoteAccess::TRemoteRequestHeader RequestHeader(const std::string& domain, int32_t address, int32_t code,
                                                           size_t bodyLength)
{
    DrvRemoteAccess::TRemoteRequestHeader header{};
    header.Size = DrvRemoteAccess::HeaderSize;
    header.Signature[0] = 'K';
    header.Signature[1] = 'V';
    header.Domain[0] = uint8_t(domain.size());
    std::memcpy(header.Domain + 1, domain.data(), domain.size());
    header.DeviceAddress = address;
    header.RequestCode = code;
    header.BodyLength = int32_t(bodyLength);
    return header;
}

inline std::string RequestBytes(const DrvRemoteAccess::TRemoteRequestHeader& header, const std::string& body)
{
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + body;
}

struct TReply {
    DrvRemoteAccess::TRemoteRequestHeader Header{};
    std::string Body;  // as UTF-8
    bool Complete = false;
};

class TRemoteClient {
public:
    explicit TRemoteClient(int port)
    {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FConnected = connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TRemoteClient() { close(FSocket); }
    bool Connected() const { return FConnected; }
    bool Send(const std::string& bytes)
    {
        return send(FSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // One reply: the header, then as many bytes as its body length says; each wait bounded.
    TReply Receive(int timeoutMs = 10000)
    {
        TReply reply;
        std::string bytes;
        size_t want = DrvRemoteAccess::HeaderSize;
        while (bytes.size() < want) {
            pollfd p{FSocket, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return reply;
            char chunk[4096];
            const ssize_t n = recv(FSocket, chunk, sizeof chunk, 0);
            if (n <= 0)
                return reply;
            bytes.append(chunk, size_t(n));
            if (bytes.size() >= size_t(DrvRemoteAccess::HeaderSize)) {
                std::memcpy(&reply.Header, bytes.data(), sizeof reply.Header);
                want = DrvRemoteAccess::HeaderSize + size_t(std::max(int32_t(reply.Header.BodyLength), 0));
            }
        }
        reply.Body = Cp1251::ToUtf8(bytes.substr(DrvRemoteAccess::HeaderSize, want - DrvRemoteAccess::HeaderSize));
        reply.Complete = true;
        return reply;
    }

private:
    int FSocket = -1;
    bool FConnected = false;
};

inline TReply Exchange(int port, const std::string& request)
{
    TRemoteClient client(port);
    if (!client.Connected() || !client.Send(request))
        return {};
    return client.Receive();
}

}  // namespace SrvTest
