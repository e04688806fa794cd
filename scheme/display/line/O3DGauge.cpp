/*
 * Paints a bar gauge with a two-colour cylinder shading and keeps its settings in streams and ini
 * text. A tag's value and the range FLow to FHigh become a percentage, CalcBarRects splits the bar
 * into a filled and an empty part by it, and Compose paints both with the segments, picture, text
 * and border into an off-screen image that Draw puts on the canvas. The range belongs to the first
 * tag, so SetRange has to follow a load or a change of tags; in design mode each unsuspended Draw
 * repeats it. The fixed record FParams is saved before the wider set FProps.
 */
#include "scheme/display/line/O3DGauge.h"

#include <algorithm>
#include <cmath>

#include "core/CNApi.h"
#include "core/VLApi.h"
#include "kit/painters/CtrlUtil.h"
#include "platform/canvas/Frames.h"
#include "platform/text/Base64.h"
#include "platform/text/Cp1251.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/G3DParam.h"
#include "scheme/frame/model/Streamer.h"

namespace O3DGauge {

namespace {

constexpr const char* kSection = "T3DGauge";

// The gradient's steps are held to this many: a density from a damaged file must not
// become a loop of 2^31 bands. The dialog offers 5..100.
constexpr int32_t kMaxDensity = 4096;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(double v)
{
    return static_cast<int32_t>(std::nearbyint(v));
}

// An empty string stands for no picture and also for one that could not be encoded, so a failing
// picture does not stop SaveToIni from writing the other keys.
std::string PictureToBase64(const QImage& image)
{
    if (image.isNull())
        return {};
    try {
        Bitmap::TBitmap bitmap;
        bitmap.AssignImage(image);
        Stream::TMemoryStream m;
        bitmap.SaveToStream(m);
        return Base64::Encode(m.Bytes());
    } catch (const std::exception&) {
        return {};
    }
}

// A null image is the answer for empty, undecodable or unreadable text, and Compose takes it as no
// background.
QImage PictureFromBase64(const std::string& text)
{
    if (text.empty())
        return {};
    auto bytes = Base64::Decode(text);
    if (!bytes || bytes->empty())
        return {};
    // The exception must end here: if it reached LoadFromIni, its handler would reset every
    // property because of one bad picture.
    try {
        Stream::TMemoryStream m(std::move(*bytes));
        Bitmap::TBitmap bitmap;
        bitmap.LoadFromStream(m);
        if (bitmap.Empty())
            return {};
        return bitmap.Image();
    } catch (const std::exception&) {
        return {};
    }
}

// Each half of a part: main to second colour, then back, the bands across the width for
// the vertical directions and across the height for the others.
void FillCylinder(Canvas::TCanvas& c, const Canvas::TRect& r, bool vertical, int32_t n, int32_t main, int32_t second)
{
    // At 0 or 100 percent one part of the bar has no area and is skipped.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    n = std::min(n, kMaxDensity);
    if (vertical) {
        // Both halves use the same middle, so they meet without a gap. A part from 0 to 25 has its
        // middle at 12 and halves of 12 and 13 pixels. The second call swaps the colours, which
        // puts the second colour in the centre and the main one at both edges. Each half gets up
        // to n bands of its own.
        const int32_t mid = r.Left + (r.Right - r.Left) / 2;
        CtrlUtil::FillBandedGradient(c, Canvas::Rect(r.Left, r.Top, mid, r.Bottom), main, true, n, second);
        CtrlUtil::FillBandedGradient(c, Canvas::Rect(mid, r.Top, r.Right, r.Bottom), second, true, n, main);
    } else {
        const int32_t mid = r.Top + (r.Bottom - r.Top) / 2;
        CtrlUtil::FillBandedGradient(c, Canvas::Rect(r.Left, r.Top, r.Right, mid), main, false, n, second);
        CtrlUtil::FillBandedGradient(c, Canvas::Rect(r.Left, mid, r.Right, r.Bottom), second, false, n, main);
    }
}

// BorderSides counts only for the simple border; the raised and sunken styles frame the whole
// rectangle.
void DrawBorder(Canvas::TCanvas& c, const T3DGaugeParams& p, int32_t w, int32_t h)
{
    // Wider than the picture paints nothing more; the bound keeps a damaged width's loop short.
    const int32_t bw = std::clamp<int32_t>(p.BorderWidth, 0, std::max(w, h) + 1);
    Canvas::TRect r = Canvas::Rect(0, 0, w, h);
    const Canvas::TColor H = Canvas::clBtnHighlight, S = Canvas::clBtnShadow, silver = Canvas::clSilver;
    auto steps = [&](Canvas::TColor a1, Canvas::TColor b1, Canvas::TColor a2, Canvas::TColor b2, Canvas::TColor a3,
                     Canvas::TColor b3) {
        Frames::Frame3D(c, r, a1, b1, 1);
        // The three frames have widths 1, bw - 1 and 1. A BorderWidth of 3 gives 1, 2 and 1, while
        // 0 or 1 leaves out the middle one.
        if (bw - 1 > 0)
            Frames::Frame3D(c, r, a2, b2, bw - 1);
        Frames::Frame3D(c, r, a3, b3, 1);
    };
    switch (p.BorderType) {
    case bt3Simple: {
        c.Pen = Canvas::TPen{p.BorderColor, std::max(bw, 1), Canvas::TPenStyle::Solid};
        // A wide pen is centred on its path, so each line is moved inwards by half the width. With
        // w = 100 and bw = 3 the left line runs at 1 and the right one at 98, which covers columns
        // 0 to 2 and 97 to 99.
        auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            c.MoveTo(x0, y0);
            c.LineTo(x1, y1);
        };
        if (p.BorderSides & bsLeft)
            line(bw / 2, 0, bw / 2, h + 1);
        if (p.BorderSides & bsRight)
            line(w - (bw + 1) / 2, 0, w - (bw + 1) / 2, h + 1);
        if (p.BorderSides & bsTop)
            line(0, bw / 2, w, bw / 2);
        if (p.BorderSides & bsBottom)
            line(0, h - (bw + 1) / 2, w, h - (bw + 1) / 2);
        break;
    }
    case bt3RaisedFrame:
        steps(H, S, silver, silver, S, H);
        break;
    case bt3RaisedPanel:
        steps(H, S, H, S, H, S);
        break;
    case bt3SunkenPanel:
        steps(S, H, S, H, S, H);
        break;
    case bt3SunkenFrame:
        steps(S, H, silver, silver, H, S);
        break;
    default:
        break;
    }
}

}  // namespace

T3DGaugeParams DefaultParams()
{
    // The braces zero the whole record, so fields not set below start at 0, Extended among them.
    T3DGaugeParams p{};
    p.DefaultValue = 50;
    p.FillColor1 = 0x800000;
    p.FillColor2 = 0xFF0000;
    p.EmptyColor1 = 0x808080;
    p.EmptyColor2 = 0xC0C0C0;
    p.Density = 10;
    p.BorderSides = 15;
    p.BorderWidth = 1;
    return p;
}

// ---- the additional property set ---------------------------------------------------------

bool T3DGaugeAdditionalProperty::SaveToIni(IniText::TIniText& ini) const
{
    // The key names must stay the same as in LoadFromIni, odd spellings included: a key that does
    // not match is silently read as its default. On an exception the keys written so far remain in
    // ini.
    try {
        ini.WriteInteger(kSection, "Color", Color);
        ini.WriteString(kSection, "Prefix", Prefix);
        ini.WriteString(kSection, "Postfix", Postfix);
        ini.WriteInteger(kSection, "Precision", Precision);
        ini.WriteInteger(kSection, "Digits", Digits);
        ini.WriteInteger(kSection, "HJustify", HJustify);
        ini.WriteInteger(kSection, "VJustify", VJustify);
        ini.WriteInteger(kSection, "HMargine", HMargine);
        ini.WriteInteger(kSection, "VMargine", VMargine);
        ini.WriteInteger(kSection, "HElementJustify", HElementJustify);
        ini.WriteInteger(kSection, "VElementJustify", VElementJustify);
        ini.WriteInteger(kSection, "HElementMargine", HElementMargine);
        ini.WriteInteger(kSection, "VElementMargine", VElementMargine);
        ini.WriteInteger(kSection, "HElementScale", HElementScale);
        ini.WriteInteger(kSection, "VElementScale", VElementScale);
        ini.WriteInteger(kSection, "DrawStyle", DrawStyle);
        ini.WriteInteger(kSection, "DrawStep", DrawStep);
        ini.WriteBool(kSection, "LockTextOutput", LockTextOutput);
        ini.WriteInteger(kSection, "InternalTransparentColor", InternalTransparentColor);
        ini.WriteInteger(kSection, "ExternalTransparentColor", ExternalTransparentColor);
        ini.WriteBool(kSection, "LockExternalTransparentColor", LockExternalTransparentColor);
        ini.WriteString(kSection, "Font", Streamer::FontToText(Font));
        ini.WriteString(kSection, "BackgroundImage", PictureToBase64(BackgroundImage));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool T3DGaugeAdditionalProperty::LoadFromIni(const IniText::TIniText& ini)
{
    // Starting from the defaults matters for Font, which is replaced only when its text can be
    // read.
    SetDefaults();
    try {
        // A fresh set supplies the default for each missing key, so text that lacks some of them
        // still loads.
        const T3DGaugeValues d;
        Color = ini.ReadInteger(kSection, "Color", d.Color);
        Prefix = ini.ReadString(kSection, "Prefix", d.Prefix);
        Postfix = ini.ReadString(kSection, "Postfix", d.Postfix);
        Precision = ini.ReadInteger(kSection, "Precision", d.Precision);
        Digits = ini.ReadInteger(kSection, "Digits", d.Digits);
        HJustify = ini.ReadInteger(kSection, "HJustify", d.HJustify);
        VJustify = ini.ReadInteger(kSection, "VJustify", d.VJustify);
        HMargine = ini.ReadInteger(kSection, "HMargine", d.HMargine);
        VMargine = ini.ReadInteger(kSection, "VMargine", d.VMargine);
        HElementJustify = ini.ReadInteger(kSection, "HElementJustify", d.HElementJustify);
        VElementJustify = ini.ReadInteger(kSection, "VElementJustify", d.VElementJustify);
        HElementMargine = ini.ReadInteger(kSection, "HElementMargine", d.HElementMargine);
        VElementMargine = ini.ReadInteger(kSection, "VElementMargine", d.VElementMargine);
        HElementScale = ini.ReadInteger(kSection, "HElementScale", d.HElementScale);
        VElementScale = ini.ReadInteger(kSection, "VElementScale", d.VElementScale);
        DrawStyle = ini.ReadInteger(kSection, "DrawStyle", d.DrawStyle);
        DrawStep = ini.ReadInteger(kSection, "DrawStep", d.DrawStep);
        // Only zero is replaced here; a negative step is kept and is treated as 10 when the
        // segments are drawn.
        if (DrawStep == 0)
            DrawStep = 10;
        LockTextOutput = ini.ReadBool(kSection, "LockTextOutput", d.LockTextOutput);
        InternalTransparentColor = ini.ReadInteger(kSection, "InternalTransparentColor", d.InternalTransparentColor);
        ExternalTransparentColor = ini.ReadInteger(kSection, "ExternalTransparentColor", d.ExternalTransparentColor);
        LockExternalTransparentColor =
            ini.ReadBool(kSection, "LockExternalTransparentColor", d.LockExternalTransparentColor);
        const std::string font = ini.ReadString(kSection, "Font", "");
        if (!font.empty()) {
            // The text is parsed into a copy so that a failed parse cannot leave Font half
            // changed.
            Canvas::TFont f = Font;
            if (Streamer::TextToFont(font, &f))
                Font = f;
        }
        BackgroundImage = PictureFromBase64(ini.ReadString(kSection, "BackgroundImage", ""));
    } catch (const std::exception&) {
        // Some fields may already hold values from the text, so all go back to the defaults
        // instead of staying mixed. The answer is true in this case too.
        SetDefaults();
    }
    return true;
}

// ---- geometry ----------------------------------------------------------------------------

double FillPercent(double value, double low, double high)
{
    // Value 45 in the range 20 to 70 lies 25 of 50 from the low end, which gives 50 percent. A
    // range of zero width gives 0 instead of a division by zero.
    const double d = std::fabs(high - low);
    const double p = d != 0 ? std::fabs(value - low) / d * 100.0 : 0.0;
    if (p > 100)
        return 100;
    // Written as a negation so that NaN, which fails every comparison, also ends as 0.
    if (!(p >= 0))
        return 0;
    return p;
}

// Scales the bar, aligns it, shifts it by the margins and then cuts it at t percent, which is
// expected in 0 to 100. The sums use 64 bits because large scales or margins could overflow 32,
// and the results are clamped before they go into the rectangles.
TBarRects CalcBarRects(const Canvas::TRect& bounds, double t, uint8_t direction,
                       const T3DGaugeAdditionalProperty& props)
{
    int64_t L = bounds.Left, T = bounds.Top, R = bounds.Right, B = bounds.Bottom;
    const int64_t elementW = R - L, elementH = B - T;
    if (props.HElementScale != 100)
        R = L + RoundEven(props.HElementScale / 100.0 * static_cast<double>(R - L));
    if (props.VElementScale != 100)
        B = T + RoundEven(props.VElementScale / 100.0 * static_cast<double>(B - T));
    // Alignment applies only to a scaled bar, as one at 100 percent fills the bounds. At 50
    // percent of 0 to 200 the bar is 100 wide: right gives 100 to 200, centre 50 to 150, and
    // otherwise it stays at 0 to 100.
    if (props.HElementScale != 100) {
        const int64_t w = R - L;
        if (props.HElementJustify == jRight)
            L = bounds.Right - w;
        else if (props.HElementJustify == jCentre)
            L = bounds.Left + (elementW - w) / 2;
        R = L + w;
    }
    if (props.VElementScale != 100) {
        const int64_t h = B - T;
        if (props.VElementJustify == jBottom)
            T = bounds.Bottom - h;
        else if (props.VElementJustify == jCentre)
            T = bounds.Top + (elementH - h) / 2;
        B = T + h;
    }
    // The margin is added to both edges, so it moves the bar without resizing it, and may push it
    // past the bounds.
    L += props.HElementMargine;
    R += props.HElementMargine;
    T += props.VElementMargine;
    B += props.VElementMargine;
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    TBarRects r;
    r.Bar = Canvas::Rect(clamp32(L), clamp32(T), clamp32(R), clamp32(B));
    const double h = static_cast<double>(B - T), w = static_cast<double>(R - L);
    switch (direction) {
    case gdTopDown: {
        // Both parts share the edge y, so they neither overlap nor leave a gap. The other
        // directions cut the bar the same way.
        const int32_t y = clamp32(T + RoundEven(t * h / 100));
        r.Filled = Canvas::Rect(r.Bar.Left, r.Bar.Top, r.Bar.Right, y);
        r.Empty = Canvas::Rect(r.Bar.Left, y, r.Bar.Right, r.Bar.Bottom);
        break;
    }
    case gdLeftToRight: {
        const int32_t x = clamp32(L + RoundEven(t * w / 100));
        r.Filled = Canvas::Rect(r.Bar.Left, r.Bar.Top, x, r.Bar.Bottom);
        r.Empty = Canvas::Rect(x, r.Bar.Top, r.Bar.Right, r.Bar.Bottom);
        break;
    }
    case gdRightToLeft: {
        const int32_t x = clamp32(R - RoundEven(t * w / 100));
        r.Filled = Canvas::Rect(x, r.Bar.Top, r.Bar.Right, r.Bar.Bottom);
        r.Empty = Canvas::Rect(r.Bar.Left, r.Bar.Top, x, r.Bar.Bottom);
        break;
    }
    // Bottom-up, and also the choice for an unknown code. The fill is measured from the lower
    // edge: a bar from 0 to 200 at 25 percent is cut at y = 150 and filled below it.
    default: {
        const int32_t y = clamp32(B - RoundEven(h * t / 100));
        r.Filled = Canvas::Rect(r.Bar.Left, y, r.Bar.Right, r.Bar.Bottom);
        r.Empty = Canvas::Rect(r.Bar.Left, r.Bar.Top, r.Bar.Right, y);
        break;
    }
    }
    return r;
}

std::vector<Canvas::TRect> Segments(const Canvas::TRect& bar, uint8_t direction, int32_t step)
{
    std::vector<Canvas::TRect> out;
    // A negative step from a damaged file is taken as the empty one.
    const int64_t s = step <= 0 ? 10 : step;
    if (direction == gdBottomUp || direction == gdTopDown) {
        // Segments are counted from the bottom for both vertical directions, with one pixel
        // between them. A bar from 0 to 32 with step 10 gives 22 to 32, 11 to 21 and 0 to 10. The
        // 64-bit counter lets a huge step pass the end without wrapping.
        for (int64_t bottom = bar.Bottom; bottom > bar.Top; bottom -= s + 1) {
            const int64_t top = std::max<int64_t>(bottom - s, bar.Top);
            out.push_back(Canvas::Rect(bar.Left, static_cast<int32_t>(top), bar.Right, static_cast<int32_t>(bottom)));
        }
    } else {
        // Both horizontal directions count from the left, and the last segment is cut at the bar's
        // edge: 0 to 25 with step 10 gives 0 to 10, 11 to 21 and 22 to 25.
        for (int64_t left = bar.Left; left < bar.Right; left += s + 1) {
            const int64_t right = std::min<int64_t>(left + s, bar.Right);
            out.push_back(Canvas::Rect(static_cast<int32_t>(left), bar.Top, static_cast<int32_t>(right), bar.Bottom));
        }
    }
    return out;
}

// ---- the element -------------------------------------------------------------------------

T3DGauge::T3DGauge(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info)
{
    Init();
}

T3DGauge::T3DGauge(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                   const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
    Init();
}

void T3DGauge::Init()
{
    // With the range at 0 to 100 a value between them is its own percentage until SetRange finds
    // the tag's limits.
    FParams = DefaultParams();
    FLow = 0;
    FHigh = 100;
}

void T3DGauge::SetRange(const std::string& tagName)
{
    // Reset first, so that an empty name or a failed lookup gives 0 to 100 and not the previous
    // tag's range.
    FLow = 0;
    FHigh = 100;
    if (tagName.empty())
        return;
    CoreRecords::TVariableInfo info{};
    int32_t reserved = 0;
    if (VLGetVariableInfoByName(Cp1251::FromUtf8(tagName).c_str(), &reserved, &info) != 0)
        return;
    FLow = info.Min;
    // Reversed limits collapse to a range of zero width, for which FillPercent answers 0.
    FHigh = info.Max < info.Min ? info.Min : info.Max;
}

double T3DGauge::CurrentPercent() const
{
    if (FTags.GetCount() > 0)
        return FillPercent(FTags.Item(0)->Value, FLow, FHigh);
    // Without a tag the default is already a percentage and skips the range.
    return FParams.DefaultValue;
}

std::string T3DGauge::ValueText() const
{
    // The text shows the value itself, not the fill: 50 in a range of 0 to 200 fills a quarter of
    // the bar but reads 50.
    const double v = FTags.GetCount() > 0 ? static_cast<double>(FTags.Item(0)->Value) : FParams.DefaultValue;
    return FProps.Prefix + DisplayKit::NumberText(v, FProps.Precision, FProps.Digits) + FProps.Postfix;
}

// Later layers cover earlier ones: ground colour, bar, segments, background picture, text, border.
// Changing the order changes what stays visible. Coordinates start at 0, and Draw adds the
// position of the bounds.
QImage T3DGauge::Compose() const
{
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left;
    const int64_t h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    // The null image tells Draw that there is nothing to paint for this size.
    if (!DisplayKit::Composable(w64, h64))
        return {};
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    Bitmap::TBitmap work(w, h);
    Canvas::TCanvas& c = work.Canvas();
    c.Brush = Canvas::TBrush{FProps.Color, Canvas::TBrushStyle::Solid};
    c.Pen = Canvas::TPen{FProps.Color, 1, Canvas::TPenStyle::Solid};
    c.FillRect(Canvas::Rect(0, 0, w, h));

    const TBarRects bar = CalcBarRects(Canvas::Rect(0, 0, w, h), CurrentPercent(), FParams.Direction, FProps);
    const bool vertical = FParams.Direction == gdBottomUp || FParams.Direction == gdTopDown;
    FillCylinder(c, bar.Filled, vertical, FParams.Density, FParams.FillColor1, FParams.FillColor2);
    FillCylinder(c, bar.Empty, vertical, FParams.Density, FParams.EmptyColor1, FParams.EmptyColor2);

    if (FProps.DrawStyle == 1) {
        // Segments outside the picture paint nothing: walk only the visible part of the bar.
        Canvas::TRect visible = bar.Bar;
        if (vertical) {
            const int64_t s = FProps.DrawStep <= 0 ? 10 : FProps.DrawStep;
            // Only whole periods of step plus gap are skipped, so the visible segments stay where
            // the full walk would put them. With h = 100, step 10 and a bottom at 1000, below is
            // 899, 81 periods of 11 make 891, and the walk starts at 109.
            const int64_t below = std::max<int64_t>(0, int64_t{visible.Bottom} - h - 1);
            const int64_t skip = below / (s + 1) * (s + 1);
            visible.Bottom = static_cast<int32_t>(visible.Bottom - skip);
            // Cut at -1 and not at 0, so the outline of a shortened segment falls outside the
            // picture instead of drawing a false edge on its first row.
            visible.Top = std::max(visible.Top, -1);
        } else {
            const int64_t s = FProps.DrawStep <= 0 ? 10 : FProps.DrawStep;
            // The same skip from the left: with step 10 a left edge at -500 gives 499 pixels
            // before the picture, 45 periods make 495, and the walk starts at -5.
            const int64_t before = std::max<int64_t>(0, -1 - int64_t{visible.Left});
            const int64_t skip = before / (s + 1) * (s + 1);
            visible.Left = static_cast<int32_t>(visible.Left + skip);
            visible.Right = std::min(visible.Right, w + 1);
        }
        // The clear brush keeps the shading visible inside the outlines, a black one with a silver
        // one a pixel within it.
        c.Brush.Style = Canvas::TBrushStyle::Clear;
        for (const Canvas::TRect& seg : Segments(visible, FParams.Direction, FProps.DrawStep)) {
            c.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
            c.Rectangle(seg);
            c.Pen.Color = Canvas::clSilver;
            c.Rectangle(seg.Left + 1, seg.Top + 1, seg.Right - 1, seg.Bottom - 1);
        }
    }

    if (!FProps.BackgroundImage.isNull())
        Frames::StretchDrawKeyed(c, Canvas::Rect(0, 0, w, h), FProps.BackgroundImage, FProps.InternalTransparentColor);

    if (!FProps.LockTextOutput) {
        const std::string text = ValueText();
        // The font has to be set before the text is measured, since the alignment below uses the
        // measured size.
        c.Font = FProps.Font;
        const Canvas::TSize size = c.TextExtent(text);
        int32_t x = 0, y = 0;
        // Any other code leaves the text at the left. With w = 120 and a text 50 wide, right gives
        // x = 70 and centre 35.
        if (FProps.HJustify == jRight)
            x = w - size.cx;
        else if (FProps.HJustify == jCentre)
            x = (w - size.cx) / 2;
        if (FProps.VJustify == jBottom)
            y = h - size.cy;
        else if (FProps.VJustify == jCentre)
            y = (h - size.cy) / 2;
        // Margins are added whatever the alignment, so right- or bottom-aligned text needs a
        // negative one to move inwards.
        x += FProps.HMargine;
        y += FProps.VMargine;
        c.Brush.Style = Canvas::TBrushStyle::Clear;
        c.SetBkMode(Canvas::TBkMode::Transparent);
        c.TextOut(x, y, text);
    }

    DrawBorder(c, FParams, w, h);
    return work.Image();
}

void T3DGauge::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    // In design mode the limits are read again on each draw, so a changed variable shows at the
    // next repaint. Otherwise the range from the last load or edit is used.
    if (Design())
        SetRange(FTags.GetCount() > 0 ? FTags.Item(0)->Name : std::string());
    const QImage picture = Compose();
    if (!picture.isNull()) {
        if (!FProps.BackgroundImage.isNull() && !FProps.LockExternalTransparentColor) {
            // The keyed picture leaves some pixels unpainted, so the area is erased first;
            // otherwise the previous drawing would remain in them.
            EraseBackground(canvas);
            Frames::DrawKeyed(canvas, FBounds.Left, FBounds.Top, picture, FProps.ExternalTransparentColor);
        } else {
            canvas.Draw(FBounds.Left, FBounds.Top, picture);
        }
    }
    // Grips come after the picture so that it cannot cover them, and they are drawn even when
    // there is no picture.
    if ((Selected() && FInfo.Grabbed == 0) || (Design() && MultiSelected()))
        DrawGrips(canvas, true);
}

bool T3DGauge::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!G3DParam::Execute3DGaugeDialog(owner, FParams, FProps, &FTags))
        return false;
    // The dialog may have bound another tag, so the old limits no longer apply.
    SetRange(FTags.GetCount() > 0 ? FTags.Item(0)->Name : std::string());
    return true;
}

bool T3DGauge::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    // Set before the record is written, because LoadFromStream reads the property set only when
    // this field is not 0.
    FParams.Extended = 1;
    // The record goes out as raw bytes, so its size and field order are the stored format;
    // changing either makes existing data unreadable. LoadFromStream must read the parts in this
    // same order.
    stream->WriteBuffer(&FParams, sizeof FParams);
    return FProps.SaveToStream(stream);
}

bool T3DGauge::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    std::string name;
    if (FTags.GetCount() > 0) {
        VarBase::TVarEntry* tag = FTags.Item(0);
        // The id is looked up again by name, replacing whatever the tag held after the base class
        // loaded it.
        tag->Id = CNGetVariableInternalId(Cp1251::FromUtf8(tag->Name).c_str(), 0, 0);
        name = tag->Name;
    }
    SetRange(name);
    // A record with Extended at 0 has no property set after it, and this keeps values from before
    // the load from surviving in that case.
    FProps.SetDefaults();
    if (FParams.Extended != 0)
        return FProps.LoadFromStream(stream);
    return true;
}

}  // namespace O3DGauge
