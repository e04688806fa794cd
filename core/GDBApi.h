#pragma once
// The screen-forms library: the project's screen forms and the form picker.
//
// A form is a scheme file "<name>.gdb" of the project's FORMS folder; its name is the
// file's stem. Names are matched without regard to letter case, and only against the
// files the folder holds, so a name never leads to a path of its own. Forms are listed
// by name in ascending order (ignoring case), numbered from 1 in that order.
//
// The picker is a Qt dialog. A queued scripted answer is taken instead; without one, a
// run without an interactive display answers "nothing chosen".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/CoreRecords.h"

namespace GDBApi {

constexpr int32_t kOk = 0;
constexpr int32_t kNotFound = -1;
constexpr int32_t kBadArgument = -2;
constexpr int32_t kNoProject = -3;

// The size of the name buffer of the picker.
constexpr size_t kNameBuffer = 301;

#pragma pack(push, 1)
// What the library tells of a form. Texts are zero-terminated, code page 1251.
struct TFormInfo {
    int32_t Number;           // 1.. in the listing order
    char Name[101];           // the form's name (the file's stem)
    char Description[605];    // the scheme's title stored in the file; may be empty
    char FileName[101];       // the scheme file's name inside FORMS, with its extension
    uint8_t Reserved[1];
};
#pragma pack(pop)
static_assert(sizeof(TFormInfo) == 812);
static_assert(offsetof(TFormInfo, Name) == 4);
static_assert(offsetof(TFormInfo, Description) == 105);
static_assert(offsetof(TFormInfo, FileName) == 710);

struct TForm {
    std::string Name;         // UTF-8
    std::string FileName;     // as the folder spells it
    std::string Title;        // from the file's head; empty when unreadable
};

// The forms of the current project in listing order; empty without a project or folder.
std::vector<TForm> Forms();

// Queues the picker's next answer: a form name (UTF-8), or nullopt for "nothing chosen".
void PushNavigatorAnswer(std::optional<std::string> answer);
void ClearNavigatorAnswers();

}  // namespace GDBApi

extern "C" {

// name in code page 1251. kOk with the record filled, or a negative code.
KOV_EXPORT int32_t GDBGetFormInfoByName(const char* name, GDBApi::TFormInfo* info);
// project: the caller's project record or folder text, not read (the core knows its
// project). name: a 301-byte buffer holding the current name; not 0 when a form was
// chosen, the buffer then holds its name.
KOV_EXPORT int16_t GDBNavigatorDialog(uint32_t owner, const void* project, char* name);

}
