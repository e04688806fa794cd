/*
 * Queries the core's tag directory and copies its answers into strings, so callers hold no
 * directory memory. Names passed in are converted from UTF-8 to code page 1251 first. No state is
 * kept between calls, and a failed query gives a missing entry or an empty text instead of an
 * error.
 */
#include "kit/dialogs/TagPicker.h"

#include <cstring>

#include "core/CoreRecords.h"
#include "core/VLApi.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace TagPicker {

namespace {

constexpr size_t kNameBuffer = 301;

}  // namespace

std::vector<std::string> GroupNames(TSource source)
{
    std::vector<std::string> names;
    const auto s = static_cast<int32_t>(source);
    const int32_t n = VLGetGroupsNum(s);
    for (int32_t i = 0; i < n; ++i) {
        char buffer[kNameBuffer] = {};
        if (VLGetGroupInfoByOrder(s, i, buffer) == VLApi::kOk)
            names.push_back(FixedText::ReadZ(buffer, sizeof buffer));
    }
    return names;
}

std::vector<std::string> ItemNames(TSource source, const std::string& group, const TTypeFilter& types)
{
    std::vector<std::string> names;
    const std::string groupName = Cp1251::FromUtf8(group);
    // The index in the filter is also the type code passed to the directory, so the filter's order
    // must not change.
    for (uint8_t type = 0; type < types.size(); ++type) {
        if (!types[type])
            continue;
        void* handle = nullptr;
        if (VLGetVariablesListByType(static_cast<uint8_t>(source), groupName.c_str(), &type, &handle) != VLApi::kOk ||
            !handle)
            continue;
        const auto* head = static_cast<const CoreRecords::TVariableListHead*>(handle);
        // The records are found by stepping over the head, so a head of another size would put
        // every name at a wrong offset; such a list is skipped but still released.
        if (head->HeadSize == static_cast<int32_t>(sizeof(CoreRecords::TVariableListHead))) {
            const auto* infos = reinterpret_cast<const CoreRecords::TVariableInfo*>(head + 1);
            for (int32_t i = 0; i < head->Count; ++i)
                names.push_back(FixedText::ReadZ(infos[i].Name));
        }
        // Must follow the copying of the names, which lie in the memory released here.
        VLFreeResource(&handle);
    }
    return names;
}

std::string Description(const std::string& name)
{
    CoreRecords::TVariableInfo info;
    std::memset(&info, 0, sizeof info);
    int32_t reserved = 0;
    const std::string key = Cp1251::FromUtf8(name);
    if (VLGetVariableInfoByName(key.c_str(), &reserved, &info) != VLApi::kOk)
        return {};
    return FixedText::ReadZ(info.Description);
}

std::string GroupOf(const std::string& name)
{
    char group[kNameBuffer] = {};
    char source[kNameBuffer] = {};
    const std::string key = Cp1251::FromUtf8(name);
    if (VLGetGroupNameForVariable(key.c_str(), group, source) != VLApi::kOk)
        return {};
    return FixedText::ReadZ(group, sizeof group);
}

std::string JoinChosen(const std::vector<std::string>& chosen, bool multiSelect)
{
    std::string text;
    for (const std::string& name : chosen) {
        if (!text.empty())
            text += "\r\n";
        text += name;
        if (!multiSelect)
            break;
    }
    // Blanks inside the joined text stay: " A " and "B" give "A ", CR LF, "B".
    return StrUtils::Trim(text);
}

}  // namespace TagPicker
