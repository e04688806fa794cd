#pragma once
// The base of every graphic element of a scheme. TBaseElement holds what all elements
// share: rectangle and grip points, name, bound tags with their last values, the
// value-to-colour table and the display state derived from the first tag's value,
// blinking through the panel's timer list, the common part of the element's record in a
// scheme file and the operations of a scheme editor. TElement adds the action table and
// the lock condition, and turns run-time clicks into events.
//
// The panel drives elements only through the virtual operations below; element types
// override what they need and append their own block to the record.
//
// Loading raises Stream::EStreamError for a record that the stream cannot hold (a count
// or a block longer than what remains, a broken block): the scheme reader takes the file
// for damaged. LoadAndPlace swallows it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/CoreRecords.h"
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"
#include "platform/time/LocalClock.h"
#include "platform/win/Window.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/TimerLst.h"
#include "scheme/frame/model/VarBase.h"

class QWidget;

namespace ActnData {
class TActionsList;
}
namespace CondCtrl {
class TConditionsDecoder;
}

namespace Element {

using Canvas::TPoint;
using Canvas::TRect;
using ColorIndex::TElementDisplayState;

// Display kinds.
constexpr uint8_t dkNormal = 0;
constexpr uint8_t dkHidden = 1;
constexpr uint8_t dkHiddenBlinking = 2;
constexpr uint8_t dkBlinking = 3;
constexpr uint8_t dkTransparent = 4;
constexpr uint8_t dkTransparentBlinking = 5;
constexpr uint8_t dkTransparentHidden = 6;

// Editor notices to the create info's notify window; lParam is the element number unless
// stated otherwise.
constexpr Win::UINT WM_ELEMENTNOTIFY = Win::WM_USER + 100;  // 0x464
constexpr Win::UINT WM_ELEMENTQUERY = Win::WM_USER + 101;   // 0x465
constexpr Win::WPARAM enMoved = 8;                          // WM_ELEMENTNOTIFY
constexpr Win::WPARAM enGrabbed = 9;
constexpr Win::WPARAM enReleased = 10;
constexpr Win::WPARAM enChangedByDialog = 11;
constexpr Win::WPARAM eqNothingChanged = 2;  // WM_ELEMENTQUERY
constexpr Win::WPARAM eqAboutToChange = 5;
constexpr Win::WPARAM eqEditProperties = 6;

// Cursor kinds: 3 means clickable.
constexpr int32_t ckArrow = 0;
constexpr int32_t ckDesign = 2;
constexpr int32_t ckClickable = 3;

// Editor drag modes.
constexpr uint8_t dmNone = 0;
constexpr uint8_t dmPoint0 = 1;
constexpr uint8_t dmPoint1 = 2;
constexpr uint8_t dmWhole = 3;

// Modifier keys of a mouse operation.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Events the clicks raise.
constexpr uint8_t evRightClick = 6;
constexpr uint8_t evLeftClick = 7;
constexpr uint8_t evRightCtrl = 8;
constexpr uint8_t evLeftCtrl = 9;
constexpr uint8_t evRightShiftCtrl = 12;
constexpr uint8_t evLeftShiftCtrl = 13;
constexpr uint8_t evButtonPress = 14;

// Texts of the base's property editing (passed through the translation manager).
inline constexpr const char* kInfoCaption = "Информация";
inline constexpr const char* kNoPropertiesText =
    "Для данного элемента дополнительная информация отсутствует или не необходима.";

// The colour1 of every new element of any type; the line's property dialog is its only
// writer. Initially 0 (black).
int32_t DefaultElementColor1();
void SetDefaultElementColor1(int32_t color);

// The window that event actions of clicks use for their messages: the host's main
// window, 0 without one.
Win::HWND MainFormWindow();

// The click event of a button with exactly these modifier keys: left 7, Ctrl 9,
// Shift+Ctrl 13; right 6, 8, 12; -1 for any other set (Shift alone among them).
int32_t ClickEvent(TMouseButton button, TShiftState shift);

// The creation context the panel passes to every element, kept whole by the element.
struct TElementCreateInfo {
    int32_t Number = 0;
    float Version = 0;                      // format version of the scheme file
    Bitmap::TBitmap* Background = nullptr;  // the panel's background (not owned)
    Bitmap::TBitmap* SecondBitmap = nullptr;
    Stream::TStream* Source = nullptr;  // the open scheme file (not owned)
    uint8_t Design = 0;                 // non-zero for a scheme editor
    uint8_t Grabbed = 0;                // an editor drag is in progress
    Win::HWND NotifyWindow = 0;         // receives the editor notices
    // The clock the element measures and shows time by: its panel's (a render advances it
    // with its ticks), the system's for an element outside a panel. Not owned.
    const LocalClock::TClock* Clock = &LocalClock::SystemClock();
};

#pragma pack(push, 1)
// The fixed head of the common record: bounds, name, colours, table switch.
struct TCommonRecordHead {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
    uint8_t Name[256];  // ShortString[255]
    int32_t Color1;
    int32_t Color2;
    uint8_t UseGlobalTable;
};
#pragma pack(pop)
static_assert(sizeof(TCommonRecordHead) == 281);
static_assert(offsetof(TCommonRecordHead, Name) == 16);
static_assert(offsetof(TCommonRecordHead, Color1) == 272);
static_assert(offsetof(TCommonRecordHead, Color2) == 276);
static_assert(offsetof(TCommonRecordHead, UseGlobalTable) == 280);

class TBaseElement {
public:
    // Loader constructor: empty tag list (maximum 1), empty point list, defaults.
    TBaseElement(QWidget* owner, const TElementCreateInfo& info);
    // Editor constructor: a becomes point 0 and b point 1, the bounds are r, design on.
    TBaseElement(QWidget* owner, const TElementCreateInfo& info, const TRect& r, const TPoint& a, const TPoint& b);
    virtual ~TBaseElement();
    TBaseElement(const TBaseElement&) = delete;
    TBaseElement& operator=(const TBaseElement&) = delete;

    // ---- the virtual operations, in slot order -----------------------------------------
    virtual bool GetEditorFlag() const;
    // 3 on a grip, 2 inside while grabbed, 1 inside, 0 outside.
    virtual int32_t HitTest(const TPoint& p);
    virtual bool CanSuspend() const;
    virtual bool SetSuspended(bool suspended);
    virtual void ReleaseSnapshot();
    virtual void AddTagFromInfo(const CoreRecords::TVariableInfo& info);
    // True when the pushed value differs from the previous one.
    virtual bool TagValueChanged(const CoreRecords::TTagValueEntry& entry);
    virtual bool PollTags(bool force);
    virtual void DeleteTag(int32_t index);
    virtual void SetSelected(bool selected);
    virtual void SetMultiSelected(bool selected);
    virtual void SetNumber(int32_t number);
    virtual int32_t GetCursorKind();
    // The offset flag is for composite types; the base ignores it.
    virtual void MoveTo(const TPoint& p, bool offset);
    virtual void MoveBy(int32_t dx, int32_t dy);
    virtual bool GetBounds(TRect& r) const;
    virtual void SetBounds(const TRect& r);
    // The base recomputes the state; element types draw themselves.
    virtual void Draw(Canvas::TCanvas& canvas, bool fromTick);
    virtual TElementDisplayState GetDisplayState();
    virtual TElementDisplayState GetDefaultState();
    // True when the dialog changed something.
    virtual bool EditProperties(QWidget* owner);
    virtual bool ContainsPoint(const TPoint& p) const;
    virtual void EditorMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void EditorMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void EditorMouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void EditorDblClick();
    virtual void EraseBackground(Canvas::TCanvas& canvas);
    // A copy of the background under the bounds, edges included; nullptr without one.
    virtual std::unique_ptr<Bitmap::TBitmap> SnapshotBackground();
    virtual void Recalculate();
    virtual bool IsContainer() const;
    virtual bool EditorKeyDown(int32_t key, TShiftState shift);
    // The 8 x 8 square below and right of the point when below is set, above and left
    // of it otherwise.
    virtual TRect GetGripRect(const TPoint& p, bool below) const;
    virtual void DrawGrips(Canvas::TCanvas& canvas, bool selected);
    virtual void DrawGroupGrips(Canvas::TCanvas& canvas);
    virtual bool SaveToStream(Stream::TStream* stream);
    virtual bool LoadFromStream(Stream::TStream* stream);
    virtual void LoadAndPlace(Stream::TStream* stream);
    // True when the panel should redraw the element for the blink phase.
    virtual bool TimerTick();
    virtual void AdjustEraseRect();
    virtual void AttachTimerList(TimerLst::TTimerList* list, int32_t index);

    // ---- fields an element type and the panel read -------------------------------------
    int32_t Number() const { return FInfo.Number; }
    const TElementCreateInfo& CreateInfo() const { return FInfo; }
    const TRect& Bounds() const { return FBounds; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& name);
    int32_t Color1() const { return FColor1; }
    int32_t Color2() const { return FColor2; }
    void SetColor1(int32_t c) { FColor1 = c; }
    void SetColor2(int32_t c) { FColor2 = c; }
    bool UseGlobalTable() const { return FUseGlobalTable; }
    void SetUseGlobalTable(bool v) { FUseGlobalTable = v; }
    ColorIndex::TColorIndexList& ColorTable() { return FColorTable; }
    VarBase::TBaseVarList& Tags() { return FTags; }
    ColorIndex::TActivePointList& Points() { return FPoints; }
    const TElementDisplayState& State() const { return FState; }
    uint8_t BlinkPhase() const { return FBlinkPhase; }
    bool Design() const { return FDesign != 0; }
    bool Selected() const { return FSelected != 0; }
    bool MultiSelected() const { return FMultiSelected != 0; }
    bool Suspended() const { return FSuspended != 0; }
    bool RedrawEveryTick() const { return FRedrawEveryTick != 0; }
    void SetRedrawEveryTick(bool v) { FRedrawEveryTick = v ? 1 : 0; }
    uint8_t DragMode() const { return FDragMode; }
    bool Moved() const { return FMoved != 0; }
    int32_t TimerIndex() const { return FTimerIndex; }
    QWidget* Owner() const { return FOwner; }
    // The clock of the create info: every time the element measures, shows or stamps.
    const LocalClock::TClock& Clock() const { return FInfo.Clock ? *FInfo.Clock : LocalClock::SystemClock(); }
    // Clock()'s local time as a time stamp.
    DateTime::TTimeStamp NowStamp() const;
    // The handle of the window the element sits on (its scheme panel's), the owner of the
    // boxes it shows: they come up as that window's children, centred on it and kept above
    // it. 0 without an owner.
    Win::HWND OwnerWindow() const;

    // The library-wide blink phase that the panel's tick toggles; TimerTick copies it.
    static uint8_t GlobalBlinkPhase();
    static void SetGlobalBlinkPhase(uint8_t phase);

protected:
    void StartBlinking();
    void StopBlinking();
    // Sends a notice to the notify window (nothing without one).
    void Notify(Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam);
    // Point i, added (at 0, 0) when the list is shorter.
    ColorIndex::TActivePoint& EnsurePoint(int32_t i);
    void RebuildBoundsFromPoints();

    uint8_t FDragMode = dmNone;
    uint8_t FMoved = 0;
    TRect FBounds{};
    VarBase::TBaseVarList FTags;
    ColorIndex::TActivePointList FPoints;
    int32_t FColor1 = 0;
    int32_t FColor2 = 0x00FF00;
    QWidget* FOwner = nullptr;
    std::string FName;  // UTF-8, at most 255 characters of code page 1251
    TElementCreateInfo FInfo;
    uint8_t FSelected = 0;
    bool FUseGlobalTable = true;
    ColorIndex::TColorIndexList FColorTable;
    uint8_t FDesign = 0;
    TElementDisplayState FState;
    uint8_t FBlinkPhase = 0;
    uint8_t FRedrawEveryTick = 0;
    int32_t FTimerIndex = -1;
    TimerLst::TTimerList* FTimerList = nullptr;
    uint8_t FSuspended = 0;
    uint8_t FMultiSelected = 0;
    TPoint FLastDrag{};
    bool FSamePointNoticeSent = false;
};

class TElement : public TBaseElement {
public:
    TElement(QWidget* owner, const TElementCreateInfo& info);
    TElement(QWidget* owner, const TElementCreateInfo& info, const TRect& r, const TPoint& a, const TPoint& b);
    ~TElement() override;

    int32_t GetCursorKind() override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    virtual bool NeedsConditionTags() const;
    virtual bool EditActions(QWidget* owner);
    virtual bool RunMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual bool RunMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual bool RunRightMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual bool RunRightMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual bool RunMouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void RenameTagPrefix(const VarBase::TRenamePrefixInfo& info);

    ActnData::TActionsList& Actions() { return *FActions; }
    CondCtrl::TConditionsDecoder* Lock() { return FLock.get(); }

protected:
    std::unique_ptr<ActnData::TActionsList> FActions;
    std::unique_ptr<CondCtrl::TConditionsDecoder> FLock;

private:
    void CreateActions();
};

// The grips of an element that shows a picture of a window: two 8 x 8 squares in the
// corners of the w x h picture, red and green when selected, white otherwise, black pens;
// a group's squares blue with white pens.
void DrawCornerGrips(Canvas::TCanvas& canvas, int32_t w, int32_t h, bool selected, bool group);

}  // namespace Element
