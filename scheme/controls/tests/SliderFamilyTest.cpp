// The slider, switch slider and knob elements: value to position and back in every range
// mode, writes that reach the core only when the operator finishes a move, the disable
// and lock conditions, glyph frames and the property sets' ini forms.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

#include "core/CNApi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "platform/data/IniText.h"
#include "scheme/controls/OKnob.h"
#include "scheme/controls/OSlider.h"
#include "scheme/controls/OSwitchSlider.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/model/ColorIndex.h"
#include "testing/TempProject.h"

namespace {

// Flow has distinct full and working ranges; Flat has equal bounds; Lock feeds the
// conditions; Mode is a two-state tag for the switch; Steps a discrete tag.
constexpr const char* kTags =
    "id;name;value;min;max;wmin;wmax;type\n"
    "10;Flow;15;10;20;12;18;\n"
    "11;Level;5;0;100;0;50;\n"
    "12;Flat;5;5;5;5;5;\n"
    "13;Lock;0;0;1;0;1;logical\n"
    "14;Mode;0;0;1;0;1;discrete\n"
    "15;Steps;4;0;10;2;6;discrete\n";
// Each id is 100000 plus the tag's place in kTags counted from one, not its id column: Lock is the
// fourth row, hence 100004. Rows and constants have to be kept in step, so a new tag is simplest
// to add at the end. Flat, the third row, has no constant because no test reads or sets it by id.
constexpr int32_t kFlowId = 100001;
constexpr int32_t kLevelId = 100002;
constexpr int32_t kLockId = 100004;
constexpr int32_t kModeId = 100005;
constexpr int32_t kStepsId = 100006;

// Asks the core and not the element, so an expectation on the result shows whether a write got all
// the way through.
float Value(int32_t id)
{
    float v = 0;
    CoreRecords::TTimeStamp stamp{};
    CNGetVariableValue(id, &v, &stamp);
    return v;
}

// Changes the tag behind the element's back. The pointer and the enabled state follow at the next
// PollTags, which is why most tests poll straight after it.
void Set(int32_t id, float v)
{
    CNSetVariableValue(id, v, 0, 1);
}

// Counts the events the element's action table is asked to run.
class TCountingActions : public ActnData::TActionsList {
public:
    // The vector is borrowed, not owned: it belongs to the element that holds this list.
    explicit TCountingActions(std::vector<int>* events) : FEvents(events) {}
    // Records the event and reports success without running anything, so a test sees which events
    // were raised and in what order.
    bool RunEvent(Win::HWND, uint8_t event) override
    {
        FEvents->push_back(event);
        return true;
    }

private:
    std::vector<int>* FEvents;
};

// An element of class T whose events can be counted and whose lock condition can be set from a
// test. The recorder holds the address of Events, so such an element must stay where it was built;
// RunTime therefore keeps it on the heap.
template <class T>
class TCounted : public T {
public:
    TCounted(QWidget* owner, const Element::TElementCreateInfo& info) : T(owner, info)
    {
        // This happens in the constructor, before RunTime loads the record, so the counting works
        // only as long as loading keeps this list object in place.
        this->FActions = std::make_unique<TCountingActions>(&Events);
    }
    // Sets the lock condition on the finished element, so the test needs no record that carries
    // one.
    void SetLockText(const std::string& text) { this->FLock->SetConditions(text); }
    std::vector<int> Events;
};

// Each test gets a fresh project, colour tables and a visible panel. Elements are locals of the
// test body, so they are gone before TearDown frees the colour tables and before the panel they
// sit on is destroyed.
class SliderElements : public ::testing::Test {
protected:
    // The log is cleared so that a test expecting no entries sees just its own. The panel must be
    // shown because Qt reports a child as visible only when its ancestors are visible too.
    void SetUp() override
    {
        Project.Load(kTags);
        LLApi::Clear();
        ColorIndex::CreateGlobalTables();
        Panel.resize(400, 300);
        Panel.show();
    }
    void TearDown() override { ColorIndex::FreeGlobalTables(); }

    // A run-time element as the panel makes it: the loader, then a record saved from a
    // designer element that the caller set up.
    template <class T, class TSetUp>
    std::unique_ptr<TCounted<T>> RunTime(TSetUp setUp, Element::TRect r = {20, 20, 120, 220})
    {
        // The sample is a designer element without an owner. It exists only to produce a record,
        // and setUp fills in its tags and properties before that record is saved.
        Element::TElementCreateInfo design;
        design.Design = 1;
        T sample(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        setUp(sample);
        Stream::TMemoryStream record;
        EXPECT_TRUE(sample.SaveToStream(&record));
        // Saving leaves the position behind the last byte, and the loader reads from the current
        // position.
        record.SetPosition(0);
        auto e = std::make_unique<TCounted<T>>(&Panel, Element::TElementCreateInfo{});
        // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that
        // return void. After a failed load the test still goes on with the element.
        EXPECT_TRUE(e->LoadFromStream(&record));
        return e;
    }

    TempProject::TTempProject Project;
    QWidget Panel;
};

// ---- value <-> position ----------------------------------------------------------------------

TEST_F(SliderElements, ValueAndPositionInEveryRangeMode)
{
    // A row holds two separate checks: value to position, and moveTo to written. They need not be
    // each other's inverse.
    struct Row {
        const char* name;
        const char* tag;
        uint8_t mode;
        double min, max;  // the control's range
        float value;      // a tag value ...
        double position;  // ... and where it puts the pointer
        double moveTo;    // an operator's position ...
        float written;    // ... and the value it stands for
    };
    // In the percent modes the position is the value's share of the tag's range. Flow's 15 in
    // 10..20 is 50 %, and a move to 75 % gives 10 + 0.75 × 10 = 17.5, or 12 + 0.75 × 6 = 16.5 over
    // the working range. Equal bounds leave a range of length 0, so the pointer stays at 0 and a
    // move to 40 % gives 5 + 0.4 × 0 = 5.
    const Row rows[] = {
        {"full range", "Flow", 0, 10, 20, 15, 15, 17, 17},
        {"working range", "Flow", 1, 12, 18, 15, 15, 13, 13},
        {"percent of full range", "Flow", 2, 0, 100, 15, 50, 75, 17.5f},
        {"read back lands where it was", "Flow", 2, 0, 100, 17.5f, 75, 75, 17.5f},
        {"percent of working range", "Flow", 3, 0, 100, 15, 50, 75, 16.5f},
        {"knob's example, working 0..50", "Level", 3, 0, 100, 25, 50, 10, 5},
        {"equal bounds put the pointer at 0", "Flat", 2, 0, 100, 5, 0, 40, 5},
        {"equal working bounds as well", "Flat", 3, 0, 100, 7, 0, 40, 5},
        {"no tag: 0..100 in percent", "", 2, 0, 100, 30, 30, 30, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OSlider::TSliderElement e(nullptr, Element::TElementCreateInfo{});
        if (*row.tag)
            e.Tags().AddByName(row.tag);
        e.Properties().RangeMode = row.mode;
        // Comes after the tag and the mode are set, because the control's range is worked out from
        // both.
        e.ApplyProperties();
        EXPECT_EQ(e.PositionControl()->PositionMin(), row.min);
        EXPECT_EQ(e.PositionControl()->PositionMax(), row.max);
        // Compared as floats, since a percentage need not come out exact in double.
        EXPECT_FLOAT_EQ(static_cast<float>(e.ValueToPosition(row.value)), static_cast<float>(row.position));
        EXPECT_FLOAT_EQ(e.PositionToValue(row.moveTo), row.written);
    }
    // A mode the set does not know leaves the range alone and puts the pointer at 0.
    OSlider::TSliderElement e(nullptr, Element::TElementCreateInfo{});
    e.Properties().RangeMode = 9;
    e.ApplyProperties();
    EXPECT_EQ(e.ValueToPosition(42), 0);
    // Going back, the position passes through unchanged as the value.
    EXPECT_EQ(e.PositionToValue(42), 42);
}

// Same arithmetic as the slider's working percent mode, here over Level's 0..50: 25 is 50 %, and
// 10 % is 5.
TEST_F(SliderElements, KnobMapsAsTheSlider)
{
    OKnob::TKnobElement knob(nullptr, Element::TElementCreateInfo{});
    knob.Tags().AddByName("Level");
    knob.Properties().RangeMode = SliderFamily::rmWorkPercent;
    knob.ApplyProperties();
    EXPECT_EQ(knob.ValueToPosition(25), 50);
    EXPECT_EQ(knob.PositionToValue(10), 5);
    // No poll has run yet, so it is ApplyProperties that placed the pointer from the tag's current
    // value.
    EXPECT_EQ(knob.PositionControl()->Position(), 10) << "the initial value 5 is at 10 % of 0..50";
}

// The default labels OFF,MAN,AUTO give positions 0..2. Values are rounded first and then held to
// that range, so 7 ends at 2 and -3 at 0. The row that proves rounding to even is 0.5, which gives
// 0; 2.5 would end at 2 either way, because 3 is cut back to 2.
TEST_F(SliderElements, SwitchRoundsHalvesToEvenAndHoldsToItsPositions)
{
    OSwitchSlider::TSwitchSliderElement s(nullptr, Element::TElementCreateInfo{});
    struct Row {
        float value;
        double position;
    };
    for (const Row& row : {Row{1.5f, 2}, Row{2.5f, 2}, Row{0.5f, 0}, Row{1.4f, 1}, Row{7, 2}, Row{-3, 0}})
        EXPECT_EQ(s.ValueToPosition(row.value), row.position) << row.value;
    EXPECT_EQ(s.PositionToValue(1), 1.0f);
    s.SwitchProperties().PositionLabels = "";
    s.ApplyProperties();
    EXPECT_EQ(s.ValueToPosition(2), 0) << "no labels: position 0 whatever the value";
}

// ---- operator moves --------------------------------------------------------------------------

TEST_F(SliderElements, OnlyAFinishedMoveWritesAndRaisesEvent15)
{
    auto e = RunTime<OSlider::TSliderElement>([](OSlider::TSliderElement& s) {
        s.Tags().AddByName("Flow");
        s.Properties().RangeMode = SliderFamily::rmFullPercent;
    });
    auto* control = e->Control();
    ASSERT_TRUE(control->isVisible()) << "a run-time control is shown on the panel";
    ASSERT_EQ(control->geometry(), QRect(20, 20, 100, 200));
    Set(kFlowId, 12);
    e->PollTags(true);
    EXPECT_EQ(control->Position(), 20) << "12 is at 20 % of 10..20";
    EXPECT_TRUE(control->isEnabled()) << "no disable condition: enabled once a value came";

    // The tag's own changes move the pointer and write nothing.
    control->SetPosition(60);
    // The pointer now stands at 60 while the tag still holds 12. The key step below depends on
    // this difference.
    EXPECT_EQ(Value(kFlowId), 12);
    EXPECT_TRUE(e->Events.empty());

    // An operator's key step writes the value of the new position and raises event 15.
    QTest::keyClick(control, Qt::Key_Up);
    // The step starts from the pointer and not from the tag: 60 + 1 is 61 %, and 10 + 0.61 × 10 =
    // 16.1.
    EXPECT_FLOAT_EQ(Value(kFlowId), 16.1f);
    EXPECT_EQ(e->Events, std::vector<int>{SliderFamily::evValueChangedByUser});

    // A drag writes once, at the release.
    e->Events.clear();
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(10, control->PixelOf(10)));
    QTest::mouseMove(control, QPoint(10, control->PixelOf(30)));
    // The pointer is already being dragged, yet the tag keeps the value of the key step until the
    // button is released.
    EXPECT_FLOAT_EQ(Value(kFlowId), 16.1f);
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(10, control->PixelOf(30)));
    // 30 % of 10..20 is 13. The tolerance of 0.05 is half a percent of the scale and leaves room
    // for the pixel grid.
    EXPECT_NEAR(Value(kFlowId), 13, 0.05);
    EXPECT_EQ(e->Events.size(), 1u);
}

TEST_F(SliderElements, DisableConditionLocksTheControlAndItsWrites)
{
    auto e = RunTime<OSlider::TSliderElement>([](OSlider::TSliderElement& s) {
        s.Tags().AddByName("Flow");
        s.Properties().DisabledCondition = "Lock = 1";
    });
    auto* control = e->Control();
    // Flow was added first and stays at index 0, so the tag found in the condition text is at
    // index 1.
    ASSERT_EQ(e->Tags().GetCount(), 2) << "the condition's tag joins the element's tags";
    EXPECT_EQ(e->Tags().Item(1)->Id, kLockId) << e->Tags().Item(1)->Name;
    Set(kLockId, 1);
    e->PollTags(true);
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);
    QTest::keyClick(control, Qt::Key_Up);
    EXPECT_EQ(Value(kFlowId), 15) << "a disabled control takes no key";

    // A move that finishes while the condition holds (the lock came between the press
    // and the release) is not written: the pointer goes back to the tag's value.
    Set(kLockId, 0);
    e->PollTags(false);
    ASSERT_TRUE(control->isEnabled());
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
    // 18 is well away from the tag's 15, so a write that slipped through or a pointer left behind
    // would both show below.
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(10, control->PixelOf(18)));
    // There is no poll after this on purpose. The control is still enabled at the release, so the
    // end of the move has to check the condition afresh instead of relying on the enabled state.
    Set(kLockId, 1);
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(10, control->PixelOf(18)));
    EXPECT_EQ(Value(kFlowId), 15);
    EXPECT_EQ(control->Position(), 15);
    // The refused move disables the control by itself, without waiting for a poll.
    EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(e->Events.empty());
}

// The counterpart of the disable condition: that one stops the write as well, this one lets the
// write through and silences only the event.
TEST_F(SliderElements, LockConditionHoldsBackOnlyEvent15)
{
    auto e = RunTime<OSlider::TSliderElement>([](OSlider::TSliderElement& s) { s.Tags().AddByName("Flow"); });
    e->SetLockText("Lock = 1");
    Set(kLockId, 1);
    QTest::keyClick(e->Control(), Qt::Key_Up);
    // The default mode uses the tag's own range 10..20, so one key step takes 15 to 16.
    EXPECT_EQ(Value(kFlowId), 16) << "the value is written";
    EXPECT_TRUE(e->Events.empty()) << "but no event is raised";
    // An unbound slider writes nothing and still raises the event.
    auto free = RunTime<OSlider::TSliderElement>([](OSlider::TSliderElement&) {});
    QTest::keyClick(free->Control(), Qt::Key_Up);
    EXPECT_EQ(free->Events.size(), 1u);
    EXPECT_TRUE(free->Control()->isEnabled()) << "a slider without tags stays enabled";
}

// Steps has the full range 0..10, the working range 2..6 and starts at 4. One key step gives 5 in
// the plain ranges, 4.1 at 41 % of the full range and 2 + 0.51 × 4 = 4.04 at 51 % of the working
// range.
TEST_F(SliderElements, SliderOnADiscreteTagWritesEveryFinishedMoveInEveryRangeMode)
{
    // In the percent modes a key step of 1 % is a fraction of the discrete tag's range;
    // the value is written as it stands, whatever the tag's kind or range.
    for (uint8_t mode : {SliderFamily::rmFullRange, SliderFamily::rmWorkRange, SliderFamily::rmFullPercent,
                         SliderFamily::rmWorkPercent}) {
        SCOPED_TRACE(int(mode));
        // The tag outlives the element of the previous round, so it is put back to 4 before the
        // next element loads.
        Set(kStepsId, 4);
        auto e = RunTime<OSlider::TSliderElement>([&](OSlider::TSliderElement& s) {
            s.Tags().AddByName("Steps");
            s.Properties().RangeMode = mode;
        });
        auto* control = e->Control();
        // Works out the expected value from wherever the pointer stands at the time of the call,
        // so the same checks serve every mode.
        const auto written = [&] { return e->PositionToValue(control->Position()); };

        QTest::keyClick(control, Qt::Key_Up);
        EXPECT_FLOAT_EQ(Value(kStepsId), written());
        // Needed beside the check above, which would also hold if the key had moved nothing.
        EXPECT_NE(Value(kStepsId), 4.0f);
        QTest::keyClick(control, Qt::Key_PageDown);
        QTest::keyClick(control, Qt::Key_PageDown);
        EXPECT_FLOAT_EQ(Value(kStepsId), written());

        const double low = control->PositionMin(), high = control->PositionMax();
        // 83 % of the way gives a fractional target in most modes, for example 8.3 on 0..10, so a
        // value rounded to whole steps would be noticed.
        const double to = low + (high - low) * 0.83;
        QTest::mousePress(control, Qt::LeftButton, {}, QPoint(10, control->PixelOf(control->Position())));
        QTest::mouseMove(control, QPoint(10, control->PixelOf(to)));
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(10, control->PixelOf(to)));
        // One fiftieth of the range, 2 %, covers the rounding to pixels. The written value is then
        // compared with the position actually reached, not with the target.
        EXPECT_NEAR(control->Position(), to, (high - low) / 50);
        EXPECT_FLOAT_EQ(Value(kStepsId), written());
        EXPECT_EQ(e->Events.size(), 4u) << "event 15 after each of the four moves";
        EXPECT_TRUE(LLApi::Entries().empty()) << "no write is refused";
    }
}

TEST_F(SliderElements, SwitchWritesItsPositionAsItStands)
{
    auto e = RunTime<OSwitchSlider::TSwitchSliderElement>(
        [](OSwitchSlider::TSwitchSliderElement& s) { s.Tags().AddByName("Mode"); });
    auto* control = e->Control();
    // On the switch Down goes on to the next label, from OFF at 0 to MAN at 1, whereas a slider's
    // value rises with Up.
    QTest::keyClick(control, Qt::Key_Down);
    EXPECT_EQ(Value(kModeId), 1.0f);
    EXPECT_EQ(e->Events.size(), 1u);
    // Position 2 ("AUTO") lies beyond Mode's range 0..1 and is written all the same.
    QTest::keyClick(control, Qt::Key_Down);
    EXPECT_EQ(control->Position(), 2);
    EXPECT_EQ(Value(kModeId), 2.0f);
    EXPECT_EQ(e->Events.size(), 2u);
    EXPECT_TRUE(LLApi::Entries().empty());
}

TEST_F(SliderElements, KnobClickGivesFocusAndWritesNothing)
{
    auto e = RunTime<OKnob::TKnobElement>([](OKnob::TKnobElement& k) { k.Tags().AddByName("Level"); },
                                          Element::TRect{20, 20, 180, 180});
    auto* control = e->Control();
    // The default mode is the full range, so Level's 5 in 0..100 puts the pointer at 5 and not at
    // 10 as in percent of the working range.
    ASSERT_EQ(control->Position(), 5);
    QTest::mouseClick(control, Qt::LeftButton, {}, control->Centre().toPoint());
    // The second click lands off the centre, at an angle the pointer could turn to, and still must
    // not turn it.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->Centre().toPoint() + QPoint(-30, 30));
    EXPECT_EQ(Value(kLevelId), 5) << "a click is not a turn";
    EXPECT_TRUE(e->Events.empty());
    // Asks the window for its focus widget instead of calling hasFocus, which would also need the
    // window to be active, and a test run cannot count on that.
    EXPECT_EQ(control->window()->focusWidget(), control);
    QTest::keyClick(control, Qt::Key_Up);
    EXPECT_EQ(Value(kLevelId), 6);
    EXPECT_EQ(e->Events.size(), 1u);
}

// ---- glyph frames ------------------------------------------------------------------------

TEST_F(SliderElements, GlyphFrameFollowsTheValueNotTheClampedPosition)
{
    // Two frames of 10 × 10 side by side: frame 0 on the left is red, frame 1 on the right is
    // blue.
    QImage strip(20, 10, QImage::Format_RGB32);
    strip.fill(Qt::red);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            strip.setPixel(x, y, qRgb(0, 0, 255));
    auto e = RunTime<OSwitchSlider::TSwitchSliderElement>([&](OSwitchSlider::TSwitchSliderElement& s) {
        s.Tags().AddByName("Level");
        s.Properties().BackGroundPicture = strip;
        s.Properties().GliphNums = 2;
        // Values from 6.5 to 7.5 select frame 1. The range deliberately lies above the switch's
        // last position 2, so only a lookup by the tag's value can find it.
        s.Properties().BkGndStateList.AddEntry(6.5f, 7.5f, 1, 0, 0);
        s.Properties().BkGndStateList.AddEntry(8, 9, 5, 0, 0);  // beyond the frames
    });
    EXPECT_EQ(e->FrameCount(), 2);
    Set(kLevelId, 7);
    e->PollTags(true);
    // The pointer is held at 2 for the value 7. A lookup by position would look for 2, which no
    // entry covers.
    EXPECT_EQ(e->Control()->Position(), 2);
    EXPECT_EQ(e->FrameIndex(), 1);
    // The mask drops the alpha byte that QImage puts above the colour.
    EXPECT_EQ(e->Control()->BackGroundPicture().pixel(5, 5) & 0xFFFFFF, 0x0000FFu) << "frame 1 is blue";
    Set(kLevelId, 8.5f);
    e->PollTags(false);
    EXPECT_EQ(e->FrameIndex(), 0) << "a state beyond the frames shows frame 0";
}

TEST_F(SliderElements, TransparentWithoutPictureShowsTheSchemeBehind)
{
    // Declared before the element so that it outlives it, since info carries only a pointer to the
    // bitmap.
    Bitmap::TBitmap scheme(200, 200);
    // Pure green has the same number in RGB and BGR order, so the check does not depend on which
    // one the canvas uses.
    scheme.Canvas().Brush.Color = 0x00FF00;
    scheme.Canvas().FillRect(Canvas::Rect(0, 0, 200, 200));
    Element::TElementCreateInfo info;
    info.Background = &scheme;
    OSlider::TSliderElement e(&Panel, info, Canvas::Rect(10, 10, 60, 110), {10, 10}, {60, 110});
    e.Properties().Transparent = true;
    e.Recalculate();
    e.UpdateBackground();
    ASSERT_FALSE(e.Control()->BackGroundPicture().isNull());
    EXPECT_EQ(e.Control()->BackGroundPicture().pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
}

// ---- property sets -----------------------------------------------------------------------

TEST(SliderProperties, IniFormsReadBack)
{
    OSlider::TSliderProperty slider;
    EXPECT_EQ(slider.GliphNums, 0);
    EXPECT_EQ(slider.Frames(), 1) << "0 frames are taken as 1";
    EXPECT_FALSE(slider.StretchBackGround);
    IniText::TIniText ini;
    ASSERT_TRUE(slider.SaveToIni(ini));
    // Pins the number of keys. Adding or dropping a stored property changes it, and this number
    // has to follow.
    EXPECT_EQ(ini.ReadSection("TSlider").size(), 48u);
    // The fallback "x" tells a key stored with an empty value from a key that is not there at all.
    EXPECT_EQ(ini.ReadString("TSlider", "PointerBitmap", "x"), "") << "no picture: an empty value";

    OKnob::TKnobProperty knob;
    IniText::TIniText knobIni;
    ASSERT_TRUE(knob.SaveToIni(knobIni));
    // The knob stores its set in the slider's section, which is what lets it read a slider's set
    // in the next test.
    EXPECT_EQ(knobIni.ReadSection("TSlider").size(), 52u);

    OSwitchSlider::TSwitchSliderProperty sw;
    IniText::TIniText swIni;
    ASSERT_TRUE(sw.SaveToIni(swIni));
    // The switch has a section of its own. Its set has no pictures here, so their keys are left
    // out, whereas the slider writes an empty one.
    EXPECT_EQ(swIni.ReadSection("TSwitchSlider").size(), 40u) << "the two pictures only when there are some";
    sw.PointerBitmap = QImage(4, 4, QImage::Format_RGB32);
    sw.PointerBitmap.fill(Qt::white);
    OSwitchSlider::TSwitchSliderProperty back;
    // Assign must carry over the picture as well as the plain values.
    back.Assign(&sw);
    EXPECT_EQ(back.PointerBitmap.size(), QSize(4, 4));
    EXPECT_EQ(back.PositionLabels, "OFF,MAN,AUTO");
}

// Two ways of reading foreign text: hints stored with quotes, and a whole set written by a slider.
TEST(SliderProperties, KnobUnquotesAndReadsASlidersSet)
{
    struct Row {
        const char* stored;
        const char* read;
    };
    // The closing quote decides. When it is there, the first and the last character both go, so
    // abc" is read as bc; without it the text stays as it is.
    for (const Row& row : {Row{"\"Уставка\"", "Уставка"}, Row{"abc\"", "bc"}, Row{"plain", "plain"}}) {
        IniText::TIniText ini;
        ini.WriteString("TSlider", "Hint", row.stored);
        OKnob::TKnobProperty knob;
        knob.LoadFromIni(ini);
        EXPECT_EQ(knob.Hint, row.read) << row.stored;
    }
    OSlider::TSliderProperty slider;
    slider.BackGroundColor = 0x123456;
    slider.TickMajorCount = 7;
    slider.KeyArrowStepSize = 2.5;
    IniText::TIniText ini;
    // Stores the three changed values under the section name that the knob reads too.
    slider.SaveToIni(ini);
    OKnob::TKnobProperty knob;
    knob.LoadFromIni(ini);
    EXPECT_EQ(knob.BackGroundColor, 0x123456);
    EXPECT_EQ(knob.TickMajorCount, 7);
    EXPECT_EQ(knob.KeyArrowStepSize, 2.5);
    EXPECT_EQ(knob.KnobRadius, 40) << "keys the slider lacks keep their defaults";
}

}  // namespace
