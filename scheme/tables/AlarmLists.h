#pragma once
// The run-time side of an alarm manager without its window: the active alarms, the
// history of ended alarms with its file, the sound queue, and the evaluation that turns a
// tag's value notice into a raised or ended alarm.
//
// Both lists keep an owned record per item under a sort key; a sorted list inserts after
// the items of an equal key. Times come from the state's clock (its alarm manager's).
//
// History file: Int32 N, then N 560-byte records, nothing else. It is written through a
// temporary file and a rename, so a crash never leaves half a file; a file whose size
// does not match its count is reported once in the journal, the history starts empty, and
// the damaged file is left in place until this run has ended alarms of its own to save.
// GUI thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CoreRecords.h"
#include "platform/format/DateTime.h"
#include "platform/time/LocalClock.h"
#include "scheme/tables/AlarmDefs.h"
#include "scheme/tables/AlarmSettings.h"

namespace AlarmLists {

// Sort modes.
constexpr uint8_t smDate = 0;
constexpr uint8_t smGroup = 1;
constexpr uint8_t smPriority = 2;
constexpr uint8_t smMessage = 3;

struct TActiveAlarm {
    int32_t TagId = 0;
    uint8_t Priority = 0;
    uint8_t Kind = 0;
    DateTime::TDateTime Start = 0;
    DateTime::TDateTime Stamp = 0;  // also the raising time
    std::string Group;
    std::string Message;
    std::string Sound;
    std::string Help;
    float Value = 0;
};

#pragma pack(push, 1)
struct THistoryRecord {
    int32_t TagId;
    uint8_t Priority;
    uint8_t Kind;
    uint8_t Pad[2];
    double Start;
    double End;
    uint8_t Reserved1[16];
    uint8_t Group[256];    // ShortString[255]
    uint8_t Message[256];  // ShortString[255]
    float Value;
    uint8_t Reserved2[4];
};
#pragma pack(pop)
static_assert(sizeof(THistoryRecord) == 560);
static_assert(offsetof(THistoryRecord, Priority) == 4);
static_assert(offsetof(THistoryRecord, Kind) == 5);
static_assert(offsetof(THistoryRecord, Start) == 8);
static_assert(offsetof(THistoryRecord, End) == 16);
static_assert(offsetof(THistoryRecord, Group) == 40);
static_assert(offsetof(THistoryRecord, Message) == 296);
static_assert(offsetof(THistoryRecord, Value) == 552);
static_assert(offsetof(THistoryRecord, Reserved2) == 556);

// The key of a date: sortable text (year first), so that date order is text order.
std::string DateKey(DateTime::TDateTime value);
// "date time" as the view shows it (the time left out at exactly midnight).
std::string DateTimeText(DateTime::TDateTime value);

// A list of owned records under sort keys.
template <class T>
class TKeyedList {
public:
    struct TItem {
        std::string Key;
        std::unique_ptr<T> Record;
    };

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    T* At(int32_t i) const { return i >= 0 && i < Count() ? FItems[static_cast<size_t>(i)].Record.get() : nullptr; }
    const std::string& KeyAt(int32_t i) const { return FItems[static_cast<size_t>(i)].Key; }
    void Delete(int32_t i)
    {
        if (i >= 0 && i < Count())
            FItems.erase(FItems.begin() + i);
    }
    void Clear() { FItems.clear(); }
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted) { FSorted = sorted; }
    uint8_t SortMode = smDate;

protected:
    // Sorted: after the last item of an equal key (keys compared case-insensitively);
    // otherwise at the end.
    void Insert(std::string key, std::unique_ptr<T> record);

    std::vector<TItem> FItems;
    bool FSorted = true;
};

class TCurrentAlarmList : public TKeyedList<TActiveAlarm> {
public:
    std::string KeyOf(const TActiveAlarm& a) const;
    void Add(std::unique_ptr<TActiveAlarm> alarm);
    // Both times now; group name from the definition's group field.
    void AddActive(const AlarmDefs::TAlarmDefinition& definition, DateTime::TDateTime now);
    int32_t FindActive(int32_t tagId) const;
    void CopySorted(uint8_t mode, TCurrentAlarmList& target) const;
};

class THistoryAlarmList : public TKeyedList<THistoryRecord> {
public:
    THistoryAlarmList() { FSorted = false; }
    std::string KeyOf(const THistoryRecord& r) const;
    void Add(std::unique_ptr<THistoryRecord> record);
    // The alarm ended at end.
    void AddHistory(int32_t depth, const TActiveAlarm& alarm, DateTime::TDateTime end);
    void CopySorted(uint8_t mode, THistoryAlarmList& target) const;
    // 1: date keys use the start; 0: the end.
    uint8_t TimeKind = 1;
};

THistoryRecord MakeHistoryRecord(const TActiveAlarm& alarm, DateTime::TDateTime end);

// Whether the condition of the definition holds for the value.
bool ConditionHolds(const AlarmDefs::TAlarmDefinition& d, float v);

// What a value notice did.
enum class TChange { None, Raised, Ended };

// The settings, the lists and the sound queue of one alarm manager.
class TAlarmState {
public:
    TChange Evaluate(const CoreRecords::TTagValueEntry& entry);

    // What raising and ending times are read from; not owned.
    const LocalClock::TClock* Clock = &LocalClock::SystemClock();
    AlarmSettings::TAlarmManagerSettings Settings;
    TCurrentAlarmList Active;
    THistoryAlarmList History;
    std::deque<std::string> SoundQueue;
    bool ActiveDirty = true;
    bool HistoryDirty = true;
};

// The history file of a name from the settings: "Data\ALARMS\" of the project with the
// extension changed to ".dat"; nullopt for an empty or refused name.
std::optional<std::string> HistoryFilePath(const std::string& name);

bool WriteHistoryFile(const THistoryAlarmList& list, const std::string& path);
enum class TReadResult { Read, Missing, Damaged };
// Appends the file's records under their keys; a damaged file adds nothing.
TReadResult ReadHistoryFile(THistoryAlarmList& list, const std::string& path);

// Text exports (code page 1251, CR LF, fields separated by TAB).
bool ExportActiveText(const TCurrentAlarmList& list, const std::string& path);
bool ExportHistoryText(const THistoryAlarmList& list, const std::string& path);

}  // namespace AlarmLists
