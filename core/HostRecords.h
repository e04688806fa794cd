#pragma once
// Records between the host and the modules that feed it tag values: the init record,
// the self-description of a driver or agent, and the value block.
#include <cstddef>
#include <cstdint>

#include "core/CoreRecords.h"

namespace HostRecords {

#pragma pack(push, 1)

struct TDlmInitInfo {
    uint32_t HostWindow;    // receives value blocks
    int32_t MessageNumber;  // 0 or less: no value blocks
    int32_t ModuleId;       // written into the head of every value block
    char Folder[4096];      // the module's folder
    uint8_t Reserved;
    uint8_t ConfigOnly;  // not 0: only load the configuration
};
static_assert(sizeof(TDlmInitInfo) == 4110);
static_assert(offsetof(TDlmInitInfo, MessageNumber) == 4);
static_assert(offsetof(TDlmInitInfo, ModuleId) == 8);
static_assert(offsetof(TDlmInitInfo, Folder) == 12);
static_assert(offsetof(TDlmInitInfo, Reserved) == 4108);
static_assert(offsetof(TDlmInitInfo, ConfigOnly) == 4109);

// The agent's self-description; the first 141 bytes of TDlmDeviceInfo.
struct TAgentInfo {
    uint8_t Guid[16];
    char Description[101];
    int32_t HostValues[6];  // meaning defined by the host
};
static_assert(sizeof(TAgentInfo) == 141);
static_assert(offsetof(TAgentInfo, Description) == 16);
static_assert(offsetof(TAgentInfo, HostValues) == 117);

struct TDlmDeviceInfo {
    uint8_t Guid[16];
    char Description[101];
    int32_t HostValues[6];
    char Prefixes[1025];  // routing prefixes joined by ":"
};
static_assert(sizeof(TDlmDeviceInfo) == 1166);
static_assert(offsetof(TDlmDeviceInfo, Description) == 16);
static_assert(offsetof(TDlmDeviceInfo, HostValues) == 117);
static_assert(offsetof(TDlmDeviceInfo, Prefixes) == 141);

constexpr int32_t kValueBlockCapacity = 1204;
// wParam of a value block sent to the host window, and the host's answer when it took it.
constexpr intptr_t kValueBlockParam = 2002;

struct TTagValueBlock {
    int32_t ModuleId;
    int32_t Count;  // 0 to kValueBlockCapacity
    CoreRecords::TTagValueEntry Entries[kValueBlockCapacity];
};
static_assert(sizeof(TTagValueBlock) == 24088);
static_assert(offsetof(TTagValueBlock, Count) == 4);
static_assert(offsetof(TTagValueBlock, Entries) == 8);

#pragma pack(pop)

}  // namespace HostRecords
