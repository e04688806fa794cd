// The micro-trend: its point lists (the window's edge, equal stamps, thinning, heights),
// the element's history and polling on a fake clock, its stored blocks, drawing with the
// axes inverted, and its property dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "core/CNApi.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "platform/format/DateTime.h"
#include "platform/time/LocalClock.h"
#include "scheme/display/flow/MTrends.h"
#include "scheme/display/flow/TrendLst.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using MTrends::TMicroTrend;
using TrendLst::TTrendDataList;

constexpr int32_t kDay = 739000;

std::vector<int32_t> Seconds(const TTrendDataList& list)
{
    std::vector<int32_t> s;
    for (int32_t i = 0; i < list.Count(); ++i)
        s.push_back(list.Point(i).Time / 1000);
    return s;
}

TEST(TrendPoints, PointsLeaveExactlyAtTheWindowsEdge)
{
    // Window 30 s: the oldest point goes once the span passes 30 s, and then while it is
    // still 30 s or more.
    TTrendDataList list(0, 100, 30000, 300, 100);
    for (int32_t s = 0; s <= 30; ++s)
        list.AddPoint(static_cast<float>(s), s * 1000, kDay);
    EXPECT_EQ(list.Count(), 31);
    EXPECT_EQ(Seconds(list).front(), 0) << "a span of exactly the window keeps the oldest";
    list.AddPoint(31, 31000, kDay);
    EXPECT_EQ(Seconds(list).front(), 2) << "past the window: 0 goes, and 1 with its span of 30 s";
    EXPECT_EQ(list.Count(), 30);
    // x from the newest point at 0, 10 pixels per second.
    EXPECT_EQ(list.Point(list.Count() - 1).X, 0);
    EXPECT_EQ(list.Point(0).X, 290);

    // Across midnight the day number counts.
    TTrendDataList night(0, 100, 10000, 100, 100);
    night.AddPoint(1, 86399000, kDay);
    night.AddPoint(2, 1000, kDay + 1);
    EXPECT_EQ(night.Point(0).X, 20);
}

TEST(TrendPoints, EqualStampsThinningAndHeights)
{
    TTrendDataList list(0, 100, 60000, 100, 50);
    list.AddPoint(10, 1000, kDay);
    list.AddPoint(90, 1000, kDay);
    ASSERT_EQ(list.Count(), 1) << "the second value of a stamp is discarded";
    EXPECT_EQ(list.Point(0).Value, 10);
    list.AddPoint(5, 500, 0);
    EXPECT_EQ(list.Count(), 1) << "a point without a date is dropped";

    // A constant value keeps the first two points and the newest.
    TTrendDataList flat(0, 100, 60000, 100, 50);
    for (int32_t s = 1; s <= 6; ++s)
        flat.AddPoint(40, s * 1000, kDay);
    EXPECT_EQ(Seconds(flat), (std::vector<int32_t>{1, 2, 6}));

    struct TCase {
        float Value;
        int32_t Y;
    } cases[] = {{150, 0}, {100, 0}, {50, 25}, {0, 49}, {-20, 49}, {25, 38}};
    int32_t t = 0;
    for (const TCase& c : cases) {
        TTrendDataList one(0, 100, 60000, 100, 50);
        one.AddPoint(c.Value, ++t, kDay);
        EXPECT_EQ(one.Point(0).Y, c.Y) << c.Value;
    }
    TTrendDataList equal(5, 5, 60000, 100, 50);
    equal.AddPoint(7, 1, kDay);
    EXPECT_EQ(equal.Point(0).Y, 49) << "equal limits: the bottom line";
}

class MicroTrendTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Now = DateTime::EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
        LocalClock::SetHooks([this] { return Now; }, nullptr);
    }
    void TearDown() override
    {
        LocalClock::ResetHooks();
        TElementFixture::TearDown();
    }
    void Advance(int32_t ms) { Now += ms / 86400000.0; }
    DateTime::TTimeStamp Stamp() const { return DateTime::DateTimeToTimeStamp(Now); }
    DateTime::TDateTime Now = 0;

    // A run-time trend over (0, 0, 100, 41) with pens on the names, as a scheme loads it.
    std::unique_ptr<TMicroTrend> Loaded(std::vector<std::string> names, int32_t window = 30,
                                        std::function<void(MTrParam::TMicroTrendParams&)> set = nullptr)
    {
        TElementCreateInfo design;
        design.Design = 1;
        TMicroTrend trend(nullptr, design, Canvas::Rect(0, 0, 100, 41), {0, 0}, {100, 41});
        for (const std::string& name : names) {
            MTrParam::TPen pen;
            pen.SetName(name);
            pen.Record.Color = 0x00FFFF;
            pen.Record.Width = 1;
            trend.Pens().push_back(std::move(pen));
        }
        trend.Params().Window = window;
        if (set)
            set(trend.Params());
        Stream::TMemoryStream m;
        EXPECT_TRUE(trend.SaveToStream(&m));
        m.SetPosition(0);
        auto back = std::make_unique<TMicroTrend>(nullptr, TElementCreateInfo{});
        EXPECT_TRUE(back->LoadFromStream(&m));
        EXPECT_EQ(m.Position(), m.Size());
        return back;
    }
};

TEST_F(MicroTrendTest, LoadingResolvesPensRangesAndTheWindow)
{
    auto trend = Loaded({"Level", "Nobody", "Temp"}, 5);
    EXPECT_EQ(trend->Params().Window, 7) << "a window below 7 s is raised when applied";
    ASSERT_EQ(trend->Pens().size(), 3u);
    EXPECT_EQ(trend->Pens()[0].Record.Id, kLevelId);
    EXPECT_EQ(trend->Pens()[1].Record.Id, -1);
    EXPECT_EQ(trend->Pens()[2].Record.Low, -50);
    // The common range spans the known pens' full ranges.
    EXPECT_EQ(trend->Params().Low, -50);
    EXPECT_EQ(trend->Params().High, 100);
    EXPECT_EQ(trend->Params().Reserved, 1000);

    // A pen count the record cannot hold is a damaged record.
    Stream::TMemoryStream m;
    ASSERT_TRUE(trend->SaveToStream(&m));
    std::vector<uint8_t> bytes = m.Bytes();
    bytes.resize(bytes.size() - 1);
    Stream::TMemoryStream cut(bytes);
    EXPECT_FALSE(TMicroTrend(nullptr, TElementCreateInfo{}).LoadFromStream(&cut));
}

TEST_F(MicroTrendTest, ShowingFillsTheWindowFromStoredValuesWithoutDuplicates)
{
    // Values stored 40 s, 20 s and 10 s ago; the window is 30 s. The archive is off: the
    // fixture's load, on the machine's clock, left starting values months ahead of this one.
    Project.Load(kElementTags, "[Project]\nName=Kit\n[Archive]\nEnabled=0\nDepth=3600\n");
    for (const auto& [ago, value] : std::vector<std::pair<int32_t, float>>{{40, 1}, {20, 2}, {10, 3}}) {
        Advance(-ago * 1000);
        const DateTime::TTimeStamp at = Stamp();
        Advance(ago * 1000);
        ASSERT_EQ(CNSetVariableValue(kLevelId, value, at.Time, at.Date), 0);
    }
    auto trend = Loaded({"Level", "Nobody"});
    trend->SetSuspended(false);
    const TrendLst::TTrendDataList& points = *trend->Pens()[0].Points;
    // 20 s and 10 s ago from the history, and the current value read now (3 again, a new stamp).
    ASSERT_EQ(points.Count(), 3);
    EXPECT_EQ(points.Point(0).Value, 2);
    EXPECT_EQ(points.Point(2).Time, Stamp().Time);
    trend->SetSuspended(false);
    EXPECT_EQ(points.Count(), 3) << "showing again adds no duplicates";
    EXPECT_EQ(trend->Pens()[1].Points->Count(), 0) << "the unknown pen stays empty";

    trend->SetSuspended(true);
    EXPECT_EQ(trend->Pens()[0].Points->Count(), 0);
}

TEST_F(MicroTrendTest, EverySecondTickReadsEveryPen)
{
    auto trend = Loaded({"Level", "Pressure"});
    TimerLst::TTimerList timers;
    trend->AttachTimerList(&timers, 3);
    EXPECT_TRUE(timers.Contains(3)) << "on the tick whatever its colours";
    trend->SetSuspended(false);
    ASSERT_EQ(trend->Pens()[1].Points->Count(), 1);
    std::vector<bool> redraws;
    for (int i = 0; i < 4; ++i) {
        Advance(500);
        redraws.push_back(trend->TimerTick());
    }
    // Polls on the 2nd and 4th tick; the phase answers a redraw every 2 s.
    EXPECT_EQ(redraws, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(trend->Pens()[0].Points->Count(), 3);
    EXPECT_EQ(trend->Pens()[1].Points->Count(), 3);
    // Held mouse: every poll redraws.
    trend->RunMouseDown(Element::TMouseButton::mbLeft, 0, 10, 10);
    Advance(500);
    trend->TimerTick();
    Advance(500);
    EXPECT_TRUE(trend->TimerTick());
    // A pushed value adds a point at the current time and asks no redraw.
    Advance(300);
    EXPECT_FALSE(trend->TagValueChanged({kLevelId, 50, 0, 0, 0}));
    EXPECT_EQ(trend->Pens()[0].Points->Point(trend->Pens()[0].Points->Count() - 1).Value, 50);
}

TEST_F(MicroTrendTest, StepLineNewestLeftOrRightWithTheXAxisInverted)
{
    // Level 5 then, a second later, 95: a step down at the newest point.
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "X inverted" : "plain");
        auto trend = Loaded({"Level"}, 30, [invert](MTrParam::TMicroTrendParams& p) {
            p.BkColor = 0x202020;
            p.InvertX = invert;
        });
        trend->SetSuspended(false);
        Advance(1000);
        trend->TagValueChanged({kLevelId, 95, 0, 0, 0});
        TImage img(100, 41);
        trend->Draw(img.Canvas, false);
        // Heights of 5 and 95 on 0..100 over 40 rows: 38 and 2. The step runs along the
        // old value to the newest point's x and up there; the oldest runs on to the edge.
        EXPECT_EQ(img.At(50, 38), 0x00FFFF);
        EXPECT_EQ(img.At(invert ? 2 : 97, 38), 0x00FFFF);
        // The newest point's x is 0, or W (just outside the picture) with X inverted.
        EXPECT_EQ(img.At(0, 20), invert ? 0x202020 : 0x00FFFF);
        EXPECT_EQ(img.At(99, 20), 0x202020);
        EXPECT_EQ(img.At(50, 20), 0x202020);
    }
}

TEST_F(MicroTrendTest, CrossHairFollowsTheHeldMouseInItsKind)
{
    struct TCase {
        uint8_t Kind;
        bool Vertical, Horizontal;
    } cases[] = {{MTrParam::chBoth, true, true},
                 {MTrParam::chVertical, true, false},
                 {MTrParam::chHorizontal, false, true},
                 {MTrParam::chNone, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        auto trend = Loaded({}, 30, [&](MTrParam::TMicroTrendParams& p) {
            p.CrossKind = c.Kind;
            p.CrossColor = 0x0000FF;
        });
        trend->RunMouseDown(Element::TMouseButton::mbLeft, 0, 30, 20);
        EXPECT_TRUE(trend->RunMouseMove(0, 40, 25));
        TImage img(100, 41);
        trend->Draw(img.Canvas, false);
        EXPECT_EQ(img.At(40, 5) == 0x0000FF, c.Vertical);
        EXPECT_EQ(img.At(80, 25) == 0x0000FF, c.Horizontal);
        EXPECT_TRUE(trend->RunMouseUp(Element::TMouseButton::mbLeft, 0, 40, 25));
        TImage released(100, 41);
        trend->Draw(released.Canvas, false);
        EXPECT_NE(released.At(40, 5), 0x0000FF);
    }
}

TEST_F(MicroTrendTest, DialogAddsPensAndRefusesUnknownNames)
{
    TElementCreateInfo design;
    design.Design = 1;
    TMicroTrend trend(nullptr, design, Canvas::Rect(0, 0, 100, 40), {0, 0}, {100, 40});
    ScriptedUi::TScript ui;
    ui.QueuePick(HostUi::TPick::Tags, "Pressure");
    ui.Answer([](QDialog& d) {
        auto& dialog = dynamic_cast<MTrParam::TMicroTrendParamsDlg&>(d);
        EXPECT_FALSE(dialog.RemoveButton->isEnabled());
        dialog.AddButton->click();
        EXPECT_EQ(dialog.PenList->count(), 1);
        EXPECT_EQ(dialog.NameEdit->text(), "Pressure");
        dialog.WidthEdit->setValue(3);
        dialog.NameEdit->setText("Missing");
        dialog.UpdateButton->click();
        EXPECT_EQ(dialog.PenList->item(0)->text(), "Pressure");
        dialog.NameEdit->setText(" Level ");
        dialog.UpdateButton->click();
        dialog.WindowEdit->setValue(60);
        dialog.InvertYCheck->setChecked(true);
        dialog.OkButton->click();
        return dialog.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(trend.EditProperties(nullptr));
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "Тег не зарегистрирован в базе или ошибка в имени тега.");
    ASSERT_EQ(trend.Pens().size(), 1u);
    EXPECT_EQ(trend.Pens()[0].Name(), "Level");
    EXPECT_EQ(trend.Pens()[0].Record.Id, kLevelId);
    EXPECT_EQ(trend.Pens()[0].Record.Width, 3);
    EXPECT_EQ(trend.Pens()[0].Record.High, 10) << "the range of the tag first picked stays";
    EXPECT_EQ(trend.Params().Window, 60);
    EXPECT_EQ(trend.Params().InvertY, 1);
    ASSERT_NE(trend.Pens()[0].Points, nullptr);
    EXPECT_EQ(trend.Tags().GetCount(), 1);
}

}  // namespace
