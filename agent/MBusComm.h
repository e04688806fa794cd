#pragma once
// The agent's TCP side: a listening socket on IPv4 (all interfaces) served in the GUI
// thread's event loop, one entry per connected client with its rights from the access
// list, and the hand-off of each request to the protocol engine.
//
// Requests are framed by the MBAP length across reads: a request split over several
// reads is answered once complete, several requests in one read are answered in order.
// A header that cannot start a Modbus frame is reported (-1) and that client's buffered
// bytes are discarded; it stays connected. So is a partial request that gets no further
// bytes within the frame gap (SetFrameGap): a wrong length never swallows the client's
// next request. The gap counts only while the client is read: bytes that wait unread in
// the socket are not late. A socket error closes that client only.
// Answers a slow client has not taken yet wait in its own output buffer; sends never
// raise SIGPIPE. A client that hangs up its sending side still gets them before it is
// closed.
//
// Bounds: at most SetMaxClients clients at once, a connection beyond them is closed as
// soon as it is accepted; a client that sends no whole request and takes none of its
// answers for the idle time-out (SetIdleTimeout) is closed. When the process runs out of
// descriptors (or memory) the listener rests for a moment instead of waking the loop
// at once again. Each of the two shortages is journalled once, until every waiting
// connection has been taken again (with room to spare, for the client bound).
//
// The listener and every client each have a socket notifier of their own in the event
// loop, as a Qt server has: a wake-up of the loop serves the client that woke it, in the
// GUI thread. A client is watched for reading unless the stop flag removed its read
// handler or its unsent answers pile up; it gets a write notifier, enabled only while
// answers wait in its output buffer. One wake-up reads at most 64 KB from a client, so a
// client that never lets up does not keep the others waiting.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/MBusConf.h"
#include "agent/MBusData.h"
#include "agent/MBusExtend.h"
#include "agent/MBusVars.h"
#include "kit/wire/T_Errors.h"
#include "platform/format/DateTime.h"
#include "platform/win/Window.h"

class QSocketNotifier;
class QTimer;

namespace MBusComm {

// Message of a state record to the state window: wParam 0, lParam the record, valid only
// during the call.
constexpr Win::UINT kStateMessage = 2024;

// Rights word of a client.
constexpr uint16_t kRightReadOnly = 1;
constexpr uint16_t kRightFullAccess = 2;

// What the state window learns of one request (or notice).
struct TAGENTThreadDataState {
    DateTime::TDateTime Time = 0;
    std::string RemoteHost;
    int32_t FunctionCode = 0;
    int32_t StartAddress = 0;
    int32_t Quantity = 0;   // negative: a notice whose Request is a message
    std::string Request;    // bytes received, or the notice text
    std::string Answer;     // bytes sent
    bool Received = true;   // false: not a Modbus packet or not authorised
    int32_t ErrorCode = 0;  // Modbus exception code answered, 0 = none
    int32_t ActiveThreads = 0;
    int32_t ActiveConnections = 0;
    int32_t IdleThreads = 0;
    int32_t ThreadCacheSize = 0;
    int32_t ProcessingTime = 0;  // ms from arrival to the end of the handling
    std::string TimingText;      // "read/lookup/process" in ms
};

class TTCPConnection {
public:
    // All pointers stay owned by the caller and must outlive the connection; map and
    // extend may be nullptr, errors too (no reports then).
    TTCPConnection(MBusData::TEngineHost* engineHost, const MBusVars::TAGENTVariableList* map,
                   const MBusExtend::TAdditionalDriverProc* extend, T_Errors::TBasicErrorClass* errors);
    ~TTCPConnection();
    TTCPConnection(const TTCPConnection&) = delete;
    TTCPConnection& operator=(const TTCPConnection&) = delete;

    void SetPort(int32_t port) { FPort = port; }
    // Milliseconds a begun request may wait for its next bytes before it is discarded.
    void SetFrameGap(int32_t ms) { FFrameGapMs = ms > 0 ? ms : 1; }
    int32_t FrameGap() const { return FFrameGapMs; }
    // Clients served at once (at least 1); set before Open.
    void SetMaxClients(int32_t count) { FMaxClients = count > 0 ? count : 1; }
    int32_t MaxClients() const { return FMaxClients; }
    // Milliseconds without a whole request and without an answer taken before a client
    // is closed (at least 4); set before Open. The close comes at most a quarter later.
    void SetIdleTimeout(int32_t ms) { FIdleTimeoutMs = ms > kIdleRounds ? ms : kIdleRounds; }
    int32_t IdleTimeout() const { return FIdleTimeoutMs; }
    int32_t Port() const { return FPort; }
    // Listens on the port; 0, or the errno of the failure (nothing stays open then).
    int32_t Open();
    // Closes the listening socket and every client; 0.
    int32_t Close();
    bool IsOpen() const { return FListener >= 0; }
    // The port actually bound (differs from Port() only for port 0).
    int32_t BoundPort() const;

    // Asked at each read event: when it answers true the client's read handler is
    // removed and nothing is read.
    void SetStopCheck(std::function<bool()> stopped) { FStopped = std::move(stopped); }
    // Where state records go; 0 when the state window is not open.
    void SetStateWindow(std::function<Win::HWND()> window) { FStateWindow = std::move(window); }

    int32_t ClientCount() const { return FClientCount; }

private:
    struct TClient;

    // The idle time-out is checked in this many rounds per time-out.
    static constexpr int32_t kIdleRounds = 4;

    // The listener (fd -1) or a client's socket is ready: serves it, or defers it while
    // a handler runs a nested event loop.
    void OnReady(int fd, uint32_t serial, bool write);
    void ServeClient(TClient& client, bool write);
    void OnAccept();
    // Out of descriptors or memory: the listener rests for a moment; the first of a
    // shortage is journalled.
    void PauseAccepting(int error);
    void OnAcceptPauseEnd();
    // One round of the idle time-out: closes the clients idle for the whole of it.
    void OnIdleRound();
    // The event's client, or nullptr when it is gone (a new client may have the same
    // descriptor by now).
    TClient* ClientOf(int fd, uint32_t serial);
    void OnClientWrite(TClient& client);
    // The frame gap ran out: the client's partial request is discarded.
    void OnFrameGap(int fd, uint32_t serial);
    // Times the partial request the client holds now, or stops timing when it holds none
    // or is not read.
    void WatchPartial(TClient& client, bool bytesArrived);
    // Reads what the client sent and answers every complete request in it; observed:
    // the state window is open.
    // False when the socket had nothing to read.
    bool ReadRequests(TClient& client, bool observed);
    // arrived and readMs are read from the clock only while the state window is open.
    void HandleRequest(TClient& client, std::string_view request, bool observed, uint64_t arrived, uint64_t readMs);
    void Discard(TClient& client, std::string_view bytes);
    // The state window's handle when it is open, else 0.
    Win::HWND ObservingWindow() const;
    // Sends the answer, queueing what the socket does not take; 0, or the error number of
    // the failed send (taken at once: a report that follows may write a file).
    int Send(TClient& client, std::string_view answer);
    // Enables the client's notifiers for what it waits for now: reading unless stopped or
    // backed up, writing while answers wait.
    void Watch(TClient& client);
    void OnClientError(int fd, const char* event, int code);
    void CloseClient(int fd);
    void Report(int32_t code, const std::string& text);
    void ToStateWindow(TAGENTThreadDataState& state);
    void FillStatistics(TAGENTThreadDataState& state) const;

    MBusData::TEngineHost* FEngineHost;
    const MBusVars::TAGENTVariableList* FMap;
    const MBusExtend::TAdditionalDriverProc* FExtend;
    T_Errors::TBasicErrorClass* FErrors;
    MBusData::TMODBUS_TCP_Data FEngine;
    MBusVars::TVarBufferClass FPairs;
    int32_t FPort = 502;
    int32_t FFrameGapMs = MBusConf::kDefaultFrameGapMs;
    int32_t FMaxClients = MBusConf::kDefaultMaxClients;
    int32_t FIdleTimeoutMs = MBusConf::kDefaultIdleTimeoutMs;
    int FListener = -1;
    std::unique_ptr<QSocketNotifier> FListenNotifier;
    std::unique_ptr<QTimer> FAcceptPause;  // made at the first shortage
    bool FAcceptPaused = false;
    // A shortage already journalled: descriptors, the client bound.
    bool FAcceptFailReported = false;
    bool FClientLimitReported = false;
    std::unique_ptr<QTimer> FIdleTimer;  // runs while there are clients
    bool FDispatching = false;
    // Notifiers that woke inside a nested event loop, switched off until it returns: the
    // listener, and clients by descriptor and serial.
    bool FListenDeferred = false;
    std::vector<std::pair<int, uint32_t>> FDeferred;
    uint32_t FNextSerial = 0;  // tells a reused descriptor's clients apart
    std::string FAnswer;       // answer buffer, reused
    // By descriptor: an event finds its client without a tree walk.
    std::vector<std::unique_ptr<TClient>> FClients;
    int32_t FClientCount = 0;
    std::function<bool()> FStopped;
    std::function<Win::HWND()> FStateWindow;
};

}  // namespace MBusComm
