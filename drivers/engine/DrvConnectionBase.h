#pragma once
// What the poll and command cycles use of a connection to a device, and the stop-aware
// wait every blocking step of the engine is made of. Part of the driver framework
// (namespace DrvShared). A connection belongs to one polling thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "drivers/engine/DrvProperties.h"
#include "platform/text/StringList.h"

namespace DrvShared {

// Stop requests

// The longest single step of a wait that a stop request must be able to cut short.
constexpr uint32_t StopPollMs = 20;

// Sleeps ms in steps of at most StopPollMs; false when stop (may be null: never) was
// set before the time was up.
bool SleepUnlessStopped(const std::atomic<bool>* stop, uint32_t ms);

// Connection to a device: the operations the poll and command cycles use.

class TKovaltrimaConnection {
public:
    explicit TKovaltrimaConnection(const TDevicePropertyList& properties) {}
    virtual ~TKovaltrimaConnection() = default;

    // The owning thread's stop request. Once it is set, every wait of the connection ends
    // within StopPollMs and answers as its time-out would. Null (the default): never.
    void SetStopRequest(const std::atomic<bool>* stop) { FStopRequest = stop; }
    const std::atomic<bool>* StopRequest() const { return FStopRequest; }
    bool StopRequested() const { return FStopRequest && FStopRequest->load(); }

    virtual void LogConnecting(TStringList* log) {}
    // True when the connection does not fit a device with these properties.
    virtual bool SettingsChanged(const TDevicePropertyList& properties) = 0;
    virtual bool CloseAfterCycle() { return true; }
    virtual bool CheckLink(TStringList* log) = 0;
    virtual bool Connect(TStringList* log) = 0;
    virtual bool Disconnect(TStringList* log) = 0;
    // Length of what arrived within timeoutMs (0: nothing).
    virtual int32_t Read(int32_t timeoutMs, std::string& data) = 0;
    // Bytes written, or a negative code.
    virtual int32_t Write(const std::string& data) = 0;
    virtual bool Connected() = 0;

private:
    const std::atomic<bool>* FStopRequest = nullptr;
};

}  // namespace DrvShared
