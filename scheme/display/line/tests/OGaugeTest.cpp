// The simple gauge: its block and stream form, the share of the bar for each data format
// and range, the fill rectangles of the four directions, colours from the own table or
// the block, border lines, and the property dialog.
#include <gtest/gtest.h>

#include "core/HostUi.h"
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

#include "core/VLApi.h"
#include "scheme/display/line/GaugeDlg.h"
#include "scheme/display/line/OGauge.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/ByteBuilder.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using OGauge::TSimpleGauge;

// Colours keep red in the low byte. The pixel checks work because these two values differ from
// each other and from kBackground, which the image shows wherever nothing was painted.
constexpr Canvas::TColor kFill = 0x0000C0;
constexpr Canvas::TColor kFree = 0xE0E0E0;

// Level 0..100, Wide 0..200, Upside with its high limit below the low one.
constexpr const char* kGaugeTags =
    "id;name;value;min;max\n"
    "10;Level;5;0;100\n"
    "11;Wide;0;0;200\n"
    "12;Upside;0;50;10\n";

// Project is filled before each test, so tags can be resolved by name. Most tests take a gauge
// from Gauge(), change its block and draw it into a small image. Reloaded() is for what a gauge
// picks up while loading, such as the range of its tag.
class GaugeTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Project.Load(kGaugeTags);
    }
    void TearDown() override { TElementFixture::TearDown(); }
    // A run-time gauge over (10, 10, 30, 50) in known colours, decoding off.
    std::unique_ptr<TSimpleGauge> Gauge(TElementCreateInfo info = {})
    {
        auto gauge = std::make_unique<TSimpleGauge>(nullptr, info);
        // A gauge built with design off starts with a zeroed block, so the defaults are put in by
        // hand. Without this step DefaultValue would be 0 instead of 50 and an untagged gauge
        // would paint an empty bar.
        gauge->Params() = OGauge::DefaultParams();
        gauge->Params().FillColor = kFill;
        gauge->Params().FreeColor = kFree;
        // For a gauge this flag means that decoding is off: the colours come from the block even
        // when the own table has a matching row. Tests that want the table set it back to false.
        gauge->SetUseGlobalTable(true);
        // The right and bottom edges are exclusive, so the painted pixels are x 10 to 29 and y 10
        // to 49. At 40 rows, one row stands for 2.5 percent.
        gauge->SetBounds(Canvas::Rect(10, 10, 30, 50));
        return gauge;
    }
    // Binds the tag the way a scheme file does: saved and loaded back at run time.
    std::unique_ptr<TSimpleGauge> Reloaded(TSimpleGauge& gauge)
    {
        Stream::TMemoryStream s;
        // EXPECT is used here because the fatal ASSERT macros can stand only in functions that
        // return void.
        EXPECT_TRUE(gauge.SaveToStream(&s));
        // Saving leaves the position at the end of the data; without the rewind the load would
        // find nothing to read.
        s.SetPosition(0);
        // The second gauge is a run-time one, and its Low() and High() hold the tag's range as
        // soon as the load is done. A gauge that merely had AddByName called on it has not gone
        // through that step.
        auto back = std::make_unique<TSimpleGauge>(nullptr, TElementCreateInfo{});
        EXPECT_TRUE(back->LoadFromStream(&s));
        back->SetBounds(gauge.Bounds());
        return back;
    }
};

TEST_F(GaugeTest, DesignerDefaultsAndTheBlockAfterTheCommonRecord)
{
    TSimpleGauge loaded(nullptr, TElementCreateInfo{});
    const OGauge::TGaugeParams zero{};
    // The comparison is byte by byte, so padding inside the block has to be zero as well.
    EXPECT_EQ(std::memcmp(&loaded.Params(), &zero, sizeof zero), 0) << "the loader leaves the block zero";

    TElementCreateInfo design;
    design.Design = 1;
    // With the design flag set the same class fills its block with defaults: value 50, red on
    // white, growing from the bottom, range 0 to 100.
    TSimpleGauge gauge(nullptr, design, Canvas::Rect(0, 0, 20, 40), {0, 0}, {20, 40});
    EXPECT_EQ(gauge.Params().DefaultValue, 50);
    EXPECT_EQ(gauge.Params().FillColor, 0x0000FF);
    EXPECT_EQ(gauge.Params().FreeColor, 0xFFFFFF);
    EXPECT_EQ(gauge.Params().Direction, OGauge::gdBottomUp);
    EXPECT_EQ(gauge.Low(), 0);
    EXPECT_EQ(gauge.High(), 100);

    // The values differ from the defaults so that a swapped or skipped field shows up in the byte
    // comparison below. The direction is the 3 in the expected bytes.
    gauge.Params().Direction = OGauge::gdRightToLeft;
    gauge.Params().Border = 1;
    gauge.Params().TopLine = 1;
    gauge.Params().DataFormat = OGauge::dfPercent;
    Stream::TMemoryStream common;
    // The qualified call bypasses the override and writes just the common record. The expected
    // bytes can then start with it without this test knowing its layout.
    gauge.TElement::SaveToStream(&common);
    Stream::TMemoryStream s;
    ASSERT_TRUE(gauge.SaveToStream(&s));
    TBytes expected;
    // The block takes 20 bytes: three 4-byte integers (default value, fill colour, free colour)
    // and eight single bytes. The three ones among those bytes are the border, the top line and
    // the percentage format.
    expected.Append(common.Bytes()).I32(50).I32(0x0000FF).I32(0xFFFFFF).U8(3).U8(1).U8(0).U8(0).U8(1).U8(0).U8(1).U8(0);
    EXPECT_EQ(s.Bytes(), expected.Get());
    EXPECT_FALSE(gauge.SaveToStream(nullptr));

    std::vector<uint8_t> cut = expected.Get();
    // One byte less leaves 19 of the 20 bytes, and a partly read block must end in an exception
    // rather than in a gauge with half its settings.
    cut.resize(cut.size() - 1);
    Stream::TMemoryStream shortStream(cut);
    TSimpleGauge damaged(nullptr, TElementCreateInfo{});
    EXPECT_THROW(damaged.LoadFromStream(&shortStream), Stream::EStreamError);
}

TEST_F(GaugeTest, ShareOfTheBarForEachFormatAndRange)
{
    struct TCase {
        float Value;
        uint8_t Format;
        float Low, High;
        double Percent;
    };
    // In the percentage format the value is the share itself and the range is ignored, so 37.5
    // stays 37.5 over 500 to 900. In the absolute format the share is the distance from low over
    // the span: -20 over -50 to 50 gives 30 / 100, or 30 percent. Results above 100 are cut to
    // 100, and a value that is not a number counts as 0.
    const std::vector<TCase> cases = {
        {150, OGauge::dfPercent, 0, 100, 100},
        {-5, OGauge::dfPercent, 0, 100, 0},
        {37.5f, OGauge::dfPercent, 500, 900, 37.5},
        {50, OGauge::dfAbsolute, 0, 200, 25},
        {-50, OGauge::dfAbsolute, 0, 200, 25},  // below low: by its distance from low
        {300, OGauge::dfAbsolute, 0, 200, 100},
        {-20, OGauge::dfAbsolute, -50, 50, 30},
        {7, OGauge::dfAbsolute, 10, 10, 0},  // no span: empty
        {std::nanf(""), OGauge::dfPercent, 0, 100, 0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(OGauge::Percent(c.Value, c.Format, c.Low, c.High), c.Percent)
            << c.Value << " format " << int(c.Format) << " range " << c.Low << ".." << c.High;
}

TEST_F(GaugeTest, FillRectanglesOfTheFourDirections)
{
    // Bounds (10, 10, 30, 50): 40 high, 20 wide; 30 % is 12 rows or 6 columns, and
    // 12.5 % of 20 (2.5) rounds to the even 2.
    struct TCase {
        uint8_t Direction;
        double Percent;
        Element::TRect Fill, Free;
    };
    // The filled part is measured from the side the bar grows from. At 30 percent bottom-up the
    // border lies at 50 - 12 = 38, and right-to-left at 30 - 6 = 24. In each row the two
    // rectangles share that border and together cover the bounds; at 0 percent the filled one has
    // no height.
    const std::vector<TCase> cases = {
        {OGauge::gdBottomUp, 30, Canvas::Rect(10, 38, 30, 50), Canvas::Rect(10, 10, 30, 38)},
        {OGauge::gdTopDown, 30, Canvas::Rect(10, 10, 30, 22), Canvas::Rect(10, 22, 30, 50)},
        {OGauge::gdLeftToRight, 30, Canvas::Rect(10, 10, 16, 50), Canvas::Rect(16, 10, 30, 50)},
        {OGauge::gdRightToLeft, 30, Canvas::Rect(24, 10, 30, 50), Canvas::Rect(10, 10, 24, 50)},
        {OGauge::gdLeftToRight, 12.5, Canvas::Rect(10, 10, 12, 50), Canvas::Rect(12, 10, 30, 50)},
        {OGauge::gdBottomUp, 0, Canvas::Rect(10, 50, 30, 50), Canvas::Rect(10, 10, 30, 50)},
    };
    for (const TCase& c : cases) {
        Element::TRect fill, free;
        // The last two arguments are results: SplitRect writes the filled part to the first and
        // the rest to the second.
        OGauge::SplitRect(Canvas::Rect(10, 10, 30, 50), c.Direction, c.Percent, fill, free);
        EXPECT_EQ(fill, c.Fill) << int(c.Direction) << " " << c.Percent;
        EXPECT_EQ(free, c.Free) << int(c.Direction) << " " << c.Percent;
    }

    // Painted: no tag, default 50 %, bottom-up fills the lower 20 rows.
    TImage img(40, 60);
    auto gauge = Gauge();
    gauge->Draw(img.Canvas, false);
    // The probes sit on both sides of each edge: row 30 is the first filled one, row 29 the last
    // free one, (29, 49) the last pixel inside. Column 30 and row 50 are already outside.
    EXPECT_EQ(img.At(10, 30), kFill);
    EXPECT_EQ(img.At(29, 49), kFill);
    EXPECT_EQ(img.At(10, 29), kFree);
    EXPECT_EQ(img.At(10, 10), kFree);
    EXPECT_EQ(img.At(30, 40), kBackground);
    EXPECT_EQ(img.At(20, 50), kBackground);
}

TEST_F(GaugeTest, RangeComesFromTheBoundTag)
{
    struct TCase {
        const char* Tag;
        float Value;
        int FilledRows;  // of 40
        float Low, High;
    };
    // Level at 25 of 100 and Wide at 50 of 200 both fill a quarter, 10 rows, which shows that the
    // range is taken from the tag. An unknown tag falls back to 0 to 100, so 75 fills 30 rows.
    const std::vector<TCase> cases = {
        {"Level", 25, 10, 0, 100},
        {"Wide", 50, 10, 0, 200},
        {"Upside", 40, 0, 50, 50},  // high below low collapses: always empty
        {"Unknown", 75, 30, 0, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tag);
        auto gauge = Gauge();
        gauge->Tags().AddByName(c.Tag);
        auto back = Reloaded(*gauge);
        EXPECT_EQ(back->Low(), c.Low);
        EXPECT_EQ(back->High(), c.High);
        // The value is written after the reload, straight into the tag item, so the project's own
        // value plays no part in the row count.
        back->Tags().Item(0)->Value = c.Value;
        back->Params().FillColor = kFill;
        back->Params().FreeColor = kFree;
        TImage img(40, 60);
        back->Draw(img.Canvas, false);
        int rows = 0;
        for (int y = 10; y < 50; ++y)
            rows += img.At(20, y) == kFill;
        EXPECT_EQ(rows, c.FilledRows);
    }

    // In design mode the range is fetched by name before every draw.
    TElementCreateInfo design;
    design.Design = 1;
    auto gauge = Gauge(design);
    gauge->Tags().AddByName("Wide");
    gauge->Tags().Item(0)->Value = 100;
    TImage img(40, 60);
    gauge->Draw(img.Canvas, false);
    // The draw has to come before this check, because it is what fetches the range in design mode.
    // 100 of 200 is half, so the border lies at row 30.
    EXPECT_EQ(gauge->High(), 200);
    EXPECT_EQ(img.At(20, 30), kFill);
    EXPECT_EQ(img.At(20, 29), kFree);
}

TEST_F(GaugeTest, ColoursFollowTheOwnTableUnlessDecodingIsOff)
{
    auto gauge = Gauge();
    gauge->Tags().AddByName("Level");
    gauge->ColorTable().AddEntry(0, 50, 0x00FF00, 0x000080, 0);
    // Colors() hands back its two results through references; the pair lets one comparison cover
    // both.
    auto colours = [&](float v) {
        int32_t fill = 0, free = 0;
        gauge->Colors(v, fill, free);
        return std::make_pair(fill, free);
    };
    EXPECT_EQ(colours(20), std::make_pair(kFill, kFree)) << "no decoding: the block's colours";
    gauge->SetUseGlobalTable(false);
    // 20 lies in the row from 0 to 50, whose first colour goes to the fill and whose second goes
    // to the free part. 70 lies outside it, so the block's colours come back.
    EXPECT_EQ(colours(20), std::make_pair(0x00FF00, 0x000080));
    EXPECT_EQ(colours(70), std::make_pair(kFill, kFree)) << "no matching row";

    // Without a tag the default value is decoded only in the percentage format.
    auto untagged = Gauge();
    untagged->SetUseGlobalTable(false);
    untagged->ColorTable().AddEntry(0, 100, 0x00FF00, 0x000080, 0);
    TImage img(40, 60);
    untagged->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(20, 45), kFill);
    untagged->Params().DataFormat = OGauge::dfPercent;
    // The second draw goes over the first without clearing, since the two parts cover the whole
    // bounds. The default value 50 now matches the row from 0 to 100.
    untagged->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(20, 45), 0x00FF00);
    EXPECT_EQ(img.At(20, 15), 0x000080);
}

TEST_F(GaugeTest, BorderLinesAndSuspension)
{
    struct TCase {
        const char* Name;
        uint8_t Border, Left, Right, Top, Bottom;
        std::vector<std::pair<int, int>> Black, NotBlack;
    };
    // The right and lower lines run at x = 30 and y = 50, just outside the area the bar fills.
    // Lines stop short of their last point: the left one is black at (10, 11) but not at (10, 10),
    // the lower one at (10, 50) but not at (30, 50). With Border at 0 the four line flags have no
    // effect.
    const std::vector<TCase> cases = {
        {"border off", 0, 1, 1, 1, 1, {}, {{10, 20}, {30, 20}, {20, 10}, {20, 50}}},
        {"on, no lines", 1, 0, 0, 0, 0, {}, {{10, 20}, {30, 20}, {20, 10}, {20, 50}}},
        {"left and lower", 1, 1, 0, 0, 1, {{10, 20}, {10, 11}, {20, 50}, {10, 50}}, {{10, 10}, {30, 50}, {30, 20}}},
        {"right and upper", 1, 0, 1, 1, 0, {{30, 20}, {30, 11}, {20, 10}, {10, 10}}, {{30, 10}, {10, 20}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto gauge = Gauge();
        gauge->Params().Border = c.Border;
        gauge->Params().LeftLine = c.Left;
        gauge->Params().RightLine = c.Right;
        gauge->Params().TopLine = c.Top;
        gauge->Params().BottomLine = c.Bottom;
        TImage img(40, 60);
        gauge->Draw(img.Canvas, false);
        for (auto [x, y] : c.Black)
            EXPECT_EQ(img.At(x, y), Canvas::clBlack) << x << ", " << y;
        for (auto [x, y] : c.NotBlack)
            EXPECT_NE(img.At(x, y), Canvas::clBlack) << x << ", " << y;
    }

    auto gauge = Gauge();
    ASSERT_TRUE(gauge->SetSuspended(true));
    TImage img(40, 60);
    gauge->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(20, 45), kBackground);
    bool opened = false;
    ScriptedUi::TScript ui;
    // The handler would answer whatever dialog appears and leave a trace in the flag. It proves
    // that the false below comes without a dialog having been opened.
    ui.AnswerEvery([&](QDialog&) { return opened = true; });
    EXPECT_FALSE(gauge->EditProperties(nullptr));
    EXPECT_FALSE(opened);
}

TEST_F(GaugeTest, DialogStartsFromTheGaugeAndWritesBackOnlyOnAccept)
{
    auto gauge = Gauge();
    gauge->Params().Direction = OGauge::gdLeftToRight;
    gauge->Params().DataFormat = OGauge::dfPercent;
    gauge->Params().Border = 1;
    gauge->Params().RightLine = 1;
    gauge->Tags().AddByName("Level");
    gauge->ColorTable().AddEntry(0, 1, 0x111111, 0x222222, 0);
    // This copy is the reference for both dialogs below: after a cancel the block must equal it,
    // and after an accept it may differ in the edited fields alone.
    const OGauge::TGaugeParams before = gauge->Params();

    // Cancel changes nothing.
    ScriptedUi::TScript ui;
    // The answer is registered before EditProperties because that call does not return until the
    // dialog is closed; the handler then runs inside it.
    ui.Answer<GaugeDlg::TGaugeParamDialog>([&](GaugeDlg::TGaugeParamDialog& d) {
        d.DefaultValueEdit->setValue(10);
        d.TagEdit->setText("");
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(gauge->EditProperties(nullptr));
    EXPECT_EQ(std::memcmp(&gauge->Params(), &before, sizeof before), 0);
    EXPECT_EQ(gauge->Tags().GetCount(), 1);

    ui.Answer<GaugeDlg::TGaugeParamDialog>([&](GaugeDlg::TGaugeParamDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Параметры гистограммы");
        EXPECT_EQ(d.Pages->count(), 3);
        EXPECT_EQ(d.Pages->tabText(0), "Общие");
        EXPECT_EQ(d.Pages->tabText(1), "Формат данных");
        EXPECT_EQ(d.Pages->tabText(2), "Переменная");
        EXPECT_EQ(d.OkButton->text(), "Принять");
        EXPECT_EQ(d.CancelButton->text(), "Отменить");
        // Controls start from the gauge.
        EXPECT_EQ(d.DefaultValueEdit->value(), 50);
        EXPECT_EQ(d.DefaultValueEdit->maximum(), 100);
        // The button's index is the direction's code in the block: 1 is top-down, 2 is
        // left-to-right.
        EXPECT_TRUE(d.DirectionButtons[2]->isChecked());
        EXPECT_TRUE(d.FormatButtons[1]->isChecked());
        // This box and the no-decoding box say the opposite of what the gauge stores or offers:
        // Border = 1 leaves this one clear, and a checked no-decoding box disables the table
        // button.
        EXPECT_FALSE(d.NoBorderCheck->isChecked());
        EXPECT_TRUE(d.LineChecks[1]->isChecked());
        EXPECT_TRUE(d.LineChecks[0]->isEnabled());
        EXPECT_TRUE(d.NoDecodingCheck->isChecked());
        EXPECT_FALSE(d.DecoderButton->isEnabled());
        EXPECT_EQ(d.FillColorButton->Color(), kFill);
        EXPECT_EQ(d.TagEdit->text(), "Level");
        EXPECT_EQ(d.Table.Count, 1);
        // Changes: direction, no decoding off, the tag through the picker.
        d.DirectionButtons[1]->setChecked(true);
        d.NoDecodingCheck->setChecked(false);
        EXPECT_TRUE(d.DecoderButton->isEnabled());
        d.NoBorderCheck->setChecked(true);
        EXPECT_FALSE(d.LineChecks[0]->isEnabled());
        d.FreeColorButton->SetColor(0x00AA00);
        // The pick has to be queued before the click, since the click opens the picker and takes
        // its answer at once.
        ui.QueuePick(HostUi::TPick::Tags, std::string("Wide"));
        QTest::mouseClick(d.TagButton, Qt::LeftButton);
        EXPECT_EQ(d.TagEdit->text(), "Wide");
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(gauge->EditProperties(nullptr));
    // RightLine stays 1 in the expected block although the border is now off, so switching the
    // border on again brings the old choice of lines back.
    OGauge::TGaugeParams expected = before;
    expected.Direction = OGauge::gdTopDown;
    expected.Border = 0;
    expected.FreeColor = 0x00AA00;
    EXPECT_EQ(std::memcmp(&gauge->Params(), &expected, sizeof expected), 0)
        << "only the changed fields differ; the line flags stay as they were";
    EXPECT_FALSE(gauge->NoDecoding());
    ASSERT_EQ(gauge->Tags().GetCount(), 1);
    EXPECT_EQ(gauge->Tags().Item(0)->Name, "Wide");
    EXPECT_EQ(gauge->ColorTable().Count, 1);

    // An empty name unbinds the tag.
    ui.Answer<GaugeDlg::TGaugeParamDialog>([&](GaugeDlg::TGaugeParamDialog& d) {
        // A name made of spaces counts as empty. The dialog is still accepted, so EditProperties
        // returns true while the tag is removed.
        d.TagEdit->setText("   ");
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(gauge->EditProperties(nullptr));
    EXPECT_EQ(gauge->Tags().GetCount(), 0);
}

TEST_F(GaugeTest, PanelCreatesGaugesFromTypeCodeEleven)
{
    // A registry of its own keeps this test from changing the process-wide one.
    ElementClasses::TRegistry registry;
    ASSERT_TRUE(DisplayElements::Register(registry));
    EXPECT_NE(registry.Find(OGauge::kTypeCode), nullptr);
}

}  // namespace
