/*
 * Turns tag ids and a time range into the archive's request record, sends it, and writes received
 * values out as text lines. Ids gathered in TRequestParamsHolder become a fixed slot array, which
 * BuildRequest copies into the record; the values arrive through the caller's callback and can be
 * kept in a TTagValueStorage per tag. Text crosses to the product API and to files in code page
 * 1251.
 */
#include "trends/archive/DBDateUtils.h"

#include <cstring>

#include "platform/data/Stream.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"

namespace DBDateUtils {

KVRecords::TArchiveRequest BuildRequest(const TIdArray& ids, DateTime::TDateTime start, DateTime::TDateTime end)
{
    KVRecords::TArchiveRequest request;
    std::memset(&request, 0, sizeof request);
    request.Size = sizeof request;
    request.Start = start;
    request.End = end;
    // The record is packed: its slots are written by index, never through a reference.
    for (int i = 0; i < KVRecords::kRequestSlots; ++i)
        request.Ids[i] = -1;
    // Ids past the first 17 are dropped here, although the array has 33 places. The cast keeps the
    // sign, so an unused -1 remains -1 in 64 bits.
    for (int i = 0; i < kRequestedIds; ++i)
        request.Ids[i] = static_cast<int64_t>(ids[i]);
    return request;
}

bool RequestArchiveData(uint32_t window, const TIdArray& ids, TArchiveCallback callback, DateTime::TDateTime start,
                        DateTime::TDateTime end)
{
    return KVRequestToArchive(window, BuildRequest(ids, start, end), callback) == KVApi::kOk;
}

// End copies Start instead of reading the clock again, so a new holder has an empty range; this
// needs Start declared before End.
TRequestParamsHolder::TRequestParamsHolder() : Start(DateTime::Now()), End(Start) {}

TIdArray TRequestParamsHolder::IdArray() const
{
    TIdArray slots;
    slots.fill(-1);
    // Both bounds matter: ids 5 and 9 give 5, 9, -1 and so on, while ids beyond the 33rd are left
    // out.
    for (size_t i = 0; i < Ids.size() && i < slots.size(); ++i)
        slots[i] = Ids[i];
    return slots;
}

TTagValueStorage::TTagValueStorage(int32_t id, const TTagInfo& info) : FId(id), FInfo(info) {}

bool TTagValueStorage::GetValue(int32_t index, TArchiveValue& value) const
{
    if (index < 0 || index >= Count())
        return false;
    value = FValues[index];
    return true;
}

bool TTagValueStorage::AddValue(const TArchiveValue& value)
{
    FValues.push_back(value);
    return true;
}

std::string ValueLine(const TArchiveValue& value)
{
    return std::to_string(value.Id) + "\t" + DateTime::DateTimeToStr(value.Time) + "\t" +
           NumFmt::FloatToStrF(value.Value, NumFmt::TFloatFormat::Fixed, 8, 2);
}

bool TTagValueStorage::SaveToStream(Stream::TStream& stream) const
{
    for (const TArchiveValue& value : FValues) {
        const std::string line = Cp1251::FromUtf8(ValueLine(value)) + "\r\n";
        try {
            // A short write counts as failure just like an exception; lines already written stay
            // in the stream.
            if (stream.Write(line.data(), line.size()) != line.size())
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

bool SaveStoragesToFile(const std::string& fileName, std::span<const std::unique_ptr<TTagValueStorage>> storages,
                        const std::function<bool(int index)>& chosen)
{
    try {
        Stream::TFileStream file(fileName, Stream::TFileMode::Create);
        for (int i = 0; i < static_cast<int>(storages.size()); ++i) {
            // Empty storages are passed over before chosen is asked, so it is called just for
            // indexes that hold one.
            if (!storages[i] || !chosen(i))
                continue;
            if (!storages[i]->SaveToStream(file))
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TagInfoByName(const std::string& name, TTagInfo& info)
{
    // The caller's record is cleared even when the name turns out to be unknown, so its old
    // content is lost either way.
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    const std::string cp = Cp1251::FromUtf8(name);
    return KVGetTagInfoByName(cp.c_str(), &info) == KVApi::kOk;
}

bool TRequestGuard::Run(const std::function<void()>& request)
{
    if (FRunning)
        return false;
    FRunning = true;
    // The destructor lowers the flag even if request throws; otherwise the guard would refuse all
    // later requests.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FRunning};
    request();
    return true;
}

}  // namespace DBDateUtils
