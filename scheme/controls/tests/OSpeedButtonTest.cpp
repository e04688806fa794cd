// The speed button element: caption, colour and picture frame that follow the value
// tables, the check style's write through the on/off table, event 14 on every click, the
// lock condition and the stream form.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

#include "core/CNApi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "platform/text/FixedText.h"
#include "scheme/controls/OSpeedButton.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/testkit/ShownOver.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"

namespace {

// Two logical-range tags, both starting at 0 and held to 0..1. Valve is the tag most buttons are
// bound to; Lock drives the lock condition and the failed write.
constexpr const char* kTags =
    "id;name;type;value;min;max\n"
    "10;Valve;discrete;0;0;1\n"
    "11;Lock;logical;0;0;1\n";
// The ids the CN calls take in these tests. They are not the 10 and 11 of the id column, so the
// table's own numbers cannot be passed in their place.
constexpr int32_t kValveId = 100001;
constexpr int32_t kLockId = 100002;

// Reads a tag straight from the core, so a check sees what was written and not what the button
// shows. v starts at 0 so that the result is defined even when the call stores nothing.
float Value(int32_t id)
{
    float v = 0;
    CoreRecords::TTimeStamp stamp{};
    CNGetVariableValue(id, &v, &stamp);
    return v;
}

// An action list that runs nothing and notes each event code in the order it arrives. The vector
// belongs to the caller and must outlive every RunEvent call.
class TCountingActions : public ActnData::TActionsList {
public:
    explicit TCountingActions(std::vector<int>* events) : FEvents(events) {}
    bool RunEvent(Win::HWND, uint8_t event) override
    {
        FEvents->push_back(event);
        return true;
    }
    // Says yes although no action was ever added, so a caller that asks before running events
    // still reaches RunEvent.
    bool HasEnabledActions() const override { return true; }

private:
    std::vector<int>* FEvents;
};

// Opens the element's protected action list and lock to the tests. Events is destroyed before the
// base class part that owns the counting list, so that list must not touch the vector while it is
// being destroyed.
class TCountedButton : public OSpeedButton::TSpeedButtonElement {
public:
    using TSpeedButtonElement::TSpeedButtonElement;
    // Swaps out whatever action list the element holds. RunTime calls it after the load, so a list
    // set up by the load cannot displace the counter.
    void Count() { FActions = std::make_unique<TCountingActions>(&Events); }
    void SetLockText(const std::string& text) { FLock->SetConditions(text); }
    std::vector<int> Events;
};

// Paints each frame in its own shade of blue, so one pixel tells which frame is shown: frame n has
// blue n * 40. With width 100 and 4 frames, w is 25 and x = 60 falls in frame 2, blue 80. The
// width must be at least the frame count, or w is 0 and the division fails; above 7 frames the
// blue no longer fits a byte.
QImage Strip(int width, int frames)
{
    QImage strip(width, 6, QImage::Format_RGB32);
    const int w = width / frames;
    // The min keeps leftover columns in the last frame when the width does not divide evenly: for
    // width 10 and 3 frames, w is 3 and x = 9 would give frame 3, which is held at 2.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < 6; ++y)
            strip.setPixel(x, y, qRgb(0, 0, std::min(x / w, frames - 1) * 40));
    return strip;
}

// Each test gets a fresh project, empty logs and a visible panel. Buttons are locals of the test
// body, so they are gone before TearDown frees the colour tables and before Panel is destroyed.
class SpeedButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load(kTags);
        LLApi::Clear();
        MsgBoxes::ClearLog();
        ColorIndex::CreateGlobalTables();
        Panel.setGeometry(120, 90, 300, 200);
        Panel.show();
    }
    void TearDown() override { ColorIndex::FreeGlobalTables(); }

    // A run-time button as the panel makes it, from the record of a set-up designer one.
    std::unique_ptr<TCountedButton> RunTime(const std::function<void(OSpeedButton::TSpeedButtonElement&)>& setUp)
    {
        Element::TElementCreateInfo design;
        // The sample is a designer element, while the button returned below is built from a
        // default create info; the saved record is what carries the set-up from one to the other.
        design.Design = 1;
        OSpeedButton::TSpeedButtonElement sample(nullptr, design, Canvas::Rect(10, 10, 110, 40), {10, 10}, {110, 40});
        setUp(sample);
        Stream::TMemoryStream record;
        // EXPECT and not ASSERT, because the fatal form needs a function that returns void.
        EXPECT_TRUE(sample.SaveToStream(&record));
        // Saving leaves the position at the end of the record, so the load needs it back at the
        // start.
        record.SetPosition(0);
        auto e = std::make_unique<TCountedButton>(&Panel, Element::TElementCreateInfo{});
        EXPECT_TRUE(e->LoadFromStream(&record));
        EXPECT_EQ(record.Position(), record.Size()) << "the whole record is read";
        e->Count();
        return e;
    }

    TempProject::TTempProject Project;
    QWidget Panel;
};

TEST_F(SpeedButton, LookFollowsTheValueTables)
{
    auto e = RunTime([](OSpeedButton::TSpeedButtonElement& b) {
        OSpeedButton::TWinBtnPropertyClass& p = b.Properties();
        p.Caption = "Клапан";
        p.Color = 0x808080;
        // The range 1..1 covers just the value 1, so at 0 the caption list has no match and the
        // plain caption must return.
        DLinkLst::TDataToStrItem open{};
        open.lo = 1;
        open.hi = 1;
        FixedText::WriteShort(open.Text, "Открыт");
        p.CaptionList.AddItem(open);
        p.ColorList.AddEntry(1, 1, 0x00FF00, 0, 0);
        p.UseGliph = true;
        p.Gliph = Strip(100, 4);
        p.NumGliphs = 4;
        // Value 1 picks frame 2 of the four. The entry below names frame 7, which the picture does
        // not have.
        p.StateList.AddEntry(1, 1, 2, 0, 0);
        p.StateList.AddEntry(2, 2, 7, 0, 0);
        b.Tags().AddByName("Valve");
    });
    TCountedButton& b = *e;
    EXPECT_EQ(b.Control()->Glyph().width(), 25) << "4 frames of a 100-pixel picture";
    // The core's value is changed first and polled afterwards, so the checks that follow see the
    // look for value 1.
    CNSetVariableValue(kValveId, 1, 0, 1);
    b.PollTags(true);
    EXPECT_EQ(b.Control()->text().toStdString(), "Открыт");
    EXPECT_EQ(b.Control()->Colour(), 0x00FF00);
    EXPECT_EQ(qBlue(b.Control()->Glyph().pixel(0, 0)), 80) << "frame 2";
    CNSetVariableValue(kValveId, 0, 0, 1);
    b.PollTags(false);
    EXPECT_EQ(b.Control()->text().toStdString(), "Клапан") << "no caption range: the caption";
    EXPECT_EQ(b.Control()->Colour(), 0x808080) << "no colour range: the colour";
    // The frame is asked for directly, without setting the tag to 2. The width shows that the
    // fallback is still one frame and not the whole strip.
    EXPECT_EQ(b.FrameOf(7).width(), 25);
    EXPECT_EQ(qBlue(b.FrameOf(7).pixel(0, 0)), 0) << "an index beyond the frames shows frame 0";
}

TEST_F(SpeedButton, CheckButtonWritesTheOnOffTablesValue)
{
    auto e = RunTime([](OSpeedButton::TSpeedButtonElement& b) {
        OSpeedButton::TWinBtnPropertyClass& p = b.Properties();
        p.ButtonStyle = OSpeedButton::bsChecked;
        // The fields are low, high, state and enabled. Going down looks for an enabled entry of
        // state 1 and writes its value, here 1; the next entry does the same for the up state with
        // 0.
        p.OnOffStateList.AddEntry({1, 1, 1, 1, {0, 0}});
        p.OnOffStateList.AddEntry({0, 0, 0, 1, {0, 0}});
        b.Tags().AddByName("Valve");
    });
    TCountedButton& b = *e;
    ASSERT_TRUE(b.Control()->isCheckable());
    QTest::mouseClick(b.Control(), Qt::LeftButton);
    EXPECT_EQ(Value(kValveId), 1.0f);
    EXPECT_TRUE(b.Control()->isChecked());
    EXPECT_EQ(b.Events, std::vector<int>{Element::evButtonPress});
    QTest::mouseClick(b.Control(), Qt::LeftButton);
    EXPECT_EQ(Value(kValveId), 0.0f);
    EXPECT_EQ(b.Events.size(), 2u);
    // The tag's value shows as the down state.
    CNSetVariableValue(kValveId, 1, 0, 1);
    // The opposite direction: the polled value 1 is matched to state 1, and the button goes down
    // without a click.
    b.PollTags(false);
    EXPECT_TRUE(b.Control()->isChecked());
}

TEST_F(SpeedButton, NothingWrittenWithoutAnEnabledEntryOrForAPushButton)
{
    auto check = RunTime([](OSpeedButton::TSpeedButtonElement& b) {
        b.Properties().ButtonStyle = OSpeedButton::bsChecked;
        b.Properties().OnOffStateList.AddEntry({1, 1, 1, 0, {0, 0}});  // not enabled
        b.Tags().AddByName("Valve");
    });
    QTest::mouseClick(check->Control(), Qt::LeftButton);
    EXPECT_EQ(Value(kValveId), 0.0f);
    EXPECT_EQ(check->Events.size(), 1u) << "the click still runs event 14";
    // Having no enabled entry for the new state is not an error, so no box appears.
    EXPECT_TRUE(MsgBoxes::Log().empty());

    auto push = RunTime([](OSpeedButton::TSpeedButtonElement& b) {
        // The entry is enabled this time, so what stops the write is the button style, left at its
        // default.
        b.Properties().OnOffStateList.AddEntry({1, 1, 1, 1, {0, 0}});
        b.Tags().AddByName("Valve");
    });
    QTest::mouseClick(push->Control(), Qt::LeftButton);
    EXPECT_EQ(Value(kValveId), 0.0f);
    EXPECT_EQ(push->Events.size(), 1u);
}

TEST_F(SpeedButton, OnOffValueIsWrittenAsItStandsAndAFailedWriteShowsTheErrorBox)
{
    // 5 is outside Valve's 0..1 and 0.5 a fraction on a discrete tag: the element writes
    // them as the table gives them; what a device cannot hold its driver refuses.
    for (float value : {5.0f, 0.5f}) {
        SCOPED_TRACE(value);
        MsgBoxes::ClearLog();
        // Puts the tag back to 0, so the value left by the previous pass cannot satisfy the check.
        // Both values are exact in a float, which makes the plain comparison below sound.
        CNSetVariableValue(kValveId, 0, 0, 1);
        auto e = RunTime([&](OSpeedButton::TSpeedButtonElement& b) {
            b.Properties().ButtonStyle = OSpeedButton::bsChecked;
            b.Properties().OnOffStateList.AddEntry({value, value, 1, 1, {0, 0}});
            b.Tags().AddByName("Valve");
        });
        QTest::mouseClick(e->Control(), Qt::LeftButton);
        EXPECT_EQ(Value(kValveId), value);
        EXPECT_TRUE(LLApi::Entries().empty());
        EXPECT_TRUE(MsgBoxes::Log().empty());
        EXPECT_EQ(e->Events.size(), 1u);
    }

    // The tag is gone from the project the button was bound in: the write fails, the box
    // says so, and the button stays down as the operator left it.
    auto e = RunTime([](OSpeedButton::TSpeedButtonElement& b) {
        b.Properties().ButtonStyle = OSpeedButton::bsChecked;
        b.Properties().OnOffStateList.AddEntry({1, 1, 1, 1, {0, 0}});
        // Bound to Lock because the project loaded next keeps Valve alone. The binding has to come
        // first, while the name can still be found.
        b.Tags().AddByName("Lock");
    });
    Project.Load("id;name;type;value;min;max\n10;Valve;discrete;0;0;1\n");
    MsgBoxes::ClearLog();
    ScriptedUi::TScript ui;
    // Queued before the click, since the box opens and must be closed while the click is still
    // being handled.
    ui.Drive([&](QWidget* box) {
        ShownOver::ExpectShownOver(box, &Panel);  // the window of the panel the button sits on
        ShownOver::CloseBox(box);
    });
    QTest::mouseClick(e->Control(), Qt::LeftButton);
    EXPECT_EQ(ui.Pending(), 0u) << "the box was shown";
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "Ошибка изменения текущего значения тега, связанного с элементом.");
    EXPECT_TRUE(e->Control()->isChecked());
    EXPECT_EQ(e->Events.size(), 1u) << "the click still runs event 14";
}

TEST_F(SpeedButton, LockConditionChangesOnlyTheEnabledState)
{
    auto e = RunTime([](OSpeedButton::TSpeedButtonElement& b) {
        b.Properties().Caption = "Пуск";
        b.Tags().AddByName("Valve");
    });
    TCountedButton& b = *e;
    b.SetLockText("Lock = 1");
    CNSetVariableValue(kLockId, 1, 0, 1);
    CoreRecords::TTagValueEntry notice{kLockId, 1, 0, 0, 1};
    // The notice is for Lock, a tag the button is not bound to. It is accepted because the lock
    // condition uses that tag.
    EXPECT_TRUE(b.TagValueChanged(notice));
    EXPECT_FALSE(b.Control()->isEnabled());
    EXPECT_EQ(b.Control()->text().toStdString(), "Пуск");
    CNSetVariableValue(kLockId, 0, 0, 1);
    // No notice is passed by hand for the fall to 0; leaving suspension has to bring the enabled
    // state up to date.
    b.SetSuspended(false);
    EXPECT_TRUE(b.Control()->isEnabled());
    EXPECT_TRUE(b.NeedsConditionTags());
}

TEST_F(SpeedButton, StreamEndsWithAnEmptyTextBlockAndBrokenPartsKeepTheDefaults)
{
    OSpeedButton::TWinBtnPropertyClass p;
    p.Caption = "Стоп";
    p.BevelWidth = 3;
    p.UseGliph = true;
    p.Gliph = Strip(20, 2);
    Stream::TMemoryStream m;
    ASSERT_TRUE(p.SaveToStream(&m));
    const std::vector<uint8_t> bytes = m.Bytes();
    // The fixed record is followed by the parts of varying length, so the stream must be longer
    // than the record.
    ASSERT_GT(bytes.size(), sizeof(OSpeedButton::TWinBtnRecord));
    EXPECT_EQ(OSpeedButton::TWinBtnRecord{}.Zero4[0], 0);
    // The last block is an empty text block.
    Stream::TMemoryStream tail;
    // The expected ending comes from the same writer, so the test does not depend on how an empty
    // block is laid out.
    Streamer::WriteTextBlock(&tail, "");
    ASSERT_TRUE(std::equal(tail.Bytes().begin(), tail.Bytes().end(), bytes.end() - tail.Bytes().size()));

    m.SetPosition(0);
    OSpeedButton::TWinBtnPropertyClass back;
    back.LoadFromStream(&m);
    EXPECT_EQ(back.Caption, "Стоп");
    EXPECT_EQ(back.BevelWidth, 3);
    // The stream keeps the whole two-frame strip, 20 by 6, and not a single 10-pixel frame.
    EXPECT_EQ(back.Gliph.size(), QSize(20, 6));

    // Cut inside the tables: nothing is taken over.
    Stream::TMemoryStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - tail.Bytes().size() - 2));
    // The cut stream lacks the closing text block and the two bytes before it. The caption saved
    // was a different one, so finding the default shows that a failed load leaves the object as it
    // was.
    OSpeedButton::TWinBtnPropertyClass untouched;
    EXPECT_THROW(untouched.LoadFromStream(&cut), Stream::EReadError);
    EXPECT_EQ(untouched.Caption, "Button");
    EXPECT_EQ(untouched.Color, OSpeedButton::kButtonFace);
}

}  // namespace
