#pragma once
// The agent thread: owns the connection and hands the value buffer to the host window
// once resumed: as soon as a write request left values, at most every 5 ms, and not at
// all while nothing waits. Created suspended; the connection starts listening before the
// thread runs, so requests are answered (in the GUI thread) from Start on.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "agent/MBusBuffer.h"
#include "agent/MBusComm.h"
#include "agent/MBusConf.h"

namespace MBusThrd {

// The least time between two hand-overs (and before a refused block is tried again).
constexpr int kFlushPeriodMs = 5;

// Number of agent threads whose loop is running (module-wide).
int32_t GetRunningAgentThreads();

class TAgentThread {
public:
    // The connection and the buffer stay with the thread's owner until the thread is
    // freed; errors may be nullptr.
    TAgentThread(std::unique_ptr<MBusComm::TTCPConnection> connection, MBusBuffer::TReceivedBuffer* buffer,
                 T_Errors::TBasicErrorClass* errors);
    // Asks the loop to end and joins it; the caller first waits, serving messages, while
    // the loop may be inside a send to a window of its thread (Terminate, then
    // GetRunningAgentThreads() == 0).
    ~TAgentThread();

    // Copies the settings, sets the port, the frame gap and the client bounds and opens
    // the connection; a failure to listen is reported through the error object. 0.
    int32_t Start(const MBusConf::TAgentSettings& settings);
    // Starts the flush loop (once).
    void Resume();
    // Asks the loop to end.
    void Terminate();
    // Sets the closing flag and closes the connection.
    void Shutdown();

    MBusComm::TTCPConnection& Connection() { return *FConnection; }
    const MBusConf::TAgentSettings& Settings() const { return FSettings; }
    bool Running() const { return FRunning; }

private:
    void Execute(std::stop_token stop);

    std::unique_ptr<MBusComm::TTCPConnection> FConnection;
    MBusBuffer::TReceivedBuffer* FBuffer;
    T_Errors::TBasicErrorClass* FErrors;
    MBusConf::TAgentSettings FSettings;
    std::atomic<bool> FClosing{false};
    std::atomic<bool> FRunning{false};
    std::jthread FThread;
};

}  // namespace MBusThrd
