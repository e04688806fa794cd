/*
 * Draws a figure with its shadow, text and border, where each colour follows the value of the
 * first bound tag. RebuildTables turns the decoder texts of the set into lookup tables, so it has
 * to run after those texts change. On a paint, Draw first calls GetDisplayState, which looks the
 * value up into the four sub-states and sums them up in FState. Background, figure, text and
 * border then go in that order onto one off-screen bitmap, which reaches the canvas in a single
 * copy. The drawing helpers read the sub-states and FBlinkPhase, so they rely on that first call.
 */
#include "scheme/display/line/OEllips.h"

#include <algorithm>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Frames.h"
#include "platform/format/NumFmt.h"

namespace OEllips {

namespace {

// Widths, offsets and the figure parameter from a damaged set are held to what a picture
// of the largest composable size can show, so no wide pen or long walk runs unbounded.
constexpr int32_t kMaxPenWidth = 64;
constexpr int32_t kMaxOffset = 4 * DisplayKit::kMaxComposedSide;

// One part of such a kind is enough for GetDisplayState to report kind 3 for the whole element,
// unless the base itself is of kind 1 or 2.
bool Blinks(uint8_t kind)
{
    return kind == 2 || kind == 3 || kind == 5 || kind == 6;
}

}  // namespace

// The corners are joined in the order given and the last one closes to the first. The right
// triangles, the parallelogram and the valves end at w - 1 and h - 1, while the other triangles
// and the rhombus reach w and h. e slides the apex of a triangle off the middle of its side.
std::vector<Canvas::TPoint> FigurePoints(uint8_t type, int32_t w, int32_t h, int32_t e)
{
    const int32_t w1 = w - 1, h1 = h - 1;
    switch (type) {
    case ftTriangleUp:
        return {{e + w / 2, 0}, {w, h}, {0, h}};
    case ftTriangleDown:
        return {{0, 0}, {w, 0}, {e + w / 2, h}};
    case ftTriangleLeft:
        return {{0, e + h / 2}, {w, 0}, {w, h}};
    case ftTriangleRight:
        return {{0, 0}, {w, e + h / 2}, {0, h}};
    case ftRightTriangle1:
        return {{0, 0}, {0, h1}, {w1, h1}};
    case ftRightTriangle2:
        return {{0, 0}, {w1, 0}, {0, h1}};
    case ftRightTriangle3:
        return {{w1, 0}, {w1, h1}, {0, h1}};
    case ftRightTriangle4:
        return {{0, 0}, {w1, 0}, {w1, h1}};
    case ftRhombus:
        // e moves opposite corners in opposite directions, so the figure stays symmetric about its
        // centre: 100 x 60 with e = 10 gives (60,0), (100,40), (40,60), (0,20).
        return {{e + w / 2, 0}, {w, e + h / 2}, {w / 2 - e, h}, {0, h / 2 - e}};
    case ftParallelogram:
        // The sign of e picks the way the figure leans, and both branches keep it inside the
        // width. With w = 100, e = 20 puts the top edge at 20..99 and the bottom at 0..79; e = -20
        // swaps the two.
        if (e >= 0)
            return {{e, 0}, {w1, 0}, {w1 - e, h1}, {0, h1}};
        return {{0, 0}, {w1 + e, 0}, {w1, h1}, {-e, h1}};
    case ftValveH:
        // The order of the corners matters: two of the edges are the diagonals, so the outline
        // crosses itself in the middle and forms two triangles that meet there. Sorting the
        // corners around the rectangle would give a plain rectangle.
        return {{0, 0}, {w1, h1}, {w1, 0}, {0, h1}};
    case ftValveV:
        return {{0, 0}, {w1, 0}, {0, h1}, {w1, h1}};
    default:
        return {};
    }
}

TShapes::TShapes(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info) {}

TShapes::TShapes(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                 const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
}

// The texts are read first and the project's default table then replaces the ones whose key is
// set. Design mode stops before that step, so the designer sees the set's own tables. The font and
// text tables have no default to switch to.
void TShapes::RebuildTables()
{
    FBaseTable.FromBase64Text(FParams.BaseColorDecoder);
    FBackTable.FromBase64Text(FParams.BkGndColorDecode);
    FPenTable.FromBase64Text(FParams.PenColorDecoder);
    FFontTable.FromBase64Text(FParams.FontColorDecoder);
    FTextTable.FromBase64Text(FParams.ValueToStrDecoder);
    if (Design())
        return;
    if (FParams.UseDefaultBaseColorDecoder)
        ColorIndex::CopyDefaultColorTable(&FBaseTable);
    if (FParams.UseDefaultBkGndDecoder)
        ColorIndex::CopyDefaultColorTable(&FBackTable);
    if (FParams.UseDefaultPenColorDecoder)
        ColorIndex::CopyDefaultColorTable(&FPenTable);
}

// Resets all four sub-states together with FState, which also drops the blink toggling that an
// earlier Draw left in them. Both colours of a pair are the same and the kind is 0, so an element
// without a tag is steady.
Element::TElementDisplayState TShapes::GetDefaultState()
{
    FState = {FParams.DefFillColor, FParams.DefFillColor, 0, 0};
    FBase = {FParams.DefFillColor, FParams.DefFillColor, 0, 0};
    FBack = {FParams.BkGndColor, FParams.BkGndColor, 0, 0};
    FPen = {FParams.PenColor, FParams.PenColor, 0, 0};
    FFont = {FParams.Font.Color, FParams.Font.Color, 0, 0};
    return FState;
}

Element::TElementDisplayState TShapes::GetDisplayState()
{
    GetDefaultState();
    if (FTags.GetCount() == 0)
        return FState;
    const float v = FTags.Item(0)->Value;
    FBaseTable.Lookup(v, FBase);
    FBackTable.Lookup(v, FBack);
    FPenTable.Lookup(v, FPen);
    FFontTable.Lookup(v, FFont);
    FState.Color1 = FBase.Color1;
    FState.Color2 = FBase.Color2;
    // Kinds 1 and 2 of the base act on the whole element, as Draw then erases it or blinks it as
    // one. Otherwise any blinking part gives 3, which keeps the element drawn in both phases and
    // lets the parts change by themselves. For example, base 0 with pen 2 gives 3.
    if (FBase.Kind == 1 || FBase.Kind == 2)
        FState.Kind = FBase.Kind;
    else if (Blinks(FBase.Kind) || Blinks(FBack.Kind) || Blinks(FPen.Kind) || Blinks(FFont.Kind))
        FState.Kind = 3;
    else
        FState.Kind = 0;
    return FState;
}

// Grows FBounds on the sides where the shadow sticks out. It works on FBounds in place, so every
// further call grows it again. The cases must match those in DrawFigure: from 100 x 60 with depth
// 8, type 0 gives 108 x 68, and DrawFigure takes the 8 off again and puts the figure at (8,8), its
// old place.
void TShapes::AdjustEraseRect()
{
    if (!FParams.UseShadow)
        return;
    // The limits are the same as in DrawFigure; with different ones the figure would change its
    // size or place once the depth passes the smaller limit.
    const int32_t d = std::clamp(FParams.ShadowDept, -kMaxOffset, kMaxOffset);
    switch (FParams.ShadowType) {
    case 0:
        FBounds.Top -= d;
        FBounds.Left -= d;
        break;
    case 1:
        FBounds.Bottom += d;
        FBounds.Left -= d;
        break;
    case 2:
        FBounds.Top -= d;
        FBounds.Right += d;
        break;
    default:
        FBounds.Bottom += d;
        FBounds.Right += d;
        break;
    }
}

std::string TShapes::GetText() const
{
    const PEllips::TEllipsValues& p = FParams;
    if (p.LockTextOutput)
        return {};
    std::string text = p.DefStrOutput;
    const bool bound = FTags.GetCount() > 0;
    // A non-zero type takes the text from the table, and a value without a row keeps DefStrOutput.
    // Type 0 formats the number of the tag, with precision and digits held to the ranges given
    // here. Prefix and postfix go around the default text too: value 12 with no digits, prefix
    // "T=" and postfix " C" reads "T=12 C".
    if (p.TxtDataType != 0) {
        std::string found;
        if (bound && FTextTable.Lookup(FTags.Item(0)->Value, found))
            text = found;
    } else if (bound) {
        text = NumFmt::FloatToStrF(FTags.Item(0)->Value, NumFmt::TFloatFormat::Fixed, std::clamp(p.Precision, 1, 18),
                                   std::clamp(p.Digits, 0, 18));
    }
    if (!p.Prefix.empty())
        text = p.Prefix + text;
    if (!p.Postfix.empty())
        text += p.Postfix;
    return text;
}

void TShapes::PrepareBitmap(Bitmap::TBitmap& bitmap, int32_t w, int32_t h)
{
    bitmap.SetSize(w, h);
    Canvas::TCanvas& c = bitmap.Canvas();
    // A hidden background is treated like a transparent one: the scheme's picture is copied in, so
    // the place does not show a stale or plain rectangle. In kind 2 this happens in the phase
    // where FBlinkPhase is set.
    const bool hidden = FBack.Kind == 1 || (FBack.Kind == 2 && FBlinkPhase);
    if (!FParams.BkGndTransparent && !hidden) {
        c.Brush = Canvas::TBrush{FBack.Color1, Canvas::TBrushStyle::Solid};
        c.FillRect(Canvas::Rect(0, 0, w, h));
    } else if (FInfo.Background) {
        int32_t x = FBounds.Left, y = FBounds.Top;
        // The place in the background picture comes from the element's first point when it has
        // one, and from the corner of FBounds otherwise.
        if (FPoints.Count > 0) {
            x = FPoints.Point(0)->X;
            y = FPoints.Point(0)->Y;
        }
        c.CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(), Canvas::Rect(x, y, x + w, y + h));
    }
}

// W and H are the full bitmap with the shadow, w and h the figure alone. The shadow and the figure
// are the same outline painted twice at different offsets, the shadow first so that the figure
// covers it.
void TShapes::DrawFigure(Canvas::TCanvas& c, int32_t W, int32_t H)
{
    const PEllips::TEllipsValues& p = FParams;
    const int32_t d = std::clamp(p.ShadowDept, -kMaxOffset, kMaxOffset);
    const int32_t s = p.UseShadow ? d : 0;
    const int32_t w = W - s, h = H - s;
    const int32_t e = std::clamp(p.ExtParam, -kMaxOffset, kMaxOffset);
    // An unknown type becomes an ellipse here, before the corners are made, so the polygon branch
    // is not reached with an empty list.
    const uint8_t type = p.FigureType > ftValveV ? uint8_t{ftEllipse} : p.FigureType;
    const std::vector<Canvas::TPoint> corners = FigurePoints(type, w, h, e);

    auto paint = [&](int32_t dx, int32_t dy) {
        switch (type) {
        case ftEllipse:
            c.Ellipse(dx, dy, dx + w, dy + h);
            break;
        case ftRectangle:
            c.Rectangle(dx, dy, dx + w, dy + h);
            break;
        case ftRoundRect:
            c.RoundRect(dx, dy, dx + w, dy + h, e, e);
            break;
        default: {
            std::vector<Canvas::TPoint> moved = corners;
            for (Canvas::TPoint& pt : moved) {
                pt.X += dx;
                pt.Y += dy;
            }
            c.Polygon(moved);
            break;
        }
        }
    };

    int32_t fx = 0, fy = 0;
    if (p.UseShadow) {
        int32_t sx = d, sy = d;
        switch (p.ShadowType) {
        case 0:
            sx = 0;
            sy = 0;
            fx = d;
            fy = d;
            break;
        case 1:
            sx = 0;
            sy = d;
            fx = d;
            fy = 0;
            break;
        case 2:
            sx = d;
            sy = 0;
            fx = 0;
            fy = d;
            break;
        default:
            break;
        }
        c.Pen = Canvas::TPen{p.ShadowColor, 1, Canvas::TPenStyle::Solid};
        c.Brush = Canvas::TBrush{p.ShadowColor, Canvas::TBrushStyle::Solid};
        paint(sx, sy);
    }
    // Without an outline the pen is clear rather than left out, since the brush and the shape call
    // still need one. A pen of kind 2 disappears while FBlinkPhase is set.
    if (p.PenDisabled || FPen.Kind == 1 || (FPen.Kind == 2 && FBlinkPhase))
        c.Pen = Canvas::TPen{FBase.Color1, 1, Canvas::TPenStyle::Clear};
    else
        c.Pen = Canvas::TPen{FPen.Color1, std::clamp(p.PenWidth, 1, kMaxPenWidth), Canvas::TPenStyle::Solid};
    const bool right = type >= ftRightTriangle1 && type <= ftRightTriangle4;
    // Right triangles take the fill from FState, which Draw toggles when any part makes the
    // element kind 3. The other figures take it from FBase, which is toggled only when its own
    // kind is 3.
    c.Brush = Canvas::TBrush{right ? FState.Color1 : FBase.Color1, Canvas::BrushStyleFromInt(p.FillStyle)};
    paint(fx, fy);
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Pen.Style = Canvas::TPenStyle::Solid;
}

void TShapes::DrawText(Canvas::TCanvas& c, int32_t W, int32_t H)
{
    const uint8_t kind = FFont.Kind;
    if (kind == 1)
        return;
    // Text of these kinds is written only while FBlinkPhase is set, the phase in which a
    // background or outline of kind 2 is hidden.
    if ((kind == 2 || kind == 4 || kind == 5 || kind == 6) && !FBlinkPhase)
        return;
    const std::string text = GetText();
    if (text.empty())
        return;
    c.Font = FParams.Font;
    c.Font.Color = FFont.Color1;
    const Canvas::TSize size = c.TextExtent(text);
    int32_t x = 0, y = 0;
    if (FParams.HJustify == 0)
        x = W - size.cx;
    else if (FParams.HJustify == 2)
        x = (W - size.cx) / 2;
    if (FParams.VJustify == 1)
        y = H - size.cy;
    else if (FParams.VJustify == 2)
        y = (H - size.cy) / 2;
    // The margins are added after the justification and always move the text right and down. With
    // W = 100, a text 40 wide, centring and a margin of 5, x is 30 + 5 = 35.
    x += FParams.HMargine;
    y += FParams.VMargine;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.SetBkMode(Canvas::TBkMode::Transparent);
    c.TextOut(x, y, text);
    c.Brush.Style = Canvas::TBrushStyle::Solid;
}

void TShapes::DrawBorder(Canvas::TCanvas& c, int32_t W, int32_t H)
{
    // The upper limit follows the element's size, since a wider border could show nothing more.
    const int32_t b = std::clamp<int32_t>(FParams.BorderWidth, 0, std::max(W, H) + 1);
    Canvas::TRect r = Canvas::Rect(0, 0, W, H);
    const Canvas::TColor H3 = Canvas::clBtnHighlight, S3 = Canvas::clBtnShadow, silver = Canvas::clSilver;
    auto steps = [&](Canvas::TColor a1, Canvas::TColor b1, Canvas::TColor a2, Canvas::TColor b2, Canvas::TColor a3,
                     Canvas::TColor b3) {
        // The three steps share r, and the middle one is left out when b is 0 or 1. A width of 4
        // makes steps of 1, 3 and 1.
        Frames::Frame3D(c, r, a1, b1, 1);
        if (b - 1 > 0)
            Frames::Frame3D(c, r, a2, b2, b - 1);
        Frames::Frame3D(c, r, a3, b3, 1);
    };
    switch (FParams.BorderType) {
    case 1: {
        c.Pen = Canvas::TPen{FParams.BorderColor, std::max(b, 1), Canvas::TPenStyle::Solid};
        auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            c.MoveTo(x0, y0);
            c.LineTo(x1, y1);
        };
        // A wide pen is centred on its line, so each line is moved inwards by half the width to
        // keep it inside the bitmap. With b = 3 and W = 100 the upright lines lie at x = 1 and x =
        // 98.
        line(b / 2, 0, b / 2, H + 1);
        line(W - (b + 1) / 2, 0, W - (b + 1) / 2, H + 1);
        line(0, b / 2, W, b / 2);
        line(0, H - (b + 1) / 2, W, H - (b + 1) / 2);
        break;
    }
    case 2:
        steps(H3, S3, silver, silver, S3, H3);
        break;
    case 3:
        steps(H3, S3, H3, S3, H3, S3);
        break;
    case 4:
        steps(S3, H3, S3, H3, S3, H3);
        break;
    case 5:
        steps(S3, H3, silver, silver, H3, S3);
        break;
    default:
        break;
    }
}

void TShapes::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    GetDisplayState();
    // FState is toggled below for this paint only and put back at the end, so that after Draw it
    // holds the computed state and not the colours of one phase. The sub-states need no such copy,
    // because the next GetDisplayState resets them.
    const Element::TElementDisplayState computed = FState;
    if (FState.Kind == 3 && FBlinkPhase) {
        ColorIndex::ToggleBlinkState(FState);
        for (Element::TElementDisplayState* sub : {&FBase, &FBack, &FPen, &FFont})
            if (sub->Kind == 3)
                ColorIndex::ToggleBlinkState(*sub);
    }
    const uint8_t kind = FState.Kind;
    // Design mode draws in any state, so that an element hidden by its kind can still be seen and
    // picked. At run time kind 1 is erased, and kind 2 is erased in one phase and drawn in the
    // other.
    if (Design() || kind == 0 || kind == 3 || (kind == 2 && !FBlinkPhase)) {
        // The sides are taken in 64 bits because the difference of two extreme 32-bit edges would
        // overflow before Composable could refuse it.
        const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left;
        const int64_t h64 = int64_t{FBounds.Bottom} - FBounds.Top;
        if (DisplayKit::Composable(w64, h64)) {
            const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
            Bitmap::TBitmap bitmap;
            PrepareBitmap(bitmap, w, h);
            DrawFigure(bitmap.Canvas(), w, h);
            DrawText(bitmap.Canvas(), w, h);
            DrawBorder(bitmap.Canvas(), w, h);
            canvas.Draw(FBounds.Left, FBounds.Top, bitmap.Image());
        }
        if ((Selected() && FInfo.Grabbed == 0) || (Design() && MultiSelected()))
            DrawGrips(canvas, true);
    } else if (kind == 1 || kind == 2) {
        EraseBackground(canvas);
    }
    FState = computed;
}

bool TShapes::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!PEllips::ExecuteShapesDialog(owner, FParams, &FTags))
        return false;
    // The tables are derived from the texts the dialog may have changed; without this the old
    // colours would stay in use.
    RebuildTables();
    return true;
}

bool TShapes::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    return FParams.SaveToStream(stream);
}

bool TShapes::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    // A text that is no ini leaves the defaults; a block that is not there is a damaged record.
    if (!FParams.LoadFromStream(stream))
        return false;
    RebuildTables();
    return true;
}

}  // namespace OEllips
