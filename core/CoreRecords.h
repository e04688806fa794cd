#pragma once
// Records that cross the boundary between the core and the modules. Every one is a
// packed little-endian layout; texts are zero-terminated code page 1251 fields.
#include <cstddef>
#include <cstdint>

// The core's C functions that the modules call by name.
#ifndef KOV_EXPORT
#define KOV_EXPORT __attribute__((visibility("default")))
#endif

namespace CoreRecords {

#pragma pack(push, 1)

// The tag descriptor of the tag directory. The modules read the fields at the offsets
// asserted below; the reserved bytes are copied unread.
struct TVariableInfo {
    int32_t Id;  // external id
    char Name[41];
    char Address[255];  // routing prefix, ":", device part
    char Description[101];
    char Group[101];
    uint8_t Reserved1[154];
    float Value;  // the tag's value as the directory holds it (initial value)
    uint8_t Reserved2[2];
    uint8_t Source;  // 0 tag, 1 variable
    uint8_t Kind;    // 0 analog, 1 discrete, 2 logical
    float Min;       // full range
    float Max;
    float WMin;  // working range
    float WMax;
    float DeadBand;
    float Scale;
    char Units[15];   // engineering units
    char Format[26];  // the number of decimals to show, as text; empty for the general form
    int32_t Inversion;
    uint8_t Reserved4[4];
    float Divider;
    uint8_t Reserved5[20];
};
static_assert(sizeof(TVariableInfo) == 761);
static_assert(offsetof(TVariableInfo, Id) == 0);
static_assert(offsetof(TVariableInfo, Name) == 4);
static_assert(offsetof(TVariableInfo, Address) == 45);
static_assert(offsetof(TVariableInfo, Description) == 300);
static_assert(offsetof(TVariableInfo, Value) == 656);
static_assert(offsetof(TVariableInfo, Kind) == 663);
static_assert(offsetof(TVariableInfo, Min) == 664);
static_assert(offsetof(TVariableInfo, Max) == 668);
static_assert(offsetof(TVariableInfo, WMin) == 672);
static_assert(offsetof(TVariableInfo, WMax) == 676);
static_assert(offsetof(TVariableInfo, DeadBand) == 680);
static_assert(offsetof(TVariableInfo, Scale) == 684);
static_assert(offsetof(TVariableInfo, Units) == 688);
static_assert(offsetof(TVariableInfo, Format) == 703);
static_assert(offsetof(TVariableInfo, Inversion) == 729);
static_assert(offsetof(TVariableInfo, Divider) == 737);
static_assert(sizeof(TVariableInfo::Name) == 41);
static_assert(sizeof(TVariableInfo::Address) == 255);
static_assert(sizeof(TVariableInfo::Description) == 101);

// One tag value as the live-values library takes and pushes it, and as value blocks
// carry it. Time stamps: milliseconds since midnight and the day number
// (1 January of year 1 is day 1).
struct TTagValueEntry {
    int32_t Id;  // internal id
    float Value;
    float OldValue;
    int32_t Time;
    int32_t Date;
};
static_assert(sizeof(TTagValueEntry) == 20);
static_assert(offsetof(TTagValueEntry, Value) == 4);
static_assert(offsetof(TTagValueEntry, OldValue) == 8);
static_assert(offsetof(TTagValueEntry, Time) == 12);
static_assert(offsetof(TTagValueEntry, Date) == 16);

// A time stamp as it crosses the boundary: milliseconds since midnight, day number.
struct TTimeStamp {
    int32_t Time;
    int32_t Date;
};
static_assert(sizeof(TTimeStamp) == 8);

// One kept value of a tag's history. The history block is an Integer count followed by
// count of these.
struct TStoredValue {
    float Value;
    int32_t Time;
    int32_t Date;
};
static_assert(sizeof(TStoredValue) == 12);

// A journal record, passed by value to the journal.
struct TLogItem {
    char Source[11];
    char Text[101];
    int32_t Code;
    int32_t Time;
    int32_t Date;
};
static_assert(sizeof(TLogItem) == 124);
static_assert(offsetof(TLogItem, Text) == 11);
static_assert(offsetof(TLogItem, Code) == 112);
static_assert(offsetof(TLogItem, Time) == 116);
static_assert(offsetof(TLogItem, Date) == 120);

// The project record; the modules read it into a 344-byte buffer.
struct TProjectInfo {
    char Folder[260];  // with a trailing separator
    char Name[84];
};
static_assert(sizeof(TProjectInfo) == 344);
static_assert(offsetof(TProjectInfo, Folder) == 0);

// Head of the block that lists descriptors; the descriptors follow at byte 24.
struct TVariableListHead {
    int32_t HeadSize;  // always 24
    int32_t Count;
    uint8_t Reserved[16];
};
static_assert(sizeof(TVariableListHead) == 24);
static_assert(offsetof(TVariableListHead, Count) == 4);

// A routing domain: the tags whose address begins with one prefix.
struct TRoutingDomainInfo {
    int32_t Size;  // set by the caller to 267
    int32_t Id;
    char Name[255];
    int32_t TagCount;
};
static_assert(sizeof(TRoutingDomainInfo) == 267);
static_assert(offsetof(TRoutingDomainInfo, Id) == 4);
static_assert(offsetof(TRoutingDomainInfo, Name) == 8);
static_assert(offsetof(TRoutingDomainInfo, TagCount) == 263);

// Current data of a tag for the data-access call: the tag's id and its live value with
// its time stamp. The bytes between them are reserved and not written by the call; a
// tag's descriptor comes from the tag directory.
struct TDtaVariableInfo {
    int32_t Id;
    uint8_t Reserved[760];
    float Value;
    int32_t Time;
    int32_t Date;
};
static_assert(sizeof(TDtaVariableInfo) == 776);
static_assert(offsetof(TDtaVariableInfo, Value) == 764);

#pragma pack(pop)

// Window message of value notices (WM_USER + 200); lParam points to a TTagValueEntry.
constexpr uint32_t WM_TAGVALUE = 0x0400 + 200;

}  // namespace CoreRecords
