#include "scheme/tables/AlarmLists.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "kit/base/HBremsolt.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/Stream.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "scheme/tables/FileData.h"

namespace AlarmLists {

namespace {

constexpr const char* kDamagedText = "Файл истории тревог повреждён и не прочитан: ";

std::string PriorityKey(uint8_t priority)
{
    return std::to_string(priority);
}

}  // namespace

std::string DateKey(DateTime::TDateTime value)
{
    try {
        const DateTime::TTimeStamp t = DateTime::DateTimeToTimeStamp(value);
        char text[32];
        std::snprintf(text, sizeof text, "%07d.%08d", t.Date, t.Time);
        return text;
    } catch (const std::exception&) {
        return {};
    }
}

std::string DateTimeText(DateTime::TDateTime value)
{
    try {
        return DateTime::DateTimeToStr(value);
    } catch (const std::exception&) {
        return {};
    }
}

template <class T>
void TKeyedList<T>::Insert(std::string key, std::unique_ptr<T> record)
{
    auto at = FItems.end();
    if (FSorted) {
        // Upper bound: the first item whose key is above the new one.
        size_t lo = 0, hi = FItems.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (StrUtils::AnsiCompareText(FItems[mid].Key, key) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        at = FItems.begin() + static_cast<std::ptrdiff_t>(lo);
    }
    FItems.insert(at, TItem{std::move(key), std::move(record)});
}

template class TKeyedList<TActiveAlarm>;
template class TKeyedList<THistoryRecord>;

// ---- active -----------------------------------------------------------------------------

std::string TCurrentAlarmList::KeyOf(const TActiveAlarm& a) const
{
    switch (SortMode) {
    case smGroup:
        return a.Group;
    case smPriority:
        return PriorityKey(a.Priority);
    case smMessage:
        return a.Message;
    default:
        return DateKey(a.Start);
    }
}

void TCurrentAlarmList::Add(std::unique_ptr<TActiveAlarm> alarm)
{
    std::string key = KeyOf(*alarm);
    Insert(std::move(key), std::move(alarm));
}

void TCurrentAlarmList::AddActive(const AlarmDefs::TAlarmDefinition& d, DateTime::TDateTime now)
{
    auto a = std::make_unique<TActiveAlarm>();
    a->TagId = d.TagId;
    a->Priority = d.Priority;
    a->Kind = d.Kind;
    a->Start = a->Stamp = now;
    a->Group = AlarmDefs::Text(d.GroupName);
    a->Message = AlarmDefs::Text(d.Message);
    a->Sound = AlarmDefs::Text(d.SoundName);
    a->Help = AlarmDefs::Text(d.HelpName);
    a->Value = d.LastValue;
    Add(std::move(a));
}

int32_t TCurrentAlarmList::FindActive(int32_t tagId) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (At(i)->TagId == tagId)
            return i;
    return -1;
}

void TCurrentAlarmList::CopySorted(uint8_t mode, TCurrentAlarmList& target) const
{
    target.Clear();
    target.SortMode = mode;
    target.SetSorted(true);
    for (int32_t i = 0; i < Count(); ++i)
        target.Add(std::make_unique<TActiveAlarm>(*At(i)));
}

// ---- history ----------------------------------------------------------------------------

std::string THistoryAlarmList::KeyOf(const THistoryRecord& r) const
{
    switch (SortMode) {
    case smGroup:
        return AlarmDefs::Text(r.Group);
    case smPriority:
        return PriorityKey(r.Priority);
    case smMessage:
        return AlarmDefs::Text(r.Message);
    default:
        return DateKey(TimeKind == 0 ? r.End : r.Start);
    }
}

void THistoryAlarmList::Add(std::unique_ptr<THistoryRecord> record)
{
    std::string key = KeyOf(*record);
    Insert(std::move(key), std::move(record));
}

THistoryRecord MakeHistoryRecord(const TActiveAlarm& a, DateTime::TDateTime end)
{
    THistoryRecord r;
    std::memset(&r, 0, sizeof r);
    r.TagId = a.TagId;
    r.Priority = a.Priority;
    r.Kind = a.Kind;
    r.Start = a.Start;
    r.End = end;
    AlarmDefs::SetText(r.Group, a.Group);
    AlarmDefs::SetText(r.Message, a.Message);
    r.Value = a.Value;
    return r;
}

void THistoryAlarmList::AddHistory(int32_t depth, const TActiveAlarm& alarm, DateTime::TDateTime end)
{
    // The list keeps at most depth + 1 items after the addition.
    while (Count() > depth && Count() > 0)
        Delete(0);
    Add(std::make_unique<THistoryRecord>(MakeHistoryRecord(alarm, end)));
}

void THistoryAlarmList::CopySorted(uint8_t mode, THistoryAlarmList& target) const
{
    target.Clear();
    target.SortMode = mode;
    target.TimeKind = TimeKind;
    target.SetSorted(true);
    for (int32_t i = 0; i < Count(); ++i)
        target.Add(std::make_unique<THistoryRecord>(*At(i)));
}

// ---- evaluation -------------------------------------------------------------------------

bool ConditionHolds(const AlarmDefs::TAlarmDefinition& d, float v)
{
    switch (d.Condition) {
    case AlarmDefs::acLogical:
        return d.AlarmValue == 1 ? v == 1.0f : (d.AlarmValue == 0 && v == 0.0f);
    case AlarmDefs::acBit: {
        if (d.BitNumber < 0 || d.BitNumber > 31)
            return d.AlarmValue == 0;
        // Values beyond the integers (and NaN) have no bits to test.
        const uint32_t bits = std::fabs(v) < 9.0e18f ? static_cast<uint32_t>(NumFmt::Round(v)) : 0u;
        const uint32_t bit = (bits >> d.BitNumber) & 1u;
        return d.AlarmValue == 1 ? bit == 1 : (d.AlarmValue == 0 && bit == 0);
    }
    case AlarmDefs::acInRange:
        return d.LowLimit <= v && v <= d.HighLimit;
    case AlarmDefs::acOutOfRange:
        return v < d.LowLimit || v > d.HighLimit;
    default:
        return false;
    }
}

TChange TAlarmState::Evaluate(const CoreRecords::TTagValueEntry& entry)
{
    AlarmDefs::TAlarmDefinition* d = Settings.Groups->FindByTagId(entry.Id);
    if (!d || !Settings.PriorityEvaluated(d->Priority))
        return TChange::None;
    const float v = entry.Value;
    const bool holds = ConditionHolds(*d, v);
    const int32_t active = Active.FindActive(entry.Id);
    const AlarmSettings::TSettingsRecord& s = Settings.Record;
    if (holds && active < 0) {
        d->LastValue = v;
        Active.AddActive(*d, Clock->LocalTime());
        ActiveDirty = true;
        if (s.SoundsEnabled && d->Priority >= s.SoundThreshold)
            SoundQueue.push_back(StrUtils::Trim(AlarmDefs::Text(d->SoundName)));
        return TChange::Raised;
    }
    if (!holds && active >= 0) {
        const TActiveAlarm& a = *Active.At(active);
        History.AddHistory(s.HistoryDepth, a, Clock->LocalTime());
        if (a.Priority >= s.SoundThreshold) {
            const std::string sound = StrUtils::Trim(a.Sound);
            for (auto it = SoundQueue.begin(); it != SoundQueue.end(); ++it)
                if (StrUtils::AnsiSameText(*it, sound)) {
                    SoundQueue.erase(it);
                    break;
                }
        }
        Active.Delete(active);
        HistoryDirty = true;
        return TChange::Ended;
    }
    return TChange::None;
}

// ---- files ------------------------------------------------------------------------------

std::optional<std::string> HistoryFilePath(const std::string& name)
{
    const std::string trimmed = StrUtils::Trim(name);
    if (trimmed.empty() || !FileData::PlainName(trimmed))
        return std::nullopt;
    // The extension becomes ".dat": whatever follows the last dot of the last part.
    std::string file = trimmed;
    const size_t slash = file.find_last_of("\\/");
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        file.erase(dot);
    file += ".dat";
    return FileData::ResolveInProject(std::string("Data\\ALARMS\\") + file);
}

bool WriteHistoryFile(const THistoryAlarmList& list, const std::string& path)
{
    const int32_t n = list.Count();
    std::string bytes(4 + sizeof(THistoryRecord) * static_cast<size_t>(n), '\0');
    std::memcpy(bytes.data(), &n, 4);
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(bytes.data() + 4 + sizeof(THistoryRecord) * static_cast<size_t>(i), list.At(i),
                    sizeof(THistoryRecord));
    try {
        AtomicFile::Replace(path, bytes);
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

TReadResult ReadHistoryFile(THistoryAlarmList& list, const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return TReadResult::Missing;
    std::vector<THistoryRecord> records;
    bool ok = false;
    try {
        Stream::TFileStream s(path, Stream::TFileMode::OpenRead);
        const int64_t size = s.Size();
        int32_t n = 0;
        if (size >= 4) {
            s.ReadBuffer(&n, 4);
            if (n >= 0 && size == 4 + static_cast<int64_t>(sizeof(THistoryRecord)) * n) {
                records.resize(static_cast<size_t>(n));
                if (n > 0)
                    s.ReadBuffer(records.data(), sizeof(THistoryRecord) * static_cast<size_t>(n));
                ok = true;
            }
        }
    } catch (const Stream::EStreamError&) {
        ok = false;
    }
    if (!ok) {
        static std::set<std::string> told;
        if (told.insert(path).second)
            FileData::Journal(HBremsolt::TranslateText(kDamagedText) + path);
        return TReadResult::Damaged;
    }
    for (const THistoryRecord& r : records)
        list.Add(std::make_unique<THistoryRecord>(r));
    return TReadResult::Read;
}

namespace {

bool WriteLines(const std::string& path, const std::string& utf8)
{
    try {
        Stream::TFileStream s(path, Stream::TFileMode::Create);
        const std::string bytes = Cp1251::FromUtf8(utf8);
        s.WriteBuffer(bytes.data(), bytes.size());
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

}  // namespace

bool ExportActiveText(const TCurrentAlarmList& list, const std::string& path)
{
    std::string text;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TActiveAlarm& a = *list.At(i);
        text += std::to_string(a.Priority) + "\t" + DateTimeText(a.Start) + "\t" + a.Group + "\t" + a.Message + "\r\n";
    }
    return WriteLines(path, text);
}

bool ExportHistoryText(const THistoryAlarmList& list, const std::string& path)
{
    std::string text;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const THistoryRecord& r = *list.At(i);
        text += std::to_string(r.Priority) + "\t" + DateTimeText(r.Start) + "\t" + DateTimeText(r.End) + "\t" +
                AlarmDefs::Text(r.Group) + "\t" + AlarmDefs::Text(r.Message) + "\r\n";
    }
    return WriteLines(path, text);
}

}  // namespace AlarmLists
