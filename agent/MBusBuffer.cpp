#include "agent/MBusBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/format/DateTime.h"
#include "platform/win/Window.h"

namespace MBusBuffer {

TReceivedBuffer::TReceivedBuffer(uint32_t hostWindow, int32_t message, int32_t driverId)
    : FHostWindow(hostWindow),
      FMessage(message),
      FDriverId(driverId),
      FBlock(std::make_unique<HostRecords::TTagValueBlock>()),
      FOut(std::make_unique<HostRecords::TTagValueBlock>())
{
    std::memset(FBlock.get(), 0, sizeof(HostRecords::TTagValueBlock));
    std::memset(FOut.get(), 0, sizeof(HostRecords::TTagValueBlock));
    FBlock->ModuleId = FDriverId;
    FOut->ModuleId = FDriverId;
}

bool TReceivedBuffer::Add(const CoreRecords::TTagValueEntry& entry)
{
    bool added = false;
    {
        std::lock_guard lock(FLock);
        if (FBlock->Count < kCapacity) {
            FBlock->Entries[FBlock->Count++] = entry;
            added = true;
        }
    }
    if (!added) {
        MakeRoom();
        std::lock_guard lock(FLock);
        if (FBlock->Count >= kCapacity)
            return false;
        FBlock->Entries[FBlock->Count++] = entry;
    }
    FChanged.notify_all();
    return true;
}

bool TReceivedBuffer::AddValue(int32_t tagId, float value)
{
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now());
    CoreRecords::TTagValueEntry entry{tagId, value, value, stamp.Time, stamp.Date};
    return Add(entry);
}

void TReceivedBuffer::AddFromVarBuffer(const MBusVars::TAGENTVariableList& map, MBusVars::TVarBufferClass& pairs)
{
    // The values of one write request are handed over together: the agent thread waits
    // until the last of them is in.
    struct TBatch {
        TReceivedBuffer& Buffer;
        explicit TBatch(TReceivedBuffer& buffer) : Buffer(buffer)
        {
            std::lock_guard lock(Buffer.FLock);
            ++Buffer.FBatch;
        }
        ~TBatch()
        {
            {
                std::lock_guard lock(Buffer.FLock);
                --Buffer.FBatch;
            }
            Buffer.FChanged.notify_all();
        }
    } batch(*this);
    for (const MBusVars::TVarPair& pair : pairs.Pairs)
        if (const MBusVars::TAGENTVariable* tag = map.FindByAddress(pair.Address))
            AddValue(tag->Id, pair.Value);
    pairs.Clear();
}

bool TReceivedBuffer::WaitForEntries(std::stop_token stop)
{
    std::unique_lock lock(FLock);
    return FChanged.wait(lock, stop, [this] { return FBlock->Count > 0 && FBatch == 0 && !FSending; });
}

void TReceivedBuffer::MakeRoom()
{
    bool send = false;
    {
        std::lock_guard lock(FLock);
        if (FBlock->Count < kCapacity)
            return;
        // A flush in flight holds older entries: sending these first would reorder them.
        if (!FSending && FHostWindow != 0 && FMessage > 0) {
            TakePendingLocked();
            send = true;
        }
    }
    if (send)
        SendOut();
    std::lock_guard lock(FLock);
    if (FBlock->Count >= kCapacity) {
        const int32_t keep = FBlock->Count - kDropCount;
        std::memmove(&FBlock->Entries[0], &FBlock->Entries[kDropCount], sizeof(CoreRecords::TTagValueEntry) * keep);
        FBlock->Count = keep;
    }
}

void TReceivedBuffer::Flush()
{
    {
        std::lock_guard lock(FLock);
        if (FSending || FBlock->Count == 0)
            return;
        if (FHostWindow == 0 || FMessage <= 0) {
            FBlock->Count = 0;
            FBlock->ModuleId = FDriverId;
            return;
        }
        TakePendingLocked();
    }
    SendOut();
}

void TReceivedBuffer::TakePendingLocked()
{
    std::memcpy(FOut->Entries, FBlock->Entries, sizeof(CoreRecords::TTagValueEntry) * FBlock->Count);
    FOut->Count = FBlock->Count;
    FOut->ModuleId = FDriverId;
    FBlock->Count = 0;
    FBlock->ModuleId = FDriverId;
    FSending = true;
}

bool TReceivedBuffer::SendOut()
{
    const Win::LRESULT answer =
        Win::SendMessage(FHostWindow, static_cast<Win::UINT>(FMessage), HostRecords::kValueBlockParam,
                         reinterpret_cast<Win::LPARAM>(FOut.get()));
    const bool taken = answer == HostRecords::kValueBlockParam;
    std::lock_guard lock(FLock);
    if (!taken) {
        // Back in front of what was added meanwhile; what does not fit is the oldest.
        const int32_t sent = FOut->Count;
        const int32_t added = FBlock->Count;
        const int32_t total = sent + added;
        int32_t drop = 0;
        while (total - drop > kCapacity)
            drop += kDropCount;
        drop = std::min(drop, total);
        std::vector<CoreRecords::TTagValueEntry> all;
        all.reserve(total);
        all.insert(all.end(), FOut->Entries, FOut->Entries + sent);
        all.insert(all.end(), FBlock->Entries, FBlock->Entries + added);
        std::copy(all.begin() + drop, all.end(), FBlock->Entries);
        FBlock->Count = total - drop;
    }
    FOut->Count = 0;
    FSending = false;
    // Entries added while this block was in flight, or refused ones, are due again.
    if (FBlock->Count > 0)
        FChanged.notify_all();
    return taken;
}

int32_t TReceivedBuffer::Count() const
{
    std::lock_guard lock(FLock);
    return FBlock->Count;
}

int32_t TReceivedBuffer::Held() const
{
    std::lock_guard lock(FLock);
    return FBlock->Count + (FSending ? FOut->Count : 0);
}

std::vector<CoreRecords::TTagValueEntry> TReceivedBuffer::Pending() const
{
    std::lock_guard lock(FLock);
    return {FBlock->Entries, FBlock->Entries + FBlock->Count};
}

}  // namespace MBusBuffer
