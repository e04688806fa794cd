#pragma once
// Element actions: for each event of an element, hot area or scheme panel (a click with
// modifier keys, a button press, a value written by the operator, the panel shown or
// hidden) one configured action. An action runs macro code or a macro command, raises a
// project event, or sends message 2023 with an action command block to the action-target
// window (the scheme window), which shows schemes, runs programs and services, or opens
// the pop-up menu kept in the unit's menu buffer.
//
// Stream form of an action: the 296-byte TActionHeader, then TailSize bytes of tail.
// Stream form of a table: Integer count, then per entry in event order the event byte
// and the action. Readers check every tail size against what the stream still holds.
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/TArray.h"
#include "platform/data/Stream.h"
#include "platform/win/Window.h"

namespace ActnData {

// Action types.
enum : uint8_t {
    atMacroCode = 0,
    atMacroCommand = 1,
    atRaiseEvent = 2,
    atShowScheme = 3,
    atShowComponent = 4,
    atCloseApplication = 5,
    atRunProgram = 6,
    atExtensionService = 7,
    atPopupMenu = 8,
    atShutDown = 9,
    atCloseDialog = 10,
};

// Commands of message 2023 (wParam).
enum : uint32_t {
    cmShowScheme = 1,
    cmVarViewer = 2,
    cmArcViewer = 3,
    cmGdbSelect = 4,
    cmAlarmManager = 6,
    cmCloseApplication = 7,
    cmRunProgram = 8,
    cmPopupMenu = 9,
    cmRunService = 10,
    cmShutDown = 11,
    cmCloseDialog = 12,
};

constexpr int32_t kMacroCommandSize = 269;
constexpr int32_t kNameBlockSize = 1044;
constexpr int32_t kServiceBlockSize = 4884;
// The largest tail a reader accepts; a larger size is a damaged record.
constexpr int32_t kMaxTailSize = 64 * 1024 * 1024;

#pragma pack(push, 1)

// The action record as it lies in a stream.
struct TActionHeader {
    uint8_t Enabled;  // 0 disabled
    uint8_t Zero1[7];
    uint8_t Handler[256];  // ShortString: the handler's description
    uint8_t Type;
    uint8_t Zero2[3];
    int32_t TailSize;  // 0 or less: no tail
    uint32_t TailRef;  // written as 0, ignored on reading
    uint8_t Zero3[20];
};
static_assert(sizeof(TActionHeader) == 296);
static_assert(offsetof(TActionHeader, Handler) == 8);
static_assert(offsetof(TActionHeader, Type) == 264);
static_assert(offsetof(TActionHeader, TailSize) == 268);
static_assert(offsetof(TActionHeader, TailRef) == 272);

// The tail of types 2 to 6, 9 and 10.
struct TNameBlock {
    uint8_t Type;
    uint8_t Name[256];  // ShortString: event, scheme, component word or fixed word
    uint8_t Path[256];  // ShortString: program path (type 6)
    uint8_t Text[256];  // ShortString: parameters (6) or question (5, 9, 10)
    uint8_t Zero1[259];
    int32_t NoQuestion;  // -1: close without a question (5, 9, 10)
    uint8_t Zero2[12];
};
static_assert(sizeof(TNameBlock) == 1044);
static_assert(offsetof(TNameBlock, Name) == 1);
static_assert(offsetof(TNameBlock, Path) == 257);
static_assert(offsetof(TNameBlock, Text) == 513);
static_assert(offsetof(TNameBlock, NoQuestion) == 1028);

// The tail of type 7.
struct TServiceBlock {
    uint8_t Type;          // 7
    uint8_t Word[256];     // ShortString "USER_DEFINE"
    uint8_t Library[256];  // ShortString: the library's GUID in braces
    uint8_t Service[256];  // ShortString: the service's GUID in braces
    char Params[4115];     // zero-terminated parameter text, at most 4096 characters
};
static_assert(sizeof(TServiceBlock) == 4884);
static_assert(offsetof(TServiceBlock, Library) == 257);
static_assert(offsetof(TServiceBlock, Service) == 513);
static_assert(offsetof(TServiceBlock, Params) == 769);

#pragma pack(pop)

// An action in memory: the tail is owned and its size is the stored tail size.
struct TActionRecord {
    uint8_t Enabled = 0;
    std::string Handler;  // UTF-8, at most 255 characters
    uint8_t Type = 0;
    std::vector<uint8_t> Tail;

    bool HasTail() const { return !Tail.empty(); }
};

void ClearAction(TActionRecord& record);
// As ClearAction: the vector releases the tail.
void FreeAction(TActionRecord& record);
void CopyAction(const TActionRecord& source, TActionRecord& target);
bool WriteAction(Stream::TStream* stream, const TActionRecord& record);
bool ReadAction(Stream::TStream* stream, TActionRecord& record);

// Tails as the setup dialog builds them.
std::vector<uint8_t> MakeNameBlock(uint8_t type, const std::string& name, const std::string& path = {},
                                   const std::string& text = {}, bool noQuestion = false);
std::vector<uint8_t> MakeServiceBlock(const std::string& library, const std::string& service,
                                      const std::string& params);

// The event catalogue (through TranslateText, at most 255 characters).
std::string GetEventName(uint8_t event);
std::string GetEventDescription(uint8_t event);
// The type's text in the setup dialog; empty for an unknown type.
std::string GetActionTypeName(uint8_t type);

// The window that receives the action commands; 0 while no scheme window exists. The
// scheme window sets it and restores the previous value (returned here) when it goes.
Win::HWND ActionTarget();
Win::HWND SetActionTarget(Win::HWND window);

// The pending pop-up menu that the scheme window reads and clears.
struct TPopupMenuBuffer {
    Win::HWND CaptureWindow = 0;
    int32_t X = -1;
    int32_t Y = -1;
    std::vector<uint8_t> Menu;  // the menu stream
    int32_t ChosenIndex = -1;
};
TPopupMenuBuffer& PopupMenuBuffer();
void ClearPopupMenuBuffer();

// The yes/no question of the setup dialogs: answers 6 (yes) or 7 (no). The action
// dialogs install their own; the default asks through the core's question box.
using TAskYesNo = std::function<int32_t(QWidget* owner, const std::string& message)>;
void SetAskYesNo(TAskYesNo ask);
int32_t AskYesNo(QWidget* owner, const std::string& message);

// Whether the project has a scheme of that name. The default looks for the form file
// "FORMS\<name>.gdb" in the project.
using TFormLookup = std::function<bool(const std::string& name)>;
void SetFormLookup(TFormLookup lookup);

// Checks an enabled action before the setup dialog closes; a faulty action may be kept
// disabled when the user agrees. False: the caller stays in its dialog.
bool ValidateAction(QWidget* owner, TActionRecord& record);

struct TActionEntry {
    uint8_t Event = 0;
    std::string EventName;
    TActionRecord Action;
};

class TActionsList : public TArray::TSortedArray {
public:
    TActionsList() = default;
    ~TActionsList() override;
    void FreeItem(void* item) override;
    const void* KeyOf(void* item) const override { return item; }
    int32_t Compare(const void* key1, const void* key2) const override;

    TActionEntry* Entry(int32_t index) const { return static_cast<TActionEntry*>(GetItem(index)); }
    static std::string GetEventName(uint8_t event) { return ActnData::GetEventName(event); }
    static std::string GetEventDescription(uint8_t event) { return ActnData::GetEventDescription(event); }

    // A cleared, disabled action for the event; false when the event is present.
    bool AddEvent(uint8_t event);
    TActionEntry* FindEvent(uint8_t event) const;
    bool CopyTo(TActionsList* other) const;

    virtual bool SaveToStream(Stream::TStream* stream) const;
    virtual bool LoadFromStream(Stream::TStream* stream);
    // Runs the event's action; error boxes of the macro and event libraries are owned by
    // owner.
    virtual bool RunEvent(Win::HWND owner, uint8_t event);
    virtual bool HasEnabledActions() const;
};

}  // namespace ActnData
