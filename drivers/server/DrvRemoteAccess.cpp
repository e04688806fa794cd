#include "drivers/server/DrvRemoteAccess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "foundation/XMLData.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"
#include "platform/win/Window.h"

namespace DrvRemoteAccess {

namespace {

constexpr const char* DeviceUnavailable = "Устройство не найдено или недоступно.";
constexpr const char* Separator = "/---------------------------------------/";
// Reads wait in short slices so a closed or shut-down connection is seen soon.
constexpr int32_t ReadSliceMs = 50;

std::string NowText()
{
    return DateTime::DateTimeToStr(DateTime::Now());
}

void Report(const std::string& text)
{
    if (DrvShared::TDriverErrorClass* reporter = DrvShared::ErrorReporter())
        reporter->ReportText(-1, text);
}

std::string AddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

std::string Key(const std::string& text)
{
    return StrUtils::AnsiUpperCase(StrUtils::Trim(text));
}

}  // namespace

bool HeaderValid(const TRemoteRequestHeader& header)
{
    return header.Size == HeaderSize && header.Signature[0] == 'K' && header.Signature[1] == 'V' &&
           header.BodyLength >= 0;
}

std::string DomainOf(const TRemoteRequestHeader& header)
{
    return FixedText::ReadShort(header.Domain);
}

// ---------------------------------------------------------------------------------------

TRemotePeer::TRemotePeer(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        PeerAddress = AddressText(address);
        PeerPort = ntohs(address.sin_port);
    }
    length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        LocalAddress = AddressText(address);
        LocalPort = ntohs(address.sin_port);
    }
    FClient.Adopt(socket);
}

TRemotePeer::~TRemotePeer()
{
    Disconnect();
}

bool TRemotePeer::Connected() const
{
    return FClient.IsOpen() && !FClient.PeerClosed();
}

int32_t TRemotePeer::ReadAvailable(int32_t waitMs, std::string& data)
{
    if (!FClient.IsOpen())
        return -1;
    if (!FClient.WaitReadable(uint32_t(std::max(waitMs, 0))))
        return 0;
    char chunk[65536];
    const int32_t n = FClient.ReceiveNow(chunk, sizeof chunk);
    if (n == TcpClient::ReceiveFailed)
        return -1;
    if (n <= 0)
        return 0;  // nothing yet, or the peer closed (Connected tells)
    data.append(chunk, size_t(n));
    return n;
}

bool TRemotePeer::Write(const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        if (!FClient.WaitWritable(uint32_t(ReceiveTimeoutMs)))
            return false;
        const int32_t n = FClient.SendNow(data.data() + sent, data.size() - sent);
        if (n < 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

void TRemotePeer::Disconnect()
{
    FClient.Shutdown();
    FClient.Close();
}

void TRemotePeer::Shutdown()
{
    FClient.Shutdown();
}

// ---------------------------------------------------------------------------------------

int32_t ReadRemoteRequest(TRemotePeer& peer, int32_t timeoutMs, std::string& stream, TRemoteRequestHeader& header)
{
    std::string held = peer.Buffer;
    const uint64_t start = Clock::TickCount64();
    size_t total = 0;
    bool headerHeld = false;
    for (;;) {
        if (!peer.Connected() && !(headerHeld && held.size() >= total))
            return ReadRefused;
        const uint64_t elapsed = Clock::TickCount64() - start;
        const int32_t left = elapsed >= uint64_t(timeoutMs) ? 0 : int32_t(uint64_t(timeoutMs) - elapsed);
        if (peer.Connected() && peer.ReadAvailable(std::min(left, ReadSliceMs), held) < 0)
            return ReadFailed;
        if (held.size() >= size_t(HeaderSize)) {
            std::memcpy(&header, held.data(), sizeof header);
            if (!HeaderValid(header))
                return ReadRefused;
            total = size_t(HeaderSize) + size_t(header.BodyLength);
            headerHeld = true;
        }
        const bool complete = headerHeld && held.size() >= total;
        if (complete) {
            stream.assign(held, 0, total);
            peer.Buffer = held.substr(total);
            return int32_t(total);
        }
        if (Clock::TickCount64() - start < uint64_t(timeoutMs) && peer.Connected())
            continue;
        return peer.Connected() ? ReadFailed : ReadRefused;
    }
}

void ReceiveRemoteRequest(TRemotePeer& peer, std::string& stream, TRemoteRequestHeader& header, std::string& error)
{
    error.clear();
    const int32_t result = ReadRemoteRequest(peer, ReceiveTimeoutMs, stream, header);
    if (result < 0) {
        char text[128];
        std::snprintf(text, sizeof text, "Ошибка при чтении данных TCP/IP. Код=%d", int(result));
        error = text;
    } else if (!HeaderValid(header)) {
        error = "Общая незарегистрированная ошибка драйвера.";
    }
}

void SendRemoteReply(TRemotePeer& peer, TRemoteRequestHeader& header, const std::string* body, std::string& error)
{
    error.clear();
    header.BodyLength = body ? int32_t(body->size()) : 0;
    if (!peer.Connected()) {
        error = "Соединение с удаленным клиентом разорвано.";
        return;
    }
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    if (body)
        bytes += *body;
    if (!peer.Write(bytes))
        error = "Ошибка записи в TCP/IP сокет.";
}

// ---------------------------------------------------------------------------------------

void TRemoteLog::Add(const std::string& line)
{
    std::lock_guard lock(FLock);
    FLines.push_back(line);
}

void TRemoteLog::Clear()
{
    std::lock_guard lock(FLock);
    FLines.clear();
}

int32_t TRemoteLog::Count() const
{
    std::lock_guard lock(FLock);
    return int32_t(FLines.size());
}

std::vector<std::string> TRemoteLog::Lines() const
{
    std::lock_guard lock(FLock);
    return FLines;
}

std::string TRemoteLog::Text() const
{
    std::lock_guard lock(FLock);
    std::string text;
    for (const std::string& line : FLines)
        text += line + "\r\n";
    return text;
}

// ---------------------------------------------------------------------------------------

bool LockDevice(DrvThreads::TThreadsList& threads, const std::string& domain, int32_t address, bool lock)
{
    const std::string prefix = address == 0 ? std::string("KOVALTRIMA") : domain;
    if (StrUtils::Trim(prefix).empty() || address < 0)
        return false;
    bool result = false;
    for (int32_t i = 0; i < threads.Count; ++i) {
        DrvThreads::TDeviceThread* thread = threads.Thread(i);
        if (!thread)
            continue;
        DrvShared::TDevice* device =
            address == 0 ? thread->Devices().Device(0) : thread->Devices().FindDevice(prefix, address);
        if (!device)
            continue;
        if (!device->Enabled && address > 0)
            return false;
        thread->SetPause(lock);
        result = true;
        if (address > 0)
            break;
    }
    return result;
}

void ExecuteRemoteRequest(DrvThreads::TThreadsList& threads, DrvShared::TDriver& driver, TRemotePeer& peer,
                          TRemoteRequestHeader& header, std::string& text, TRemoteLog& log, const std::string& stream)
{
    text = std::string("THREADS_LIST::") + DeviceUnavailable;
    const std::string domain = DomainOf(header);
    if (StrUtils::Trim(domain).empty() || header.DeviceAddress <= 0) {
        ExecuteTextQuery(driver, peer, header, text, log, stream);
        return;
    }
    for (int32_t i = 0; i < threads.Count; ++i) {
        DrvThreads::TDeviceThread* thread = threads.Thread(i);
        if (!thread)
            continue;
        DrvShared::TDevice* device = nullptr;
        for (int32_t d = 0; d < thread->Devices().Count && !device; ++d) {
            DrvShared::TDevice* candidate = thread->Devices().Device(d);
            if (candidate && Key(candidate->RoutingPrefix) == Key(domain) &&
                candidate->DeviceAddress == header.DeviceAddress)
                device = candidate;
        }
        if (!device)
            continue;
        if (device->Enabled && thread->Paused()) {
            log.Add("THREADS_LIST:: Device found: " + device->Name);
            text = device->DoExternalRequest(stream);
            log.Add("THREADS_LIST:: DoExternalRequest finished.");
        } else if (device->Enabled) {
            text = "THREADS_LIST::Ошибка блокировки потока запрашиваемого устройства.";
        }
        return;
    }
    log.Add("THREADS_LIST:: Device not found or locked.");
}

bool AnswerZpx(const std::string& body, const std::string& serviceName, std::vector<std::string>& lines)
{
    lines.clear();
    std::string rest = body;
    std::string element;
    XMLData::CutNextElement(rest, element);
    XMLData::TXMLDataItem root;
    if (element.empty() || !root.Parse(element) || root.Name != "ZPX" || !StrUtils::Trim(rest).empty())
        return false;
    lines.push_back("<ZPX>");
    std::string children = root.InnerText;
    for (;;) {
        if (StrUtils::Trim(children).empty())
            break;
        std::string child;
        XMLData::CutNextElement(children, child);
        if (child.empty()) {
            lines.push_back("<ERROR Message=\"Invalid expression!\"/>");
            break;
        }
        XMLData::TXMLDataItem command;
        if (!command.Parse(child)) {
            lines.push_back("<ERROR Message=\"Invalid expression\"/>");
            break;
        }
        if (StrUtils::AnsiUpperCase(command.Name) == "GET_SERVICE_NAME")
            lines.push_back("<GET_SERVICE_NAME name=\"" + serviceName + "\"/>");
        else
            lines.push_back("<ERROR Message=\"Unknoun command!\"/>");
    }
    lines.push_back("</ZPX>");
    return true;
}

void ExecuteTextQuery(DrvShared::TDriver& driver, TRemotePeer& peer, TRemoteRequestHeader& header, std::string& text,
                      TRemoteLog& log, const std::string& stream)
{
    log.Add("   DEVICE::Обработка запроса к устройству...");
    text = "   DEVICE::Request data error!";
    if (header.RequestCode != TextQueryCode) {
        text.clear();
        return;
    }
    if (header.BodyLength != 0 && stream.size() == size_t(HeaderSize) + size_t(header.BodyLength)) {
        // The body is code page 1251 on the wire; the reader takes it byte for byte.
        const std::string body = StrUtils::Trim(stream.substr(size_t(HeaderSize)));
        log.Add("ZPX Request:");
        log.Add(Cp1251::ToUtf8(body));
        std::vector<std::string> lines;
        std::string reply;
        std::string error;
        if (AnswerZpx(body, Cp1251::FromUtf8(driver.DeviceInfoDescription()), lines)) {
            for (size_t i = 0; i < lines.size(); ++i)
                reply += (i ? "\r\n" : "") + lines[i];
            header.Result = ResultDone;
            header.ErrorCode = 0;
        } else {
            reply = "<ZPX Message=\"Invalid ZPX header!\"/></ZPX>";
            header.Result = ResultError;
            header.ErrorCode = ErrorInvalidZpx;
            log.Add("Invalid ZPX Request.");
        }
        header.ReplyFlag = 1;
        header.Time = DateTime::Now();
        SendRemoteReply(peer, header, &reply, error);
        // The client has its answer either way; only a failed send is left to report.
        text = error;
    }
    log.Add("   DEVICE::Окончание обработки запроса к устройству.");
}

// ---------------------------------------------------------------------------------------

TRemoteAccessServer::TRemoteAccessServer(DrvShared::TDriver& driver) : FDriver(driver) {}

TRemoteAccessServer::~TRemoteAccessServer()
{
    Deactivate();
}

void TRemoteAccessServer::Bind(const std::string& address, uint16_t port)
{
    FAddress = address;
    FBindPort = port;
}

void TRemoteAccessServer::Activate()
{
    if (Active())
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(FBindPort);
    if (inet_pton(AF_INET, FAddress.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("invalid address " + FAddress);
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        throw std::runtime_error(std::strerror(errno));
    const int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 8) != 0) {
        const std::string message = std::strerror(errno);
        close(s);
        throw std::runtime_error("port " + std::to_string(FBindPort) + ": " + message);
    }
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    FListen = s;
    FListener = std::jthread([this](std::stop_token token) { Listen(token); });
}

void TRemoteAccessServer::Deactivate()
{
    if (FListener.joinable()) {
        FListener.request_stop();
        FListener.join();
    }
    if (FListen >= 0) {
        close(FListen);
        FListen = -1;
    }
    {
        std::lock_guard lock(FPeersLock);
        for (auto& peer : FPeers) {
            peer->Thread.request_stop();
            peer->Peer->Shutdown();
        }
    }
    // A peer may be reporting to the server window, which is served here meanwhile.
    Win::WaitProcessing(
        [this] {
            std::lock_guard lock(FPeersLock);
            for (auto& peer : FPeers)
                if (!peer->Finished)
                    return false;
            return true;
        },
        Win::INFINITE);
    std::lock_guard lock(FPeersLock);
    FPeers.clear();
}

void TRemoteAccessServer::ReapFinished()
{
    std::lock_guard lock(FPeersLock);
    for (auto it = FPeers.begin(); it != FPeers.end();) {
        if ((*it)->Finished)
            it = FPeers.erase(it);
        else
            ++it;
    }
}

void TRemoteAccessServer::Listen(std::stop_token token)
{
    while (!token.stop_requested()) {
        pollfd p{FListen, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        ReapFinished();
        if (ready <= 0)
            continue;
        const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                Report(std::string("Remote listen exception: ") + std::strerror(errno));
            continue;
        }
        auto slot = std::make_unique<TPeerThread>();
        slot->Peer = std::make_shared<TRemotePeer>(client);
        TPeerThread& ref = *slot;
        std::lock_guard lock(FPeersLock);
        FPeers.push_back(std::move(slot));
        ref.Thread = std::jthread([this, &ref](std::stop_token peerToken) { Serve(ref, peerToken); });
    }
}

void TRemoteAccessServer::Serve(TPeerThread& slot, std::stop_token token)
{
    TRemotePeer& peer = *slot.Peer;
    try {
        bool expected = false;
        if (FServing.compare_exchange_strong(expected, true))
            ServeClient(peer, token);
        else
            ServeBusy(peer);
    } catch (const std::exception& e) {
        Report(std::string("Remote access exception: ") + e.what());
    } catch (...) {
        Report("Remote access exception: ");
    }
    peer.Disconnect();
    slot.Finished = true;
}

void TRemoteAccessServer::ServeBusy(TRemotePeer& peer)
{
    std::string stream;
    TRemoteRequestHeader header{};
    if (ReadRemoteRequest(peer, ReceiveTimeoutMs, stream, header) > 0) {
        header.Result = ResultBusy;
        header.ReplyFlag = 1;
        header.Time = DateTime::Now();
        const std::string body = "Server busy!!!";
        std::string error;
        SendRemoteReply(peer, header, &body, error);
    }
}

void TRemoteAccessServer::ServeClient(TRemotePeer& peer, std::stop_token token)
{
    // The log belongs to the client being served: only a served connection clears it.
    FLog.Clear();
    TRemoteRequestHeader header{};
    bool replyDue = false;
    bool locked = false;
    std::string domain;
    try {
        FLog.Add("/------ Client and Server params -------/");
        FLog.Add("Connection time: " + NowText());
        FLog.Add("Remote client address: " + peer.PeerAddress);
        FLog.Add("Remote client port: " + std::to_string(peer.PeerPort));
        FLog.Add("Server address: " + peer.LocalAddress);
        FLog.Add("Server port: " + std::to_string(peer.LocalPort));
        FLog.Add(Separator);
        peer.Buffer.clear();

        std::string stream;
        std::string error;
        ReceiveRemoteRequest(peer, stream, header, error);
        if (!error.empty()) {
            FLog.Add(error);
            replyDue = true;
        } else {
            domain = DomainOf(header);
            FLog.Add("/----------- Device params -------------/");
            FLog.Add("Domen name: " + domain);
            FLog.Add("Device address: " + std::to_string(header.DeviceAddress));
            FLog.Add("Request code: " + std::to_string(header.RequestCode));
            FLog.Add(Separator);
            if (header.DeviceAddress > 0) {
                locked = FThreads && LockDevice(*FThreads, domain, header.DeviceAddress, true);
                if (!locked) {
                    FLog.Add(DeviceUnavailable);
                    replyDue = true;
                }
            }
            if (!replyDue) {
                std::string text;
                if (FThreads) {
                    ExecuteRemoteRequest(*FThreads, FDriver, peer, header, text, FLog, stream);
                } else {
                    DrvThreads::TThreadsList none;
                    ExecuteRemoteRequest(none, FDriver, peer, header, text, FLog, stream);
                }
                if (!text.empty() && peer.Connected()) {
                    FLog.Add(text);
                    replyDue = true;
                }
            }
        }
    } catch (const std::exception& e) {
        Report(std::string("Remote access exception: ") + e.what());
    }
    // A paused device is always released, also when the request ended with an error.
    if (locked && FThreads && !LockDevice(*FThreads, domain, header.DeviceAddress, false) && !replyDue) {
        FLog.Add(DeviceUnavailable);
        replyDue = true;
    }
    if (replyDue && peer.Connected()) {
        if (header.Result == ResultDone)
            header.Result = ResultError;
        const std::string body = Cp1251::FromUtf8(FLog.Text());
        std::string error;
        SendRemoteReply(peer, header, &body, error);
    }
    // The connection stays a moment so the client can take the reply before it closes.
    std::mutex waitLock;
    std::condition_variable_any wait;
    std::unique_lock lock(waitLock);
    wait.wait_for(lock, token, std::chrono::milliseconds(LingerMs), [] { return false; });
    FLog.Add(Separator);
    peer.Disconnect();
    FLog.Add("Disconnecting...");
    FLog.Add("Disconnected");
    FLog.Add("Disconnection time: " + NowText());
    FLog.Add(Separator);
    FServing = false;
}

}  // namespace DrvRemoteAccess
