#include "agent/MBusComm.h"

#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/time/Clock.h"

namespace MBusComm {

namespace {

// A client whose answers pile up unread is not read from until they drain.
constexpr size_t kOutputHighWater = 64 * 1024;

const char* const kNotModbus = "Принятая посылка не является MODBUS пакетом.";
const char* const kNotAuthorised = "Запрос не прошел авторизацию.";
const char* const kNotProcessed = "Запрос не обработан сервером данных.";
const char* const kNotSent = "Результат запроса не может быть отослан";

void DisposeNotifier(std::unique_ptr<QSocketNotifier>& notifier)
{
    // It may be the one whose signal is running: let the event loop delete it, with its
    // handlers (code of this library, which may be unloaded by then) disconnected now.
    if (notifier) {
        notifier->setEnabled(false);
        QObject::disconnect(notifier.get(), nullptr, nullptr, nullptr);
        notifier.release()->deleteLater();
    }
}

}  // namespace

struct TTCPConnection::TClient {
    int Fd = -1;
    std::string Address;
    uint16_t Rights = 0;
    std::string In;
    std::string Out;
    std::unique_ptr<QSocketNotifier> Read;
    std::unique_ptr<QSocketNotifier> Write;
    bool ReadRemoved = false;  // the stop flag removed the read handler
};

TTCPConnection::TTCPConnection(MBusData::TEngineHost* engineHost, const MBusVars::TAGENTVariableList* map,
                               const MBusExtend::TAdditionalDriverProc* extend, T_Errors::TBasicErrorClass* errors)
    : FEngineHost(engineHost), FMap(map), FExtend(extend), FErrors(errors)
{
    FEngine.Attach(map, extend, engineHost);
}

TTCPConnection::~TTCPConnection()
{
    Close();
}

int32_t TTCPConnection::Open()
{
    if (FListener >= 0)
        return 0;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(FPort));
    if (FPort < 0 || FPort > 65535 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        const int code = (FPort < 0 || FPort > 65535) ? EINVAL : errno;
        close(fd);
        return code;
    }
    FListener = fd;
    FListenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(FListenNotifier.get(), &QSocketNotifier::activated, [this] { OnAccept(); });
    return 0;
}

int32_t TTCPConnection::Close()
{
    while (!FClients.empty())
        CloseClient(FClients.begin()->first);
    DisposeNotifier(FListenNotifier);
    if (FListener >= 0)
        close(FListener);
    FListener = -1;
    return 0;
}

int32_t TTCPConnection::BoundPort() const
{
    if (FListener < 0)
        return FPort;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(FListener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return FPort;
    return ntohs(addr.sin_port);
}

void TTCPConnection::OnAccept()
{
    for (;;) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = accept4(FListener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                Report(errno, "Обработанная ошибка сокета: eeAccept");
            return;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        const std::string address = text;

        bool readOnly = false;
        bool fullAccess = true;
        const bool allowed = !FExtend || FExtend->GetRights(address, readOnly, fullAccess);
        if (!allowed) {
            close(fd);
            TAGENTThreadDataState notice;
            notice.Time = DateTime::Now();
            notice.RemoteHost = address;
            notice.FunctionCode = 1;
            notice.Quantity = -1;
            notice.Request = address + ": отказано в доступе.";
            ToStateWindow(notice);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto client = std::make_unique<TClient>();
        client->Fd = fd;
        client->Address = address;
        client->Rights = static_cast<uint16_t>((readOnly ? kRightReadOnly : 0) | (fullAccess ? kRightFullAccess : 0));
        client->Read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(client->Read.get(), &QSocketNotifier::activated, [this, fd] { OnClientRead(fd); });
        client->Write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        client->Write->setEnabled(false);
        QObject::connect(client->Write.get(), &QSocketNotifier::activated, [this, fd] { OnClientWrite(fd); });
        FClients[fd] = std::move(client);
    }
}

void TTCPConnection::OnClientRead(int fd)
{
    auto it = FClients.find(fd);
    if (it == FClients.end())
        return;
    TClient& client = *it->second;
    if (FStopped && FStopped()) {
        client.Read->setEnabled(false);
        client.ReadRemoved = true;
        return;
    }
    const uint64_t arrived = Clock::TickCount64();
    char chunk[4096];
    bool peerClosed = false;
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            client.In.append(chunk, static_cast<size_t>(n));
            // A short read emptied the socket: what comes later (or the peer's close)
            // raises the read event again, so no second call is spent to learn EAGAIN.
            if (static_cast<size_t>(n) < sizeof chunk)
                break;
            continue;
        }
        if (n == 0) {
            peerClosed = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        OnClientError(fd, "eeReceive", errno);
        return;
    }
    const uint64_t readMs = Clock::TickCount64() - arrived;

    // Every complete request in the buffer, in order; the client may go away meanwhile.
    for (;;) {
        it = FClients.find(fd);
        if (it == FClients.end())
            return;
        TClient& c = *it->second;
        size_t frameSize = 0;
        const MBusData::TFrameCheck check = MBusData::CheckFrame(c.In, frameSize);
        if (check == MBusData::TFrameCheck::Incomplete)
            break;
        if (check == MBusData::TFrameCheck::Invalid) {
            std::string bytes;
            bytes.swap(c.In);
            Discard(c, bytes, arrived);
            break;
        }
        const std::string request = c.In.substr(0, frameSize);
        c.In.erase(0, frameSize);
        HandleRequest(c, request, arrived, readMs);
    }
    if (peerClosed)
        CloseClient(fd);
}

void TTCPConnection::Discard(TClient& client, const std::string& bytes, uint64_t arrived)
{
    TAGENTThreadDataState state;
    state.Time = DateTime::Now();
    state.RemoteHost = client.Address;
    state.Request = bytes;
    state.Received = false;
    FillStatistics(state);
    Report(-1, kNotModbus);
    state.ProcessingTime = static_cast<int32_t>(Clock::TickCount64() - arrived);
    ToStateWindow(state);
}

void TTCPConnection::HandleRequest(TClient& client, const std::string& request, uint64_t arrived, uint64_t readMs)
{
    const int fd = client.Fd;
    TAGENTThreadDataState state;
    try {
        // The record only goes to an open state window; without one, filling it would
        // cost a clock reading and copies of both telegrams per request.
        const Win::HWND window = FStateWindow ? FStateWindow() : 0;
        const bool observed = window && Win::IsWindow(window);
        const uint64_t lookupStart = observed ? Clock::TickCount64() : 0;
        if (observed) {
            state.Time = DateTime::Now();
            state.RemoteHost = client.Address;
            state.Request = request;
            FillStatistics(state);
        }
        const uint64_t processStart = observed ? Clock::TickCount64() : 0;

        if (!FEngine.ParseRequest(request)) {
            state.Received = false;
            Report(-1, kNotModbus);
        } else if (!FEngine.IsAuthorized()) {
            state.Received = false;
            Report(-2, kNotAuthorised);
        } else {
            FEngine.ReadOnly = (client.Rights & kRightReadOnly) != 0;
            FEngine.FullAccess = (client.Rights & kRightFullAccess) != 0;
            MBusData::TResponseState response;
            std::string answer;
            FPairs.Clear();
            const bool built = FEngine.BuildResponse(response, answer, FPairs);
            FPairs.Clear();
            state.FunctionCode = response.FunctionCode;
            state.StartAddress = response.StartAddress;
            state.Quantity = response.Quantity;
            state.ErrorCode = response.ErrorCode;
            if (!built) {
                Report(-3, kNotProcessed);
            } else {
                if (observed)
                    state.Answer = answer;
                auto it = FClients.find(fd);
                if (it != FClients.end() && !Send(*it->second, answer)) {
                    Report(-4, kNotSent);
                    OnClientError(fd, "eeSend", errno);
                }
            }
        }
        if (observed) {
            const uint64_t end = Clock::TickCount64();
            state.ProcessingTime = static_cast<int32_t>(end - arrived);
            state.TimingText = std::to_string(readMs) + "/" + std::to_string(processStart - lookupStart) + "/" +
                               std::to_string(end - processStart);
            ToStateWindow(state);
        }
    } catch (...) {
        // A failing request never takes the connection down.
    }
}

bool TTCPConnection::Send(TClient& client, const std::string& answer)
{
    client.Out += answer;
    while (!client.Out.empty()) {
        const ssize_t n = send(client.Fd, client.Out.data(), client.Out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            client.Out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false;
    }
    client.Write->setEnabled(!client.Out.empty());
    if (!client.ReadRemoved)
        client.Read->setEnabled(client.Out.size() < kOutputHighWater);
    return true;
}

void TTCPConnection::OnClientWrite(int fd)
{
    auto it = FClients.find(fd);
    if (it == FClients.end())
        return;
    // Send also lets reading go on once the backlog has drained.
    if (!Send(*it->second, {}))
        OnClientError(fd, "eeSend", errno);
}

void TTCPConnection::OnClientError(int fd, const char* event, int code)
{
    Report(code, std::string("Обработанная ошибка сокета: ") + event);
    CloseClient(fd);
}

void TTCPConnection::CloseClient(int fd)
{
    auto it = FClients.find(fd);
    if (it == FClients.end())
        return;
    DisposeNotifier(it->second->Read);
    DisposeNotifier(it->second->Write);
    close(fd);
    FClients.erase(it);
}

void TTCPConnection::Report(int32_t code, const std::string& text)
{
    if (FErrors)
        FErrors->ReportMessage(code, text);
}

void TTCPConnection::FillStatistics(TAGENTThreadDataState& state) const
{
    state.ActiveConnections = ClientCount();
}

void TTCPConnection::ToStateWindow(TAGENTThreadDataState& state)
{
    const Win::HWND window = FStateWindow ? FStateWindow() : 0;
    if (window && Win::IsWindow(window))
        Win::SendMessage(window, kStateMessage, 0, reinterpret_cast<Win::LPARAM>(&state));
}

}  // namespace MBusComm
