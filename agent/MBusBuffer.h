#pragma once
// The agent's value buffer: tag values written by Modbus clients wait here until the
// agent thread hands them to the host window (SendMessage, wParam 2002) every 5 ms.
//
// Two threads meet here: the GUI thread adds (socket events) and the agent thread
// flushes. The pending block is guarded by a short lock; a flush moves the pending
// entries into a second block under the lock and sends that one without it, so an add
// never waits for the host and no entry is lost or sent twice. When the host refuses a
// flushed block its entries go back in front of those added meanwhile. The agent thread
// sleeps in WaitForEntries until there is something to hand over.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>

#include "agent/MBusVars.h"
#include "core/HostRecords.h"

namespace MBusBuffer {

constexpr int32_t kCapacity = HostRecords::kValueBlockCapacity;
// Oldest entries dropped when the block is full and the host does not take it.
constexpr int32_t kDropCount = 100;

class TReceivedBuffer {
public:
    // A host window of 0 or a message number of 0 or less: flushes discard the values.
    TReceivedBuffer(uint32_t hostWindow, int32_t message, int32_t driverId);
    TReceivedBuffer(const TReceivedBuffer&) = delete;
    TReceivedBuffer& operator=(const TReceivedBuffer&) = delete;

    // GUI thread. Full block: MakeRoom first; false when it is still full.
    bool Add(const CoreRecords::TTagValueEntry& entry);
    // An entry (tag id, value, value, now).
    bool AddValue(int32_t tagId, float value);
    // Each pair whose address starts a tag of the map becomes an entry of that tag, in
    // order; the others are dropped. The pairs are removed.
    void AddFromVarBuffer(const MBusVars::TAGENTVariableList& map, MBusVars::TVarBufferClass& pairs);
    // Hands the pending block to the host when no flush is in flight; when the host does
    // not take it, the 100 oldest entries are dropped.
    void MakeRoom();

    // Agent thread: sends the pending entries; refused ones stay for the next try.
    // Without host window or message number the entries are discarded.
    void Flush();
    // Agent thread: sleeps until entries are pending, no write request is still adding
    // its values and no hand-over is in flight; false when stop was requested first.
    bool WaitForEntries(std::stop_token stop);

    // Entries pending; Held() adds those of a flush in flight.
    int32_t Count() const;
    int32_t Held() const;
    // A copy of the pending entries, oldest first (diagnostics and tests).
    std::vector<CoreRecords::TTagValueEntry> Pending() const;

private:
    // Moves the pending entries into FOut (lock held by the caller).
    void TakePendingLocked();
    // Sends FOut; true when the host took it. On refusal its entries go back in front.
    bool SendOut();

    const uint32_t FHostWindow;
    const int32_t FMessage;
    const int32_t FDriverId;
    mutable std::mutex FLock;
    std::unique_ptr<HostRecords::TTagValueBlock> FBlock;  // pending, guarded by FLock
    std::unique_ptr<HostRecords::TTagValueBlock> FOut;    // in flight, owned by the sender
    bool FSending = false;                                // guarded by FLock
    int32_t FBatch = 0;                                   // AddFromVarBuffer calls under way, guarded by FLock
    std::condition_variable_any FChanged;
};

}  // namespace MBusBuffer
