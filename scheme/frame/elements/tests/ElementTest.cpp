// The element base: the common record byte for byte and its damaged forms, display
// states and blinking registration, value changes and polling, clicks to events, the
// cursor, editor notices and grips, background copies.
#include <gtest/gtest.h>

#include <cstring>

#include "core/CNApi.h"
#include "core/Project.h"
#include "platform/canvas/Bitmap.h"
#include "platform/win/WidgetWindow.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/dialogs/ActSetup.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/TimerLst.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/ByteBuilder.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using namespace SchemeWriter;
using ColorIndex::TElementDisplayState;
using Element::TElement;
using Element::TElementCreateInfo;

class ElementTest : public TElementFixture {};

CoreRecords::TTagValueEntry Value(int32_t id, float v)
{
    // The old value is left at 0. The fixed time and date let a test see that the tag takes them
    // over from the entry.
    return CoreRecords::TTagValueEntry{id, v, 0, 1000, 739000};
}

// An action record of the stream form, without its tail.
void ActionHead(TBytes& b, uint8_t enabled, const std::string& handler, uint8_t type, int32_t tailSize)
{
    // Short writes 256 bytes whatever the length of its text, so a head is 1 + 7 + 256 + 1 + 3 + 4
    // + 4 + 20 = 296 bytes, or 297 with the event number that the caller writes before it.
    b.U8(enabled).Zeros(7).Short(handler).U8(type).Zeros(3).I32(tailSize).I32(0).Zeros(20);
}

// The element of the round trip: every common field set away from its default.
void FillElement(TElement& e)
{
    // The bounds come first: on an element without points SetBounds makes points 0 and 1, so the
    // (5, 6) added next becomes point 2.
    e.SetBounds(Canvas::Rect(10, 20, 110, 60));
    e.Points().AddPoint(5, 6);
    e.SetName("Насос 1");
    e.SetColor1(0x112233);
    e.SetColor2(0x445566);
    e.SetUseGlobalTable(false);
    e.ColorTable().AddEntry(0, 1.5f, 0x0000FF, 0x00FF00, 3);
    e.ColorTable().AddEntry(2, 10, 0x111111, 0x222222, 5);
    // The base maximum is one tag, so it is raised before the second name is added.
    e.Tags().SetMaxCount(2);
    e.Tags().AddByName("Level");
    e.Tags().AddByName("Уровень");
    SetShowSchemeAction(e.Actions(), 7, "Схема2");
    e.Actions().FindEvent(7)->Action.Handler = "Открыть";
    e.Lock()->SetConditions("(Level > 50)");
}

std::vector<uint8_t> ExpectedFilledRecord()
{
    TBytes b;
    // The head takes 16 bytes of bounds, 256 of name, two colours of 4 and one flag byte: 281 in
    // total, which is where the colour count starts.
    b.I32(10).I32(20).I32(110).I32(60).Short("Насос 1").I32(0x112233).I32(0x445566).U8(0);
    b.I32(2);
    // A colour row is 20 bytes: low, high and two colours of 4 bytes each, the kind and three
    // bytes of padding.
    b.F32(0).F32(1.5f).I32(0x0000FF).I32(0x00FF00).U8(3).Zeros(3);
    b.F32(2).F32(10).I32(0x111111).I32(0x222222).U8(5).Zeros(3);
    // The length 14 counts one byte per character, the Cyrillic ones included: 6 for "Level;" and
    // 8 for "Уровень;". Each name ends with a semicolon, the last one too.
    b.Header(0, 14).Text("Level;Уровень;");
    // The first two points repeat the corners of the bounds, and the third is the added one.
    b.I32(3).I32(10).I32(20).I32(110).I32(60).I32(5).I32(6);
    b.I32(8);
    for (uint8_t ev = 6; ev <= 13; ++ev) {
        b.U8(ev);
        if (ev == 7) {
            ActionHead(b, 1, "Открыть", 3, 1044);
            // The tail adds up to the 1044 announced in the head: 1 + 3 * 256 + 259 + 4 + 12.
            b.U8(3).Short("Схема2").Short("").Short("").Zeros(259).I32(0).Zeros(12);
        } else {
            ActionHead(b, 0, "", 0, 0);
        }
    }
    // The lock closes the record with two blocks: the condition text, 20 bytes of header and 12 of
    // text, then a raw block of 20 and 4. The cuts near the end of the record in the damage test
    // count on these sizes.
    b.Header(0, 12).Text("(Level > 50)").Header(2, 4).I32(0);
    return b.Get();
}

// Offsets in the filled record, counted by hand from the layout.
constexpr size_t kColorCountAt = 281;
// From the count at 281, 4 bytes of count and two rows of 20 lead to 325. The names block with its
// header of 20 and text of 14 ends at 359, and the point count with three points of 8 bytes ends
// at 387. A change to FillElement shifts these offsets.
constexpr size_t kNamesBlockAt = 281 + 4 + 40;
constexpr size_t kPointCountAt = kNamesBlockAt + 20 + 14;
constexpr size_t kActionsAt = kPointCountAt + 4 + 24;

TEST_F(ElementTest, CommonRecordIsWrittenByteForByte)
{
    TElement e(nullptr, TElementCreateInfo{});
    FillElement(e);
    Stream::TMemoryStream s;
    ASSERT_TRUE(e.SaveToStream(&s));
    EXPECT_EQ(s.Bytes(), ExpectedFilledRecord());
}

TEST_F(ElementTest, CommonRecordLoadsEveryField)
{
    const std::vector<uint8_t> bytes = ExpectedFilledRecord();
    Stream::TMemoryStream s(bytes);
    TElement e(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(e.LoadFromStream(&s));
    // The load must stop exactly at the end of its own record, since whatever follows in the same
    // stream is read from there.
    EXPECT_EQ(s.Position(), static_cast<int64_t>(bytes.size()));

    EXPECT_EQ(e.Bounds(), Canvas::Rect(10, 20, 110, 60));
    EXPECT_EQ(e.Name(), "Насос 1");
    EXPECT_EQ(e.Color1(), 0x112233);
    EXPECT_EQ(e.Color2(), 0x445566);
    EXPECT_FALSE(e.UseGlobalTable());
    ASSERT_EQ(e.ColorTable().Count, 2);
    EXPECT_FLOAT_EQ(e.ColorTable().Entry(0)->High, 1.5f);
    EXPECT_EQ(e.ColorTable().Entry(1)->Kind, 5);
    ASSERT_EQ(e.Tags().GetCount(), 2);  // the names are not cut to the maximum of 1
    EXPECT_EQ(e.Tags().Item(0)->Name, "Level");
    // Loading turns a known name into the core's id and takes its current value, 5. A name the
    // core does not know gets a negative id instead.
    EXPECT_EQ(e.Tags().Item(0)->Id, kLevelId);
    EXPECT_FLOAT_EQ(e.Tags().Item(0)->Value, 5);
    EXPECT_EQ(e.Tags().Item(1)->Name, "Уровень");
    EXPECT_LT(e.Tags().Item(1)->Id, 0);
    ASSERT_EQ(e.Points().Count, 3);
    EXPECT_EQ(e.Points().Point(2)->X, 5);
    EXPECT_EQ(e.Points().Point(2)->Y, 6);
    ASSERT_EQ(e.Actions().Count, 8);
    const ActnData::TActionEntry* seven = e.Actions().FindEvent(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->Action.Enabled, 1);
    EXPECT_EQ(seven->Action.Handler, "Открыть");
    EXPECT_EQ(seven->Action.Tail.size(), 1044u);
    EXPECT_EQ(e.Lock()->Conditions(), "(Level > 50)");
    // Level 5 lies in the own table's row 2..10.
    EXPECT_EQ(e.State(), (TElementDisplayState{0x111111, 0x222222, 5, 0}));

    // The unknown name is journalled while loading, and the element keeps it.
    ASSERT_EQ(LLApi::Entries().size(), 1u);
    EXPECT_EQ(LLApi::Entries()[0].Text, "Переменная Уровень не определена.");

    // Saving again gives the same bytes, so the unknown tag name and the action tail survive a
    // load and save unchanged.
    Stream::TMemoryStream again;
    e.SaveToStream(&again);
    EXPECT_EQ(again.Bytes(), bytes);
}

TEST_F(ElementTest, NewElementWritesTheDefaults)
{
    Element::SetDefaultElementColor1(0x0000AA);
    TElement e(nullptr, TElementCreateInfo{});
    // The default colour is shared by the elements made later, so it is put back at once. The
    // element has taken its copy in the constructor and still writes 0x0000AA.
    Element::SetDefaultElementColor1(0);
    TBytes b;
    // A loader element has zero bounds, an empty name, the global table switched on, no colour
    // rows, no names and no points. Its eight action entries are there from the start, disabled
    // and without tails.
    b.Zeros(16).Short("").I32(0x0000AA).I32(0x00FF00).U8(1).I32(0).Header(0, 0).I32(0).I32(8);
    for (uint8_t ev = 6; ev <= 13; ++ev) {
        b.U8(ev);
        ActionHead(b, 0, "", 0, 0);
    }
    b.Header(0, 0).Header(2, 4).I32(0);
    Stream::TMemoryStream s;
    ASSERT_TRUE(e.SaveToStream(&s));
    EXPECT_EQ(s.Bytes(), b.Get());
    // A null stream is answered with false, unlike a damaged record, which raises EStreamError.
    EXPECT_FALSE(e.SaveToStream(nullptr));
    EXPECT_FALSE(e.LoadFromStream(nullptr));
}

TEST_F(ElementTest, DamagedRecordsAreRefusedWithAStreamError)
{
    const std::vector<uint8_t> good = ExpectedFilledRecord();
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto patch = [&](size_t at, int32_t v) {
        std::vector<uint8_t> bytes = good;
        // The value is copied bytewise because the offsets need not be aligned for an int32_t: the
        // colour count sits at 281.
        std::memcpy(bytes.data() + at, &v, 4);
        return bytes;
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    // The cuts fall inside a field and not between two: 100 bytes end within the name, 30 bytes of
    // colour rows end 10 bytes into the second row, and the tail case keeps 500 of the 1044 bytes
    // after the entry of event 6 and the head of event 7. Cutting 24 + 32 bytes from the end
    // removes the lock as a whole.
    const TCase cases[] = {
        {"cut inside the head", cut(100)},
        {"colour count beyond the data", patch(kColorCountAt, 0x7FFFFFFF)},
        {"negative colour count", patch(kColorCountAt, -1)},
        {"colour rows cut short", cut(kColorCountAt + 4 + 30)},
        {"names block without its mark", patch(kNamesBlockAt, 0x47415458)},
        {"names block longer than the data", patch(kNamesBlockAt + 8, 1 << 20)},
        {"point count beyond the data", patch(kPointCountAt, 1000)},
        {"negative point count", patch(kPointCountAt, -3)},
        {"cut inside the action table", cut(kActionsAt + 10)},
        {"action tail cut short", cut(kActionsAt + 4 + 297 + 297 + 500)},
        {"lock condition missing", cut(good.size() - 24 - 32)},
        {"lock condition's raw block cut", cut(good.size() - 1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream::TMemoryStream s(c.Bytes);
        TElement e(nullptr, TElementCreateInfo{});
        EXPECT_THROW(e.LoadFromStream(&s), Stream::EStreamError);
        // A fresh stream and a fresh element are needed, because the failed load has moved the
        // first stream and may have filled part of the first element. LoadAndPlace meets the same
        // damage but lets no exception out to its caller.
        Stream::TMemoryStream again(c.Bytes);
        TElement placed(nullptr, TElementCreateInfo{});
        EXPECT_NO_THROW(placed.LoadAndPlace(&again));
    }
}

TEST_F(ElementTest, LoadAndPlaceForcesTheBoundsOntoTheFirstTwoPoints)
{
    TElement source(nullptr, TElementCreateInfo{});
    FillElement(source);
    // Writing through the point's pointer leaves the bounds as they were, so the saved record
    // holds 10 as the left bound and 0 as the first point. After LoadAndPlace the bounds have won.
    source.Points().Point(0)->X = 0;  // points that disagree with the stored bounds
    Stream::TMemoryStream s;
    source.SaveToStream(&s);
    s.SetPosition(0);
    TElement e(nullptr, TElementCreateInfo{});
    e.LoadAndPlace(&s);
    EXPECT_EQ(e.Points().Point(0)->X, 10);
    EXPECT_EQ(e.Bounds(), Canvas::Rect(10, 20, 110, 60));
}

TEST_F(ElementTest, DisplayStateFollowsTheFirstTagThroughTheChosenTable)
{
    struct TCase {
        const char* Name;
        bool WithTag;
        bool Global;
        float Value;
        TElementDisplayState Expected;
    };
    // The value 7 has no row in either table, and the two tables differ in what follows: the
    // global one gives red for both colours, while the own one falls back to the element's
    // colours. Without a tag the element's colours are used even with the global table on.
    const TCase cases[] = {
        {"global row", true, true, 1, {0xAAAAAA, 0xBBBBBB, 3, 0}},
        {"global, no row: red", true, true, 7, {0x0000FF, 0x0000FF, 0, 0}},
        {"own row", true, false, 20, {0x303030, 0x404040, 4, 0}},
        {"own, no row: the element's colours", true, false, 7, {0x112233, 0x445566, 0, 0}},
        {"no tag: defaults", false, true, 1, {0x112233, 0x445566, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TElement e(nullptr, TElementCreateInfo{});
        e.SetColor1(0x112233);
        e.SetColor2(0x445566);
        e.SetUseGlobalTable(c.Global);
        e.ColorTable().AddEntry(10, 30, 0x303030, 0x404040, 4);
        if (c.WithTag)
            e.Tags().AddByName("Level");
        // In the case without a tag this call finds nothing to change, and the state comes from
        // the element's own colours.
        e.TagValueChanged(Value(kLevelId, c.Value));
        EXPECT_EQ(e.GetDisplayState(), c.Expected);
        Canvas::TCanvas canvas;
        e.Draw(canvas, false);
        EXPECT_EQ(e.State(), c.Expected);
    }
}

// The result of TagValueChanged tells whether a bound tag took a different value. Callers such as
// the list's dispatch use it to decide on a redraw.
TEST_F(ElementTest, ValueChangesReachOnlyTheBoundIdAndTellWhetherTheValueMoved)
{
    TElement e(nullptr, TElementCreateInfo{});
    e.Tags().AddByName("Level");
    EXPECT_FALSE(e.TagValueChanged(Value(kPressureId, 9)));
    EXPECT_FLOAT_EQ(e.Tags().Item(0)->Value, 5);
    EXPECT_FALSE(e.TagValueChanged(Value(kLevelId, 5)));
    EXPECT_TRUE(e.TagValueChanged(Value(kLevelId, 6)));
    EXPECT_FLOAT_EQ(e.Tags().Item(0)->Value, 6);
    EXPECT_EQ(e.Tags().Item(0)->Time, 1000);
    EXPECT_EQ(e.Tags().Item(0)->Date, 739000);

    // A suspended element drops the value instead of keeping it for later: the tag stays at 6, and
    // even a forced poll answers false.
    e.SetSuspended(true);
    EXPECT_FALSE(e.TagValueChanged(Value(kLevelId, 8)));
    EXPECT_FLOAT_EQ(e.Tags().Item(0)->Value, 6);
    EXPECT_FALSE(e.PollTags(true));
}

// Counts the value changes the element is told of.
class TCountingElement : public TElement {
public:
    using TElement::TElement;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override
    {
        // The entry is recorded first and then passed to the base, so the tags are updated as in a
        // plain element and the next poll compares against the new value.
        Seen.push_back(entry);
        return TElement::TagValueChanged(entry);
    }
    std::vector<CoreRecords::TTagValueEntry> Seen;
};

TEST_F(ElementTest, PollingReadsTheLiveValuesOfBoundTags)
{
    TCountingElement e(nullptr, TElementCreateInfo{});
    e.Tags().SetMaxCount(3);
    e.Tags().AddByName("Level");
    e.Tags().AddByName("Missing");  // no id: never read
    e.Tags().AddByName("Pressure");

    // Without force, a tag is reported only when the core's value differs from the one the tag
    // holds. Binding took the current values, so there is nothing to tell yet.
    EXPECT_FALSE(e.PollTags(false));
    EXPECT_TRUE(e.Seen.empty());

    EXPECT_FALSE(e.PollTags(true));  // told even when nothing changed
    // With force, both tags that have an id are reported in tag order. The result is still false
    // because neither value moved.
    ASSERT_EQ(e.Seen.size(), 2u);
    EXPECT_EQ(e.Seen[0].Id, kLevelId);
    EXPECT_EQ(e.Seen[1].Id, kPressureId);
    EXPECT_GT(e.Seen[1].Date, 0);

    e.Seen.clear();
    ASSERT_TRUE(Project::SetValue("Level", 42, nullptr));
    EXPECT_TRUE(e.PollTags(false));
    ASSERT_EQ(e.Seen.size(), 1u);
    EXPECT_FLOAT_EQ(e.Seen[0].Value, 42);
    // The poll builds the entry itself: 42 from the core as the value, and the 5 the tag held
    // until now as the old value.
    EXPECT_FLOAT_EQ(e.Seen[0].OldValue, 5);
    EXPECT_FLOAT_EQ(e.Tags().Item(0)->Value, 42);

    // The result is the last call's: Level moved, then Pressure did not.
    e.Seen.clear();
    ASSERT_TRUE(Project::SetValue("Level", 43, nullptr));
    EXPECT_FALSE(e.PollTags(true));
    EXPECT_EQ(e.Seen.size(), 2u);
}

TEST_F(ElementTest, BlinkingRegistrationDependsOnTheOperation)
{
    TElement e(nullptr, TElementCreateInfo{});
    e.SetUseGlobalTable(false);
    // Each row covers a single value that equals its kind, so a tag value of 2, 3, 5 or 6 picks
    // that kind, and values between them find no row.
    e.ColorTable().AddEntry(2, 2, 1, 2, 2);
    e.ColorTable().AddEntry(3, 3, 1, 2, 3);
    e.ColorTable().AddEntry(5, 5, 1, 2, 5);
    e.ColorTable().AddEntry(6, 6, 1, 2, 6);
    e.Tags().AddByName("Level");  // value 5: kind 5
    TimerLst::TTimerList timers;

    e.SetNumber(4);
    e.AttachTimerList(&timers, 4);
    EXPECT_FALSE(timers.Contains(4)) << "attaching registers kind 3 only";

    struct TStep {
        float Value;
        bool Registered;
    };
    // The values 0, 1 and 4 have no row, which leaves the element's own colours with kind 0 and
    // takes the number off the timer list. Each value change decides again, so an element can come
    // and go any number of times.
    const TStep byValue[] = {{5, true}, {0, false}, {3, true}, {1, false}, {2, true}, {6, true}, {4, false}};
    for (const TStep& step : byValue) {
        SCOPED_TRACE(step.Value);
        e.TagValueChanged(Value(kLevelId, step.Value));
        EXPECT_EQ(timers.Contains(4), step.Registered);
    }

    // The value 5 puts the number on the list again, as the first step showed. SetNumber then
    // applies its own narrower rule and takes it off.
    e.TagValueChanged(Value(kLevelId, 5));
    e.SetNumber(4);
    EXPECT_FALSE(timers.Contains(4)) << "numbering keeps kinds 2 and 3 only";
    e.TagValueChanged(Value(kLevelId, 2));
    // The number is removed behind the element's back, so its return can come only from the
    // SetNumber that follows.
    timers.RemoveNumber(4);
    e.SetNumber(4);
    EXPECT_TRUE(timers.Contains(4));

    TElement blinking(nullptr, TElementCreateInfo{});
    blinking.SetUseGlobalTable(false);
    // Here the value 5 is given kind 3, which is registered by attaching alone, without waiting
    // for a value change.
    blinking.ColorTable().AddEntry(5, 5, 1, 2, 3);
    blinking.Tags().AddByName("Level");
    blinking.AttachTimerList(&timers, 7);
    EXPECT_TRUE(timers.Contains(7));
}

TEST_F(ElementTest, LoadedTransparentBlinkerStartsWithItsFirstValueChange)
{
    TElement source(nullptr, TElementCreateInfo{});
    source.SetUseGlobalTable(false);
    source.ColorTable().AddEntry(5, 5, 1, 2, 5);
    source.Tags().AddByName("Level");
    Stream::TMemoryStream s;
    source.SaveToStream(&s);
    s.SetPosition(0);

    // Loading has already set the state to kind 5, yet neither numbering nor attaching registers
    // that kind. The first value change has to do it.
    TElement e(nullptr, TElementCreateInfo{});
    e.LoadFromStream(&s);
    TimerLst::TTimerList timers;
    e.SetNumber(0);
    e.AttachTimerList(&timers, 0);
    EXPECT_EQ(e.State().Kind, 5);
    EXPECT_FALSE(timers.Contains(0));
    // The poll must be forced: the tag holds the core's 5 already, so an unforced poll would
    // report nothing and the element would stay off the timer list.
    e.PollTags(true);
    EXPECT_TRUE(timers.Contains(0));
}

TEST_F(ElementTest, TimerTickCopiesTheBlinkPhaseForBlinkingKinds)
{
    TElement e(nullptr, TElementCreateInfo{});
    e.SetUseGlobalTable(false);
    e.ColorTable().AddEntry(1, 1, 1, 2, 1);
    e.ColorTable().AddEntry(3, 3, 1, 2, 3);
    e.Tags().AddByName("Level");
    // The phase is static and shared by the elements, so the test sets it back to 0 at its end. An
    // element sees it just through TimerTick, which copies it for blinking kinds.
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    e.TagValueChanged(Value(kLevelId, 3));
    EXPECT_TRUE(e.TimerTick());
    EXPECT_EQ(e.BlinkPhase(), 1);
    Element::TBaseElement::SetGlobalBlinkPhase(0);
    EXPECT_TRUE(e.TimerTick());
    EXPECT_EQ(e.BlinkPhase(), 0);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    // The value 0 has no row and 1 has kind 1, which does not blink. TimerTick answers false for
    // both, and the element's phase stays at 0 although the global one is 1.
    for (float v : {0.0f, 1.0f}) {
        e.TagValueChanged(Value(kLevelId, v));
        EXPECT_FALSE(e.TimerTick());
        EXPECT_EQ(e.BlinkPhase(), 0);
    }
    Element::TBaseElement::SetGlobalBlinkPhase(0);
}

TEST_F(ElementTest, ClicksRunTheEventOfTheExactModifierKeys)
{
    using Element::ssAlt;
    using Element::ssCtrl;
    using Element::ssShift;
    using Element::TMouseButton;
    struct TCase {
        const char* Name;
        TMouseButton Button;
        Element::TShiftState Shift;
        bool Press14;   // an event-14 action as well
        bool Broken14;  // whose tail is of the wrong size
        std::vector<std::string> Commands;
        bool Result;
    };
    // The modifiers must match exactly: Shift+Ctrl runs 13 or 12 and not the event for Ctrl alone.
    // Shift alone runs nothing with either button, although events 10 and 11 have actions here
    // too. The results differ: the left release gives false, the right one true.
    const TCase cases[] = {
        {"left", TMouseButton::mbLeft, 0, false, false, {"E7"}, true},
        {"left+Ctrl", TMouseButton::mbLeft, ssCtrl, false, false, {"E9"}, true},
        {"left+Shift+Ctrl", TMouseButton::mbLeft, ssShift | ssCtrl, false, false, {"E13"}, true},
        {"left+Shift runs nothing", TMouseButton::mbLeft, ssShift, false, false, {}, false},
        {"left+Alt runs nothing", TMouseButton::mbLeft, ssAlt, false, false, {}, false},
        {"button press comes first", TMouseButton::mbLeft, 0, true, false, {"E14"}, true},
        {"failed button press falls back", TMouseButton::mbLeft, ssCtrl, true, true, {"E9"}, true},
        {"right", TMouseButton::mbRight, 0, false, false, {"E6"}, true},
        {"right+Ctrl", TMouseButton::mbRight, ssCtrl, false, false, {"E8"}, true},
        {"right+Shift+Ctrl", TMouseButton::mbRight, ssShift | ssCtrl, false, false, {"E12"}, true},
        {"right+Shift: nothing, True", TMouseButton::mbRight, ssShift, false, false, {}, true},
        {"right press ignores event 14", TMouseButton::mbRight, 0, true, false, {"E6"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TElement e(nullptr, TElementCreateInfo{});
        // The scheme name carries the event number, so the recorded command tells which event ran.
        for (uint8_t ev : {6, 7, 8, 9, 10, 11, 12, 13})
            SetShowSchemeAction(e.Actions(), ev, "E" + std::to_string(ev));
        if (c.Press14) {
            SetShowSchemeAction(e.Actions(), 14, "E14");
            if (c.Broken14)
                e.Actions().FindEvent(14)->Action.Tail.resize(10);
        }
        Recorder.Messages.clear();
        const bool result = c.Button == TMouseButton::mbLeft ? e.RunMouseUp(c.Button, c.Shift, 5, 5)
                                                             : e.RunRightMouseUp(c.Button, c.Shift, 5, 5);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(Recorder.Commands(), c.Commands);
    }
}

TEST_F(ElementTest, ClicksWithoutEnabledActionsOrOnHiddenElementsRunNothing)
{
    using Element::TMouseButton;
    TElement plain(nullptr, TElementCreateInfo{});
    // A new element has entries for the events 6 to 13, but they are disabled, so having an entry
    // is not enough for a click to be handled.
    EXPECT_FALSE(plain.RunMouseUp(TMouseButton::mbLeft, 0, 1, 1));
    EXPECT_FALSE(plain.RunRightMouseUp(TMouseButton::mbRight, 0, 1, 1));
    EXPECT_FALSE(plain.RunMouseDown(TMouseButton::mbLeft, 0, 1, 1));
    EXPECT_FALSE(plain.RunMouseMove(0, 1, 1));

    TElement hidden(nullptr, TElementCreateInfo{});
    SetShowSchemeAction(hidden.Actions(), 7, "E7");
    SetShowSchemeAction(hidden.Actions(), 6, "E6");
    hidden.SetUseGlobalTable(false);
    // The row 5..5 gives the hidden kind for the tag's value. Both actions are enabled, so the
    // hidden state alone is what keeps them from running.
    hidden.ColorTable().AddEntry(5, 5, 0, 0, Element::dkHidden);
    hidden.Tags().AddByName("Level");
    hidden.TagValueChanged(Value(kLevelId, 5));
    EXPECT_FALSE(hidden.RunMouseUp(TMouseButton::mbLeft, 0, 1, 1));
    EXPECT_FALSE(hidden.RunRightMouseUp(TMouseButton::mbRight, 0, 1, 1));
    EXPECT_TRUE(Recorder.Commands().empty());
}

TEST_F(ElementTest, CursorShowsClickableOnlyWithAnEnabledActionAndNoLock)
{
    TElement e(nullptr, TElementCreateInfo{});
    EXPECT_EQ(e.GetCursorKind(), Element::ckArrow);
    // The last argument leaves the action disabled. It is enabled later through its entry, and the
    // cursor follows without any other call.
    SetShowSchemeAction(e.Actions(), 7, "E7", false);
    EXPECT_EQ(e.GetCursorKind(), Element::ckArrow);
    e.Actions().FindEvent(7)->Action.Enabled = 1;
    EXPECT_EQ(e.GetCursorKind(), Element::ckClickable);

    // The lock is judged on the tag's value at the time of asking.
    e.Lock()->SetConditions("(Level > 50)");
    EXPECT_EQ(e.GetCursorKind(), Element::ckClickable);
    // The element has no tag bound and is told of no change. The lock reads the core by the name
    // in its condition, so 60 > 50 locks at once and 10 frees it again.
    ASSERT_TRUE(Project::SetValue("Level", 60, nullptr));
    EXPECT_EQ(e.GetCursorKind(), Element::ckArrow);
    ASSERT_TRUE(Project::SetValue("Level", 10, nullptr));
    EXPECT_EQ(e.GetCursorKind(), Element::ckClickable);

    TElementCreateInfo design;
    // Design mode takes precedence: the enabled action does not give the clickable cursor here.
    design.Design = 1;
    TElement designed(nullptr, design);
    SetShowSchemeAction(designed.Actions(), 7, "E7");
    EXPECT_EQ(designed.GetCursorKind(), Element::ckDesign);
}

class EditorTest : public ElementTest {
protected:
    TElementCreateInfo Info()
    {
        TElementCreateInfo info;
        // The number comes back as LParam in most of the messages below, which is why Notice and
        // Query have 5 as their default.
        info.Number = 5;
        info.NotifyWindow = Recorder.Handle;
        return info;
    }
    static TMessage Notice(Win::WPARAM w, Win::LPARAM l = 5) { return {Element::WM_ELEMENTNOTIFY, w, l, {}}; }
    static TMessage Query(Win::WPARAM w, Win::LPARAM l = 5) { return {Element::WM_ELEMENTQUERY, w, l, {}}; }
};

TEST_F(EditorTest, DraggingAGripMovesThatPointWithNotices)
{
    using Element::TMouseButton;
    // The constructor by points turns design mode on by itself, although the create info does not
    // ask for it.
    TElement e(nullptr, Info(), Canvas::Rect(20, 20, 60, 40), {20, 20}, {60, 40});
    EXPECT_TRUE(e.Design());

    e.EditorMouseDown(TMouseButton::mbRight, 0, 22, 22);
    e.EditorMouseDown(TMouseButton::mbLeft, 0, 100, 100);  // outside: nothing
    EXPECT_TRUE(Recorder.Messages.empty());

    e.EditorMouseDown(TMouseButton::mbLeft, 0, 22, 22);  // grip of point 0: (20,20)-(28,28)
    EXPECT_EQ(e.DragMode(), Element::dmPoint0);
    // While a drag is on, a point on the body answers 2. After the release the same point answers
    // 1 again.
    EXPECT_EQ(e.HitTest({40, 30}), 2);
    // The grip was taken 2 pixels inside the corner, but the point goes to the mouse position
    // itself: the corner becomes (10, 12), not (8, 10).
    e.EditorMouseMove(0, 10, 12);
    e.EditorMouseUp(TMouseButton::mbLeft, 0, 10, 12);
    // The query about the coming change stands before the notice of the move, and the release is
    // told last. The receiver of these messages depends on this order.
    EXPECT_EQ(Recorder.Messages, (std::vector<TMessage>{Notice(Element::enGrabbed), Query(Element::eqAboutToChange),
                                                        Notice(Element::enMoved), Notice(Element::enReleased)}));
    EXPECT_EQ(e.Bounds(), Canvas::Rect(10, 12, 60, 40));
    EXPECT_EQ(e.DragMode(), Element::dmNone);
    EXPECT_EQ(e.HitTest({40, 30}), 1);

    Recorder.Messages.clear();
    e.EditorMouseDown(TMouseButton::mbLeft, 0, 55, 35);  // grip of point 1: (52,32)-(60,40)
    EXPECT_EQ(e.DragMode(), Element::dmPoint1);
    e.EditorMouseMove(0, 70, 50);
    e.EditorMouseUp(TMouseButton::mbLeft, 0, 70, 50);
    EXPECT_EQ(e.Bounds(), Canvas::Rect(10, 12, 70, 50));
}

TEST_F(EditorTest, DraggingTheBodyMovesBothPoints)
{
    using Element::TMouseButton;
    TElement e(nullptr, Info(), Canvas::Rect(20, 20, 60, 40), {20, 20}, {60, 40});
    e.EditorMouseDown(TMouseButton::mbLeft, 0, 40, 30);
    EXPECT_EQ(e.DragMode(), Element::dmWhole);
    // A move to the grabbed position is no move: the first one sends a query with LParam 0 instead
    // of the element's number, and the second sends nothing.
    e.EditorMouseMove(0, 40, 30);  // not moved yet: told once
    e.EditorMouseMove(0, 40, 30);
    EXPECT_EQ(Recorder.Messages,
              (std::vector<TMessage>{Notice(Element::enGrabbed), Query(Element::eqNothingChanged, 0)}));
    EXPECT_FALSE(e.Moved());

    Recorder.Messages.clear();
    // The offset from the grabbed point is (5, 3), so (20, 20)-(60, 40) becomes (25, 23)-(65, 43)
    // and both points go along.
    e.EditorMouseMove(0, 45, 33);
    EXPECT_TRUE(e.Moved());
    // The anchor has followed the mouse to (45, 33), so the same position now gives an offset of
    // zero. If the anchor stayed at (40, 30), the element would move again.
    e.EditorMouseMove(0, 45, 33);  // back at the anchor after a move: nothing
    e.EditorMouseUp(TMouseButton::mbLeft, 0, 45, 33);
    EXPECT_EQ(Recorder.Messages, (std::vector<TMessage>{Query(Element::eqAboutToChange), Notice(Element::enMoved),
                                                        Notice(Element::enReleased)}));
    EXPECT_EQ(e.Bounds(), Canvas::Rect(25, 23, 65, 43));
    EXPECT_EQ(e.Points().Point(0)->X, 25);
    EXPECT_EQ(e.Points().Point(1)->Y, 43);
    EXPECT_FALSE(e.Moved());
}

TEST_F(EditorTest, DoubleClickAsksForPropertiesAndTheBaseHasNone)
{
    TElement e(nullptr, Info(), Canvas::Rect(20, 20, 60, 40), {20, 20}, {60, 40});
    e.EditorDblClick();
    // The second query carries -1, not the element's number, after the base has shown that it has
    // no properties to edit.
    EXPECT_EQ(Recorder.Messages,
              (std::vector<TMessage>{Query(Element::eqEditProperties), Query(Element::eqNothingChanged, -1)}));
    const auto boxes = MsgBoxes::Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, MsgBoxes::TKind::Info);
    EXPECT_EQ(boxes[0].Caption, "Информация");
    EXPECT_EQ(boxes[0].Text, "Для данного элемента дополнительная информация отсутствует или не необходима.");
    EXPECT_FALSE(e.EditorKeyDown(37, 0));
}

TEST_F(ElementTest, HitTestFindsGripsBodyAndOutside)
{
    TElement e(nullptr, TElementCreateInfo{}, Canvas::Rect(20, 20, 60, 40), {20, 20}, {60, 40});
    struct TCase {
        Canvas::TPoint P;
        int32_t Expected;
    };
    // Grips include their far edges: (28, 28) belongs to the first and (52, 32) to the second,
    // while (29, 29) and (51, 31) are one pixel off and hit the body. The bounds include their
    // edges too, so (60, 20) hits and (61, 40) does not.
    const TCase cases[] = {{{20, 20}, 3}, {{28, 28}, 3}, {{52, 32}, 3}, {{60, 40}, 3}, {{29, 29}, 1},
                           {{51, 31}, 1}, {{60, 20}, 1}, {{61, 40}, 0}, {{19, 30}, 0}, {{12, 12}, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(e.HitTest(c.P), c.Expected) << c.P.X << ", " << c.P.Y;
    EXPECT_TRUE(e.ContainsPoint({60, 40}));
    EXPECT_FALSE(e.ContainsPoint({60, 41}));
}

TEST_F(ElementTest, BoundsFollowThePointsWhenSetOrMoved)
{
    TElement e(nullptr, TElementCreateInfo{});  // a loader element has no points yet
    e.SetBounds(Canvas::Rect(50, 40, 10, 20));
    ASSERT_EQ(e.Points().Count, 2);
    // The points keep the order in which the rectangle was given, so point 0 is the lower right
    // corner here, while Bounds is put in order.
    EXPECT_EQ(e.Points().Point(0)->X, 50);
    EXPECT_EQ(e.Bounds(), Canvas::Rect(10, 20, 50, 40));

    // The top-left corner goes to the given point and the size of 40 x 20 is kept.
    e.MoveTo({100, 100}, false);
    EXPECT_EQ(e.Bounds(), Canvas::Rect(100, 100, 140, 120));
    e.MoveBy(-5, 5);
    EXPECT_EQ(e.Bounds(), Canvas::Rect(95, 105, 135, 125));
    // Moving has also put the points in order: point 1 was the left one with X 10 and is now the
    // right one. Code that remembers which point was which must not rely on it across a move.
    EXPECT_EQ(e.Points().Point(1)->X, 135);

    // A rectangle one pixel wide grows by one on both sides.
    e.SetBounds(Canvas::Rect(10, 10, 10, 20));
    EXPECT_EQ(e.Bounds(), Canvas::Rect(9, 10, 11, 20));
    Canvas::TRect r;
    EXPECT_TRUE(e.GetBounds(r));
    EXPECT_EQ(r, e.Bounds());
}

TEST_F(ElementTest, GripsArePaintedInTheSelectedAndGroupLooks)
{
    TElement e(nullptr, TElementCreateInfo{}, Canvas::Rect(2, 2, 20, 12), {2, 2}, {20, 12});
    struct TCase {
        const char* Name;
        bool Selected;
        bool Multi;
        Canvas::TColor Border, First, Second;
    };
    // Colours hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 blue. The group look
    // wins over the selected one when both are set.
    const TCase cases[] = {
        {"selected", true, false, 0x000000, 0x0000FF, 0x00FF00},
        {"not selected", false, false, 0x000000, 0xFFFFFF, 0xFFFFFF},
        {"group", true, true, 0xFFFFFF, 0xFF0000, 0xFF0000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        e.SetMultiSelected(c.Multi);
        TImage img(24, 16);
        e.DrawGrips(img.Canvas, c.Selected);
        // The painted squares leave out their right and bottom edges: the first one ends with its
        // border at 9, and 10 is background. The hit test, in contrast, still takes the far edge
        // as part of the grip.
        EXPECT_EQ(img.At(2, 2), c.Border);  // first grip (2,2)-(10,10)
        EXPECT_EQ(img.At(9, 9), c.Border);
        EXPECT_EQ(img.At(5, 5), c.First);
        EXPECT_EQ(img.At(10, 10), kBackground);
        EXPECT_EQ(img.At(12, 4), c.Border);  // second grip (12,4)-(20,12)
        EXPECT_EQ(img.At(16, 8), c.Second);
        EXPECT_EQ(img.At(19, 11), c.Border);
        EXPECT_EQ(img.At(20, 12), kBackground);
    }
}

// Widens the erased area as text-like elements do for their border.
class TWideElement : public TElement {
public:
    using TElement::TElement;
    void AdjustEraseRect() override
    {
        // The override changes FBounds itself and does not restore it. EraseBackground has to put
        // the old bounds back, which the check after the erase confirms.
        FBounds.Left -= 10;
        FBounds.Top -= 10;
        FBounds.Right += 1;
    }
};

TEST_F(ElementTest, BackgroundIsCopiedUnderTheBounds)
{
    Bitmap::TBitmap background(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            background.Canvas().SetPixel(x, y, Canvas::RGB(x, y, 200));
    TElementCreateInfo info;
    // The element gets a plain pointer to the bitmap and does not own it, so the bitmap has to
    // outlive the element's use of it.
    info.Background = &background;

    TWideElement e(nullptr, info, Canvas::Rect(5, 6, 15, 12), {5, 6}, {15, 12});
    TImage img(40, 30);
    // The bounds (5, 6)-(15, 12) widen to (-5, -4)-(16, 12) for the copy. What lies left of or
    // above 0 is cut off, and the right and bottom edges are left out, so the last copied pixel is
    // (15, 11).
    e.EraseBackground(img.Canvas);
    EXPECT_EQ(e.Bounds(), Canvas::Rect(5, 6, 15, 12));
    EXPECT_EQ(img.At(0, 0), Canvas::RGB(0, 0, 200));      // widened, clipped at 0
    EXPECT_EQ(img.At(15, 11), Canvas::RGB(15, 11, 200));  // widened right edge
    EXPECT_EQ(img.At(16, 11), kBackground);
    EXPECT_EQ(img.At(10, 12), kBackground);  // bottom edge is not covered

    std::unique_ptr<Bitmap::TBitmap> snapshot = e.SnapshotBackground();
    ASSERT_NE(snapshot, nullptr);
    // The snapshot uses the bounds without widening and includes both far edges: 15 - 5 + 1 = 11
    // wide and 12 - 6 + 1 = 7 high.
    EXPECT_EQ(snapshot->Width(), 11);
    EXPECT_EQ(snapshot->Height(), 7);
    EXPECT_EQ(snapshot->PixelColor(0, 0), Canvas::RGB(5, 6, 200));
    EXPECT_EQ(snapshot->PixelColor(10, 6), Canvas::RGB(15, 12, 200));

    TElement bare(nullptr, TElementCreateInfo{}, Canvas::Rect(5, 6, 15, 12), {5, 6}, {15, 12});
    // Without a background there is no snapshot, and the caller has to be ready for null. Erasing
    // then leaves the canvas as it was.
    EXPECT_EQ(bare.SnapshotBackground(), nullptr);
    TImage untouched(40, 30);
    bare.EraseBackground(untouched.Canvas);
    EXPECT_EQ(untouched.At(6, 7), kBackground);
}

TEST_F(ElementTest, BaseAnswersOfTheContract)
{
    TElement e(nullptr, TElementCreateInfo{});
    EXPECT_TRUE(e.GetEditorFlag());
    EXPECT_TRUE(e.CanSuspend());
    EXPECT_FALSE(e.IsContainer());
    EXPECT_FALSE(e.NeedsConditionTags());
    EXPECT_EQ(e.Tags().MaxCount(), 1);
    EXPECT_EQ(e.Actions().Count, 8);
    for (uint8_t ev = 6; ev <= 13; ++ev) {
        ASSERT_NE(e.Actions().FindEvent(ev), nullptr);
        EXPECT_EQ(e.Actions().FindEvent(ev)->Action.Enabled, 0);
    }
    EXPECT_FALSE(e.Lock()->DefaultRetValue());
    EXPECT_TRUE(e.Lock()->Conditions().empty());
    EXPECT_TRUE(e.SetSuspended(true));
    EXPECT_TRUE(e.Suspended());

    e.Tags().SetMaxCount(3);
    e.Tags().AddByName("OLD_T1");
    e.Tags().AddByName("Level");
    // An index beyond the tags is ignored and both tags stay.
    e.DeleteTag(7);
    EXPECT_EQ(e.Tags().GetCount(), 2);
    VarBase::TRenamePrefixInfo rename{};
    FixedText::WriteShort(rename.OldPrefix, "OLD");
    FixedText::WriteShort(rename.NewPrefix, "NEW");
    // The prefix is replaced at the start of the name and the rest is kept: OLD_T1 becomes NEW_T1.
    e.RenameTagPrefix(rename);
    EXPECT_EQ(e.Tags().Item(0)->Name, "NEW_T1");
    e.DeleteTag(0);
    ASSERT_EQ(e.Tags().GetCount(), 1);
    // The tags after the deleted one move up, so Level goes from index 1 to 0. Indexes held from
    // before a deletion are no longer valid.
    EXPECT_EQ(e.Tags().Item(0)->Name, "Level");
}

// The owner window of an element's boxes is the window of the scheme panel it sits on:
// the panel's own handle, which stands for the panel.
TEST_F(ElementTest, OwnerWindowIsThePanelsOwnHandle)
{
    GDBPanel::TGDBPanel panel(nullptr);
    TElement onPanel(&panel, TElementCreateInfo{});
    EXPECT_EQ(onPanel.OwnerWindow(), panel.Handle());
    EXPECT_EQ(WidgetWindow::WidgetOf(onPanel.OwnerWindow()), &panel);
    // An element without a panel has no owner window and answers 0 instead of failing.
    TElement loose(nullptr, TElementCreateInfo{});
    EXPECT_EQ(loose.OwnerWindow(), 0u);
}

// Acts on the next events dialog as soon as it is shown (inside its modal loop).
void WhenEventsDialogOpens(ScriptedUi::TScript& ui, std::function<void(ActSetup::TActionSettingDialog*)> act)
{
    // The action is moved into the script because it runs later, after this function has returned.
    // A failed assertion leaves just this lambda, so the action is not run on a dialog of another
    // type.
    ui.Drive([act = std::move(act)](QWidget* w) {
        auto* d = dynamic_cast<ActSetup::TActionSettingDialog*>(w);
        ASSERT_NE(d, nullptr);
        act(d);
    });
}

TEST_F(ElementTest, EditActionsTakesBackOnlyAConfirmedEventsDialog)
{
    TElement e(nullptr, TElementCreateInfo{});
    SetShowSchemeAction(e.Actions(), 7, "E7", false);

    ScriptedUi::TScript ui;
    // The script has to be set before EditActions, which does not return until its dialog is
    // closed.
    WhenEventsDialogOpens(ui, [](ActSetup::TActionSettingDialog* d) {
        d->Table().FindEvent(7)->Action.Enabled = 1;
        d->reject();
    });
    EXPECT_FALSE(e.EditActions(nullptr));
    // The dialog works on a table of its own, so a rejected change never reaches the element's
    // actions.
    EXPECT_EQ(e.Actions().FindEvent(7)->Action.Enabled, 0);

    WhenEventsDialogOpens(ui, [](ActSetup::TActionSettingDialog* d) {
        d->Table().FindEvent(7)->Action.Enabled = 1;
        d->accept();
    });
    EXPECT_TRUE(e.EditActions(nullptr));
    EXPECT_EQ(e.Actions().FindEvent(7)->Action.Enabled, 1);
    // A confirmed table replaces the element's entries and does not add to them, so the count
    // stays at 8.
    EXPECT_EQ(e.Actions().Count, 8);
}

}  // namespace
