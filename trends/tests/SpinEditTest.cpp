// The spin edits: their property sets and ini text, the layout of the parts, separators,
// and the pointer: press, repeat after the delay, move off, release.
#include <gtest/gtest.h>

#include "platform/data/IniText.h"
#include "trends/spin/KV_SpinEdit.h"

namespace {

using namespace KV_SpinProperty;

constexpr double kMs = 1.0 / 86400000.0;
// The minutes and seconds matter to the tests below: stepping 30 minutes down twice must give 28
// and leave the 15 seconds alone.
const DateTime::TDateTime kDay = DateTime::EncodeDateTime(2026, 12, 17, 10, 30, 15, 0);

TEST(SpinProperty, TheTextRoundTripsAndABadKeyResetsEverything)
{
    TKVDateSpinProperty p;
    // The values differ from the defaults, which are d-m-y, month names shown and a button height
    // of 25, so a load that read nothing couldn't pass.
    p.FFormatString = "y-m-d";
    p.FShowMonthName = false;
    p.FButtonsHeight = 18;
    p.FBkGndGradientColors = {1, 2, 3};
    p.FButtonsTopCaption = "▲";
    IniText::TIniText ini;
    p.SaveToIni(&ini);

    TKVDateSpinProperty loaded;
    ASSERT_TRUE(loaded.LoadFromIni(&ini));
    EXPECT_EQ(loaded.FFormatString, "y-m-d");
    EXPECT_FALSE(loaded.FShowMonthName);
    EXPECT_EQ(loaded.FButtonsHeight, 18);
    EXPECT_EQ(loaded.FBkGndGradientColors, (std::vector<TColor>{1, 2, 3}));
    EXPECT_EQ(loaded.FButtonsTopCaption, "▲");
    EXPECT_EQ(loaded.FButtonsCaptionFont.Name, "Calibri");

    // Each row spoils a single key of an otherwise good text, so a failed load can only be due to
    // that key.
    struct TCase {
        const char* Section;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"BUTTONS", "FButtonFColor", "-16777201"},  // a system colour
        {"DATAS", "FScrollerDelay", ""},
        {"BACKGROUND", "FBkGndGradientDirection", "10"},
        {"FRAME", "FFrameBorderType", "4"},
        {"TEXT", "FTextFont", "Verdana"},
        {"BACKGROUND", "FBkGndGradientColors Count", "100000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        IniText::TIniText bad;
        // Every row starts from a fresh copy of the good text, so the damage of one doesn't reach
        // the next.
        bad.SetText(ini.GetText());
        bad.WriteString(c.Section, c.Key, c.Value);
        TKVDateSpinProperty q;
        // The 3 is neither the default 25 nor the 18 in the text. Finding 25 afterwards proves a
        // full reset: the old value wasn't kept, and the good keys of the bad text weren't left
        // half applied.
        q.FButtonsHeight = 3;
        EXPECT_FALSE(q.LoadFromIni(&bad));
        EXPECT_EQ(q.FButtonsHeight, 25);
        EXPECT_EQ(q.FFormatString, "d-m-y");
    }

    // A format that is no format is ignored with its show-names key.
    IniText::TIniText odd;
    odd.SetText(ini.GetText());
    // The format names the day twice and has no month. The load still succeeds, but FShowMonthName
    // keeps its default of true although the text says false, because the two keys stand or fall
    // together.
    odd.WriteString("DATAS", "FFormatString", "d-d-y");
    TKVDateSpinProperty q;
    ASSERT_TRUE(q.LoadFromIni(&odd));
    EXPECT_EQ(q.FFormatString, "d-m-y");
    EXPECT_TRUE(q.FShowMonthName);
}

TEST(SpinProperty, BackgroundKindsAndOptionIndexes)
{
    TKVSpinProperty p;
    // The kinds exclude each other, so switching one on switches the other off. Switching the
    // active one off is ignored, as it would leave none.
    p.SetBkGndMono(true);
    EXPECT_TRUE(p.FBkGndMono);
    EXPECT_FALSE(p.FBkGndGradient);
    p.SetBkGndMono(false);
    EXPECT_TRUE(p.FBkGndMono) << "one background kind always stays on";

    TKVOptionalSpinProperty o;
    // With no items there is nothing to select, and the index stays at -1 whatever is asked for.
    o.SetItemIndex(2);
    EXPECT_EQ(o.ItemIndex(), -1);
    o.SetItems({"a", "b", "c"});
    EXPECT_EQ(o.ItemIndex(), 0);
    o.SetItemIndex(-1);
    EXPECT_EQ(o.ItemIndex(), 2) << "ring: below 0 to the last";
    o.SetItemIndex(3);
    EXPECT_EQ(o.ItemIndex(), 0);
    o.FRingSwitch = false;
    // Without the ring an index past the end stops at the last item: 7 becomes 2 in a list of
    // three.
    o.SetItemIndex(7);
    EXPECT_EQ(o.ItemIndex(), 2);
    o.SetItems({});
    EXPECT_EQ(o.ItemIndex(), 0) << "an empty list leaves the index at 0";

    IniText::TIniText ini;
    ini.SetText("[DATAS]\r\nCountItems=5\r\nList_0=x\r\nList_1=y\r\n");
    TKVOptionalSpinProperty base;
    IniText::TIniText full;
    // A bad key fails the whole load, so the defaults are saved first to supply every other key,
    // and only the list is changed. The count promises five items but just two are there.
    base.SaveToIni(&full);
    full.WriteInteger("DATAS", "CountItems", 5);
    full.WriteString("DATAS", "List_0", "x");
    full.WriteString("DATAS", "List_1", "y");
    TKVOptionalSpinProperty loaded;
    ASSERT_TRUE(loaded.LoadFromIni(&full));
    EXPECT_EQ(loaded.Items(), (std::vector<std::string>{"x", "y"})) << "the walk ends at the first missing item";
}

class TSpin : public ::testing::Test {
protected:
    DateTime::TDateTime Now = kDay;
    // The edit takes its time from this function, which reads Now on each call, so the tests can
    // hold a button for a second and a half without waiting.
    KV_SpinPainter::TClock Clock()
    {
        return [this] { return Now; };
    }
};

TEST_F(TSpin, PartsFollowTheFormatAndShareTheWidth)
{
    KV_SpinEdit::TKVDateSpinEdit edit(nullptr, Clock());
    edit.resize(300, 90);
    edit.Property().FFormatString = "y-m-d";
    edit.Property().FFrameWidth = 2;
    edit.Property().FSeparatorWidth = 5;
    const auto parts = edit.Painter().Layout(300, 90);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].Kind, 'y');
    EXPECT_EQ(parts[0].Rect.Left, 2);
    EXPECT_EQ(parts[1].Rect.Left, parts[0].Rect.Right + 5);
    EXPECT_EQ(parts[2].Rect.Right, 298);
    // The up button starts inside the frame and has the default height of 25, hence 2 to 27. The
    // down button ends at the lower frame, at 90 - 2.
    EXPECT_EQ(parts[0].Up, Canvas::Rect(2, 2, parts[0].Rect.Right, 27));
    EXPECT_EQ(parts[0].Down.Bottom, 88);
    // Frames and separators leave 286 pixels, which three parts can't share evenly, so the sum
    // shows that no pixel is lost to rounding.
    const int32_t total = parts[0].Rect.Width() + parts[1].Rect.Width() + parts[2].Rect.Width();
    EXPECT_EQ(total, 300 - 2 * 2 - 2 * 5);

    // Separator of 5: two lines of the first colour, one of the second, two of the first.
    edit.Property().FSeparatorFirstColor = Canvas::clRed;
    edit.Property().FSeparatorSecondColor = Canvas::clBlue;
    edit.PaintNow();
    // Right is the first column past the part, so the separator begins there. Height 45 is halfway
    // down the control.
    const int32_t x0 = parts[0].Rect.Right;
    const Canvas::TColor expected[] = {Canvas::clRed, Canvas::clRed, Canvas::clBlue, Canvas::clRed, Canvas::clRed};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(edit.Picture().PixelColor(x0 + k, 45), expected[k]) << k;
    edit.Property().FSeparatorWidth = 1;
    edit.PaintNow();
    // The layout is asked for again because thinner separators give the parts more room and so
    // move their edges.
    const int32_t x1 = edit.Painter().Layout(300, 90)[0].Rect.Right;
    EXPECT_EQ(edit.Picture().PixelColor(x1, 45), Canvas::clBlue);

    // Narrower than its frames and separators: nothing visible, no failure.
    edit.resize(8, 40);
    // With frames of 2 and separators of 1, a width of 8 leaves two pixels for three parts. No
    // pixel is checked; the painting just has to return.
    edit.PaintNow();
}

TEST_F(TSpin, HoldingAButtonRepeatsAfterTheDelay)
{
    KV_SpinEdit::TKVDateSpinEdit edit(nullptr, Clock());
    edit.resize(300, 90);
    edit.SetValue(kDay);
    int notices = 0;
    edit.OnChange = [&] { ++notices; };
    edit.PaintNow();
    const auto day = edit.Painter().Layout(300, 90)[0];
    ASSERT_EQ(day.Kind, 'd');
    const int x = (day.Up.Left + day.Up.Right) / 2, y = (day.Up.Top + day.Up.Bottom) / 2;

    edit.MouseDown(x, y);
    for (int t = 50; t <= 1500; t += 50) {
        Now = kDay + t * kMs;
        // The ticks are given by hand to match the fake clock. The tick at exactly 1000 ms doesn't
        // step yet, or the loop would end at eleven days, not ten.
        edit.RepeatTick();
    }
    // Ticks after 1000 ms: 1050 .. 1500, ten days.
    EXPECT_DOUBLE_EQ(edit.Value(), kDay + 10);
    // While the button is held the value changes silently; the listener hears once, at release,
    // after the final step.
    EXPECT_EQ(notices, 0);
    edit.MouseUp(x, y);
    EXPECT_DOUBLE_EQ(edit.Value(), kDay + 11) << "one more at release";
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(edit.Timer().isActive());
}

TEST_F(TSpin, MovingOffAButtonNotifiesOnlyAChange)
{
    KV_SpinEdit::TKVTimeSpinEdit edit(nullptr, Clock());
    edit.resize(300, 90);
    edit.SetValue(kDay);
    int notices = 0;
    edit.OnChange = [&] { ++notices; };
    edit.PaintNow();
    const auto minute = edit.Painter().Layout(300, 90)[1];
    ASSERT_EQ(minute.Kind, 'n');
    const int x = (minute.Down.Left + minute.Down.Right) / 2, y = (minute.Down.Top + minute.Down.Bottom) / 2;

    edit.MouseDown(x, y);
    // Height 45 lies between the two buttons. Leaving before the delay cancels the press, so the
    // release there neither steps nor notifies.
    edit.MouseMove(x, 45);  // off the button before the delay
    edit.MouseUp(x, 45);
    EXPECT_EQ(notices, 0);
    EXPECT_DOUBLE_EQ(edit.Value(), kDay);

    Now = kDay + 1.0 / 86400;
    edit.MouseDown(x, y);
    // The delay is counted from the second press, so 1200 ms is past it and each of the two ticks
    // takes a minute off.
    Now += 1200 * kMs;
    edit.RepeatTick();
    edit.RepeatTick();
    // Moving off ends the hold with its one notice but, unlike a release on the button, adds no
    // further step: the minute is 28 and not 27.
    edit.MouseMove(x, 45);
    EXPECT_EQ(notices, 1);
    int h, n, s, ms;
    DateTime::DecodeTime(edit.Value(), h, n, s, ms);
    EXPECT_EQ(n, 28);
    EXPECT_EQ(s, 15);
}

TEST_F(TSpin, AnOptionStopsOrRingsAtTheEnd)
{
    KV_SpinEdit::TKVOptionalSpinEdit edit(nullptr, Clock());
    edit.resize(200, 90);
    edit.Property().SetItems({"Тренд", "Таблица"});
    edit.Property().FRingSwitch = false;
    // This has to follow SetItems, which puts the index back to 0. It selects the last of the two
    // items, where the up button has nowhere to go without the ring.
    edit.Property().SetItemIndex(1);
    int notices = 0;
    edit.OnChange = [&] { ++notices; };
    edit.PaintNow();
    const auto part = edit.Painter().Layout(200, 90)[0];
    const int x = 100, y = (part.Up.Top + part.Up.Bottom) / 2;
    edit.MouseDown(x, y);
    edit.MouseUp(x, y);
    EXPECT_EQ(edit.ItemIndex(), 1);
    EXPECT_EQ(notices, 0);
    edit.Property().FRingSwitch = true;
    // The same click now wraps from 1 to 0. No tick comes between press and release, so the step
    // is the one made at release, and it notifies because the index did change.
    edit.MouseDown(x, y);
    edit.MouseUp(x, y);
    EXPECT_EQ(edit.ItemIndex(), 0);
    EXPECT_EQ(notices, 1);
}

}  // namespace
