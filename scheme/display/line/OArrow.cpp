/*
 * Turns the first bound tag's value into a percent of its range, the percent into a needle angle,
 * and the angle into points painted on an off-screen bitmap that then goes to the canvas. The
 * element owns a text label and passes tag, number, suspend and stream calls on to it, so both
 * work from the same bindings. The label lives in coordinates relative to the element's top-left
 * corner. The range has to be loaded before the percent means anything: loading a stream does it
 * once, and design mode repeats it on every draw that is not suspended.
 */
#include "scheme/display/line/OArrow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CNApi.h"
#include "platform/text/Cp1251.h"
#include "scheme/display/line/ArrParam.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/model/GraphMat.h"

namespace OArrow {

namespace {

int32_t RoundHalfEven(double v)
{
    // Ties go to the even neighbour in the default rounding mode (2.5 gives 2, 3.5 gives 4). The
    // clamp comes before the cast because converting an out-of-range double to int32_t is
    // undefined.
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

}  // namespace

TArrowParams DefaultParams()
{
    TArrowParams p{};
    p.Sweep = sw180;
    p.NeedleLength = 45;
    p.NeedleWidth = 1;
    return p;
}

double Percent(float v, float lo, float hi)
{
    // The two end tests come first, so an empty or reversed range never reaches the division: at
    // or below lo is 0, anything above is 100. A NaN value fails both comparisons and ends as 0 in
    // the third test.
    if (v <= lo)
        return 0;
    if (v >= hi)
        return 100;
    if (hi == lo || std::isnan(v))
        return 0;
    // Widened to double before subtracting, so two large floats cannot overflow. For example 30 in
    // 20..60 gives 10 / 40, that is 25 percent.
    const double p = (static_cast<double>(v) - lo) / (static_cast<double>(hi) - lo) * 100.0;
    return std::clamp(p, 0.0, 100.0);
}

// Works in the element's own coordinates with y growing downwards. With sw180, a 100 by 100
// element, no pivot offset, length 45 and p = 50, the pivot is (50, 50), the angle is a quarter
// turn and the tip is (50, 5).
TNeedle NeedleAt(const TArrowParams& params, int32_t w, int32_t h, double p)
{
    TNeedle n{};
    // The quarter sweeps pivot on a bottom corner, right for sw90Left and left for sw90Right; the
    // others pivot on the centre.
    switch (params.Sweep) {
    case sw90Left:
        n.Pivot = {w + params.PivotDX, h + params.PivotDY};
        break;
    case sw90Right:
        n.Pivot = {params.PivotDX, h + params.PivotDY};
        break;
    default:
        n.Pivot = {w / 2 + params.PivotDX, h / 2 + params.PivotDY};
        break;
    }
    constexpr float pi = std::numbers::pi_v<float>;
    const float share = static_cast<float>(p);
    float a = 0;
    switch (params.Sweep) {
    case sw90Left:
    case sw90Right:
        a = share * pi / 2 / 100;
        break;
    case sw180:
        a = share * pi / 100;
        break;
    default:
        // Three quarters of a turn starting 45 degrees below the horizontal: 0 percent is -45
        // degrees, 50 is straight up, 100 is 225.
        a = share * 3 * pi / 2 / 100 - pi / 4;
        break;
    }
    const double len = params.NeedleLength;
    const double cx = n.Pivot.X, cy = n.Pivot.Y;
    const double cosA = std::cos(a), sinA = std::sin(a);
    // Angle 0 points left, except for sw90Right, which is mirrored and starts pointing right.
    n.Tip.X = params.Sweep == sw90Right ? RoundHalfEven(cosA * len + cx) : RoundHalfEven(cx - cosA * len);
    n.Tip.Y = RoundHalfEven(cy - sinA * len);
    // The head shape points up when unrotated, so this turns it to the needle's direction: at a =
    // 0 it faces left, or right for sw90Right. Its base is centred on the tip, so the point
    // reaches 4 pixels past the needle's length.
    const float r = params.Sweep == sw90Right ? pi / 2 - a : a + 3 * pi / 2;
    const double cosR = std::cos(r), sinR = std::sin(r);
    const Element::TPoint shape[5] = {{-3, 0}, {3, 0}, {3, 0}, {0, -4}, {-3, 0}};
    for (int i = 0; i < 5; ++i) {
        const double x = shape[i].X, y = shape[i].Y;
        n.Head[i] = {RoundHalfEven(x * cosR - y * sinR) + n.Tip.X, RoundHalfEven(x * sinR + y * cosR) + n.Tip.Y};
    }
    n.Head[5] = n.Head[0];
    return n;
}

TArrowElement::TArrowElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TElement(owner, info), FLabel(std::make_unique<OText::TTextLabel>(owner, info))
{
}

TArrowElement::TArrowElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                             const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b), FParams(DefaultParams())
{
    // The label starts in the middle half of the width and 20 pixels high: a 100 by 60 element
    // gives it (25, 20) to (75, 40).
    const int32_t w = r.Right - r.Left;
    const int32_t h = r.Bottom - r.Top;
    const Element::TPoint from{w / 4, h / 2 - 10};
    const Element::TPoint to{3 * (w / 4), h / 2 + 10};
    FLabel = std::make_unique<OText::TTextLabel>(owner, info, Canvas::Rect(from.X, from.Y, to.X, to.Y), from, to);
    // The arrow's value table is its label's, as loading makes it.
    FUseGlobalTable = FLabel->UseGlobalTable();
    RebuildBoundsFromPoints();
}

TArrowElement::~TArrowElement() = default;

bool TArrowElement::SetSuspended(bool suspended)
{
    const bool own = TElement::SetSuspended(suspended);
    // Both calls are made before the results are combined, so the label is told even when the
    // element's own call returns false.
    return FLabel->SetSuspended(suspended) ? own : false;
}

void TArrowElement::AddTagFromInfo(const CoreRecords::TVariableInfo& info)
{
    TElement::AddTagFromInfo(info);
    FLabel->AddTagFromInfo(info);
}

bool TArrowElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    TElement::TagValueChanged(entry);
    if (FParams.ShowLabel)
        FLabel->TagValueChanged(entry);
    return true;
}

void TArrowElement::DeleteTag(int32_t index)
{
    TElement::DeleteTag(index);
    FLabel->DeleteTag(index);
}

void TArrowElement::SetNumber(int32_t number)
{
    TElement::SetNumber(number);
    FLabel->SetNumber(number);
}

bool TArrowElement::TimerTick()
{
    return FLabel->TimerTick();
}

void TArrowElement::LoadRange(int32_t id)
{
    // These defaults stay when no tag is found. Outside design mode a negative id also keeps them.
    FFullLow = FWorkLow = 0;
    FFullHigh = FWorkHigh = 100;
    CoreRecords::TVariableInfo info{};
    const bool found = Design() ? FTags.FirstTagInfo(-1, info) : id >= 0 && FTags.FirstTagInfo(id, info);
    if (!found)
        return;
    FFullLow = info.Min;
    // A reversed full range collapses to its low end; the working limits are taken as they come.
    FFullHigh = info.Max < info.Min ? info.Min : info.Max;
    FWorkLow = info.WMin;
    FWorkHigh = info.WMax;
}

double TArrowElement::CurrentPercent() const
{
    // Without a tag the default value is used directly as a percent.
    if (FTags.GetCount() == 0)
        return std::clamp<double>(FParams.DefaultValue, 0, 100);
    const bool working = FParams.UseWorkingRange != 0;
    return Percent(FTags.Item(0)->Value, working ? FWorkLow : FFullLow, working ? FWorkHigh : FFullHigh);
}

void TArrowElement::Draw(Canvas::TCanvas& canvas, bool fromTick)
{
    if (Suspended())
        return;
    if (Design())
        LoadRange(-1);
    // Subtracted in 64 bits because extreme bounds could overflow 32; the narrowing waits until
    // the size is accepted. A refused size skips the picture but still allows grips.
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left;
    const int64_t h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    const bool composable = DisplayKit::Composable(w64, h64);
    const int32_t w = composable ? static_cast<int32_t>(w64) : 0;
    const int32_t h = composable ? static_cast<int32_t>(h64) : 0;
    if (composable) {
        const TNeedle needle = NeedleAt(FParams, w, h, CurrentPercent());
        Bitmap::TBitmap work(w, h);
        const Element::TRect under = Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Bottom);
        // Without a background picture the needle is composed over what the canvas shows.
        const QImage& source = FInfo.Background ? FInfo.Background->Image() : *canvas.Image();
        work.Canvas().CopyRect(Canvas::Rect(0, 0, w, h), source, under);
        if (FParams.ShowLabel) {
            // The label composes over the work bitmap while it draws. Its background must be put
            // back afterwards, since the bitmap dies with this block and the pointer would dangle.
            // Drawing it before the needle keeps the needle on top.
            FLabel->SetBackground(&work);
            FLabel->Draw(work.Canvas(), fromTick);
            FLabel->SetBackground(FInfo.Background);
        }
        Canvas::TCanvas& c = work.Canvas();
        c.Pen = Canvas::TPen{FParams.NeedleColor, std::max(FParams.NeedleWidth, 1), Canvas::TPenStyle::Solid};
        c.MoveTo(needle.Pivot.X, needle.Pivot.Y);
        c.LineTo(needle.Tip.X, needle.Tip.Y);
        // The head's outline keeps the needle's pen, so a thick needle has a thick head.
        c.Brush = Canvas::TBrush{FParams.NeedleColor, Canvas::TBrushStyle::Solid};
        c.Polygon(needle.Head);
        canvas.Draw(FBounds.Left, FBounds.Top, work.Image());
    }
    if ((Selected() && FInfo.Grabbed == 0) || (Design() && MultiSelected()))
        DrawGrips(canvas, true);
}

bool TArrowElement::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!ArrParam::ExecuteArrowDialog(owner, FParams, *FLabel, &FTags))
        return false;
    RebuildBoundsFromPoints();
    return true;
}

bool TArrowElement::InLabel(int32_t x, int32_t y) const
{
    // An element at left 200 clicked at x = 230 tests 30 against the label's bounds.
    return FParams.ShowLabel && GraphMat::PointInRect({x - FBounds.Left, y - FBounds.Top}, FLabel->Bounds());
}

void TArrowElement::EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (InLabel(x, y)) {
        // Keeps later moves and the release going to the label even when the pointer leaves its
        // rectangle.
        FLabelDrag = true;
        FLabel->EditorMouseDown(button, shift, x - FBounds.Left, y - FBounds.Top);
        return;
    }
    TElement::EditorMouseDown(button, shift, x, y);
}

void TArrowElement::EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (FParams.ShowLabel && (FLabelDrag || InLabel(x, y))) {
        FLabelDrag = false;
        FLabel->EditorMouseUp(button, shift, x - FBounds.Left, y - FBounds.Top);
        return;
    }
    TElement::EditorMouseUp(button, shift, x, y);
}

void TArrowElement::EditorMouseMove(Element::TShiftState shift, int32_t x, int32_t y)
{
    if (FParams.ShowLabel && (FLabelDrag || InLabel(x, y))) {
        FLabel->EditorMouseMove(shift, x - FBounds.Left, y - FBounds.Top);
        return;
    }
    TElement::EditorMouseMove(shift, x, y);
}

bool TArrowElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    // Written as raw bytes between the element record and the label, so the struct's layout and
    // this order are part of the format that loading expects.
    stream->WriteBuffer(&FParams, sizeof FParams);
    return FLabel->SaveToStream(stream);
}

bool TArrowElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    if (!FLabel->LoadFromStream(stream))
        return false;
    int32_t id = -1;
    if (FTags.GetCount() > 0) {
        VarBase::TVarEntry* tag = FTags.Item(0);
        // The id is looked up again by name, and this must precede LoadRange, which finds the
        // descriptor by id.
        tag->Id = CNGetVariableInternalId(Cp1251::FromUtf8(tag->Name).c_str(), 0, 0);
        id = tag->Id;
    }
    LoadRange(id);
    FUseGlobalTable = FLabel->UseGlobalTable();
    // Emptied before appending, so loading again does not pile up duplicate entries.
    FColorTable.FreeAll();
    FColorTable.AppendFrom(FLabel->ColorTable());
    return true;
}

}  // namespace OArrow
