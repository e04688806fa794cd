#pragma once
// The tag directory: descriptors by name and id, lists by source, group and type,
// routing domains (the tags whose address begins with one prefix), groups, and the tag
// picker. Everything is listed in the order of the tags file, so two stations with the
// same file list their tags identically.
//
// A list block is one allocation: a 24-byte head (24, count) and count descriptors. The
// handle the caller receives is the block's address; VLFreeResource releases only blocks
// the directory delivered and clears the handle.
//
// The tag picker is a Qt dialog, run as a tag pick of the host's answerer (core/HostUi.h):
// without a display (no QApplication, or the offscreen or minimal platform) it answers
// "nothing chosen".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CoreRecords.h"

namespace Project {
struct TTag;
struct TProjectData;
}  // namespace Project

namespace VLApi {

constexpr int32_t kOk = 0;
constexpr int32_t kNotFound = -1;
constexpr int32_t kBadArgument = -2;
constexpr int32_t kNoProject = -3;

// A descriptor from a tag: zero-filled, texts in code page 1251; the format field holds
// the number of decimals the tag's value shows (TagFormat::ShownDecimals).
void FillVariableInfo(const Project::TTag& tag, CoreRecords::TVariableInfo& info);

// Every descriptor of one project, built once on first use and kept while that project
// is the current one: the per-call services copy them instead of converting texts anew.
// A descriptor is mostly unused text room, so each is kept compact (its texts in one
// shared pool) and unpacked into the caller's record.
struct TDescriptorSet {
    // The record from Value to its end, kept as it stands.
    static constexpr size_t kTailAt = offsetof(CoreRecords::TVariableInfo, Value);
    static constexpr size_t kTailSize = sizeof(CoreRecords::TVariableInfo) - kTailAt;
    struct TStored {
        int32_t Id = 0;
        uint32_t TextAt = 0;      // in Texts: name, address, description and group, one after the other
        uint8_t Lengths[4] = {};  // their lengths (each fits its field, at most 255)
        uint8_t Tail[kTailSize] = {};
    };
    std::shared_ptr<const Project::TProjectData> Project;
    std::vector<TStored> Infos;  // in the order of the project's tags
    std::string Texts;
    std::unordered_map<int32_t, uint32_t> ById;  // external id -> index into Infos
    // Ids of a tags file mostly run close together: then id - DenseBase indexes this
    // table (kNoIndex where no tag has the id) and a lookup hashes nothing.
    static constexpr uint32_t kNoIndex = UINT32_MAX;
    int32_t DenseBase = 0;
    std::vector<uint32_t> Dense;

    // Index into Infos, kNoIndex for an unknown id.
    uint32_t IndexOf(int32_t id) const
    {
        if (!Dense.empty()) {
            const uint32_t offset = uint32_t(int64_t(id) - DenseBase);
            return offset < Dense.size() ? Dense[offset] : kNoIndex;
        }
        const auto found = ById.find(id);
        return found == ById.end() ? kNoIndex : found->second;
    }
    // The whole descriptor at an index into Infos, as FillVariableInfo gives it.
    void Unpack(uint32_t index, CoreRecords::TVariableInfo& info) const;
    // False for an unknown id.
    bool CopyById(int32_t id, CoreRecords::TVariableInfo& info) const;
};

// The current project's descriptors; nullptr without a project.
std::shared_ptr<const TDescriptorSet> Descriptors();

}  // namespace VLApi

extern "C" {

KOV_EXPORT int32_t VLGetVariableInfoByName(const char* name, int32_t* reserved, CoreRecords::TVariableInfo* info);
KOV_EXPORT int32_t VLGetVariableInfoById(int32_t id, int32_t* reserved, CoreRecords::TVariableInfo* info);
// source 0 tags, 1 variables; group nullptr for all groups; type points to 0 analog,
// 1 discrete, 2 logical (only its first byte is read), nullptr for all types.
KOV_EXPORT int32_t VLGetVariablesListByType(uint8_t source, const char* group, const void* type, void** handle);
KOV_EXPORT int32_t VLFreeResource(void** handle);
// name: a 301-byte buffer with the current name; not 0 when a tag was chosen. The picker
// shows over owner when the handle stands for a widget (platform/win/WidgetWindow.h).
KOV_EXPORT int16_t VLNavigatorDialog(uint32_t owner, char* name);
KOV_EXPORT int32_t VLGetRoutingDomainNum();
KOV_EXPORT int32_t VLGetRoutingDomainInfo(int32_t index, CoreRecords::TRoutingDomainInfo* info);
KOV_EXPORT int32_t VLGetVariableInfoByDomainId(int32_t domainId, int32_t index, CoreRecords::TVariableInfo* info);
// variables: 0 tags, not 0 variables.
KOV_EXPORT int32_t VLGetGroupsNum(int32_t variables);
// buffer: 301 bytes, filled with the group's name.
KOV_EXPORT int32_t VLGetGroupInfoByOrder(int32_t variables, int32_t index, char* buffer);
// group: 301 bytes; source: one byte, 0 tag or 1 variable (may be nullptr).
KOV_EXPORT int32_t VLGetGroupNameForVariable(const char* name, char* group, char* source);
}
