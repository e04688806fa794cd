// The gradient builders, the ten style painters' codes, the frame bands and the tiled copy.
#include <gtest/gtest.h>

#include "testing/PaintHelpers.h"
#include "trends/chart/GradientUtils.h"

namespace {

using namespace GradientUtils;

TEST(GradientColors, TwoColoursStepTowardsTheSecondWithoutReachingIt)
{
    TColorArray colours(4);
    ASSERT_EQ(FillGradientColors(Canvas::clBlack, Canvas::clWhite, &colours, 4), kPainted);
    const int expected[] = {0, 63, 127, 191};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colours[i], Canvas::RGB(expected[i], expected[i], expected[i])) << i;

    // A falling channel truncates toward zero as well: 255 - i * 255 / 4.
    ASSERT_EQ(FillGradientColors(Canvas::clRed, Canvas::clBlack, &colours, 4), kPainted);
    EXPECT_EQ(colours[1], Canvas::RGB(192, 0, 0));
}

TEST(GradientColors, SeveralColoursFillEqualSegments)
{
    const TColor given[] = {Canvas::clBlack, Canvas::clWhite, Canvas::clRed};
    TColorArray colours(10);
    ASSERT_EQ(FillMultiGradientColors(given, &colours, 10), kPainted);
    EXPECT_EQ(colours[0], Canvas::clBlack);
    EXPECT_EQ(colours[5], Canvas::clWhite);
    EXPECT_EQ(colours[4], Canvas::RGB(170, 170, 170));  // entry 4 of a six-entry black to white

    const TColor one[] = {Canvas::clGreen};
    ASSERT_EQ(FillMultiGradientColors(one, &colours, 10), kPainted);
    EXPECT_EQ(colours[9], Canvas::clGreen);
}

TEST(GradientColors, RefusedRequestsLeaveTheArrayAlone)
{
    const TColor given[] = {1, 2, 3};
    struct TCase {
        const char* Name;
        size_t Length;
        int32_t Count;
        int32_t Code;
    } cases[] = {
        {"length differs", 5, 4, kWrongLength},
        {"count zero", 0, 0, kBadCount},
        {"more colours than entries", 2, 2, kTooManyColors},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TColorArray colours(c.Length, 77);
        EXPECT_EQ(FillMultiGradientColors(given, &colours, c.Count), c.Code);
        for (TColor v : colours)
            EXPECT_EQ(v, 77);
    }
    EXPECT_EQ(FillMultiGradientColors(given, nullptr, 3), kNoColors);
    EXPECT_EQ(FillGradientColors(0, 1, nullptr, 3), kNoColors);
}

TEST(GradientPaint, CodesOfTheEntries)
{
    Bitmap::TBitmap bitmap(20, 20);
    EXPECT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 1, 1), 6, 0, &bitmap, 0xFFFFFF), kBadCount);
    EXPECT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 10, 10), 10, 0, &bitmap, 0xFFFFFF), kNoTarget);
    EXPECT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 10, 10), 0, 0, nullptr, 0xFFFFFF), kNoTarget);
    EXPECT_EQ(PaintTwoColorGradientCanvas(Canvas::Rect(0, 0, 10, 10), 0, 0, nullptr, 0xFFFFFF), kNoTarget);
    EXPECT_EQ(PaintStyle(nullptr, Canvas::Rect(0, 0, 4, 4), nullptr, 0), kNoCanvas);
    EXPECT_EQ(PaintStyle(&bitmap.Canvas(), Canvas::Rect(3, 3, 3, 9), nullptr, 0), kEmptyRect);
    TColorArray shortArray(3);
    EXPECT_EQ(PaintStyle(&bitmap.Canvas(), Canvas::Rect(0, 0, 4, 4), &shortArray, 2), kWrongLength);
    for (int style = 0; style < kStyleCount; ++style)
        EXPECT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 20, 12), style, 0, &bitmap, 0xFFFFFF), kPainted)
            << style;
}

TEST(GradientPaint, StylesRunFromTheirStartingEdge)
{
    // Style 0 top to bottom, style 1 left to right, style 9 from the border inwards.
    Bitmap::TBitmap bitmap(8, 8);
    ASSERT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 8, 8), 0, Canvas::clBlack, &bitmap, Canvas::clWhite),
              kPainted);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(bitmap.PixelColor(3, y), Canvas::RGB(y * 255 / 8, y * 255 / 8, y * 255 / 8)) << y;
    ASSERT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 8, 8), 1, Canvas::clBlack, &bitmap, Canvas::clWhite),
              kPainted);
    EXPECT_EQ(bitmap.PixelColor(0, 5), Canvas::clBlack);
    EXPECT_EQ(bitmap.PixelColor(7, 5), Canvas::RGB(223, 223, 223));
    ASSERT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 8, 8), 9, Canvas::clBlack, &bitmap, Canvas::clWhite),
              kPainted);
    EXPECT_EQ(bitmap.PixelColor(0, 0), Canvas::clBlack);
    EXPECT_EQ(bitmap.PixelColor(3, 3), Canvas::RGB(191, 191, 191));
    // Style 2 starts in the top-left corner, style 5 in the bottom-right one.
    ASSERT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 8, 8), 2, Canvas::clBlack, &bitmap, Canvas::clWhite),
              kPainted);
    EXPECT_LT(bitmap.PixelColor(0, 0) & 0xFF, bitmap.PixelColor(7, 7) & 0xFF);
    ASSERT_EQ(PaintTwoColorGradientBitmap(Canvas::Rect(0, 0, 8, 8), 5, Canvas::clBlack, &bitmap, Canvas::clWhite),
              kPainted);
    EXPECT_GT(bitmap.PixelColor(0, 0) & 0xFF, bitmap.PixelColor(7, 7) & 0xFF);
}

TEST(FramePaint, FlatBandOfOnePixelSitsInsideTheRightAndBottomEdges)
{
    FrameTest::TImage img(5, 4);
    PaintFlatBorder(&img.Canvas, 1, Canvas::clRed, Canvas::Rect(0, 0, 5, 4));
    FrameTest::ExpectGrid(img, {"rrrrr", "r...r", "r...r", "rrrrr"}, {{'r', Canvas::clRed}});
}

TEST(FramePaint, RaisedAndSunkenBandsSwapTheirColours)
{
    FrameTest::TImage raised(6, 6), sunken(6, 6);
    PaintRaisedBorder(&raised.Canvas, 2, Canvas::Rect(0, 0, 6, 6));
    PaintSunkenBorder(&sunken.Canvas, 2, Canvas::Rect(0, 0, 6, 6));
    const std::map<char, Canvas::TColor> legend = {{'w', Canvas::clWhite}, {'g', Canvas::clGray}};
    const std::vector<std::string> rows = {"wwwwgg", "wwwwgg", "ww..gg", "ww..gg", "wwgggg", "wwgggg"};
    FrameTest::ExpectGrid(raised, rows, legend);
    FrameTest::ExpectGrid(sunken, rows, {{'w', Canvas::clGray}, {'g', Canvas::clWhite}});
    // Nothing for a band of width 0 or without a canvas.
    FrameTest::TImage none(3, 3);
    PaintFlatBorder(&none.Canvas, 0, Canvas::clRed, Canvas::Rect(0, 0, 3, 3));
    PaintFlatBorder(nullptr, 2, Canvas::clRed, Canvas::Rect(0, 0, 3, 3));
    FrameTest::ExpectGrid(none, {"...", "...", "..."}, {});
}

TEST(TiledCopy, LastTilesAreCutByTheRectangle)
{
    Bitmap::TBitmap tile(10, 10);
    tile.Canvas().Brush.Color = Canvas::clRed;
    tile.Canvas().FillRect(Canvas::Rect(0, 0, 10, 10));
    FrameTest::TImage img(30, 20);
    EXPECT_EQ(DrawBitmapTiled(img.Canvas, tile, Canvas::Rect(0, 0, 25, 15), true), 6);
    EXPECT_EQ(img.At(24, 14), Canvas::clRed);
    EXPECT_EQ(img.At(25, 14), FrameTest::kBackground);
    EXPECT_EQ(img.At(24, 15), FrameTest::kBackground);
    FrameTest::TImage once(30, 20);
    EXPECT_EQ(DrawBitmapTiled(once.Canvas, tile, Canvas::Rect(0, 0, 25, 15), false), 1);
    EXPECT_EQ(once.At(9, 9), Canvas::clRed);
    EXPECT_EQ(once.At(10, 9), FrameTest::kBackground);
}

}  // namespace
