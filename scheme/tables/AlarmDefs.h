#pragma once
// What an alarm manager watches: one alarm definition per tag (its condition, priority,
// kind, message, sound and help keys), the definitions grouped into named tag groups,
// and the index by tag id through which a value notice finds its definition.
//
// The records keep their stored byte layout in memory; texts in them are length-prefixed
// code page 1251 strings. Group and definition names are keys compared trimmed and
// upper-cased (code page 1251), so names differing only by case or surrounding blanks are
// one key and the second one is not added.
//
// Stream form of the groups: Int32 group count, then per group its 264-byte record, an
// Int32 definition count and that many 1336-byte definitions. Counts are checked against
// what the stream still holds before anything is read. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CoreRecords.h"
#include "foundation/TArray.h"
#include "platform/data/Stream.h"

namespace AlarmDefs {

// Conditions.
constexpr uint8_t acLogical = 0;
constexpr uint8_t acBit = 1;
constexpr uint8_t acInRange = 2;
constexpr uint8_t acOutOfRange = 3;

// Kinds.
constexpr uint8_t akWarning = 0;
constexpr uint8_t akAlarm = 1;

#pragma pack(push, 1)
struct TAlarmDefinition {
    uint8_t TagName[256];  // ShortString[255]; the key
    int32_t TagId;         // the internal id at run time
    uint8_t TagUsed;
    uint8_t Priority;    // 0..9
    uint8_t Kind;        // akAlarm, akWarning
    uint8_t Condition;   // ac*
    uint8_t AlarmValue;  // 0 or 1 (logical and bit conditions)
    uint8_t Pad1[3];
    int32_t BitNumber;  // 0..31 (bit condition)
    float LowLimit;     // range conditions
    float HighLimit;
    uint8_t Message[256];
    uint8_t SoundName[256];  // key of the sound catalogue
    uint8_t HelpName[256];   // key of the help catalogue
    uint8_t GroupName[256];  // written by the lookup by tag id
    float LastValue;         // the value that last raised the alarm
    uint8_t Reserved[28];
};

struct TAlarmGroupRecord {
    uint8_t Name[256];  // ShortString[255]; the key
    uint8_t Enabled;
    uint8_t Pad[3];
    uint32_t ListRef;  // the definition list in memory; stored as zero
};
#pragma pack(pop)
static_assert(sizeof(TAlarmDefinition) == 1336);
static_assert(offsetof(TAlarmDefinition, TagId) == 256);
static_assert(offsetof(TAlarmDefinition, TagUsed) == 260);
static_assert(offsetof(TAlarmDefinition, Priority) == 261);
static_assert(offsetof(TAlarmDefinition, Kind) == 262);
static_assert(offsetof(TAlarmDefinition, Condition) == 263);
static_assert(offsetof(TAlarmDefinition, AlarmValue) == 264);
static_assert(offsetof(TAlarmDefinition, BitNumber) == 268);
static_assert(offsetof(TAlarmDefinition, LowLimit) == 272);
static_assert(offsetof(TAlarmDefinition, HighLimit) == 276);
static_assert(offsetof(TAlarmDefinition, Message) == 280);
static_assert(offsetof(TAlarmDefinition, SoundName) == 536);
static_assert(offsetof(TAlarmDefinition, HelpName) == 792);
static_assert(offsetof(TAlarmDefinition, GroupName) == 1048);
static_assert(offsetof(TAlarmDefinition, LastValue) == 1304);
static_assert(offsetof(TAlarmDefinition, Reserved) == 1308);
static_assert(sizeof(TAlarmGroupRecord) == 264);
static_assert(offsetof(TAlarmGroupRecord, Enabled) == 256);
static_assert(offsetof(TAlarmGroupRecord, ListRef) == 260);

// A short string field as UTF-8, and back (cut to 255 characters, the rest zeroed).
std::string Text(const uint8_t (&field)[256]);
void SetText(uint8_t (&field)[256], std::string_view utf8);
// The sort key of a name field: its 1251 bytes trimmed and upper-cased.
std::string NameKey(const uint8_t (&field)[256]);
std::string NameKey(std::string_view utf8);

// A zero-filled definition made from a tag's descriptor, as the editor adds tags.
TAlarmDefinition DefinitionFromInfo(const CoreRecords::TVariableInfo& info);
TAlarmDefinition NewDefinition(std::string_view tagName);

// The definitions of one group, sorted by tag name; owns its records.
class TAlarmTagList : public TArray::TSortedArray {
public:
    ~TAlarmTagList() override;
    TAlarmDefinition* At(int32_t index) const { return static_cast<TAlarmDefinition*>(GetItem(index)); }
    // False, and nothing added, when the tag name is present; else a copy is added.
    bool AddDefinition(const TAlarmDefinition& definition);
    void CopyDefinitions(const TAlarmTagList& source);
    // The position of the tag name, -1 when absent.
    int32_t Find(std::string_view tagName) const;

    int32_t Compare(const void* key1, const void* key2) const override;
    void FreeItem(void* item) override;
};

struct TAlarmGroup {
    TAlarmGroupRecord Record{};
    std::unique_ptr<TAlarmTagList> Tags = std::make_unique<TAlarmTagList>();

    std::string Name() const { return Text(Record.Name); }
    bool Enabled() const { return Record.Enabled != 0; }
};

struct TTagIndexEntry {
    int32_t TagId;
    int32_t Group;
    int32_t Position;
};

// Index entries sorted by tag id; an id occurs at most once.
class TTagIDIndex : public TArray::TSortedArray {
public:
    ~TTagIDIndex() override;
    TTagIndexEntry* At(int32_t index) const { return static_cast<TTagIndexEntry*>(GetItem(index)); }
    int32_t Compare(const void* key1, const void* key2) const override;
    void FreeItem(void* item) override;
};

// The groups, sorted by name; each owns its definitions. Owns the index.
class TTagGroupList : public TArray::TSortedArray {
public:
    ~TTagGroupList() override;
    TAlarmGroup* At(int32_t index) const { return static_cast<TAlarmGroup*>(GetItem(index)); }
    // Adds by the sorted add; False (the group not taken, still the caller's) when the
    // name is present.
    bool AddGroup(std::unique_ptr<TAlarmGroup>& group);
    void CopyGroups(const TTagGroupList& source);
    TAlarmGroup* FindGroup(std::string_view name) const;
    int32_t IndexOfGroup(std::string_view name) const;

    // Index build; the message tells what went wrong or "Успешное построение индекса".
    bool BuildIndex(std::string& message);
    bool RebuildIndex(std::string& message);
    // The indexed definition of the tag id with its group's name written into it; nullptr
    // when the id is not indexed or its place no longer exists.
    TAlarmDefinition* FindByTagId(int32_t tagId);
    const TTagIDIndex& Index() const { return FIndex; }

    bool SaveGroups(Stream::TStream* stream) const;
    // False when the stream cannot hold the block; the groups read so far stay.
    bool LoadGroups(Stream::TStream* stream);

    int32_t Compare(const void* key1, const void* key2) const override;
    void FreeItem(void* item) override;

private:
    TTagIDIndex FIndex;
};

// The group names in list order.
std::vector<std::string> GroupNames(const TTagGroupList& groups);

// Texts of the index build (translated when shown).
inline constexpr const char* kEmptyListText = "ОШИБКА: Список групп и тегов пуст.";
inline constexpr const char* kDuplicateText = "ПРЕДУПРЕЖДЕНИЕ: Переменная %s дублируется в группах.";
inline constexpr const char* kIndexBuiltText = "Успешное построение индекса";

}  // namespace AlarmDefs
