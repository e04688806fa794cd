#pragma once
// The link's Modbus-TCP master towards one remote data agent: the requests of a poll
// cycle and of a write, the checks and decoding of the answers, the clock taken from
// the agent's status object 128, the supervision of the link, and the poll thread that
// does all network work over one short TCP connection per cycle or write.
//
// Timing: every connect, send, receive and ping is bounded by the settings' TimeOut, and a
// stop request ends any of these waits at once (within TcpClient::StopSliceMs), whatever
// the time-out: a peer that takes a request and never answers cannot hold the module's
// stop. A step cut short by the stop is no failure of the link: it is neither counted nor
// reported as one (a write cut short still says that it was not done or not confirmed). The
// poll interval is measured on the monotonic clock, so setting the local clock neither
// stalls nor rushes polling.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "kit/net/TcpClient.h"
#include "platform/format/DateTime.h"
#include "serverlink/KVTR_BaseClasses.h"
#include "serverlink/KVTR_Settings.h"

namespace KVTR_Communication {

using TBytes = std::vector<uint8_t>;
using KVTR_BaseClasses::TReceivedBuffer;
using KVTR_BaseClasses::TWriteCommand;

// Codes the link returns and reports (texts in the failure manager).
constexpr int32_t kErrConnect = -1;
constexpr int32_t kErrSend = -2;
constexpr int32_t kErrNoAnswer = -3;
constexpr int32_t kErrNothingSent = -4;
constexpr int32_t kErrDriver = -4;  // "Общая ошибка драйвера.": an exception in the poll thread
constexpr int32_t kErrMalformed = -5;
constexpr int32_t kErrUnit = -6;
constexpr int32_t kErrException = -7;
constexpr int32_t kErrFunction = -8;
constexpr int32_t kErrBadCommand = -13;
constexpr int32_t kErrLinkLost = -15;

// The poll thread's turn: it sleeps this long (or until asked to stop) between steps.
constexpr int kTurnMs = 10;
// The transaction id runs 1 .. kMaxTransactionId and starts again at 1.
constexpr uint16_t kMaxTransactionId = 32564;
// Window message that asks the open terminal window to copy the thread's state.
constexpr uint32_t kTerminalMessage = 1246;
// The remote clock is followed once it is this many whole seconds away.
constexpr int64_t kClockToleranceS = 10;

// What the poll thread's server object reaches of the module.
struct TLinkContext {
    KVTR_BaseClasses::TProjectVariableList* Map = nullptr;
    KVTR_BaseClasses::TKernelBuffer* Kernel = nullptr;
    KVTR_BaseClasses::TFailureManagerClass* Errors = nullptr;
    KVTR_BaseClasses::TCommandsBuffer* Commands = nullptr;
};

// One request and its answer.
struct TReqwestParams {
    int32_t Reserved0 = 0;
    int32_t Reserved1 = 1;
    int32_t TimeOut = 0;
    int32_t Count = 0;  // registers requested
    int32_t Start = 0;  // first register
    int32_t ReservedM1 = -1;
    TBytes Request;
    TBytes Answer;
    std::string Text;
};

// The agent's status object 128: "state|d-m-y h:n:s:ms|count".
struct TKernelStatusInfo {
    int32_t Size = 112;
    uint8_t KernelState = 0;
    std::string Time;
    int32_t TagCount = 0;
};

bool ParseServerStatus(const std::string& text, TKernelStatusInfo& info);
bool DecodeServerTime(const std::string& text, DateTime::TDateTime& value);
// Sets the local clock through the platform's replaceable clock function.
bool SetLocalClock(DateTime::TDateTime value);
bool EnableSystemTimePrivilege();

class TServer {
public:
    TServer();
    virtual ~TServer() = default;

    // Copies the settings only (not the link state, counters or context).
    virtual void Assign(const TServer& other);

    // The request of the poll cycle with this index; false (and empty) when the cycle is
    // complete.
    virtual bool BuildReadRequest(int32_t index, TReqwestParams& params, TBytes& request);
    virtual int32_t ParseReadResponse(int32_t sentLength, const TBytes& answer, TReceivedBuffer& received,
                                      TReqwestParams& params);
    // The write for request index 0 (function 6 or 16 by the tag's type); later indexes,
    // and a value that has no register form (NaN, infinite), give false and no request.
    virtual bool BuildWriteRequest(int32_t index, const TWriteCommand& command, TBytes& request,
                                   TReqwestParams& params);
    virtual bool BuildWrite32Request(int32_t index, const TWriteCommand& command, TBytes& request,
                                     TReqwestParams& params);
    virtual int32_t ParseWriteResponse(int32_t index, const TWriteCommand& command, TReceivedBuffer& received,
                                       TReqwestParams& params, const TBytes& answer);
    int32_t ParseWrite32Response(int32_t index, const TWriteCommand& command, TReceivedBuffer& received,
                                 TReqwestParams& params, const TBytes& answer);
    // data: everything of the answer after the function code. 0 or -5.
    virtual int32_t ProcessServerStatus(const TBytes& data);

    // After every answered request (true) and once per failed one (false).
    void UpdateLinkState(bool success);
    void SetLinkStateTag(bool linked);

    KVTR_Settings::TLinkSettings Settings;
    TLinkContext Context;

    bool Linked = false;
    int32_t FailureCount = 0;
    uint16_t TransactionId = 0;
    uint64_t LastPollTick = 0;  // monotonic ms of the start of the last poll cycle
    int32_t LinkTagId = -1;     // -1 not looked up yet, -100 look-up failed
    bool StatusRequested = false;
    int32_t ValuesInCycle = 0;
    uint8_t LastException = 0;

private:
    void AddMbapHead(TBytes& pdu);
    // Checks the MBAP head of an answer; 0 or -5.
    int32_t CheckFrame(const TBytes& answer);
};

// Formats bytes as "(01)(03)..." for the terminal.
std::string HexDump(const TBytes& bytes);

// stop ends the wait for the echo early (-1 then).
int PingHost(const std::string& address, int timeoutMs, const TcpClient::TStopCheck& stop = {});

class TTCPSocketConnection {
public:
    TTCPSocketConnection();
    virtual ~TTCPSocketConnection();

    // 0, or -1 (no ping answer, no connection within the time-out).
    virtual int32_t Connect();
    virtual int32_t Disconnect();
    // Bytes sent, or -2.
    virtual int32_t Send(const TBytes& request);
    // Reads one answer: until its MBAP length is complete, the peer closes or the
    // time-out runs out. An answer that arrives in one piece takes one read. Its length
    // (0 when nothing arrived), or -3.
    virtual int32_t Receive(TBytes& answer);

    std::string Address = "127.0.0.1";
    int32_t Port = 0;
    int32_t TimeOut = 3000;
    bool Icmp = false;
    KVTR_BaseClasses::TFailureManagerClass* Errors = nullptr;
    // Asked throughout every wait; when it answers true the wait ends and the step fails
    // without a report. Empty: never.
    TcpClient::TStopCheck Stop;

private:
    TcpClient::TTcpClient FClient;
};

// What the terminal window shows, copied from the poll thread.
struct TTerminalState {
    bool Linked = false;
    int32_t ResponseMs = 0;  // duration of the last cycle or write
    int32_t CycleMs = 0;     // between the previous poll and the start of the last one
    int32_t Values = 0;      // decoded in the last cycle
    std::vector<std::string> PollLines;
    std::vector<std::string> CommandLines;
};

class TDriverTread {
public:
    explicit TDriverTread(TLinkContext context);
    virtual ~TDriverTread();

    // Takes a copy of the driver's server settings; the first cycle comes one interval
    // from now. 0.
    virtual int32_t Setup(const TServer& server);
    virtual int32_t Start();
    // Asks the thread to end; a wait on the network ends at once, so the thread ends
    // promptly whatever the time-out. 0.
    virtual int32_t Stop();
    virtual int32_t Finish();
    // Waits for the thread's end (after Stop).
    void Join();

    virtual void PollCycle();
    // Writes one command. One that is not confirmed is journalled with its tag's name:
    // "Запись в тег NAME не выполнена." when it was refused (no connection, the request
    // not sent whole, an exception answer), "... не подтверждена." when the request went
    // out and no good answer came (the agent may still carry it out).
    virtual void WriteCommand(const TWriteCommand& command);

    TTerminalState TerminalState() const;
    const TServer& Server() const { return *FServer; }

protected:
    virtual std::unique_ptr<TTCPSocketConnection> CreateConnection();
    virtual std::unique_ptr<TServer> CreateServer();

private:
    // A terminal line as it was logged: a fixed text, followed by the hex dump of the
    // bytes for an exchanged telegram. The text is built only when a terminal asks for
    // it, so a cycle nobody watches formats nothing.
    struct TLogLine {
        const char* Text = "";
        bool Dump = false;
        TBytes Bytes;
    };
    // Lines of one cycle or write; the slots (and their byte buffers) are reused.
    struct TLog {
        std::vector<TLogLine> Lines;
        size_t Count = 0;
        std::vector<std::string> Format() const;
    };

    void Execute(std::stop_token stop);
    void Failure(int32_t code);
    // Journals an exception caught in the thread (what: nullptr for one that is not a
    // std::exception), once while the same one repeats.
    void ReportCaught(const char* where, const char* what);
    void ClearLog(TLog& log);
    void AddLine(TLog& log, const char* text);
    void AddExchange(TLog& log, const char* direction, const TBytes& bytes);
    void NotifyTerminal();

    TLinkContext FContext;
    std::unique_ptr<TTCPSocketConnection> FConnection;
    std::unique_ptr<TServer> FServer;
    TReceivedBuffer FReceived;
    TBytes FRequest;  // the request and the answer being exchanged, reused
    TBytes FAnswer;
    mutable std::mutex FStateLock;  // terminal lines and figures
    TLog FPollLines;
    TLog FCommandLines;
    int32_t FMsSincePoll = 0;
    int32_t FLastDuration = 0;
    int32_t FLastValues = 0;
    int32_t FCommandMarker = -1;
    std::stop_token FStop;
    std::string FLastCaught;
    std::jthread FThread;
};

// Poll threads whose loop runs now (module-wide).
int32_t RunningThreadCount();

// Where the poll thread finds the open terminal window (0 while none is open); the
// module installs the terminal unit's own answer. Without one no refresh is sent.
using TTerminalWindowFunction = uint32_t (*)();
void SetTerminalWindowFunction(TTerminalWindowFunction function);
uint32_t TerminalWindow();
// The poll thread of the running driver, for the terminal window; nullptr when none.
void SetCurrentThread(TDriverTread* thread);
// Copies the current poll thread's state; false when no poll thread exists.
bool GetTerminalState(TTerminalState& state);

}  // namespace KVTR_Communication
