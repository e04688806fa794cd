#pragma once
// The event library: the project's events (the keys of [Events] in project.ini, each with
// its description), raised by name. Raising an event journals it under the source "EVT"
// with the event's name as the text. Names are compared without regard to case.
//
// The event picker is a Qt list dialog, run as an event pick of the host's answerer
// (core/HostUi.h): without a display it answers "nothing chosen".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/CoreRecords.h"

namespace EVTApi {

// Result codes.
constexpr int32_t kOk = 0;
constexpr int32_t kUnknownEvent = -1;
constexpr int32_t kBadArgument = -2;
constexpr int32_t kNoProject = -3;

// Bytes of the name buffer of EVTNavigatorDialog: a name of up to 100 characters and its zero.
constexpr size_t kNameBuffer = 101;

#pragma pack(push, 1)
// What EVTGetEventInfoByName tells of an event.
struct TEventInfo {
    int32_t Index;  // position in [Events], from 0
    char Name[101];
    char Description[256];
    uint8_t Reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(TEventInfo) == 364);
static_assert(offsetof(TEventInfo, Name) == 4);
static_assert(offsetof(TEventInfo, Description) == 105);

// The text of a result code (UTF-8).
std::string ErrorText(int32_t code);

}  // namespace EVTApi

extern "C" {

// name in code page 1251. 0 when the project knows the event (it is journalled).
KOV_EXPORT int32_t EVTRaiseEvent(const char* name);
// 0 for code 0; otherwise shows the code's text in an error box owned by owner and
// answers the code.
KOV_EXPORT int32_t EVTShowError(uint32_t owner, int32_t code);
// Fills info (zeroed first) for a known event; 0 when found.
KOV_EXPORT int32_t EVTGetEventInfoByName(int32_t reserved, const char* name, EVTApi::TEventInfo* info);
// The event picker, shown over owner. name: kNameBuffer bytes with the current name; not
// 0 when an event was chosen (its name is then in the buffer).
KOV_EXPORT int16_t EVTNavigatorDialog(int32_t reserved, uint32_t owner, char* name);
}
