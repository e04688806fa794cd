// The arrow instrument: the needle's share over the full or working range, tip and head
// positions for each sweep, drawing over the background with the embedded label, values
// and editor clicks passed to the label, the stream form and the property dialog.
#include <gtest/gtest.h>

#include "scheme/display/DisplayElements.h"
#include "scheme/frame/elements/ElementClasses.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cstring>

#include "scheme/display/line/ArrParam.h"
#include "scheme/display/line/OArrow.h"
#include "scheme/display/line/TxtParam.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using Element::TPoint;
using OArrow::TArrowElement;

// Two colours that differ from each other, so one pixel tells whether the needle or the background
// is on top.
constexpr Canvas::TColor kUnder = 0x606060;
constexpr Canvas::TColor kNeedle = 0x0000C0;

// Level 0..100 working 10..90; Upside with its high limit below the low one.
constexpr const char* kArrowTags =
    "id;name;value;min;max;wmin;wmax\n"
    "10;Level;5;0;100;10;90\n"
    "11;Pressure;1;0;10;0;10\n"
    "12;Upside;0;50;10;0;100\n";

// Owns the background bitmap as a member, while elements get a raw pointer to it. Elements are
// locals of the test body, so they are gone before the bitmap is freed.
class ArrowTest : public TElementFixture {
protected:
    // The tag table has to be loaded before a test reloads an arrow, because the limits that a
    // reloaded element reports come from these rows.
    void SetUp() override
    {
        TElementFixture::SetUp();
        Project.Load(kArrowTags);
        Background = std::make_unique<Bitmap::TBitmap>(120, 120);
        Background->Canvas().Brush.Color = kUnder;
        Background->Canvas().FillRect(Canvas::Rect(0, 0, 120, 120));
    }
    // A run-time arrow over (10, 10, 110, 110), 180 degrees, needle 45 long.
    std::unique_ptr<TArrowElement> Arrow(TElementCreateInfo info = {})
    {
        // Overwrites whatever background the caller put into info; the pointer is borrowed and
        // stays owned by the fixture.
        info.Background = Background.get();
        auto arrow = std::make_unique<TArrowElement>(nullptr, info);
        arrow->Params() = OArrow::DefaultParams();
        arrow->Params().NeedleColor = kNeedle;
        // A 100 x 100 element placed at (10, 10): its centre (50, 50) becomes (60, 60) in the
        // painted image, which is where the pixel checks below get their numbers.
        arrow->SetBounds(Canvas::Rect(10, 10, 110, 110));
        return arrow;
    }
    // Saved and loaded back, the way a scheme file binds the tags.
    std::unique_ptr<TArrowElement> Reloaded(TArrowElement& arrow)
    {
        // Writing leaves the position behind the record, so it is set back to 0 before loading.
        // The bounds are then copied from the source arrow, and failed steps are reported without
        // stopping the test.
        Stream::TMemoryStream s;
        EXPECT_TRUE(arrow.SaveToStream(&s));
        s.SetPosition(0);
        TElementCreateInfo info;
        info.Background = Background.get();
        auto back = std::make_unique<TArrowElement>(nullptr, info);
        EXPECT_TRUE(back->LoadFromStream(&s));
        back->SetBounds(arrow.Bounds());
        return back;
    }
    // Copies the background into the image first and draws the arrow over it, so a pixel that the
    // arrow leaves alone reads kUnder.
    TImage Painted(TArrowElement& arrow)
    {
        TImage img(120, 120);
        img.Canvas.Draw(0, 0, Background->Image());
        arrow.Draw(img.Canvas, false);
        return img;
    }
    std::unique_ptr<Bitmap::TBitmap> Background;
};

// At 0, 50 and 100 % the half and three-quarter sweeps turn about the centre. The quarter sweeps
// turn about a bottom corner: sw90Left about (100, 100), giving 100 - 45 = 55 at 0 %, and
// sw90Right about (0, 100), giving 0 + 45 = 45.
TEST_F(ArrowTest, TipPositionsForEverySweep)
{
    struct TCase {
        uint8_t Sweep;
        double Percent;
        TPoint Tip;
    };
    // A 100 x 100 element, needle 45: the centre is (50, 50); 45 * cos 45 degrees = 31.8.
    const std::vector<TCase> cases = {
        {OArrow::sw180, 0, {5, 50}},       {OArrow::sw180, 50, {50, 5}},      {OArrow::sw180, 100, {95, 50}},
        {OArrow::sw270, 0, {18, 82}},      {OArrow::sw270, 50, {50, 5}},      {OArrow::sw270, 100, {82, 82}},
        {OArrow::sw90Left, 0, {55, 100}},  {OArrow::sw90Left, 50, {68, 68}},  {OArrow::sw90Left, 100, {100, 55}},
        {OArrow::sw90Right, 0, {45, 100}}, {OArrow::sw90Right, 50, {32, 68}}, {OArrow::sw90Right, 100, {0, 55}},
    };
    OArrow::TArrowParams p = OArrow::DefaultParams();
    for (const TCase& c : cases) {
        p.Sweep = c.Sweep;
        // Tips are rounded to whole pixels: 50 - 31.8 = 18.2 gives 18 and 50 + 31.8 = 81.8 gives
        // 82. The cast to int makes the sweep print as a number, not as a character.
        EXPECT_EQ(OArrow::NeedleAt(p, 100, 100, c.Percent).Tip, c.Tip) << int(c.Sweep) << " at " << c.Percent;
    }
    // The pivot moves by the offsets; the head points away from the pivot.
    p.Sweep = OArrow::sw180;
    // The pivot becomes (50 + 5, 50 - 3) = (55, 47), and the tip at 0 % lies 45 to its left, at
    // (10, 47).
    p.PivotDX = 5;
    p.PivotDY = -3;
    const OArrow::TNeedle moved = OArrow::NeedleAt(p, 100, 100, 0);
    EXPECT_EQ(moved.Pivot, (TPoint{55, 47}));
    EXPECT_EQ(moved.Tip, (TPoint{10, 47}));
    // The offsets go back to zero so that the head below is measured from the plain centre, with
    // the tip at (5, 50).
    p.PivotDX = p.PivotDY = 0;
    const OArrow::TNeedle left = OArrow::NeedleAt(p, 100, 100, 0);
    // The head stands on the tip: its base corners are 3 above and 3 below (5, 50), and its point
    // is 4 further out, at (1, 50). The repeated points belong to the expected result, since the
    // whole array is compared in order.
    const std::array<TPoint, 6> head = {TPoint{5, 53}, {5, 47}, {5, 47}, {1, 50}, {5, 53}, {5, 53}};
    EXPECT_EQ(left.Head, head);
}

TEST_F(ArrowTest, ShareOverTheFullOrWorkingRange)
{
    struct TCase {
        float Value, Low, High;
        double Percent;
    };
    // The share is clamped to 0..100, so -5 gives 0 and 150 gives 100. With equal limits there is
    // no width to divide by: a value above them gives 100, one at or below them gives 0. NaN gives
    // 0.
    const std::vector<TCase> cases = {
        {-5, 0, 100, 0},   {0, 0, 100, 0},  {25, 0, 100, 25}, {150, 0, 100, 100},
        {60, 50, 50, 100}, {50, 50, 50, 0}, {40, 50, 50, 0},  {std::nanf(""), 0, 100, 0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(OArrow::Percent(c.Value, c.Low, c.High), c.Percent) << c.Value;

    auto arrow = Arrow();
    EXPECT_DOUBLE_EQ(arrow->CurrentPercent(), 0) << "no tag: the default value";
    // With no tag bound the default value drives the needle: 100 swings it fully right, to x = 50
    // + 45 = 95.
    arrow->Params().DefaultValue = 100;
    EXPECT_EQ(OArrow::NeedleAt(arrow->Params(), 100, 100, arrow->CurrentPercent()).Tip, (TPoint{95, 50}));

    arrow->Tags().AddByName("Level");
    // The limits are read from the reloaded copy, since loading is what binds the tag name to its
    // row in the table.
    auto back = Reloaded(*arrow);
    EXPECT_EQ(back->FullHigh(), 100);
    EXPECT_EQ(back->WorkLow(), 10);
    back->Tags().Item(0)->Value = 50;
    EXPECT_DOUBLE_EQ(back->CurrentPercent(), 50);
    // Over the working range 10..90 a value of 30 gives (30 - 10) / (90 - 10) = 25 %. The full
    // range would give 30 %, so the result shows which limits were used.
    back->Params().UseWorkingRange = 1;
    back->Tags().Item(0)->Value = 30;
    EXPECT_DOUBLE_EQ(back->CurrentPercent(), 25);

    // The row has min 50 and max 10. After loading, the high limit is raised to the low one, which
    // leaves the empty range 50..50 instead of a reversed one.
    auto upside = Arrow();
    upside->Tags().AddByName("Upside");
    auto collapsed = Reloaded(*upside);
    EXPECT_EQ(collapsed->FullLow(), 50);
    EXPECT_EQ(collapsed->FullHigh(), 50);
}

TEST_F(ArrowTest, NeedleAndLabelAreComposedOverTheBackground)
{
    auto arrow = Arrow();
    TImage img = Painted(*arrow);
    // 0 %: the needle points left from the centre (60, 60) to (15, 60).
    EXPECT_EQ(img.At(40, 60), kNeedle);
    // This pixel lies beyond the tip at x = 15, so the shaft does not reach it; the head does, as
    // it runs out to x = 11.
    EXPECT_EQ(img.At(14, 60), kNeedle) << "the head";
    EXPECT_EQ(img.At(60, 40), kUnder);
    EXPECT_EQ(img.At(40, 72), kUnder) << "the label is hidden";

    // The label shows its own tag's value; the arrow's tag moves the needle.
    arrow->Params().ShowLabel = 1;
    // The label is a full text element with its own parameters, bounds, tags and colour table, and
    // the arrow hands out a reference to it.
    OText::TTextLabel& label = arrow->Label();
    label.Params() = OText::DefaultParams();
    label.Params().BorderType = DisplayKit::btNone;
    label.Params().FillColor = 0x00A000;
    label.SetBounds(Canvas::Rect(20, 60, 80, 80));
    label.Tags().AddByName("Pressure");
    // The entry covers 0..10 and so holds the value 7 sent below. It repeats the fill colour, so
    // the expected pixel is the same whether the colour comes from the table or the parameters.
    label.ColorTable().AddEntry(0, 10, 0x00A000, 0x00A000, 0);
    arrow->Tags().AddByName("Level");
    arrow->Tags().Item(0)->Value = 100;
    CoreRecords::TTagValueEntry pressure{};
    pressure.Id = kPressureId;
    pressure.Value = 7;
    // The entry carries the label's tag, not the arrow's. The arrow passes it on to the shown
    // label and reports the change by returning true.
    EXPECT_TRUE(arrow->TagValueChanged(pressure));
    EXPECT_EQ(label.Tags().Item(0)->Value, 7);
    EXPECT_EQ(label.GetText(), "7.00");
    TImage shown = Painted(*arrow);
    EXPECT_EQ(shown.At(32, 72), 0x00A000) << "the label at its place inside the arrow";
    EXPECT_EQ(shown.At(80, 60), kNeedle) << "100 %: pointing right";

    // Hidden label: no values reach it.
    arrow->Params().ShowLabel = 0;
    // A different value from before, so a label that still reads 7 proves the update was held back
    // while it is hidden.
    pressure.Value = 3;
    arrow->TagValueChanged(pressure);
    EXPECT_EQ(label.Tags().Item(0)->Value, 7);
}

// Compares widths 1 and 4 at three pixels just outside the head. They also lie clear of the shaft:
// a 4 pixel shaft stays near y = 60, well away from y = 56 and y = 64.
TEST_F(ArrowTest, HeadOutlineTakesTheNeedleWidth)
{
    // 0 %: the head's corners are (15, 63), (15, 57) and (11, 60); a pixel beyond its
    // corners is covered only by an outline wider than one pixel.
    for (const auto& [width, beyond] : {std::pair{1, kUnder}, std::pair{4, kNeedle}}) {
        // Names the width in a failure message, as both passes run the same checks.
        SCOPED_TRACE(width);
        auto arrow = Arrow();
        arrow->Params().NeedleWidth = width;
        TImage img = Painted(*arrow);
        EXPECT_EQ(img.At(14, 60), kNeedle) << "inside the head";
        EXPECT_EQ(img.At(14, 64), beyond);
        EXPECT_EQ(img.At(16, 56), beyond);
        EXPECT_EQ(img.At(10, 60), beyond);
    }
}

TEST_F(ArrowTest, EditorClicksInsideTheShownLabelMoveTheLabel)
{
    TElementCreateInfo design;
    design.Design = 1;
    // The constructor for a newly placed element sets the default parameters and lays out the
    // label from the size 100 x 80: left 100 / 4 = 25, top 80 / 2 - 10 = 30, right 3 * 25 = 75,
    // bottom 50.
    TArrowElement arrow(nullptr, design, Canvas::Rect(0, 0, 100, 80), {0, 0}, {100, 80});
    EXPECT_EQ(arrow.Label().Bounds(), Canvas::Rect(25, 30, 75, 50)) << "w div 4, h div 2 - 10 .. 3 (w div 4)";
    EXPECT_EQ(arrow.Bounds(), Canvas::Rect(0, 0, 100, 80));
    EXPECT_EQ(arrow.Params().Sweep, OArrow::sw180);
    EXPECT_EQ(arrow.Params().NeedleLength, 45);

    // A press inside the shown label (away from its grips) drags the label alone.
    arrow.Params().ShowLabel = 1;
    // The point (50, 40) is the middle of the label, far from its edges, so the drag moves it and
    // does not resize it.
    arrow.EditorMouseDown(Element::TMouseButton::mbLeft, 0, 50, 40);
    arrow.EditorMouseMove(0, 60, 45);
    arrow.EditorMouseUp(Element::TMouseButton::mbLeft, 0, 60, 45);
    // The exact new place is left open; the checks ask that the label moved, kept its 50 x 20 size
    // and left the arrow where it was.
    const Element::TRect moved = arrow.Label().Bounds();
    EXPECT_NE(moved, Canvas::Rect(25, 30, 75, 50));
    EXPECT_EQ(moved.Right - moved.Left, 50);
    EXPECT_EQ(moved.Bottom - moved.Top, 20);
    EXPECT_EQ(arrow.Bounds(), Canvas::Rect(0, 0, 100, 80));

    // Hidden: the same press drags the arrow.
    arrow.Params().ShowLabel = 0;
    arrow.EditorMouseDown(Element::TMouseButton::mbLeft, 0, 50, 60);
    arrow.EditorMouseMove(0, 55, 60);
    arrow.EditorMouseUp(Element::TMouseButton::mbLeft, 0, 55, 60);
    // The label's own rectangle keeps its numbers while the arrow is dragged.
    EXPECT_EQ(arrow.Label().Bounds(), moved);
    EXPECT_NE(arrow.Bounds(), Canvas::Rect(0, 0, 100, 80)) << "the arrow moved";
}

// The record is the common element part, then 36 bytes of parameters copied as they lie in memory,
// then the complete record of the label. Changing the layout of TArrowParams therefore changes the
// stored form.
TEST_F(ArrowTest, StreamCarriesTheWholeLabel)
{
    auto arrow = Arrow();
    arrow->Params().Sweep = OArrow::sw270;
    arrow->Params().ShowLabel = 1;
    arrow->Params().PivotDY = -7;
    arrow->Label().Params() = OText::DefaultParams();
    arrow->Label().Params().Postfix = " бар";
    arrow->Label().ColorTable().AddEntry(0, 1, 0x111111, 0x222222, 0);
    Stream::TMemoryStream common;
    // The qualified call writes just the base part, even though the object is an arrow. Its size
    // gives the offset at which the parameters start.
    arrow->TElement::SaveToStream(&common);
    Stream::TMemoryStream labelRecord;
    arrow->Label().SaveToStream(&labelRecord);
    Stream::TMemoryStream s;
    ASSERT_TRUE(arrow->SaveToStream(&s));
    // Stops the test on a wrong size, because the comparison below reads 36 bytes at that offset.
    ASSERT_EQ(s.Bytes().size(), common.Bytes().size() + 36 + labelRecord.Bytes().size());
    EXPECT_EQ(std::memcmp(s.Bytes().data() + common.Bytes().size(), &arrow->Params(), 36), 0);

    auto back = Reloaded(*arrow);
    EXPECT_EQ(back->Params().Sweep, OArrow::sw270);
    EXPECT_EQ(back->Params().PivotDY, -7);
    EXPECT_EQ(back->Label().Params().Postfix, " бар");
    EXPECT_EQ(back->ColorTable().Count, 1) << "the label's colour table is copied into the arrow";
    EXPECT_FALSE(back->UseGlobalTable());

    std::vector<uint8_t> cut = s.Bytes();
    // Dropping the last 300 bytes makes the load run out of data, which is reported by an
    // exception and not by returning false.
    cut.resize(cut.size() - 300);
    Stream::TMemoryStream d(cut);
    TArrowElement damaged(nullptr, TElementCreateInfo{});
    EXPECT_THROW(damaged.LoadFromStream(&d), Stream::EStreamError);
}

TEST_F(ArrowTest, DialogStartsFromTheArrowAndWritesBackOnlyOnAccept)
{
    auto arrow = Arrow();
    arrow->Tags().AddByName("Level");
    arrow->Label().Params() = OText::DefaultParams();
    const OArrow::TArrowParams before = arrow->Params();

    ScriptedUi::TScript ui;
    // The answers are queued before EditProperties opens the dialog. This one changes the length
    // and cancels, so the parameters must stay the same byte for byte.
    ui.Answer<ArrParam::TSetArrowParamsDlg>([&](ArrParam::TSetArrowParamsDlg& d) {
        d.LengthEdit->setValue(80);
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(arrow->EditProperties(nullptr));
    EXPECT_EQ(std::memcmp(&arrow->Params(), &before, sizeof before), 0);

    ui.Answer<ArrParam::TSetArrowParamsDlg>([&](ArrParam::TSetArrowParamsDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Свойства стрелочного прибора");
        EXPECT_EQ(d.Pages->tabText(0), "Общие");
        EXPECT_EQ(d.Pages->tabText(1), "Стрелка");
        EXPECT_EQ(d.Pages->tabText(2), "Переменная");
        EXPECT_TRUE(d.SweepButtons[OArrow::sw180]->isChecked());
        // The length is 45 again: the 80 typed into the cancelled dialog was not kept.
        EXPECT_EQ(d.LengthEdit->value(), 45);
        EXPECT_EQ(d.LengthEdit->minimum(), 10);
        EXPECT_EQ(d.WidthEdit->maximum(), 4);
        EXPECT_EQ(d.PivotXEdit->minimum(), -100);
        EXPECT_EQ(d.TagEdit->text(), "Level");
        EXPECT_FALSE(d.LabelButton->isEnabled());
        d.ShowLabelCheck->setChecked(true);
        EXPECT_TRUE(d.LabelButton->isEnabled());
        // Opens the label's dialog while this one is still open. The nested dialog takes the
        // answer queued below, and the remaining edits here run after it closes.
        QTest::mouseClick(d.LabelButton, Qt::LeftButton);
        d.SweepButtons[OArrow::sw90Right]->setChecked(true);
        d.WidthEdit->setValue(3);
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    // The label's dialog, opened from the arrow's.
    ui.Answer<TxtParam::TTextTableParamDlg>([&](TxtParam::TTextTableParamDlg& label) {
        EXPECT_FALSE(label.Pages->isTabVisible(6)) << "no tag binding for the embedded label";
        label.PostfixEdit->setText(" %");
        QTest::mouseClick(label.OkButton, Qt::LeftButton);
        return label.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(arrow->EditProperties(nullptr));
    // Starts from the earlier parameters and changes three fields, so the byte comparison also
    // catches a field that the dialog altered without being asked.
    OArrow::TArrowParams expected = before;
    expected.ShowLabel = 1;
    expected.Sweep = OArrow::sw90Right;
    expected.NeedleWidth = 3;
    EXPECT_EQ(std::memcmp(&arrow->Params(), &expected, sizeof expected), 0);
    EXPECT_EQ(arrow->Label().Params().Postfix, " %");
    EXPECT_EQ(arrow->Tags().Item(0)->Name, "Level");
}

TEST_F(ArrowTest, PanelCreatesArrowsFromTypeCodeTwelve)
{
    ElementClasses::TRegistry registry;
    // Stops here if registration fails, since looking up the type code would then prove nothing.
    ASSERT_TRUE(DisplayElements::Register(registry));
    EXPECT_NE(registry.Find(OArrow::kTypeCode), nullptr);
}

}  // namespace
