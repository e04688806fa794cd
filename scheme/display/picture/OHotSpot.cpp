#include "scheme/display/picture/OHotSpot.h"

#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/HotEdit.h"

namespace OHotSpot {

namespace {

// A solid fill of a region already in the brush's colour changes nothing: a second point
// in a filled region is skipped rather than filled again.
bool AlreadyFilled(const Canvas::TBrush& brush, Canvas::TColor colour)
{
    return brush.Style == Canvas::TBrushStyle::Solid &&
           Canvas::ColorToPixel(brush.Color) == Canvas::ColorToPixel(colour);
}

}  // namespace

THotSpot::THotSpot(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info) {}

THotSpot::THotSpot(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                   const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
}

bool THotSpot::GetEditorFlag() const
{
    return false;
}

void THotSpot::MoveBy(int32_t, int32_t) {}

ColorIndex::TElementDisplayState THotSpot::GetDefaultState()
{
    return ColorIndex::TElementDisplayState{FColor2, FColor2, Element::dkNormal, 0};
}

ColorIndex::TElementDisplayState THotSpot::GetDisplayState()
{
    ColorIndex::TElementDisplayState state = GetDefaultState();
    if (FTags.GetCount() > 0)
        FBrushTable.Lookup(FTags.Item(0)->Value, state.Color1, state.Color2, state.Kind);
    return state;
}

Canvas::TBrushStyle THotSpot::GetBrushStyle() const
{
    if (FTags.GetCount() == 0)
        return Canvas::TBrushStyle::Solid;
    return Canvas::BrushStyleFromInt(FBrushTable.GetBrushStyle(0, FTags.Item(0)->Value));
}

void THotSpot::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    const ColorIndex::TElementDisplayState computed = GetDisplayState();
    FState = computed;
    if (FState.Kind == Element::dkBlinking && FBlinkPhase)
        ColorIndex::ToggleBlinkState(FState);
    const Canvas::TBrush brush{FState.Color1, GetBrushStyle()};
    if (FProtected)
        FillProtected(canvas, brush);
    else
        FillDirect(canvas, brush);
    if (Selected() && FInfo.Grabbed == 0)
        DrawGrips(canvas, true);
    FState = computed;
}

void THotSpot::FillProtected(Canvas::TCanvas& canvas, const Canvas::TBrush& brush)
{
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left, h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    if (!FInfo.Background || !DisplayKit::Composable(w64, h64))
        return;
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    const ColorIndex::TActivePoint at = EnsurePoint(0);
    Bitmap::TBitmap region(w, h);
    Canvas::TCanvas& c = region.Canvas();
    c.CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(), Canvas::Rect(at.X, at.Y, at.X + w, at.Y + h));
    c.Brush = brush;
    for (const Element::TPoint& p : FFillPoints) {
        const Canvas::TColor colour = c.GetPixel(p.X, p.Y);
        if (colour >= 0 && !AlreadyFilled(brush, colour))
            c.FloodFill(p.X, p.Y, colour, Canvas::TFillStyle::Surface);
    }
    canvas.Draw(at.X, at.Y, region.Image());
}

void THotSpot::FillDirect(Canvas::TCanvas& canvas, const Canvas::TBrush& brush)
{
    EraseBackground(canvas);
    canvas.Brush = brush;
    for (const Element::TPoint& p : FFillPoints) {
        const int32_t x = FBounds.Left + p.X, y = FBounds.Top + p.Y;
        const Canvas::TColor colour = canvas.GetPixel(x, y);
        if (colour >= 0 && !AlreadyFilled(brush, colour))
            canvas.FloodFill(x, y, colour, Canvas::TFillStyle::Surface);
    }
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
}

Element::TRect THotSpot::CornerGripRect(const Element::TPoint& p0, const Element::TPoint& p1, int corner)
{
    switch (corner) {
    case 0:
        return Canvas::Rect(p0.X, p0.Y, p0.X + 8, p0.Y + 8);
    case 1:
        return Canvas::Rect(p1.X - 8, p1.Y - 8, p1.X, p1.Y);
    case 2:
        return Canvas::Rect(p1.X - 8, p0.Y, p1.X, p0.Y + 8);
    default:
        return Canvas::Rect(p0.X, p1.Y - 8, p0.X + 8, p1.Y);
    }
}

void THotSpot::DrawGrips(Canvas::TCanvas& canvas, bool)
{
    if (FPoints.Count < 2)
        return;
    const Element::TPoint p0{FPoints.Point(0)->X, FPoints.Point(0)->Y};
    const Element::TPoint p1{FPoints.Point(1)->X, FPoints.Point(1)->Y};
    canvas.Pen = Canvas::TPen{Canvas::clWhite, 1, Canvas::TPenStyle::Solid};
    canvas.Brush = Canvas::TBrush{0x800000, Canvas::TBrushStyle::Solid};
    for (int corner = 0; corner < 4; ++corner)
        canvas.Rectangle(CornerGripRect(p0, p1, corner));
}

bool THotSpot::EditProperties(QWidget* owner)
{
    if (Suspended() || !FInfo.Background)
        return false;
    return HotEdit::ExecuteHotSpotEditor(owner, *this);
}

bool THotSpot::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    const uint8_t flag = FProtected ? 1 : 0;
    stream->WriteBuffer(&flag, 1);
    const int32_t n = static_cast<int32_t>(FFillPoints.size());
    stream->WriteBuffer(&n, 4);
    for (const Element::TPoint& p : FFillPoints) {
        const int32_t xy[2] = {p.X, p.Y};
        stream->WriteBuffer(xy, sizeof xy);
    }
    FRestricted.SaveToStream(stream);
    FBrushTable.SaveToStream(stream);
    return true;
}

bool THotSpot::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    uint8_t flag = 0;
    stream->ReadBuffer(&flag, 1);
    FProtected = flag != 0;
    const int32_t n = Stream::ReadInt32(*stream);
    if (n < 0 || n > kMaxPoints || int64_t{n} * 8 > stream->Size() - stream->Position())
        throw Stream::EStreamError("hot spot: the point count does not fit the record");
    FFillPoints.clear();
    for (int32_t i = 0; i < n; ++i) {
        int32_t xy[2];
        stream->ReadBuffer(xy, sizeof xy);
        FFillPoints.push_back({xy[0], xy[1]});
    }
    FRestricted.FreeAll();
    if (!FRestricted.LoadFromStream(stream))
        throw Stream::EStreamError("hot spot: the restricted colours are damaged");
    FBrushTable.FreeAll();
    if (!FBrushTable.LoadFromStream(stream))
        throw Stream::EStreamError("hot spot: the value-to-brush table is damaged");
    FState = GetDisplayState();
    return true;
}

}  // namespace OHotSpot
