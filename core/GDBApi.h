#pragma once
// The screen-forms library: the project's screen forms and the form picker.
//
// A form is a scheme file "<name>.gdb" of the project's FORMS folder; its name is the
// file's stem. Names are matched without regard to letter case, and only against the
// files the folder holds, so a name never leads to a path of its own. Forms are listed
// by name in ascending order (ignoring case), numbered from 1 in that order.
//
// The picker is a Qt dialog, run as a scheme pick of the host's answerer (core/HostUi.h):
// without a display it answers "nothing chosen".
#include <cstddef>
#include <cstdint>
#include <functional>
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
    int32_t Number;         // 1.. in the listing order
    char Name[101];         // the form's name (the file's stem)
    char Description[605];  // the scheme's title stored in the file; may be empty
    char FileName[101];     // the scheme file's name inside FORMS, with its extension
    uint8_t Reserved[1];
};
#pragma pack(pop)
static_assert(sizeof(TFormInfo) == 812);
static_assert(offsetof(TFormInfo, Name) == 4);
static_assert(offsetof(TFormInfo, Description) == 105);
static_assert(offsetof(TFormInfo, FileName) == 710);

struct TForm {
    std::string Name;      // UTF-8
    std::string FileName;  // as the folder spells it
    std::string Title;     // from the file's head; empty when unreadable
};

#pragma pack(push, 1)
// The properties of a form as GDBGetFormProperty fills them; the caller sets Size.
struct TFormProperty {
    int32_t Size;    // 1449
    int32_t Number;  // 1.. in the listing order
    int32_t Reserved1[2];
    char Caption[256];  // the scheme's title, else the form's name; zero-terminated
    char Name[101];
    char FileName[101];
    uint8_t Reserved2[975];
};
#pragma pack(pop)
static_assert(sizeof(TFormProperty) == 1449);
static_assert(offsetof(TFormProperty, Caption) == 16);

// Embedded scheme panels come from the scheme library, which installs its maker here
// (the core shows no scheme itself). Handles are window handles; 0 is none.
struct TPanelMaker {
    // A panel of the form (UTF-8 name) inside the holder window, hidden; 0 on failure.
    std::function<uint32_t(uint32_t holder, const std::string& form)> Load;
    std::function<bool(uint32_t panel, bool show)> ShowHide;
    std::function<bool(uint32_t panel)> Free;
};
void SetPanelMaker(TPanelMaker maker);

// The forms of the current project in listing order; empty without a project or folder.
// Each call reads the folder and every title, unless a TFormsSnapshot is alive.
std::vector<TForm> Forms();

// The form of that name (UTF-8, case ignored) and its number in the listing; false when
// the folder has none. Answers from the snapshot when one lives.
bool FindForm(const std::string& name, TForm& form, int32_t& number);

// While one lives, Forms() and the exports that look forms up answer, in its thread, from
// one listing taken at the first call: loading a scheme whose virtual screens name many
// forms reads the folder and the titles once, not once per name.
class TFormsSnapshot {
public:
    TFormsSnapshot();
    ~TFormsSnapshot();
    TFormsSnapshot(const TFormsSnapshot&) = delete;
    TFormsSnapshot& operator=(const TFormsSnapshot&) = delete;
};

}  // namespace GDBApi

extern "C" {

// name in code page 1251. kOk with the record filled, or a negative code.
KOV_EXPORT int32_t GDBGetFormInfoByName(const char* name, GDBApi::TFormInfo* info);
// The form picker, shown over owner. project: the caller's project record or folder text,
// not read (the core knows its project). name: a 301-byte buffer holding the current name;
// not 0 when a form was chosen, the buffer then holds its name.
KOV_EXPORT int16_t GDBNavigatorDialog(uint32_t owner, const void* project, char* name);
// A scheme panel of the form (name in code page 1251) embedded in the holder window,
// hidden; 0 when the form is unknown or no panel could be made.
KOV_EXPORT uint32_t GDBLoadGDBPanel(uint32_t holder, const char* name, int32_t flag);
// Shows (not 0) or hides an embedded panel; 0 for an unknown panel, else 1.
KOV_EXPORT int32_t GDBShowHideGDBPanel(uint32_t panel, int32_t show);
// Frees an embedded panel; 0 for an unknown panel, else 1.
KOV_EXPORT int32_t GDBFreeGDBPanel(uint32_t panel);
// Fills the record (Size set by the caller to 1449) for the named form; 1 when known.
KOV_EXPORT uint8_t GDBGetFormProperty(const char* name, GDBApi::TFormProperty* record);
}
