#include "scheme/frame/elements/Element.h"

#include <algorithm>
#include <cstring>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/win/WidgetWindow.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/dialogs/ActSetup.h"
#include "scheme/frame/model/ExtServices.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/frame/model/Streamer.h"

namespace Element {

namespace {

int32_t gDefaultElementColor1 = 0;
uint8_t gBlinkPhase = 0;

// What remains to be read; a count that claims more is a damaged record.
int64_t Remaining(Stream::TStream* stream)
{
    return std::max<int64_t>(0, stream->Size() - stream->Position());
}

int32_t ReadCount(Stream::TStream* stream, int32_t itemSize, const char* what)
{
    int32_t n = 0;
    stream->ReadBuffer(&n, 4);
    if (n < 0 || static_cast<int64_t>(n) * itemSize > Remaining(stream))
        throw Stream::EReadError(std::string("damaged element record: ") + what + " count " + std::to_string(n));
    return n;
}

bool IsBlinkingForValue(uint8_t kind)
{
    return kind == dkHiddenBlinking || kind == dkBlinking || kind == dkTransparentBlinking ||
           kind == dkTransparentHidden;
}

}  // namespace

int32_t DefaultElementColor1()
{
    return gDefaultElementColor1;
}

void SetDefaultElementColor1(int32_t color)
{
    gDefaultElementColor1 = color;
}

Win::HWND MainFormWindow()
{
    return ExtServices::HostWindow();
}

int32_t ClickEvent(TMouseButton button, TShiftState shift)
{
    const TShiftState keys = shift & (ssShift | ssCtrl | ssAlt);
    const bool left = button == TMouseButton::mbLeft;
    if (button == TMouseButton::mbMiddle)
        return -1;
    if (keys == 0)
        return left ? evLeftClick : evRightClick;
    if (keys == ssCtrl)
        return left ? evLeftCtrl : evRightCtrl;
    if (keys == (ssShift | ssCtrl))
        return left ? evLeftShiftCtrl : evRightShiftCtrl;
    return -1;
}

// ---- TBaseElement -----------------------------------------------------------------------

TBaseElement::TBaseElement(QWidget* owner, const TElementCreateInfo& info)
    : FColor1(gDefaultElementColor1), FOwner(owner), FInfo(info), FDesign(info.Design)
{
    FTags.SetMaxCount(1);
}

TBaseElement::TBaseElement(QWidget* owner, const TElementCreateInfo& info, const TRect& r, const TPoint& a,
                           const TPoint& b)
    : TBaseElement(owner, info)
{
    FPoints.AddPoint(a.X, a.Y);
    FPoints.AddPoint(b.X, b.Y);
    FBounds = r;
    FDesign = 1;
}

TBaseElement::~TBaseElement() = default;

Win::HWND TBaseElement::OwnerWindow() const
{
    return WidgetWindow::HandleOf(FOwner);
}

uint8_t TBaseElement::GlobalBlinkPhase()
{
    return gBlinkPhase;
}

void TBaseElement::SetGlobalBlinkPhase(uint8_t phase)
{
    gBlinkPhase = phase;
}

void TBaseElement::SetName(const std::string& name)
{
    std::string bytes = Cp1251::FromUtf8(name);
    if (bytes.size() > 255)
        bytes.resize(255);
    FName = Cp1251::ToUtf8(bytes);
}

void TBaseElement::StartBlinking()
{
    if (FTimerList)
        FTimerList->AddNumber(FTimerIndex);
}

void TBaseElement::StopBlinking()
{
    if (FTimerList)
        FTimerList->RemoveNumber(FTimerIndex);
}

void TBaseElement::Notify(Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam)
{
    if (FInfo.NotifyWindow != 0)
        Win::SendMessage(FInfo.NotifyWindow, msg, wParam, lParam);
}

ColorIndex::TActivePoint& TBaseElement::EnsurePoint(int32_t i)
{
    while (FPoints.Count <= i)
        FPoints.AddPoint(0, 0);
    return *FPoints.Point(i);
}

void TBaseElement::RebuildBoundsFromPoints()
{
    const ColorIndex::TActivePoint& a = EnsurePoint(0);
    const ColorIndex::TActivePoint& b = EnsurePoint(1);
    FBounds = GraphMat::RectFromPoints(TPoint{a.X, a.Y}, TPoint{b.X, b.Y});
}

bool TBaseElement::GetEditorFlag() const
{
    return true;
}

int32_t TBaseElement::HitTest(const TPoint& p)
{
    if (FPoints.Count >= 2) {
        const ColorIndex::TActivePoint* a = FPoints.Point(0);
        const ColorIndex::TActivePoint* b = FPoints.Point(1);
        if (GraphMat::PointInRect(p, GetGripRect(TPoint{a->X, a->Y}, true)) ||
            GraphMat::PointInRect(p, GetGripRect(TPoint{b->X, b->Y}, false)))
            return 3;
    }
    if (!ContainsPoint(p))
        return 0;
    return FInfo.Grabbed ? 2 : 1;
}

bool TBaseElement::CanSuspend() const
{
    return true;
}

bool TBaseElement::SetSuspended(bool suspended)
{
    FSuspended = suspended ? 1 : 0;
    return true;
}

void TBaseElement::ReleaseSnapshot() {}

void TBaseElement::AddTagFromInfo(const CoreRecords::TVariableInfo& info)
{
    FTags.AddByInfo(info);
}

bool TBaseElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    if (FSuspended)
        return false;
    VarBase::TVarEntry* tag = nullptr;
    for (int32_t i = 0; i < FTags.GetCount() && !tag; ++i)
        if (FTags.Item(i)->Id == entry.Id)
            tag = FTags.Item(i);
    if (!tag)
        return false;
    const float previous = tag->Value;
    tag->Value = entry.Value;
    tag->Time = entry.Time;
    tag->Date = entry.Date;
    FState = GetDisplayState();
    if (IsBlinkingForValue(FState.Kind))
        StartBlinking();
    else
        StopBlinking();
    return entry.Value != previous;
}

bool TBaseElement::PollTags(bool force)
{
    if (FSuspended)
        return false;
    bool result = false;
    for (int32_t i = 0; i < FTags.GetCount(); ++i) {
        VarBase::TVarEntry* tag = FTags.Item(i);
        if (tag->Id < 0)
            continue;
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        if (CNGetVariableValue(tag->Id, &value, &stamp) != 0)
            continue;
        if (value != tag->Value || force) {
            const DateTime::TTimeStamp now = NowStamp();
            const CoreRecords::TTagValueEntry entry{tag->Id, value, tag->Value, now.Time, now.Date};
            result = TagValueChanged(entry);
        }
    }
    return result;
}

void TBaseElement::DeleteTag(int32_t index)
{
    FTags.DeleteVar(index);
}

DateTime::TTimeStamp TBaseElement::NowStamp() const
{
    return DateTime::DateTimeToTimeStamp(Clock().LocalTime());
}

void TBaseElement::SetSelected(bool selected)
{
    FSelected = selected ? 1 : 0;
}

void TBaseElement::SetMultiSelected(bool selected)
{
    FMultiSelected = selected ? 1 : 0;
}

void TBaseElement::SetNumber(int32_t number)
{
    FInfo.Number = number;
    if (FState.Kind == dkHiddenBlinking || FState.Kind == dkBlinking)
        StartBlinking();
    else
        StopBlinking();
}

int32_t TBaseElement::GetCursorKind()
{
    return FDesign ? ckDesign : ckArrow;
}

void TBaseElement::MoveTo(const TPoint& p, bool)
{
    const int32_t w = FBounds.Right - FBounds.Left;
    const int32_t h = FBounds.Bottom - FBounds.Top;
    ColorIndex::TActivePoint& a = EnsurePoint(0);
    a = {p.X, p.Y};
    ColorIndex::TActivePoint& b = EnsurePoint(1);
    b = {p.X + w, p.Y + h};
    RebuildBoundsFromPoints();
    Recalculate();
}

void TBaseElement::MoveBy(int32_t dx, int32_t dy)
{
    MoveTo(TPoint{FBounds.Left + dx, FBounds.Top + dy}, false);
}

bool TBaseElement::GetBounds(TRect& r) const
{
    r = FBounds;
    return true;
}

void TBaseElement::SetBounds(const TRect& r)
{
    EnsurePoint(0) = {r.Left, r.Top};
    EnsurePoint(1) = {r.Right, r.Bottom};
    RebuildBoundsFromPoints();
    Recalculate();
}

void TBaseElement::Draw(Canvas::TCanvas&, bool)
{
    FState = GetDisplayState();
}

TElementDisplayState TBaseElement::GetDisplayState()
{
    TElementDisplayState state = GetDefaultState();
    if (FTags.GetCount() == 0)
        return state;
    const float value = FTags.Item(0)->Value;
    if (FUseGlobalTable)
        ColorIndex::DefaultColorLookup(value, state);  // red when no row matches
    else
        FColorTable.Lookup(value, state);
    return state;
}

TElementDisplayState TBaseElement::GetDefaultState()
{
    return TElementDisplayState{FColor1, FColor2, dkNormal, 0};
}

bool TBaseElement::EditProperties(QWidget*)
{
    const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText(kInfoCaption));
    const std::string text = Cp1251::FromUtf8(HBremsolt::TranslateText(kNoPropertiesText));
    InfoMessage(MainFormWindow(), caption.c_str(), text.c_str(), 0);
    return false;
}

bool TBaseElement::ContainsPoint(const TPoint& p) const
{
    return GraphMat::PointInRect(p, FBounds);
}

void TBaseElement::EditorMouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y)
{
    if (button == TMouseButton::mbRight)
        return;
    const TPoint p{x, y};
    uint8_t mode = dmNone;
    if (FPoints.Count >= 2 && GraphMat::PointInRect(p, GetGripRect({FPoints.Point(0)->X, FPoints.Point(0)->Y}, true)))
        mode = dmPoint0;
    else if (FPoints.Count >= 2 &&
             GraphMat::PointInRect(p, GetGripRect({FPoints.Point(1)->X, FPoints.Point(1)->Y}, false)))
        mode = dmPoint1;
    else if (ContainsPoint(p)) {
        mode = dmWhole;
        FLastDrag = p;
    } else
        return;
    FDragMode = mode;
    FInfo.Grabbed = 1;
    FMoved = 0;
    FSamePointNoticeSent = false;
    Notify(WM_ELEMENTNOTIFY, enGrabbed, FInfo.Number);
}

void TBaseElement::EditorMouseMove(TShiftState, int32_t x, int32_t y)
{
    if (FDragMode == dmNone)
        return;
    const TPoint p{x, y};
    if (FDragMode == dmWhole && p == FLastDrag) {
        // The editor learns that a press did not move anything yet; it is told once.
        if (!FMoved && !FSamePointNoticeSent) {
            FSamePointNoticeSent = true;
            Notify(WM_ELEMENTQUERY, eqNothingChanged, 0);
        }
        return;
    }
    Notify(WM_ELEMENTQUERY, eqAboutToChange, FInfo.Number);
    if (FDragMode == dmPoint0)
        EnsurePoint(0) = {x, y};
    else if (FDragMode == dmPoint1)
        EnsurePoint(1) = {x, y};
    else {
        const int32_t dx = x - FLastDrag.X;
        const int32_t dy = y - FLastDrag.Y;
        for (int32_t i = 0; i < 2; ++i) {
            ColorIndex::TActivePoint& pt = EnsurePoint(i);
            pt.X += dx;
            pt.Y += dy;
        }
        FLastDrag = p;
        FMoved = 1;
    }
    RebuildBoundsFromPoints();
    Recalculate();
    Notify(WM_ELEMENTNOTIFY, enMoved, FInfo.Number);
}

void TBaseElement::EditorMouseUp(TMouseButton, TShiftState, int32_t, int32_t)
{
    if (FDragMode != dmNone) {
        SetBounds(FBounds);
        Recalculate();
    }
    FDragMode = dmNone;
    FInfo.Grabbed = 0;
    FMoved = 0;
    Notify(WM_ELEMENTNOTIFY, enReleased, FInfo.Number);
}

void TBaseElement::EditorDblClick()
{
    Notify(WM_ELEMENTQUERY, eqEditProperties, FInfo.Number);
    if (!EditProperties(FOwner))
        Notify(WM_ELEMENTQUERY, eqNothingChanged, -1);
}

void TBaseElement::EraseBackground(Canvas::TCanvas& canvas)
{
    if (!FInfo.Background)
        return;
    const TRect kept = FBounds;
    AdjustEraseRect();
    TRect r = FBounds;
    FBounds = kept;
    r.Left = std::max(0, r.Left);
    r.Top = std::max(0, r.Top);
    canvas.CopyRect(r, FInfo.Background->Image(), r);
}

std::unique_ptr<Bitmap::TBitmap> TBaseElement::SnapshotBackground()
{
    if (!FInfo.Background)
        return nullptr;
    const int32_t w = FBounds.Right - FBounds.Left + 1;
    const int32_t h = FBounds.Bottom - FBounds.Top + 1;
    auto snapshot = std::make_unique<Bitmap::TBitmap>(std::max(1, w), std::max(1, h));
    snapshot->Canvas().CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(),
                                Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Right + 1, FBounds.Bottom + 1));
    return snapshot;
}

void TBaseElement::Recalculate() {}

bool TBaseElement::IsContainer() const
{
    return false;
}

bool TBaseElement::EditorKeyDown(int32_t, TShiftState)
{
    return false;
}

TRect TBaseElement::GetGripRect(const TPoint& p, bool below) const
{
    return below ? Canvas::Rect(p.X, p.Y, p.X + 8, p.Y + 8) : Canvas::Rect(p.X - 8, p.Y - 8, p.X, p.Y);
}

void TBaseElement::DrawGrips(Canvas::TCanvas& canvas, bool selected)
{
    if (FPoints.Count < 2)
        return;
    if (FMultiSelected) {
        DrawGroupGrips(canvas);
        return;
    }
    canvas.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    canvas.Brush.Color = selected ? 0x0000FF : Canvas::clWhite;
    canvas.Rectangle(GetGripRect({FPoints.Point(0)->X, FPoints.Point(0)->Y}, true));
    canvas.Brush.Color = selected ? 0x00FF00 : Canvas::clWhite;
    canvas.Rectangle(GetGripRect({FPoints.Point(1)->X, FPoints.Point(1)->Y}, false));
}

void TBaseElement::DrawGroupGrips(Canvas::TCanvas& canvas)
{
    if (FPoints.Count < 2)
        return;
    canvas.Pen = Canvas::TPen{Canvas::clWhite, 1, Canvas::TPenStyle::Solid};
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    canvas.Brush.Color = 0xFF0000;
    canvas.Rectangle(GetGripRect({FPoints.Point(0)->X, FPoints.Point(0)->Y}, true));
    canvas.Rectangle(GetGripRect({FPoints.Point(1)->X, FPoints.Point(1)->Y}, false));
}

bool TBaseElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    TCommonRecordHead head;
    std::memset(&head, 0, sizeof head);
    head.Left = FBounds.Left;
    head.Top = FBounds.Top;
    head.Right = FBounds.Right;
    head.Bottom = FBounds.Bottom;
    FixedText::WriteShort(head.Name, FName);
    head.Color1 = FColor1;
    head.Color2 = FColor2;
    head.UseGlobalTable = FUseGlobalTable ? 1 : 0;
    stream->WriteBuffer(&head, sizeof head);
    if (!FColorTable.SaveToStream(stream) || !FTags.SaveToStream(stream))
        return false;
    const int32_t m = FPoints.Count;
    stream->WriteBuffer(&m, 4);
    for (int32_t i = 0; i < m; ++i)
        stream->WriteBuffer(FPoints.Point(i), sizeof(ColorIndex::TActivePoint));
    return true;
}

bool TBaseElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    FTags.FreeAll();
    TCommonRecordHead head;
    stream->ReadBuffer(&head, sizeof head);
    FBounds = Canvas::Rect(head.Left, head.Top, head.Right, head.Bottom);
    FName = FixedText::ReadShort(head.Name);
    FColor1 = head.Color1;
    FColor2 = head.Color2;
    FUseGlobalTable = head.UseGlobalTable != 0;

    // A reloaded element takes the stored table, not the stored one after its old rows.
    FColorTable.FreeAll();
    const int32_t n = ReadCount(stream, sizeof(ColorIndex::TColorIndexEntry), "colour table");
    for (int32_t i = 0; i < n; ++i) {
        ColorIndex::TColorIndexEntry entry;
        stream->ReadBuffer(&entry, sizeof entry);
        FColorTable.AddEntry(entry);
    }
    if (!FTags.LoadFromStream(stream))
        throw Stream::EReadError("damaged element record: tag names");

    FPoints.FreeAll();
    const int32_t m = ReadCount(stream, sizeof(ColorIndex::TActivePoint), "point");
    for (int32_t i = 0; i < m; ++i) {
        ColorIndex::TActivePoint p;
        stream->ReadBuffer(&p, sizeof p);
        FPoints.AddPoint(p.X, p.Y);
    }
    FState = GetDisplayState();
    return true;
}

void TBaseElement::LoadAndPlace(Stream::TStream* stream)
{
    try {
        LoadFromStream(stream);
        SetBounds(TRect(FBounds));
    } catch (...) {
    }
}

bool TBaseElement::TimerTick()
{
    FState = GetDisplayState();
    if (FState.Kind == dkNormal || FState.Kind == dkHidden)
        return false;
    FBlinkPhase = gBlinkPhase;
    return true;
}

void TBaseElement::AdjustEraseRect() {}

void TBaseElement::AttachTimerList(TimerLst::TTimerList* list, int32_t index)
{
    FTimerList = list;
    FTimerIndex = index;
    FState = GetDisplayState();
    if (FState.Kind == dkBlinking)
        StartBlinking();
}

// ---- TElement ---------------------------------------------------------------------------

TElement::TElement(QWidget* owner, const TElementCreateInfo& info) : TBaseElement(owner, info)
{
    CreateActions();
}

TElement::TElement(QWidget* owner, const TElementCreateInfo& info, const TRect& r, const TPoint& a, const TPoint& b)
    : TBaseElement(owner, info, r, a, b)
{
    CreateActions();
}

TElement::~TElement() = default;

void TElement::CreateActions()
{
    FActions = std::make_unique<ActnData::TActionsList>();
    for (uint8_t event = evRightClick; event <= evLeftShiftCtrl; ++event)
        FActions->AddEvent(event);
    FLock = std::make_unique<CondCtrl::TConditionsDecoder>();
    FLock->SetDefaultRetValue(false);
}

int32_t TElement::GetCursorKind()
{
    if (FActions->HasEnabledActions() && !FDesign) {
        if (!FLock)
            return ckClickable;
        // A lock over tags is judged on their current values.
        FLock->Variables().FreeAll();
        return FLock->Result() ? ckArrow : ckClickable;
    }
    return TBaseElement::GetCursorKind();
}

bool TElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TBaseElement::SaveToStream(stream))
        return false;
    return FActions->SaveToStream(stream) && FLock->SaveToStream(stream);
}

bool TElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    TBaseElement::LoadFromStream(stream);
    // The type's block follows at a position only a whole table and condition give.
    if (!FActions->LoadFromStream(stream))
        throw Stream::EReadError("damaged element record: action table");
    if (!FLock->LoadFromStream(stream))
        throw Stream::EReadError("damaged element record: lock condition");
    return true;
}

bool TElement::NeedsConditionTags() const
{
    return false;
}

bool TElement::EditActions(QWidget* owner)
{
    return ActSetup::ExecuteEventsDialog(owner, FActions.get(), FLock.get());
}

bool TElement::RunMouseDown(TMouseButton, TShiftState, int32_t, int32_t)
{
    return false;
}

bool TElement::RunRightMouseDown(TMouseButton, TShiftState, int32_t, int32_t)
{
    return false;
}

bool TElement::RunMouseUp(TMouseButton, TShiftState shift, int32_t, int32_t)
{
    if (FState.Kind == dkHidden)
        return false;
    const Win::HWND window = MainFormWindow();
    if (FActions->RunEvent(window, evButtonPress))
        return true;
    const int32_t event = ClickEvent(TMouseButton::mbLeft, shift);
    if (event < 0)
        return false;
    return FActions->RunEvent(window, static_cast<uint8_t>(event));
}

bool TElement::RunRightMouseUp(TMouseButton, TShiftState shift, int32_t, int32_t)
{
    if (FState.Kind == dkHidden)
        return false;
    const int32_t event = ClickEvent(TMouseButton::mbRight, shift);
    if (event < 0)
        return true;
    return FActions->RunEvent(MainFormWindow(), static_cast<uint8_t>(event));
}

bool TElement::RunMouseMove(TShiftState, int32_t, int32_t)
{
    return false;
}

void TElement::RenameTagPrefix(const VarBase::TRenamePrefixInfo& info)
{
    FTags.RenamePrefix(info);
}

void DrawCornerGrips(Canvas::TCanvas& canvas, int32_t w, int32_t h, bool selected, bool group)
{
    canvas.Pen = Canvas::TPen{group ? Canvas::clWhite : Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
    canvas.Brush = Canvas::TBrush{group      ? Canvas::clBlue
                                  : selected ? Canvas::clRed
                                             : Canvas::clWhite,
                                  Canvas::TBrushStyle::Solid};
    canvas.Rectangle(0, 0, 8, 8);
    if (!group)
        canvas.Brush.Color = selected ? Canvas::clLime : Canvas::clWhite;
    canvas.Rectangle(std::max(0, w - 8), std::max(0, h - 8), w, h);
}

}  // namespace Element
