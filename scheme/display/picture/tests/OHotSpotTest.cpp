// The hot spot: regions of the background filled by the value's brush, protected fills
// held to the element's rectangle and unprotected ones spreading over the panel, hatches,
// blinking, points in one region, the stream and the point editor.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include "scheme/display/picture/HotEdit.h"
#include "scheme/display/picture/OHotSpot.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/GoldenImage.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using OHotSpot::THotSpot;

constexpr Canvas::TColor kPaper = 0xFFFFFF;
constexpr Canvas::TColor kTank = 0xC0C0C0;
constexpr Canvas::TColor kLine = 0x000000;

class HotSpotTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        // White paper, a black-outlined grey tank (20, 20)-(80, 60) and a grey pipe
        // (80, 35)-(110, 45) leaving it to the right.
        Background = std::make_unique<Bitmap::TBitmap>(120, 80);
        Canvas::TCanvas& c = Background->Canvas();
        c.Brush.Color = kPaper;
        c.FillRect(Canvas::Rect(0, 0, 120, 80));
        c.Brush.Color = kLine;
        c.FillRect(Canvas::Rect(19, 19, 81, 61));
        c.Brush.Color = kTank;
        c.FillRect(Canvas::Rect(20, 20, 80, 60));
        c.FillRect(Canvas::Rect(80, 35, 110, 45));
    }
    void TearDown() override
    {
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // The element over (10, 10, 90, 70), one point inside the tank.
    std::unique_ptr<THotSpot> Spot(bool isProtected)
    {
        Element::TElementCreateInfo info{};
        info.Background = Background.get();
        auto spot = std::make_unique<THotSpot>(nullptr, info);
        spot->SetBounds(Canvas::Rect(10, 10, 90, 70));
        spot->SetColor2(0x0000FF);
        spot->FillPoints().push_back({30, 30});
        spot->Protected() = isProtected;
        return spot;
    }
    TImage Painted(THotSpot& spot)
    {
        TImage img(120, 80);
        img.Canvas.Draw(0, 0, Background->Image());
        spot.Draw(img.Canvas, false);
        return img;
    }
    std::unique_ptr<Bitmap::TBitmap> Background;
};

TEST_F(HotSpotTest, ProtectedFillsStopAtTheEdgeUnprotectedOnesSpread)
{
    struct TCase {
        bool Protected;
        Canvas::TColor InPipeInside, InPipeOutside;
    };
    const TCase cases[] = {{true, 0x0000FF, kTank}, {false, 0x0000FF, 0x0000FF}};
    for (const TCase& c : cases) {
        auto spot = Spot(c.Protected);
        const TImage img = Painted(*spot);
        EXPECT_EQ(img.At(50, 40), 0x0000FF) << c.Protected;
        EXPECT_EQ(img.At(19, 40), kLine) << "the outline stays";
        EXPECT_EQ(img.At(5, 5), kPaper);
        EXPECT_EQ(img.At(85, 40), c.InPipeInside) << c.Protected;
        EXPECT_EQ(img.At(100, 40), c.InPipeOutside) << c.Protected;
    }
    // Without points: the background only, both ways.
    for (const bool isProtected : {true, false}) {
        auto spot = Spot(isProtected);
        spot->FillPoints().clear();
        EXPECT_EQ(Painted(*spot).At(50, 40), kTank) << isProtected;
    }
}

TEST_F(HotSpotTest, TheValueChoosesColourHatchAndBlinking)
{
    auto spot = Spot(true);
    spot->Tags().AddByName("Level");
    ValueToBrushEditor::TBrushStateItem cross{0, 10, 0x00FF00, 0x00FF00, 0, 6, {}};
    ValueToBrushEditor::TBrushStateItem blink{20, 30, 0x00FF00, 0xFF0000, Element::dkBlinking, 0, {}};
    spot->BrushTable().AddItem(cross);
    spot->BrushTable().AddItem(blink);

    spot->Tags().Item(0)->Value = 50;
    EXPECT_EQ(Painted(*spot).At(50, 40), 0x0000FF) << "no range: colour2 solid";

    spot->Tags().Item(0)->Value = 5;
    const TImage hatched = Painted(*spot);
    int green = 0, grey = 0;
    for (int y = 25; y < 55; ++y)
        for (int x = 25; x < 75; ++x)
            (hatched.At(x, y) == 0x00FF00 ? green : hatched.At(x, y) == kTank ? grey : grey) += 1;
    EXPECT_GT(green, 100) << "the cross hatch in colour1";
    EXPECT_GT(grey, 500) << "over the picture's colour";

    spot->Tags().Item(0)->Value = 25;
    EXPECT_EQ(Painted(*spot).At(50, 40), 0x00FF00);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    spot->TimerTick();
    EXPECT_EQ(Painted(*spot).At(50, 40), 0xFF0000);
    // Other kinds fill all the same.
    spot->BrushTable().Item(1)->Kind = Element::dkHidden;
    EXPECT_EQ(Painted(*spot).At(50, 40), 0x00FF00);
}

TEST_F(HotSpotTest, TwoPointsInOneRegionAndGroupMoves)
{
    auto spot = Spot(true);
    spot->FillPoints().push_back({60, 40});
    EXPECT_EQ(Painted(*spot).At(50, 40), 0x0000FF);
    spot->MoveBy(15, 15);
    EXPECT_EQ(spot->Bounds(), Canvas::Rect(10, 10, 90, 70));
}

TEST_F(HotSpotTest, StreamRefusesAPointCountBeyondTheRecord)
{
    auto spot = Spot(false);
    Stream::TMemoryStream s;
    spot->SaveToStream(&s);
    THotSpot loaded(nullptr, Element::TElementCreateInfo{});
    s.SetPosition(0);
    ASSERT_TRUE(loaded.LoadFromStream(&s));
    EXPECT_EQ(loaded.FillPoints().size(), 1u);
    EXPECT_EQ(loaded.FillPoints()[0], (Element::TPoint{30, 30}));
    // The count sits after the common record and the protected byte.
    std::vector<uint8_t> bytes(s.Memory(), s.Memory() + s.Size());
    const size_t countAt = bytes.size() - 4 - 4 - 8 - 4;
    bytes[countAt + 3] = 0x10;
    Stream::TMemoryStream damaged(bytes);
    THotSpot again(nullptr, Element::TElementCreateInfo{});
    EXPECT_THROW(again.LoadFromStream(&damaged), Stream::EStreamError);
}

TEST_F(HotSpotTest, GoldenTankAndPipe)
{
    auto spot = Spot(false);
    spot->FillPoints().push_back({5, 5});  // the paper around the tank
    spot->Tags().AddByName("Level");
    spot->BrushTable().AddItem({0, 100, 0x008000, 0x008000, 0, 4, {}});
    EXPECT_TRUE(
        GoldenImage::Matches(Painted(*spot).Image, TestPaths::Source("/scheme/display/tests/golden/hotspot_tank.png")));
}

TEST_F(HotSpotTest, EditorPicksPointsAtAnyZoom)
{
    auto spot = Spot(true);
    ScriptedUi::TScript ui;
    ui.Answer([&](QDialog& d) {
        auto& editor = dynamic_cast<HotEdit::THotSpotEditor&>(d);
        EXPECT_EQ(editor.windowTitle().toStdString(), "Установка точек заливки");
        EXPECT_EQ(editor.PointList->count(), 1);
        {
            // Each entry carries the point icon: the mark on white, in white on navy when selected.
            const QIcon icon = editor.PointList->item(0)->icon();
            const QImage normal = icon.pixmap(16, 16, QIcon::Normal).toImage();
            const QImage selected = icon.pixmap(16, 16, QIcon::Selected).toImage();
            EXPECT_EQ(normal.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
            EXPECT_EQ(selected.pixel(0, 0) & 0xFFFFFF, 0x000080u);
            EXPECT_EQ(selected.pixel(8, 8) & 0xFFFFFF, 0xFFFFFFu);
        }
        EXPECT_EQ(editor.Picture.PixelColor(40, 30), kTank) << "the background under the element";
        EXPECT_EQ(editor.Preview->Picture().pixel(40, 30) & 0xFFFFFF, 0xFF0000u) << "the preview fills in colour2";
        editor.ZoomIn();
        editor.ZoomIn();
        EXPECT_EQ(editor.Preview->Zoom(), 3);
        QTest::mouseClick(editor.Preview, Qt::LeftButton, {}, QPoint(16, 31));
        EXPECT_EQ(editor.Points.size(), 2u);
        EXPECT_EQ(editor.Points.back(), (Element::TPoint{5, 10})) << "16 / 3 and 31 / 3 rounded";
        editor.PointList->setCurrentRow(0);
        editor.DeleteClick();
        editor.ProtectedCheck->setChecked(false);
        editor.TagEdit->setText("Level");
        editor.accept();
        return true;
    });
    ASSERT_TRUE(spot->EditProperties(nullptr));
    ASSERT_EQ(spot->FillPoints().size(), 1u);
    EXPECT_EQ(spot->FillPoints()[0], (Element::TPoint{5, 10}));
    EXPECT_FALSE(spot->Protected());
    EXPECT_EQ(spot->Tags().Item(0)->Name, "Level");

    // Without a background picture there is nothing to pick on.
    THotSpot bare(nullptr, Element::TElementCreateInfo{});
    EXPECT_FALSE(bare.EditProperties(nullptr));
}

}  // namespace
