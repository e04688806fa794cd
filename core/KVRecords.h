#pragma once
// Records of the core's product API: the project record, the tag-information record,
// the group record, the head of a tag list block, and the archive request with the
// value record it hands to the caller's callback. Packed little-endian layouts; each but
// the value and the list head begins with its own size, set by the caller and checked.
// Texts are zero-terminated code page 1251 fields; date-times are doubles counting days
// since 30 December 1899, local time.
#include <cstddef>
#include <cstdint>

namespace KVRecords {

#pragma pack(push, 1)

struct TKVProjectInfo {
    int32_t Size;  // 1042
    int32_t TagCount;
    int32_t GroupCount;
    char ProjectFile[520];  // the project's settings file, full path
    char Name[510];
};
static_assert(sizeof(TKVProjectInfo) == 1042);
static_assert(offsetof(TKVProjectInfo, ProjectFile) == 12);

// The archive's kinds of tags, from the tag's type: analog, discrete, logical.
enum TKVSupportedTagTypes : uint8_t { st_Measurements = 0, st_States = 1, st_Alarms = 2, st_Messages = 3 };

struct TTagInfo {
    int32_t Size;  // 3702
    int64_t Id;    // the tag's external id
    char Name[1281];
    char Description[1025];
    char Group[1025];
    uint8_t Source;       // 0 tag, 1 variable
    uint8_t Type;         // 0 analog, 1 discrete, 2 logical
    uint8_t Archived;     // 1 when its changes are archived
    uint8_t ArchiveType;  // TKVSupportedTagTypes
    int32_t InternalId;   // the live values' id
    uint8_t Reserved1[3];
    double Min;  // range
    double Max;
    double Low;  // working boundaries
    double High;
    double Value;  // the current value
    double DeadBand;
    char Units[260];
    int16_t Decimals;
    uint8_t Reserved2[38];
};
static_assert(sizeof(TTagInfo) == 3702);
static_assert(offsetof(TTagInfo, Id) == 4);
static_assert(offsetof(TTagInfo, Name) == 12);
static_assert(offsetof(TTagInfo, Description) == 1293);
static_assert(offsetof(TTagInfo, Group) == 2318);
static_assert(offsetof(TTagInfo, Min) == 3354);
static_assert(offsetof(TTagInfo, Max) == 3362);
static_assert(offsetof(TTagInfo, Low) == 3370);
static_assert(offsetof(TTagInfo, High) == 3378);
static_assert(offsetof(TTagInfo, Units) == 3402);
static_assert(offsetof(TTagInfo, Decimals) == 3662);

struct TTagGroupInfo {
    int32_t Size;  // 2091
    char Name[1025];
    char Description[1025];
    int16_t Hidden;  // not 0: no tag of the group is archived
    int32_t TagCount;
    int32_t ArchivedCount;
    uint8_t Reserved[27];
};
static_assert(sizeof(TTagGroupInfo) == 2091);
static_assert(offsetof(TTagGroupInfo, Name) == 4);
static_assert(offsetof(TTagGroupInfo, Description) == 1029);
static_assert(offsetof(TTagGroupInfo, Hidden) == 2054);

// Head of a tag list block; Count TTagInfo records follow at byte 24.
struct TTagListHead {
    int32_t HeadSize;  // 24
    int32_t Count;
    uint8_t Reserved[16];
};
static_assert(sizeof(TTagListHead) == 24);
static_assert(offsetof(TTagListHead, Count) == 4);

constexpr int kRequestSlots = 33;

struct TArchiveRequest {
    int32_t Size;                // 284
    double Start;                // first time wanted, included
    double End;                  // last time wanted, included
    int64_t Ids[kRequestSlots];  // external ids; -1 in a slot without a tag
};
static_assert(sizeof(TArchiveRequest) == 284);
static_assert(offsetof(TArchiveRequest, Start) == 4);
static_assert(offsetof(TArchiveRequest, End) == 12);
static_assert(offsetof(TArchiveRequest, Ids) == 20);

struct TArchiveValue {
    int32_t Size;  // 28
    int64_t Id;    // as given in the request
    double Time;
    double Value;
};
static_assert(sizeof(TArchiveValue) == 28);
static_assert(offsetof(TArchiveValue, Id) == 4);
static_assert(offsetof(TArchiveValue, Time) == 12);
static_assert(offsetof(TArchiveValue, Value) == 20);

#pragma pack(pop)

}  // namespace KVRecords
