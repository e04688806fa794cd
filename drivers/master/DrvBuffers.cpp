#include "drivers/master/DrvBuffers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/VLApi.h"
#include "platform/format/DateTime.h"
#include "platform/text/FixedText.h"
#include "platform/time/Clock.h"

namespace DrvBuffers {

// ---------------------------------------------------------------------------------------
// Busy flag

bool TBusyFlag::TryTake()
{
    std::lock_guard lock(FLock);
    if (FHeld)
        return false;
    FHeld = true;
    return true;
}

bool TBusyFlag::WaitReleased(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs) const
{
    ++FWaiters;
    const bool released = FReleased.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !FHeld; });
    --FWaiters;
    return released;
}

bool TBusyFlag::Take(uint32_t timeoutMs)
{
    std::unique_lock lock(FLock);
    if (!WaitReleased(lock, timeoutMs))
        return false;
    FHeld = true;
    return true;
}

bool TBusyFlag::TakeServingMessages(uint32_t timeoutMs)
{
    // A holder may be inside a SendMessage to this thread's windows, waiting for this
    // thread to answer: the wait is cut into slices and the messages served between them.
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        const uint64_t spent = Clock::TickCount64() - start;
        const uint64_t left = spent < timeoutMs ? timeoutMs - spent : 0;
        if (Take(uint32_t(std::min<uint64_t>(left, MessageSliceMs))))
            return true;
        if (left <= MessageSliceMs)
            return false;
        Win::ProcessMessages();
    }
}

bool TBusyFlag::WaitFree(uint32_t timeoutMs) const
{
    std::unique_lock lock(FLock);
    return WaitReleased(lock, timeoutMs);
}

void TBusyFlag::Release()
{
    {
        std::lock_guard lock(FLock);
        FHeld = false;
    }
    FReleased.notify_all();
}

bool TBusyFlag::Held() const
{
    std::lock_guard lock(FLock);
    return FHeld;
}

int32_t TBusyFlag::Waiters() const
{
    std::lock_guard lock(FLock);
    return FWaiters;
}

void StampNow(TTagValueEntry& entry)
{
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now());
    entry.Time = stamp.Time;
    entry.Date = stamp.Date;
}

// ---------------------------------------------------------------------------------------
// Value buffer

TReceivedBuffer::TReceivedBuffer(Win::HWND hostWindow, int32_t messageNumber, int32_t moduleId)
    : FBlock(std::make_unique<TTagValueBlock>()),
      FHostWindow(hostWindow),
      FMessageNumber(messageNumber),
      FModuleId(moduleId)
{
    std::memset(FBlock.get(), 0, sizeof(TTagValueBlock));
    Reset();
}

void TReceivedBuffer::Report(int32_t code, const std::string& text)
{
    if (Log)
        Log->ReportText(code, text);
}

bool TReceivedBuffer::TakeBusy()
{
    return FBusy.TakeServingMessages(BusyWaitMs);
}

void TReceivedBuffer::Reset()
{
    FBlock->ModuleId = FModuleId;
    FBlock->Count = 0;
}

bool TReceivedBuffer::Add(const TTagValueEntry& entry)
{
    if (FBlock->Count >= BufferCapacity)
        MakeRoom();
    if (FBlock->Count >= BufferCapacity)
        return false;
    FBlock->Entries[FBlock->Count++] = entry;
    return true;
}

bool TReceivedBuffer::AddPair(int32_t tagId, float value, float secondValue)
{
    if (!TakeBusy())
        return false;
    bool result = false;
    try {
        TTagValueEntry entry{};
        entry.Id = tagId;
        entry.Value = value;
        entry.OldValue = secondValue;
        StampNow(entry);
        result = Add(entry);
    } catch (...) {
        result = false;
    }
    FBusy.Release();
    return result;
}

bool TReceivedBuffer::AddValue(int32_t tagId, float value)
{
    return AddPair(tagId, value, value);
}

bool TReceivedBuffer::MakeRoom()
{
    Report(0, "Critical section proc");
    if (SendToHost())
        return true;
    if (BufferChunk < BufferCapacity) {
        std::memmove(&FBlock->Entries[0], &FBlock->Entries[BufferChunk],
                     sizeof(TTagValueEntry) * size_t(FBlock->Count - BufferChunk));
        FBlock->Count -= BufferChunk;
    } else {
        Report(0, "Buffer overflow");
        Reset();
    }
    return true;
}

bool TReceivedBuffer::SendToHost()
{
    if (FHostWindow == 0 || FMessageNumber <= 0)
        return false;
    const Win::LRESULT answer =
        Win::SendMessage(FHostWindow, Win::UINT(FMessageNumber), Win::WPARAM(HostRecords::kValueBlockParam),
                         reinterpret_cast<Win::LPARAM>(FBlock.get()));
    if (answer != HostRecords::kValueBlockParam)
        return false;
    Reset();
    return true;
}

bool TReceivedBuffer::Flush()
{
    if (!TakeBusy())
        return false;
    bool result = true;
    try {
        if (FHostWindow == 0 || FMessageNumber == 0) {
            Report(0, "Invalid message ID or HostWindow");
            Reset();
        } else if (FBlock->Count != 0 && !SendToHost()) {
            result = false;
        }
    } catch (...) {
        result = false;
    }
    FBusy.Release();
    return result;
}

bool TReceivedBuffer::FilterStaticTags()
{
    if (!Intercom)
        return true;
    Intercom::TDMLVariablesList& tags = Intercom->Tags;
    const int32_t count = tags.Count();
    for (int32_t i = 0; i < count; ++i) {
        Intercom::TTagRecord record;
        if (!tags.ReadRecord(i, record))
            continue;
        // NaN is what a write given up on a tag that had no value yet leaves: nothing to send.
        if (!std::isfinite(record.Value))
            continue;
        const float difference = std::fabs(record.Value - record.SentValue);
        const float deadBand = record.Info.DeadBand;
        const double elapsed = (Intercom::Now() - record.Time) * 86400.0;
        const bool moved = difference >= deadBand && difference > 0;
        // Each poll renews the record's stamp, so a first value equal to the seed would
        // never be sent by the two rules above: the server's first write goes as it is.
        const bool first = size_t(i) < FSeeds.size() && FSeeds[size_t(i)] != 0 && record.Time != FSeeds[size_t(i)];
        if (!moved && !first && std::floor(elapsed) < double(ResendSeconds))
            continue;
        if (size_t(i) < FSeeds.size())
            FSeeds[size_t(i)] = 0;
        if (!AddValue(record.Info.Id, record.Value))
            Report(-26, "DLM::Ошибка доступа к внутреннему буферу драйвера.");
        record.SentValue = record.Value;
        if (!tags.WriteBack(i, record))
            Report(-27, "DLM::Ошибка доступа к разделяемым данным драйвера.");
    }
    return true;
}

void TReceivedBuffer::NoteSeeds()
{
    FSeeds.clear();
    if (!Intercom)
        return;
    const int32_t count = Intercom->Tags.Count();
    for (int32_t i = 0; i < count; ++i) {
        Intercom::TTagRecord record;
        FSeeds.push_back(Intercom->Tags.ReadRecord(i, record) ? record.Time : 0);
    }
}

// ---------------------------------------------------------------------------------------
// Write command buffer

int32_t TCommandsBuffer::Count() const
{
    std::lock_guard lock(FLock);
    return int32_t(FQueue.size());
}

void TCommandsBuffer::AddReplacing(const TQueuedCommand& command)
{
    std::lock_guard lock(FLock);
    std::erase_if(FQueue, [&](const TQueuedCommand& c) { return c.Entry.TagId == command.Entry.TagId; });
    FQueue.push_back(command);
}

TCommandsBuffer::TAddResult TCommandsBuffer::AddCommands(const TTagValueBlock* block, int32_t count,
                                                         const DrvVariables::TDRVVariableList& tags)
{
    if (!FBusy.TryTake())
        return TAddResult::Busy;
    TAddResult result = TAddResult::Queued;
    try {
        {
            std::lock_guard lock(FLock);
            if (int32_t(FQueue.size()) > QueuedCommandsMax)
                FQueue.clear();
        }
        if (block && count != 0) {
            const int32_t entries = block->Count;
            if (entries < 0 || entries > HostRecords::kValueBlockCapacity) {
                result = TAddResult::UnknownTag;
            } else {
                for (int32_t i = 0; i < entries; ++i) {
                    const TTagValueEntry& entry = block->Entries[i];
                    const DrvVariables::TDrvVariable* tag = tags.FindById(entry.Id);
                    if (!tag) {
                        result = TAddResult::UnknownTag;
                        continue;
                    }
                    TQueuedCommand command{};
                    std::memset(&command.Entry, 0, sizeof command.Entry);
                    command.Entry.TagId = tag->Id;
                    FixedText::WriteShort(command.Entry.Prefix, tag->Prefix);
                    command.Entry.DeviceAddress = tag->DeviceAddress;
                    command.Entry.TagAddress = tag->TagAddress;
                    FixedText::WriteShort(command.Entry.StrAddress, tag->StrAddress);
                    command.Entry.Value = entry.Value;
                    command.Entry.OldValue = entry.OldValue;
                    command.Prefix = tag->Prefix;
                    command.Time = entry.Time;
                    command.Date = entry.Date;
                    AddReplacing(command);
                }
            }
        }
    } catch (...) {
        result = TAddResult::UnknownTag;
    }
    FBusy.Release();
    return result;
}

bool TCommandsBuffer::MoveBatch(Intercom::TCommandsList& section)
{
    if (!section.Section() || section.State() != Intercom::BatchEmpty || section.Count() != 0)
        return false;
    if (!FBusy.TryTake())
        return false;
    std::string prefix;
    int32_t deviceAddress = -1;
    int32_t moved = 0;
    {
        std::lock_guard lock(FLock);
        while (!FQueue.empty()) {
            const TQueuedCommand& command = FQueue.front();
            // A batch goes to one device: one routing prefix and one device address.
            if (moved == 0) {
                prefix = command.Prefix;
                deviceAddress = command.Entry.DeviceAddress;
            } else if (command.Prefix != prefix || command.Entry.DeviceAddress != deviceAddress) {
                break;
            }
            if (!section.Add(command.Entry))
                break;
            FQueue.pop_front();
            ++moved;
            if (section.Count() > Intercom::CommandEntryCount - 1)
                break;
        }
    }
    FBusy.Release();
    if (moved == 0) {
        section.Reset();
        return false;
    }
    section.SetPrefix(prefix);
    return true;
}

// ---------------------------------------------------------------------------------------
// Dynamic tags

TDynamicTagList::~TDynamicTagList()
{
    FreeAll();
}

void TDynamicTagList::FreeItem(void* item)
{
    delete static_cast<TDynamicTag*>(item);
}

int32_t TDynamicTagList::Compare(const void* key1, const void* key2) const
{
    return std::strcmp(static_cast<const std::string*>(key1)->c_str(), static_cast<const std::string*>(key2)->c_str());
}

const void* TDynamicTagList::KeyOf(void* item) const
{
    return &static_cast<TDynamicTag*>(item)->Name;
}

void TDynamicTagList::BindDynamicTags(Intercom::TDynemicVariablesList& section, DrvShared::TDriverErrorClass* log)
{
    auto report = [log](int32_t code, const std::string& text) {
        if (log)
            log->ReportText(code, text);
    };
    const int32_t count = section.Count();
    for (int32_t i = 0; i < count; ++i) {
        Intercom::TDynamicEntry entry;
        if (!section.Read(i, entry)) {
            report(0, "Dynamic tag not found.");
            continue;
        }
        const std::string name = Intercom::TDynemicVariablesList::EntryName(entry);
        if (entry.Info.Id != -1 || name.empty())
            continue;
        try {
            std::string name1251(256, '\0');
            FixedText::WriteZ(name1251.data(), name1251.size(), name);
            int32_t reserved = 0;
            if (VLGetVariableInfoByName(name1251.c_str(), &reserved, &entry.Info) == 0) {
                if (!section.WriteEntry(i, entry))
                    report(0, "Dynamic SetVariableInfo: Internal error.");
            } else {
                entry.Info.Id = -100;
                section.WriteEntry(i, entry);
                report(0, "Динамический тег " + name + " не описан в базе Kovaltrima.");
            }
        } catch (const std::exception& error) {
            report(-1, "DLM::TagName=" + name + " " + error.what());
        }
    }
}

bool TDynamicTagList::SendChanged(Intercom::TDynemicVariablesList& section, TReceivedBuffer& buffer,
                                  DrvShared::TDriverErrorClass* log)
{
    bool result = true;
    const int32_t count = section.Count();
    for (int32_t i = 0; i < count; ++i) {
        Intercom::TDynamicEntry entry;
        if (!section.Read(i, entry)) {
            if (log)
                log->ReportText(0, "Dynamic tag not found.");
            continue;
        }
        if (entry.Info.Id < 0)
            continue;
        std::string name = Intercom::TDynemicVariablesList::EntryName(entry);
        int32_t at = 0;
        if (!Search(&name, at)) {
            InsertAt(at, new TDynamicTag{name, entry.Info.Id, entry.Value, entry.Time});
            result = buffer.AddValue(entry.Info.Id, entry.Value) && result;
            continue;
        }
        TDynamicTag* item = Item(at);
        const float difference = std::fabs(entry.Value - item->Value);
        if (difference >= entry.Info.DeadBand && difference > 0) {
            result = buffer.AddValue(entry.Info.Id, entry.Value) && result;
            item->Value = entry.Value;
            item->Time = entry.Time;
        }
    }
    return result;
}

bool TDynamicTagList::SendAll(Intercom::TDynemicVariablesList& section, TReceivedBuffer& buffer)
{
    bool result = true;
    const int32_t count = section.Count();
    for (int32_t i = 0; i < count; ++i) {
        Intercom::TDynamicEntry entry;
        if (!section.Read(i, entry) || entry.Info.Id < 0)
            continue;
        result = buffer.AddValue(entry.Info.Id, entry.Info.Value) && result;
    }
    return result;
}

}  // namespace DrvBuffers
