/*
 * Keeps alarm definitions in groups, with both groups and definitions sorted by a normalised name
 * key, and finds a definition by tag id through a separate index. The lists own their items:
 * adding hands over or copies an object, and FreeItem deletes it. The index stores positions
 * rather than pointers, so build it after the groups are filled and rebuild it after a change to
 * them. Saving and loading move the same data as raw records, each level preceded by its count.
 */
#include "scheme/tables/AlarmDefs.h"

#include <cstring>

#include "kit/base/HBremsolt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace AlarmDefs {

namespace {

// Strips bytes 0 to 32 at both ends, so control characters go as well as spaces. An input made
// only of such bytes gives an empty string.
std::string TrimBytes(std::string_view s)
{
    size_t b = 0, e = s.size();
    // The unsigned cast matters: where char is signed, bytes from 128 up would be negative and
    // count as blanks.
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return std::string(s.substr(b, e - b));
}

// Byte 0 holds the length, at most 255, so the read stays within the 256-byte field. No terminator
// is needed.
std::string RawShort(const uint8_t (&field)[256])
{
    return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

// Orders by unsigned byte value, not by language rules. When one key is a prefix of the other the
// shorter comes first: "AB" against "ABC" ties on two bytes, then 2 < 3 gives -1.
int CompareKeys(const std::string& a, const std::string& b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// What the stream still holds after its position.
int64_t Remaining(Stream::TStream& s)
{
    return s.Size() - s.Position();
}

}  // namespace

std::string Text(const uint8_t (&field)[256])
{
    return FixedText::ReadShort(field);
}

void SetText(uint8_t (&field)[256], std::string_view utf8)
{
    FixedText::WriteShort(field, utf8);
}

// Works on the stored bytes without a trip through UTF-8. Names that differ only in case or outer
// blanks give the same key, so the lists treat them as duplicates.
std::string NameKey(const uint8_t (&field)[256])
{
    return Cp1251::UpperBytes(TrimBytes(RawShort(field)));
}

// Converts to the code page first, so that the result is comparable with the key of a stored
// field.
std::string NameKey(std::string_view utf8)
{
    return Cp1251::UpperBytes(TrimBytes(Cp1251::FromUtf8(utf8)));
}

TAlarmDefinition NewDefinition(std::string_view tagName)
{
    TAlarmDefinition d;
    // Fields not set below start at zero, which is valid only while the type remains plain data.
    std::memset(&d, 0, sizeof d);
    SetText(d.TagName, tagName);
    d.TagUsed = 1;
    d.AlarmValue = 1;
    return d;
}

TAlarmDefinition DefinitionFromInfo(const CoreRecords::TVariableInfo& info)
{
    TAlarmDefinition d = NewDefinition(FixedText::ReadZ(info.Name));
    d.TagId = info.Id;
    d.Kind = info.Kind;
    d.Condition = acLogical;
    d.LowLimit = info.WMin;
    d.HighLimit = info.WMax;
    SetText(d.Message, FixedText::ReadZ(info.Description));
    return d;
}

// ---- definitions ------------------------------------------------------------------------

TAlarmTagList::~TAlarmTagList()
{
    // Must run in this destructor: once it ends, the object is no longer a TAlarmTagList and its
    // FreeItem is out of reach.
    FreeAll();
}

// Stores a copy, so the caller keeps its own object. A name already present returns false and
// leaves the existing definition unchanged.
bool TAlarmTagList::AddDefinition(const TAlarmDefinition& definition)
{
    int32_t at = 0;
    // On a miss, Search leaves in at the place that keeps the list sorted.
    if (Search(&definition, at))
        return false;
    InsertAt(at, new TAlarmDefinition(definition));
    return true;
}

void TAlarmTagList::CopyDefinitions(const TAlarmTagList& source)
{
    for (int32_t i = 0; i < source.Count; ++i)
        AddDefinition(*source.At(i));
}

int32_t TAlarmTagList::Find(std::string_view tagName) const
{
    // Compare looks only at TagName, so a probe with just the name filled in is enough.
    TAlarmDefinition probe = NewDefinition(tagName);
    int32_t at = 0;
    return Search(&probe, at) ? at : -1;
}

int32_t TAlarmTagList::Compare(const void* key1, const void* key2) const
{
    return CompareKeys(NameKey(static_cast<const TAlarmDefinition*>(key1)->TagName),
                       NameKey(static_cast<const TAlarmDefinition*>(key2)->TagName));
}

void TAlarmTagList::FreeItem(void* item)
{
    delete static_cast<TAlarmDefinition*>(item);
}

// ---- index ------------------------------------------------------------------------------

TTagIDIndex::~TTagIDIndex()
{
    FreeAll();
}

int32_t TTagIDIndex::Compare(const void* key1, const void* key2) const
{
    const int32_t a = static_cast<const TTagIndexEntry*>(key1)->TagId;
    const int32_t b = static_cast<const TTagIndexEntry*>(key2)->TagId;
    // Compared rather than subtracted, since the difference of two distant ids can overflow
    // int32_t.
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TTagIDIndex::FreeItem(void* item)
{
    delete static_cast<TTagIndexEntry*>(item);
}

// ---- groups -----------------------------------------------------------------------------

TTagGroupList::~TTagGroupList()
{
    FreeAll();
}

int32_t TTagGroupList::Compare(const void* key1, const void* key2) const
{
    return CompareKeys(NameKey(static_cast<const TAlarmGroup*>(key1)->Record.Name),
                       NameKey(static_cast<const TAlarmGroup*>(key2)->Record.Name));
}

void TTagGroupList::FreeItem(void* item)
{
    delete static_cast<TAlarmGroup*>(item);
}

// Takes ownership only on success, leaving the caller's pointer null. On false the caller still
// owns the group.
bool TTagGroupList::AddGroup(std::unique_ptr<TAlarmGroup>& group)
{
    int32_t at = 0;
    if (!group || Search(group.get(), at))
        return false;
    InsertAt(at, group.release());
    return true;
}

// Makes deep copies, so the two lists share no definitions. A group whose name is already here is
// skipped whole, and its tags are not merged.
void TTagGroupList::CopyGroups(const TTagGroupList& source)
{
    for (int32_t i = 0; i < source.Count; ++i) {
        const TAlarmGroup* from = source.At(i);
        auto group = std::make_unique<TAlarmGroup>();
        std::memcpy(group->Record.Name, from->Record.Name, sizeof group->Record.Name);
        group->Record.Enabled = from->Record.Enabled;
        group->Tags->CopyDefinitions(*from->Tags);
        AddGroup(group);
    }
}

int32_t TTagGroupList::IndexOfGroup(std::string_view name) const
{
    TAlarmGroup probe;
    SetText(probe.Record.Name, name);
    int32_t at = 0;
    return Search(&probe, at) ? at : -1;
}

TAlarmGroup* TTagGroupList::FindGroup(std::string_view name) const
{
    const int32_t at = IndexOfGroup(name);
    return at >= 0 ? At(at) : nullptr;
}

// Returns true only when there are groups and no tag id repeats. It adds to the index without
// emptying it, so entries from an earlier build would be reported as duplicates; RebuildIndex
// clears first.
bool TTagGroupList::BuildIndex(std::string& message)
{
    message = HBremsolt::TranslateText(kEmptyListText);
    if (Count == 0)
        return false;
    message.clear();
    for (int32_t gi = 0; gi < Count; ++gi) {
        const TAlarmTagList& tags = *At(gi)->Tags;
        for (int32_t di = 0; di < tags.Count; ++di) {
            auto entry = std::make_unique<TTagIndexEntry>(TTagIndexEntry{tags.At(di)->TagId, gi, di});
            int32_t at = 0;
            // The first holder of an id keeps the entry. Scanning goes on after a duplicate so
            // that message lists them all, one per line.
            if (FIndex.Search(entry.get(), at)) {
                std::string line = HBremsolt::TranslateText(kDuplicateText);
                const size_t p = line.find("%s");
                if (p != std::string::npos)
                    line.replace(p, 2, Text(tags.At(di)->TagName));
                message += line + "\r\n";
            } else {
                FIndex.InsertAt(at, entry.release());
            }
        }
    }
    // Removes the last line break; an empty result then means no duplicate was recorded.
    message = StrUtils::Trim(message);
    if (message.empty()) {
        message = HBremsolt::TranslateText(kIndexBuiltText);
        return true;
    }
    return false;
}

bool TTagGroupList::RebuildIndex(std::string& message)
{
    FIndex.FreeAll();
    return BuildIndex(message);
}

TAlarmDefinition* TTagGroupList::FindByTagId(int32_t tagId)
{
    // Only the id takes part in the comparison, so the zero positions are placeholders.
    TTagIndexEntry probe{tagId, 0, 0};
    int32_t at = 0;
    if (!FIndex.Search(&probe, at))
        return nullptr;
    const TTagIndexEntry* entry = FIndex.At(at);
    TAlarmGroup* group = At(entry->Group);
    if (!group)
        return nullptr;
    TAlarmDefinition* definition = group->Tags->At(entry->Position);
    if (!definition)
        return nullptr;
    // The group name is filled in at lookup, so a definition reached another way may not carry it.
    // The returned pointer still belongs to the group's list.
    std::memcpy(definition->GroupName, group->Record.Name, sizeof definition->GroupName);
    return definition;
}

bool TTagGroupList::SaveGroups(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        const int32_t n = Count;
        stream->WriteBuffer(&n, 4);
        for (int32_t gi = 0; gi < Count; ++gi) {
            const TAlarmGroup& group = *At(gi);
            TAlarmGroupRecord record = group.Record;
            // Cleared in a copy, which leaves the live group untouched; the definitions follow the
            // record in the stream instead.
            record.ListRef = 0;
            stream->WriteBuffer(&record, sizeof record);
            const int32_t m = group.Tags->Count;
            stream->WriteBuffer(&m, 4);
            for (int32_t di = 0; di < m; ++di)
                stream->WriteBuffer(group.Tags->At(di), sizeof(TAlarmDefinition));
        }
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

// Adds to what the list already holds. A false return may come after some groups were added.
bool TTagGroupList::LoadGroups(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        int32_t n = 0;
        stream->ReadBuffer(&n, 4);
        // Each group takes at least its record and its count.
        if (n < 0 || n > Remaining(*stream) / static_cast<int64_t>(sizeof(TAlarmGroupRecord) + 4))
            return false;
        for (int32_t gi = 0; gi < n; ++gi) {
            auto group = std::make_unique<TAlarmGroup>();
            stream->ReadBuffer(&group->Record, sizeof group->Record);
            group->Record.ListRef = 0;
            int32_t m = 0;
            stream->ReadBuffer(&m, 4);
            if (m < 0 || m > Remaining(*stream) / static_cast<int64_t>(sizeof(TAlarmDefinition)))
                return false;
            for (int32_t di = 0; di < m; ++di) {
                TAlarmDefinition d;
                stream->ReadBuffer(&d, sizeof d);
                // Goes through the sorted insert, so stored order does not matter and repeated
                // names are dropped.
                group->Tags->AddDefinition(d);
            }
            // If the name is taken, group keeps ownership and frees the object at the end of this
            // pass.
            AddGroup(group);
        }
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

std::vector<std::string> GroupNames(const TTagGroupList& groups)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < groups.Count; ++i)
        names.push_back(groups.At(i)->Name());
    return names;
}

}  // namespace AlarmDefs
