#include "scheme/display/line/OText.h"

#include <algorithm>
#include <memory>

#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/TxtParam.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/frame/model/Streamer.h"

namespace OText {

namespace {

constexpr size_t kMaxText = 255;

}  // namespace

TTextLabelParams DefaultParams()
{
    TTextLabelParams p;
    p.DefaultText = kDefaultText;
    p.BorderType = DisplayKit::btSunken;
    p.Fill = 1;
    p.FillColor = 0x008000;
    p.ShadowDepth = 4;
    p.TextShadowColor = 0x0000FF;
    p.TextShadowDepth = 2;
    p.Justification = jCentre;
    p.CentreVertically = 1;
    p.DataType = dtNumber;
    p.Precision = 8;
    p.Decimals = 2;
    return p;
}

std::string BoardText(const TTextLabelParams& p, const DLinkLst::TDataToStrList& table, bool hasValue, float v)
{
    std::string text = p.DefaultText;
    if (hasValue) {
        const std::string number = DisplayKit::ValueText(v, p.Precision, p.Decimals);
        if (p.DataType == dtText) {
            std::string found;
            if (table.Lookup(v, found)) {
                text = found == "$" ? number : found;
                text = StrUtils::StringReplace(text, "%VALUE%", number, StrUtils::ReplaceAll);
            }
        } else {
            text = number;
        }
    }
    if (!p.Prefix.empty())
        text = p.Prefix + text;
    if (!p.Postfix.empty())
        text += p.Postfix;
    return StrUtils::CutToChars(text, kMaxText);
}

TTextLabel::TTextLabel(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info)
{
    FUseGlobalTable = false;
}

TTextLabel::TTextLabel(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                       const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b), FParams(DefaultParams())
{
    FUseGlobalTable = false;
}

std::string TTextLabel::GetText() const
{
    const bool bound = FTags.GetCount() > 0;
    return BoardText(FParams, FTable, bound, bound ? FTags.Item(0)->Value : 0.0f);
}

ColorIndex::TElementDisplayState TTextLabel::GetDefaultState()
{
    return ColorIndex::TElementDisplayState{FParams.FillColor, FParams.FillColor, Element::dkNormal, 0};
}

void TTextLabel::AdjustEraseRect()
{
    if (FParams.BorderType != DisplayKit::btNone)
        FBounds = Canvas::Rect(FBounds.Left - 2, FBounds.Top - 2, FBounds.Right + 2, FBounds.Bottom + 2);
    FBounds = DisplayKit::WidenByShadow(FBounds, FParams.ShadowType, FParams.ShadowDepth);
}

void TTextLabel::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    FState = GetDisplayState();
    const uint8_t kind = FState.Kind;
    if ((kind == Element::dkBlinking || kind == Element::dkTransparentBlinking) && FBlinkPhase)
        ColorIndex::ToggleBlinkState(FState);
    FState.Phase = FBlinkPhase;
    if (Design() || kind == Element::dkNormal || kind == Element::dkBlinking || kind == Element::dkTransparent ||
        kind == Element::dkTransparentBlinking) {
        DrawAll(canvas);
        if ((Selected() && FInfo.Grabbed == 0) || MultiSelected())
            DrawGrips(canvas, true);
    } else if (kind == Element::dkHidden ||
               ((kind == Element::dkHiddenBlinking || kind == Element::dkTransparentHidden) && FBlinkPhase)) {
        EraseBackground(canvas);
    } else {
        DrawAll(canvas);
    }
}

void TTextLabel::DrawAll(Canvas::TCanvas& canvas)
{
    DrawShadow(canvas);
    DrawBody(canvas);
    DisplayKit::DrawBoardBorder(canvas, FParams.BorderType, FBounds);
}

void TTextLabel::DrawShadow(Canvas::TCanvas& canvas)
{
    if (FParams.ShadowType == 0 || FPoints.Count < 2)
        return;
    const Element::TRect spanned = GraphMat::RectFromPoints({FPoints.Point(0)->X, FPoints.Point(0)->Y},
                                                            {FPoints.Point(1)->X, FPoints.Point(1)->Y});
    canvas.Brush = Canvas::TBrush{FParams.ShadowColor, Canvas::TBrushStyle::Solid};
    canvas.FillRect(DisplayKit::ShadowRect(spanned, FParams.ShadowType, FParams.ShadowDepth));
}

void TTextLabel::DrawBody(Canvas::TCanvas& canvas)
{
    // Without a picture behind the board there is nothing to compose the body on.
    if (!FInfo.Background)
        return;
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left;
    const int64_t h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    if (!DisplayKit::Composable(w64, h64))
        return;
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    // The body bitmap is kept between draws, so its canvas keeps the font it has built.
    if (!FBody)
        FBody = std::make_unique<Bitmap::TBitmap>(w, h);
    else if (FBody->Width() != w || FBody->Height() != h)
        FBody->SetSize(w, h);
    Bitmap::TBitmap& body = *FBody;
    body.Canvas().CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(),
                           Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Bottom));
    const uint8_t kind = FState.Kind;
    const bool transparent = FParams.Fill == 0 || kind == Element::dkTransparent ||
                             kind == Element::dkTransparentHidden ||
                             (kind == Element::dkTransparentBlinking && FState.Phase == 0);
    if (!transparent) {
        body.Canvas().Brush = Canvas::TBrush{FState.Color1, Canvas::TBrushStyle::Solid};
        body.Canvas().FillRect(Canvas::Rect(0, 0, w, h));
    }
    const std::string text = GetText();
    // Measured with the element's font on the body's canvas: the same metrics as the
    // panel's canvas, without changing the panel canvas's font.
    Canvas::TCanvas& c = body.Canvas();
    c.Font = FParams.Font;
    const Canvas::TSize size = c.TextExtent(text);
    int32_t x = 0;
    if (FParams.Justification == jRight)
        x = w - size.cx;
    else if (FParams.Justification == jCentre)
        x = (w - size.cx) / 2;
    const int32_t y = FParams.CentreVertically ? (h - size.cy) / 2 : 0;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const Element::TRect clip = Canvas::Rect(0, 0, w, h);
    if (FParams.TextShadow) {
        c.Font.Color = FParams.TextShadowColor;
        c.TextRect(clip, x + FParams.TextShadowDepth, y + FParams.TextShadowDepth, text);
        c.Font.Color = FParams.Font.Color;
    }
    c.TextRect(clip, x, y, text);
    canvas.Draw(FBounds.Left, FBounds.Top, body.Image());
}

bool TTextLabel::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!TxtParam::ExecuteTextLabelDialog(owner, FParams, FTable, &FTags, FUseGlobalTable, FColorTable))
        return false;
    FState = GetDisplayState();
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, FInfo.Number);
    return true;
}

void SaveParams(Stream::TStream* stream, const TTextLabelParams& p, const DLinkLst::TDataToStrList& table)
{
    TTextLabelHead head{};
    FixedText::WriteShort(head.DefaultText, p.DefaultText);
    head.BorderType = p.BorderType;
    head.Fill = p.Fill;
    head.FillColor = p.FillColor;
    head.ShadowType = p.ShadowType;
    head.ShadowColor = p.ShadowColor;
    head.ShadowDepth = p.ShadowDepth;
    head.TextShadow = p.TextShadow;
    head.TextShadowColor = p.TextShadowColor;
    head.TextShadowDepth = p.TextShadowDepth;
    head.Justification = p.Justification;
    head.CentreVertically = p.CentreVertically;
    head.Precision = p.Precision;
    head.Decimals = p.Decimals;
    head.DataType = p.DataType;
    stream->WriteBuffer(&head, sizeof head);
    Streamer::WriteInlineFont(stream, p.Font);
    table.SaveToStream(stream);
    uint8_t text[256] = {};
    FixedText::WriteShort(text, p.Prefix);
    stream->WriteBuffer(text, sizeof text);
    std::fill(std::begin(text), std::end(text), 0);
    FixedText::WriteShort(text, p.Postfix);
    stream->WriteBuffer(text, sizeof text);
}

void LoadParams(Stream::TStream* stream, TTextLabelParams& p, DLinkLst::TDataToStrList& table)
{
    TTextLabelHead head{};
    stream->ReadBuffer(&head, sizeof head);
    p.DefaultText = FixedText::ReadShort(head.DefaultText);
    p.BorderType = head.BorderType;
    p.Fill = head.Fill;
    p.FillColor = head.FillColor;
    p.ShadowType = head.ShadowType;
    p.ShadowColor = head.ShadowColor;
    p.ShadowDepth = head.ShadowDepth;
    p.TextShadow = head.TextShadow;
    p.TextShadowColor = head.TextShadowColor;
    p.TextShadowDepth = head.TextShadowDepth;
    p.Justification = head.Justification;
    p.CentreVertically = head.CentreVertically;
    p.Precision = head.Precision;
    p.Decimals = head.Decimals;
    p.DataType = head.DataType;
    if (!Streamer::ReadInlineFont(stream, p.Font))
        throw Stream::EStreamError("text label: the font record is cut short");
    table.FreeAll();
    if (!table.LoadFromStream(stream))
        throw Stream::EStreamError("text label: the value-to-text table is damaged");
    uint8_t text[256];
    stream->ReadBuffer(text, sizeof text);
    p.Prefix = FixedText::ReadShort(text);
    stream->ReadBuffer(text, sizeof text);
    p.Postfix = FixedText::ReadShort(text);
}

bool TTextLabel::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    SaveParams(stream, FParams, FTable);
    return true;
}

bool TTextLabel::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    LoadParams(stream, FParams, FTable);
    FState = GetDisplayState();
    return true;
}

}  // namespace OText
