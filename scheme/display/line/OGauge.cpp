/*
 * Paints a bar split into a filled and a free part by the value of the first bound tag. Draw turns
 * the value into a percentage with Percent, picks the colours, lets SplitRect cut the bounds and
 * then adds the border lines. The range in FLow and FHigh comes from LoadRange: once on loading at
 * run time, and on each paint of a bound gauge in design mode. Loading must find the tag's
 * internal id before that, as the run-time range is looked up by it.
 */
#include "scheme/display/line/OGauge.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CNApi.h"
#include "platform/text/Cp1251.h"
#include "scheme/display/line/GaugeDlg.h"

namespace OGauge {

// The fields not set here stay zero, which means a fill from the bottom up, absolute data and no
// border.
TGaugeParams DefaultParams()
{
    TGaugeParams p{};
    p.DefaultValue = 50;
    p.FillColor = 0x0000FF;
    p.FreeColor = 0xFFFFFF;
    return p;
}

double Percent(float v, uint8_t dataFormat, float low, float high)
{
    double p = 0;
    if (dataFormat == dfPercent) {
        p = v;
    } else {
        const double span = std::fabs(static_cast<double>(high) - low);
        // Works on distances, so for the range 20..120 a value of 70 gives 50 and a value of 10
        // gives 10. The zero span is caught before the division.
        p = span != 0 ? std::fabs(static_cast<double>(v) - low) / span * 100.0 : 0.0;
    }
    // std::clamp would let a NaN through, and SplitRect would then convert it to an integer, which
    // is undefined.
    if (std::isnan(p))
        return 0;
    return std::clamp(p, 0.0, 100.0);
}

// The share is rounded once, for the filled part, and the free part starts from that edge, so the
// two neither overlap nor leave a gap. A height of 25 at 50 percent is 12.5, which the default
// rounding mode takes to the even 12, leaving 13 free. The share is expected in 0..100, as Percent
// gives it.
void SplitRect(const Element::TRect& b, uint8_t direction, double p, Element::TRect& fill, Element::TRect& free)
{
    const int64_t h = int64_t{b.Bottom} - b.Top;
    const int64_t w = int64_t{b.Right} - b.Left;
    auto part = [p](int64_t span) {
        return static_cast<int32_t>(std::nearbyint(static_cast<double>(span) * p / 100.0));
    };
    switch (direction) {
    case gdTopDown:
        fill = Canvas::Rect(b.Left, b.Top, b.Right, b.Top + part(h));
        free = Canvas::Rect(b.Left, fill.Bottom, b.Right, b.Bottom);
        break;
    case gdLeftToRight:
        fill = Canvas::Rect(b.Left, b.Top, b.Left + part(w), b.Bottom);
        free = Canvas::Rect(fill.Right, b.Top, b.Right, b.Bottom);
        break;
    case gdRightToLeft:
        fill = Canvas::Rect(b.Right - part(w), b.Top, b.Right, b.Bottom);
        free = Canvas::Rect(b.Left, b.Top, fill.Left, b.Bottom);
        break;
    default:
        fill = Canvas::Rect(b.Left, b.Bottom - part(h), b.Right, b.Bottom);
        free = Canvas::Rect(b.Left, b.Top, b.Right, fill.Top);
        break;
    }
}

TSimpleGauge::TSimpleGauge(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info) {}

TSimpleGauge::TSimpleGauge(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                           const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b), FParams(DefaultParams())
{
    LoadRange(-1);
}

// The range is reset first, so a missing tag or an id below 0 at run time leaves 0..100 and not
// the range of an earlier tag. A high limit pulled up to the low one makes a zero span, which
// Percent shows as empty.
void TSimpleGauge::LoadRange(int32_t id)
{
    FLow = 0;
    FHigh = 100;
    CoreRecords::TVariableInfo info{};
    const bool found = Design() ? FTags.FirstTagInfo(-1, info) : id >= 0 && FTags.FirstTagInfo(id, info);
    if (!found)
        return;
    FLow = info.Min;
    FHigh = info.Max < info.Min ? info.Min : info.Max;
}

// The block's colours go in first and are replaced only when the table has a row for the value, so
// both outputs are set on every path.
void TSimpleGauge::Colors(float value, int32_t& fill, int32_t& free) const
{
    fill = FParams.FillColor;
    free = FParams.FreeColor;
    if (NoDecoding())
        return;
    ColorIndex::TElementDisplayState state{};
    if (FColorTable.Lookup(value, state)) {
        fill = state.Color1;
        free = state.Color2;
    }
}

void TSimpleGauge::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    double p = 0;
    int32_t fillColor = FParams.FillColor, freeColor = FParams.FreeColor;
    if (FTags.GetCount() > 0) {
        // In design mode the tag can be changed between paints, so its range is read again each
        // time.
        if (Design())
            LoadRange(-1);
        const float v = FTags.Item(0)->Value;
        p = Percent(v, FParams.DataFormat, FLow, FHigh);
        Colors(v, fillColor, freeColor);
    } else {
        p = std::clamp<double>(FParams.DefaultValue, 0, 100);
        // DefaultValue is a percentage, so without a tag the table is asked only when the data are
        // percentages too.
        if (FParams.DataFormat == dfPercent)
            Colors(static_cast<float>(FParams.DefaultValue), fillColor, freeColor);
    }
    Element::TRect fill, free;
    SplitRect(FBounds, FParams.Direction, p, fill, free);
    canvas.Brush = Canvas::TBrush{freeColor, Canvas::TBrushStyle::Solid};
    canvas.FillRect(free);
    canvas.Brush = Canvas::TBrush{fillColor, Canvas::TBrushStyle::Solid};
    canvas.FillRect(fill);
    if (FParams.Border != 0) {
        canvas.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
        const Element::TRect& b = FBounds;
        auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            canvas.MoveTo(x0, y0);
            canvas.LineTo(x1, y1);
        };
        if (FParams.LeftLine)
            line(b.Left, b.Bottom, b.Left, b.Top);
        if (FParams.RightLine)
            line(b.Right, b.Bottom, b.Right, b.Top);
        if (FParams.TopLine)
            line(b.Left, b.Top, b.Right, b.Top);
        if (FParams.BottomLine)
            line(b.Left, b.Bottom, b.Right, b.Bottom);
    }
    if ((Selected() && FInfo.Grabbed == 0) || (Design() && MultiSelected()))
        DrawGrips(canvas, true);
}

bool TSimpleGauge::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    return GaugeDlg::ExecuteGaugeDialog(owner, FParams, FUseGlobalTable, FColorTable, &FTags);
}

bool TSimpleGauge::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    // The packed struct is the stream form itself, so a change in its layout changes the format of
    // saved schemes.
    stream->WriteBuffer(&FParams, sizeof FParams);
    return true;
}

bool TSimpleGauge::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    int32_t id = -1;
    if (FTags.GetCount() > 0) {
        VarBase::TVarEntry* tag = FTags.Item(0);
        // The id is looked up anew from the name, converted from UTF-8 to the 1251 code page for
        // the call. This has to follow the base load, which brings in the tags, and come before
        // LoadRange.
        tag->Id = CNGetVariableInternalId(Cp1251::FromUtf8(tag->Name).c_str(), 0, 0);
        id = tag->Id;
    }
    LoadRange(id);
    return true;
}

}  // namespace OGauge
