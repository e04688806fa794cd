#pragma once
// The three lists that carry data between the host and the memory block:
// the value buffer that hands changed tag values to the host window as a value block,
// the write command buffer that takes the host's writes and moves them into the block's
// command section in batches, and the dynamic tag list that remembers the value last sent
// of each dynamic tag (link-state and command-state tags named in device settings).
//
// The module thread drives all three; only AddCommands runs in the host's thread. The
// value buffer and the command buffer each guard themselves with a busy flag: an
// in-process flag with a mutex and a condition variable, so a waiter wakes as soon as
// the holder lets go, and every wait is bounded (BusyWaitMs).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/HostRecords.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/Intercom.h"
#include "drivers/master/DrvVariables.h"
#include "foundation/TArray.h"
#include "platform/win/Window.h"

namespace DrvBuffers {

using CoreRecords::TTagValueEntry;
using HostRecords::TTagValueBlock;

constexpr int32_t BufferCapacity = HostRecords::kValueBlockCapacity;
constexpr int32_t BufferChunk = 100;
// A busy flag is waited for at most this long; when it runs out the operation is not done.
constexpr uint32_t BusyWaitMs = 3000;
// A waiter that serves its thread's messages looks at them at least this often.
constexpr uint32_t MessageSliceMs = 5;
// An unchanged static value is sent again once this many seconds passed.
constexpr int64_t ResendSeconds = 600;
// More queued commands than this are dropped as a whole when new ones arrive.
constexpr int32_t QueuedCommandsMax = 10;

// The entry's time fields for now.
void StampNow(TTagValueEntry& entry);

// A busy flag of one process: taken at once or waited for with a bound, released by its
// holder, which wakes every waiter. Any thread may use it.
class TBusyFlag {
public:
    // Takes the flag when it is free; false at once otherwise.
    bool TryTake();
    // Takes the flag, waiting at most timeoutMs; false when it stayed held.
    bool Take(uint32_t timeoutMs);
    // As Take, serving the calling thread's pending messages between waits of at most
    // MessageSliceMs: another thread's SendMessage to this thread's windows is answered
    // while it waits.
    bool TakeServingMessages(uint32_t timeoutMs);
    // Waits at most timeoutMs for the flag to be free, without taking it.
    bool WaitFree(uint32_t timeoutMs) const;
    void Release();
    bool Held() const;
    // Threads waiting in Take or WaitFree now (diagnostics).
    int32_t Waiters() const;

private:
    bool WaitReleased(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs) const;

    mutable std::mutex FLock;
    mutable std::condition_variable FReleased;
    bool FHeld = false;
    mutable int32_t FWaiters = 0;
};

class TReceivedBuffer {
public:
    TReceivedBuffer(Win::HWND hostWindow, int32_t messageNumber, int32_t moduleId);

    bool Add(const TTagValueEntry& entry);
    // value as value and second value, stamped now; false when the busy flag stayed set.
    bool AddValue(int32_t tagId, float value);
    // An entry with its own second value, stamped now.
    bool AddPair(int32_t tagId, float value, float secondValue);
    bool MakeRoom();
    // SendMessage(host window, message, 2002, block); the host took it when it answers 2002.
    bool SendToHost();
    bool Flush();
    void Reset();
    // The change filter over the block's tag section.
    bool FilterStaticTags();
    // Notes the tag section's records as the module seeded them, before any server writes
    // them: the first value the server writes into a record is sent to the host even when
    // it equals the seed (the tags file's placeholder), so that the host hears the device.
    void NoteSeeds();

    int32_t Count() const { return FBlock->Count; }
    const TTagValueBlock& Block() const { return *FBlock; }
    // The flag that keeps the buffer to one user at a time.
    TBusyFlag& BusyFlag() { return FBusy; }

    Intercom::TIntercomInterface* Intercom = nullptr;
    DrvShared::TDriverErrorClass* Log = nullptr;

private:
    bool TakeBusy();
    void Report(int32_t code, const std::string& text);

    std::unique_ptr<TTagValueBlock> FBlock;
    // Per record: its seed's time stamp until the server's first value was sent, then 0.
    std::vector<double> FSeeds;
    Win::HWND FHostWindow;
    int32_t FMessageNumber;
    int32_t FModuleId;
    TBusyFlag FBusy;
};

// A queued write: the tag's physical address from the bound list and the host's entry.
struct TQueuedCommand {
    Intercom::TCommandEntry Entry;
    std::string Prefix;
    int32_t Time = 0;
    int32_t Date = 0;
};

class TCommandsBuffer {
public:
    enum class TAddResult { Queued, UnknownTag, Busy };

    // Takes the busy flag or answers Busy at once. entries come from the block's own
    // count field (at most 1204); a block or count of 0 queues nothing.
    TAddResult AddCommands(const TTagValueBlock* block, int32_t count, const DrvVariables::TDRVVariableList& tags);
    // Drops every queued command for the same tag id, then appends.
    void AddReplacing(const TQueuedCommand& command);
    // One batch into the command section: commands from the front of the queue that share
    // the first one's routing prefix and device address, at most 17. False when the
    // section is missing or not empty, the flag is held, or nothing was moved.
    bool MoveBatch(Intercom::TCommandsList& section);

    int32_t Count() const;
    bool Busy() const { return FBusy.Held(); }
    // The flag that serialises the host's AddCommands and the module thread's MoveBatch;
    // a writer that found it held waits on it (WaitFree) before trying again.
    TBusyFlag& BusyFlag() { return FBusy; }

private:
    mutable std::mutex FLock;
    std::deque<TQueuedCommand> FQueue;
    TBusyFlag FBusy;
};

struct TDynamicTag {
    std::string Name;  // upper case
    int32_t Id = 0;
    float Value = 0;
    double Time = 0;
};

class TDynamicTagList : public TArray::TSortedArray {
public:
    TDynamicTagList() = default;
    ~TDynamicTagList() override;
    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    const void* KeyOf(void* item) const override;
    TDynamicTag* Item(int32_t index) const { return static_cast<TDynamicTag*>(GetItem(index)); }

    // The dynamic section's names looked up in the project once; unknown names get id -100.
    void BindDynamicTags(Intercom::TDynemicVariablesList& section, DrvShared::TDriverErrorClass* log);
    // Values of bound dynamic tags that are new or moved by their dead band.
    bool SendChanged(Intercom::TDynemicVariablesList& section, TReceivedBuffer& buffer,
                     DrvShared::TDriverErrorClass* log);
    // The descriptor value of every bound dynamic tag.
    bool SendAll(Intercom::TDynemicVariablesList& section, TReceivedBuffer& buffer);
};

}  // namespace DrvBuffers
