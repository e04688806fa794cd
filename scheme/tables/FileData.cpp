#include "scheme/tables/FileData.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "core/LLApi.h"
#include "core/Project.h"
#include "kit/base/HBremsolt.h"
#include "kit/base/ProjectFolder.h"
#include "platform/data/Stream.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/LocalClock.h"
#include "scheme/tables/AlarmDefs.h"

namespace FileData {

namespace {

constexpr const char* kJournalSource = "Тревоги";  // the record holds 10 characters
constexpr const char* kRefusedText = "Путь вне проекта отклонён: ";

std::string Upper(std::string_view utf8)
{
    return AlarmDefs::NameKey(utf8);
}

std::string Short(const uint8_t (&field)[256])
{
    return FixedText::ReadShort(field);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void Journal(const std::string& text)
{
    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    FixedText::WriteZ(item.Source, kJournalSource);
    FixedText::WriteZ(item.Text, text);
    // A journal line carries the host's own time, also in a render.
    const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(LocalClock::SystemClock().LocalTime());
    item.Time = now.Time;
    item.Date = now.Date;
    LLAddLogItem(-1, item);
}

namespace {

void TellRefused(const std::string& name)
{
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(lock);
    if (told.insert(name).second)
        Journal(HBremsolt::TranslateText(kRefusedText) + name);
}

}  // namespace

bool PlainName(const std::string& name)
{
    bool plain = name.empty() || (name[0] != '/' && name[0] != '\\');
    size_t start = 0;
    while (plain && start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = StrUtils::Trim(name.substr(start, end - start));
        if (part == ".." || part.find(':') != std::string::npos)
            plain = false;
        start = end + 1;
    }
    if (!plain)
        TellRefused(name);
    return plain;
}

std::optional<std::string> ResolveInProject(const std::string& name)
{
    const std::string root = ProjectFolder::GetProjectFolder();
    if (root.empty() || name.empty())
        return std::nullopt;
    std::optional<std::string> path = Project::ResolveIn(root, name);
    if (!path)
        TellRefused(name);
    return path;
}

TCatalogueEntry MakeEntry(std::string_view key, std::string_view fileName, std::string_view comment, bool enabled)
{
    TCatalogueEntry e;
    std::memset(&e, 0, sizeof e);
    FixedText::WriteShort(e.Key, key);
    FixedText::WriteShort(e.FileName, fileName);
    FixedText::WriteShort(e.Comment, comment);
    e.Enabled = enabled ? 1 : 0;
    return e;
}

// ---- index ------------------------------------------------------------------------------

TDataFileIndex::~TDataFileIndex()
{
    FreeAll();
}

int32_t TDataFileIndex::Compare(const void* key1, const void* key2) const
{
    const std::string& a = static_cast<const TIndexItem*>(key1)->Key;
    const std::string& b = static_cast<const TIndexItem*>(key2)->Key;
    return a.compare(b);
}

void TDataFileIndex::FreeItem(void* item)
{
    delete static_cast<TIndexItem*>(item);
}

// ---- catalogue --------------------------------------------------------------------------

TCustomDataFile::TCustomDataFile(std::string subFolder) : FSubFolder(std::move(subFolder)) {}

TCustomDataFile::~TCustomDataFile()
{
    FreeAll();
}

void TCustomDataFile::FreeItem(void* item)
{
    delete static_cast<TCatalogueEntry*>(item);
}

void TCustomDataFile::Clear()
{
    TBaseArray::Clear();
    FIndex.FreeAll();
}

TCatalogueEntry* TCustomDataFile::FindEntry(std::string_view key, int32_t& position) const
{
    position = -1;
    TIndexItem probe{Upper(key), 0};
    int32_t at = 0;
    if (!FIndex.Search(&probe, at))
        return nullptr;
    position = FIndex.At(at)->Position;
    return At(position);
}

bool TCustomDataFile::AddEntry(const TCatalogueEntry& entry)
{
    int32_t position = 0;
    if (FindEntry(Short(entry.Key), position))
        return false;
    auto* copy = new TCatalogueEntry(
        MakeEntry(Short(entry.Key), Short(entry.FileName), Short(entry.Comment), entry.Enabled != 0));
    Add(copy);
    FIndex.Add(new TIndexItem{Upper(Short(entry.Key)), Count - 1});
    return true;
}

void TCustomDataFile::DeleteEntry(int32_t position)
{
    if (position < 0 || position >= Count)
        return;
    FreeAt(position);
    RebuildIndex();
}

void TCustomDataFile::RebuildIndex()
{
    FIndex.FreeAll();
    for (int32_t i = 0; i < Count; ++i) {
        auto* item = new TIndexItem{Upper(Short(At(i)->Key)), i};
        int32_t at = 0;
        if (FIndex.Search(item, at))
            delete item;  // the first entry of a key is the one found
        else
            FIndex.InsertAt(at, item);
    }
}

void TCustomDataFile::CopyFrom(const TCustomDataFile* other)
{
    if (!other || other == this)
        return;
    FreeAll();
    DefaultFileName = other->DefaultFileName;
    Folder = other->Folder;
    Relative = other->Relative;
    for (int32_t i = 0; i < other->Count; ++i)
        Add(new TCatalogueEntry(*other->At(i)));
    RebuildIndex();
}

std::string TCustomDataFile::ProjectFolder()
{
    return ProjectFolder::GetProjectFolder();
}

std::string TCustomDataFile::PathOf(const std::string& fileName, bool mustExist) const
{
    std::string name;
    if (Relative) {
        if (ProjectFolder().empty())
            return {};
        if (!PlainName(StrUtils::Trim(fileName)))
            return {};
        name = FSubFolder + "\\" + StrUtils::Trim(fileName);
    } else {
        if (!PlainName(StrUtils::Trim(fileName)))
            return {};
        name = StrUtils::Trim(Folder) + StrUtils::Trim(fileName);
    }
    const std::optional<std::string> path = ResolveInProject(name);
    if (!path)
        return {};
    if (mustExist && !FileExists(*path))
        return {};
    return *path;
}

std::string TCustomDataFile::ResolvePath(std::string_view key, bool mustExist) const
{
    int32_t position = 0;
    const TCatalogueEntry* e = FindEntry(key, position);
    if (!e || e->Enabled == 0)
        return {};
    return PathOf(Short(e->FileName), mustExist);
}

std::string TCustomDataFile::DefaultPath(bool mustExist) const
{
    if (StrUtils::Trim(DefaultFileName).empty())
        return {};
    return PathOf(DefaultFileName, mustExist);
}

bool TCustomDataFile::ExportTo(const std::string& fileName) const
{
    try {
        Stream::TFileStream s(fileName, Stream::TFileMode::Create);
        TCatalogueFileHeader h;
        std::memset(&h, 0, sizeof h);
        FixedText::WriteShort(h.Banner, HBremsolt::TranslateText(kBanner));
        FixedText::WriteZ(h.DefaultFileName, DefaultFileName);
        FixedText::WriteZ(h.Folder, Folder);
        h.Relative = Relative;
        h.Count = Count;
        s.WriteBuffer(&h, sizeof h);
        for (int32_t i = 0; i < Count; ++i)
            s.WriteBuffer(At(i), sizeof(TCatalogueEntry));
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

bool TCustomDataFile::ImportFrom(const std::string& fileName)
{
    if (!FileExists(fileName))
        return false;
    bool ok = false;
    try {
        Stream::TFileStream s(fileName, Stream::TFileMode::OpenRead);
        TCatalogueFileHeader h;
        s.ReadBuffer(&h, sizeof h);
        DefaultFileName = FixedText::ReadZ(h.DefaultFileName);
        Folder = FixedText::ReadZ(h.Folder);
        if (!Folder.empty() && Folder.back() != '\\' && Folder.back() != '/')
            Folder += '\\';
        Relative = h.Relative;
        // The count is believed only as far as the file holds entries: a cut file keeps the
        // whole entries before the cut and answers False.
        const int64_t held = (s.Size() - s.Position()) / static_cast<int64_t>(sizeof(TCatalogueEntry));
        const int64_t n = std::clamp<int64_t>(h.Count, 0, held);
        for (int64_t i = 0; i < n; ++i) {
            TCatalogueEntry e;
            s.ReadBuffer(&e, sizeof e);
            Add(new TCatalogueEntry(e));
        }
        ok = h.Count >= 0 && h.Count == n;
    } catch (const Stream::EStreamError&) {
        ok = false;
    }
    RebuildIndex();
    return ok;
}

std::vector<std::string> TCustomDataFile::Keys() const
{
    std::vector<std::string> keys;
    for (int32_t i = 0; i < Count; ++i)
        keys.push_back(Short(At(i)->Key));
    return keys;
}

TCustomDataFile& SoundCatalogue()
{
    static TCustomDataFile catalogue(kSoundFolder);
    return catalogue;
}

TCustomDataFile& HelpCatalogue()
{
    static TCustomDataFile catalogue(kHelpFolder);
    return catalogue;
}

}  // namespace FileData
