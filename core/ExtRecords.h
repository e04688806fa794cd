#pragma once
// Records between the host and an extension library: the init record, the library's
// description and a service's description. Each begins with its own size, which the
// caller sets and the receiver checks.
#include <cstddef>
#include <cstdint>

namespace ExtRecords {

#pragma pack(push, 1)

struct TExtInitInfo {
    int32_t Size;         // 1060
    uint32_t HostWindow;  // receives action commands
    char ProductFolder[1021];
    uint8_t RunMode;  // not 0: the host runs the project; 0: design mode
    uint8_t Reserved[30];
};
static_assert(sizeof(TExtInitInfo) == 1060);
static_assert(offsetof(TExtInitInfo, HostWindow) == 4);
static_assert(offsetof(TExtInitInfo, ProductFolder) == 8);
static_assert(offsetof(TExtInitInfo, RunMode) == 1029);

struct TExtLibraryInfo {
    int32_t Size;  // 1820
    uint8_t Guid[16];
    char Description[256];
    char ShortName[512];
    char Notice[1024];
    int32_t ServiceCount;
    uint8_t Flag1;
    uint8_t Flag2;
    uint8_t Zero[2];
};
static_assert(sizeof(TExtLibraryInfo) == 1820);
static_assert(offsetof(TExtLibraryInfo, Guid) == 4);
static_assert(offsetof(TExtLibraryInfo, Description) == 20);
static_assert(offsetof(TExtLibraryInfo, ShortName) == 276);
static_assert(offsetof(TExtLibraryInfo, Notice) == 788);
static_assert(offsetof(TExtLibraryInfo, ServiceCount) == 1812);
static_assert(offsetof(TExtLibraryInfo, Flag1) == 1816);

struct TExtServiceInfo {
    int32_t Size;  // 1300
    uint8_t Guid[16];
    char Name[256];
    char Description[1024];
};
static_assert(sizeof(TExtServiceInfo) == 1300);
static_assert(offsetof(TExtServiceInfo, Name) == 20);
static_assert(offsetof(TExtServiceInfo, Description) == 276);

// An action command that a scheme sends to the host window (message 2023, wParam the
// command). The two short texts are one length byte and up to 255 characters.
struct TActionCommandBlock {
    int32_t Size;        // 4624
    uint8_t Text1[256];  // scheme name, component word, program path, library GUID
    uint8_t Text2[256];  // question, program parameters, service GUID
    char ServiceParams[4097];
    uint8_t Zero[11];
};
static_assert(sizeof(TActionCommandBlock) == 4624);
static_assert(offsetof(TActionCommandBlock, Text1) == 4);
static_assert(offsetof(TActionCommandBlock, Text2) == 260);
static_assert(offsetof(TActionCommandBlock, ServiceParams) == 516);
static_assert(offsetof(TActionCommandBlock, Zero) == 4613);

#pragma pack(pop)

// The host window's message for action commands of extension libraries.
constexpr uint32_t kActionCommandMessage = 2023;

}  // namespace ExtRecords
