/*
 * Draws a straight line between two active points and handles its editing, colour state and
 * storage. The points hold the geometry, and moves and key steps change them first and then
 * rebuild the bounds from them. Draw fetches the display state, then hands over to DrawBody for
 * the solid or dashed stroke and to DrawTerminators for the end marks, both of which paint in
 * FState.Color1. EditProperties changes the parameter block and also the default width that later
 * lines start with.
 */
#include "scheme/display/line/OLine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "scheme/display/line/LinePrm.h"
#include "scheme/frame/model/GraphMat.h"

namespace OLine {

namespace {

// Shared by all lines: a confirmed dialog on one line changes it, and DefaultParams reads it when
// the next line is built. Lines that exist already keep their own Width.
int32_t gDefaultLineWidth = 1;

// Keys of the designer.
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;

// A step of the dash walk: lengths below 1 would never move the walk on.
int32_t Step(int32_t length)
{
    return std::max<int32_t>(length, 1);
}

Element::TRect Inflated(const Element::TRect& r, int32_t by)
{
    return Canvas::Rect(r.Left - by, r.Top - by, r.Right + by, r.Bottom + by);
}

// The part [t0, t1] of the segment a-b (t from 0 at a to 1 at b) inside r, by clipping
// against each side in turn; nothing when the segment misses r.
std::optional<std::pair<double, double>> VisibleStretch(const Element::TPoint& a, const Element::TPoint& b,
                                                        const Element::TRect& r)
{
    // Each side turns into a bound on t: where the segment enters a side's inner half, t0 rises,
    // and where it leaves, t1 falls. For a = (0,0), b = (100,0) and r from (20,-5) to (60,5), the
    // left side gives -20 / -100 = 0.2 and the right side 60 / 100 = 0.6, so the result is 0.2 to
    // 0.6.
    double t0 = 0.0, t1 = 1.0;
    const double dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.X) - r.Left, static_cast<double>(r.Right) - a.X,
                         static_cast<double>(a.Y) - r.Top, static_cast<double>(r.Bottom) - a.Y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so there is no crossing to divide for. It is
        // either wholly outside, or the side sets no bound; two coinciding points take this path
        // on all four sides.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return std::nullopt;
    return std::make_pair(t0, t1);
}

}  // namespace

int32_t DefaultLineWidth()
{
    return gDefaultLineWidth;
}

void SetDefaultLineWidth(int32_t width)
{
    gDefaultLineWidth = width;
}

TLineParams DefaultParams(int32_t color)
{
    // Zeroing the block first leaves both end marks at tmNone, the type at ltSolid and the padding
    // bytes at 0, which matters because the block is written to the stream as raw bytes.
    TLineParams p{};
    p.Width = gDefaultLineWidth;
    p.DashLength = 4;
    p.GapLength = 4;
    p.LineColor = color;
    p.DefaultColor = 1;
    return p;
}

// The base is constructed before FParams, so FColor1 already holds the element's colour when the
// default block is made from it.
TLine::TLine(QWidget* owner, const Element::TElementCreateInfo& info)
    : TElement(owner, info), FParams(DefaultParams(FColor1))
{
}

TLine::TLine(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
             const Element::TPoint& b)
    : TElement(owner, info, r, a, b), FParams(DefaultParams(FColor1))
{
}

void TLine::MoveTo(const Element::TPoint& p, bool)
{
    ColorIndex::TActivePoint& start = EnsurePoint(0);
    ColorIndex::TActivePoint& end = EnsurePoint(1);
    // The shift must be taken before the start is overwritten. With the start at (10,10), the end
    // at (30,20) and p = (15,15), the shift is (5,5) and the end lands on (35,25).
    const int32_t dx = p.X - start.X;
    const int32_t dy = p.Y - start.Y;
    start.X = p.X;
    start.Y = p.Y;
    end.X += dx;
    end.Y += dy;
    RebuildBoundsFromPoints();
    Recalculate();
}

// The bounds are derived from the two points, so a rectangle from outside is ignored.
void TLine::SetBounds(const Element::TRect&) {}

ColorIndex::TElementDisplayState TLine::GetDisplayState()
{
    ColorIndex::TElementDisplayState state = TElement::GetDisplayState();
    // In design, a negative Id on the first tag makes the line show its own colour instead of the
    // state the base worked out. Further tags are not looked at.
    if (Design() && FTags.GetCount() > 0 && FTags.Item(0)->Id < 0)
        state = GetDefaultState();
    return state;
}

ColorIndex::TElementDisplayState TLine::GetDefaultState()
{
    return ColorIndex::TElementDisplayState{FParams.LineColor, FParams.LineColor, 0, 0};
}

void TLine::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    FState = GetDisplayState();
    // The blink toggle below works on FState itself, because DrawBody and DrawTerminators read
    // their colour from there. The copy puts the untoggled state back at the end, so readers of
    // the state between paints do not see the swapped one.
    const ColorIndex::TElementDisplayState kept = FState;
    if (FState.Kind == Element::dkBlinking && FBlinkPhase)
        ColorIndex::ToggleBlinkState(FState);
    const uint8_t kind = FState.Kind;
    // Design comes first in the test, so a line whose state is hidden is still drawn in the
    // designer and can be picked and edited.
    if (Design() || kind == Element::dkNormal || kind == Element::dkBlinking) {
        if ((Selected() && FInfo.Grabbed == 0) || (Design() && MultiSelected()))
            DrawGrips(canvas, true);
        // The group look is for the unselected segments; a selected line is left out here, so its
        // own grips are not painted over.
        if (!Selected() && FGroupMarked && FPoints.Count >= 2) {
            canvas.Pen = Canvas::TPen{Canvas::clWhite, 1, Canvas::TPenStyle::Solid};
            canvas.Brush = Canvas::TBrush{kGroupGripColor, Canvas::TBrushStyle::Solid};
            for (int32_t i = 0; i < 2; ++i) {
                const ColorIndex::TActivePoint* pt = FPoints.Point(i);
                canvas.Rectangle(GetGripRect(Element::TPoint{pt->X, pt->Y}, i == 0));
            }
        }
        DrawBody(canvas);
        if (FPoints.Count >= 2)
            DrawTerminators(canvas);
    } else if (kind == Element::dkHidden) {
        EraseBackground(canvas);
    } else if (kind == Element::dkHiddenBlinking) {
        // A hidden blinking line alternates between the bare background and its full drawing,
        // rather than between two colours.
        if (FBlinkPhase) {
            EraseBackground(canvas);
        } else {
            DrawBody(canvas);
            if (FPoints.Count >= 2)
                DrawTerminators(canvas);
        }
    }
    FState = kept;
}

void TLine::DrawLine(Canvas::TCanvas& canvas, const Element::TPoint& a, const Element::TPoint& b)
{
    canvas.MoveTo(a.X, a.Y);
    canvas.LineTo(b.X, b.Y);
}

void TLine::DrawBody(Canvas::TCanvas& canvas)
{
    if (FPoints.Count < 2)
        return;
    canvas.Pen = Canvas::TPen{FState.Color1, FParams.Width, Canvas::TPenStyle::Solid};
    const Element::TPoint start{FPoints.Point(0)->X, FPoints.Point(0)->Y};
    const Element::TPoint end{FPoints.Point(1)->X, FPoints.Point(1)->Y};
    // Any code other than the two dashed ones draws solid, including a code this program does not
    // know that came from a stream.
    if (FParams.LineType != ltDashed && FParams.LineType != ltDashDot) {
        DrawLine(canvas, start, end);
        return;
    }
    const double x0 = start.X, y0 = start.Y, x1 = end.X, y1 = end.Y;
    const int64_t length = Canvas::RoundToInt(std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)));
    // Both lengths go through Step, so period below is at least 2 and can be divided by, and f
    // grows on each pass of the walk.
    const int32_t dash = Step(FParams.DashLength);
    const int32_t gap = Step(FParams.GapLength);
    const int phases = FParams.LineType == ltDashed ? 2 : 4;
    // The walk only visits the stretch of the line that can reach the canvas: a point far
    // outside (a damaged file) must not cost one step per dash over its whole length.
    // Division points depend on the distance alone, so starting at a later period gives the
    // same dashes as walking from the start.
    const int64_t period = FParams.LineType == ltDashed ? int64_t{dash} + gap : int64_t{dash} + 3 * int64_t{gap};
    // The clip area is widened by the pen width and one pixel, so a stretch whose centre line lies
    // just outside still paints the edge that reaches in.
    const int32_t margin = std::max(FParams.Width, 1) + 1;
    const std::optional<std::pair<double, double>> visible =
        VisibleStretch(start, end, Inflated(canvas.ClipRect(), margin));
    if (!visible)
        return;
    const double lengthD = static_cast<double>(length);
    // The walk starts one whole period before the visible stretch to absorb rounding. With the
    // stretch starting at distance 1000 and a period of 8, that is period 124, at distance 992.
    // Starting on a period boundary is what lets phase begin at 0.
    const int64_t firstPeriod = std::max<int64_t>(0, static_cast<int64_t>(visible->first * lengthD) / period - 1);
    const double walkEnd = visible->second * lengthD + static_cast<double>(period);
    auto divisionPoint = [&](int64_t f) {
        // The point at distance f divides the line in the ratio f to length - f. For f = 25 of
        // 100, r is 1/3 and the result is three quarters of the start plus one quarter of the end.
        // It needs f below length, or the divisor would be zero; the loop condition and the choice
        // of firstPeriod keep to that.
        const float r = static_cast<float>(f) / static_cast<float>(length - f);
        return Element::TPoint{Canvas::RoundToInt((x1 * r + x0) / (r + 1.0)),
                               Canvas::RoundToInt((y1 * r + y0) / (r + 1.0))};
    };
    int phase = 0;
    // f is the distance at which the current piece ends, so it begins at the end of the first
    // dash. With dash and gap of 4 the ends are 4, 8, 12 and so on, and the pieces ending at 4 and
    // 12 are drawn.
    int64_t f = firstPeriod * period + dash;
    Element::TPoint previous = firstPeriod == 0 ? start : divisionPoint(firstPeriod * period);
    while (f < length) {
        if (static_cast<double>(f) > walkEnd)
            return;  // the rest of the line lies beyond the canvas
        const Element::TPoint m = divisionPoint(f);
        // Dashed: 0 dash, 1 gap. Dash-dot: 0 dash, 1 gap, 2 dot, 3 gap.
        if (phase == 0 || phase == 2)
            DrawLine(canvas, previous, m);
        previous = m;
        const bool last = phase == phases - 1;
        // This adds the length of the piece that comes next: a dash after the last phase,
        // otherwise a gap, which is also the length of a dot.
        f += last ? dash : gap;
        phase = last ? 0 : phase + 1;
    }
    // What is left after the last division point is drawn whatever the phase, so the line reaches
    // its end point. At length 14 with 4 and 4, the dash from 8 to 12 is followed by this piece
    // from 12 to 14. Coinciding points leave nothing to draw.
    const double rx = x1 - previous.X, ry = y1 - previous.Y;
    if (Canvas::RoundToInt(std::sqrt(rx * rx + ry * ry)) > 0)
        DrawLine(canvas, previous, end);
}

std::vector<Element::TPoint> TLine::GetArrowPolygon(bool atStart) const
{
    if (FPoints.Count < 2)
        return {};
    const int32_t x0 = FPoints.Point(0)->X, y0 = FPoints.Point(0)->Y;
    const int32_t x1 = FPoints.Point(1)->X, y1 = FPoints.Point(1)->Y;
    // The tip points away from the line, so the direction of travel decides the side. A line from
    // (10,50) to (90,50) has its start tip at (5,50) and its end tip at (95,50); drawn the other
    // way, the tips swap roles. Coinciding points count as a horizontal line running right.
    if (y0 == y1) {
        const int32_t y = y0;
        if (x1 >= x0)
            return atStart ? std::vector<Element::TPoint>{{x0 - 1, y + 4}, {x0 - 5, y}, {x0 - 1, y - 4}}
                           : std::vector<Element::TPoint>{{x1, y - 4}, {x1 + 5, y}, {x1, y + 4}};
        return atStart ? std::vector<Element::TPoint>{{x0, y - 4}, {x0 + 5, y}, {x0, y + 4}}
                       : std::vector<Element::TPoint>{{x1, y + 4}, {x1 - 5, y}, {x1, y - 4}};
    }
    if (x0 == x1) {
        const int32_t x = x0;
        if (y1 >= y0)
            return atStart ? std::vector<Element::TPoint>{{x - 4, y0 - 1}, {x, y0 - 6}, {x + 4, y0 - 1}}
                           : std::vector<Element::TPoint>{{x - 4, y1}, {x, y1 + 6}, {x + 4, y1}};
        return atStart ? std::vector<Element::TPoint>{{x - 4, y0}, {x, y0 + 6}, {x + 4, y0}}
                       : std::vector<Element::TPoint>{{x - 4, y1}, {x, y1 - 6}, {x + 4, y1}};
    }
    return {};
}

// Expects two points; Draw checks this before calling. Marks are painted by kind, points first,
// then small points, then arrows, so where marks overlap on a short line the later kind lies on
// top.
void TLine::DrawTerminators(Canvas::TCanvas& canvas)
{
    const int32_t w = FParams.Width;
    const Element::TPoint ends[2] = {{FPoints.Point(0)->X, FPoints.Point(0)->Y},
                                     {FPoints.Point(1)->X, FPoints.Point(1)->Y}};
    const uint8_t codes[2] = {FParams.StartTerminator, FParams.EndTerminator};
    const bool vertical = ends[0].X == ends[1].X;
    // The outline is one pixel wide whatever the line's width, since the width already goes into
    // the cap rectangles and a thick pen would enlarge the marks again.
    canvas.Pen = Canvas::TPen{FState.Color1, 1, Canvas::TPenStyle::Solid};
    canvas.Brush = Canvas::TBrush{FState.Color1, Canvas::TBrushStyle::Solid};
    for (const uint8_t code : {tmPoint, tmSmallPoint})
        for (int i = 0; i < 2; ++i)
            if (codes[i] == code)
                canvas.Rectangle(code == tmPoint ? GraphMat::LineCapRect(w, vertical, ends[i].X, ends[i].Y)
                                                 : GraphMat::LineCapRectInner(w, vertical, ends[i].X, ends[i].Y));
    for (int i = 0; i < 2; ++i) {
        if (codes[i] != tmArrow)
            continue;
        const std::vector<Element::TPoint> arrow = GetArrowPolygon(i == 0);
        if (!arrow.empty())
            canvas.Polygon(arrow);
    }
}

bool TLine::EditProperties(QWidget* owner)
{
    // Cleared before anything can return, so a cancelled dialog does not leave the answer of an
    // earlier one for the polyline to act on.
    FApplyToGroup = false;
    if (Suspended())
        return false;
    if (!LinePrm::ExecuteLineDialog(owner, FParams, FUseGlobalTable, FColorTable, FApplyToGroup, &FTags))
        return false;
    SetDefaultLineWidth(FParams.Width);
    FColor1 = FParams.LineColor;
    if (FParams.DefaultColor != 0)
        Element::SetDefaultElementColor1(FParams.LineColor);
    FState = GetDisplayState();
    return true;
}

bool TLine::EditorKeyDown(int32_t key, Element::TShiftState shift)
{
    // The four arrow codes are consecutive, so a range test covers them. Other keys return false
    // before the change is announced.
    if (key < kKeyLeft || key > kKeyDown || FPoints.Count < 2)
        return false;
    // Sent while the points still have their old position, so the receiver can act on the state
    // before the move.
    Notify(Element::WM_ELEMENTQUERY, Element::eqAboutToChange, FInfo.Number);
    const int32_t dx = key == kKeyLeft ? -1 : key == kKeyRight ? 1 : 0;
    const int32_t dy = key == kKeyUp ? -1 : key == kKeyDown ? 1 : 0;
    ColorIndex::TActivePoint* start = FPoints.Point(0);
    ColorIndex::TActivePoint* end = FPoints.Point(1);
    if (shift == Element::ssShift) {
        end->X += dx;
        end->Y += dy;
    } else {
        const int32_t step = shift == Element::ssCtrl ? 1 : 5;
        start->X += dx * step;
        start->Y += dy * step;
        end->X += dx * step;
        end->Y += dy * step;
    }
    RebuildBoundsFromPoints();
    Recalculate();
    return true;
}

Element::TRect TLine::EraseRect() const
{
    if (FPoints.Count < 2)
        return FBounds;
    // Half the pen on either side, the point marks' width-plus-two reach and the arrows'
    // six pixels beyond the ends, with one more for the right and bottom edges that a
    // rectangle leaves out.
    const int64_t reach = std::max<int64_t>(FParams.Width, 1) + 7;
    // Computed in 64 bits and clamped, so points near the ends of the 32-bit range do not wrap
    // round. A line of width 1 from (10,50) to (90,50) has a reach of 8 and gives the rectangle
    // (2,42) to (99,59).
    const ColorIndex::TActivePoint* a = FPoints.Point(0);
    const ColorIndex::TActivePoint* b = FPoints.Point(1);
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return Canvas::Rect(clamp(std::min<int64_t>(a->X, b->X) - reach), clamp(std::min<int64_t>(a->Y, b->Y) - reach),
                        clamp(std::max<int64_t>(a->X, b->X) + reach + 1),
                        clamp(std::max<int64_t>(a->Y, b->Y) + reach + 1));
}

void TLine::AdjustEraseRect()
{
    // The area comes from the points and not from FBounds, so repeated calls on a line with two
    // points do not keep widening it.
    FBounds = EraseRect();
}

Element::TRect TLine::GetGripRect(const Element::TPoint& p, bool) const
{
    return Canvas::Rect(p.X - 4, p.Y - 4, p.X + 4, p.Y + 4);
}

bool TLine::SaveToStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    if (!TElement::SaveToStream(stream))
        return false;
    // Follows the common record directly as raw bytes; LoadFromStream reads in the same order, so
    // both must change together.
    stream->WriteBuffer(&FParams, sizeof FParams);
    return true;
}

bool TLine::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    if (!TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    return true;
}

}  // namespace OLine
