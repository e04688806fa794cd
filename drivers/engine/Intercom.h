#pragma once
// The named memory block through which the driver module and its device server exchange
// everything: driver identity and state, the server's registration, tag records, server
// errors, dynamic tags, one batch of write commands and three terminal texts.
//
// The module creates the block (CreateBlock) and the server opens it (OpenBlock). The
// sections follow each other without gaps; section 3 grows with the tag count N, so the
// whole block is BlockSize(N) bytes. The opening side trusts no offset before it has
// checked that the mapping is exactly that size for the N it reads.
//
// Busy bytes (errors, terminals) are taken with an atomic compare-exchange on the mapped
// byte itself, so two writers can never both see it free; the command batch passes
// between the two sides through its state byte, also changed atomically.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/CoreRecords.h"
#include "platform/ipc/SharedMemory.h"

namespace Intercom {

using CoreRecords::TVariableInfo;

constexpr int32_t ServerSlotCount = 32;
constexpr int32_t ErrorEntryCount = 101;
constexpr int32_t ErrorsStoredMax = 100;
constexpr int32_t DynamicEntryCount = 256;
constexpr int32_t DynamicEntriesMax = 255;
constexpr int32_t CommandEntryCount = 17;
constexpr int32_t TerminalTextSize = 56536;
// Busy bytes are looked at every 5 ms for at most 3 s.
constexpr uint32_t BusyWaitMs = 3000;
constexpr uint32_t BusyPollMs = 5;

// Batch states of the command section.
constexpr uint8_t BatchEmpty = 0;
constexpr uint8_t BatchSubmitted = 1;
constexpr uint8_t BatchTaken = 2;
constexpr uint8_t BatchFinished = 3;

#pragma pack(push, 1)

// Length byte 10 and "Kovaltrima".
struct TSignature {
    uint8_t Bytes[11];
};
static_assert(sizeof(TSignature) == 11);

struct TInfoSection {
    TSignature Signature;
    uint8_t Reserved[245];
    uint8_t DisplayName[256];
    uint8_t State;
    uint8_t Prefixes[256];
    int32_t Heartbeat;
    uint32_t HostWindow;
};
static_assert(sizeof(TInfoSection) == 777);
static_assert(offsetof(TInfoSection, DisplayName) == 256);
static_assert(offsetof(TInfoSection, State) == 512);
static_assert(offsetof(TInfoSection, Prefixes) == 513);
static_assert(offsetof(TInfoSection, Heartbeat) == 769);
static_assert(offsetof(TInfoSection, HostWindow) == 773);

struct TServerSlot {
    int32_t ProcessId;
    uint32_t Window;
    uint8_t Name[256];
    int32_t Heartbeat;
    uint8_t RunFlag;
};
static_assert(sizeof(TServerSlot) == 269);
static_assert(offsetof(TServerSlot, Window) == 4);
static_assert(offsetof(TServerSlot, Name) == 8);
static_assert(offsetof(TServerSlot, Heartbeat) == 264);
static_assert(offsetof(TServerSlot, RunFlag) == 268);

struct TServerSection {
    TSignature Signature;
    uint8_t Reserved[245];
    TServerSlot Slots[ServerSlotCount];
};
static_assert(sizeof(TServerSection) == 8864);
static_assert(offsetof(TServerSection, Slots) == 256);

struct TTagRecord {
    float Value;      // current value, written by the server
    float SentValue;  // value last delivered to the host, written by the module
    double Time;      // last write of the record
    TVariableInfo Info;
};
static_assert(sizeof(TTagRecord) == 777);
static_assert(offsetof(TTagRecord, SentValue) == 4);
static_assert(offsetof(TTagRecord, Time) == 8);
static_assert(offsetof(TTagRecord, Info) == 16);
static_assert(offsetof(TTagRecord, Info) + offsetof(TVariableInfo, Address) == 61);
static_assert(offsetof(TTagRecord, Info) + offsetof(TVariableInfo, Min) == 680);
static_assert(offsetof(TTagRecord, Info) + offsetof(TVariableInfo, Max) == 684);
static_assert(offsetof(TTagRecord, Info) + offsetof(TVariableInfo, DeadBand) == 696);
static_assert(offsetof(TTagRecord, Info) + offsetof(TVariableInfo, Scale) == 700);
static_assert(offsetof(TTagRecord, Info) + offsetof(TVariableInfo, Inversion) == 745);

// Head of section 3; the records follow it.
struct TTagSectionHead {
    TSignature Signature;
    uint8_t Reserved[245];
    int32_t Count;
    int32_t Attached;  // -1, written by both sides on attach
};
static_assert(sizeof(TTagSectionHead) == 264);
static_assert(offsetof(TTagSectionHead, Count) == 256);
static_assert(offsetof(TTagSectionHead, Attached) == 260);

struct TErrorEntry {
    int32_t Code;
    uint8_t Unused[4];
    double Time;
    uint8_t Text[256];
};
static_assert(sizeof(TErrorEntry) == 272);
static_assert(offsetof(TErrorEntry, Time) == 8);
static_assert(offsetof(TErrorEntry, Text) == 16);

struct TErrorSection {
    int32_t Counter;
    uint8_t Busy;
    uint8_t Padding[3];
    int32_t Count;
    uint8_t Unused[4];
    TErrorEntry Entries[ErrorEntryCount];
};
static_assert(sizeof(TErrorSection) == 27488);
static_assert(offsetof(TErrorSection, Busy) == 4);
static_assert(offsetof(TErrorSection, Count) == 8);
static_assert(offsetof(TErrorSection, Entries) == 16);

struct TDynamicEntry {
    uint8_t Name[256];
    float Value;
    double Time;
    TVariableInfo Info;  // Info.Id: -1 until the module binds the name, -100 when unknown
};
static_assert(sizeof(TDynamicEntry) == 1029);
static_assert(offsetof(TDynamicEntry, Value) == 256);
static_assert(offsetof(TDynamicEntry, Time) == 260);
static_assert(offsetof(TDynamicEntry, Info) == 268);

struct TDynamicSection {
    TSignature Signature;
    uint8_t Reserved[245];
    int32_t Count;
    TDynamicEntry Entries[DynamicEntryCount];
};
static_assert(sizeof(TDynamicSection) == 263684);
static_assert(offsetof(TDynamicSection, Count) == 256);
static_assert(offsetof(TDynamicSection, Entries) == 260);

// One write command: the record the module submits and the server's threads queue.
struct TCommandEntry {
    int32_t TagId;
    uint8_t Prefix[256];
    int32_t DeviceAddress;
    int32_t TagAddress;
    uint8_t StrAddress[256];
    float Value;
    float OldValue;  // restored into the tag record when the command fails
};
static_assert(sizeof(TCommandEntry) == 532);
static_assert(offsetof(TCommandEntry, Prefix) == 4);
static_assert(offsetof(TCommandEntry, DeviceAddress) == 260);
static_assert(offsetof(TCommandEntry, TagAddress) == 264);
static_assert(offsetof(TCommandEntry, StrAddress) == 268);
static_assert(offsetof(TCommandEntry, Value) == 524);
static_assert(offsetof(TCommandEntry, OldValue) == 528);

struct TCommandSection {
    TSignature Signature;
    uint8_t Reserved[245];
    uint8_t Prefix[256];
    int32_t DeviceAddress;
    uint8_t Gap[4];
    double Time;
    int32_t Count;
    uint8_t State;
    uint8_t Padding[3];
    TCommandEntry Entries[CommandEntryCount];
    uint8_t Unused[4];
};
static_assert(sizeof(TCommandSection) == 9584);
static_assert(offsetof(TCommandSection, Prefix) == 256);
static_assert(offsetof(TCommandSection, DeviceAddress) == 512);
static_assert(offsetof(TCommandSection, Time) == 520);
static_assert(offsetof(TCommandSection, Count) == 528);
static_assert(offsetof(TCommandSection, State) == 532);
static_assert(offsetof(TCommandSection, Entries) == 536);
static_assert(offsetof(TCommandSection, Unused) == 9580);

// What a terminal shows about its selected device.
struct TTerminalHeader {
    uint8_t Endpoint[256];
    uint8_t Link;
    uint8_t Unused[3];
    int32_t Interval;
    int32_t Duration;
};
static_assert(sizeof(TTerminalHeader) == 268);
static_assert(offsetof(TTerminalHeader, Link) == 256);
static_assert(offsetof(TTerminalHeader, Interval) == 260);
static_assert(offsetof(TTerminalHeader, Duration) == 264);

struct TTerminalSection {
    int32_t Counter;
    int32_t Selected;  // device index chosen in the module's terminal window, -1 none
    uint8_t Busy;
    uint8_t Padding[3];
    TTerminalHeader Header;
    char Text[TerminalTextSize];
};
static_assert(sizeof(TTerminalSection) == 56816);
static_assert(offsetof(TTerminalSection, Selected) == 4);
static_assert(offsetof(TTerminalSection, Busy) == 8);
static_assert(offsetof(TTerminalSection, Header) == 12);
static_assert(offsetof(TTerminalSection, Header) + offsetof(TTerminalHeader, Link) == 268);
static_assert(offsetof(TTerminalSection, Header) + offsetof(TTerminalHeader, Interval) == 272);
static_assert(offsetof(TTerminalSection, Header) + offsetof(TTerminalHeader, Duration) == 276);
static_assert(offsetof(TTerminalSection, Text) == 280);

#pragma pack(pop)

// Section offsets for N tag records, in block order.
constexpr size_t InfoOffset = 0;
constexpr size_t ServerOffset = InfoOffset + sizeof(TInfoSection);
constexpr size_t TagsOffset = ServerOffset + sizeof(TServerSection);
constexpr size_t TagSectionSize(size_t n)
{
    return sizeof(TTagSectionHead) + sizeof(TTagRecord) * n;
}
constexpr size_t ErrorsOffset(size_t n)
{
    return TagsOffset + TagSectionSize(n);
}
constexpr size_t DynamicOffset(size_t n)
{
    return ErrorsOffset(n) + sizeof(TErrorSection);
}
constexpr size_t CommandsOffset(size_t n)
{
    return DynamicOffset(n) + sizeof(TDynamicSection);
}
constexpr size_t TerminalOffset(size_t n, int terminal)
{
    return CommandsOffset(n) + sizeof(TCommandSection) + sizeof(TTerminalSection) * size_t(terminal);
}
constexpr size_t BlockSize(size_t n)
{
    return TerminalOffset(n, 3);
}
static_assert(ServerOffset == 777 && TagsOffset == 9641);
static_assert(ErrorsOffset(0) == 9905 && DynamicOffset(0) == 37393 && CommandsOffset(0) == 301077);
static_assert(TerminalOffset(0, 0) == 310661 && TerminalOffset(0, 1) == 367477);
static_assert(TerminalOffset(0, 2) == 424293 && BlockSize(0) == 481109);

// Takes a busy byte of the block: waits while another holder has it (5 ms looks, at most
// 3000 ms by the monotonic clock) and answers false when it never came free.
bool AcquireBusy(uint8_t& busy);
void ReleaseBusy(uint8_t& busy);

// The current time as the block stores it (days since 30 December 1899).
double Now();

class TKovaltrimaInfo {
public:
    void Attach(TInfoSection* section) { FSection = section; }
    TInfoSection* Section() const { return FSection; }
    void Initialise();

    std::string DisplayName() const;
    void SetDisplayName(const std::string& text);
    uint8_t State() const;
    void SetState(uint8_t state);
    std::string Prefixes() const;
    void SetPrefixes(const std::string& text);
    int32_t Heartbeat() const;
    void SetHeartbeat(int32_t value);
    uint32_t HostWindow() const;
    void SetHostWindow(uint32_t handle);

private:
    TInfoSection* FSection = nullptr;
};

// Both sides use slot 0; the other slots are cleared at creation and swept at stop.
class TServerData {
public:
    void Attach(TServerSection* section) { FSection = section; }
    TServerSection* Section() const { return FSection; }
    void Initialise();

    int32_t ProcessId() const;
    void SetProcessId(int32_t pid);
    uint32_t Window() const;
    void SetWindow(uint32_t handle);
    int32_t Heartbeat() const;
    void SetHeartbeat(int32_t value);
    // +1, back to 0 after reaching 65536.
    void AdvanceHeartbeat();
    uint8_t RunFlag() const;
    void SetRunFlag(uint8_t flag);
    // Window of slot i; 0 outside 0..31.
    uint32_t SlotWindow(int32_t slot) const;

private:
    TServerSlot* Slot0() const { return FSection ? &FSection->Slots[0] : nullptr; }
    TServerSection* FSection = nullptr;
};

class TDMLVariablesList {
public:
    void Attach(TTagSectionHead* head, int32_t capacity);
    TTagSectionHead* Head() const { return FHead; }
    void Initialise();

    int32_t Count() const;
    int32_t Capacity() const { return FCapacity; }
    // Module: the record at index Count from the descriptor; false when N are held.
    bool Append(const TVariableInfo& info);
    bool ReadRecord(int32_t index, TTagRecord& record) const;
    // Server: current value and time stamp.
    bool WriteValue(int32_t index, float value, double time);
    // Module: current value and value last sent from the record, time stamp now.
    bool WriteBack(int32_t index, const TTagRecord& record);

private:
    TTagRecord* Record(int32_t index) const;
    TTagSectionHead* FHead = nullptr;
    int32_t FCapacity = 0;
};

class TServerErrorList {
public:
    void Attach(TErrorSection* section) { FSection = section; }
    TErrorSection* Section() const { return FSection; }
    void Initialise();

    int32_t Counter() const;
    int32_t Count() const;
    // Server: appends one entry (text cut to 255 characters); dropped while 100 are
    // pending or the busy byte stays taken.
    bool StoreError(int32_t code, const std::string& text);
    // Module: copies the whole section into buffer (zero-filled first) and empties the
    // count and the counter; false when the section is missing or stayed busy.
    bool TakeAll(TErrorSection& buffer);
    static std::string EntryText(const TErrorEntry& entry);

private:
    TErrorSection* FSection = nullptr;
};

class TDynemicVariablesList {
public:
    void Attach(TDynamicSection* section) { FSection = section; }
    TDynamicSection* Section() const { return FSection; }
    void Initialise();

    int32_t Count() const;
    // Writes the value of the entry of that name (trimmed, upper case). When absent:
    // false with updateOnly, false when 255 entries exist, else a new entry (tag id -1).
    bool SetDynamicTagValue(const std::string& name, bool updateOnly, float value);
    bool Read(int32_t index, TDynamicEntry& entry) const;
    bool WriteEntry(int32_t index, const TDynamicEntry& entry);
    static std::string EntryName(const TDynamicEntry& entry);

private:
    TDynamicSection* FSection = nullptr;
};

// One waiting thread's own wake-up: a counter that a waker moves. A waiter takes the
// mark before it checks what it waits for, so no wake-up between the two is lost.
class TWakeUp {
public:
    uint32_t Mark() const { return FWord.load(std::memory_order_acquire); }
    void Wake();
    // The word waited on.
    const std::atomic<uint32_t>& Word() const { return FWord; }

private:
    std::atomic<uint32_t> FWord{0};
};

class TCommandsList {
public:
    void Attach(TCommandSection* section) { FSection = section; }
    TCommandSection* Section() const { return FSection; }
    // Zero-filled, signature, state 0, no prefix, device address -1, time now.
    void Reset();

    int32_t Count() const;
    uint8_t State() const;
    void SetState(uint8_t state);
    // Moves the state from expected to desired only when it still is expected.
    bool ChangeState(uint8_t expected, uint8_t desired);
    double TimeStamp() const;
    // Upper-cased routing prefix of the batch.
    std::string Prefix() const;
    void SetPrefix(const std::string& text);
    // -1 when the section is missing.
    int32_t DeviceAddress() const;
    bool ReadEntry(int32_t index, TCommandEntry& entry) const;
    // Module: false when 17 commands are held; else appends and takes over the
    // command's device address into the header.
    bool Add(const TCommandEntry& command);
    // Module: an empty batch resets the section; else time now and state 1.
    void HandOver();
    // Copies the whole section; false (and destination zero-filled) when missing.
    bool CopyAll(TCommandSection& destination) const;

    // The section's own wake-up across the two processes: a waiter takes the mark, checks
    // what it waits for, then waits until the mark moves (a hand-over, a state change) and
    // someone wakes it, or timeoutMs pass. HandOver wakes the waiters itself; anybody may
    // wake them (a stop request of the waiting process). The mark is the aligned word that
    // holds the state byte, so the section's layout stays as it is.
    uint32_t ChangeMark() const;
    void WaitForChange(uint32_t mark, uint32_t timeoutMs) const;
    // As WaitForChange, also ending when own moves from ownMark (a wake-up of the
    // waiting process's own, which cannot touch the block's word).
    void WaitForChange(uint32_t mark, const TWakeUp& own, uint32_t ownMark, uint32_t timeoutMs) const;
    void WakeWaiters() const;

private:
    uint32_t* MarkWord() const;

    TCommandSection* FSection = nullptr;
};

class TTerminalClass {
public:
    void Attach(TTerminalSection* section) { FSection = section; }
    TTerminalSection* Section() const { return FSection; }
    void Initialise();

    int32_t Counter() const;
    int32_t SelectedDevice() const;
    void SetSelectedDevice(int32_t index);
    // Stores texts shorter than 56536 characters and advances the counter (a negative
    // one first becomes 0; above 65535 it restarts at 0); longer texts are dropped.
    bool WriteText(const std::string& text);
    std::string ReadText() const;
    // Writes the header only when index is the selected device; no busy byte.
    bool WriteHeader(int32_t index, const TTerminalHeader& header);
    bool ReadHeader(TTerminalHeader& header) const;

private:
    TTerminalSection* FSection = nullptr;
};

// The mapping and one object per section. Without a block every section object stays
// detached and its operations do nothing.
class TIntercomInterface {
public:
    TIntercomInterface();
    ~TIntercomInterface();
    TIntercomInterface(const TIntercomInterface&) = delete;
    TIntercomInterface& operator=(const TIntercomInterface&) = delete;

    // Module side: creates a new block sized for tagCount records and initialises every
    // section. Fails when a block of that name is held by a live user.
    bool CreateBlock(const std::string& name, int32_t tagCount);
    // Server side: opens an existing block. It is refused (nothing attached) unless its
    // size is exactly BlockSize(count) for the record count held in section 3's head.
    bool OpenBlock(const std::string& name);
    bool Opened() const { return FMemory.IsOpen(); }
    void Close();
    // Why the last CreateBlock or OpenBlock failed.
    const std::string& LastError() const { return FError; }
    uint8_t* Base() const { return static_cast<uint8_t*>(FMemory.Data()); }
    size_t Size() const { return FMemory.Size(); }

    // Slot 0 holds a process id and a window, the window still exists and the process
    // still runs. The pair is verified in full when it first reads alive or changes;
    // until then a repeated call only asks descriptors it keeps (the module thread asks
    // ten times a second). Not for two threads at once on one object.
    bool IsServerAlive() const;

    TKovaltrimaInfo Info;
    TServerData Server;
    TDMLVariablesList Tags;
    TServerErrorList Errors;
    TDynemicVariablesList Dynamic;
    TCommandsList Commands;
    TTerminalClass Terminals[3];

private:
    void AttachSections(int32_t tagCount);
    void DetachSections();

    struct TServerWatch;

    SharedMemory::TSharedMemory FMemory;
    std::string FError;
    mutable std::unique_ptr<TServerWatch> FServerWatch;
};

}  // namespace Intercom
