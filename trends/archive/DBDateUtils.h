#pragma once
// The one place where Morlavin asks the core's archive for data: the fixed request record
// built from up to 17 tag ids and a time range, the call of the product API, and the two
// small classes in which the archive windows keep what they asked for and what came back.
//
// The archive answers synchronously: during RequestArchiveData every archived value goes
// to the caller's callback, one record at a time. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/KVApi.h"
#include "core/KVRecords.h"
#include "platform/format/DateTime.h"

namespace Stream {
class TStream;
}

namespace DBDateUtils {

using KVRecords::TArchiveValue;
using KVRecords::TTagInfo;
using TArchiveCallback = ::TArchiveCallback;

constexpr int kIdSlots = KVRecords::kRequestSlots;  // 33
// Only the first ids of the caller reach the request; the other slots stay -1.
constexpr int kRequestedIds = 17;

using TIdArray = std::array<int32_t, kIdSlots>;

// The request record: size 284, the range, the first 17 ids widened with their sign into
// slots 1..17 (the record's first 17 slots), -1 in every other slot.
KVRecords::TArchiveRequest BuildRequest(const TIdArray& ids, DateTime::TDateTime start, DateTime::TDateTime end);
// True when the archive completed the request (its answer 0).
bool RequestArchiveData(uint32_t window, const TIdArray& ids, TArchiveCallback callback, DateTime::TDateTime start,
                        DateTime::TDateTime end);

class TRequestParamsHolder {
public:
    TRequestParamsHolder();
    void ClearIds() { Ids.clear(); }
    void AddId(int32_t id) { Ids.push_back(id); }
    // The 33 slots: the ids in order while there are any, -1 after.
    TIdArray IdArray() const;

    DateTime::TDateTime Start;
    DateTime::TDateTime End;
    std::vector<int32_t> Ids;
};

class TTagValueStorage {
public:
    TTagValueStorage(int32_t id, const TTagInfo& info);

    int32_t Count() const { return static_cast<int32_t>(FValues.size()); }
    // False (value untouched) for an index outside 0..Count-1.
    bool GetValue(int32_t index, TArchiveValue& value) const;
    // Appended at the end whatever its time; always true.
    bool AddValue(const TArchiveValue& value);
    void Clear() { FValues.clear(); }
    // One line a value: id, tab, date-time, tab, value with 2 decimals, CR LF. False at the
    // first failed write.
    bool SaveToStream(Stream::TStream& stream) const;
    // The id as received values carry it: the Integer widened with its sign.
    bool Matches(int64_t id) const { return static_cast<int64_t>(FId) == id; }

    int32_t TagId() const { return FId; }
    const TTagInfo& TagInfo() const { return FInfo; }
    const std::vector<TArchiveValue>& Values() const { return FValues; }
    bool Active = true;

private:
    int32_t FId;
    TTagInfo FInfo;
    std::vector<TArchiveValue> FValues;
};

// The storage a received value goes to: the last one carrying its id, or nullptr.
template <typename TStorages>
TTagValueStorage* StorageFor(TStorages& storages, int64_t id)
{
    TTagValueStorage* found = nullptr;
    for (auto& s : storages)
        if (s && s->Matches(id))
            found = &*s;
    return found;
}

// A value line as SaveToStream writes it (without CR LF).
std::string ValueLine(const TArchiveValue& value);

// Writes the value lines of the storages `chosen` picks (by their index), one storage after
// another, to a new file; false when the file cannot be made or a write fails.
bool SaveStoragesToFile(const std::string& fileName, std::span<const std::unique_ptr<TTagValueStorage>> storages,
                        const std::function<bool(int index)>& chosen);

// The tag information of a name; false when the product API does not know it.
bool TagInfoByName(const std::string& name, TTagInfo& info);

// One window's open request: refuses a second request while the first runs (the window
// pumps messages during the callback, and a button pressed then must not re-enter it).
class TRequestGuard {
public:
    bool Running() const { return FRunning; }
    // Runs request unless one is running; false when refused.
    bool Run(const std::function<void()>& request);

private:
    bool FRunning = false;
};

}  // namespace DBDateUtils
