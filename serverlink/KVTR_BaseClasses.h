#pragma once
// The link driver's own view of the remote station: the register map built from this
// station's project by the same rule as the agent's (so both agree on every address
// without exchanging the map), the values decoded from the agent's answers, the queue of
// host writes, the value block that carries values to the host, and the failure manager
// that turns codes into journal entries and log lines.
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/CoreRecords.h"
#include "core/HostRecords.h"
#include "kit/wire/MapRule.h"
#include "kit/wire/T_Errors.h"

namespace KVTR_BaseClasses {

// ---------------------------------------------------------------------------------
// Failure manager

// The agent's error object with the link's texts and journal source. The file switch is
// off at construction, so the log file is not emptied: lines are appended across restarts.
// LogEnabled is the journal switch ("Common Log Enabled"), LogFileEnabled the file switch.
class TFailureManagerClass : public T_Errors::TBasicErrorClass {
public:
    // capacity is not used.
    explicit TFailureManagerClass(std::string logFilePath, int32_t capacity = 0);

    std::string GetSourceName() const override;  // "KVSERVER"
    std::string GetErrorText(int32_t code, int32_t argument = 0) const override;
};

// ---------------------------------------------------------------------------------
// Remote register map

constexpr const char* kSourceName = "Kovaltrima";
// A read block is closed once it holds more than this many registers.
constexpr int32_t kBlockRegisters = 100;

struct TProjectVariable {
    int32_t Id = 0;
    std::string SourceName = kSourceName;
    int32_t DeviceNumber = 1;
    int32_t Address = -1;
    bool Signed = false;
    uint8_t DataType = MapRule::kUInt16;
    std::string Name;  // UTF-8
    float LoadValue = 0;
    float LastSent = 0;
    float DeadBand = 0;
    float Scale = 0;                                 // 0: values are not scaled
    char NameKey[MapRule::kMaxNameLength + 1] = {};  // the name in 1251, the sort key
};

// The same data-type rule as the agent's map.
uint8_t GetServerTagDataType(const CoreRecords::TVariableInfo& info);

class TProjectVariableList : public MapRule::TEntryList<TProjectVariable> {
public:
    // Loads every tag that has a driver address, assigns the addresses and builds the id
    // index. prefixes: the distinct routing prefixes, upper-cased, each followed by ":".
    // False (and an empty map) when the tag directory cannot list its tags.
    bool LoadFromProject(std::string& prefixes);
    // One descriptor as LoadFromProject takes it (no address yet); false when the tag has
    // no driver address or its name is already mapped.
    bool AddTag(const CoreRecords::TVariableInfo& info);
    bool AssignAddresses();
    void BuildIdIndex();
    void ClearAll();

    // The tag that starts at the register, or nullptr.
    TProjectVariable* FindByAddress(int32_t address) const;
    TProjectVariable* FindByAddress(const std::string& sourceName, const std::string& device, int32_t address) const;
    // As FindByAddress, looking first right after the tag at list index index (-1: before
    // the first), so a walk over consecutive tags costs no search; index becomes the
    // found tag's list index (unchanged when none starts there).
    TProjectVariable* FindByAddressFrom(int32_t address, int32_t& index) const;
    TProjectVariable* FindById(int32_t tagId) const;
    // The next block of whole tags from the read cursor: its first register and its
    // register count; answers the number of tags (0 when the cursor is past the end).
    int32_t NextReadBlock(int32_t& start, int32_t& count);
    void ResetCursor() { FCursor = 0; }

private:
    MapRule::TAddressIndex FAddressIndex;
    std::vector<std::pair<int32_t, int32_t>> FIdIndex;  // (tag id, index), by id
    int32_t FCursor = 0;
};

// ---------------------------------------------------------------------------------
// Decoded values

constexpr int32_t kOriginWrite = 0;
constexpr int32_t kOriginPoll = 1;

struct TReceivedValue {
    int32_t DeviceNumber = 0;
    int32_t Address = 0;
    float Value = 0;
    int32_t Reserved = 0;
    int32_t Origin = kOriginPoll;
    // A 32-bit write's confirmation carries the host's own value, not a register value,
    // so it reaches the host without division by the scale.
    bool HostValue = false;
};

using TReceivedBuffer = std::vector<TReceivedValue>;

void AddReceivedValue(TReceivedBuffer& list, int32_t deviceNumber, int32_t address, int32_t origin, float value,
                      bool hostValue = false);

// ---------------------------------------------------------------------------------
// Host writes

struct TWriteCommand {
    int32_t TagId = 0;
    std::string SourceName;
    int32_t DeviceNumber = 1;
    int32_t Address = -1;
    bool Signed = false;
    uint8_t DataType = MapRule::kUInt16;
    float Scale = 0;
    std::string Name;  // the tag's name (UTF-8), for the journal line of a failed write
    float NewValue = 0;
    float OldValue = 0;
    int32_t Time = 0;
    int32_t Date = 0;
};

// The queue is shared by the host's GUI thread (adds) and the poll thread (takes); every
// change happens under its lock.
class TCommandsBuffer {
public:
    // More pending commands than this and a new host write clears the queue first.
    static constexpr size_t kMaxPending = 10;

    // Queues one command per entry of the block whose tag the map holds; false when any
    // tag id is unknown (the known ones are still queued). Each command dropped by the
    // overflow rule is journalled through errors.
    bool AddCommands(const HostRecords::TTagValueBlock& block, const TProjectVariableList& map,
                     TFailureManagerClass* errors);
    // Takes the first command out of the queue; false when it is empty.
    bool TakeFirst(TWriteCommand& command);
    size_t Count() const;
    bool Empty() const { return Count() == 0; }
    void Clear();

private:
    mutable std::mutex FLock;
    std::deque<TWriteCommand> FQueue;
};

// ---------------------------------------------------------------------------------
// Value block to the host

class TKernelBuffer {
public:
    static constexpr int32_t kCapacity = HostRecords::kValueBlockCapacity;
    static constexpr int32_t kDropCount = 100;
    // The longest AddValue and Flush wait for the block.
    static constexpr int kBusyWaitMs = 3000;

    TKernelBuffer(uint32_t hostWindow, int32_t messageNumber, int32_t driverId, TFailureManagerClass* errors);

    // Adds one value stamped with the local time; makes room first when the block is full:
    // the host is offered the block, and when it refuses the oldest kDropCount values go,
    // journalled with their number.
    bool AddValue(int32_t tagId, float value);
    // Moves decoded values into the block (scaled back, dead band applied); values whose
    // register starts no tag are dropped. A tag whose value the block dropped is sent with
    // its next decoded value whatever the dead band. True when the list was emptied.
    bool ApplyReceivedValues(const std::string& sourceName, TProjectVariableList& map, TReceivedBuffer& received);
    // Hands the block to the host; it is emptied only when the host took it.
    bool Flush();
    int32_t Count() const;

private:
    void MakeRoom();
    // Drops the count oldest values, journals it, and owes their tags to the host: each is
    // sent again with the next value decoded for it, changed or not.
    void DropOldest(int32_t count);
    bool Send();

    HostRecords::TTagValueBlock FBlock{};
    uint32_t FHostWindow;
    int32_t FMessageNumber;
    TFailureManagerClass* FErrors;
    mutable std::timed_mutex FBusy;
    std::unordered_set<int32_t> FOwed;  // the poll thread's: MakeRoom and ApplyReceivedValues run there
};

}  // namespace KVTR_BaseClasses
