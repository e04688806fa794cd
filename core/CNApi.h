#pragma once
// Live tag values: internal ids, read and write, a per-thread write buffer, value notices
// to registered windows, and a kept history per tag.
//
// Internal ids are kInternalIdBase + the tag's position in the tags file, so they never
// coincide with the external ids of the tag directory by accident of numbering.
// A change (a written value that differs from the current one) is kept in the tag's
// history, recorded in the archive when the tag is archived, and sent to every window
// registered for the tag as WM_USER + 200 with lParam pointing to a TTagValueEntry that
// lives for the duration of the message.
//
// A tag that a driver may feed waits from the load: its value is the tags file's
// placeholder until the first write, which is kept and recorded whatever its value. Once
// the host stops its modules, writes change the live values only: what modules write on
// their way out is no value of the plant. The notice is sent with Win::SendMessage, so it
// runs on the window's own thread; a writer on another thread waits until the window has
// handled it.
//
// The write buffer belongs to the calling thread: a worker's half-built batch is never
// sent by a dialog's CNSendBuffer, nor the other way round. CNSendBuffer applies the
// whole batch or, when an entry names no tag, none of it; either way the batch is gone.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/CoreRecords.h"

namespace Project {
struct TProjectData;
}

namespace CNApi {

constexpr int32_t kInternalIdBase = 100001;
// The kept history of a tag holds its changes of the project's archive depth before its
// newest one (the archive's history when a project is attached), at most this many.
constexpr size_t kHistoryDepth = 4096;
// Entries one thread may queue before CNSendBuffer.
constexpr size_t kBufferCapacity = 4096;
// Ids one registration block may carry; a larger count is taken for a broken block.
constexpr int32_t kMaxGroup = 1000000;

// Result codes.
constexpr int32_t kOk = 0;
constexpr int32_t kUnknownId = -1;
constexpr int32_t kBadArgument = -2;
constexpr int32_t kBufferFull = -3;
constexpr int32_t kNoProject = -4;

// Starts the live values of a freshly loaded project from the initial values; nullptr
// drops them. Registrations end with the old project. The archive and the kept history get
// the starting value (stamped now) of each archived tag that no driver can feed: one
// without an address prefix, or any in a project without drivers. The others wait, for
// StartingValues or their first write.
void Attach(std::shared_ptr<const Project::TProjectData> project);

// Once the drivers have bound their tags: the tags for which fedByDriver(index in the tags
// file) is false wait no more, and the archive and the kept history get the starting
// values of the archived ones, stamped with the time of the load. A driver's tag waits
// until its driver delivers the first value, which is then its first in the archive.
// Ignored unless project is the one attached; only the first call counts.
void StartingValues(const Project::TProjectData* project, const std::function<bool(size_t)>& fedByDriver);

// The host stops its modules: from here until the next Attach, writes change the live
// values and reach the windows, but neither the archive nor the kept history.
void BeginStop();

// Writes the value of the tag at index in the tags file (time and date 0: now); sends
// notices when it changed. False when there is no such tag.
bool SetByIndex(size_t index, float value, int32_t time, int32_t date);

// The current value of a tag by name, for the host and tests; waiting (when given) is set
// while the value is only the placeholder of a tag that waits for its driver.
bool GetByName(const char* utf8Name, float* value, CoreRecords::TTimeStamp* stamp, bool* waiting = nullptr);

// One tag's value and stamp under a sequence count: odd while a write is under way. Only
// writers holding the library's lock change it, so they never meet each other; a reader
// without the lock takes the fields again when the count moved meanwhile. The value alone
// is one atomic word that every write stores whole: a reader of values only needs no count.
struct TLiveSlot {
    std::atomic<uint32_t> Sequence{0};
    std::atomic<float> Value{0};
    std::atomic<int32_t> Time{0};
    std::atomic<int32_t> Date{0};
};

// The live values of one attached project, for readers that cannot afford the library's
// lock per tag. A holder keeps the table alive past a later Attach; it then reads the
// values the project had when it was replaced. Slots and Count never change.
struct TLiveTable {
    std::shared_ptr<const Project::TProjectData> Project;
    std::unique_ptr<TLiveSlot[]> Slots;
    size_t Count = 0;
};
// The current table, or nullptr without a project.
std::shared_ptr<const TLiveTable> LiveTable();
const Project::TProjectData* ProjectOf(const TLiveTable& table);
// A tag's value and its time stamp, both from the same write, without a lock. False when
// index is past the table's tags.
bool ReadLive(const TLiveTable& table, size_t index, float* value, CoreRecords::TTimeStamp* stamp);
// The values of several tags by index, each from one write, without a lock; found[i] is 0
// where indexes[i] is past the table's tags (values[i] is then 0).
void ReadLiveValues(const TLiveTable& table, const uint32_t* indexes, size_t count, float* values, uint8_t* found);

}  // namespace CNApi

extern "C" {

// name in code page 1251; the two other arguments are not used. Above 0 when known, -1
// otherwise.
KOV_EXPORT int32_t CNGetVariableInternalId(const char* name, int32_t reserved, int32_t flag);
KOV_EXPORT int32_t CNInternalIDToExternalId(int32_t internalId);
KOV_EXPORT int32_t CNExternalIdToInternalID(int32_t externalId);
KOV_EXPORT int32_t CNGetVariableValue(int32_t id, float* value, CoreRecords::TTimeStamp* stamp);
KOV_EXPORT int32_t CNSetVariableValue(int32_t id, float value, int32_t time, int32_t date);
KOV_EXPORT int32_t CNClearDataBuffer();
KOV_EXPORT int32_t CNDataToDataBuffer(CoreRecords::TTagValueEntry entry);
KOV_EXPORT int32_t CNSendBuffer();
// block: {count, id 1, ..., id count} of internal ids; ids that name no tag are skipped.
KOV_EXPORT int32_t CNRegisterGroupOfVariables(uint32_t window, const int32_t* block, int32_t flag);
KOV_EXPORT int32_t CNUnregisterGroupOfVariables(uint32_t window, const int32_t* block);
// 1 when filled, 0 otherwise.
KOV_EXPORT int32_t CNGetVariableInfoById(int32_t id, CoreRecords::TVariableInfo* info);
KOV_EXPORT int32_t CNGetStoredValueDataSize(int32_t id);
KOV_EXPORT int32_t CNGetStoredValueData(int32_t id, void* buffer, int32_t size);
}
