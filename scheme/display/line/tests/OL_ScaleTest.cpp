// The linear scale: label texts over the block's or the tag's range (4-byte running
// value, the project's separator, unit), label places for the seven locations, the
// background kinds, the stream form and the property dialog.
#include <gtest/gtest.h>

#include "scheme/display/DisplayElements.h"
#include "scheme/frame/elements/ElementClasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <climits>
#include <cstring>

#include "platform/format/Locale.h"
#include "scheme/display/line/OArrow.h"
#include "scheme/display/line/OL_Scale.h"
#include "scheme/display/line/OText.h"
#include "scheme/display/line/PL_Scale.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using Element::TPoint;
using OL_Scale::TLinearScale;

// Speed has a working range (0 to 1450) that differs from its full range (-1500 to 1500), so a
// test can tell from the labels which of the two was used.
constexpr const char* kScaleTags =
    "id;name;value;min;max;wmin;wmax;units\n"
    "10;Level;5;0;100;10;90;м\n"
    "11;Speed;0;-1500;1500;0;1450;об/мин\n";

// The decimal separator belongs to the whole process. The fixture sets a comma for the expected
// texts and gives the old one back afterwards, whatever the machine's own setting is.
class ScaleTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Project.Load(kScaleTags);
        // The old separator must be read before it is replaced; in the other order TearDown would
        // restore the comma.
        FSeparator = Locale::DecimalSeparator();
        Locale::SetDecimalSeparator(',');
    }
    void TearDown() override
    {
        Locale::SetDecimalSeparator(FSeparator);
        TElementFixture::TearDown();
    }

private:
    char FSeparator = ',';
};

TEST_F(ScaleTest, LabelTextsOverTheRange)
{
    using Texts = std::vector<std::string>;
    // Five parts give a step of 20 and one label more than there are parts, because both ends are
    // written.
    EXPECT_EQ(OL_Scale::LabelTexts(0, 100, 5, 1, false, ""), (Texts{"0,0", "20,0", "40,0", "60,0", "80,0", "100,0"}));
    EXPECT_EQ(OL_Scale::LabelTexts(0, 100, 5, 0, false, "%")[1], "20%");
    // The fifth argument drops the minus sign: -50, 0 and 50 become 50, 0 and 50.
    EXPECT_EQ(OL_Scale::LabelTexts(-50, 50, 2, 0, true, ""), (Texts{"50", "0", "50"}));
    EXPECT_EQ(OL_Scale::LabelTexts(0, 10, 0, 0, false, ""), (Texts{"0", "10"})) << "no parts count as one";
    EXPECT_TRUE(OL_Scale::LabelTexts(100, 0, 5, 0, false, "").empty()) << "high below low";
    EXPECT_TRUE(OL_Scale::LabelTexts(0, 100, -3, 0, false, "").empty());
    EXPECT_EQ(OL_Scale::LabelTexts(7, 7, 4, 0, false, ""), (Texts{"7"})) << "no span: the step becomes 1";
    // 0 to 1 in 10 parts: the 4-byte running value misses 1 itself.
    const Texts tenths = OL_Scale::LabelTexts(0, 1, 10, 1, false, "");
    ASSERT_EQ(tenths.size(), 10u);
    EXPECT_EQ(tenths.back(), "0,9");
    // A part count from a damaged file: the step no longer moves the value; the walk ends.
    EXPECT_EQ(OL_Scale::LabelTexts(0, 100, INT_MAX, 0, false, "").size(), size_t(OL_Scale::kMaxParts) + 1);
}

TEST_F(ScaleTest, LabelPlacesForEveryLocation)
{
    // Six labels 10 high in a 100 x 100 area: the gap is Round((100 - 60) / 5) = 8.
    const std::vector<int32_t> widths = {10, 12, 14, 16, 18, 20};
    struct TCase {
        uint8_t Location;
        int32_t Offset;
        std::vector<TPoint> At;
    };
    // In the vertical places one label and its gap take 10 + 8 = 18, so y falls from 90 to 0 with
    // the low value at the bottom. Location 0 aligns right (100 - 10 - 2 = 88), 1 aligns left, and
    // 2 centres and then adds the offset (45 + 1 = 46). In the horizontal places inner labels are
    // centred on multiples of 20, such as 20 - 12 / 2 = 14; locations 5 and 6 run from right to
    // left. An unknown location gives no places.
    const std::vector<TCase> cases = {
        {0, 2, {{88, 90}, {86, 72}, {84, 54}, {82, 36}, {80, 18}, {78, 0}}},
        {1, 3, {{3, 90}, {3, 72}, {3, 54}, {3, 36}, {3, 18}, {3, 0}}},
        {2, 1, {{46, 90}, {45, 72}, {44, 54}, {43, 36}, {42, 18}, {41, 0}}},
        // Horizontal: the gap is Round(100 / 5) = 20; the ends sit on the edges.
        {3, 4, {{0, 86}, {14, 86}, {33, 86}, {52, 86}, {71, 86}, {80, 86}}},
        {4, 4, {{0, 4}, {14, 4}, {33, 4}, {52, 4}, {71, 4}, {80, 4}}},
        {5, 0, {{90, 90}, {74, 90}, {53, 90}, {32, 90}, {11, 90}, {0, 90}}},
        {6, 0, {{90, 0}, {74, 0}, {53, 0}, {32, 0}, {11, 0}, {0, 0}}},
        {7, 0, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(OL_Scale::LayoutLabels(c.Location, 100, 100, 10, c.Offset, widths), c.At) << int(c.Location);
    // A single label has no gap to be shared out and sits at the low end: 100 - 30 = 70 across and
    // 90 down.
    EXPECT_EQ(OL_Scale::LayoutLabels(0, 100, 100, 10, 0, {30}), (std::vector<TPoint>{{70, 90}})) << "one label";
    EXPECT_TRUE(OL_Scale::LayoutLabels(0, 100, 100, 10, 0, {}).empty());
}

TEST_F(ScaleTest, RangeAndUnitFromTheBoundTag)
{
    TLinearScale scale(nullptr, TElementCreateInfo{});
    EXPECT_EQ(scale.Labels().size(), 6u);
    EXPECT_EQ(scale.Labels()[1], "20,0") << "a new scale hides its unit";
    // The block is edited directly here, so each round of changes is followed by Recalculate()
    // before the labels are read again.
    scale.Params().HideUnit = 0;
    scale.Params().Decimals = 0;
    scale.Params().Parts = 2;
    scale.Tags().AddByName("Speed");
    scale.Recalculate();
    // The tag replaces both the range and the unit of the block. The unit follows the number
    // without a space, and the minus sign is kept.
    EXPECT_EQ(scale.Labels(), (std::vector<std::string>{"-1500об/мин", "0об/мин", "1500об/мин"}));
    scale.Params().UseWorkingRange = 1;
    scale.Recalculate();
    EXPECT_EQ(scale.Labels().back(), "1450об/мин");
    // The old binding is removed first, so that the unknown name is the one the range is looked up
    // by. UseWorkingRange is still set and does no harm when there is no tag to take a range from.
    scale.Tags().FreeAll();
    scale.Tags().AddByName("Unknown");
    scale.Recalculate();
    EXPECT_EQ(scale.Labels().back(), "100%") << "an unknown tag leaves the block's range and unit";
}

TEST_F(ScaleTest, BackgroundKindsAndLabels)
{
    Bitmap::TBitmap background(80, 120);
    background.Canvas().Brush.Color = 0x606060;
    background.Canvas().FillRect(Canvas::Rect(0, 0, 80, 120));
    TElementCreateInfo info;
    // The scale gets a pointer to the bitmap, which is declared first and so outlives it.
    info.Background = &background;
    TLinearScale scale(nullptr, info);
    scale.SetBounds(Canvas::Rect(10, 10, 60, 110));
    scale.Font().Color = 0xFFFFFF;
    TImage navy(80, 120);
    scale.Draw(navy.Canvas, false);
    // 0x800000 is the base colour of a new scale, a dark blue. The next probe at x = 60 lies just
    // outside the exclusive right edge.
    EXPECT_EQ(navy.At(11, 11), 0x800000);
    EXPECT_EQ(navy.At(60, 50), kBackground);
    // Glyph shapes depend on the fonts of the machine, so the test merely counts white pixels in
    // the right part and asks for at least one.
    int ink = 0;
    for (int y = 10; y < 110; ++y)
        for (int x = 30; x < 60; ++x)
            ink += navy.At(x, y) == 0xFFFFFF;
    EXPECT_GT(ink, 0) << "right-aligned labels";

    scale.Params().Transparent = 1;
    TImage clear(80, 120);
    scale.Draw(clear.Canvas, false);
    // The pixel shows the bitmap's grey and not kBackground: a transparent scale copies its
    // background instead of leaving the target alone.
    EXPECT_EQ(clear.At(11, 11), 0x606060);

    scale.Params().Transparent = 0;
    scale.Params().Gradient = 1;
    scale.Params().GradientStyle = 0;  // top to bottom
    scale.Params().SecondColor = 0x0000FF;
    TImage gradient(80, 120);
    scale.Draw(gradient.Canvas, false);
    // Rows 10 and 109 are the first and the last inside the bounds, where the gradient should have
    // reached its pure colours. Either order of the two is accepted.
    const Canvas::TColor top = gradient.At(11, 10), bottom = gradient.At(11, 109);
    EXPECT_NE(top, bottom);
    EXPECT_TRUE((top == 0x800000 && bottom == 0x0000FF) || (top == 0x0000FF && bottom == 0x800000));
}

TEST_F(ScaleTest, StreamFormAndDamagedBlocks)
{
    TLinearScale scale(nullptr, TElementCreateInfo{});
    scale.Params().Location = 4;
    scale.Params().Offset = -3;
    OL_Scale::SetUnitText(scale.Params(), "бар");
    scale.Font().Name = "Arial";
    Stream::TMemoryStream common;
    scale.TElement::SaveToStream(&common);
    Stream::TMemoryStream s;
    ASSERT_TRUE(scale.SaveToStream(&s));
    // The block starts where the common record ends, so the offsets 8 and 32 below count from
    // here.
    const size_t at = common.Bytes().size();
    // Three Cyrillic letters count as three bytes, one each; in UTF-8 they would take six.
    EXPECT_EQ(s.Bytes()[at + 8], 3) << "the unit's length";
    EXPECT_EQ(s.Bytes()[at + 32], 4);
    s.SetPosition(0);
    TLinearScale back(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(back.LoadFromStream(&s));
    EXPECT_EQ(OL_Scale::UnitText(back.Params()), "бар");
    EXPECT_EQ(back.Params().Offset, -3);
    EXPECT_EQ(back.Font().Name, "Arial");
    EXPECT_EQ(back.Labels().size(), 6u);

    std::vector<uint8_t> cut = s.Bytes();
    // 40 bytes past the common record are too few for the rest of the scale, and loading has to
    // throw.
    cut.resize(at + 40);
    Stream::TMemoryStream d(cut);
    TLinearScale damaged(nullptr, TElementCreateInfo{});
    EXPECT_THROW(damaged.LoadFromStream(&d), Stream::EStreamError);
}

TEST_F(ScaleTest, DialogStartsFromTheScaleAndWritesBackOnlyOnYes)
{
    TLinearScale scale(nullptr, TElementCreateInfo{});
    // The dialogs are judged against this copy: unchanged after the cancel, and different in four
    // fields after the accept.
    const OL_Scale::TLinearScaleParams before = scale.Params();
    ScriptedUi::TScript ui;
    ui.Answer<PL_Scale::TLinearScaleDialog>([&](PL_Scale::TLinearScaleDialog& d) {
        d.PartsEdit->setValue(9);
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(scale.EditProperties(nullptr));
    EXPECT_EQ(std::memcmp(&scale.Params(), &before, sizeof before), 0);

    ui.Answer<PL_Scale::TLinearScaleDialog>([&](PL_Scale::TLinearScaleDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Свойства линейной шкалы...");
        QStringList tabs;
        for (int i = 0; i < d.Pages->count(); ++i)
            tabs << d.Pages->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"Данные", "Расположение", "Фон", "Шрифт", "Переменная"}));
        EXPECT_EQ(d.OkButton->text(), "Да");
        EXPECT_EQ(d.CancelButton->text(), "Отмена");
        EXPECT_EQ(d.TagButton->text(), "Выбрать...");
        EXPECT_EQ(d.MaximumEdit->value(), 100);
        EXPECT_EQ(d.UnitBox->currentText(), "%");
        EXPECT_EQ(d.PartsEdit->value(), 5);
        EXPECT_EQ(d.PartsEdit->maximum(), 10000);
        EXPECT_EQ(d.DecimalsEdit->maximum(), 8);
        EXPECT_TRUE(d.HideUnitCheck->isChecked());
        EXPECT_TRUE(d.LocationButtons[0]->isChecked());
        EXPECT_EQ(d.BaseColorButton->Color(), 0x800000);
        d.PartsEdit->setValue(4);
        d.UnitBox->setEditText("кПа");
        d.HideUnitCheck->setChecked(false);
        d.LocationButtons[3]->setChecked(true);
        d.TagEdit->setText("Level");
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(scale.EditProperties(nullptr));
    OL_Scale::TLinearScaleParams expected = before;
    expected.Parts = 4;
    expected.HideUnit = 0;
    expected.Location = 3;
    // The block keeps the unit typed in the dialog even though the labels below show the tag's own
    // unit, so it is there again once the tag is gone.
    OL_Scale::SetUnitText(expected, "кПа");
    EXPECT_EQ(std::memcmp(&scale.Params(), &expected, sizeof expected), 0);
    ASSERT_EQ(scale.Tags().GetCount(), 1);
    // Four parts over the range 0 to 100 of Level give steps of 25. EditProperties has refreshed
    // the labels itself; no call to Recalculate() is needed here.
    EXPECT_EQ(scale.Labels(), (std::vector<std::string>{"0,0м", "25,0м", "50,0м", "75,0м", "100,0м"}))
        << "recomputed from the tag's range and unit";
}

TEST_F(ScaleTest, PanelCreatesScalesFromTypeCodeTwentyThree)
{
    ElementClasses::TRegistry registry;
    ASSERT_TRUE(DisplayElements::Register(registry));
    EXPECT_NE(registry.Find(OL_Scale::kTypeCode), nullptr);
}

}  // namespace

namespace {

// Bounds from a damaged file: the elements that compose on a bitmap of their own size
// draw nothing instead of asking for one of 2^31 pixels a side.
TEST_F(ScaleTest, HugeBoundsFromAFileDrawNothing)
{
    Bitmap::TBitmap background(40, 40);
    TElementCreateInfo info;
    info.Background = &background;
    std::vector<std::unique_ptr<Element::TElement>> elements;
    elements.push_back(std::make_unique<TLinearScale>(nullptr, info));
    elements.push_back(std::make_unique<OText::TTextLabel>(nullptr, info));
    elements.push_back(std::make_unique<OArrow::TArrowElement>(nullptr, info));
    for (auto& e : elements) {
        // The width, INT32_MAX + 5, does not even fit into 32 bits. The probed pixel (20, 20) lies
        // within these bounds and would change if the element had painted itself.
        e->SetBounds(Canvas::Rect(-5, -5, INT32_MAX, 30));
        TImage img(40, 40);
        e->Draw(img.Canvas, false);
        EXPECT_EQ(img.At(20, 20), kBackground);
    }
}

}  // namespace
