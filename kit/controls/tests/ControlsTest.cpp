// The position controls on the offscreen platform: synthetic drags, key presses and wheel
// turns give exactly the change and finished events an element relies on; programmatic
// positions raise change events only; the looks by golden pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "kit/controls/KnobRegulator.h"
#include "kit/controls/ZVKSlider.h"
#include "kit/controls/ZVKSwitchSlider.h"
#include "testing/GoldenImage.h"
#include "testing/TestPaths.h"

namespace {

// The events of a control as "C<position>" for a change and "F<position>" for the end of
// a move.
struct TEventLog {
    explicit TEventLog(PositionCtrl::TPositionControl& control)
    {
        control.OnPositionChange = [this, &control] { Events.push_back("C" + Text(control.Position())); };
        control.OnPositionChangeFinished = [this, &control] { Events.push_back("F" + Text(control.Position())); };
    }
    static std::string Text(double v) { return QString::number(v, 'g', 6).toStdString(); }
    std::vector<std::string> Take() { return std::exchange(Events, {}); }
    std::vector<std::string> Events;
};

using Strings = std::vector<std::string>;

void Wheel(QWidget& w, int delta)
{
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(&w, &e);
}

void Key(QWidget& w, Qt::Key key)
{
    QTest::keyClick(&w, key);
}

std::string Golden(const std::string& name)
{
    return TestPaths::Source("/kit/controls/tests/golden/") + name;
}

// A vertical slider whose track is 200 pixels long over the range 0..200: one pixel per
// unit, so that a mouse point names its position exactly.
class SliderInput : public ::testing::Test {
protected:
    SliderInput() : Log(Slider)
    {
        Slider.resize(80, 221);
        Slider.SetRange(0, 200);
        Slider.SetKeyArrowStepSize(1);
        Slider.SetKeyPageStepSize(10);
        Slider.SetMouseWheelStepSize(5);
        Slider.show();
        Log.Take();
    }
    QPoint PointOf(double position) const { return QPoint(20, Slider.PixelOf(position)); }
    ZVKSlider::TZVKSlider Slider;
    TEventLog Log;
};

TEST_F(SliderInput, DragRaisesChangesAndOneFinishedAtTheRelease)
{
    ASSERT_EQ(Slider.PixelOf(0) - Slider.PixelOf(200), 200);
    QTest::mousePress(&Slider, Qt::LeftButton, {}, PointOf(20));
    QTest::mouseMove(&Slider, PointOf(60));
    QTest::mouseMove(&Slider, PointOf(60));  // no movement, no event
    QTest::mouseMove(&Slider, PointOf(150));
    EXPECT_EQ(Log.Take(), (Strings{"C20", "C60", "C150"}));
    EXPECT_TRUE(Slider.Moving());
    QTest::mouseRelease(&Slider, Qt::LeftButton, {}, PointOf(150));
    EXPECT_EQ(Log.Take(), (Strings{"F150"}));
    EXPECT_FALSE(Slider.Moving());

    // Dragged beyond the track's ends the pointer stays at the range's ends.
    QTest::mousePress(&Slider, Qt::LeftButton, {}, PointOf(190));
    QTest::mouseMove(&Slider, QPoint(20, -40));
    QTest::mouseRelease(&Slider, Qt::LeftButton, {}, QPoint(20, 400));
    EXPECT_EQ(Log.Take(), (Strings{"C190", "C200", "C0", "F0"}));

    // Moving the mouse without a press moves nothing.
    QTest::mouseMove(&Slider, PointOf(100));
    EXPECT_TRUE(Log.Take().empty());
}

TEST_F(SliderInput, EachKeyStepEndsAMove)
{
    Slider.SetPosition(100);
    Log.Take();
    Key(Slider, Qt::Key_Up);
    Key(Slider, Qt::Key_Right);
    Key(Slider, Qt::Key_Down);
    Key(Slider, Qt::Key_PageUp);
    Key(Slider, Qt::Key_PageDown);
    Key(Slider, Qt::Key_PageDown);
    EXPECT_EQ(Log.Take(),
              (Strings{"C101", "F101", "C102", "F102", "C101", "F101", "C111", "F111", "C101", "F101", "C91", "F91"}));
    // At the end of the range a step changes nothing, and still ends the operator's move.
    Key(Slider, Qt::Key_End);
    Key(Slider, Qt::Key_Up);
    Key(Slider, Qt::Key_Home);
    EXPECT_EQ(Log.Take(), (Strings{"C200", "F200", "F200", "C0", "F0"}));

    // A reversed scale turns the arrows round: Up still moves the pointer up the screen.
    ZVKSlider::TSliderLook look = Slider.Look();
    look.ReverseScale = true;
    Slider.SetLook(look);
    Key(Slider, Qt::Key_Down);
    EXPECT_EQ(Log.Take(), (Strings{"C1", "F1"}));
    EXPECT_LT(Slider.PixelOf(1), Slider.PixelOf(100)) << "a reversed vertical scale grows downwards";

    // Without the keyboard the keys do nothing.
    Slider.SetUseKeyboard(false);
    Key(Slider, Qt::Key_Down);
    EXPECT_TRUE(Log.Take().empty());
}

TEST_F(SliderInput, WheelStepsByNotches)
{
    Slider.SetPosition(50);
    Log.Take();
    Wheel(Slider, 120);
    Wheel(Slider, -240);
    EXPECT_EQ(Log.Take(), (Strings{"C55", "F55", "C50", "F50", "C45", "F45"}));
    // A fine wheel reports parts of a notch: a step once a whole notch has gathered.
    Wheel(Slider, 60);
    EXPECT_TRUE(Log.Take().empty());
    Wheel(Slider, 60);
    EXPECT_EQ(Log.Take(), (Strings{"C50", "F50"}));
}

TEST_F(SliderInput, ProgrammaticPositionsRaiseOnlyChanges)
{
    Slider.SetPosition(42.5);
    Slider.SetPosition(42.5);
    Slider.SetPosition(500);
    Slider.SetRange(10, 20);  // the pointer is pulled into the new range
    Slider.SetRange(0, 50);   // and stays where it is when it fits
    EXPECT_EQ(Log.Take(), (Strings{"C42.5", "C200", "C20"}));
    // Equal bounds hold the position there; a range given high to low still clamps.
    Slider.SetRange(7, 7);
    Slider.SetPosition(3);
    Slider.SetRange(30, 10);
    Slider.SetPosition(35);
    EXPECT_EQ(Log.Take(), (Strings{"C7", "C10", "C30"}));
}

TEST_F(SliderInput, DisabledControlTakesNoInput)
{
    Slider.SetPosition(100);
    Log.Take();
    Slider.setEnabled(false);
    QTest::mousePress(&Slider, Qt::LeftButton, {}, PointOf(20));
    QTest::mouseRelease(&Slider, Qt::LeftButton, {}, PointOf(20));
    Key(Slider, Qt::Key_Up);
    Wheel(Slider, 120);
    EXPECT_TRUE(Log.Take().empty());
    EXPECT_EQ(Slider.Position(), 100);
    // Disabling in the middle of a drag ends it without a finished event.
    Slider.setEnabled(true);
    QTest::mousePress(&Slider, Qt::LeftButton, {}, PointOf(20));
    Slider.setEnabled(false);
    Slider.setEnabled(true);
    QTest::mouseRelease(&Slider, Qt::LeftButton, {}, PointOf(30));
    EXPECT_EQ(Log.Take(), (Strings{"C20"}));
}

TEST(SwitchSlider, PositionsFollowTheLabels)
{
    ZVKSwitchSlider::TZVKSwitchSlider s;
    EXPECT_EQ(s.PositionLabels(), "OFF,MAN,AUTO");
    EXPECT_EQ(s.PositionCount(), 3);
    EXPECT_EQ(s.PositionMax(), 2);
    TEventLog log(s);
    // Programmatic positions go to the nearest whole one, a half to the even neighbour.
    struct Row {
        double set;
        double expected;
    };
    for (const Row& row : {Row{1.5, 2}, Row{2.5, 2}, Row{0.5, 0}, Row{0.6, 1}, Row{7, 2}, Row{-3, 0}}) {
        s.SetPosition(row.set);
        EXPECT_EQ(s.Position(), row.expected) << row.set;
    }
    EXPECT_EQ(log.Take(), (Strings{"C2", "C0", "C1", "C2", "C0"}));

    EXPECT_TRUE(s.SetPositionLabels("A,B,,D"));
    EXPECT_EQ(s.Labels(), (Strings{"A", "B", "", "D"}));
    EXPECT_TRUE(s.SetPositionLabels(""));
    EXPECT_EQ(s.PositionCount(), 0);
    s.SetPosition(2);
    EXPECT_EQ(s.Position(), 0);
    // 256 characters and more are refused; 255 are taken.
    EXPECT_FALSE(s.SetPositionLabels(std::string(256, 'x')));
    EXPECT_EQ(s.PositionLabels(), "");
    EXPECT_TRUE(s.SetPositionLabels(std::string(255, 'x')));
    EXPECT_EQ(s.PositionCount(), 1);
}

TEST(SwitchSlider, ClicksKeysAndWheelStopOnWholePositions)
{
    ZVKSwitchSlider::TZVKSwitchSlider s;
    s.resize(90, 120);
    s.SetPositionLabels("OFF,MAN,AUTO,TEST");
    s.show();
    TEventLog log(s);
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(20, s.PixelOf(2) + 3));
    EXPECT_EQ(log.Take(), (Strings{"C2", "F2"}));
    // A drag past the middle between two positions snaps to the nearer one.
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(20, s.PixelOf(2)));
    QTest::mouseMove(&s, QPoint(20, (s.PixelOf(0) + 2 * s.PixelOf(1)) / 3));
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(20, (s.PixelOf(0) + 2 * s.PixelOf(1)) / 3));
    EXPECT_EQ(log.Take(), (Strings{"C1", "F1"}));
    // Position 0 is at the top: Down moves on, Up back; the wheel turned towards the
    // operator moves down as well.
    Key(s, Qt::Key_Down);
    Key(s, Qt::Key_Down);
    Key(s, Qt::Key_Down);
    Key(s, Qt::Key_Up);
    Wheel(s, -120);
    Wheel(s, 120);
    EXPECT_EQ(log.Take(), (Strings{"C2", "F2", "C3", "F3", "F3", "C2", "F2", "C3", "F3", "C2", "F2"}));
    EXPECT_LT(s.PixelOf(0), s.PixelOf(3));
}

TEST(Knob, ADragTurnsToTheAngleOfTheMouseAndAClickOnlyTakesTheFocus)
{
    KnobRegulator::TKnobRegulator k;
    k.resize(160, 160);
    k.SetRange(0, 270);
    k.setFocusPolicy(Qt::ClickFocus);
    k.show();
    TEventLog log(k);
    const QPointF c = k.Centre();
    auto at = [&](double degrees) {
        const double rad = degrees * 3.14159265358979 / 180;
        return QPoint(int(std::lround(c.x() + 30 * std::cos(rad))), int(std::lround(c.y() - 30 * std::sin(rad))));
    };
    // The scale starts at 225 degrees (lower left) and runs clockwise through 270.
    EXPECT_DOUBLE_EQ(k.AngleOf(0), 225);
    EXPECT_DOUBLE_EQ(k.AngleOf(270), -45);

    // A press without a move, on the centre or on the scale, changes nothing, also with a
    // pixel's shake between press and release; it gives the knob the focus.
    k.SetPosition(100);
    log.Take();
    const QPoint centre = c.toPoint();
    QTest::mouseClick(&k, Qt::LeftButton, {}, centre);
    QTest::mouseClick(&k, Qt::LeftButton, {}, at(0));
    QTest::mousePress(&k, Qt::LeftButton, {}, at(90));
    QTest::mouseMove(&k, at(90) + QPoint(1, 1));
    QTest::mouseRelease(&k, Qt::LeftButton, {}, at(90) + QPoint(1, 1));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(k.Position(), 100);
    EXPECT_EQ(k.window()->focusWidget(), &k) << "the click gives the knob the focus";

    QTest::mousePress(&k, Qt::LeftButton, {}, at(90));
    QTest::mouseMove(&k, at(45));  // up right: half way between the middle and three quarters
    QTest::mouseMove(&k, at(0));   // right: three quarters
    QTest::mouseRelease(&k, Qt::LeftButton, {}, at(0));
    EXPECT_EQ(log.Take(), (Strings{"C180", "C225", "F225"}));
    // Dragged into the gap at the bottom the knob goes to the nearer end.
    for (const auto& [degrees, end] : {std::pair{-80.0, "270"}, std::pair{-100.0, "0"}}) {
        QTest::mousePress(&k, Qt::LeftButton, {}, at(90));
        QTest::mouseMove(&k, at(degrees));
        QTest::mouseRelease(&k, Qt::LeftButton, {}, at(degrees));
        EXPECT_EQ(log.Take(), (Strings{std::string("C") + end, std::string("F") + end}));
    }
    Key(k, Qt::Key_Right);
    Wheel(k, 120);
    EXPECT_EQ(log.Take(), (Strings{"C1", "F1", "C2", "F2"}));
    k.SetPosition(99.94);
    EXPECT_EQ(k.DisplayText(), "99.9");
    KnobRegulator::TKnobLook look = k.Look();
    look.PositionDisplayPrecision = 0;
    look.PositionDisplayUnits = "об/мин";
    k.SetLook(look);
    EXPECT_EQ(k.DisplayText().toStdString(), "100 об/мин");
}

// ---- looks -------------------------------------------------------------------------------

TEST(ControlLooks, SliderVerticalAndHorizontal)
{
    ZVKSlider::TZVKSlider v;
    v.resize(90, 160);
    v.SetRange(0, 100);
    v.SetPosition(30);
    EXPECT_TRUE(GoldenImage::Matches(v.Picture(), Golden("slider_vertical.png")));

    ZVKSlider::TZVKSlider h;
    h.resize(200, 70);
    h.SetRange(-50, 50);
    h.SetPosition(25);
    h.SetBorderStyle(PositionCtrl::ibsLowered);
    ZVKSlider::TSliderLook look = h.Look();
    look.Orientation = ZVKSlider::ioHorizontal;
    look.OrientationTickMarks = ZVKSlider::stTopLeft;
    look.ReverseScale = true;
    look.PointerStyle = ZVKSlider::ispPointer;
    look.PointerWidth = 20;
    look.TrackStyle = ZVKSlider::itsBevelLowered;
    look.TrackWidth = 6;
    look.Scale.TickMajorCount = 5;
    look.Scale.TickMinorCount = 4;
    look.Scale.TickMinorAlignment = 1;
    look.Scale.PrecisionStyle = 1;
    look.Scale.TickLabelPrecision = 1;
    h.SetLook(look);
    EXPECT_TRUE(GoldenImage::Matches(h.Picture(), Golden("slider_horizontal_reversed.png")));
    h.setEnabled(false);
    EXPECT_TRUE(GoldenImage::Matches(h.Picture(), Golden("slider_horizontal_disabled.png")));
}

TEST(ControlLooks, SwitchSliderAndKnob)
{
    ZVKSwitchSlider::TZVKSwitchSlider s;
    s.resize(100, 110);
    s.SetPosition(1);
    ZVKSwitchSlider::TSwitchSliderLook look = s.Look();
    look.PositionLabelActiveFont.Style = 1;  // bold
    look.PositionIndicatorSize = 3;
    s.SetLook(look);
    EXPECT_TRUE(GoldenImage::Matches(s.Picture(), Golden("switch_default.png")));

    KnobRegulator::TKnobRegulator k;
    k.resize(170, 170);
    k.SetRange(0, 100);
    k.SetPosition(40);
    EXPECT_TRUE(GoldenImage::Matches(k.Picture(), Golden("knob_default.png")));
}

// A narrow control cannot hold its scale or labels beside the pointer: a label goes only
// where it covers no tick, indicator or pointer, and is cut at the control's edge.
TEST(ControlLooks, NarrowSliderAndSwitchDrawNoLabelOverTheirParts)
{
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal);
        const std::string way = horizontal ? "horizontal" : "vertical";
        ZVKSlider::TZVKSlider slider;
        slider.resize(horizontal ? QSize(160, 40) : QSize(40, 160));
        slider.SetRange(0, 100);
        slider.SetPosition(30);
        ZVKSlider::TSliderLook look = slider.Look();
        look.Orientation = horizontal ? ZVKSlider::ioHorizontal : ZVKSlider::ioVertical;
        slider.SetLook(look);
        EXPECT_TRUE(GoldenImage::Matches(slider.Picture(), Golden("slider_narrow_" + way + ".png")));

        ZVKSwitchSlider::TZVKSwitchSlider sw;
        sw.resize(horizontal ? QSize(140, 60) : QSize(60, 110));
        sw.SetPosition(2);
        ZVKSwitchSlider::TSwitchSliderLook swLook = sw.Look();
        swLook.Orientation = horizontal ? ZVKSwitchSlider::ioHorizontal : ZVKSwitchSlider::ioVertical;
        swLook.PositionLabelActiveFont.Style = 1;  // bold
        sw.SetLook(swLook);
        EXPECT_TRUE(GoldenImage::Matches(sw.Picture(), Golden("switch_narrow_" + way + ".png")));
    }
}

}  // namespace
