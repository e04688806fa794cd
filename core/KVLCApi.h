#pragma once
// The localisation library: translations of resource texts, looked up by section and
// key through a handle. Up to seven translation tables can be assigned (indexes 0..6);
// an index without a table has no handle, so callers show their texts as they are.
//
// A handle is opened on the first request for an assigned index and stays the same
// until it is closed; handle numbers are never reused. Closing a handle that is not
// open does nothing.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/CoreRecords.h"

namespace KVLCApi {

constexpr int32_t kOk = 0;
constexpr int32_t kNotFound = -1;
constexpr int32_t kBadArgument = -2;
constexpr int32_t kNoHandle = -3;

constexpr int32_t kIndexCount = 7;

#pragma pack(push, 1)
// The answer of KVLCGetLocalizeData: the key asked for, the translated text (both
// zero-terminated, code page 1251) and whether a translation exists.
struct TLocalizeData {
    char Key[4098];
    char Text[8194];
    uint8_t Found;  // 1 when Text holds a translation
    uint8_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(TLocalizeData) == 12294);
static_assert(offsetof(TLocalizeData, Text) == 4098);
static_assert(offsetof(TLocalizeData, Found) == 12292);

// Translations of one table: (section, key) to text, all UTF-8.
using TTable = std::map<std::pair<std::string, std::string>, std::string>;

// Assigns a table to an index (0..6); an open handle of that index is closed first.
// False for an index outside 0..6.
bool AssignTable(int32_t index, TTable table);
// Removes every table and closes every handle.
void Clear();
// True while the handle is open.
bool IsOpen(int32_t handle);

}  // namespace KVLCApi

extern "C" {

// handle: the open handle of the table assigned to index, opened now when needed;
// 0 when no table is assigned. 0 when answered, kBadArgument without an out value.
KOV_EXPORT int32_t KVLCGetAssignedHandle(int32_t index, int32_t* handle);
// Looks up section/key (code page 1251) in the table of handle. 0 when the record was
// filled (Found tells whether a translation exists); kNoHandle for a handle that is
// not open.
KOV_EXPORT int32_t KVLCGetLocalizeData(int32_t handle, const char* section, const char* key, int32_t reserved,
                                       KVLCApi::TLocalizeData* data);
// 0 when the handle was open and is closed now; kNoHandle (and nothing else) otherwise.
KOV_EXPORT int32_t KVLCCloseLocalizeData(int32_t handle);
}
