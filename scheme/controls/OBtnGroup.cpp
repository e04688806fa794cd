#include "scheme/controls/OBtnGroup.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/CNApi.h"
#include "kit/painters/GradientPaint.h"
#include "platform/canvas/Frames.h"
#include "platform/format/NumFmt.h"
#include "platform/text/FixedText.h"
#include "scheme/controls/ControlKit.h"
#include "scheme/controls/PBtnGroup.h"
#include "scheme/frame/model/Streamer.h"

namespace OBtnGroup {

namespace {

TCursorSource& CursorSource()
{
    static TCursorSource source;
    return source;
}

Canvas::TPoint CursorInPanel(QWidget* owner)
{
    if (CursorSource())
        return CursorSource()(owner);
    QPoint p = QCursor::pos();
    if (owner)
        p = owner->mapFromGlobal(p);
    return {p.x(), p.y()};
}

bool Inside(const Canvas::TRect& r, const Canvas::TPoint& p)
{
    return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

std::string NewCaption(TGroupKind kind, int32_t index)
{
    const char* prefix = kind == TGroupKind::Fix     ? "Новая кнопка "
                         : kind == TGroupKind::Check ? "Бит номер "
                                                     : "Элемент номер ";
    return prefix + std::to_string(index);
}

// Raised and sunken 3D rings of the list borders in system colours.
Canvas::TColor Highlight()
{
    return Canvas::ColorToRGB(Canvas::clBtnHighlight);
}
Canvas::TColor Shadow()
{
    return Canvas::ColorToRGB(Canvas::clBtnShadow);
}

}  // namespace

size_t ItemRecordSize(TGroupKind kind)
{
    switch (kind) {
    case TGroupKind::Fix:
        return sizeof(TButtonItemRecord);
    case TGroupKind::Check:
        return sizeof(TChkBtnItemRecord);
    case TGroupKind::Radio:
        return sizeof(TRadioBtnItemRecord);
    }
    return 0;
}

void SetCursorSource(TCursorSource source)
{
    CursorSource() = std::move(source);
}

void TGroupItem::Run(uint8_t event) const
{
    if (Actions)
        Actions->RunEvent(ActnData::ActionTarget(), event);
}

// ---- items -------------------------------------------------------------------------------

void TGroupItems::SetBounds(bool vertical, const Canvas::TRect& elementRect)
{
    FVertical = vertical;
    FBounds = elementRect;
    Layout();
}

void TGroupItems::Layout()
{
    const int32_t n = Count();
    if (n == 0)
        return;
    const int32_t w = FBounds.Right - FBounds.Left;
    const int32_t h = FBounds.Bottom - FBounds.Top;
    for (int32_t i = 0; i < n; ++i) {
        Canvas::TRect& r = Item(i).Rect;
        if (!FVertical) {
            r = Canvas::Rect(i * (w / n), 0, i == n - 1 ? w : (i + 1) * (w / n), h);
        } else if (FKind == TGroupKind::Check) {
            // Boxes of equal height; what is left below the last belongs to none.
            r = Canvas::Rect(0, i * (h / n), w, (i + 1) * (h / n));
        } else {
            r = Canvas::Rect(0, i * (h / n), w, i == n - 1 ? h : (i + 1) * (h / n));
        }
    }
}

void TGroupItems::InitItem(int32_t index, TGroupItem& item) const
{
    item = TGroupItem{};
    item.Rect = FBounds;
    item.Caption = NewCaption(FKind, index);
    item.Bit = index + 1;
    item.Actions = std::make_unique<ActnData::TActionsList>();
    item.Actions->AddEvent(evItemOn);
    item.Actions->AddEvent(evItemOff);
}

void TGroupItems::SetCount(int32_t n)
{
    n = std::max(1, n);
    while (Count() > n)
        FItems.pop_back();
    while (Count() < n) {
        auto item = std::make_unique<TGroupItem>();
        InitItem(Count(), *item);
        FItems.push_back(std::move(item));
    }
    Layout();
}

void TGroupItems::Delete(int32_t index)
{
    if (index >= 0 && index < Count() && Count() > 1) {
        FItems.erase(FItems.begin() + index);
        Layout();
    }
}

int32_t TGroupItems::IndexAt(const Canvas::TPoint& p) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Inside(Item(i).Rect, p))
            return FKind == TGroupKind::Radio ? i + 1 : i;
    return -1;
}

bool TGroupItems::ClickAt(const Canvas::TPoint& p, bool run, bool allOff)
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (!Inside(Item(i).Rect, p))
            continue;
        switch (FKind) {
        case TGroupKind::Fix:
            Press(allOff, i, run);
            break;
        case TGroupKind::Check:
            Toggle(i, run);
            break;
        case TGroupKind::Radio:
            Select(i + 1, run);
            break;
        }
        return true;
    }
    return false;
}

int32_t TGroupItems::GetValue() const
{
    if (FKind == TGroupKind::Check) {
        uint32_t mask = 0;
        for (int32_t i = 0; i < Count(); ++i) {
            const TGroupItem& item = Item(i);
            if (item.On() && item.Bit >= 1 && item.Bit <= 32)
                mask |= 1u << (item.Bit - 1);
        }
        return static_cast<int32_t>(mask);
    }
    for (int32_t i = 0; i < Count(); ++i)
        if (Item(i).On())
            return i + 1;
    return 0;
}

void TGroupItems::SetValue(int64_t v)
{
    const int32_t n = Count();
    switch (FKind) {
    case TGroupKind::Fix: {
        const int64_t on = v > 0 ? std::min<int64_t>(v, n) - 1 : -1;
        for (int32_t i = 0; i < n; ++i)
            Item(i).State = i == on ? 1 : 0;
        break;
    }
    case TGroupKind::Check:
        for (int32_t i = 0; i < n; ++i) {
            TGroupItem& item = Item(i);
            if (item.Bit >= 1 && item.Bit <= 32)
                item.State = (static_cast<uint64_t>(v) >> (item.Bit - 1)) & 1 ? 1 : 0;
        }
        break;
    case TGroupKind::Radio:
        for (int32_t i = 0; i < n; ++i)
            Item(i).State = i + 1 == v ? 1 : 0;
        break;
    }
}

void TGroupItems::Press(bool allOff, int32_t index, bool run)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TGroupItem& other = Item(i);
        if (i != index && other.On()) {
            if (run)
                other.Run(evItemOff);
            other.State = 0;
        }
    }
    if (index < 0 || index >= Count())
        return;
    TGroupItem& item = Item(index);
    if (!item.On()) {
        item.State = 1;
        if (run)
            item.Run(evItemOn);
    } else if (allOff) {
        item.State = 0;
        if (run)
            item.Run(evItemOff);
    }
}

void TGroupItems::Toggle(int32_t index, bool run)
{
    if (!run || index < 0 || index >= Count())
        return;
    TGroupItem& item = Item(index);
    item.Run(item.On() ? evItemOff : evItemOn);
    item.State = item.On() ? 0 : 1;
}

void TGroupItems::Select(int32_t number, bool run)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TGroupItem& item = Item(i);
        if (i + 1 != number && item.On()) {
            if (run)
                item.Run(evItemOff);
            item.State = 0;
        }
    }
    if (number >= 1 && number <= Count() && !Item(number - 1).On()) {
        TGroupItem& item = Item(number - 1);
        if (run)
            item.Run(evItemOn);
        item.State = 1;
    }
}

void TGroupItems::CopyTo(TGroupItems& other) const
{
    for (const auto& item : FItems) {
        auto copy = std::make_unique<TGroupItem>();
        copy->Rect = item->Rect;
        copy->Caption = item->Caption;
        copy->State = item->State;
        copy->Bit = item->Bit;
        copy->Gradient = item->Gradient;
        copy->Direction = item->Direction;
        copy->FaceOff = item->FaceOff;
        copy->FaceOn = item->FaceOn;
        copy->GradientOff = item->GradientOff;
        copy->GradientOn = item->GradientOn;
        copy->Actions = std::make_unique<ActnData::TActionsList>();
        if (item->Actions)
            item->Actions->CopyTo(copy->Actions.get());
        other.FItems.push_back(std::move(copy));
    }
    if (FKind != TGroupKind::Fix) {
        other.FBounds = FBounds;
        other.FVertical = FVertical;
    }
}

bool TGroupItems::SaveToStream(Stream::TStream* stream) const
{
    try {
        const int32_t n = Count();
        stream->WriteBuffer(&n, sizeof n);
        for (const auto& item : FItems) {
            const TItemRect r{item->Rect.Left, item->Rect.Top, item->Rect.Right, item->Rect.Bottom};
            if (FKind == TGroupKind::Fix) {
                TButtonItemRecord rec{};
                rec.Rect = r;
                FixedText::WriteShort(rec.Caption, item->Caption);
                rec.State = item->State;
                rec.Gradient = item->Gradient;
                rec.Direction = item->Direction;
                rec.FaceOff = item->FaceOff;
                rec.FaceOn = item->FaceOn;
                rec.GradientOff = item->GradientOff;
                rec.GradientOn = item->GradientOn;
                stream->WriteBuffer(&rec, sizeof rec);
            } else if (FKind == TGroupKind::Check) {
                TChkBtnItemRecord rec{};
                rec.Rect = r;
                FixedText::WriteShort(rec.Caption, item->Caption);
                rec.Bit = item->Bit;
                rec.State = item->State;
                stream->WriteBuffer(&rec, sizeof rec);
            } else {
                TRadioBtnItemRecord rec{};
                rec.Rect = r;
                FixedText::WriteShort(rec.Caption, item->Caption);
                rec.State = item->State;
                stream->WriteBuffer(&rec, sizeof rec);
            }
            if (!item->Actions || !item->Actions->SaveToStream(stream))
                return false;
        }
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

void TGroupItems::LoadFromStream(Stream::TStream* stream)
{
    FItems.clear();
    int32_t n = 0;
    stream->ReadBuffer(&n, sizeof n);
    // Each item is at least its bytes and an empty action table's count.
    const int64_t least = static_cast<int64_t>(ItemRecordSize(FKind)) + 4;
    if (n < 0 || n * least > ControlKit::Remaining(stream))
        throw Stream::EStreamError("button group: the item count exceeds the record");
    for (int32_t i = 0; i < n; ++i) {
        auto item = std::make_unique<TGroupItem>();
        TItemRect r{};
        if (FKind == TGroupKind::Fix) {
            TButtonItemRecord rec{};
            stream->ReadBuffer(&rec, sizeof rec);
            r = rec.Rect;
            item->Caption = FixedText::ReadShort(rec.Caption);
            item->State = rec.State;
            item->Gradient = rec.Gradient;
            item->Direction = rec.Direction;
            item->FaceOff = rec.FaceOff;
            item->FaceOn = rec.FaceOn;
            item->GradientOff = rec.GradientOff;
            item->GradientOn = rec.GradientOn;
        } else if (FKind == TGroupKind::Check) {
            TChkBtnItemRecord rec{};
            stream->ReadBuffer(&rec, sizeof rec);
            r = rec.Rect;
            item->Caption = FixedText::ReadShort(rec.Caption);
            item->Bit = rec.Bit;
            item->State = rec.State;
        } else {
            TRadioBtnItemRecord rec{};
            stream->ReadBuffer(&rec, sizeof rec);
            r = rec.Rect;
            item->Caption = FixedText::ReadShort(rec.Caption);
            item->State = rec.State;
        }
        item->Rect = Canvas::Rect(r.Left, r.Top, r.Right, r.Bottom);
        item->Actions = std::make_unique<ActnData::TActionsList>();
        if (!item->Actions->LoadFromStream(stream))
            throw Stream::EStreamError("button group: an item's action table is damaged");
        FItems.push_back(std::move(item));
    }
}

void TGroupBlock::CopyFrom(const TGroupBlock& other)
{
    Params = other.Params;
    Items.Clear();
    other.Items.CopyTo(Items);
    if (Items.Kind() == TGroupKind::Fix)
        Items.SetBounds(other.Items.Vertical(), other.Items.Bounds());
    Lock = std::make_unique<CondCtrl::TConditionsDecoder>();
    other.Lock->AssignTo(Lock.get());
    Picture = Bitmap::TBitmap();
    if (Items.Kind() != TGroupKind::Fix || other.Params.PicturePresent)
        Picture.Assign(other.Picture);
    if (Items.Kind() == TGroupKind::Fix && !other.Params.PicturePresent)
        Params.PicturePresent = false;
    Font = other.Font;
}

// ---- pictures ----------------------------------------------------------------------------

Bitmap::TBitmap BuiltInPictureSet(TGroupKind kind)
{
    constexpr int32_t side = 13;
    Bitmap::TBitmap strip(side * 3, side);
    Canvas::TCanvas& c = strip.Canvas();
    // Magenta around the marks: the top-left pixel keys it out when drawn transparently.
    c.Brush = Canvas::TBrush{Canvas::clFuchsia, Canvas::TBrushStyle::Solid};
    c.FillRect(Canvas::Rect(0, 0, side * 3, side));
    for (int32_t frame = 0; frame < 3; ++frame) {
        const int32_t x = frame * side;
        const bool on = frame == 0;
        const bool locked = frame == 2;
        const Canvas::TColor face = locked ? Canvas::clSilver : Canvas::clWhite;
        const Canvas::TColor ink = locked ? Canvas::clGray : Canvas::clBlack;
        c.Pen = Canvas::TPen{Canvas::clGray, 1, Canvas::TPenStyle::Solid};
        c.Brush = Canvas::TBrush{face, Canvas::TBrushStyle::Solid};
        if (kind == TGroupKind::Check) {
            c.Rectangle(x, 0, x + side, side);
            if (on || locked) {
                c.Pen = Canvas::TPen{ink, 2, Canvas::TPenStyle::Solid};
                c.MoveTo(x + 3, 6);
                c.LineTo(x + 5, 9);
                c.LineTo(x + 10, 3);
            }
        } else {
            c.Ellipse(x, 0, x + side, side);
            if (on || locked) {
                c.Pen = Canvas::TPen{ink, 1, Canvas::TPenStyle::Solid};
                c.Brush = Canvas::TBrush{ink, Canvas::TBrushStyle::Solid};
                c.Ellipse(x + 4, 4, x + 9, 9);
            }
        }
    }
    return strip;
}

Bitmap::TBitmap ExtractFrame(const Bitmap::TBitmap& strip, int32_t count, int32_t index)
{
    if (strip.Empty() || count <= 0 || index < 0 || index >= count)
        return Bitmap::TBitmap();
    const int32_t w = strip.Width() / count;
    if (w <= 0)
        return Bitmap::TBitmap();
    Bitmap::TBitmap frame(w, strip.Height());
    frame.Canvas().CopyRect(Canvas::Rect(0, 0, w, strip.Height()), strip.Image(),
                            Canvas::Rect(index * w, 0, (index + 1) * w, strip.Height()));
    return frame;
}

// ---- the element -------------------------------------------------------------------------

TButtonGroup::TButtonGroup(QWidget* owner, const Element::TElementCreateInfo& info, TGroupKind kind)
    : TElement(owner, info), FKind(kind), FBlock(kind)
{
    Construct(kind == TGroupKind::Fix ? 2 : kind == TGroupKind::Check ? 8 : 4);
}

TButtonGroup::TButtonGroup(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                           const Element::TPoint& a, const Element::TPoint& b, TGroupKind kind)
    : TElement(owner, info, r, a, b), FKind(kind), FBlock(kind)
{
    Construct(kind == TGroupKind::Fix ? 3 : kind == TGroupKind::Check ? 8 : 4);
}

void TButtonGroup::Construct(int32_t count)
{
    TGroupParams& p = FBlock.Params;
    p = TGroupParams{};
    if (FKind == TGroupKind::Fix) {
        p.CaptionOffColor = 0xFFFFFF;
        p.CaptionOnColor = 0x00FFFF;
        FBlock.Items.SetCount(count);
        FBlock.Items.SetBounds(false, FBounds);
        FBlock.Items.Press(false, 0, false);
    } else {
        p.Vertical = true;
        p.PictureTransparent = FKind == TGroupKind::Radio;
        FBlock.Items.SetCount(count);
        FBlock.Items.SetBounds(true, FBounds);
        FBlock.Picture = BuiltInPictureSet(FKind);
    }
    FBlock.Lock->SetDefaultRetValue(false);
    FBlock.Lock->SetRunTime(false);
}

bool TButtonGroup::AcceptsButton(Element::TMouseButton button) const
{
    switch (FBlock.Params.SwitchMode) {
    case smLeft:
        return button == Element::TMouseButton::mbLeft;
    case smRight:
        return button == Element::TMouseButton::mbRight;
    case smEither:
        return button != Element::TMouseButton::mbMiddle;
    default:
        return false;
    }
}

void TButtonGroup::ApplyTagValue()
{
    if (FTags.GetCount() == 0)
        return;
    const double value = std::nearbyint(static_cast<double>(FTags.Item(0)->Value));
    if (value < 0) {
        FState.Kind = Element::dkHidden;
        return;
    }
    FState.Kind = Element::dkNormal;
    const double top = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
    FBlock.Items.SetValue(static_cast<int64_t>(std::min(value, top)));
}

bool TButtonGroup::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    const bool changed = TElement::TagValueChanged(entry);
    ApplyTagValue();
    return changed;
}

int32_t TButtonGroup::GetCursorKind()
{
    const int32_t k = TElement::GetCursorKind();
    if (Design())
        return k;
    if (FState.Kind == Element::dkHidden)
        return Element::ckArrow;
    FBlock.Lock->Variables().FreeAll();
    if (FBlock.Lock->Result())
        return Element::ckArrow;
    const Canvas::TPoint p = CursorInPanel(FOwner);
    if (FBlock.Items.IndexAt({p.X - FBounds.Left, p.Y - FBounds.Top}) != -1)
        return Element::ckClickable;
    return k;
}

void TButtonGroup::EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (Suspended())
        return;
    if (!Design() && AcceptsButton(button))
        FBlock.Items.ClickAt({x - FBounds.Left, y - FBounds.Top}, true, FBlock.Params.AllOff);
    if (!Design() && FTags.GetCount() > 0 && !(FKind == TGroupKind::Check && FBlock.Params.SwitchMode == smTagOnly))
        WriteValue();
    if (FInfo.Design != 0) {
        TElement::EditorMouseDown(button, shift, x, y);
        FInfo.Grabbed = 1;
    }
}

void TButtonGroup::WriteValue()
{
    const VarBase::TVarEntry* tag = FTags.Item(0);
    // A mask is written as an unsigned number: the box of bit 32 must not turn the value
    // negative, which would hide the group.
    const double value = FKind == TGroupKind::Check
                             ? static_cast<double>(static_cast<uint32_t>(FBlock.Items.GetValue()))
                             : static_cast<double>(FBlock.Items.GetValue());
    if (value == static_cast<double>(tag->Value) || tag->Id < 0)
        return;
    CoreRecords::TTagValueEntry entry{tag->Id, static_cast<float>(value), tag->Value, 0, 0};
    ControlKit::Now(Clock(), entry.Time, entry.Date);
    // A refused write is dropped: the items keep their state until the tag's next value.
    if (CNDataToDataBuffer(entry) == 0 && CNSendBuffer() == 0)
        CNClearDataBuffer();
}

void TButtonGroup::EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (!Suspended() && FInfo.Design != 0) {
        TElement::EditorMouseUp(button, shift, x, y);
        FInfo.Grabbed = 0;
    }
}

bool TButtonGroup::RunMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    const bool result = TElement::RunMouseDown(button, shift, x, y);
    EditorMouseDown(Element::TMouseButton::mbLeft, shift, x, y);
    return result;
}

bool TButtonGroup::RunRightMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    const bool result = TElement::RunRightMouseDown(button, shift, x, y);
    EditorMouseDown(Element::TMouseButton::mbRight, shift, x, y);
    return result;
}

void TButtonGroup::Recalculate()
{
    TElement::Recalculate();
    FBlock.Items.SetBounds(FBlock.Params.Vertical, FBounds);
}

// ---- drawing -----------------------------------------------------------------------------

void TButtonGroup::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    if (!Design() && FState.Kind == Element::dkHidden) {
        EraseBackground(canvas);
        return;
    }
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left;
    const int64_t h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    if (!ControlKit::Composable(w64, h64))
        return;
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    Bitmap::TBitmap off(w, h);
    Canvas::TCanvas& c = off.Canvas();
    const TGroupParams& p = FBlock.Params;
    if (FKind != TGroupKind::Fix) {
        if (p.TransparentBackground && FInfo.Background) {
            AdjustEraseRect();
            c.CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(),
                       Canvas::Rect(std::max(0, FBounds.Left), std::max(0, FBounds.Top), std::max(0, FBounds.Left) + w,
                                    std::max(0, FBounds.Top) + h));
        } else {
            c.Brush = Canvas::TBrush{p.BackgroundColor, Canvas::TBrushStyle::Solid};
            c.FillRect(Canvas::Rect(0, 0, w, h));
            DrawListBorder(c, w, h);
        }
    }
    for (int32_t i = 0; i < FBlock.Items.Count(); ++i) {
        if (FKind == TGroupKind::Fix)
            DrawFixItem(c, FBlock.Items.Item(i));
        else
            DrawListItem(c, FBlock.Items.Item(i));
    }
    canvas.Draw(FBounds.Left, FBounds.Top, off.Image());
    if ((Selected() && FInfo.Grabbed == 0) || (Design() && MultiSelected()))
        DrawGrips(canvas, true);
}

void TButtonGroup::DrawFixItem(Canvas::TCanvas& c, const TGroupItem& item)
{
    const TGroupParams& p = FBlock.Params;
    const Canvas::TRect& r = item.Rect;
    const int32_t state = item.On() ? 1 : 0;
    if (p.PicturePresent && !FBlock.Picture.Empty()) {
        const Bitmap::TBitmap frame = ExtractFrame(FBlock.Picture, 3, state);
        if (!frame.Empty()) {
            const Canvas::TColor key = frame.PixelColor(0, 0);
            if (p.Stretch) {
                if (p.Transparent)
                    Frames::StretchDrawKeyed(c, r, frame.Image(), key);
                else
                    c.StretchDraw(r, frame.Image());
            } else if (p.Transparent) {
                Frames::DrawKeyed(c, r.Left, r.Top, frame.Image(), key);
            } else {
                c.Draw(r.Left, r.Top, frame.Image());
            }
        }
    } else if (!item.Gradient || p.Framed) {
        const int32_t face = item.On() ? item.FaceOn : item.FaceOff;
        if (p.Framed) {
            Frames::DrawFrameControl(c, r, Frames::DFC_BUTTON,
                                     Frames::DFCS_BUTTONPUSH | (item.On() ? uint32_t{Frames::DFCS_MONO} : 0u));
            if (!item.Gradient) {
                const int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
                c.Brush = Canvas::TBrush{face, Canvas::TBrushStyle::Solid};
                c.FloodFill(cx, cy, c.GetPixel(cx, cy), Canvas::TFillStyle::Surface);
            }
        } else {
            c.Brush = Canvas::TBrush{face, Canvas::TBrushStyle::Solid};
            c.FillRect(r);
        }
    }
    if (p.PicturePresent && !FBlock.Picture.Empty()) {
        // A picture replaces the faces.
    } else if (item.Gradient) {
        const Canvas::TRect g = p.Framed ? Canvas::Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2) : r;
        GradientPaint::FillGradientRect(c, g, item.On() ? item.FaceOn : item.FaceOff, item.Direction,
                                        item.On() ? item.GradientOn : item.GradientOff);
    }
    if (p.NoCaptions)
        return;
    c.Font = FBlock.Font;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const uint32_t flags = Canvas::DT_CENTER | (p.WordWrap ? uint32_t{Canvas::DT_WORDBREAK} : 0u);
    Canvas::TRect text = Canvas::Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
    Canvas::TRect measured = text;
    c.DrawText(item.Caption.empty() ? " " : item.Caption, measured, flags | Canvas::DT_CALCRECT);
    const int32_t itemHeight = r.Bottom - r.Top;
    const int32_t textHeight = measured.Bottom - measured.Top;
    const int32_t a = itemHeight / 2 - textHeight / 2 - (item.On() ? 0 : 2);
    text.Top += a;
    text.Bottom = std::min(measured.Bottom + a, r.Bottom - 2);
    if (p.ShadowSize > 0) {
        Canvas::TRect shadow = Canvas::Rect(text.Left + p.ShadowSize, text.Top + p.ShadowSize,
                                            text.Right + p.ShadowSize, text.Bottom + p.ShadowSize);
        c.Font.Color = p.ShadowColor;
        c.DrawText(item.Caption, shadow, flags);
    }
    c.Font.Color = item.On() ? p.CaptionOnColor : p.CaptionOffColor;
    c.DrawText(item.Caption, text, flags);
}

void TButtonGroup::DrawListItem(Canvas::TCanvas& c, const TGroupItem& item)
{
    const TGroupParams& p = FBlock.Params;
    const Canvas::TRect& r = item.Rect;
    const Bitmap::TBitmap frame = ExtractFrame(FBlock.Picture, 3, item.On() ? 0 : 1);
    if (!frame.Empty()) {
        const int32_t x = r.Left + p.BorderWidth + p.BorderSpace;
        const int32_t y = r.Top + (r.Bottom - r.Top - frame.Height()) / 2;
        if (p.PictureTransparent)
            Frames::DrawKeyed(c, x, y, frame.Image(), frame.PixelColor(0, 0));
        else
            c.Draw(x, y, frame.Image());
    }
    if (p.NoCaptions)
        return;
    c.Font = FBlock.Font;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const int32_t th = c.TextHeight(item.Caption);
    const int32_t x = r.Left + FBlock.Picture.Width() / 3 + p.BorderWidth + p.BorderSpace + p.PictureSpace;
    const int32_t y = r.Top + (r.Bottom - r.Top - th) / 2;
    if (p.ShadowSize > 0) {
        c.Font.Color = p.ShadowColor;
        c.TextOut(x + p.ShadowSize, y + p.ShadowSize, item.Caption);
    }
    c.Font.Color = item.On() ? p.CaptionOnColor : p.CaptionOffColor;
    c.TextOut(x, y, item.Caption);
}

void TButtonGroup::DrawListBorder(Canvas::TCanvas& c, int32_t w, int32_t h)
{
    const TGroupParams& p = FBlock.Params;
    // A width from a damaged file draws at most the whole bitmap, never a ring per unit.
    const int32_t bw = std::clamp(p.BorderWidth, 1, std::max(w, h));
    Canvas::TRect r = Canvas::Rect(0, 0, w, h);
    auto ring = [&](Canvas::TColor top, Canvas::TColor bottom, int32_t k) {
        if (k > 0 && !r.IsEmpty())
            Frames::Frame3D(c, r, top, bottom, k);
    };
    switch (p.BorderType) {
    case 1:
        c.Pen = Canvas::TPen{p.BorderColor, bw, Canvas::TPenStyle::Solid};
        c.MoveTo(bw / 2, 0);
        c.LineTo(bw / 2, h + 1);
        c.MoveTo(w - (bw + 1) / 2, 0);
        c.LineTo(w - (bw + 1) / 2, h + 1);
        c.MoveTo(0, bw / 2);
        c.LineTo(w, bw / 2);
        c.MoveTo(0, h - (bw + 1) / 2);
        c.LineTo(w, h - (bw + 1) / 2);
        break;
    case 2:
        ring(Highlight(), Shadow(), 1);
        ring(Canvas::clSilver, Canvas::clSilver, bw - 1);
        ring(Shadow(), Highlight(), 1);
        break;
    case 3:
        ring(Highlight(), Shadow(), 1);
        ring(Highlight(), Shadow(), bw - 1);
        ring(Highlight(), Shadow(), 1);
        break;
    case 4:
        ring(Shadow(), Highlight(), 1);
        ring(Shadow(), Highlight(), bw - 1);
        ring(Shadow(), Highlight(), 1);
        break;
    case 5:
        ring(Shadow(), Highlight(), 1);
        ring(Canvas::clSilver, Canvas::clSilver, bw - 1);
        ring(Highlight(), Shadow(), 1);
        break;
    default:
        break;
    }
}

// ---- properties and stream ---------------------------------------------------------------

bool TButtonGroup::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!PBtnGroup::ExecuteGroupDialog(owner, FBlock, &FTags))
        return false;
    const TGroupParams& p = FBlock.Params;
    if (FKind == TGroupKind::Fix && p.PicturePresent && !FBlock.Picture.Empty() && !p.Stretch) {
        const int32_t n = std::max(1, FBlock.Items.Count());
        const int32_t fw = FBlock.Picture.Width() / 3, fh = FBlock.Picture.Height();
        if (p.Vertical) {
            FBounds.Bottom = FBounds.Top + fh * n;
            FBounds.Right = FBounds.Left + fw;
        } else {
            FBounds.Bottom = FBounds.Top + fh;
            FBounds.Right = FBounds.Left + fw * n;
        }
    }
    FBlock.Items.SetBounds(p.Vertical, FBounds);
    SetBounds(FBounds);
    FBlock.Items.SetBounds(p.Vertical, FBounds);
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, FInfo.Number);
    return true;
}

void TButtonGroup::SaveBlock(Stream::TStream* stream) const
{
    const TGroupParams& p = FBlock.Params;
    if (FKind == TGroupKind::Fix) {
        TFixButtonParamsRecord rec{};
        rec.SwitchMode = p.SwitchMode;
        // A flag without a picture would promise bytes the record does not hold.
        rec.PicturePresent = p.PicturePresent && !FBlock.Picture.Empty();
        rec.Stretch = p.Stretch;
        rec.Transparent = p.Transparent;
        rec.OwnFont = p.OwnFont;
        rec.CaptionOffColor = p.CaptionOffColor;
        rec.CaptionOnColor = p.CaptionOnColor;
        rec.ShadowColor = p.ShadowColor;
        rec.ShadowSize = p.ShadowSize;
        rec.Vertical = p.Vertical;
        rec.AllOff = p.AllOff;
        rec.WordWrap = p.WordWrap;
        rec.NoCaptions = p.NoCaptions;
        rec.Framed = p.Framed;
        stream->WriteBuffer(&rec, sizeof rec);
    } else {
        TListViewParamsRecord rec{};
        rec.SwitchMode = p.SwitchMode;
        rec.Vertical = p.Vertical;
        rec.NoCaptions = p.NoCaptions;
        rec.OwnFont = p.OwnFont;
        rec.CaptionOffColor = p.CaptionOffColor;
        rec.CaptionOnColor = p.CaptionOnColor;
        rec.ShadowColor = p.ShadowColor;
        rec.ShadowSize = p.ShadowSize;
        rec.TransparentBackground = p.TransparentBackground;
        rec.BackgroundColor = p.BackgroundColor;
        rec.BorderType = p.BorderType;
        rec.BorderWidth = p.BorderWidth;
        rec.BorderSpace = p.BorderSpace;
        rec.BorderColor = p.BorderColor;
        rec.PictureTransparent = p.PictureTransparent;
        rec.PictureSpace = p.PictureSpace;
        stream->WriteBuffer(&rec, sizeof rec);
    }
}

void TButtonGroup::LoadBlock(Stream::TStream* stream)
{
    TGroupParams& p = FBlock.Params;
    p = TGroupParams{};
    if (FKind == TGroupKind::Fix) {
        TFixButtonParamsRecord rec{};
        stream->ReadBuffer(&rec, sizeof rec);
        p.SwitchMode = rec.SwitchMode;
        p.PicturePresent = rec.PicturePresent != 0;
        p.Stretch = rec.Stretch != 0;
        p.Transparent = rec.Transparent != 0;
        p.OwnFont = rec.OwnFont != 0;
        p.CaptionOffColor = rec.CaptionOffColor;
        p.CaptionOnColor = rec.CaptionOnColor;
        p.ShadowColor = rec.ShadowColor;
        p.ShadowSize = rec.ShadowSize;
        p.Vertical = rec.Vertical != 0;
        p.AllOff = rec.AllOff != 0;
        p.WordWrap = rec.WordWrap != 0;
        p.NoCaptions = rec.NoCaptions != 0;
        p.Framed = rec.Framed != 0;
    } else {
        TListViewParamsRecord rec{};
        stream->ReadBuffer(&rec, sizeof rec);
        p.SwitchMode = rec.SwitchMode;
        p.Vertical = rec.Vertical != 0;
        p.NoCaptions = rec.NoCaptions != 0;
        p.OwnFont = rec.OwnFont != 0;
        p.CaptionOffColor = rec.CaptionOffColor;
        p.CaptionOnColor = rec.CaptionOnColor;
        p.ShadowColor = rec.ShadowColor;
        p.ShadowSize = rec.ShadowSize;
        p.TransparentBackground = rec.TransparentBackground != 0;
        p.BackgroundColor = rec.BackgroundColor;
        p.BorderType = rec.BorderType;
        p.BorderWidth = rec.BorderWidth;
        p.BorderSpace = rec.BorderSpace;
        p.BorderColor = rec.BorderColor;
        p.PictureTransparent = rec.PictureTransparent != 0;
        p.PictureSpace = rec.PictureSpace;
    }
}

bool TButtonGroup::SaveToStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        if (!TElement::SaveToStream(stream))
            return false;
        SaveBlock(stream);
        if (!FBlock.Items.SaveToStream(stream) || !FBlock.Lock->SaveToStream(stream))
            return true;
        if (FKind != TGroupKind::Fix) {
            // The record always carries a picture set; one that failed to load is
            // replaced by the built-in set so that the record stays readable.
            if (FBlock.Picture.Empty())
                BuiltInPictureSet(FKind).SaveToStream(*stream);
            else
                FBlock.Picture.SaveToStream(*stream);
        } else if (FBlock.Params.PicturePresent && !FBlock.Picture.Empty()) {
            FBlock.Picture.SaveToStream(*stream);
        }
        if (FBlock.Params.OwnFont)
            Streamer::WriteFontBlock(stream, &FBlock.Font);
    } catch (const Stream::EStreamError&) {
    }
    return true;
}

void TButtonGroup::ReadPicture(Stream::TStream* stream)
{
    const int64_t at = stream->Position();
    try {
        FBlock.Picture.LoadFromStream(*stream);
    } catch (const std::exception&) {
        throw Stream::EStreamError("button group: the picture is damaged");
    }
    if (stream->Position() == at)
        throw Stream::EStreamError("button group: the picture is missing");
}

bool TButtonGroup::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    if (!TElement::LoadFromStream(stream))
        return false;
    FBlock.Items.Clear();
    FBlock.Lock = std::make_unique<CondCtrl::TConditionsDecoder>();
    FBlock.Picture = Bitmap::TBitmap();
    FBlock.Font = Canvas::TFont();
    FPicturePosition = -1;
    LoadBlock(stream);
    FBlock.Items.LoadFromStream(stream);
    FBlock.Items.SetBounds(FBlock.Params.Vertical, FBounds);
    if (!FBlock.Lock->LoadFromStream(stream))
        throw Stream::EStreamError("button group: the lock condition is damaged");
    FBlock.Lock->SetRunTime(!Design());
    if (FKind != TGroupKind::Fix || FBlock.Params.PicturePresent) {
        FPicturePosition = stream->Position();
        ReadPicture(stream);
    }
    if (FBlock.Params.OwnFont) {
        std::unique_ptr<Canvas::TFont> font = Streamer::ReadFontBlock(stream);
        if (!font)
            throw Stream::EStreamError("button group: the font block is damaged");
        FBlock.Font = *font;
    }
    ApplyTagValue();
    return true;
}

bool TButtonGroup::SetSuspended(bool suspended)
{
    TElement::SetSuspended(suspended);
    if (suspended)
        ReleasePicture();
    else
        ReloadPicture();
    return true;
}

void TButtonGroup::ReleasePicture()
{
    if (!FBlock.Picture.Empty() && FPicturePosition > 0)
        FBlock.Picture = Bitmap::TBitmap();
}

void TButtonGroup::ReloadPicture()
{
    if (!FBlock.Picture.Empty() || FPicturePosition <= 0)
        return;
    Stream::TStream* source = FInfo.Source;
    bool ok = false;
    if (source) {
        try {
            source->SetPosition(FPicturePosition);
            FBlock.Picture.LoadFromStream(*source);
            ok = !FBlock.Picture.Empty();
        } catch (const std::exception&) {
        }
    }
    if (ok)
        return;
    // The group goes on without the picture.
    FBlock.Picture = Bitmap::TBitmap();
    if (FKind == TGroupKind::Fix)
        FBlock.Params.PicturePresent = false;
    else
        FPicturePosition = -1;
}

}  // namespace OBtnGroup
