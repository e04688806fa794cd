/*
 * Draws a spin control into a bitmap and turns pointer input into value steps. Paint computes the
 * part rectangles with Layout and keeps them, and the pointer methods hit-test against the kept
 * ones, so a press finds no button before the first Paint. Press, Move, Repeat and Release share
 * the press time, the value at the press and the last pointer position. The common painter knows
 * its parts only as one-letter kinds; the derived painters supply order, text, natural width and
 * step, and write the new value into the property set.
 */
#include "trends/spin/KV_SpinPainter.h"

#include <cmath>

#include "platform/canvas/Frames.h"
#include "trends/chart/GradientUtils.h"

namespace KV_SpinPainter {

using Canvas::RoundToInt;

namespace {

const char* const kMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                               "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

std::string TwoDigits(int v)
{
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// Edges do not count: a button from 0 to 25 accepts 1 to 24, so two adjoining rectangles can never
// both match.
bool StrictlyInside(const Canvas::TRect& r, int32_t x, int32_t y)
{
    return x > r.Left && x < r.Right && y > r.Top && y < r.Bottom;
}

void VLine(Canvas::TCanvas& c, int32_t x, int32_t top, int32_t bottom, Canvas::TColor colour)
{
    c.Pen.Color = colour;
    c.Pen.Width = 1;
    c.Pen.Style = Canvas::TPenStyle::Solid;
    c.MoveTo(x, top);
    c.LineTo(x, bottom);
}

}  // namespace

int32_t PaintButton(const KV_SpinProperty::TKVSpinProperty& p, Bitmap::TBitmap* bitmap, const Canvas::TRect& r,
                    int direction, bool pushed)
{
    if (!bitmap || r.IsEmpty() || r.Left < 0 || r.Top < 0 || r.Right < 0 || r.Bottom < 0)
        return -100;
    Canvas::TCanvas& c = bitmap->Canvas();
    GradientUtils::PaintTwoColorGradientBitmap(r, pushed ? p.FButtonPushGradDirect : p.FButtonGradDirect,
                                               pushed ? p.FButtonPushFColor : p.FButtonFColor, bitmap,
                                               pushed ? p.FButtonPushSColor : p.FButtonSColor);
    GradientUtils::PaintFrame(&c, pushed ? p.FButtonPushFrameBorder : p.FButtonFrameBorder, p.FButtonFrameWidth,
                              p.FButtonFrameFColor, r);
    const std::string& caption = direction > 0 ? p.FButtonsTopCaption : p.FButtonsBottomCaption;
    c.Font = p.FButtonsCaptionFont;
    // A clear brush keeps the gradient visible behind the caption; it goes back to solid
    // afterwards for later fills.
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    const Canvas::TSize size = c.TextExtent(caption);
    const int32_t shift = pushed ? p.FButtonPushDepth : 0;
    const int32_t x = RoundToInt(r.Left + r.Width() / 2.0 - size.cx / 2.0) + shift;
    // A divisor below 2 lifts the caption a little above the centre. With top 0, height 26 and
    // text height 18 it sits at 13 - 10 = 3; pushed with depth 3 it sits at 13 - 11.25 + 3 = 4.75,
    // rounded to 5.
    const int32_t y = RoundToInt(r.Top + r.Height() / 2.0 - size.cy / (pushed ? 1.6 : 1.8)) + shift;
    c.TextOut(x, y, caption);
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    return 0;
}

// The modes are painted in the order mono, gradient, tiles, so when several are set the later one
// goes over the earlier. A gradient without colours is skipped.
void PaintBackground(const KV_SpinProperty::TKVSpinProperty& p, Bitmap::TBitmap& bitmap, const Canvas::TRect& r)
{
    Canvas::TCanvas& c = bitmap.Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    if (p.FBkGndMono) {
        c.Brush.Color = p.FBkGndColor;
        c.FillRect(r);
    }
    if (p.FBkGndGradient && !p.FBkGndGradientColors.empty())
        GradientUtils::PaintGradientBitmap(r, p.FBkGndGradientDirection, p.FBkGndGradientColors, &bitmap);
    if (p.FBkGndTile) {
        if (p.TilePicture && !p.TilePicture->Empty()) {
            // The tiles are laid in a bitmap of the rectangle's size and then drawn at its corner,
            // so no tile reaches past the rectangle.
            Bitmap::TBitmap tiles(r.Width(), r.Height());
            GradientUtils::DrawBitmapTiled(tiles.Canvas(), *p.TilePicture, Canvas::Rect(0, 0, r.Width(), r.Height()),
                                           true);
            c.Draw(r.Left, r.Top, tiles.Image());
        } else {
            c.Brush.Color = kNoTileColor;
            c.FillRect(r);
        }
    }
}

// ---- the common painter -----------------------------------------------------------------

TKVSpinPainter::TKVSpinPainter(KV_SpinProperty::TKVSpinProperty& property, TClock clock)
    : FProperty(property), FClock(clock ? std::move(clock) : TClock([] { return DateTime::Now(); }))
{
}

// Splits the width among the parts: natural widths first, then the surplus or the lack is spread
// evenly. Reads only the properties and the given size, so it can be called without painting.
std::vector<TPart> TKVSpinPainter::Layout(int32_t w, int32_t h) const
{
    const KV_SpinProperty::TKVSpinProperty& p = FProperty;
    const int32_t f = p.FFrameWidth, s = p.FSeparatorWidth, hb = p.FButtonsHeight;
    const std::string kinds = Kinds(), order = Order();
    std::vector<int32_t> widths(kinds.size(), 0);
    if (kinds.size() > 1) {
        // The 1 by 1 bitmap only lends a canvas on which the text font can be measured.
        Bitmap::TBitmap measure(1, 1);
        measure.Canvas().Font = p.FTextFont;
        int32_t sum = 0;
        for (size_t k = 0; k < kinds.size(); ++k)
            sum += widths[k] = NaturalWidth(measure.Canvas(), kinds[k]);
        const int32_t available = w - 2 * f - s * p.SeparatorCount;
        const int32_t n = int32_t(kinds.size());
        if (available >= sum) {
            const int32_t extra = available - sum;
            // Subtracting 0.5 before rounding gives the whole share per part, and the loop below
            // hands out what is left. A surplus of 10 over three parts gives 3 each, and the
            // remaining pixel goes to the first kind.
            const int32_t each = RoundToInt(extra / double(n) - 0.5);
            for (int32_t& width : widths)
                width += each;
            for (int32_t rest = extra - each * n, k = 0; rest > 0; --rest, k = (k + 1) % n)
                ++widths[k];
        } else {
            // Too narrow: one pixel is taken from each kind in turn, so a lack of 4 over three
            // parts takes 2, 1 and 1.
            for (int32_t cut = sum - available, k = 0; cut > 0; --cut, k = (k + 1) % n)
                --widths[k];
        }
    }
    std::vector<TPart> parts;
    int32_t x = f;
    for (size_t i = 0; i < order.size(); ++i) {
        TPart part;
        part.Kind = order[i];
        // Widths are stored in Kinds order but parts are placed in Order order, so each width is
        // found by its letter. Every letter of Order must therefore occur in Kinds.
        const size_t k = kinds.find(order[i]);
        const bool last = i + 1 == order.size();
        // The last part runs up to the frame. For the single option this is the whole inner width,
        // and its width entry of 0 is not used.
        const int32_t right = last ? w - f : x + widths[k];
        // With no frame, a button height of 25 and a height of 80, the up button takes 0 to 25,
        // the text 25 to 55 and the down button 55 to 80.
        part.Rect = Canvas::Rect(x, hb + f, right, h - hb - f);
        part.Up = Canvas::Rect(x, f, right, hb + f);
        part.Down = Canvas::Rect(x, part.Rect.Bottom, right, h - f);
        parts.push_back(part);
        x = right + s;
    }
    return parts;
}

void TKVSpinPainter::Paint(Bitmap::TBitmap& bitmap, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    const KV_SpinProperty::TKVSpinProperty& p = FProperty;
    FRect = Canvas::Rect(0, 0, w, h);
    FParts = Layout(w, h);
    Canvas::TCanvas& c = bitmap.Canvas();
    PaintBackground(p, bitmap, FRect);
    GradientUtils::PaintFrame(&c, p.FFrameBorderType, p.FFrameWidth, p.FFrameFirstColor, FRect);

    c.Font = p.FTextFont;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    for (const TPart& part : FParts) {
        const std::string text = Text(part.Kind);
        if (text.empty() || part.Rect.IsEmpty())
            continue;
        const Canvas::TSize size = c.TextExtent(text);
        c.TextOut(RoundToInt(part.Rect.Right - part.Rect.Width() / 2.0 - size.cx / 2.0),
                  RoundToInt(part.Rect.Bottom - part.Rect.Height() / 2.0 - size.cy / 2.0), text);
    }
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    for (const TPart& part : FParts) {
        // The pushed look follows the place of the press, not the current pointer position; it
        // ends when FPressed is cleared by leaving the buttons or by the release.
        PaintButton(p, &bitmap, part.Up, +1, FPressed && StrictlyInside(part.Up, FPressPos.X, FPressPos.Y));
        PaintButton(p, &bitmap, part.Down, -1, FPressed && StrictlyInside(part.Down, FPressPos.X, FPressPos.Y));
    }
    const int32_t s = p.FSeparatorWidth;
    if (s > 0)
        for (size_t i = 0; i + 1 < FParts.size(); ++i) {
            const int32_t x0 = FParts[i].Rect.Right;
            // The second colour forms the core, one line for an odd width and two for an even one,
            // with the first colour on both sides. Width 5 gives 2, 1, 2 lines, width 4 gives 1,
            // 2, 1, and width 1 shows the second colour alone.
            const int32_t m = s % 2 == 1 ? 1 : 2, cnt = (s - m) / 2;
            int32_t x = x0;
            for (int32_t k = 0; k < cnt; ++k)
                VLine(c, x++, p.FFrameWidth, h - p.FFrameWidth, p.FSeparatorFirstColor);
            for (int32_t k = 0; k < m; ++k)
                VLine(c, x++, p.FFrameWidth, h - p.FFrameWidth, p.FSeparatorSecondColor);
            for (int32_t k = 0; k < cnt; ++k)
                VLine(c, x++, p.FFrameWidth, h - p.FFrameWidth, p.FSeparatorFirstColor);
        }
}

bool TKVSpinPainter::OnButton(int32_t x, int32_t y, char& kind, int& direction) const
{
    if (FRect.IsEmpty() || x < FRect.Left || x >= FRect.Right || y < FRect.Top || y >= FRect.Bottom)
        return false;
    for (const TPart& part : FParts) {
        if (StrictlyInside(part.Up, x, y)) {
            kind = part.Kind;
            direction = +1;
            return true;
        }
        if (StrictlyInside(part.Down, x, y)) {
            kind = part.Kind;
            direction = -1;
            return true;
        }
    }
    return false;
}

void TKVSpinPainter::Press(int32_t x, int32_t y)
{
    char kind;
    int direction;
    if (OnButton(x, y, kind, direction)) {
        // A zero press time means no press is running. A further press during a running one keeps
        // the first time and value, so the delay and the comparison in Move still count from the
        // start.
        if (FPressTime == 0) {
            FPressValue = ValueKey();
            FPressTime = FClock();
            FPressed = true;
        }
    } else {
        FPressed = false;
        FPressTime = 0;
    }
    FPressPos = FLastPos = {x, y};
}

bool TKVSpinPainter::Move(int32_t x, int32_t y)
{
    FLastPos = {x, y};
    char kind;
    int direction;
    const bool on = OnButton(x, y, kind, direction);
    bool changed = false;
    // Leaving the buttons ends the press for good; coming back needs a new press. The value is
    // compared with the one at the press, so all steps made by Repeat are reported together, once.
    if (FPressed && !on) {
        FPressed = false;
        changed = ValueKey() != FPressValue;
    }
    if (!(FPressed && on))
        FPressTime = 0;
    return changed;
}

// Called on each timer tick. It steps the button under the last known position, and since the
// press time is not reset, every tick after the delay makes another step.
void TKVSpinPainter::Repeat()
{
    char kind;
    int direction;
    if (!FProperty.FScrollerValue || !FPressed || FPressTime == 0 || !OnButton(FLastPos.X, FLastPos.Y, kind, direction))
        return;
    const double elapsedMs = std::trunc((FClock() - FPressTime) * DateTime::MSecsPerDay);
    // The delay must be exceeded: with 1000 set, 1000 elapsed milliseconds do not step yet, 1001
    // do.
    if (elapsedMs > FProperty.FScrollerDelay)
        Step(kind, direction);
}

// Makes the step of a click, also after a long hold. Released outside a button, nothing steps and
// the answer is false.
bool TKVSpinPainter::Release(int32_t x, int32_t y)
{
    FPressTime = 0;
    char kind;
    int direction;
    if (FPressed && OnButton(x, y, kind, direction)) {
        const double before = ValueKey();
        Step(kind, direction);
        FPressed = false;
        // Date and time report each step. The option compares the index around the step, so a
        // click at the end of a list that does not wrap answers false.
        return Kinds() != "o" || ValueKey() != before;
    }
    FPressed = false;
    return false;
}

// ---- date -------------------------------------------------------------------------------

std::string TKVDateSpinPainter::Order() const
{
    const std::string& f = FDate.FFormatString;
    // Picks the letters between the dashes, so "y-m-d" places year, month and day from left to
    // right. The string must have the form that ValidFormat accepts.
    return {f[0], f[2], f[4]};
}

// Measures a fixed sample text instead of the current value, so the parts keep their widths while
// the value changes; 10 pixels are added as margin.
int32_t TKVDateSpinPainter::NaturalWidth(Canvas::TCanvas& c, char kind) const
{
    switch (kind) {
    case 'd':
        return c.TextWidth("100") + 10;
    case 'm':
        return c.TextWidth(FDate.FShowMonthName ? "Сентябрь" : "12") + 10;
    default:
        return c.TextWidth("7777") + 10;
    }
}

std::string TKVDateSpinPainter::Text(char kind) const
{
    int y, m, d;
    DateTime::DecodeDate(FDate.Value, y, m, d);
    switch (kind) {
    case 'd':
        return TwoDigits(d);
    case 'm':
        return FDate.FShowMonthName ? kMonths[m - 1] : TwoDigits(m);
    default:
        return std::to_string(y);
    }
}

void TKVDateSpinPainter::Step(char kind, int direction)
{
    switch (kind) {
    case 'd':
        // One day is 1.0 in this value, so the time of day stays as it was.
        FDate.Value += direction;
        break;
    case 'm':
        FDate.Value = DateTime::IncMonth(FDate.Value, direction);
        break;
    default:
        FDate.Value = DateTime::IncMonth(FDate.Value, 12 * direction);
        break;
    }
}

// ---- time -------------------------------------------------------------------------------

std::string TKVTimeSpinPainter::Order() const
{
    std::string order;
    // The format writes minutes as 'm' while the parts call them 'n'; "h-m-s" becomes "hns".
    // Without the change Layout would not find the letter in Kinds.
    for (int i : {0, 2, 4})
        order += FTime.FFormatString[i] == 'm' ? 'n' : FTime.FFormatString[i];
    return order;
}

int32_t TKVTimeSpinPainter::NaturalWidth(Canvas::TCanvas& c, char kind) const
{
    const char* unit = kind == 'h' ? " ч." : kind == 'n' ? " мин." : " сек.";
    return c.TextWidth(std::string("77") + (FTime.FShowItemsName ? unit : "")) + 10;
}

std::string TKVTimeSpinPainter::Text(char kind) const
{
    int h, n, s, ms;
    DateTime::DecodeTime(FTime.Value, h, n, s, ms);
    const int v = kind == 'h' ? h : kind == 'n' ? n : s;
    const char* unit = kind == 'h' ? " ч." : kind == 'n' ? " мин." : " сек.";
    return TwoDigits(v) + (FTime.FShowItemsName ? unit : "");
}

void TKVTimeSpinPainter::Step(char kind, int direction)
{
    // The units are fractions of a day, and a step carries over: a second after 10:59:59 shows
    // 11:00:00, and an hour after 23:30 shows 00:30 with the date part one day on.
    const double unit = kind == 'h' ? 1.0 / 24 : kind == 'n' ? 1.0 / 1440 : 1.0 / 86400;
    // Kept on whole milliseconds, so repeated steps never drift off a second.
    FTime.Value = std::round((FTime.Value + direction * unit) * DateTime::MSecsPerDay) / DateTime::MSecsPerDay;
}

// ---- option -----------------------------------------------------------------------------

std::string TKVOptionalSpinPainter::Text(char) const
{
    // An index outside the list gives an empty text, which Paint skips.
    const int32_t index = FOption.ItemIndex();
    return index >= 0 && index < int32_t(FOption.Items().size()) ? FOption.Items()[index] : std::string();
}

void TKVOptionalSpinPainter::Step(char, int direction)
{
    // May pass an index one beyond either end; SetItemIndex decides whether it wraps or stops
    // there.
    FOption.SetItemIndex(FOption.ItemIndex() + direction);
}

}  // namespace KV_SpinPainter
