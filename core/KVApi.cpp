#include "core/KVApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/CNApi.h"
#include "core/Project.h"
#include "core/TagFormat.h"
#include "core/VLApi.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"

namespace KVApi {

namespace {

std::mutex Lock;
std::set<Win::HGLOBAL> Delivered;

using TProjectPtr = std::shared_ptr<const Project::TProjectData>;

bool Archivable(const Project::TProjectData& p, const Project::TTag& tag)
{
    return p.Archive.Enabled && tag.Archive;
}

// The number of decimals a display format asks for: "2" is two, "0.00" too; none for the
// general form.
int16_t DecimalsOf(const std::string& format)
{
    return static_cast<int16_t>(std::max(0, TagFormat::DecimalsOf(format)));
}

std::vector<std::string> GroupNames(const Project::TProjectData& p)
{
    std::vector<std::string> names;
    for (const Project::TGroup& g : p.Groups)
        if (std::find(names.begin(), names.end(), g.Name) == names.end())
            names.push_back(g.Name);
    return names;
}

void FillTagInfo(const Project::TProjectData& p, size_t index, KVRecords::TTagInfo& info)
{
    const Project::TTag& tag = p.Tags[index];
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    info.Id = tag.Id;
    FixedText::WriteZ(info.Name, tag.Name);
    FixedText::WriteZ(info.Description, tag.Description);
    FixedText::WriteZ(info.Group, tag.Group);
    info.Source = tag.Source;
    info.Type = tag.Type;
    info.Archived = Archivable(p, tag) ? 1 : 0;
    info.ArchiveType = tag.Type;  // analog, discrete, logical: measurements, states, alarms
    info.InternalId = CNApi::kInternalIdBase + int32_t(index);
    info.Min = tag.Min;
    info.Max = tag.Max;
    info.Low = tag.WMin;
    info.High = tag.WMax;
    info.DeadBand = tag.DeadBand;
    float value = tag.Value;
    if (auto live = CNApi::LiveTable(); live && CNApi::ProjectOf(*live) == &p)
        CNApi::ReadLive(*live, index, &value, nullptr);
    info.Value = value;
    FixedText::WriteZ(info.Units, tag.Units);
    info.Decimals = DecimalsOf(tag.Format);
}

// The archivable tags of a group (all groups for nullptr) of a kind (all for nullptr).
std::vector<size_t> Select(const Project::TProjectData& p, const char* group, const uint8_t* type)
{
    std::vector<size_t> found;
    const std::string name = group ? Cp1251::ToUtf8(group) : std::string();
    for (size_t i = 0; i < p.Tags.size(); ++i) {
        const Project::TTag& tag = p.Tags[i];
        if (!Archivable(p, tag))
            continue;
        if (group && tag.Group != name)
            continue;
        if (type && tag.Type != *type)
            continue;
        found.push_back(i);
    }
    return found;
}

}  // namespace

}  // namespace KVApi

using namespace KVApi;

extern "C" {

int32_t KVInitLibrary(int32_t)
{
    return kOk;
}

int32_t KVDoneLibrary()
{
    return kOk;
}

int32_t KVGetProjectInfo(KVRecords::TKVProjectInfo* info)
{
    if (!info || info->Size != int32_t(sizeof *info))
        return kBadArgument;
    TProjectPtr p = Project::Current();
    if (!p)
        return kNoProject;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    info->TagCount = int32_t(p->Tags.size());
    info->GroupCount = int32_t(GroupNames(*p).size());
    // The loader keeps the folder's path short enough for this field.
    FixedText::WriteZ(info->ProjectFile, p->Folder + "project.ini");
    FixedText::WriteZ(info->Name, p->Name);
    return kOk;
}

int32_t KVGetTagInfoByName(const char* name, KVRecords::TTagInfo* info)
{
    if (!name || !info || info->Size != int32_t(sizeof *info))
        return kBadArgument;
    TProjectPtr p = Project::Current();
    if (!p)
        return kNoProject;
    auto index = p->IndexOfName(Cp1251::ToUtf8(name));
    if (!index)
        return kNotFound;
    FillTagInfo(*p, *index, *info);
    return kOk;
}

int32_t KVGetTagGroupsNum()
{
    TProjectPtr p = Project::Current();
    return p ? int32_t(GroupNames(*p).size()) : 0;
}

int32_t KVGetTagGroupInfoByOrder(int32_t index, KVRecords::TTagGroupInfo* info)
{
    if (!info || info->Size != int32_t(sizeof *info))
        return kBadArgument;
    TProjectPtr p = Project::Current();
    if (!p)
        return kNoProject;
    const std::vector<std::string> names = GroupNames(*p);
    if (index < 0 || size_t(index) >= names.size())
        return kBadArgument;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    FixedText::WriteZ(info->Name, names[size_t(index)]);
    for (const Project::TTag& tag : p->Tags) {
        if (tag.Group != names[size_t(index)])
            continue;
        ++info->TagCount;
        if (Archivable(*p, tag))
            ++info->ArchivedCount;
    }
    info->Hidden = info->ArchivedCount == 0 ? 1 : 0;
    return kOk;
}

int32_t KVGetArchivableTagsNumByType(const char* group, const uint8_t* type)
{
    TProjectPtr p = Project::Current();
    return p ? int32_t(Select(*p, group, type).size()) : 0;
}

int32_t KVGetArchivableTagsListByType(const char* group, const uint8_t* type, Win::HGLOBAL* handle)
{
    if (!handle)
        return kBadArgument;
    TProjectPtr p = Project::Current();
    if (!p)
        return kNoProject;
    const std::vector<size_t> tags = Select(*p, group, type);
    const size_t bytes = sizeof(KVRecords::TTagListHead) + tags.size() * sizeof(KVRecords::TTagInfo);
    const Win::HGLOBAL block = Win::GlobalAlloc(Win::GMEM_MOVEABLE | Win::GMEM_ZEROINIT, bytes);
    if (!block)
        return kBadArgument;
    auto* base = static_cast<unsigned char*>(Win::GlobalLock(block));
    KVRecords::TTagListHead head{};
    head.HeadSize = sizeof head;
    head.Count = int32_t(tags.size());
    std::memcpy(base, &head, sizeof head);
    KVRecords::TTagInfo info;
    for (size_t i = 0; i < tags.size(); ++i) {
        FillTagInfo(*p, tags[i], info);
        std::memcpy(base + sizeof head + i * sizeof info, &info, sizeof info);
    }
    Win::GlobalUnlock(block);
    {
        std::lock_guard lock(Lock);
        Delivered.insert(block);
    }
    *handle = block;
    return kOk;
}

int32_t KVFreeResource(Win::HGLOBAL* handle)
{
    if (!handle)
        return kBadArgument;
    {
        std::lock_guard lock(Lock);
        if (!Delivered.erase(*handle))
            return kBadArgument;
    }
    Win::GlobalFree(*handle);
    *handle = 0;
    return kOk;
}

int32_t KVTagNavigatorDialog(uint32_t owner, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    // The tag directory's picker works on its own 301-byte name buffer.
    char name[301] = {};
    std::memcpy(name, buffer, std::min<size_t>(size_t(size), sizeof name - 1));
    if (VLNavigatorDialog(owner, name) == 0)
        return 0;
    const size_t length = std::min(std::strlen(name), size_t(size) - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = 0;
    return 1;
}

int32_t KVRequestToArchive(uint32_t, KVRecords::TArchiveRequest request, TArchiveCallback callback)
{
    if (request.Size != int32_t(sizeof request) || !callback || !std::isfinite(request.Start) ||
        !std::isfinite(request.End))
        return kBadArgument;
    if (!Project::Current())
        return kNoProject;
    std::shared_ptr<Archive::TArchive> archive = Archive::Current();
    if (!archive)
        return kNoArchive;
    // By index: the record is packed, and a reference to its array would be misaligned.
    std::vector<int32_t> ids;
    for (int i = 0; i < KVRecords::kRequestSlots; ++i) {
        const int64_t id = request.Ids[i];
        if (id >= 1 && id <= INT32_MAX)
            ids.push_back(int32_t(id));
    }
    const bool done = archive->Request(ids, Archive::KeyOfDateTime(request.Start), Archive::KeyOfDateTime(request.End),
                                       [callback](const Archive::TSample& s) {
                                           KVRecords::TArchiveValue value{};
                                           value.Size = sizeof value;
                                           value.Id = s.Tag;
                                           value.Time = Archive::DateTimeOf(s.Key);
                                           value.Value = s.Value;
                                           return callback(value) != 0;
                                       });
    return done ? kOk : kNoArchive;
}
}
