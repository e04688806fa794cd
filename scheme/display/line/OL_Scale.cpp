/*
 * Draws a row or column of number labels that divide a range into equal parts. Recalculate takes
 * the range and unit from GetRange and keeps the finished texts in FLabels. Draw only measures
 * those texts, has LayoutLabels place them and writes them over the background. A change to the
 * settings or the tag therefore shows only after another Recalculate, which the constructors, the
 * dialog and the load each run as their last step.
 */
#include "scheme/display/line/OL_Scale.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/painters/GradientPaint.h"
#include "platform/format/NumFmt.h"
#include "platform/text/FixedText.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/PL_Scale.h"
#include "scheme/frame/model/Streamer.h"

namespace OL_Scale {

TLinearScaleParams DefaultParams()
{
    TLinearScaleParams p{};
    p.Minimum = 0;
    p.Maximum = 100;
    SetUnitText(p, "%");
    p.Parts = 5;
    p.Decimals = 1;
    p.HideUnit = 1;
    p.BaseColor = 0x800000;
    return p;
}

std::string UnitText(const TLinearScaleParams& p)
{
    return FixedText::ReadShort(p.Unit);
}

void SetUnitText(TLinearScaleParams& p, const std::string& unit)
{
    FixedText::WriteShort(p.Unit, unit);
}

std::vector<std::string> LabelTexts(float lo, float hi, int32_t parts, int32_t decimals, bool ignoreSign,
                                    const std::string& unit)
{
    std::vector<std::string> labels;
    // Zero parts count as one, which also keeps the division below from a zero divisor.
    const int32_t n = parts == 0 ? 1 : parts;
    // The negated comparison also turns away a NaN limit, which a plain lo > hi would let pass.
    if (n < 0 || !(lo <= hi))
        return labels;
    float d = (hi - lo) / static_cast<float>(n);
    // With equal limits the step would be zero and v would never pass hi; a step of 1 ends the
    // loop after a single label.
    if (d == 0)
        d = 1;
    // There is one label more than there are parts: 0..100 in 5 parts steps by 20 and gives six,
    // from 0 to 100. The cap also ends the loop when the step is too small to change a large
    // float, where v would otherwise stay the same for ever.
    const int64_t most = int64_t{std::min(n, kMaxParts)} + 1;
    const int digits = std::clamp<int32_t>(decimals, 0, 18);
    for (float v = lo; v <= hi && static_cast<int64_t>(labels.size()) < most; v = v + d)
        labels.push_back(NumFmt::FloatToStrF(ignoreSign ? std::fabs(v) : v, NumFmt::TFloatFormat::Fixed, 7, digits) +
                         unit);
    return labels;
}

// Locations 0 to 2 build a column from the bottom up, 3 to 6 a row along the bottom (3, 5) or top
// (4, 6), with 5 and 6 running from right to left. An unknown location gives no positions, so Draw
// writes no labels.
std::vector<Element::TPoint> LayoutLabels(uint8_t location, int32_t w, int32_t h, int32_t th, int32_t off,
                                          const std::vector<int32_t>& widths)
{
    const int32_t n = static_cast<int32_t>(widths.size());
    std::vector<Element::TPoint> at;
    if (n == 0 || location > 6)
        return at;
    at.resize(n);
    if (location <= 2) {
        // The gap is what the heights of the labels leave over, shared among the n - 1 spaces.
        // With h = 200, th = 14 and six labels it is 116 / 5, rounded to 23, so the lowest label
        // is at y = 186 and the highest at y = 1. It turns negative when the labels do not fit,
        // and they then overlap.
        const int32_t g = n > 1 ? static_cast<int32_t>(NumFmt::Round(static_cast<double>(h - n * th) / (n - 1))) : 0;
        for (int32_t i = 0; i < n; ++i) {
            at[i].Y = h - (i + 1) * th - i * g;
            at[i].X = location == 0 ? w - widths[i] - off : location == 1 ? off : w / 2 + off - widths[i] / 2;
        }
        return at;
    }
    const int32_t g = n > 1 ? static_cast<int32_t>(NumFmt::Round(static_cast<double>(w) / (n - 1))) : 0;
    const int32_t y = location == 3 || location == 5 ? h - th - off : off;
    const bool inverted = location >= 5;
    for (int32_t i = 0; i < n; ++i) {
        at[i].Y = y;
        // Each label is centred on its mark: with w = 200 and five labels the marks are 50 apart,
        // so a second label 20 wide starts at x = 40.
        at[i].X = inverted ? w - i * g - widths[i] / 2 : i * g - widths[i] / 2;
    }
    // Centred end labels would lose half their width outside the element, so the first and last
    // are set flush with its edges.
    at[0].X = inverted ? w - widths[0] : 0;
    if (n > 1)
        at[n - 1].X = inverted ? 0 : w - widths[n - 1];
    return at;
}

TLinearScale::TLinearScale(QWidget* owner, const Element::TElementCreateInfo& info)
    : TElement(owner, info), FParams(DefaultParams())
{
    Recalculate();
}

TLinearScale::TLinearScale(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                           const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b), FParams(DefaultParams())
{
    Recalculate();
}

// The limits and unit of the set are filled in first and stand when no tag information is found. A
// found tag replaces all three, with HideUnit still keeping the unit empty.
void TLinearScale::GetRange(float& lo, float& hi, std::string& unit) const
{
    lo = static_cast<float>(FParams.Minimum);
    hi = static_cast<float>(FParams.Maximum);
    unit = FParams.HideUnit ? std::string() : UnitText(FParams);
    CoreRecords::TVariableInfo info{};
    if (!FTags.FirstTagInfo(-1, info))
        return;
    unit = FParams.HideUnit ? std::string() : FixedText::ReadZ(info.Units);
    lo = FParams.UseWorkingRange ? info.WMin : info.Min;
    hi = FParams.UseWorkingRange ? info.WMax : info.Max;
}

void TLinearScale::Recalculate()
{
    float lo = 0, hi = 0;
    std::string unit;
    GetRange(lo, hi, unit);
    // The corrected count is written back to FParams, so the dialog and a later save see 1 instead
    // of 0.
    if (FParams.Parts == 0)
        FParams.Parts = 1;
    FLabels = LabelTexts(lo, hi, FParams.Parts, FParams.Decimals, FParams.IgnoreSign != 0, unit);
}

void TLinearScale::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left;
    const int64_t h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    const bool composable = DisplayKit::Composable(w64, h64);
    // A size that cannot be composed skips the bitmap but not the grips below, so the element can
    // still be handled in the designer.
    const int32_t w = composable ? static_cast<int32_t>(w64) : 0;
    const int32_t h = composable ? static_cast<int32_t>(h64) : 0;
    if (composable) {
        Bitmap::TBitmap work(w, h);
        Canvas::TCanvas& c = work.Canvas();
        const Element::TRect area = Canvas::Rect(0, 0, w, h);
        // Transparent takes precedence over Gradient, and the plain colour is used only when both
        // are off.
        if (FParams.Transparent) {
            if (FInfo.Background)
                c.CopyRect(area, FInfo.Background->Image(), FBounds);
        } else if (FParams.Gradient) {
            GradientPaint::FillGradientRect(c, area, FParams.BaseColor, FParams.GradientStyle, FParams.SecondColor);
        } else {
            c.Brush = Canvas::TBrush{FParams.BaseColor, Canvas::TBrushStyle::Solid};
            c.FillRect(area);
        }
        // The font has to be set before the widths are measured, as the layout depends on them.
        // The clear brush keeps the text from painting boxes over the background.
        c.Font = FFont;
        c.Brush.Style = Canvas::TBrushStyle::Clear;
        std::vector<int32_t> widths;
        widths.reserve(FLabels.size());
        for (const std::string& label : FLabels)
            widths.push_back(c.TextWidth(label));
        const std::vector<Element::TPoint> at =
            LayoutLabels(FParams.Location, w, h, c.TextHeight("0"), FParams.Offset, widths);
        for (size_t i = 0; i < at.size(); ++i)
            c.TextOut(at[i].X, at[i].Y, FLabels[i]);
        canvas.Draw(FBounds.Left, FBounds.Top, work.Image());
    }
    if (Design() && ((Selected() && FInfo.Grabbed == 0) || MultiSelected()))
        DrawGrips(canvas, true);
}

bool TLinearScale::EditProperties(QWidget* owner)
{
    if (!PL_Scale::ExecuteLinearScaleDialog(owner, FParams, FFont, &FTags))
        return false;
    Recalculate();
    return true;
}

bool TLinearScale::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    // The record is written from a copy so that FontRef can be zeroed without touching the live
    // set; the font itself follows as a block of its own.
    TLinearScaleParams record = FParams;
    record.FontRef = 0;
    stream->WriteBuffer(&record, sizeof record);
    Streamer::WriteFontBlock(stream, &FFont);
    return true;
}

bool TLinearScale::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    // A block cut short ends the load: reading on would take the next element's bytes.
    stream->ReadBuffer(&FParams, sizeof FParams);
    FParams.FontRef = 0;
    std::unique_ptr<Canvas::TFont> font = Streamer::ReadFontBlock(stream);
    // By this point FParams already holds the new record, while FFont and FLabels are still the
    // old ones, so an element whose load threw is not in a consistent state.
    if (!font)
        throw Stream::EStreamError("linear scale: the font block is damaged");
    FFont = *font;
    Recalculate();
    return true;
}

}  // namespace OL_Scale
