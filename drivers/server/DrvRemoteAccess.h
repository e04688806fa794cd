#pragma once
// The remote-access channel of the device server: a TCP server that serves one client at
// a time. A client sends one request (a fixed 311-byte header and a body); the request is
// either handed to the addressed device, whose polling thread is paused meanwhile, or it
// is a text query ("ZPX") about the driver. The reply is the request's header with the
// result fields changed, followed by a body.
//
// Only drivers that declare remote access and whose configuration enables it switch the
// channel on; the server window binds, activates and deactivates it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvThreads.h"
#include "kit/net/TcpClient.h"

namespace DrvRemoteAccess {

constexpr int32_t HeaderSize = 311;
// Request code of a text query.
constexpr int32_t TextQueryCode = 1;
// Results in replies.
constexpr int32_t ResultDone = 0;
constexpr int32_t ResultError = -1;
constexpr int32_t ResultBusy = -2;
constexpr int32_t ErrorInvalidZpx = -3;
// ReadRemoteRequest's answers besides a length.
constexpr int32_t ReadRefused = -100;
constexpr int32_t ReadFailed = -101;
// How long a request may take to arrive, and how long a served client's connection stays
// open after its reply.
constexpr int32_t ReceiveTimeoutMs = 5000;
constexpr int32_t LingerMs = 3000;
constexpr uint16_t DefaultPort = 6024;

#pragma pack(push, 1)
// Little-endian on the wire, as the machine stores it.
struct TRemoteRequestHeader {
    int32_t Size;       // always 311
    char Signature[2];  // "KV"
    uint8_t Unused1[4];
    uint8_t Domain[256];  // routing prefix of the addressed device, length-prefixed
    int32_t DeviceAddress;
    int32_t RequestCode;
    int32_t Result;
    int32_t ErrorCode;
    uint8_t Unused2[4];
    uint8_t ReplyFlag;
    uint8_t Unused3[8];
    double Time;
    int32_t BodyLength;
    uint8_t Unused4[4];
};
#pragma pack(pop)
static_assert(sizeof(TRemoteRequestHeader) == 311);
static_assert(offsetof(TRemoteRequestHeader, Signature) == 4);
static_assert(offsetof(TRemoteRequestHeader, Domain) == 10);
static_assert(offsetof(TRemoteRequestHeader, DeviceAddress) == 266);
static_assert(offsetof(TRemoteRequestHeader, RequestCode) == 270);
static_assert(offsetof(TRemoteRequestHeader, Result) == 274);
static_assert(offsetof(TRemoteRequestHeader, ErrorCode) == 278);
static_assert(offsetof(TRemoteRequestHeader, ReplyFlag) == 286);
static_assert(offsetof(TRemoteRequestHeader, Time) == 295);
static_assert(offsetof(TRemoteRequestHeader, BodyLength) == 303);

// Size 311, the signature and a body length that is not negative.
bool HeaderValid(const TRemoteRequestHeader& header);
std::string DomainOf(const TRemoteRequestHeader& header);

// One accepted connection with the bytes received beyond the last complete request.
// Writes never raise SIGPIPE; each wait for room is bounded by ReceiveTimeoutMs.
class TRemotePeer {
public:
    explicit TRemotePeer(int socket);
    ~TRemotePeer();
    TRemotePeer(const TRemotePeer&) = delete;
    TRemotePeer& operator=(const TRemotePeer&) = delete;

    bool Connected() const;
    // Waits at most waitMs for data and appends what arrived; bytes appended, 0 when
    // nothing came (or the peer closed), -1 on a read error.
    int32_t ReadAvailable(int32_t waitMs, std::string& data);
    // All bytes or false; each wait for room is bounded.
    bool Write(const std::string& data);
    // Closes the connection; any waiting read returns.
    void Disconnect();
    // Wakes reads and writes without closing the descriptor (from another thread).
    void Shutdown();

    std::string PeerAddress;
    uint16_t PeerPort = 0;
    std::string LocalAddress;
    uint16_t LocalPort = 0;
    // The per-connection receive buffer.
    std::string Buffer;

private:
    // The accepted socket; reads and writes are the kit's bounded client's.
    TcpClient::TTcpClient FClient;
};

// One complete request into stream; its length, or ReadRefused (closed connection, bad
// size field, signature or body length) or ReadFailed (time-out or read error).
int32_t ReadRemoteRequest(TRemotePeer& peer, int32_t timeoutMs, std::string& stream, TRemoteRequestHeader& header);
// Reads with the 5000 ms time-out; error is empty on success.
void ReceiveRemoteRequest(TRemotePeer& peer, std::string& stream, TRemoteRequestHeader& header, std::string& error);
// Sets the body length and writes header and body; error is empty on success. The body
// is bytes as they go on the wire.
void SendRemoteReply(TRemotePeer& peer, TRemoteRequestHeader& header, const std::string* body, std::string& error);

// The remote-access log; lines are appended by the serving peer and read by the window.
class TRemoteLog {
public:
    void Add(const std::string& line);
    void Clear();
    int32_t Count() const;
    std::vector<std::string> Lines() const;
    // The lines, CR LF after each.
    std::string Text() const;

private:
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

// Pauses (lock) or releases the thread of the device with that routing prefix and
// address; address 0 means every thread's first device under the prefix "KOVALTRIMA".
bool LockDevice(DrvThreads::TThreadsList& threads, const std::string& domain, int32_t address, bool lock);
// A request addressed to a device goes to that device; any other is a text query.
void ExecuteRemoteRequest(DrvThreads::TThreadsList& threads, DrvShared::TDriver& driver, TRemotePeer& peer,
                          TRemoteRequestHeader& header, std::string& text, TRemoteLog& log, const std::string& stream);
void ExecuteTextQuery(DrvShared::TDriver& driver, TRemotePeer& peer, TRemoteRequestHeader& header, std::string& text,
                      TRemoteLog& log, const std::string& stream);
// The reply lines of a ZPX body (already trimmed), or false when it is no ZPX element.
bool AnswerZpx(const std::string& body, const std::string& serviceName, std::vector<std::string>& lines);

class TRemoteAccessServer {
public:
    explicit TRemoteAccessServer(DrvShared::TDriver& driver);
    ~TRemoteAccessServer();
    TRemoteAccessServer(const TRemoteAccessServer&) = delete;
    TRemoteAccessServer& operator=(const TRemoteAccessServer&) = delete;

    void Bind(const std::string& address, uint16_t port);
    // Listens on the bound address; throws std::runtime_error when it cannot.
    void Activate();
    // Stops listening and ends every connection; waits for the peer threads, serving the
    // calling thread's window messages meanwhile.
    void Deactivate();
    bool Active() const { return FListen >= 0; }
    // The port actually listened on (the bound one, or the one the system chose for 0).
    uint16_t Port() const { return FPort; }

    // The threads whose devices requests reach; set before activating.
    void SetThreads(DrvThreads::TThreadsList* threads) { FThreads = threads; }
    bool Serving() const { return FServing; }
    TRemoteLog& Log() { return FLog; }

private:
    struct TPeerThread {
        std::shared_ptr<TRemotePeer> Peer;
        std::atomic<bool> Finished{false};
        std::jthread Thread;
    };

    void Listen(std::stop_token token);
    void Serve(TPeerThread& slot, std::stop_token token);
    void ServeBusy(TRemotePeer& peer);
    void ServeClient(TRemotePeer& peer, std::stop_token token);
    void ReapFinished();

    DrvShared::TDriver& FDriver;
    DrvThreads::TThreadsList* FThreads = nullptr;
    std::string FAddress = "0.0.0.0";
    uint16_t FBindPort = DefaultPort;
    uint16_t FPort = 0;
    int FListen = -1;
    std::atomic<bool> FServing{false};
    TRemoteLog FLog;
    std::mutex FPeersLock;
    std::list<std::unique_ptr<TPeerThread>> FPeers;
    std::jthread FListener;
};

}  // namespace DrvRemoteAccess
