/*
 * Turns a tag value into a rotated picture over a background that also depends on the value. A
 * changed value goes through ApplyValue, which looks up the glyph frame and the fill; Draw then
 * works out the angle from the tag and the range kept by SetRange. Draw also advances blinking by
 * swapping the looked-up pairs in place, so FEntry and FFill are working state, not plain table
 * results. After the properties change, RebuildFrames, ApplyBoundTag and GetDisplayState have to
 * run again, as loading and editing both do.
 */
#include "scheme/display/picture/OBitmapRotate.h"

#include <algorithm>
#include <cmath>

#include "core/VLApi.h"
#include "kit/painters/Borders.h"
#include "kit/painters/GradientPaint.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/BmpStrip.h"
#include "scheme/frame/model/Streamer.h"

namespace OBitmapRotate {

double AngleDegrees(float value, float low, float high, int32_t start, int32_t finish)
{
    const double d = std::fabs(double(high) - double(low));
    double fraction = d == 0 ? 0 : std::fabs(double(value) - double(low)) / d * 100.0;
    if (fraction > 100)
        fraction = 100;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0.
    if (!(fraction >= 0))
        fraction = 0;
    return double(finish - start) * (fraction / 100.0) + start;
}

double AngleRadians(double degrees)
{
    return degrees * 6.28 / 360.0;
}

Frames::TXForm RotationAbout(double radians, int32_t axisX, int32_t axisY)
{
    auto round2 = [](double m) { return std::nearbyint(m * 100.0) / 100.0; };
    Frames::TXForm x;
    x.eM11 = round2(std::cos(radians));
    x.eM12 = round2(std::sin(radians));
    x.eM21 = -x.eM12;
    x.eM22 = x.eM11;
    x.eDx = axisX;
    x.eDy = axisY;
    return x;
}

TBitmapRotate::TBitmapRotate(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info) {}

TBitmapRotate::TBitmapRotate(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                             const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
}

// The range 0..100 holds when the name is empty or the lookup returns non-zero. A maximum below
// the minimum is pulled up to it, which makes the range empty and keeps the picture at its start
// angle.
void TBitmapRotate::SetRange(const std::string& tagName)
{
    FLow = 0;
    FHigh = 100;
    CoreRecords::TVariableInfo info{};
    int32_t reserved = 0;
    if (!tagName.empty() && VLGetVariableInfoByName(Cp1251::FromUtf8(tagName).c_str(), &reserved, &info) == 0) {
        FLow = info.Min;
        FHigh = info.Max;
    }
    if (FHigh < FLow)
        FHigh = FLow;
}

// Looks up the frame entry and the fill separately. FEntry is cleared first so that nothing of the
// previous value's entry carries over. When no fill matches, FNoMatch makes MakeBackground use the
// element's own background type instead of a fill kind.
void TBitmapRotate::ApplyValue(float value)
{
    FEntry = ColorIndex::TElementStateEntry{};
    FProps.StateTable.Lookup(value, FEntry);
    ColorIndex::TElementDisplayState fill{};
    if (FProps.FillTable.Lookup(value, fill)) {
        FFill = fill;
        FNoMatch = false;
    } else {
        FFill = ColorIndex::TElementDisplayState{FProps.Color, FProps.ExtColor, 0, 0};
        FNoMatch = true;
    }
}

void TBitmapRotate::RebuildFrames()
{
    FFrames.clear();
    FFrameIndex = 0;
    const Bitmap::TBitmap* strip = FProps.BackgroundImage.get();
    if (!strip || strip->Empty())
        return;
    const int32_t n = std::max(1, FProps.StateCounter);
    // A strip 100 wide with 3 states gives frames of 33 columns starting at 0, 33 and 66; the last
    // column is not used. A strip too narrow for one column per frame leaves the list empty, and
    // Draw then skips the glyph.
    const int32_t fw = static_cast<int32_t>(std::lround(double(strip->Width()) / n));
    if (fw < 1)
        return;
    for (int32_t i = 0; i < n; ++i) {
        Bitmap::TBitmap frame(fw, strip->Height());
        frame.Canvas().CopyRect(Canvas::Rect(0, 0, fw, strip->Height()), strip->Image(),
                                Canvas::Rect(i * fw, 0, i * fw + fw, strip->Height()));
        FFrames.push_back(std::move(frame));
    }
}

void TBitmapRotate::ApplyBoundTag()
{
    if (FTags.GetCount() == 0) {
        ApplyValue(0);
        return;
    }
    SetRange(FTags.Item(0)->Name);
    ApplyValue(FTags.Item(0)->Value);
}

namespace {

bool Blinks(uint8_t kind)
{
    return kind >= 2 && kind <= 6;
}

}  // namespace

// Merges the fill and the glyph into one blink flag: it is enough that either has a kind from 2 to
// 6.
ColorIndex::TElementDisplayState TBitmapRotate::GetDisplayState()
{
    const uint8_t kind = (Blinks(FFill.Kind) || Blinks(FEntry.Kind)) ? Element::dkBlinking : Element::dkNormal;
    return ColorIndex::TElementDisplayState{FFill.Color1, FFill.Color2, kind, 0};
}

bool TBitmapRotate::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    // Read before the base handler, which may replace the stored value. The lookup is skipped when
    // the value is unchanged, because a fresh one would undo the swaps Draw makes for blinking and
    // restart the cycle.
    const float previous = FTags.GetCount() > 0 ? FTags.Item(0)->Value : 0;
    const bool result = TElement::TagValueChanged(entry);
    if (FTags.GetCount() > 0 && FTags.Item(0)->Value != previous) {
        ApplyValue(FTags.Item(0)->Value);
        FState = GetDisplayState();
        if (FState.Kind == Element::dkBlinking)
            StartBlinking();
        else
            StopBlinking();
    }
    return result;
}

void TBitmapRotate::AdjustEraseRect()
{
    FBounds.Right += 1;
    FBounds.Bottom += 1;
}

// Chooses a background type from the fill kind, or from the properties when nothing matched, and
// paints it. Kinds 7..13 map to gradient types 2..8, so kind 9 becomes type 4, the mirrored
// gradient with its colours exchanged.
Bitmap::TBitmap TBitmapRotate::MakeBackground(int32_t w, int32_t h)
{
    int32_t type = FProps.BackgroundType;
    Canvas::TColor c1 = FProps.Color, c2 = FProps.ExtColor;
    if (!FNoMatch) {
        c1 = FFill.Color1;
        c2 = FFill.Color2;
        switch (FFill.Kind) {
        case 0:
        case 3:
            type = 0;
            break;
        case 2:
        case 5:
            // These kinds alternate with the blink phase between see-through and solid.
            type = FBlinkPhase == 1 ? 1 : 0;
            break;
        case 1:
        case 4:
        case 6:
            type = 1;
            break;
        default:
            type = FFill.Kind >= 7 && FFill.Kind <= 13 ? FFill.Kind - 5 : FProps.BackgroundType;
            break;
        }
    }
    std::unique_ptr<Bitmap::TBitmap> made;
    switch (type) {
    case 1:
        // Without a panel background nothing is made here, and the solid fallback at the end fills
        // the area with the first colour.
        if (FInfo.Background) {
            made = std::make_unique<Bitmap::TBitmap>(w, h);
            made->Canvas().CopyRect(Canvas::Rect(0, 0, w, h), FInfo.Background->Image(),
                                    Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Left + w, FBounds.Top + h));
        }
        break;
    case 2:
        made = GradientPaint::MakeGradientBitmap(w, h, c1, 0, c2);
        break;
    case 3:
        made = GradientPaint::MakeMirroredGradientBitmap(w, h, c1, false, c2);
        break;
    case 4:
        made = GradientPaint::MakeMirroredGradientBitmap(w, h, c2, false, c1);
        break;
    case 5:
    case 6:
    case 7:
    case 8:
        made = GradientPaint::MakeGradientBitmap(w, h, c1, type - 2, c2);
        break;
    default:
        break;
    }
    if (!made)
        made = GradientPaint::MakeFramedBitmap(w, h, c1, 1, c1);
    return std::move(*made);
}

void TBitmapRotate::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    try {
        // 1. The blink step when the phase changed since the last draw.
        if (FBlinkPhase != FSeenPhase) {
            // Remembering the phase makes the swap happen once per phase change; further redraws
            // in the same phase must not flip the pair back.
            FSeenPhase = FBlinkPhase;
            const uint8_t k = FEntry.Kind;
            if (k == 2 || k == 3 || k == 5 || k == 6)
                std::swap(FEntry.State, FEntry.Value2);
            if (FFill.Kind == 3) {
                std::swap(FFill.Color1, FFill.Color2);
                FFill.Phase = FBlinkPhase;
            }
        }
        const int32_t states = std::max(1, FProps.StateCounter);
        // A state outside the frame count falls back to frame 0.
        FFrameIndex = FEntry.State >= 0 && FEntry.State < states ? FEntry.State : 0;
        // The bounds are inclusive here: 10..50 gives 41 pixels, while W is 40, the last column's
        // coordinate, as the border needs it.
        const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left + 1, h64 = int64_t{FBounds.Bottom} - FBounds.Top + 1;
        if (!DisplayKit::Composable(w64, h64))
            return;
        const int32_t W = static_cast<int32_t>(w64) - 1, H = static_cast<int32_t>(h64) - 1;
        // 2. Background.
        Bitmap::TBitmap back = MakeBackground(W + 1, H + 1);
        Canvas::TCanvas& c = back.Canvas();
        // 3. Glyph.
        if (FFrameIndex >= 0 && FFrameIndex < static_cast<int32_t>(FFrames.size())) {
            const Bitmap::TBitmap& frame = FFrames[static_cast<size_t>(FFrameIndex)];
            // With 100 pixels available, a frame of 20 and a margin of 5, x is 45 centred, 75 for
            // justify 0 and 5 for justify 1. The vertical codes run the other way round: 0 is the
            // top and 1 the bottom.
            int32_t x = (W + 1 - frame.Width()) / 2 + FProps.GlipgMargineX;
            if (FProps.GliphHJustify == 0)
                x = W + 1 - frame.Width() - FProps.GlipgMargineX;
            else if (FProps.GliphHJustify == 1)
                x = FProps.GlipgMargineX;
            int32_t y = (H + 1 - frame.Height()) / 2 + FProps.GlipgMargineY;
            if (FProps.GliphVJustify == 1)
                y = H + 1 - frame.Height() - FProps.GlipgMargineY;
            else if (FProps.GliphVJustify == 0)
                y = FProps.GlipgMargineY;
            BmpStrip::DrawKeyed(c, x, y, frame, FProps.GliphTransparent ? BmpStrip::TKey::Fixed : BmpStrip::TKey::None,
                                FProps.BkGndTransparentColor);
        }
        // 4. The rotated picture.
        if (!FProps.RotateImage.Empty()) {
            const float value = FTags.GetCount() > 0 ? FTags.Item(0)->Value : FLow;
            const double degrees = FTags.GetCount() > 0
                                       ? AngleDegrees(value, FLow, FHigh, FProps.StartAngle, FProps.FinishAngle)
                                       : FProps.StartAngle;
            // Drawing the picture at minus its centre puts the pivot on the origin; the rotation
            // then leaves it there and the translation carries it to the axis point, which is
            // measured from the element's top left corner.
            const Frames::TXForm xform = RotationAbout(AngleRadians(degrees), FProps.AxisCenterX, FProps.AxisCenterY);
            Frames::DrawTransformed(c, xform, -FProps.CenterX, -FProps.CenterY, FProps.RotateImage.Image(),
                                    FProps.Transparent, FProps.TransparentColor);
        }
        // 5. Border.
        const int32_t bw = std::clamp(FProps.BorderWidth, 0, std::max(W, H) + 1);
        Borders::DrawBorderKind(c, FProps.BorderType, bw, FProps.BorderColor, FProps.ExtBorderColor,
                                Canvas::Rect(0, 0, W, H), static_cast<uint8_t>(FProps.BorderLines));
        // 6. Onto the panel.
        canvas.Draw(FBounds.Left, FBounds.Top, back.Image());
        if (Design() && ((Selected() && FInfo.Grabbed == 0) || MultiSelected()))
            DrawGrips(canvas, true);
    } catch (const std::exception&) {
        // A failure while drawing leaves the panel as it was.
    }
}

bool TBitmapRotate::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!PBitmapRotate::ExecuteRotateBitmapDialog(owner, FProps, &FTags))
        return false;
    RebuildFrames();
    ApplyBoundTag();
    FState = GetDisplayState();
    return true;
}

bool TBitmapRotate::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    return FProps.SaveToStream(stream);
}

bool TBitmapRotate::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    std::string text;
    if (!Streamer::ReadTextBlock(stream, text))
        throw Stream::EStreamError("rotating bitmap: the property block is damaged");
    IniText::TIniText ini;
    ini.SetText(StrUtils::Trim(text));
    FProps.LoadFromIni(ini);
    // Frames are cut first because they depend on the newly read strip and state count; the
    // display state comes last because it reads what ApplyBoundTag looked up.
    RebuildFrames();
    ApplyBoundTag();
    FState = GetDisplayState();
    return true;
}

}  // namespace OBitmapRotate
