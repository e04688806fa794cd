#include "core/CNApi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/Archive.h"
#include "core/Project.h"
#include "core/VLApi.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "platform/win/Window.h"

namespace CNApi {

namespace {

struct TNotice {
    Win::HWND Window;
    CoreRecords::TTagValueEntry Entry;
};

std::mutex Lock;
std::shared_ptr<const Project::TProjectData> ProjectData;
// Replaced whole by Attach, never resized, so a reader holding it needs no lock.
std::shared_ptr<TLiveTable> Live;
// A tag's kept values, made at its first change (or from the archive at load): a project
// of many quiet tags costs a pointer per tag rather than an empty ring's blocks.
std::vector<std::unique_ptr<std::deque<CoreRecords::TStoredValue>>> History;
int64_t KeptMs = 0;
// The archive and, per tag, the id it is archived under (0: not archived).
std::shared_ptr<Archive::TArchive> ArchiveSink;
std::vector<int32_t> ArchivedIds;
// Archived tags (by index) whose history the archive could not give at the load (it could
// not be read then): it is asked again when the history is asked for.
std::vector<char> HistoryOwed;
// Per tag: 1 while its value is the tags file's placeholder, waiting for its driver.
std::vector<uint8_t> Waiting;
// Per tag: 1 while its starting value, stamped with the load's time, is to begin its kept
// history at its first change: a tag without kept values costs no ring until it changes.
std::vector<uint8_t> Started;
CoreRecords::TTimeStamp StartStamp{};
int64_t StartKey = 0;
// Whether StartingValues has had its word, and whether the modules are stopping.
bool StartResolved = false;
bool Stopping = false;
// window -> internal id -> number of registrations
std::map<Win::HWND, std::map<int32_t, int>> Registrations;

thread_local std::vector<CoreRecords::TTagValueEntry> Buffer;

// CNGetStoredValueData's answer while the archive cannot give the history it owes (it could
// not be read at the load and still cannot): a failed request, not a history of none.
constexpr int32_t kArchiveUnreadable = -5;

CoreRecords::TTimeStamp NowStamp()
{
    const DateTime::TTimeStamp s = DateTime::DateTimeToTimeStamp(DateTime::Now());
    return {s.Time, s.Date};
}

bool ValidIndexLocked(int32_t id, size_t* index)
{
    if (id < kInternalIdBase || !Live)
        return false;
    const size_t i = size_t(id - kInternalIdBase);
    if (i >= Live->Count)
        return false;
    *index = i;
    return true;
}

void StoreLocked(TLiveSlot& slot, float value, CoreRecords::TTimeStamp stamp)
{
    const uint32_t sequence = slot.Sequence.load(std::memory_order_relaxed);
    slot.Sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.Value.store(value, std::memory_order_relaxed);
    slot.Time.store(stamp.Time, std::memory_order_relaxed);
    slot.Date.store(stamp.Date, std::memory_order_relaxed);
    slot.Sequence.store(sequence + 2, std::memory_order_release);
}

// Under the lock no write can be under way.
void LoadLocked(size_t index, float* value, CoreRecords::TTimeStamp* stamp)
{
    const TLiveSlot& slot = Live->Slots[index];
    if (value)
        *value = slot.Value.load(std::memory_order_relaxed);
    if (stamp)
        *stamp = {slot.Time.load(std::memory_order_relaxed), slot.Date.load(std::memory_order_relaxed)};
}

// Drops the oldest of kept values while there are more than the depth allows: more than
// kHistoryDepth, or older than KeptMs before the newest (the newest always stays).
void TrimLocked(std::deque<CoreRecords::TStoredValue>& kept)
{
    if (kept.empty())
        return;
    const int64_t oldest = Archive::KeyOf(kept.back().Time, kept.back().Date) - KeptMs;
    size_t drop = 0;
    while (kept.size() - drop > kHistoryDepth ||
           (kept.size() - drop > 1 && Archive::KeyOf(kept[drop].Time, kept[drop].Date) < oldest))
        ++drop;
    kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(drop));
}

// Writes one value under the lock; a change is kept and queued for the windows. The first
// write of a tag that waited is kept whatever its value: its placeholder never was.
void WriteLocked(size_t index, float value, CoreRecords::TTimeStamp stamp, std::vector<TNotice>& notices)
{
    TLiveSlot& slot = Live->Slots[index];
    const float old = slot.Value.load(std::memory_order_relaxed);
    // An equal value (0 against -0) only renews the stamp; the kept value stays.
    const bool changed = value != old;
    const bool first = Waiting[index] != 0 && !Stopping;
    StoreLocked(slot, changed ? value : old, stamp);
    if (first)
        Waiting[index] = 0;
    if (!changed && !first)
        return;
    if (!Stopping) {
        auto& history = History[index];
        if (!history)
            history = std::make_unique<std::deque<CoreRecords::TStoredValue>>();
        // Unless the value is stamped before the load: the history stays in time order.
        if (std::exchange(Started[index], 0) && Archive::KeyOf(stamp.Time, stamp.Date) >= StartKey)
            history->push_back({ProjectData->Tags[index].Value, StartStamp.Time, StartStamp.Date});
        history->push_back({value, stamp.Time, stamp.Date});
        TrimLocked(*history);
        if (ArchiveSink && ArchivedIds[index] != 0)
            ArchiveSink->Record(ArchivedIds[index], Archive::KeyOf(stamp.Time, stamp.Date), value);
    }
    if (!changed)
        return;
    const int32_t id = kInternalIdBase + int32_t(index);
    for (const auto& [window, ids] : Registrations)
        if (ids.count(id))
            notices.push_back({window, {id, value, old, stamp.Time, stamp.Date}});
}

// The tag's starting value joins what the archive holds and the kept history that trends
// are given: after the earlier runs' values (before any value stamped after it), so that
// no trend draws the last of them as if it still held; a tag without kept values gets it
// with its first change.
void StartLocked(size_t index)
{
    if (ArchiveSink && ArchivedIds[index] != 0)
        ArchiveSink->Record(ArchivedIds[index], StartKey, ProjectData->Tags[index].Value);
    auto& history = History[index];
    if (!history) {
        Started[index] = 1;
        return;
    }
    const auto after = std::find_if(history->begin(), history->end(), [](const CoreRecords::TStoredValue& v) {
        return Archive::KeyOf(v.Time, v.Date) > StartKey;
    });
    history->insert(after, {ProjectData->Tags[index].Value, StartStamp.Time, StartStamp.Date});
    TrimLocked(*history);
}

// A driver binds the tags whose address begins with one of its routing prefixes: the part
// before the first ":" (the whole address when it has none).
bool HasRoutingPrefix(const std::string& address)
{
    return !StrUtils::Trim(std::string_view(address).substr(0, address.find(':'))).empty();
}

// Outside the lock: a window's handler may call back into the library.
void Deliver(std::vector<TNotice>& notices)
{
    for (TNotice& n : notices) {
        if (!Win::IsWindow(n.Window))
            continue;
        CoreRecords::TTagValueEntry entry = n.Entry;
        Win::SendMessage(n.Window, CoreRecords::WM_TAGVALUE, 0, reinterpret_cast<Win::LPARAM>(&entry));
    }
}

// A time stamp from the caller, or now when it gives none; false when it is malformed.
bool StampOf(int32_t time, int32_t date, CoreRecords::TTimeStamp* stamp)
{
    if (time == 0 && date == 0) {
        *stamp = NowStamp();
        return true;
    }
    if (time < 0 || time >= DateTime::MSecsPerDay || date < 1)
        return false;
    *stamp = {time, date};
    return true;
}

}  // namespace

void Attach(std::shared_ptr<const Project::TProjectData> project)
{
    const CoreRecords::TTimeStamp now = NowStamp();
    std::shared_ptr<TLiveTable> table;
    if (project) {
        // Filled before anyone can see it.
        table = std::make_shared<TLiveTable>();
        table->Project = project;
        table->Count = project->Tags.size();
        table->Slots = std::make_unique<TLiveSlot[]>(table->Count);
        for (size_t i = 0; i < table->Count; ++i)
            StoreLocked(table->Slots[i], project->Tags[i].Value, now);
    }
    // The history that the archive kept, read before anyone can write.
    std::shared_ptr<Archive::TArchive> archive = project ? Archive::Current() : nullptr;
    const int64_t keptMs = project ? int64_t(project->Archive.DepthS) * 1000 : 0;
    std::vector<std::unique_ptr<std::deque<CoreRecords::TStoredValue>>> history(project ? project->Tags.size() : 0);
    std::vector<int32_t> archived(history.size(), 0);
    std::vector<int32_t> wanted;  // ids of the archived tags, in tag order
    std::vector<size_t> wantedAt;
    for (size_t i = 0; i < history.size(); ++i) {
        if (!project->Tags[i].Archive)
            continue;
        archived[i] = project->Tags[i].Id;
        wanted.push_back(archived[i]);
        wantedAt.push_back(i);
    }
    const bool read = !archive || wanted.empty() ||
                      archive->RecentOfEach(wanted, keptMs, kHistoryDepth,
                                            [&](size_t at, const std::vector<Archive::TSample>& recent) {
                                                auto& kept = history[wantedAt[at]];
                                                kept = std::make_unique<std::deque<CoreRecords::TStoredValue>>();
                                                for (const Archive::TSample& s : recent) {
                                                    const CoreRecords::TTimeStamp stamp = Archive::StampOf(s.Key);
                                                    kept->push_back({s.Value, stamp.Time, stamp.Date});
                                                }
                                            });
    std::vector<char> owed;
    if (!read) {
        owed.assign(history.size(), 0);
        for (const size_t i : wantedAt)
            owed[i] = 1;
    }
    std::shared_ptr<TLiveTable> old;
    {
        std::lock_guard<std::mutex> lock(Lock);
        ProjectData = project;
        old = std::exchange(Live, std::move(table));
        History = std::move(history);
        KeptMs = keptMs;
        ArchiveSink.swap(archive);  // the old one is let go outside the lock
        ArchivedIds = std::move(archived);
        HistoryOwed = std::move(owed);
        Registrations.clear();
        // Recording starts with each tag's starting value, so that a tag that never changes
        // has its value in the archive from the first second too. A tag that a driver may
        // feed waits: until its driver delivers, its value is a placeholder.
        const size_t count = project ? project->Tags.size() : 0;
        Waiting.assign(count, 0);
        Started.assign(count, 0);
        StartStamp = now;
        StartKey = Archive::KeyOf(now.Time, now.Date);
        StartResolved = false;
        Stopping = false;
        const bool drivers =
            project && std::any_of(project->Modules.begin(), project->Modules.end(),
                                   [](const Project::TModule& m) { return m.Kind == Project::TModuleKind::Driver; });
        for (size_t i = 0; i < count; ++i) {
            if (drivers && HasRoutingPrefix(project->Tags[i].Address))
                Waiting[i] = 1;
            else
                StartLocked(i);
        }
    }
}

void StartingValues(const Project::TProjectData* project, const std::function<bool(size_t)>& fedByDriver)
{
    std::vector<size_t> waiting;
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (!project || ProjectData.get() != project || StartResolved)
            return;
        StartResolved = true;
        for (size_t i = 0; i < Waiting.size(); ++i)
            if (Waiting[i])
                waiting.push_back(i);
    }
    // Outside the lock: the question is the caller's, and may take its own locks.
    std::vector<size_t> unfed;
    for (const size_t i : waiting)
        if (!fedByDriver(i))
            unfed.push_back(i);
    std::lock_guard<std::mutex> lock(Lock);
    if (ProjectData.get() != project)
        return;
    // A tag written meanwhile had its value from the load until then all the same.
    for (const size_t i : unfed) {
        Waiting[i] = 0;
        StartLocked(i);
    }
}

void BeginStop()
{
    std::lock_guard<std::mutex> lock(Lock);
    Stopping = true;
}

std::shared_ptr<const TLiveTable> LiveTable()
{
    std::lock_guard<std::mutex> lock(Lock);
    return Live;
}

const Project::TProjectData* ProjectOf(const TLiveTable& table)
{
    return table.Project.get();
}

namespace {

// One attempt at a consistent read of the slot; false while a write is under way.
inline bool TryRead(const TLiveSlot& slot, float* value, CoreRecords::TTimeStamp* stamp)
{
    const uint32_t before = slot.Sequence.load(std::memory_order_acquire);
    if (before & 1)
        return false;
    const float v = slot.Value.load(std::memory_order_relaxed);
    const int32_t time = slot.Time.load(std::memory_order_relaxed);
    const int32_t date = slot.Date.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.Sequence.load(std::memory_order_relaxed) != before)
        return false;
    if (value)
        *value = v;
    if (stamp)
        *stamp = {time, date};
    return true;
}

[[gnu::noinline]] void ReadContended(const TLiveSlot& slot, float* value, CoreRecords::TTimeStamp* stamp)
{
    for (unsigned attempt = 1; !TryRead(slot, value, stamp); ++attempt) {
        // A writer that lost its processor mid-write would otherwise be spun against.
        if (attempt % 64 == 0)
            std::this_thread::yield();
    }
}

// Whether the tag's kept history is whole: false while the archive still cannot give the
// history it could not give at the load. Once it can, the values it holds from before the
// load go in front of the kept ones, which are this run's.
bool HistoryReady(int32_t id)
{
    std::shared_ptr<Archive::TArchive> archive;
    int32_t archivedId = 0;
    int64_t keptMs = 0;
    {
        std::lock_guard<std::mutex> lock(Lock);
        size_t index;
        if (!ValidIndexLocked(id, &index) || index >= HistoryOwed.size() || !HistoryOwed[index])
            return true;
        archive = ArchiveSink;
        archivedId = ArchivedIds[index];
        keptMs = KeptMs;
    }
    std::vector<Archive::TSample> recent;
    if (!archive || !archive->Recent(archivedId, keptMs, kHistoryDepth, recent))
        return false;
    std::lock_guard<std::mutex> lock(Lock);
    size_t index;
    // Another project since: its own history answers.
    if (ArchiveSink != archive || !ValidIndexLocked(id, &index) || index >= HistoryOwed.size() || !HistoryOwed[index])
        return true;
    HistoryOwed[index] = 0;
    auto& history = History[index];
    if (!history)
        history = std::make_unique<std::deque<CoreRecords::TStoredValue>>();
    const int64_t before =
        history->empty() ? StartKey : std::min(StartKey, Archive::KeyOf(history->front().Time, history->front().Date));
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (it->Key < before) {
            const CoreRecords::TTimeStamp stamp = Archive::StampOf(it->Key);
            history->push_front({it->Value, stamp.Time, stamp.Date});
        }
    // A starting value that waited for the tag's first change follows the archive's values.
    if (!history->empty() && std::exchange(Started[index], 0))
        history->push_back({ProjectData->Tags[index].Value, StartStamp.Time, StartStamp.Date});
    TrimLocked(*history);
    return true;
}

}  // namespace

bool ReadLive(const TLiveTable& table, size_t index, float* value, CoreRecords::TTimeStamp* stamp)
{
    if (index >= table.Count)
        return false;
    const TLiveSlot& slot = table.Slots[index];
    if (!TryRead(slot, value, stamp))
        ReadContended(slot, value, stamp);
    return true;
}

void ReadLiveValues(const TLiveTable& table, const uint32_t* indexes, size_t count, float* values, uint8_t* found)
{
    // Values only: a whole register block is read this way at every request. A value is
    // one atomic word that every write stores whole, so it needs no sequence check; that
    // is only for a value read together with its time stamp.
    const TLiveSlot* const slots = table.Slots.get();
    const size_t tags = table.Count;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = indexes[i];
        const bool known = index < tags;
        values[i] = known ? slots[index].Value.load(std::memory_order_acquire) : 0.0f;
        found[i] = known;
    }
}

bool SetByIndex(size_t index, float value, int32_t time, int32_t date)
{
    CoreRecords::TTimeStamp stamp;
    if (!std::isfinite(value) || !StampOf(time, date, &stamp))
        return false;
    std::vector<TNotice> notices;
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (!Live || index >= Live->Count)
            return false;
        WriteLocked(index, value, stamp, notices);
    }
    Deliver(notices);
    return true;
}

bool GetByName(const char* utf8Name, float* value, CoreRecords::TTimeStamp* stamp, bool* waiting)
{
    std::lock_guard<std::mutex> lock(Lock);
    if (!ProjectData || !utf8Name)
        return false;
    auto index = ProjectData->IndexOfName(utf8Name);
    if (!index)
        return false;
    LoadLocked(*index, value, stamp);
    if (waiting)
        *waiting = Waiting[*index] != 0;
    return true;
}

}  // namespace CNApi

using namespace CNApi;

extern "C" {

int32_t CNGetVariableInternalId(const char* name, int32_t, int32_t)
{
    if (!name)
        return kUnknownId;
    std::lock_guard<std::mutex> lock(Lock);
    if (!ProjectData)
        return kUnknownId;
    auto index = ProjectData->IndexOfName(Cp1251::ToUtf8(name));
    return index ? kInternalIdBase + int32_t(*index) : kUnknownId;
}

int32_t CNInternalIDToExternalId(int32_t internalId)
{
    std::lock_guard<std::mutex> lock(Lock);
    size_t index;
    if (!ValidIndexLocked(internalId, &index))
        return kUnknownId;
    return ProjectData->Tags[index].Id;
}

int32_t CNExternalIdToInternalID(int32_t externalId)
{
    std::lock_guard<std::mutex> lock(Lock);
    if (!ProjectData)
        return kUnknownId;
    auto it = ProjectData->ById.find(externalId);
    return it == ProjectData->ById.end() ? kUnknownId : kInternalIdBase + int32_t(it->second);
}

int32_t CNGetVariableValue(int32_t id, float* value, CoreRecords::TTimeStamp* stamp)
{
    std::lock_guard<std::mutex> lock(Lock);
    size_t index;
    if (!ValidIndexLocked(id, &index))
        return kUnknownId;
    LoadLocked(index, value, stamp);
    return kOk;
}

int32_t CNSetVariableValue(int32_t id, float value, int32_t time, int32_t date)
{
    CoreRecords::TTimeStamp stamp;
    if (!std::isfinite(value) || !StampOf(time, date, &stamp))
        return kBadArgument;
    std::vector<TNotice> notices;
    {
        std::lock_guard<std::mutex> lock(Lock);
        size_t index;
        if (!ValidIndexLocked(id, &index))
            return kUnknownId;
        WriteLocked(index, value, stamp, notices);
    }
    Deliver(notices);
    return kOk;
}

int32_t CNClearDataBuffer()
{
    Buffer.clear();
    return kOk;
}

int32_t CNDataToDataBuffer(CoreRecords::TTagValueEntry entry)
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        size_t index;
        if (!ValidIndexLocked(entry.Id, &index))
            return kUnknownId;
    }
    CoreRecords::TTagValueEntry stamped = entry;
    CoreRecords::TTimeStamp stamp;
    if (!std::isfinite(entry.Value) || !StampOf(entry.Time, entry.Date, &stamp))
        return kBadArgument;
    if (Buffer.size() >= kBufferCapacity)
        return kBufferFull;
    stamped.Time = stamp.Time;
    stamped.Date = stamp.Date;
    Buffer.push_back(stamped);
    return kOk;
}

int32_t CNSendBuffer()
{
    std::vector<CoreRecords::TTagValueEntry> batch;
    batch.swap(Buffer);
    std::vector<TNotice> notices;
    {
        std::lock_guard<std::mutex> lock(Lock);
        std::vector<size_t> indexes(batch.size());
        for (size_t i = 0; i < batch.size(); ++i)
            if (!ValidIndexLocked(batch[i].Id, &indexes[i]))
                return kUnknownId;
        for (size_t i = 0; i < batch.size(); ++i)
            WriteLocked(indexes[i], batch[i].Value, {batch[i].Time, batch[i].Date}, notices);
    }
    Deliver(notices);
    return kOk;
}

int32_t CNRegisterGroupOfVariables(uint32_t window, const int32_t* block, int32_t)
{
    if (!block || block[0] < 0 || block[0] > kMaxGroup || !Win::IsWindow(window))
        return kBadArgument;
    std::lock_guard<std::mutex> lock(Lock);
    if (!ProjectData)
        return kNoProject;
    auto& ids = Registrations[window];
    size_t index;
    for (int32_t i = 1; i <= block[0]; ++i)
        if (ValidIndexLocked(block[i], &index))
            ++ids[block[i]];
    return kOk;
}

int32_t CNUnregisterGroupOfVariables(uint32_t window, const int32_t* block)
{
    if (!block || block[0] < 0 || block[0] > kMaxGroup)
        return kBadArgument;
    std::lock_guard<std::mutex> lock(Lock);
    auto it = Registrations.find(window);
    if (it == Registrations.end())
        return kOk;
    for (int32_t i = 1; i <= block[0]; ++i) {
        auto id = it->second.find(block[i]);
        if (id != it->second.end() && --id->second <= 0)
            it->second.erase(id);
    }
    if (it->second.empty())
        Registrations.erase(it);
    return kOk;
}

int32_t CNGetVariableInfoById(int32_t id, CoreRecords::TVariableInfo* info)
{
    if (!info)
        return 0;
    std::lock_guard<std::mutex> lock(Lock);
    size_t index;
    if (!ValidIndexLocked(id, &index))
        return 0;
    VLApi::FillVariableInfo(ProjectData->Tags[index], *info);
    return 1;
}

int32_t CNGetStoredValueDataSize(int32_t id)
{
    const bool ready = HistoryReady(id);
    std::lock_guard<std::mutex> lock(Lock);
    size_t index;
    if (!ValidIndexLocked(id, &index))
        return 0;
    const size_t count = History[index] ? History[index]->size() : 0;
    // A history the archive still cannot give is no history of none: the size asks for at
    // least one entry, so that the caller asks for the data and hears that it failed.
    if (!ready)
        return int32_t(sizeof(int32_t) + std::max<size_t>(count, 1) * sizeof(CoreRecords::TStoredValue));
    if (count == 0)
        return 0;
    return int32_t(sizeof(int32_t) + count * sizeof(CoreRecords::TStoredValue));
}

int32_t CNGetStoredValueData(int32_t id, void* buffer, int32_t size)
{
    if (!buffer || size < int32_t(sizeof(int32_t)))
        return kBadArgument;
    if (!HistoryReady(id))
        return kArchiveUnreadable;
    std::lock_guard<std::mutex> lock(Lock);
    size_t index;
    if (!ValidIndexLocked(id, &index))
        return kUnknownId;
    static const std::deque<CoreRecords::TStoredValue> kNone;
    const auto& history = History[index] ? *History[index] : kNone;
    // The history may have grown since the caller asked for its size: the newest
    // entries that fit are given.
    const size_t room = (size_t(size) - sizeof(int32_t)) / sizeof(CoreRecords::TStoredValue);
    const size_t count = std::min(room, history.size());
    auto* out = static_cast<unsigned char*>(buffer);
    const int32_t n = int32_t(count);
    std::memcpy(out, &n, sizeof n);
    out += sizeof n;
    for (size_t i = history.size() - count; i < history.size(); ++i) {
        std::memcpy(out, &history[i], sizeof(CoreRecords::TStoredValue));
        out += sizeof(CoreRecords::TStoredValue);
    }
    return kOk;
}
}
