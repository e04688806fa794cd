#pragma once
// The core's product API: the project record, tag information by name, tag groups, the
// archivable tags of a group by kind, and requests to the archive.
//
// Tags are named by their external id (the id column of tags.csv). A tag is archivable
// when the project's archive is on and the tag's archive column is 1; its kind follows
// from its type: analog tags are measurements, discrete ones states, logical ones alarms.
// Groups are the group names of tags.csv in order of first appearance.
//
// A tag list block is a movable memory block (platform/win/GlobalMemory.h): the caller
// locks its handle, reads the 24-byte head and the records, unlocks it and gives a
// pointer to the handle to KVFreeResource, which releases only blocks this library
// handed out and clears the handle.
//
// KVRequestToArchive is synchronous: during the call every archived value of the
// requested ids in [start, end] (both included) goes to the callback, in time order
// (values of equal time in the order of the slots); a callback answering 0 (False) ends
// the delivery, and the request still counts as done. Ids given twice are read once;
// slots holding -1 or ids of no tag give nothing. The callback runs on the caller's
// thread and may call this library again.
#include <cstdint>

#include "core/CoreRecords.h"
#include "core/KVRecords.h"
#include "platform/win/GlobalMemory.h"

namespace KVApi {

constexpr int32_t kOk = 0;
constexpr int32_t kBadArgument = -1;  // a record's size, a missing pointer, a bad index
constexpr int32_t kNotFound = -2;
constexpr int32_t kNoProject = -3;
constexpr int32_t kNoArchive = -4;  // the archive is off, failed or cannot be read

}  // namespace KVApi

extern "C" {

// value by value; not 0 (True) to go on.
using TArchiveCallback = uint8_t (*)(KVRecords::TArchiveValue value);

KOV_EXPORT int32_t KVInitLibrary(int32_t reserved);
KOV_EXPORT int32_t KVDoneLibrary();
KOV_EXPORT int32_t KVGetProjectInfo(KVRecords::TKVProjectInfo* info);
// name in code page 1251, letter case ignored.
KOV_EXPORT int32_t KVGetTagInfoByName(const char* name, KVRecords::TTagInfo* info);
// The number of groups; 0 without a project.
KOV_EXPORT int32_t KVGetTagGroupsNum();
KOV_EXPORT int32_t KVGetTagGroupInfoByOrder(int32_t index, KVRecords::TTagGroupInfo* info);
// group: a name in code page 1251, nullptr for all groups; type: points to a
// TKVSupportedTagTypes byte, nullptr for all kinds. The number of archivable tags.
KOV_EXPORT int32_t KVGetArchivableTagsNumByType(const char* group, const uint8_t* type);
KOV_EXPORT int32_t KVGetArchivableTagsListByType(const char* group, const uint8_t* type, Win::HGLOBAL* handle);
KOV_EXPORT int32_t KVFreeResource(Win::HGLOBAL* handle);
// The core's tag picker (the tag directory's, see VLNavigatorDialog): buffer holds the
// current name and receives the chosen one (code page 1251), at most size - 1 characters
// and a zero; not 0 when a tag was chosen. It shows over owner as VLNavigatorDialog does.
KOV_EXPORT int32_t KVTagNavigatorDialog(uint32_t owner, char* buffer, int32_t size);
// window: the requesting window, not used.
KOV_EXPORT int32_t KVRequestToArchive(uint32_t window, KVRecords::TArchiveRequest request, TArchiveCallback callback);
}
