/*
 * Lays typed views over one shared memory block through which two processes exchange tag values,
 * errors, commands and terminal text. TIntercomInterface creates or opens the block, works out
 * from the tag count where the sections begin, and attaches one view to each. A view that is not
 * attached reads as empty and refuses writes. Single fields cross through acquire loads and
 * release stores, the error list and the terminal text are also held under a busy byte, and
 * command batches are announced by a state byte and a futex on the word around it. Entries are
 * appended body first and count last, so a reader that goes by the count finds them filled in.
 */
#include "drivers/engine/Intercom.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "platform/ipc/ProcessId.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"
#include "platform/time/LocalClock.h"
#include "platform/win/Window.h"

namespace Intercom {

namespace {

// Without vectored futex waits, the longest an own wake-up may go unseen.
constexpr uint32_t OwnWakeStepMs = 10;

void WriteSignature(TSignature& signature)
{
    // The first byte is the length of the ten characters that follow; no terminating zero is
    // written.
    signature.Bytes[0] = 10;
    std::memcpy(signature.Bytes + 1, "Kovaltrima", 10);
}

// Integers and Doubles of the block are written by one side and read by the other while
// both run; relaxed atomic access on the mapped field keeps each read whole.
template <typename T>
T Load(const T& field)
{
    // The const_cast is there because atomic_ref takes a non-const object; nothing is written. The
    // acquire load pairs with the release in Store: whoever sees a new count also sees what was
    // stored before it.
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}

template <typename T>
void Store(T& field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

// The packed layout leaves 4- and 8-byte fields at any offset; atomic_ref needs them
// aligned, so fields that may not be are copied under a plain memcpy instead. A field is
// reached by its address only: a reference to a misaligned field is itself undefined.
template <typename T>
T LoadAt(const void* at)
{
    // The test is on the actual address: a 4-byte field at address 1002 leaves a remainder of 2
    // and is copied by memcpy, one at 1004 is loaded atomically.
    if (reinterpret_cast<uintptr_t>(at) % alignof(T) == 0)
        return Load(*static_cast<const T*>(at));
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <typename T>
void StoreAt(void* at, T value)
{
    if (reinterpret_cast<uintptr_t>(at) % alignof(T) == 0)
        Store(*static_cast<T*>(at), value);
    else
        std::memcpy(at, &value, sizeof(T));
}

// Both macros pass on the field's address, so no reference is bound to a packed member. The type
// comes from the field's declaration, and StoreField converts the value to it; the width written
// is that of the field, not of the argument.
#define LoadField(field) LoadAt<std::remove_cvref_t<decltype(field)>>(static_cast<const void*>(&(field)))
#define StoreField(field, value) StoreAt<std::remove_cvref_t<decltype(field)>>(static_cast<void*>(&(field)), (value))

// 65535 is the last counter value; the next one is 0.
int32_t NextCounter(int32_t counter)
{
    // A negative counter is taken as 0, so -5 gives 1, 41 gives 42 and 65535 gives 0.
    if (counter < 0)
        counter = 0;
    ++counter;
    return counter > 65535 ? 0 : counter;
}

std::string UpperTrim(const std::string& text)
{
    return StrUtils::AnsiUpperCase(StrUtils::Trim(text));
}

// Holds a busy byte for one scope. Acquiring can time out, so callers must ask Taken() before they
// touch the section. FTaken also keeps a guard that timed out from clearing a flag that someone
// else holds.
class TBusyGuard {
public:
    explicit TBusyGuard(uint8_t& busy) : FBusy(busy), FTaken(AcquireBusy(busy)) {}
    ~TBusyGuard()
    {
        if (FTaken)
            ReleaseBusy(FBusy);
    }
    bool Taken() const { return FTaken; }

private:
    uint8_t& FBusy;
    bool FTaken;
};

}  // namespace

// Turns the byte from 0 to 1 by compare-and-exchange, which works between processes because the
// byte lies in the shared mapping. It tries at least once, then polls until BusyWaitMs has passed.
// The flag does not record its holder: a thread that already has it and asks again waits the full
// time and gets false.
bool AcquireBusy(uint8_t& busy)
{
    std::atomic_ref<uint8_t> flag(busy);
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        // Set anew in each round, because a failed exchange writes the value it found into
        // expected. Left at 1, the next exchange would match the holder's 1 and take the flag away
        // from it.
        uint8_t expected = 0;
        if (flag.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            return true;
        if (Clock::TickCount64() - start >= BusyWaitMs)
            return false;
        Clock::Sleep(BusyPollMs);
    }
}

void ReleaseBusy(uint8_t& busy)
{
    // The release order makes all writes done under the flag visible to the next one that acquires
    // it. Ownership is not checked, so call it after a successful AcquireBusy and at no other
    // time.
    std::atomic_ref<uint8_t>(busy).store(0, std::memory_order_release);
}

double Now()
{
    return LocalClock::GetLocalTime();
}

// ---------------------------------------------------------------------------------------

void TKovaltrimaInfo::Initialise()
{
    if (!FSection)
        return;
    std::memset(FSection, 0, sizeof(*FSection));
    WriteSignature(FSection->Signature);
}

std::string TKovaltrimaInfo::DisplayName() const
{
    return FSection ? FixedText::ReadShort(FSection->DisplayName) : std::string();
}

void TKovaltrimaInfo::SetDisplayName(const std::string& text)
{
    if (FSection)
        FixedText::WriteShort(FSection->DisplayName, text);
}

uint8_t TKovaltrimaInfo::State() const
{
    // A single byte is aligned at any address, so Load serves here without the alignment test of
    // LoadField.
    return FSection ? Load(FSection->State) : 0;
}

void TKovaltrimaInfo::SetState(uint8_t state)
{
    if (FSection)
        Store(FSection->State, state);
}

std::string TKovaltrimaInfo::Prefixes() const
{
    return FSection ? FixedText::ReadShort(FSection->Prefixes) : std::string();
}

void TKovaltrimaInfo::SetPrefixes(const std::string& text)
{
    if (FSection)
        FixedText::WriteShort(FSection->Prefixes, text);
}

int32_t TKovaltrimaInfo::Heartbeat() const
{
    return FSection ? LoadField(FSection->Heartbeat) : 0;
}

void TKovaltrimaInfo::SetHeartbeat(int32_t value)
{
    if (FSection)
        StoreField(FSection->Heartbeat, value);
}

uint32_t TKovaltrimaInfo::HostWindow() const
{
    return FSection ? LoadField(FSection->HostWindow) : 0;
}

void TKovaltrimaInfo::SetHostWindow(uint32_t handle)
{
    if (FSection)
        StoreField(FSection->HostWindow, handle);
}

// ---------------------------------------------------------------------------------------

void TServerData::Initialise()
{
    if (!FSection)
        return;
    std::memset(FSection, 0, sizeof(*FSection));
    WriteSignature(FSection->Signature);
}

int32_t TServerData::ProcessId() const
{
    return FSection ? LoadField(Slot0()->ProcessId) : 0;
}

void TServerData::SetProcessId(int32_t pid)
{
    if (FSection)
        StoreField(Slot0()->ProcessId, pid);
}

uint32_t TServerData::Window() const
{
    return FSection ? LoadField(Slot0()->Window) : 0;
}

void TServerData::SetWindow(uint32_t handle)
{
    if (FSection)
        StoreField(Slot0()->Window, handle);
}

int32_t TServerData::Heartbeat() const
{
    return FSection ? LoadField(Slot0()->Heartbeat) : 0;
}

void TServerData::SetHeartbeat(int32_t value)
{
    if (FSection)
        StoreField(Slot0()->Heartbeat, value);
}

// Counts 0..65535 and then starts again at 0. The read and the store are separate steps, so one
// thread must own the heartbeat; two advancing it together could count one beat instead of two.
void TServerData::AdvanceHeartbeat()
{
    if (!FSection)
        return;
    int32_t beat = Heartbeat() + 1;
    if (beat >= 65536)
        beat = 0;
    SetHeartbeat(beat);
}

uint8_t TServerData::RunFlag() const
{
    return FSection ? Load(Slot0()->RunFlag) : 0;
}

void TServerData::SetRunFlag(uint8_t flag)
{
    if (FSection)
        Store(Slot0()->RunFlag, flag);
}

uint32_t TServerData::SlotWindow(int32_t slot) const
{
    // An index out of range gives 0, the value IsServerAlive also takes to mean that no window is
    // registered.
    if (!FSection || slot < 0 || slot >= ServerSlotCount)
        return 0;
    return LoadField(FSection->Slots[slot].Window);
}

// ---------------------------------------------------------------------------------------

void TDMLVariablesList::Attach(TTagSectionHead* head, int32_t capacity)
{
    FHead = head;
    // The capacity is the number of records the block has room for. Count() is clamped to it, so
    // it must match the size the block was mapped with.
    FCapacity = head ? capacity : 0;
}

void TDMLVariablesList::Initialise()
{
    if (!FHead)
        return;
    // Just the head is cleared. Records behind it keep their bytes, but with Count at 0 Record
    // refuses each index.
    std::memset(FHead, 0, sizeof(*FHead));
    WriteSignature(FHead->Signature);
    FHead->Attached = -1;
}

int32_t TDMLVariablesList::Count() const
{
    if (!FHead)
        return 0;
    // The module may still be appending; never trust more records than the block holds.
    const int32_t count = LoadField(FHead->Count);
    return count < 0 ? 0 : (count > FCapacity ? FCapacity : count);
}

TTagRecord* TDMLVariablesList::Record(int32_t index) const
{
    if (!FHead || index < 0 || index >= Count())
        return nullptr;
    // Records follow the head directly. The head's size is added in bytes, the index then in whole
    // records: index 2 lies at sizeof(TTagSectionHead) + 2 * sizeof(TTagRecord). The pointer leads
    // into the block and must not be kept past Close.
    return reinterpret_cast<TTagRecord*>(reinterpret_cast<uint8_t*>(FHead) + sizeof(TTagSectionHead)) + index;
}

bool TDMLVariablesList::Append(const TVariableInfo& info)
{
    if (!FHead)
        return false;
    const int32_t count = Count();
    if (count >= FCapacity)
        return false;
    // The address is worked out here because Record() would refuse this index: it equals Count()
    // until the last store below.
    TTagRecord* record =
        reinterpret_cast<TTagRecord*>(reinterpret_cast<uint8_t*>(FHead) + sizeof(TTagSectionHead)) + count;
    std::memcpy(&record->Info, &info, sizeof(info));
    // The first four bytes of the info's Value are taken as a float through its offset, which
    // avoids a reference to a packed field. Value and SentValue both start from it, so a new
    // record shows no difference between them.
    float seed;
    std::memcpy(&seed, reinterpret_cast<const uint8_t*>(&info) + offsetof(TVariableInfo, Value), 4);
    StoreField(record->Value, seed);
    StoreField(record->SentValue, seed);
    StoreField(record->Time, Now());
    // Stored last: raising the count is what makes the record reachable for the other side.
    StoreField(FHead->Count, count + 1);
    return true;
}

bool TDMLVariablesList::ReadRecord(int32_t index, TTagRecord& record) const
{
    const TTagRecord* source = Record(index);
    if (!source)
        return false;
    std::memcpy(&record, source, sizeof(record));
    return true;
}

bool TDMLVariablesList::WriteValue(int32_t index, float value, double time)
{
    TTagRecord* target = Record(index);
    if (!target)
        return false;
    // SentValue is left alone, so a difference between it and the new Value stays visible;
    // WriteBack stores both.
    StoreField(target->Value, value);
    StoreField(target->Time, time);
    return true;
}

// Copies Value and SentValue back and nothing else. The Time in the caller's record is ignored and
// the current time is stored in its place.
bool TDMLVariablesList::WriteBack(int32_t index, const TTagRecord& record)
{
    TTagRecord* target = Record(index);
    if (!target)
        return false;
    StoreField(target->Value, LoadField(record.Value));
    StoreField(target->SentValue, LoadField(record.SentValue));
    StoreField(target->Time, Now());
    return true;
}

// ---------------------------------------------------------------------------------------

void TServerErrorList::Initialise()
{
    if (FSection)
        std::memset(FSection, 0, sizeof(*FSection));
}

int32_t TServerErrorList::Counter() const
{
    return FSection ? LoadField(FSection->Counter) : 0;
}

int32_t TServerErrorList::Count() const
{
    return FSection ? LoadField(FSection->Count) : 0;
}

bool TServerErrorList::StoreError(int32_t code, const std::string& text)
{
    // This look without the flag saves a caller from waiting up to BusyWaitMs when the list is
    // already full.
    if (!FSection || Count() >= ErrorsStoredMax)
        return false;
    TBusyGuard guard(FSection->Busy);
    if (!guard.Taken())
        return false;
    // Checked again under the flag: the module may have emptied or another thread filled it.
    const int32_t count = Count();
    if (count < 0 || count >= ErrorsStoredMax)
        return false;
    // Counter and Count differ: Counter goes up with each stored error and wraps, Count is the
    // number of entries waiting. TakeAll sets both to 0.
    StoreField(FSection->Counter, NextCounter(Counter()));
    TErrorEntry& entry = FSection->Entries[count];
    // TakeAll empties the list by its count alone, so this entry may still hold an earlier error,
    // whose bytes would otherwise remain behind a shorter text.
    std::memset(&entry, 0, sizeof(entry));
    StoreField(entry.Code, code);
    FixedText::WriteShort(entry.Text, text);
    StoreField(entry.Time, Now());
    StoreField(FSection->Count, count + 1);
    return true;
}

// Moves the waiting errors into the buffer and empties the list under one hold of the flag, so no
// error can be stored between the copy and the reset. The buffer is cleared first and shows a
// count of 0 on failure. True with a count of 0 means the list was empty.
bool TServerErrorList::TakeAll(TErrorSection& buffer)
{
    std::memset(&buffer, 0, sizeof(buffer));
    if (!FSection)
        return false;
    TBusyGuard guard(FSection->Busy);
    if (!guard.Taken())
        return false;
    // The count comes from shared memory and sizes the copy below, so it is first brought into
    // 0..ErrorEntryCount; -1, for instance, becomes 0 and copies nothing.
    int32_t count = Count();
    if (count < 0)
        count = 0;
    if (count > ErrorEntryCount)
        count = ErrorEntryCount;
    buffer.Count = count;
    std::memcpy(buffer.Entries, FSection->Entries, sizeof(TErrorEntry) * size_t(count));
    StoreField(FSection->Count, 0);
    StoreField(FSection->Counter, 0);
    return true;
}

std::string TServerErrorList::EntryText(const TErrorEntry& entry)
{
    return FixedText::ReadShort(entry.Text);
}

// ---------------------------------------------------------------------------------------

void TDynemicVariablesList::Initialise()
{
    if (!FSection)
        return;
    std::memset(FSection, 0, sizeof(*FSection));
    WriteSignature(FSection->Signature);
}

int32_t TDynemicVariablesList::Count() const
{
    if (!FSection)
        return 0;
    const int32_t count = LoadField(FSection->Count);
    return count < 0 ? 0 : (count > DynamicEntryCount ? DynamicEntryCount : count);
}

bool TDynemicVariablesList::SetDynamicTagValue(const std::string& name, bool updateOnly, float value)
{
    if (!FSection)
        return false;
    // Names are compared and stored trimmed and in upper case, so " pump1 " and "PUMP1" reach the
    // same entry.
    const std::string key = UpperTrim(name);
    if (key.empty())
        return false;
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
        TDynamicEntry& entry = FSection->Entries[i];
        if (FixedText::ReadShort(entry.Name) == key) {
            StoreField(entry.Value, value);
            StoreField(entry.Time, Now());
            return true;
        }
    }
    // Reached when no entry has the name. A full list still takes new values for names it holds;
    // just the adding of new ones stops at DynamicEntriesMax.
    if (updateOnly || count >= DynamicEntriesMax)
        return false;
    TDynamicEntry& entry = FSection->Entries[count];
    std::memset(&entry, 0, sizeof(entry));
    FixedText::WriteShort(entry.Name, key);
    StoreField(entry.Value, value);
    StoreField(entry.Time, Now());
    // The memset left 0 in Id; -1 must be in place before the count below makes the entry visible.
    StoreField(entry.Info.Id, int32_t(-1));
    StoreField(FSection->Count, count + 1);
    return true;
}

bool TDynemicVariablesList::Read(int32_t index, TDynamicEntry& entry) const
{
    if (!FSection || index < 0 || index >= Count())
        return false;
    std::memcpy(&entry, &FSection->Entries[index], sizeof(entry));
    return true;
}

// Replaces a whole entry, its name included. It cannot add one, because the index must be below
// Count().
bool TDynemicVariablesList::WriteEntry(int32_t index, const TDynamicEntry& entry)
{
    if (!FSection || index < 0 || index >= Count())
        return false;
    std::memcpy(&FSection->Entries[index], &entry, sizeof(entry));
    return true;
}

std::string TDynemicVariablesList::EntryName(const TDynamicEntry& entry)
{
    return FixedText::ReadShort(entry.Name);
}

// ---------------------------------------------------------------------------------------

void TCommandsList::Reset()
{
    if (!FSection)
        return;
    // State and count go back to 0 together with the prefix and the entries. Waiters are not woken
    // from here.
    std::memset(FSection, 0, sizeof(*FSection));
    WriteSignature(FSection->Signature);
    StoreField(FSection->DeviceAddress, int32_t(-1));
    StoreField(FSection->Time, Now());
}

int32_t TCommandsList::Count() const
{
    if (!FSection)
        return 0;
    const int32_t count = LoadField(FSection->Count);
    return count < 0 ? 0 : (count > CommandEntryCount ? CommandEntryCount : count);
}

uint8_t TCommandsList::State() const
{
    return FSection ? Load(FSection->State) : 0;
}

void TCommandsList::SetState(uint8_t state)
{
    if (FSection)
        Store(FSection->State, state);
}

bool TCommandsList::ChangeState(uint8_t expected, uint8_t desired)
{
    if (!FSection)
        return false;
    // When two threads try the same change, one of them gets true and the other false. The state
    // actually found is not handed back, because expected is a local copy, and no waiter is woken.
    return std::atomic_ref<uint8_t>(FSection->State)
        .compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
}

double TCommandsList::TimeStamp() const
{
    return FSection ? LoadField(FSection->Time) : 0.0;
}

std::string TCommandsList::Prefix() const
{
    // Upper case is applied on reading, so SetPrefix may store the text in any letter case.
    return FSection ? StrUtils::AnsiUpperCase(FixedText::ReadShort(FSection->Prefix)) : std::string();
}

void TCommandsList::SetPrefix(const std::string& text)
{
    if (FSection)
        FixedText::WriteShort(FSection->Prefix, text);
}

int32_t TCommandsList::DeviceAddress() const
{
    return FSection ? LoadField(FSection->DeviceAddress) : -1;
}

bool TCommandsList::ReadEntry(int32_t index, TCommandEntry& entry) const
{
    if (!FSection || index < 0 || index >= Count())
        return false;
    std::memcpy(&entry, &FSection->Entries[index], sizeof(entry));
    return true;
}

bool TCommandsList::Add(const TCommandEntry& command)
{
    if (!FSection)
        return false;
    const int32_t count = Count();
    if (count >= CommandEntryCount)
        return false;
    std::memcpy(&FSection->Entries[count], &command, sizeof(command));
    // The section's address follows the latest command: after one for device 3 and one for device
    // 5 it reads 5.
    StoreField(FSection->DeviceAddress, command.DeviceAddress);
    StoreField(FSection->Count, count + 1);
    return true;
}

void TCommandsList::HandOver()
{
    if (!FSection)
        return;
    // An empty batch is not submitted. The section is reset instead, which also drops the prefix,
    // and nobody is woken.
    if (Count() < 1) {
        Reset();
        return;
    }
    // The order matters: the time first, then the state, whose release store publishes the entries
    // and the time, then the wake. Waking before the state changes would let a waiter look, find
    // nothing new and sleep again.
    StoreField(FSection->Time, Now());
    SetState(BatchSubmitted);
    WakeWaiters();
}

// A futex needs an aligned 32-bit word, so the state's address is rounded down to a multiple of 4:
// a state byte at 0x1006 gives the word at 0x1004, which covers 0x1004 to 0x1007. Neighbouring
// bytes belong to the word too, so a changed mark does not prove a changed state.
uint32_t* TCommandsList::MarkWord() const
{
    if (!FSection)
        return nullptr;
    // The state byte sits at an odd place of the block; the word around it lies inside
    // the section (the count before it, the padding after it).
    const auto at = reinterpret_cast<uintptr_t>(&FSection->State) & ~uintptr_t(3);
    return reinterpret_cast<uint32_t*>(at);
}

// Take the mark first, then look at the state, then wait with that mark. A change after the look
// then makes the wait return at once; a mark taken after the look would hide it.
uint32_t TCommandsList::ChangeMark() const
{
    uint32_t* word = MarkWord();
    return word ? std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire) : 0;
}

void TCommandsList::WaitForChange(uint32_t mark, uint32_t timeoutMs) const
{
    uint32_t* word = MarkWord();
    // Without a block the full time is slept, so a caller's loop does not spin.
    if (!word) {
        Clock::Sleep(timeoutMs);
        return;
    }
    // A shared futex: the block is a shared mapping, so the other process's wake reaches
    // this wait. It returns at once when the word moved since the mark was taken.
    timespec timeout{time_t(timeoutMs / 1000), long(timeoutMs % 1000) * 1000000L};
    // The result is not used: a wake, a time-out, a signal and a moved word all end the wait
    // alike, so the caller must read the state again. For 2500 ms the time-out is 2 s and
    // 500000000 ns.
    syscall(SYS_futex, word, FUTEX_WAIT, mark, &timeout, nullptr, 0);
}

void TCommandsList::WaitForChange(uint32_t mark, const TWakeUp& own, uint32_t ownMark, uint32_t timeoutMs) const
{
    uint32_t* word = MarkWord();
    auto* ownWord = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(&own.Word()));
    // With no block attached the thread's own word is still waited on, so Wake ends this wait
    // early. The time-out is relative here, unlike the one of the vectored wait below.
    if (!word) {
        timespec timeout{time_t(timeoutMs / 1000), long(timeoutMs % 1000) * 1000000L};
        syscall(SYS_futex, ownWord, FUTEX_WAIT_PRIVATE, ownMark, &timeout, nullptr, 0);
        return;
    }
    // Both words at once: the block's (shared with the module's process) and the
    // thread's own. The time-out of a vectored wait is absolute, on the monotonic clock.
    futex_waitv waiters[2]{};
    waiters[0].val = mark;
    waiters[0].uaddr = reinterpret_cast<uintptr_t>(word);
    waiters[0].flags = FUTEX_32;
    waiters[1].val = ownMark;
    waiters[1].uaddr = reinterpret_cast<uintptr_t>(ownWord);
    waiters[1].flags = FUTEX_32 | FUTEX_PRIVATE_FLAG;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += time_t(timeoutMs / 1000);
    until.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    // One carry is enough, since both parts are below a second: 10.9 s plus 250 ms gives
    // 1150000000 ns, which becomes 11 s and 150000000 ns.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    if (syscall(SYS_futex_waitv, waiters, 2u, 0u, &until, CLOCK_MONOTONIC) < 0 && errno == ENOSYS) {
        // A kernel without vectored waits: the block's word alone, in short steps, so
        // that the own wake-up is seen within one of them.
        timespec step{0, long(std::min<uint32_t>(timeoutMs, OwnWakeStepMs)) * 1000000L};
        // This can return long before timeoutMs has passed, so the caller has to loop and check
        // both marks itself. A time-out of 3 ms gives a step of 3 ms, one of 500 ms a step of 10
        // ms.
        syscall(SYS_futex, word, FUTEX_WAIT, mark, &step, nullptr, 0);
    }
}

void TWakeUp::Wake()
{
    // The word changes before the wake call, so a thread that has taken its mark but is not yet
    // asleep finds a different value and does not sleep. The private wake must match the private
    // flag used by the waits on this word, or it would not reach them.
    FWord.fetch_add(1, std::memory_order_acq_rel);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&FWord), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void TCommandsList::WakeWaiters() const
{
    // No private flag here, to match the shared waits on the block's word. The word itself is not
    // changed, so the state has to be stored before this call; otherwise a thread just about to
    // sleep would miss the wake.
    if (uint32_t* word = MarkWord())
        syscall(SYS_futex, word, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

bool TCommandsList::CopyAll(TCommandSection& destination) const
{
    if (!FSection) {
        std::memset(&destination, 0, sizeof(destination));
        return false;
    }
    std::memcpy(&destination, FSection, sizeof(destination));
    return true;
}

// ---------------------------------------------------------------------------------------

void TTerminalClass::Initialise()
{
    if (!FSection)
        return;
    // Clears up to and including the first byte of Text. That zero already makes the text empty,
    // so the rest of the buffer is left as it is.
    std::memset(FSection, 0, offsetof(TTerminalSection, Text) + 1);
    FSection->Selected = -1;
}

int32_t TTerminalClass::Counter() const
{
    return FSection ? LoadField(FSection->Counter) : 0;
}

int32_t TTerminalClass::SelectedDevice() const
{
    return FSection ? LoadField(FSection->Selected) : -1;
}

void TTerminalClass::SetSelectedDevice(int32_t index)
{
    if (FSection)
        StoreField(FSection->Selected, index);
}

bool TTerminalClass::WriteText(const std::string& text)
{
    if (!FSection)
        return false;
    TBusyGuard guard(FSection->Busy);
    if (!guard.Taken())
        return false;
    // Converted before the size is checked, because the limit applies to the stored bytes: a
    // Cyrillic letter takes two bytes in UTF-8 and one in code page 1251. One byte is kept for the
    // closing zero, and a text that does not fit is refused, not cut.
    const std::string bytes = Cp1251::FromUtf8(text);
    if (bytes.size() >= size_t(TerminalTextSize))
        return false;
    std::memcpy(FSection->Text, bytes.data(), bytes.size());
    FSection->Text[bytes.size()] = 0;
    // Moved on after the text is in place, so a reader that watches Counter finds the new text
    // once it sees the new number.
    StoreField(FSection->Counter, NextCounter(Counter()));
    return true;
}

std::string TTerminalClass::ReadText() const
{
    if (!FSection)
        return std::string();
    // An empty result can mean an empty text, no section or a flag that stayed busy; the caller
    // cannot tell these apart.
    TBusyGuard guard(FSection->Busy);
    if (!guard.Taken())
        return std::string();
    return FixedText::ReadZ(FSection->Text, sizeof(FSection->Text));
}

bool TTerminalClass::WriteHeader(int32_t index, const TTerminalHeader& header)
{
    // A header is taken for the selected device alone, so the others can offer theirs without
    // overwriting it.
    if (!FSection || index != SelectedDevice())
        return false;
    std::memcpy(&FSection->Header, &header, sizeof(header));
    return true;
}

bool TTerminalClass::ReadHeader(TTerminalHeader& header) const
{
    if (!FSection) {
        std::memset(&header, 0, sizeof(header));
        return false;
    }
    std::memcpy(&header, &FSection->Header, sizeof(header));
    return true;
}

// ---------------------------------------------------------------------------------------

// The server pair last verified alive, with descriptors that tell its end. The server's
// own window is watched through its owner, that very process, so no second descriptor is
// needed to follow it.
struct TIntercomInterface::TServerWatch {
    // 0 means that no pair is verified. IsServerAlive sets it last, after all checks have passed.
    int32_t Pid = 0;
    Win::TWindowWatch Window;
    ProcessId::TProcessWatch Process;
    bool OwnWindow = false;
};

TIntercomInterface::TIntercomInterface() = default;

TIntercomInterface::~TIntercomInterface()
{
    Close();
}

// Places the views and changes nothing in the block. The first three sections have fixed offsets;
// the later ones lie behind the tag records and move with the tag count, so a wrong count would
// put them over other data.
void TIntercomInterface::AttachSections(int32_t tagCount)
{
    uint8_t* base = Base();
    const size_t n = size_t(tagCount);
    Info.Attach(reinterpret_cast<TInfoSection*>(base + InfoOffset));
    Server.Attach(reinterpret_cast<TServerSection*>(base + ServerOffset));
    Tags.Attach(reinterpret_cast<TTagSectionHead*>(base + TagsOffset), tagCount);
    Errors.Attach(reinterpret_cast<TErrorSection*>(base + ErrorsOffset(n)));
    Dynamic.Attach(reinterpret_cast<TDynamicSection*>(base + DynamicOffset(n)));
    Commands.Attach(reinterpret_cast<TCommandSection*>(base + CommandsOffset(n)));
    for (int t = 0; t < 3; ++t)
        Terminals[t].Attach(reinterpret_cast<TTerminalSection*>(base + TerminalOffset(n, t)));
}

void TIntercomInterface::DetachSections()
{
    Info.Attach(nullptr);
    Server.Attach(nullptr);
    Tags.Attach(nullptr, 0);
    Errors.Attach(nullptr);
    Dynamic.Attach(nullptr);
    Commands.Attach(nullptr);
    for (auto& terminal : Terminals)
        terminal.Attach(nullptr);
}

bool TIntercomInterface::CreateBlock(const std::string& name, int32_t tagCount)
{
    Close();
    FError.clear();
    // Checked before the cast to size_t, which would turn -1 into a huge size.
    if (tagCount < 0) {
        FError = "negative tag count";
        return false;
    }
    if (!FMemory.CreateExclusive(name, BlockSize(size_t(tagCount)))) {
        FError = SharedMemory::ErrorText(FMemory.LastError());
        return false;
    }
    AttachSections(tagCount);
    Info.Initialise();
    Server.Initialise();
    Tags.Initialise();
    Errors.Initialise();
    Dynamic.Initialise();
    Commands.Reset();
    for (auto& terminal : Terminals)
        terminal.Initialise();
    return true;
}

bool TIntercomInterface::OpenBlock(const std::string& name)
{
    Close();
    FError.clear();
    // BlockSize(0) is the size of a block with no tag records, the least that can be valid; the
    // exact size is compared below, once the count is known.
    if (!FMemory.Open(name, BlockSize(0))) {
        FError = SharedMemory::ErrorText(FMemory.LastError());
        return false;
    }
    // Nothing past section 3's head is placed until the size agrees with its count: a
    // count below the records actually held would lay the later sections over them.
    const auto* head = reinterpret_cast<const TTagSectionHead*>(Base() + TagsOffset);
    const int32_t count = LoadField(head->Count);
    // CreateBlock leaves the count at 0 and Append raises it, so a block made for 5 tags opens
    // after all 5 records are in; with 3 appended, the size for 3 does not match.
    if (count < 0 || BlockSize(size_t(count)) != FMemory.Size()) {
        FError = "block size " + std::to_string(FMemory.Size()) + " does not match " + std::to_string(count) +
                 " tag records";
        FMemory.Close();
        return false;
    }
    AttachSections(count);
    // Opening rewrites the tag head's signature and its Attached field; the other sections stay as
    // they were found.
    auto* tagHead = Tags.Head();
    WriteSignature(tagHead->Signature);
    StoreField(tagHead->Attached, int32_t(-1));
    return true;
}

void TIntercomInterface::Close()
{
    // The views let go before the memory is closed, so none is left pointing into it. Dropping the
    // watch makes the next block's server go through the full check.
    DetachSections();
    FMemory.Close();
    FServerWatch.reset();
}

bool TIntercomInterface::IsServerAlive() const
{
    if (!Opened())
        return false;
    const int32_t pid = Server.ProcessId();
    const uint32_t window = Server.Window();
    // A pid or window of 0 means that no server has registered in the block.
    if (pid <= 0 || window == 0)
        return false;
    if (!FServerWatch)
        FServerWatch = std::make_unique<TServerWatch>();
    TServerWatch& watch = *FServerWatch;
    // For a pair already verified, the kept watches are asked and the full check is skipped. When
    // the server itself owns the window, the window's watch is enough.
    if (watch.Pid == pid && watch.Window.Handle() == window)
        return watch.Window.Alive() && (watch.OwnWindow || watch.Process.Running());
    // A new pair (or one not yet seen alive): the full check, kept only when it passes, so
    // a pid reused later is not taken for the process that registered.
    watch.Pid = 0;
    watch.Process.Reset();
    if (!watch.Window.Watch(window))
        return false;
    // A pid together with its start time names one process: another one given the same pid later
    // has a different start time. A start time of 0 is never accepted as a match with the window's
    // owner.
    const ProcessId::TProcessIdentity server{pid, ProcessId::StartTicksOf(pid)};
    const ProcessId::TProcessIdentity owner = watch.Window.Owner();
    watch.OwnWindow = server.StartTicks != 0 && owner.Pid == server.Pid && owner.StartTicks == server.StartTicks;
    // When the window belongs to another process, its end says nothing about the server, so the
    // server gets a watch of its own. If that fails, the window's watch is dropped too and the
    // next call starts afresh.
    if (!watch.OwnWindow && !watch.Process.Watch(server)) {
        watch.Window.Reset();
        return false;
    }
    watch.Pid = pid;
    return true;
}

}  // namespace Intercom
