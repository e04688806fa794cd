#pragma once
// The button groups: one tag set from a group of items drawn side by side in one element
// rectangle. Three types share the family:
//   19 TFixButton      push buttons, one latched; the tag holds its 1-based number (0: none)
//   20 TCheckListView  check boxes, each serving a bit; the tag holds the bit mask
//   21 TRadioListView  radio buttons; the tag holds the selected one's number (0: none)
// Each item has its rectangle, caption, state and its own action table (event 0 when it
// turns on, 1 when it turns off). The tag's value sets the items without running actions;
// an operator's press changes them, runs the changed items' events and writes the group's
// value through the buffered write of the live-values library.
//
// Stream form after the common record: the parameter block (100 bytes for type 19, 216
// for 20 and 21), the items (count, then each item's bytes and its action table), the
// group's own lock condition, the picture as a BMP image (type 19 only when flagged) and
// a font block when the own-font flag is set. A record the stream cannot hold raises
// Stream::EStreamError. Everything runs in the GUI thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/elements/Element.h"

namespace OBtnGroup {

constexpr int32_t kFixButtonType = 19;
constexpr int32_t kCheckListType = 20;
constexpr int32_t kRadioListType = 21;

enum class TGroupKind : uint8_t { Fix, Check, Radio };

// Switch modes: which mouse button presses an item.
constexpr uint8_t smLeft = 0;
constexpr uint8_t smRight = 1;
constexpr uint8_t smEither = 2;
constexpr uint8_t smTagOnly = 3;  // type 20: the boxes only follow the tag

// Item events.
constexpr uint8_t evItemOn = 0;
constexpr uint8_t evItemOff = 1;

constexpr int32_t kMaxCaption = 100;

#pragma pack(push, 1)
struct TFixButtonParamsRecord {
    uint32_t LockSlot;
    uint32_t ItemsSlot;
    uint8_t SwitchMode;
    uint8_t Unused1[3];
    uint8_t PicturePresent;
    uint8_t Unused2[3];
    uint32_t PictureSlot;
    uint8_t Stretch;
    uint8_t Transparent;
    uint8_t Unused3[2];
    uint8_t OwnFont;
    uint8_t Unused4[3];
    uint32_t FontSlot;
    int32_t CaptionOffColor;
    int32_t CaptionOnColor;
    uint8_t Unused5[4];
    int32_t ShadowColor;
    int32_t ShadowSize;
    uint8_t Unused6[20];
    uint8_t Vertical;
    uint8_t AllOff;
    uint8_t WordWrap;
    uint8_t NoCaptions;
    uint8_t Framed;
    uint8_t Unused7[23];
};
static_assert(sizeof(TFixButtonParamsRecord) == 100);
static_assert(offsetof(TFixButtonParamsRecord, PicturePresent) == 12);
static_assert(offsetof(TFixButtonParamsRecord, Stretch) == 20);
static_assert(offsetof(TFixButtonParamsRecord, OwnFont) == 24);
static_assert(offsetof(TFixButtonParamsRecord, CaptionOffColor) == 32);
static_assert(offsetof(TFixButtonParamsRecord, ShadowColor) == 44);
static_assert(offsetof(TFixButtonParamsRecord, Vertical) == 72);
static_assert(offsetof(TFixButtonParamsRecord, Framed) == 76);

struct TListViewParamsRecord {
    uint32_t LockSlot;
    uint32_t ItemsSlot;
    uint8_t SwitchMode;
    uint8_t Vertical;
    uint8_t NoCaptions;
    uint8_t Unused1;
    uint8_t OwnFont;
    uint8_t Unused2[3];
    uint32_t FontSlot;
    int32_t CaptionOffColor;
    int32_t CaptionOnColor;
    uint8_t Unused3[4];
    int32_t ShadowColor;
    int32_t ShadowSize;
    uint8_t Unused4[124];
    uint8_t TransparentBackground;
    uint8_t Unused5[3];
    int32_t BackgroundColor;
    uint8_t BorderType;
    uint8_t Unused6[3];
    int32_t BorderWidth;
    int32_t BorderSpace;
    int32_t BorderColor;
    uint32_t PictureSlot;
    uint8_t PictureTransparent;
    uint8_t Unused7[3];
    int32_t PictureSpace;
    uint8_t Unused8[16];
};
static_assert(sizeof(TListViewParamsRecord) == 216);
static_assert(offsetof(TListViewParamsRecord, FontSlot) == 16);
static_assert(offsetof(TListViewParamsRecord, ShadowSize) == 36);
static_assert(offsetof(TListViewParamsRecord, TransparentBackground) == 164);
static_assert(offsetof(TListViewParamsRecord, BackgroundColor) == 168);
static_assert(offsetof(TListViewParamsRecord, BorderType) == 172);
static_assert(offsetof(TListViewParamsRecord, BorderWidth) == 176);
static_assert(offsetof(TListViewParamsRecord, PictureSlot) == 188);
static_assert(offsetof(TListViewParamsRecord, PictureSpace) == 196);

struct TItemRect {
    int32_t Left, Top, Right, Bottom;
};

struct TButtonItemRecord {
    TItemRect Rect;
    uint8_t Caption[101];
    uint8_t State;
    uint8_t Unused1[2];
    uint8_t Gradient;
    uint8_t Direction;
    uint8_t Unused2[2];
    int32_t FaceOff;
    int32_t FaceOn;
    uint8_t Unused3[4];
    int32_t GradientOff;
    int32_t GradientOn;
    uint8_t Unused4[4];
    uint32_t ActionsSlot;
};
static_assert(sizeof(TButtonItemRecord) == 152);
static_assert(offsetof(TButtonItemRecord, State) == 117);
static_assert(offsetof(TButtonItemRecord, Gradient) == 120);
static_assert(offsetof(TButtonItemRecord, FaceOff) == 124);
static_assert(offsetof(TButtonItemRecord, GradientOff) == 136);
static_assert(offsetof(TButtonItemRecord, ActionsSlot) == 148);

struct TChkBtnItemRecord {
    TItemRect Rect;
    uint8_t Caption[101];
    uint8_t Unused1[3];
    int32_t Bit;
    uint8_t State;
    uint8_t Unused2[3];
    uint32_t ActionsSlot;
};
static_assert(sizeof(TChkBtnItemRecord) == 132);
static_assert(offsetof(TChkBtnItemRecord, Bit) == 120);
static_assert(offsetof(TChkBtnItemRecord, State) == 124);
static_assert(offsetof(TChkBtnItemRecord, ActionsSlot) == 128);

struct TRadioBtnItemRecord {
    TItemRect Rect;
    uint8_t Caption[101];
    uint8_t State;
    uint8_t Unused1[2];
    uint32_t ActionsSlot;
};
static_assert(sizeof(TRadioBtnItemRecord) == 124);
static_assert(offsetof(TRadioBtnItemRecord, State) == 117);
static_assert(offsetof(TRadioBtnItemRecord, ActionsSlot) == 120);
#pragma pack(pop)

// The bytes of one item in the stream, by kind.
size_t ItemRecordSize(TGroupKind kind);

// One item; rectangles are relative to the element's top-left corner.
struct TGroupItem {
    Canvas::TRect Rect{};
    std::string Caption;  // UTF-8, at most 100 characters
    uint8_t State = 0;    // 1 on (latched, checked, selected)
    int32_t Bit = 1;      // type 20: the bit it serves, 1..32
    // Type 19 faces.
    uint8_t Gradient = 0;
    uint8_t Direction = 0;
    int32_t FaceOff = 0x000080;
    int32_t FaceOn = 0x0000FF;
    int32_t GradientOff = 0;
    int32_t GradientOn = 0;
    std::unique_ptr<ActnData::TActionsList> Actions;

    bool On() const { return State != 0; }
    // Runs one of the item's events at the action-target window.
    void Run(uint8_t event) const;
};

class TGroupItems {
public:
    explicit TGroupItems(TGroupKind kind) : FKind(kind) {}

    TGroupKind Kind() const { return FKind; }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TGroupItem& Item(int32_t index) { return *FItems[static_cast<size_t>(index)]; }
    const TGroupItem& Item(int32_t index) const { return *FItems[static_cast<size_t>(index)]; }
    bool Vertical() const { return FVertical; }
    const Canvas::TRect& Bounds() const { return FBounds; }

    void SetBounds(bool vertical, const Canvas::TRect& elementRect);
    void Layout();
    // At least one item remains; new items are made by InitItem with their index.
    void SetCount(int32_t n);
    void InitItem(int32_t index, TGroupItem& item) const;
    void Delete(int32_t index);
    void Clear() { FItems.clear(); }

    // The first item whose rectangle holds the point (edges included) is pressed,
    // toggled or selected; False when none holds it.
    bool ClickAt(const Canvas::TPoint& p, bool run, bool allOff);
    // The 0-based index of the first item holding the point (type 21: its 1-based number);
    // -1 when none.
    int32_t IndexAt(const Canvas::TPoint& p) const;
    int32_t GetValue() const;
    // The items from a tag value; no action runs.
    void SetValue(int64_t value);
    void Press(bool allOff, int32_t index, bool run);
    void Toggle(int32_t index, bool run);
    void Select(int32_t number, bool run);

    // Appends copies of all items, each with its own action table; types 20 and 21 also
    // hand over the rectangle and the layout.
    void CopyTo(TGroupItems& other) const;

    bool SaveToStream(Stream::TStream* stream) const;
    // Replaces the items; raises Stream::EStreamError for a list the stream cannot hold.
    void LoadFromStream(Stream::TStream* stream);

private:
    TGroupKind FKind;
    std::vector<std::unique_ptr<TGroupItem>> FItems;
    Canvas::TRect FBounds{};
    bool FVertical = false;
};

// The meaningful fields of both parameter blocks; each type stores its own block.
struct TGroupParams {
    uint8_t SwitchMode = smLeft;
    bool Vertical = false;
    bool NoCaptions = false;
    bool OwnFont = false;
    int32_t CaptionOffColor = 0;
    int32_t CaptionOnColor = 0;
    int32_t ShadowColor = 0;
    int32_t ShadowSize = 0;
    // Type 19.
    bool PicturePresent = false;
    bool Stretch = false;
    bool Transparent = false;
    bool AllOff = true;
    bool WordWrap = true;
    bool Framed = true;
    // Types 20 and 21.
    bool TransparentBackground = false;
    int32_t BackgroundColor = 0xC0C0C0;
    uint8_t BorderType = 2;
    int32_t BorderWidth = 1;
    int32_t BorderSpace = 2;
    int32_t BorderColor = 0;
    bool PictureTransparent = false;
    int32_t PictureSpace = 0;
};

// A parameter block with its objects: what the element owns and a dialog copies deeply.
struct TGroupBlock {
    explicit TGroupBlock(TGroupKind kind) : Items(kind) {}
    TGroupParams Params;
    TGroupItems Items;
    std::unique_ptr<CondCtrl::TConditionsDecoder> Lock = std::make_unique<CondCtrl::TConditionsDecoder>();
    Bitmap::TBitmap Picture;  // type 19: the background strip; 20, 21: the picture set
    Canvas::TFont Font;

    // This block becomes a deep copy of the other (own items, actions, condition, picture).
    void CopyFrom(const TGroupBlock& other);
};

// The built-in picture sets "CHECKBTNS" and "RADIOBTNS": three frames side by side
// (item on, item off, element locked).
Bitmap::TBitmap BuiltInPictureSet(TGroupKind kind);

// Frame index of a strip of count frames as a new bitmap; an empty one when the index is
// not below the count or there is no strip.
Bitmap::TBitmap ExtractFrame(const Bitmap::TBitmap& strip, int32_t count, int32_t index);

// Where the groups learn the mouse position in the panel's coordinates; the default asks
// the platform for the screen position and maps it into the owner window.
using TCursorSource = std::function<Canvas::TPoint(QWidget* owner)>;
void SetCursorSource(TCursorSource source);

class TButtonGroup : public Element::TElement {
public:
    TButtonGroup(QWidget* owner, const Element::TElementCreateInfo& info, TGroupKind kind);
    TButtonGroup(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                 const Element::TPoint& a, const Element::TPoint& b, TGroupKind kind);

    bool SetSuspended(bool suspended) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    int32_t GetCursorKind() override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    void EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void Recalculate() override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    bool RunMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    bool RunRightMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;

    // The first tag's value applied to the items (hidden below 0).
    void ApplyTagValue();
    // The picture from the kept scheme stream, and its release while hidden.
    void ReloadPicture();
    void ReleasePicture();

    TGroupKind Kind() const { return FKind; }
    TGroupBlock& Block() { return FBlock; }
    TGroupParams& Params() { return FBlock.Params; }
    TGroupItems& Items() { return FBlock.Items; }
    int64_t PicturePosition() const { return FPicturePosition; }

private:
    void Construct(int32_t count);
    bool AcceptsButton(Element::TMouseButton button) const;
    void WriteValue();
    void DrawFixItem(Canvas::TCanvas& canvas, const TGroupItem& item);
    void DrawListItem(Canvas::TCanvas& canvas, const TGroupItem& item);
    void DrawListBorder(Canvas::TCanvas& canvas, int32_t w, int32_t h);
    void SaveBlock(Stream::TStream* stream) const;
    void LoadBlock(Stream::TStream* stream);
    void ReadPicture(Stream::TStream* stream);

    TGroupKind FKind;
    TGroupBlock FBlock;
    int64_t FPicturePosition = -1;
};

class TFixButton : public TButtonGroup {
public:
    TFixButton(QWidget* owner, const Element::TElementCreateInfo& info) : TButtonGroup(owner, info, TGroupKind::Fix) {}
    TFixButton(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
               const Element::TPoint& a, const Element::TPoint& b)
        : TButtonGroup(owner, info, r, a, b, TGroupKind::Fix)
    {
    }
};

class TCheckListView : public TButtonGroup {
public:
    TCheckListView(QWidget* owner, const Element::TElementCreateInfo& info)
        : TButtonGroup(owner, info, TGroupKind::Check)
    {
    }
    TCheckListView(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                   const Element::TPoint& a, const Element::TPoint& b)
        : TButtonGroup(owner, info, r, a, b, TGroupKind::Check)
    {
    }
};

class TRadioListView : public TButtonGroup {
public:
    TRadioListView(QWidget* owner, const Element::TElementCreateInfo& info)
        : TButtonGroup(owner, info, TGroupKind::Radio)
    {
    }
    TRadioListView(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                   const Element::TPoint& a, const Element::TPoint& b)
        : TButtonGroup(owner, info, r, a, b, TGroupKind::Radio)
    {
    }
};

}  // namespace OBtnGroup
