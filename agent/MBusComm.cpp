#include "agent/MBusComm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "platform/time/Clock.h"

namespace MBusComm {

namespace {

// A client whose answers pile up unread is not read from until they drain.
constexpr size_t kOutputHighWater = 64 * 1024;

// Chunks of 4 KB read from one client per wake-up.
constexpr int kChunksPerRead = 16;

// How long the listener rests when the process is out of descriptors or memory.
constexpr int kAcceptPauseMs = 250;

// Journal code of the client bound; the text names the bound.
constexpr int32_t kClientLimitCode = -14;

const char* const kNotModbus = "Принятая посылка не является MODBUS пакетом.";
const char* const kNotAuthorised = "Запрос не прошел авторизацию.";
const char* const kNotProcessed = "Запрос не обработан сервером данных.";
const char* const kNotSent = "Результат запроса не может быть отослан";
const char* const kAcceptError = "Обработанная ошибка сокета: eeAccept";

std::string ClientLimitText(int32_t bound)
{
    return "Достигнуто предельное число клиентов: " + std::to_string(bound) + ". Новые подключения закрываются.";
}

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

void DisposeTimer(std::unique_ptr<QTimer>& timer)
{
    // As a notifier: its time-out may be the handler that runs now.
    if (timer) {
        timer->stop();
        QObject::disconnect(timer.get(), nullptr, nullptr, nullptr);
        timer.release()->deleteLater();
    }
}

}  // namespace

struct TTCPConnection::TClient {
    int Fd = -1;
    uint32_t Serial = 0;
    std::string Address;
    uint16_t Rights = 0;
    std::string In;   // bytes of a request not complete yet
    std::string Out;  // answers the socket has not taken yet
    std::unique_ptr<QSocketNotifier> Reader;
    std::unique_ptr<QSocketNotifier> Writer;  // made when an answer is first left unsent
    std::unique_ptr<QTimer> Gap;              // made when a request is first left partial
    bool ReadRemoved = false;                 // the stop flag removed the read handler
    bool PeerClosed = false;                  // sends nothing more; closed once Out is sent
    bool Active = false;                      // a whole request or an answer taken this round
    int32_t IdleRounds = 0;                   // idle-time-out rounds without either

    // The socket is read now: not stopped, not at its end, and the unsent answers do not
    // pile up.
    bool Reading() const { return !ReadRemoved && !PeerClosed && Out.size() < kOutputHighWater; }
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
    QObject::connect(FListenNotifier.get(), &QSocketNotifier::activated, [this] { OnReady(-1, 0, false); });
    return 0;
}

int32_t TTCPConnection::Close()
{
    for (size_t fd = 0; fd < FClients.size(); ++fd)
        if (FClients[fd])
            CloseClient(static_cast<int>(fd));
    DisposeNotifier(FListenNotifier);
    DisposeTimer(FAcceptPause);
    DisposeTimer(FIdleTimer);
    FAcceptPaused = false;
    FAcceptFailReported = false;
    FClientLimitReported = false;
    FListenDeferred = false;
    FDeferred.clear();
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

void TTCPConnection::Watch(TClient& client)
{
    const bool read = client.Reading();
    const bool write = !client.Out.empty();
    if (client.Reader && client.Reader->isEnabled() != read) {
        client.Reader->setEnabled(read);
        // The rest of a partial request may wait unread in the socket while the client
        // is not read: its frame gap rests meanwhile and starts afresh when reading resumes.
        WatchPartial(client, false);
    }
    if (write && !client.Writer) {
        client.Writer = std::make_unique<QSocketNotifier>(client.Fd, QSocketNotifier::Write);
        QObject::connect(client.Writer.get(), &QSocketNotifier::activated,
                         [this, fd = client.Fd, serial = client.Serial] { OnReady(fd, serial, true); });
    } else if (client.Writer && client.Writer->isEnabled() != write) {
        client.Writer->setEnabled(write);
    }
}

TTCPConnection::TClient* TTCPConnection::ClientOf(int fd, uint32_t serial)
{
    if (fd < 0 || static_cast<size_t>(fd) >= FClients.size())
        return nullptr;
    TClient* const client = FClients[static_cast<size_t>(fd)].get();
    return client && client->Serial == serial ? client : nullptr;
}

void TTCPConnection::OnReady(int fd, uint32_t serial, bool write)
{
    TClient* const client = fd < 0 ? nullptr : ClientOf(fd, serial);
    if (fd >= 0 && !client)
        return;
    if (FDispatching) {
        // A handler runs a nested event loop: the ready socket waits until it returns,
        // without waking that loop again and again meanwhile.
        if (!client) {
            if (FListenNotifier)
                FListenNotifier->setEnabled(false);
            FListenDeferred = true;
        } else {
            QSocketNotifier* const notifier = write ? client->Writer.get() : client->Reader.get();
            if (notifier)
                notifier->setEnabled(false);
            FDeferred.emplace_back(fd, serial);
        }
        return;
    }
    FDispatching = true;
    if (client)
        ServeClient(*client, write);
    else
        OnAccept();
    FDispatching = false;
    if (FListenDeferred) {
        FListenDeferred = false;
        if (FListenNotifier && !FAcceptPaused)
            FListenNotifier->setEnabled(true);
    }
    if (!FDeferred.empty()) {
        std::vector<std::pair<int, uint32_t>> deferred;
        deferred.swap(FDeferred);
        for (const auto& [deferredFd, deferredSerial] : deferred)
            if (TClient* const waiting = ClientOf(deferredFd, deferredSerial))
                Watch(*waiting);
    }
}

void TTCPConnection::ServeClient(TClient& client, bool write)
{
    if (write) {
        OnClientWrite(client);
        return;
    }
    if (FStopped && FStopped()) {
        client.ReadRemoved = true;
        Watch(client);
        return;
    }
    ReadRequests(client, ObservingWindow() != 0);
}

void TTCPConnection::OnAccept()
{
    for (;;) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = accept4(FListener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                // Every waiting connection is taken: a shortage after this is a new one.
                FAcceptFailReported = false;
                if (FClientCount < FMaxClients)
                    FClientLimitReported = false;
            } else if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                // The connection stays in the backlog, which keeps the listener ready:
                // returning alone would wake the loop again at once, without end.
                PauseAccepting(error);
            } else if (error != EINTR && error != ECONNABORTED) {
                Report(error, kAcceptError);
            }
            return;
        }
        if (FClientCount >= FMaxClients) {
            // Closed rather than left in the backlog: the peer learns at once, and the
            // backlog drains.
            close(fd);
            if (!FClientLimitReported) {
                FClientLimitReported = true;
                Report(kClientLimitCode, ClientLimitText(FMaxClients));
            }
            continue;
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
        client->Serial = ++FNextSerial;
        client->Address = address;
        client->Rights = static_cast<uint16_t>((readOnly ? kRightReadOnly : 0) | (fullAccess ? kRightFullAccess : 0));
        if (static_cast<size_t>(fd) >= FClients.size())
            FClients.resize(static_cast<size_t>(fd) + 1);
        TClient& added = *client;
        FClients[static_cast<size_t>(fd)] = std::move(client);
        ++FClientCount;
        added.Reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(added.Reader.get(), &QSocketNotifier::activated,
                         [this, fd, serial = added.Serial] { OnReady(fd, serial, false); });
        if (!FIdleTimer) {
            FIdleTimer = std::make_unique<QTimer>();
            QObject::connect(FIdleTimer.get(), &QTimer::timeout, [this] { OnIdleRound(); });
        }
        if (!FIdleTimer->isActive())
            FIdleTimer->start(FIdleTimeoutMs / kIdleRounds);
    }
}

void TTCPConnection::PauseAccepting(int error)
{
    if (!FAcceptFailReported) {
        FAcceptFailReported = true;
        Report(error, kAcceptError);
    }
    if (FListenNotifier)
        FListenNotifier->setEnabled(false);
    FAcceptPaused = true;
    if (!FAcceptPause) {
        FAcceptPause = std::make_unique<QTimer>();
        FAcceptPause->setSingleShot(true);
        QObject::connect(FAcceptPause.get(), &QTimer::timeout, [this] { OnAcceptPauseEnd(); });
    }
    FAcceptPause->start(kAcceptPauseMs);
}

void TTCPConnection::OnAcceptPauseEnd()
{
    FAcceptPaused = false;
    if (!FListenNotifier)
        return;
    // Inside a handler's nested event loop the listener waits until the handler returns.
    if (FDispatching)
        FListenDeferred = true;
    else
        FListenNotifier->setEnabled(true);
}

void TTCPConnection::OnIdleRound()
{
    if (FClientCount == 0) {
        FIdleTimer->stop();
        return;
    }
    // A handler's nested event loop may hold a client: this round is skipped.
    if (FDispatching)
        return;
    for (size_t fd = 0; fd < FClients.size(); ++fd) {
        TClient* const client = FClients[fd].get();
        if (!client)
            continue;
        if (client->Active) {
            client->Active = false;
            client->IdleRounds = 0;
        } else if (++client->IdleRounds > kIdleRounds) {
            // Idle for at least the whole time-out (a client that came just before a round
            // is not counted a full round by it).
            CloseClient(static_cast<int>(fd));
        }
    }
}

Win::HWND TTCPConnection::ObservingWindow() const
{
    const Win::HWND window = FStateWindow ? FStateWindow() : 0;
    return window && Win::IsWindow(window) ? window : 0;
}

bool TTCPConnection::ReadRequests(TClient& client, bool observed)
{
    const int fd = client.Fd;
    const uint32_t serial = client.Serial;
    // The clock is read only for the state window's timing fields.
    const uint64_t arrived = observed ? Clock::TickCount64() : 0;
    // Requests are parsed where they were received: from the chunk itself when no part
    // of a request waits from an earlier read, else from the client's buffer.
    char chunk[4096];
    std::string_view pending;
    bool buffered = !client.In.empty();
    bool peerClosed = false;
    bool gotBytes = false;
    // A client that sends as fast as it is read would otherwise hold the loop here: what
    // is left after a few chunks is read at the next wake-up, after the other clients.
    for (int reads = 0; reads < kChunksPerRead; ++reads) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            gotBytes = true;
            // A short read emptied the socket: what comes later (or the peer's close)
            // raises the read event again, so no second call is spent to learn EAGAIN.
            if (!buffered && static_cast<size_t>(n) < sizeof chunk) {
                pending = std::string_view(chunk, static_cast<size_t>(n));
                break;
            }
            client.In.append(chunk, static_cast<size_t>(n));
            buffered = true;
            if (static_cast<size_t>(n) < sizeof chunk)
                break;
            continue;
        }
        if (n == 0) {
            peerClosed = true;
            break;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            break;
        OnClientError(fd, "eeReceive", error);
        return true;
    }
    if (!gotBytes && !peerClosed)
        return false;
    const uint64_t readMs = observed ? Clock::TickCount64() - arrived : 0;
    if (buffered)
        pending = client.In;

    // Every complete request, in order; the client may go away meanwhile (its buffer
    // with it), so it is looked up again after each one and the consumed part of its
    // buffer is dropped once at the end.
    size_t used = 0;
    for (;;) {
        TClient* const alive = ClientOf(fd, serial);
        if (!alive)
            return true;
        TClient& c = *alive;
        size_t frameSize = 0;
        const std::string_view rest = pending.substr(used);
        const MBusData::TFrameCheck check = MBusData::CheckFrame(rest, frameSize);
        if (check == MBusData::TFrameCheck::Incomplete) {
            // Unbuffered bytes were parsed where they were received: only the start of a
            // request they leave is kept (the buffer is empty otherwise).
            if (buffered)
                c.In.erase(0, used);
            else if (!rest.empty())
                c.In.assign(rest);
            // A request completed by these bytes leaves its successor's start: that one
            // is timed afresh.
            WatchPartial(c, gotBytes);
            break;
        }
        if (check == MBusData::TFrameCheck::Invalid) {
            const std::string bytes(rest);
            c.In.clear();
            WatchPartial(c, false);
            Discard(c, bytes);
            break;
        }
        used += frameSize;
        c.Active = true;
        HandleRequest(c, rest.substr(0, frameSize), observed, arrived, readMs);
    }
    if (peerClosed) {
        // A client may hang up its sending side right after its last request and read
        // on: answers still waiting go out before it is closed, not with it.
        TClient* const alive = ClientOf(fd, serial);
        if (alive && alive->Out.empty()) {
            CloseClient(fd);
        } else if (alive) {
            alive->PeerClosed = true;
            Watch(*alive);
        }
    }
    return true;
}

void TTCPConnection::WatchPartial(TClient& client, bool bytesArrived)
{
    if (client.In.empty() || !client.Reading()) {
        if (client.Gap && client.Gap->isActive())
            client.Gap->stop();
        return;
    }
    if (!bytesArrived && client.Gap && client.Gap->isActive())
        return;
    if (!client.Gap) {
        client.Gap = std::make_unique<QTimer>();
        client.Gap->setSingleShot(true);
        QObject::connect(client.Gap.get(), &QTimer::timeout,
                         [this, fd = client.Fd, serial = client.Serial] { OnFrameGap(fd, serial); });
    }
    client.Gap->start(FFrameGapMs);
}

void TTCPConnection::OnFrameGap(int fd, uint32_t serial)
{
    TClient* const client = ClientOf(fd, serial);
    if (!client || client->In.empty())
        return;
    // Inside a handler's nested event loop the buffer may be in use: look again later.
    // So when more of the request waits unread: the agent is behind, not the client.
    char next = 0;
    if (FDispatching || recv(fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
        client->Gap->start(FFrameGapMs);
        return;
    }
    const std::string bytes = std::move(client->In);
    client->In.clear();
    // A stopped agent reads nothing more and reports nothing more.
    if (!client->ReadRemoved)
        Discard(*client, bytes);
}

void TTCPConnection::Discard(TClient& client, std::string_view bytes)
{
    Report(-1, kNotModbus);
    if (!ObservingWindow())
        return;
    const uint64_t start = Clock::TickCount64();
    TAGENTThreadDataState state;
    state.Time = DateTime::Now();
    state.RemoteHost = client.Address;
    state.Request = std::string(bytes);
    state.Received = false;
    FillStatistics(state);
    state.ProcessingTime = static_cast<int32_t>(Clock::TickCount64() - start);
    ToStateWindow(state);
}

void TTCPConnection::HandleRequest(TClient& client, std::string_view request, bool observed, uint64_t arrived,
                                   uint64_t readMs)
{
    const int fd = client.Fd;
    const uint32_t serial = client.Serial;
    TAGENTThreadDataState state;
    try {
        // The record only goes to an open state window; without one, filling it would
        // cost clock readings and copies of both telegrams per request.
        const uint64_t lookupStart = observed ? Clock::TickCount64() : 0;
        if (observed) {
            state.Time = DateTime::Now();
            state.RemoteHost = client.Address;
            state.Request = std::string(request);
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
            std::string& answer = FAnswer;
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
                TClient* const alive = ClientOf(fd, serial);
                // Mend: the send's own error number, taken before the report below appends
                // to the log file and leaves that file's errno (EFBIG under a size limit).
                const int error = alive ? Send(*alive, answer) : 0;
                if (error != 0) {
                    Report(-4, kNotSent);
                    OnClientError(fd, "eeSend", error);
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

int TTCPConnection::Send(TClient& client, std::string_view answer)
{
    // Straight from the answer when nothing waits before it; only what the socket does
    // not take is kept.
    const bool direct = client.Out.empty();
    if (!direct)
        client.Out.append(answer);
    std::string_view rest = direct ? answer : std::string_view(client.Out);
    const size_t waiting = rest.size();
    while (!rest.empty()) {
        const ssize_t n = send(client.Fd, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            rest.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        const int error = n < 0 ? errno : EPIPE;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            break;
        return error;
    }
    if (rest.size() < waiting)
        client.Active = true;
    if (direct)
        client.Out.assign(rest);
    else
        client.Out.erase(0, client.Out.size() - rest.size());
    Watch(client);
    return 0;
}

void TTCPConnection::OnClientWrite(TClient& client)
{
    // Send also lets reading go on once the backlog has drained.
    if (const int error = Send(client, {}))
        OnClientError(client.Fd, "eeSend", error);
    else if (client.PeerClosed && client.Out.empty())
        CloseClient(client.Fd);
}

void TTCPConnection::OnClientError(int fd, const char* event, int code)
{
    Report(code, std::string("Обработанная ошибка сокета: ") + event);
    CloseClient(fd);
}

void TTCPConnection::CloseClient(int fd)
{
    if (fd < 0 || static_cast<size_t>(fd) >= FClients.size() || !FClients[static_cast<size_t>(fd)])
        return;
    std::unique_ptr<TClient>& client = FClients[static_cast<size_t>(fd)];
    // Before the descriptor is closed: a new client may get it at once.
    DisposeNotifier(client->Reader);
    DisposeNotifier(client->Writer);
    DisposeTimer(client->Gap);
    close(fd);
    client.reset();
    --FClientCount;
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
