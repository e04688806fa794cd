// The rotating bitmap: the angle for a value (range, clamping, distance below the low
// end, an empty range), the rounded rotation, drawing at 0, 90 and 45 degrees about the
// pivot, the glyph frames and fills the value chooses, the property set's ini form and
// the dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "platform/data/IniText.h"
#include "scheme/display/picture/OBitmapRotate.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/GoldenImage.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using OBitmapRotate::TBitmapRotate;

constexpr Canvas::TColor kFill = 0xE0E0E0;
constexpr Canvas::TColor kHand = 0x0000C0;
constexpr Canvas::TColor kKey = 0xFF00FF;

TEST(RotatingBitmapAngle, FractionOfTheRange)
{
    struct TCase {
        float Value, Low, High;
        double Degrees;
    };
    const TCase cases[] = {
        {50, 0, 100, 90},   {150, 0, 100, 180}, {-50, 0, 100, 90},          {0, 0, 100, 0},
        {100, 100, 100, 0}, {25, 0, 50, 90},    {std::nanf(""), 0, 100, 0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(OBitmapRotate::AngleDegrees(c.Value, c.Low, c.High, 0, 180), c.Degrees) << c.Value;
    EXPECT_DOUBLE_EQ(OBitmapRotate::AngleDegrees(50, 0, 100, 30, -90), -30);
    EXPECT_DOUBLE_EQ(OBitmapRotate::AngleRadians(90), 1.57);
    const Frames::TXForm x = OBitmapRotate::RotationAbout(OBitmapRotate::AngleRadians(45), 10, 20);
    EXPECT_DOUBLE_EQ(x.eM11, 0.71);
    EXPECT_DOUBLE_EQ(x.eM12, 0.71);
    EXPECT_DOUBLE_EQ(x.eM21, -0.71);
    EXPECT_DOUBLE_EQ(x.eM22, 0.71);
    EXPECT_EQ(x.eDx, 10);
    EXPECT_EQ(x.eDy, 20);
}

class RotatingBitmapTest : public TElementFixture {
protected:
    void TearDown() override
    {
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // A 41 x 41 element at (0, 0) on Level (0..100): a hand 20 x 3 (red on magenta, its
    // middle row) with its pivot at its left end, standing at the element's centre; the
    // angle runs 0..180.
    std::unique_ptr<TBitmapRotate> Wheel()
    {
        auto wheel = std::make_unique<TBitmapRotate>(nullptr, Element::TElementCreateInfo{});
        wheel->SetBounds(Canvas::Rect(0, 0, 41, 41));
        auto& p = wheel->Props();
        p.Color = p.ExtColor = kFill;
        Bitmap::TBitmap hand(20, 3);
        hand.Canvas().Brush.Color = kKey;
        hand.Canvas().FillRect(Canvas::Rect(0, 0, 20, 3));
        hand.Canvas().Brush.Color = kHand;
        hand.Canvas().FillRect(Canvas::Rect(0, 1, 20, 2));
        p.RotateImage.Assign(hand);
        p.CenterX = 0;
        p.CenterY = 1;
        p.AxisCenterX = 20;
        p.AxisCenterY = 20;
        wheel->Tags().AddByName("Level");
        wheel->SetRange("Level");
        return wheel;
    }
    TImage Painted(TBitmapRotate& wheel, float value)
    {
        wheel.Tags().Item(0)->Value = value;
        wheel.ApplyValue(value);
        TImage img(50, 50);
        wheel.Draw(img.Canvas, false);
        return img;
    }
};

TEST_F(RotatingBitmapTest, TurnsAboutThePivotAt0And90And45Degrees)
{
    auto wheel = Wheel();
    // 0 degrees: the hand runs right from the axis.
    TImage img = Painted(*wheel, 0);
    EXPECT_EQ(img.At(20, 20), kHand);
    EXPECT_EQ(img.At(39, 20), kHand);
    EXPECT_EQ(img.At(20, 21), kFill) << "the see-through rows";
    EXPECT_EQ(img.At(19, 20), kFill);
    // 50 of 0..100: 90 degrees, clockwise on the screen: the hand runs down.
    const TImage down = Painted(*wheel, 50);
    // The hand's row, world y 0..1 below the pivot, turns to x 19..20 left of the axis.
    EXPECT_EQ(down.At(19, 39), kHand);
    EXPECT_EQ(down.At(19, 25), kHand);
    EXPECT_EQ(down.At(20, 30), kFill);
    EXPECT_EQ(down.At(30, 20), kFill);
    // 25: 45 degrees down-right.
    const TImage half = Painted(*wheel, 25);
    EXPECT_EQ(half.At(30, 30), kHand);
    EXPECT_EQ(half.At(30, 20), kFill);
    EXPECT_EQ(half.At(20, 30), kFill);
    EXPECT_TRUE(GoldenImage::Matches(half.Image, TestPaths::Source("/scheme/display/tests/golden/rotate_45.png")));
    // The background is the element's size plus one pixel, the erase covers it.
    EXPECT_EQ(half.At(41, 41), kFill);
    EXPECT_EQ(half.At(42, 42), kBackground);
    wheel->AdjustEraseRect();
    EXPECT_EQ(wheel->Bounds(), Canvas::Rect(0, 0, 42, 42));
}

TEST_F(RotatingBitmapTest, GlyphFramesAndFillsFollowTheValue)
{
    auto wheel = Wheel();
    auto& p = wheel->Props();
    p.RotateImage = Bitmap::TBitmap();
    // A strip 100 wide of 4 states: frames of 25 pixels, frame i in blue 0x10 * (i + 1).
    auto strip = std::make_unique<Bitmap::TBitmap>(100, 10);
    for (int i = 0; i < 4; ++i) {
        strip->Canvas().Brush.Color = 0x10 * (i + 1);
        strip->Canvas().FillRect(Canvas::Rect(i * 25, 0, i * 25 + 25, 10));
    }
    p.BackgroundImage = std::move(strip);
    p.StateCounter = 4;
    p.GliphHJustify = 1;  // left
    p.GliphVJustify = 0;  // top
    p.StateTable.AddEntry(0, 10, 2, 3, 0);
    p.StateTable.AddEntry(11, 20, 7, 0, 0);
    p.StateTable.AddEntry(21, 30, 1, 3, Element::dkBlinking);
    p.FillTable.AddEntry(0, 10, 0x00FF00, 0x00FF00, 9);  // fill kind 9: gradient type 4
    p.FillTable.AddEntry(21, 30, 0x0000FF, 0xFF0000, 3);
    wheel->RebuildFrames();
    ASSERT_EQ(wheel->Frames().size(), 4u);
    EXPECT_EQ(wheel->Frames()[0].Width(), 25);

    const TImage five = Painted(*wheel, 5);
    EXPECT_EQ(five.At(3, 3), 0x30) << "state 2";
    EXPECT_NE(five.At(30, 30), kFill) << "a gradient fill";
    const TImage fifteen = Painted(*wheel, 15);
    EXPECT_EQ(fifteen.At(3, 3), 0x10) << "base index 7 is past the strip: frame 0";
    EXPECT_EQ(fifteen.At(30, 30), kFill) << "no fill entry: the default fill";
    // Blinking: frames 1 and 3 and the two fill colours alternate with the phase.
    TImage img = Painted(*wheel, 25);
    EXPECT_EQ(wheel->GetDisplayState().Kind, Element::dkBlinking);
    EXPECT_EQ(img.At(3, 3), 0x20);
    EXPECT_EQ(img.At(30, 30), 0x0000FF);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    wheel->TimerTick();
    wheel->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(3, 3), 0x40);
    EXPECT_EQ(img.At(30, 30), 0xFF0000);
}

TEST_F(RotatingBitmapTest, BorderWidthFromAFileIsHeldToTheElement)
{
    auto wheel = Wheel();
    wheel->Props().BorderWidth = 0x7FFFFFFF;
    for (int32_t type = 1; type <= 4; ++type) {
        wheel->Props().BorderType = type;
        const TImage img = Painted(*wheel, 10);
        EXPECT_EQ(img.At(45, 45), kBackground) << type;
    }
}

TEST_F(RotatingBitmapTest, PropertySetIniFormAndDefaults)
{
    PBitmapRotate::TRotateBitmapProperty fresh;
    EXPECT_EQ(fresh.CenterX, fresh.RotateImage.Width());
    EXPECT_EQ(fresh.AxisCenterY, fresh.RotateImage.Width());
    fresh.StartAngle = -45;
    fresh.FillTable.AddEntry(1, 2, 3, 4, 0);
    fresh.BackgroundImage = std::make_unique<Bitmap::TBitmap>(8, 4);
    IniText::TIniText ini;
    ASSERT_TRUE(fresh.SaveToIni(ini));
    EXPECT_EQ(ini.ReadString("BmpRotate", "StartAngle", ""), "-45");
    EXPECT_EQ(ini.ReadString("BmpRotate", "RotateImage", "").substr(0, 4), "424D") << "BMP as hexadecimal text";
    PBitmapRotate::TRotateBitmapProperty read;
    ASSERT_TRUE(read.LoadFromIni(ini));
    EXPECT_EQ(read.StartAngle, -45);
    EXPECT_EQ(read.FillTable.Count, 1);
    ASSERT_NE(read.BackgroundImage, nullptr);
    EXPECT_EQ(read.BackgroundImage->Width(), 8);

    // Without a picture the pivot comes from the default picture whatever the keys say;
    // missing keys take their read defaults.
    IniText::TIniText bare;
    bare.SetText("[BmpRotate]\nCenterX=5\nAxisCenterX=7\nColor=255\n");
    ASSERT_TRUE(read.LoadFromIni(bare));
    EXPECT_EQ(read.CenterX, read.RotateImage.Width());
    EXPECT_EQ(read.AxisCenterX, read.RotateImage.Width());
    EXPECT_EQ(read.Color, 255);
    EXPECT_EQ(read.FinishAngle, 180);
    EXPECT_EQ(read.BackgroundImage, nullptr);
    // A damaged picture key keeps the set readable.
    bare.SetText("[BmpRotate]\nRotateImage=424D0000\nStartAngle=10\n");
    EXPECT_TRUE(read.LoadFromIni(bare));
    EXPECT_EQ(read.StartAngle, 10);
    EXPECT_FALSE(read.RotateImage.Empty());
}

TEST_F(RotatingBitmapTest, DialogTakesTheRangeOfTheNewTag)
{
    auto wheel = Wheel();
    Bitmap::TBitmap strip(60, 10);
    strip.SaveToFile(Project.Path("glyph.bmp"));
    ScriptedUi::TScript ui;
    ui.Answer([&](QDialog& d) {
        auto& dialog = dynamic_cast<PBitmapRotate::TRotateBitmapPropertyDialog&>(d);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Свойства вращения картинки...");
        EXPECT_TRUE(dialog.LoadGlyph(Project.Path("glyph.bmp"), 3));
        dialog.FinishAngleEdit->setValue(270);
        dialog.FillTypeBox->setCurrentIndex(2);
        dialog.TagEdit->setText(" Temp ");
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(wheel->EditProperties(nullptr));
    EXPECT_EQ(wheel->Props().FinishAngle, 270);
    EXPECT_EQ(wheel->Props().BackgroundType, 2);
    EXPECT_EQ(wheel->Frames().size(), 3u);
    EXPECT_EQ(wheel->Tags().Item(0)->Name, "Temp");
    EXPECT_EQ(wheel->RangeLow(), -50);
    EXPECT_EQ(wheel->RangeHigh(), 50);
}

}  // namespace
