#include "scheme/frame/model/VarBase.h"

#include <cstring>

#include "core/CNApi.h"
#include "core/LLApi.h"
#include "core/VLApi.h"
#include "kit/base/HBremsolt.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/LocalClock.h"
#include "scheme/frame/model/Streamer.h"

namespace VarBase {

namespace {

// Journal lines and the stamp of an entry that has no value yet carry the host's own time:
// neither is a moment an element measures or shows, so they keep the system's clock.
DateTime::TTimeStamp Now()
{
    return DateTime::DateTimeToTimeStamp(LocalClock::SystemClock().LocalTime());
}

// A name as the ShortString of an entry holds it: at most 255 characters of 1251.
std::string Short(std::string_view name)
{
    std::string bytes = Cp1251::FromUtf8(name);
    if (bytes.size() > 255)
        bytes.resize(255);
    return Cp1251::ToUtf8(bytes);
}

int32_t InternalId(const std::string& name)
{
    return CNGetVariableInternalId(Cp1251::FromUtf8(name).c_str(), 0, 0);
}

// The directory's descriptor of a name; an exception from the directory counts as not found.
bool FindInfo(const std::string& name, CoreRecords::TVariableInfo& info)
{
    std::memset(&info, 0, sizeof info);
    try {
        int32_t reserved = 0;
        return VLGetVariableInfoByName(Cp1251::FromUtf8(name).c_str(), &reserved, &info) == 0;
    } catch (...) {
        return false;
    }
}

// A new entry for the name, bound to its internal id and stamped now.
TVarEntry* NewEntry(std::string_view name)
{
    auto* e = new TVarEntry;
    e->Name = Short(name);
    e->Id = InternalId(e->Name);
    const DateTime::TTimeStamp now = Now();
    e->Time = now.Time;
    e->Date = now.Date;
    return e;
}

}  // namespace

void Journal(const std::string& text)
{
    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    FixedText::WriteZ(item.Source, kJournalSource);
    FixedText::WriteZ(item.Text, text);  // cut to 100 characters
    item.Code = 0;
    const DateTime::TTimeStamp now = Now();
    item.Time = now.Time;
    item.Date = now.Date;
    LLAddLogItem(-1, item);
}

void JournalUnknownTag(const std::string& name)
{
    std::string text = HBremsolt::TranslateText(kUnknownTagText);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    Journal(text);
}

TBaseVarList::~TBaseVarList()
{
    FreeAll();
}

void TBaseVarList::FreeItem(void* item)
{
    delete static_cast<TVarEntry*>(item);
}

void TBaseVarList::SetMaxCount(int32_t n)
{
    if (n == FMaxCount)
        return;
    FMaxCount = n;
    if (n > 0)
        MakeRoom();
}

void TBaseVarList::MakeRoom()
{
    while (FMaxCount > 0 && Count >= FMaxCount)
        FreeAt(0);
}

int32_t TBaseVarList::AddByName(std::string_view name)
{
    MakeRoom();
    TVarEntry* e = NewEntry(name);
    CoreRecords::TVariableInfo info;
    if (FindInfo(e->Name, info)) {
        e->Value = info.Value;
        if (e->Id < 0)
            e->Id = info.Id;
    }
    Add(e);
    return e->Id;
}

void TBaseVarList::AddByInfo(const CoreRecords::TVariableInfo& info)
{
    MakeRoom();
    TVarEntry* e = NewEntry(FixedText::ReadZ(info.Name));
    e->Value = info.Value;
    e->Low = info.Min;
    e->High = info.Max;
    Add(e);
}

bool TBaseVarList::DeleteVar(int32_t index)
{
    if (index < 0 || index >= Count)
        return false;
    FreeAt(index);
    return true;
}

bool TBaseVarList::CopyTo(TBaseVarList* other) const
{
    if (!other)
        return false;
    other->FMaxCount = FMaxCount;
    for (int32_t i = 0; i < Count; ++i)
        other->Add(new TVarEntry(*Item(i)));
    return true;
}

void TBaseVarList::RenamePrefix(const TRenamePrefixInfo& info)
{
    const std::string oldPrefix = FixedText::ReadShort(info.OldPrefix) + "_";
    const std::string newPrefix = FixedText::ReadShort(info.NewPrefix);
    const bool exact = info.CaseSensitive != 0;
    const std::string oldKey = exact ? oldPrefix : StrUtils::AnsiUpperCase(oldPrefix);
    const DateTime::TTimeStamp now = Now();
    for (int32_t i = 0; i < Count; ++i) {
        TVarEntry& e = *Item(i);
        const std::string name = exact ? e.Name : StrUtils::AnsiUpperCase(e.Name);
        if (name.compare(0, oldKey.size(), oldKey) != 0)
            continue;
        // The old prefix is replaced, its "_" and the rest of the name stay.
        e.Name = Short(newPrefix + e.Name.substr(oldPrefix.size() - 1));
        e.Id = -1;
        e.Value = 0;
        e.Time = now.Time;
        e.Date = now.Date;
    }
}

bool TBaseVarList::FirstTagInfo(int32_t id, CoreRecords::TVariableInfo& info) const
{
    if (id >= 0)
        return CNGetVariableInfoById(id, &info) != 0;
    if (Count == 0 || Item(0)->Name.empty())
        return false;
    int32_t reserved = 0;
    return VLGetVariableInfoByName(Cp1251::FromUtf8(Item(0)->Name).c_str(), &reserved, &info) == 0;
}

std::string TBaseVarList::GetNamesText() const
{
    std::string text;
    for (int32_t i = 0; i < Count; ++i)
        text += Item(i)->Name + ";";
    return text;
}

bool TBaseVarList::LoadNames(std::string_view names)
{
    std::string text = StrUtils::Trim(names);
    while (!text.empty()) {
        const size_t semi = text.find(';');
        std::string name;
        if (semi == std::string::npos) {
            name = StrUtils::Trim(text);
            text.clear();
        } else {
            name = StrUtils::Trim(text.substr(0, semi));
            text = StrUtils::Trim(text.substr(semi + 1));
        }
        TVarEntry* e = NewEntry(name);
        CoreRecords::TVariableInfo info;
        if (FindInfo(e->Name, info)) {
            e->Value = info.Value;
            e->Low = info.Min;
            e->High = info.Max;
            if (e->Id == -7)
                e->Id = info.Id;
        } else {
            JournalUnknownTag(e->Name);
        }
        Add(e);
    }
    return true;
}

bool TBaseVarList::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    return Streamer::WriteTextBlock(stream, GetNamesText());
}

bool TBaseVarList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    std::string text;
    if (!Streamer::ReadTextBlock(stream, text))
        return false;
    return LoadNames(text);
}

}  // namespace VarBase
