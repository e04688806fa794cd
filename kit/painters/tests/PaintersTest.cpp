// Gradient painter, bitmap makers and banded gradients. Expected colours are worked out
// by hand from the painters' formulas: band k of n gets c1 + MulDiv(c2 - c1, k, n - 1),
// halves rounded away from zero.
#include <gtest/gtest.h>

#include "kit/painters/CtrlUtil.h"
#include "kit/painters/GradientPaint.h"
#include "testing/PaintHelpers.h"

namespace {

using Canvas::RGB;
using FrameTest::kBackground;
using FrameTest::TImage;
using GradientPaint::FillGradientRect;

constexpr Canvas::TColor kBlack = 0x000000;
constexpr Canvas::TColor kRed = 0x0000FF;
constexpr Canvas::TColor kBlue = 0xFF0000;

TEST(GradientRect, HorizontalBandsFromBottomToTop)
{
    // Rect (1, 1, 5, 9): eight one-row bands, colour1 on the bottom row 8.
    TImage img(7, 11);
    FillGradientRect(img.Canvas, Canvas::Rect(1, 1, 5, 9), kBlack, 0, kRed);
    const int expectedRed[8] = {255, 219, 182, 146, 109, 73, 36, 0};  // rows 1..8: MulDiv(255, 8 - y, 7)
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 7; ++x) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            if (x >= 1 && x < 5 && y >= 1 && y < 9)
                EXPECT_EQ(img.At(x, y), RGB(expectedRed[y - 1], 0, 0));
            else
                EXPECT_EQ(img.At(x, y), kBackground);
        }
    }
}

TEST(GradientRect, AtMost256BandsOverATallRect)
{
    // Height 300: n = 256, band k covers rows 300 - (k + 1) * 300 / 256 .. 300 - k * 300 / 256.
    TImage img(1, 300);
    FillGradientRect(img.Canvas, Canvas::Rect(0, 0, 1, 300), kBlack, 1, kRed);
    const struct {
        int Row, Red;
    } rows[] = {{299, 0}, {298, 1}, {151, 127}, {150, 127}, {149, 128}, {1, 255}, {0, 255}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Row);
        EXPECT_EQ(img.At(0, r.Row), RGB(r.Red, 0, 0));
    }
}

TEST(GradientRect, VerticalBandsFromRightToLeftRoundHalvesAwayFromZero)
{
    // Five one-column bands, colour1 at the right: MulDiv(255, k, 4) = 0, 64, 128, 191, 255
    // (127.5 rounds up); the way back, 255 - 127.5, rounds to 127.
    TImage up(5, 1), down(5, 1);
    FillGradientRect(up.Canvas, Canvas::Rect(0, 0, 5, 1), kBlack, 2, kBlue);
    FillGradientRect(down.Canvas, Canvas::Rect(0, 0, 5, 1), kBlue, 3, kBlack);
    const int upBlue[5] = {255, 191, 128, 64, 0};
    const int downBlue[5] = {0, 64, 127, 191, 255};
    for (int x = 0; x < 5; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(up.At(x, 0), RGB(0, 0, upBlue[x]));
        EXPECT_EQ(down.At(x, 0), RGB(0, 0, downBlue[x]));
    }
}

TEST(GradientRect, PairedStylesPaintAlikeAndOddCasesHoldColour1)
{
    TImage a(9, 7), b(9, 7);
    FillGradientRect(a.Canvas, Canvas::Rect(8, 6, 1, 1), 0x102030, 0, 0xF0E0D0);  // corners swapped
    FillGradientRect(b.Canvas, Canvas::Rect(1, 1, 8, 6), 0x102030, 1, 0xF0E0D0);
    EXPECT_EQ(a.Image, b.Image);
    FillGradientRect(a.Canvas, Canvas::Rect(1, 1, 8, 6), 0x102030, 2, 0xF0E0D0);
    FillGradientRect(b.Canvas, Canvas::Rect(1, 1, 8, 6), 0x102030, 3, 0xF0E0D0);
    EXPECT_EQ(a.Image, b.Image);

    // One row high (style 0) or one column wide (style 2): a single band in colour1.
    TImage row(6, 3);
    FillGradientRect(row.Canvas, Canvas::Rect(0, 1, 6, 2), kRed, 0, kBlue);
    FillGradientRect(row.Canvas, Canvas::Rect(0, 0, 1, 1), kRed, 2, kBlue);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(row.At(x, 1), kRed) << x;
    EXPECT_EQ(row.At(0, 0), kRed);
    EXPECT_EQ(row.At(1, 0), kBackground);

    // Unknown styles and empty rects paint nothing.
    TImage none(4, 4);
    for (int style : {-1, 7, 255})
        FillGradientRect(none.Canvas, Canvas::Rect(0, 0, 4, 4), kRed, style, kBlue);
    FillGradientRect(none.Canvas, Canvas::Rect(1, 1, 1, 4), kRed, 0, kBlue);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(none.At(x, y), kBackground);
}

TEST(GradientRect, ConcentricFramesTwoPixelsWide)
{
    // 10 x 10: n = 5 + 5; frames at insets 0, 2, 4 get indexes 0, 4, 8:
    // MulDiv(255, 4, 9) = 113, MulDiv(255, 8, 9) = 227.
    TImage img(10, 10);
    FillGradientRect(img.Canvas, Canvas::Rect(0, 0, 10, 10), kBlack, 4, kRed);
    FrameTest::ExpectGrid(img,
                          {"0000000000", "0000000000", "0011111100", "0011111100", "0011221100", "0011221100",
                           "0011111100", "0011111100", "0000000000", "0000000000"},
                          {{'0', RGB(0, 0, 0)}, {'1', RGB(113, 0, 0)}, {'2', RGB(227, 0, 0)}});
}

TEST(GradientRect, SweepsFromTheTopAndBottomLeftCorner)
{
    // Index j colours the pixels whose larger distance from the start corner is j;
    // n = the rounded diagonal = 5, so MulDiv(255, j, 4) = 0, 64, 128, 191.
    const std::map<char, Canvas::TColor> legend = {
        {'0', RGB(0, 0, 0)}, {'1', RGB(64, 0, 0)}, {'2', RGB(128, 0, 0)}, {'3', RGB(191, 0, 0)}};
    TImage down(6, 5);
    FillGradientRect(down.Canvas, Canvas::Rect(1, 1, 5, 4), kBlack, 5, kRed);  // 4 x 3
    FrameTest::ExpectGrid(down, {"......", ".0123.", ".1123.", ".2223.", "......"}, legend);
    TImage up(5, 6);
    FillGradientRect(up.Canvas, Canvas::Rect(1, 1, 4, 5), kBlack, 6, kRed);  // 3 x 4
    FrameTest::ExpectGrid(up, {".....", ".333.", ".222.", ".112.", ".012.", "....."}, legend);
}

TEST(GradientBitmaps, LogoStripMirroredAndFramed)
{
    // The dialogs' logo strip: style 2 from $E6DED9 to white over three columns; the
    // middle one is $D9 + MulDiv(38, 1, 2), $DE + MulDiv(33, 1, 2), $E6 + MulDiv(25, 1, 2).
    auto logo = GradientPaint::MakeGradientBitmap(3, 2, 0xE6DED9, 2, 0xFFFFFF);
    ASSERT_EQ(logo->Width(), 3);
    ASSERT_EQ(logo->Height(), 2);
    const Canvas::TColor logoRow[3] = {0xFFFFFF, 0xF3EFEC, 0xE6DED9};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(logo->PixelColor(x, y), logoRow[x]) << x << "," << y;

    auto across = GradientPaint::MakeMirroredGradientBitmap(6, 1, kBlack, true, kRed);
    const int acrossRed[6] = {255, 128, 0, 0, 127, 255};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(across->PixelColor(x, 0), RGB(acrossRed[x], 0, 0)) << x;
    auto stacked = GradientPaint::MakeMirroredGradientBitmap(1, 4, kBlack, false, kRed);
    const int stackedRed[4] = {255, 0, 0, 255};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(stacked->PixelColor(0, y), RGB(stackedRed[y], 0, 0)) << y;

    // A width-1 frame along every edge, the fill inside.
    auto framed = GradientPaint::MakeFramedBitmap(6, 5, kRed, 1, Canvas::clWhite);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool edge = x == 0 || x == 5 || y == 0 || y == 4;
            EXPECT_EQ(framed->PixelColor(x, y), edge ? kRed : Canvas::clWhite) << x << "," << y;
        }
}

TEST(BandedGradient, FourBandsAndTheFifthPastTheEdge)
{
    // n = 4 over a height of 100: bands of 25 rows in c1 + i * D / 4, then colour2 below.
    TImage img(1, 130);
    const Canvas::TColor c2 = RGB(200, 100, 40);
    CtrlUtil::FillBandedGradient(img.Canvas, Canvas::Rect(0, 0, 1, 100), kBlack, false, 4, c2);
    const struct {
        int Row;
        Canvas::TColor Colour;
    } rows[] = {{0, RGB(0, 0, 0)},
                {24, RGB(0, 0, 0)},
                {25, RGB(50, 25, 10)},
                {49, RGB(50, 25, 10)},
                {50, RGB(100, 50, 20)},
                {75, RGB(150, 75, 30)},
                {99, RGB(150, 75, 30)},
                {100, c2},
                {124, c2},
                {125, kBackground}};
    for (const auto& r : rows)
        EXPECT_EQ(img.At(0, r.Row), r.Colour) << r.Row;
}

TEST(BandedGradient, AcrossTheWidthWithUnevenBands)
{
    // n = 3 over columns 2..11: edges at 2 + MulDiv(i, 10, 3) = 2, 5, 9, 12, 15.
    TImage img(16, 2);
    CtrlUtil::FillBandedGradient(img.Canvas, Canvas::Rect(2, 0, 12, 2), kBlack, true, 3, kRed);
    const int expected[16] = {-1, -1, 0, 0, 0, 85, 85, 85, 85, 170, 170, 170, 255, 255, 255, -1};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(img.At(x, 1), expected[x] < 0 ? kBackground : RGB(expected[x], 0, 0)) << x;
}

TEST(BandedGradient, NothingForNoBandsAndSystemColoursResolved)
{
    TImage img(3, 3);
    CtrlUtil::FillBandedGradient(img.Canvas, Canvas::Rect(0, 0, 3, 3), kBlack, false, 0, kRed);
    CtrlUtil::FillBandedGradient(img.Canvas, Canvas::Rect(0, 0, 3, 3), kBlack, false, -1, kRed);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img.At(x, y), kBackground);

    CtrlUtil::FillBandedGradient(img.Canvas, Canvas::Rect(0, 0, 3, 2), Canvas::clBtnFace, false, 1, Canvas::clBtnFace);
    EXPECT_EQ(img.At(1, 0), Canvas::ColorToRGB(Canvas::clBtnFace));
    EXPECT_EQ(img.Canvas.Brush.Color, Canvas::clWhite) << "the caller's brush is kept";
}

}  // namespace
