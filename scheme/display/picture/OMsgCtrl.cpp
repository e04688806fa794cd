#include "scheme/display/picture/OMsgCtrl.h"

#include <algorithm>
#include <cmath>

#include "core/CNApi.h"
#include "kit/painters/Borders.h"
#include "platform/format/DateTime.h"
#include "platform/text/FixedText.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/BmpStrip.h"
#include "scheme/display/picture/ODate.h"
#include "scheme/display/picture/PMsgCtrl.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/frame/model/Streamer.h"

namespace OMsgCtrl {

namespace {

// The most messages a list may claim: each takes at least its record and a block header.
constexpr int64_t kMinMessageBytes = sizeof(TMsgDataRecord) + sizeof(Streamer::TDataTagHeader);

}  // namespace

TMsgTableParams DefaultParams()
{
    TMsgTableParams p{};
    p.Timeout = 0;
    p.Justify = 2;
    p.VCenter = 1;
    FixedText::WriteShort(p.DefaultText, "Default String");
    p.FillColor = 0x008000;
    p.TextOffset = 5;
    p.BorderType = ODate::bbRaisedFrame;
    p.BorderWidth = 1;
    p.TextShadowColor = 0x00FFFF;
    return p;
}

bool TMsgDataList::AddMessage(const TMsgDataItem& item)
{
    auto at = std::lower_bound(FItems.begin(), FItems.end(), item.Low,
                               [](const TMsgDataItem& m, float low) { return m.Low < low; });
    if (at != FItems.end() && at->Low == item.Low)
        return false;
    FItems.insert(at, item);
    return true;
}

void TMsgDataList::Delete(int32_t i)
{
    if (i >= 0 && i < Count())
        FItems.erase(FItems.begin() + i);
}

const TMsgDataItem* TMsgDataList::FindMessage(float value) const
{
    for (const TMsgDataItem& m : FItems)
        if (m.Low <= value && value <= m.High)
            return &m;
    return nullptr;
}

void TMsgDataList::SaveToStream(Stream::TStream& stream) const
{
    const int32_t count = Count();
    stream.WriteBuffer(&count, sizeof count);
    for (const TMsgDataItem& m : FItems) {
        TMsgDataRecord r{};
        r.Low = m.Low;
        r.High = m.High;
        r.BackColor = m.BackColor;
        r.FontColor = m.FontColor;
        stream.WriteBuffer(&r, sizeof r);
        Streamer::WriteTextBlock(&stream, m.Text);
    }
}

void TMsgDataList::LoadFromStream(Stream::TStream& stream)
{
    FItems.clear();
    const int32_t count = Stream::ReadInt32(stream);
    if (count < 0 || count > (stream.Size() - stream.Position()) / kMinMessageBytes)
        throw Stream::EStreamError("message table: the message count does not fit the record");
    for (int32_t i = 0; i < count; ++i) {
        TMsgDataRecord r{};
        stream.ReadBuffer(&r, sizeof r);
        TMsgDataItem m;
        m.Low = r.Low;
        m.High = r.High;
        m.BackColor = r.BackColor;
        m.FontColor = r.FontColor;
        if (!Streamer::ReadTextBlock(&stream, m.Text))
            throw Stream::EStreamError("message table: a message text is damaged");
        AddMessage(m);  // a repeated lower bound is left out; the reading goes on
    }
}

TMsgTable::TMsgTable(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info)
{
    FUseGlobalTable = false;
    FChangedAt = Clock().TickCount64();
    SelectMessage();
}

TMsgTable::TMsgTable(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                     const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b), FParams(DefaultParams())
{
    FUseGlobalTable = false;
    FChangedAt = Clock().TickCount64();
    SelectMessage();
}

int32_t TMsgTable::Timeout() const
{
    return FParams.Timeout < 0 ? kTickMs : FParams.Timeout;
}

void TMsgTable::SelectMessage()
{
    FCurrent = TMsgDataItem{0, 0, FParams.FillColor, FFont.Color, FixedText::ReadShort(FParams.DefaultText)};
    if (FTags.GetCount() > 0 && FActive)
        if (const TMsgDataItem* found = FMessages.FindMessage(FTags.Item(0)->Value))
            FCurrent = *found;
}

bool TMsgTable::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    const int32_t timeout = Timeout();
    // The 0 the board writes back at its time-out never starts it again.
    if (entry.Value == 0 && timeout > 0)
        return true;
    const bool result = TElement::TagValueChanged(entry);
    FActive = true;
    FChangedAt = Clock().TickCount64();
    if (timeout == 0) {
        SelectMessage();
    } else {
        if (entry.Value != 0)
            SelectMessage();
        StartBlinking();
    }
    return result;
}

bool TMsgTable::TimerTick()
{
    const bool result = TElement::TimerTick();
    const int32_t timeout = Timeout();
    const uint64_t now = Clock().TickCount64();
    const uint64_t d = now > FChangedAt ? now - FChangedAt : FChangedAt - now;
    if (timeout <= 0 || !FActive || d < static_cast<uint64_t>(timeout))
        return result;
    StopBlinking();
    FActive = false;
    SelectMessage();
    if (FTags.GetCount() > 0) {
        const DateTime::TTimeStamp stamp = NowStamp();
        CNSetVariableValue(FTags.Item(0)->Id, 0.0f, stamp.Time, stamp.Date);
    }
    return true;
}

void TMsgTable::AdjustEraseRect()
{
    FBounds = DisplayKit::WidenByShadow(FBounds, FParams.ShadowType, FParams.ShadowDepth);
}

void TMsgTable::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left, h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    if (!DisplayKit::Composable(w64, h64))
        return;
    const int32_t W = static_cast<int32_t>(w64), H = static_cast<int32_t>(h64);
    const int32_t bw = std::clamp(FParams.BorderWidth, 0, ODate::BorderLimit(Canvas::Rect(0, 0, W, H)));
    const int32_t b = FParams.BorderType != ODate::bbNone ? bw : 0;
    // 1. Shadow.
    if (FParams.ShadowType != 0 && FPoints.Count >= 2) {
        const Element::TRect spanned = GraphMat::RectFromPoints({FPoints.Point(0)->X, FPoints.Point(0)->Y},
                                                                {FPoints.Point(1)->X, FPoints.Point(1)->Y});
        canvas.Brush = Canvas::TBrush{FParams.ShadowColor, Canvas::TBrushStyle::Solid};
        canvas.FillRect(DisplayKit::ShadowRect(spanned, FParams.ShadowType, FParams.ShadowDepth));
    }
    // 2. Body.
    Bitmap::TBitmap body(W, H);
    Canvas::TCanvas& c = body.Canvas();
    c.Brush = Canvas::TBrush{FCurrent.BackColor, Canvas::TBrushStyle::Solid};
    c.FillRect(Canvas::Rect(0, 0, W, H));
    // 3. Logo.
    if (FParams.LogoPresent && !FLogo.Empty()) {
        const BmpStrip::TKey key = FParams.LogoTransparent ? BmpStrip::TKey::BottomLeft : BmpStrip::TKey::None;
        if (FParams.LogoStretch) {
            BmpStrip::StretchDrawKeyed(c, Canvas::Rect(b, b, W - b, H - b), FLogo, key);
        } else {
            const int32_t top = FParams.VCenter ? (H - FLogo.Height()) / 2 : 0;
            int32_t left = (W - FLogo.Width()) / 2;
            if (FParams.Justify == 1)
                left = b + FParams.TextOffset;
            else if (FParams.Justify == 0)
                left = W - b - FLogo.Width() - FParams.TextOffset;
            BmpStrip::DrawKeyed(c, left, top, FLogo, key);
        }
    }
    // 4. Text, measured word-wrapped in the inner rectangle, then placed.
    uint32_t align = Canvas::DT_LEFT;
    if (FParams.Justify == 0)
        align = Canvas::DT_RIGHT;
    else if (FParams.Justify == 2)
        align = Canvas::DT_CENTER;
    const uint32_t flags = align | Canvas::DT_WORDBREAK | Canvas::DT_NOPREFIX;
    c.Font = FFont;
    const Canvas::TRect inner = Canvas::Rect(b + FParams.TextOffset, b, W - b - FParams.TextOffset, H - b);
    Canvas::TRect measured = inner;
    c.DrawText(FCurrent.Text, measured, flags | Canvas::DT_CALCRECT);
    Canvas::TRect r = measured;
    const int32_t mw = measured.Right - measured.Left, mh = measured.Bottom - measured.Top;
    if (FParams.VCenter) {
        const int32_t e = (H - mh) / 2;
        if (e > 0) {
            r.Top += e;
            r.Bottom += e;
        }
    }
    if (FParams.Justify == 2) {
        r.Left = (W - mw) / 2;
        r.Right = r.Left + mw;
    } else if (FParams.Justify == 0) {
        r.Left = W - mw - FParams.TextOffset;
        r.Right = r.Left + mw;
    }
    c.SetBkMode(Canvas::TBkMode::Transparent);
    // 5, 6. Text shadow, then the text.
    if (FParams.TextShadowDepth > 0) {
        const int32_t s = FParams.TextShadowDepth;
        Canvas::TRect shadow = Canvas::Rect(r.Left + s, r.Top + s, r.Right + s, r.Bottom + s);
        c.Font.Color = FParams.TextShadowColor;
        c.DrawText(FCurrent.Text, shadow, flags);
    }
    c.Font.Color = FCurrent.FontColor;
    c.DrawText(FCurrent.Text, r, flags);
    // 7. Border.
    if (FParams.BorderType == ODate::bbSimple) {
        const int32_t w = std::max(1, bw);
        c.Pen = Canvas::TPen{FParams.BorderColor, w, Canvas::TPenStyle::Solid};
        c.Brush.Style = Canvas::TBrushStyle::Clear;
        c.Rectangle(0, 0, W, H);
        c.MoveTo(w / 2, 0);
        c.LineTo(w / 2, H + 1);
        c.MoveTo(W - (w + 1) / 2, 0);
        c.LineTo(W - (w + 1) / 2, H + 1);
        c.MoveTo(0, w / 2);
        c.LineTo(W, w / 2);
        c.MoveTo(0, H - (w + 1) / 2);
        c.LineTo(W, H - (w + 1) / 2);
    } else {
        ODate::DrawBoardFrame(c, Canvas::Rect(0, 0, W, H), FParams.BorderType, bw - 1);
    }
    // 8. Onto the panel.
    canvas.Draw(FBounds.Left, FBounds.Top, body.Image());
    if (Design() && ((Selected() && FInfo.Grabbed == 0) || MultiSelected()))
        DrawGrips(canvas, true);
}

bool TMsgTable::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!PMsgCtrl::ExecuteMsgControlDialog(owner, FParams, FFont, FLogo, FMessages, &FTags))
        return false;
    SelectMessage();
    return true;
}

bool TMsgTable::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    TMsgTableParams block = FParams;
    block.LogoPresent = FParams.LogoPresent && !FLogo.Empty() ? 1 : 0;
    block.LogoRef = block.ListRef = block.FontRef = 0;
    stream->WriteBuffer(&block, sizeof block);
    Streamer::WriteFontBlock(stream, &FFont);
    if (block.LogoPresent)
        BmpStrip::WriteBmp(*stream, FLogo);
    FMessages.SaveToStream(*stream);
    return true;
}

bool TMsgTable::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    std::unique_ptr<Canvas::TFont> font = Streamer::ReadFontBlock(stream);
    if (!font)
        throw Stream::EStreamError("message table: the font block is damaged");
    FFont = *font;
    FLogo = Bitmap::TBitmap();
    if (FParams.LogoPresent)
        BmpStrip::ReadBmp(*stream, FLogo);
    FMessages.LoadFromStream(*stream);
    FActive = false;
    FChangedAt = Clock().TickCount64();
    SelectMessage();
    return true;
}

}  // namespace OMsgCtrl
