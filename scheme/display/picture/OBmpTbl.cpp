/*
 * Shows a tag's value as text over one frame of a picture strip, with the frame chosen by a
 * value-to-state table. GetDisplayState puts the table's state number into FState.Color1, and
 * DrawBoard uses that field as a frame number, not as a colour. BoardText builds the text
 * separately from the value, so frame and text can change independently. FState is a cached
 * result: whatever changes the tag value, the state table or the parameters has to refresh it, as
 * the constructor for new elements, the editor, the loader and TagValueChanged do.
 */
#include "scheme/display/picture/OBmpTbl.h"

#include <algorithm>
#include <cmath>

#include "platform/format/Locale.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/TxtCmb.h"
#include "scheme/frame/model/Streamer.h"

namespace OBmpTbl {

TBitmapTableParams DefaultParams()
{
    TBitmapTableParams p;
    p.DefaultText = "0.0";
    p.FontShadowColor = 0x0000FF;
    p.FontShadowDepth = 2;
    p.HJustify = 2;
    p.VPosition = 2;
    p.DigitsBefore = 8;
    p.DigitsAfter = 2;
    // Has to agree with the strip and the state table of 4 that the constructor for a new element
    // creates.
    p.FrameCount = 4;
    return p;
}

// Starts from the default text and replaces it only when there is a value. With data type 1 a
// value missing from the table keeps the default; other types format the number. Prefix and suffix
// are added in each case, so an unbound element with default "0.0" and prefix "T=" shows "T=0.0".
// The cut to 255 characters comes last and covers the joined text.
std::string BoardText(const TBitmapTableParams& p, const DLinkLst::TDataToStrList& table, bool hasValue, float v)
{
    std::string text = p.DefaultText;
    if (hasValue) {
        if (p.DataType == 1) {
            std::string found;
            if (table.Lookup(v, found))
                text = found;
        } else {
            text = DisplayKit::NumberText(v, p.DigitsBefore, p.DigitsAfter);
        }
    }
    if (!p.Prefix.empty())
        text = p.Prefix + text;
    if (!p.Suffix.empty())
        text += p.Suffix;
    return StrUtils::CutToChars(text, 255);
}

TBitmapWithLable::TBitmapWithLable(QWidget* owner, const Element::TElementCreateInfo& info) : TBoardElement(owner, info)
{
    FUseGlobalTable = false;
}

TBitmapWithLable::TBitmapWithLable(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                                   const Element::TPoint& a, const Element::TPoint& b)
    : TBoardElement(owner, info, r, a, b), FParams(DefaultParams())
{
    FUseGlobalTable = false;
    FStrip.SetPicture(std::make_unique<Bitmap::TBitmap>(BmpStrip::DefaultStrip(4)));
    ColorIndex::CopyDefaultStateTable(4, &FStateTable);
    // Comes after the state table is filled, since the state is read from it.
    FState = GetDisplayState();
}

std::string TBitmapWithLable::GetText() const
{
    const bool bound = FTags.GetCount() > 0;
    return BoardText(FParams, FTextTable, bound, bound ? FTags.Item(0)->Value : 0.0f);
}

ColorIndex::TElementDisplayState TBitmapWithLable::GetDefaultState()
{
    ColorIndex::TElementStateEntry entry{};
    // A table without a default entry gives a zeroed state, which selects frame 0.
    if (!FStateTable.GetDefault(entry))
        return {};
    return ColorIndex::TElementDisplayState{entry.State, entry.Value2, entry.Kind, 0};
}

ColorIndex::TElementDisplayState TBitmapWithLable::GetDisplayState()
{
    ColorIndex::TElementDisplayState state = GetDefaultState();
    if (FTags.GetCount() == 0)
        return state;
    ColorIndex::TElementStateEntry entry{};
    // The value is rounded to a whole number before the lookup; under the usual rounding mode
    // halves go to the even neighbour, so 2.5 looks up 2 and 3.5 looks up 4. A miss keeps the
    // default state.
    if (FStateTable.Lookup(std::nearbyint(FTags.Item(0)->Value), entry))
        state = ColorIndex::TElementDisplayState{entry.State, entry.Value2, entry.Kind, 0};
    return state;
}

// While suspended the change is reported as handled without being stored or shown. Otherwise the
// call goes straight to TElement, past the direct base TBoardElement, and the state is refreshed
// afterwards because it depends on the stored value.
bool TBitmapWithLable::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    if (Suspended())
        return true;
    const bool result = TElement::TagValueChanged(entry);
    FState = GetDisplayState();
    return result;
}

void TBitmapWithLable::DrawBoard(Canvas::TCanvas& canvas)
{
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left, h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    if (!DisplayKit::Composable(w64, h64))
        return;
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    const Bitmap::TBitmap* strip = FStrip.Fetch(FInfo.Source);
    // The frame is cut into a bitmap of its own while the strip is held, so drawing can go on
    // after Release.
    const Bitmap::TBitmap frame =
        strip ? BmpStrip::CutFrame(*strip, FParams.FrameCount, FState.Color1) : Bitmap::TBitmap();
    FStrip.Release();
    Bitmap::TBitmap work(w, h);
    Canvas::TCanvas& c = work.Canvas();
    Canvas::TColor key = Canvas::clNone;
    if (!frame.Empty()) {
        c.StretchDraw(Canvas::Rect(0, 0, w, h), frame.Image());
        // The transparent colour is the frame's top left pixel, read from the unstretched frame so
        // that scaling cannot alter it. Without a frame the key stays clNone, and the copied panel
        // area is drawn back opaque with the text on it.
        key = frame.PixelColor(0, 0);
    } else {
        c.CopyRect(Canvas::Rect(0, 0, w, h), *canvas.Image(), FBounds);
    }
    const std::string text = GetText();
    c.Font = FFont;
    const Canvas::TSize size = c.TextExtent(text);
    // The centred position is moved left by the margin. With a width of 200, a text of 60 and a
    // margin of 10, x is 60 centred, 10 for justify 1 and 130 for justify 0.
    int32_t x = (w - size.cx) / 2 - FParams.HMargin;
    if (FParams.HJustify == 1)
        x = FParams.HMargin;
    else if (FParams.HJustify == 0)
        x = w - size.cx - FParams.HMargin;
    // Same scheme vertically, but with 0 for the top and 1 for the bottom; centring moves the text
    // up by the margin.
    int32_t y = (h - size.cy) / 2 - FParams.VMargin;
    if (FParams.VPosition == 0)
        y = FParams.VMargin;
    else if (FParams.VPosition == 1)
        y = h - size.cy - FParams.VMargin;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const Canvas::TRect clip = Canvas::Rect(0, 0, w, h);
    if (FParams.FontShadow) {
        c.Font.Color = FParams.FontShadowColor;
        c.TextRect(clip, x + FParams.FontShadowDepth, y + FParams.FontShadowDepth, text);
        c.Font.Color = FFont.Color;
    }
    c.TextRect(clip, x, y, text);
    BmpStrip::DrawKeyed(canvas, FBounds.Left, FBounds.Top, work,
                        FTransparent && key != Canvas::clNone ? BmpStrip::TKey::Fixed : BmpStrip::TKey::None, key);
}

bool TBitmapWithLable::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!TxtCmb::ExecuteBitmapTableDialog(owner, *this))
        return false;
    // The dialog works on the element itself and may have changed the state table, so the cached
    // state is computed again.
    FState = GetDisplayState();
    return true;
}

// Writes the fixed head, the strip, the state table, the font and the text table. LoadFromStream
// reads them in the same order, so a change here needs its match there.
bool TBitmapWithLable::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    TBitmapTableHead head{};
    FixedText::WriteShort(head.DefaultText, FParams.DefaultText);
    head.FontShadow = FParams.FontShadow;
    head.FontShadowColor = FParams.FontShadowColor;
    head.FontShadowDepth = FParams.FontShadowDepth;
    head.HJustify = FParams.HJustify;
    head.VPosition = FParams.VPosition;
    head.HMargin = FParams.HMargin;
    head.VMargin = FParams.VMargin;
    head.DigitsBefore = FParams.DigitsBefore;
    head.DigitsAfter = FParams.DigitsAfter;
    head.DataType = FParams.DataType;
    FixedText::WriteShort(head.Prefix, FParams.Prefix);
    FixedText::WriteShort(head.Suffix, FParams.Suffix);
    head.FrameCount = FParams.FrameCount;
    stream->WriteBuffer(&head, sizeof head);
    FStrip.Save(*stream, FInfo.Source);
    FStateTable.SaveToStream(stream);
    Streamer::WriteInlineFont(stream, FFont);
    FTextTable.SaveToStream(stream);
    return true;
}

// Replaces the parameters as it reads. A damaged table or a short font record throws, and what was
// read before that point stays in the element.
bool TBitmapWithLable::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    TBitmapTableHead head{};
    stream->ReadBuffer(&head, sizeof head);
    FParams.DefaultText = FixedText::ReadShort(head.DefaultText);
    FParams.FontShadow = head.FontShadow;
    FParams.FontShadowColor = head.FontShadowColor;
    FParams.FontShadowDepth = head.FontShadowDepth;
    FParams.HJustify = head.HJustify;
    FParams.VPosition = head.VPosition;
    FParams.HMargin = head.HMargin;
    FParams.VMargin = head.VMargin;
    FParams.DigitsBefore = head.DigitsBefore;
    FParams.DigitsAfter = head.DigitsAfter;
    FParams.DataType = head.DataType;
    FParams.Prefix = FixedText::ReadShort(head.Prefix);
    FParams.Suffix = FixedText::ReadShort(head.Suffix);
    FParams.FrameCount = head.FrameCount;
    FStrip.Load(*stream, !Design(), FInfo.Source);
    // Both tables are emptied before reading so that no entries of the old content remain beside
    // the loaded ones.
    FStateTable.FreeAll();
    if (!FStateTable.LoadFromStream(stream))
        throw Stream::EStreamError("bitmap table: the value-to-state table is damaged");
    if (!Streamer::ReadInlineFont(stream, FFont))
        throw Stream::EStreamError("bitmap table: the font record is cut short");
    FTextTable.FreeAll();
    if (!FTextTable.LoadFromStream(stream))
        throw Stream::EStreamError("bitmap table: the value-to-text table is damaged");
    // The head record has no field for transparency, so it is set to a known value here.
    FTransparent = false;
    FState = GetDisplayState();
    return true;
}

}  // namespace OBmpTbl
