/*
 * Draws a push button and keeps its pressed look in step with the mouse, both at run time and in
 * the editor. The mouse handlers set FPressed, and Draw turns it into a one-pixel shift of the
 * contents and a sunken instead of a raised frame. Saving and loading share one order: common
 * element record, parameter block, optional picture, font. The UsePicture flag in the block tells
 * the loader whether picture bytes follow, so the two methods must change together.
 */
#include "scheme/display/picture/OBitBtn.h"

#include <algorithm>

#include "kit/painters/Borders.h"
#include "platform/text/FixedText.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/BtnParam.h"
#include "scheme/frame/model/Streamer.h"

namespace OBitBtn {

TButtonParams DefaultParams()
{
    TButtonParams p{};
    FixedText::WriteShort(p.Caption, "NoName");
    p.FillColor = 0xC0C0C0;
    p.FrameDepth = 1;
    p.Justify = 2;
    p.FontShadowDepth = 4;
    p.FontShadowColor = 0x0000FF;
    return p;
}

TButtonElement::TButtonElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TElement(owner, info), FParams(DefaultParams())
{
}

TButtonElement::TButtonElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                               const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b), FParams(DefaultParams())
{
}

// Grows FBounds in place by the frame depth on each side, so a second call on the same bounds
// grows them again. The clamp matches the one in Draw: a depth of 0 counts as 1, and bounds of
// 10..50 become 9..51.
void TButtonElement::AdjustEraseRect()
{
    const int32_t d = std::clamp(FParams.FrameDepth, 1, 100);
    FBounds = Canvas::Rect(FBounds.Left - d, FBounds.Top - d, FBounds.Right + d, FBounds.Bottom + d);
}

bool TButtonElement::RunMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    // A button without an action to run is not clickable and never shows pressed.
    if (GetCursorKind() == Element::ckClickable)
        FPressed = 1;
    return TElement::RunMouseDown(button, shift, x, y);
}

bool TButtonElement::RunMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    FPressed = 0;
    return TElement::RunMouseUp(button, shift, x, y);
}

void TButtonElement::EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (!Design() || Suspended())
        return;
    FPressed = 1;
    TElement::EditorMouseDown(button, shift, x, y);
    // Set after the base handler has run; Draw hides the grips of a selected button while Grabbed
    // is set.
    FInfo.Grabbed = 1;
}

void TButtonElement::EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (!Design() || Suspended())
        return;
    FPressed = 0;
    TElement::EditorMouseUp(button, shift, x, y);
    FInfo.Grabbed = 0;
}

void TButtonElement::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    // Widths are taken in 64 bits because the difference of two extreme 32-bit coordinates could
    // overflow before Composable checks it.
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left, h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    if (!DisplayKit::Composable(w64, h64))
        return;
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    canvas.Brush = Canvas::TBrush{FParams.FillColor, Canvas::TBrushStyle::Solid};
    canvas.FillRect(FBounds);
    if (FParams.UsePicture) {
        if (const Bitmap::TBitmap* picture = FPicture.Fetch(FInfo.Source))
            canvas.Draw(FBounds.Left + 2 + FPressed, FBounds.Top + (h - picture->Height()) / 2 + FPressed,
                        picture->Image());
        // Release follows Fetch whether or not a picture came back, and only once the picture has
        // been painted.
        FPicture.Release();
    } else {
        const std::string caption = FixedText::ReadShort(FParams.Caption);
        Bitmap::TBitmap work(w, h);
        Canvas::TCanvas& c = work.Canvas();
        // The caption is composed on a copy of the filled area, so a text wider than the button is
        // cut at the bitmap's edge instead of running over its neighbours.
        c.CopyRect(Canvas::Rect(0, 0, w, h), *canvas.Image(), FBounds);
        c.Font = FFont;
        const Canvas::TSize size = c.TextExtent(caption);
        // With a width of 100 and a text of 40, x is 30 when centred, 60 for Justify 0 and 0 for
        // Justify 1.
        int32_t x = (w - size.cx) / 2;
        if (FParams.Justify == 0)
            x = w - size.cx;
        else if (FParams.Justify == 1)
            x = 0;
        const int32_t y = (h - size.cy) / 2 + FPressed;
        c.Brush.Style = Canvas::TBrushStyle::Clear;
        if (FParams.FontShadow) {
            c.Font.Color = FParams.FontShadowColor;
            c.TextOut(x + FPressed + FParams.FontShadowDepth, y + FParams.FontShadowDepth, caption);
            c.Font.Color = FFont.Color;
        }
        c.TextOut(x + FPressed, y, caption);
        canvas.Draw(FBounds.Left, FBounds.Top, work.Image());
    }
    // The frame comes after the contents so that it covers a picture or caption reaching the edge.
    const int32_t depth = std::clamp(FParams.FrameDepth, 1, 100);
    if (FPressed)
        Borders::DrawSunkenFrame(canvas, depth, FBounds);
    else
        Borders::DrawRaisedFrame(canvas, depth, FBounds);
    if ((Selected() && FInfo.Grabbed == 0 && !FPressed) || (Design() && MultiSelected()))
        DrawGrips(canvas, true);
}

bool TButtonElement::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    return BtnParam::ExecuteButtonDialog(owner, FParams, FFont, FPicture, FInfo.Source);
}

bool TButtonElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    // Works on a copy, so clearing the two reference fields and correcting the flag leave the live
    // parameters alone. UsePicture is written as 1 only if a picture can be fetched now; otherwise
    // the loader would take the font record for picture data.
    TButtonParams block = FParams;
    block.FontRef = block.PictureRef = 0;
    const bool withPicture = FParams.UsePicture && FPicture.Fetch(FInfo.Source);
    FPicture.Release();
    block.UsePicture = withPicture ? 1 : 0;
    stream->WriteBuffer(&block, sizeof block);
    if (withPicture)
        FPicture.Save(*stream, FInfo.Source);
    Streamer::WriteInlineFont(stream, FFont);
    return true;
}

bool TButtonElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    FPicture.Clear();
    if (FParams.UsePicture)
        FPicture.Load(*stream, !Design(), FInfo.Source);
    if (!Streamer::ReadInlineFont(stream, FFont))
        throw Stream::EStreamError("bitmap button: the font record is cut short");
    return true;
}

}  // namespace OBitBtn
