/*
 * Checks TBitmap's pixel storage, resizing, transparent colour, copying, and its loading and
 * saving through streams and files. Most tests start from one small picture of six different
 * colours and compare single pixels or raw scan line bytes with it. The failure tests also check
 * that the bitmap and the stream position survive a refused load.
 */
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/BmpCodec.h"
#include "platform/canvas/tests/BmpTestKit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <stdexcept>

using Bitmap::TBitmap;
using Bitmap::TPixelFormat;
using Bitmap::TTransparentMode;
using namespace Canvas;

namespace {

// A 3 x 2 bitmap: top row red, green, blue; bottom row yellow, white, navy.
TBitmap Sample(TPixelFormat format = TPixelFormat::pf24bit)
{
    // All six colours differ, so flipped rows, mirrored columns or swapped red and blue show up in
    // ExpectSample.
    TBitmap b(3, 2, format);
    const TColor colours[2][3] = {{clRed, clLime, clBlue}, {clYellow, clWhite, clNavy}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b.Canvas().SetPixel(x, y, colours[y][x]);
    return b;
}

void ExpectSample(const TBitmap& b)
{
    // The size checks are fatal so that pixels are not compared on a picture of the wrong size.
    // ASSERT_EQ returns from this helper only, not from the calling test.
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelColor(0, 0), clRed);
    EXPECT_EQ(b.PixelColor(1, 0), clLime);
    EXPECT_EQ(b.PixelColor(2, 0), clBlue);
    EXPECT_EQ(b.PixelColor(0, 1), clYellow);
    EXPECT_EQ(b.PixelColor(1, 1), clWhite);
    EXPECT_EQ(b.PixelColor(2, 1), clNavy);
}

}  // namespace

TEST(Bitmap, NewPixelsAreWhiteAndResizingKeepsWhatStaysInside)
{
    TBitmap b(2, 2);
    EXPECT_EQ(b.PixelColor(1, 1), clWhite);
    b.Canvas().SetPixel(0, 0, clRed);
    b.Canvas().SetPixel(1, 1, clBlue);
    // Going from 2 x 2 to 3 x 1 drops the bottom row with its blue pixel and adds column 2, which
    // must be white. Reading (1, 1) afterwards is outside the picture and gives -1.
    b.SetSize(3, 1);
    EXPECT_EQ(b.PixelColor(0, 0), clRed);
    EXPECT_EQ(b.PixelColor(2, 0), clWhite);
    EXPECT_EQ(b.PixelColor(1, 1), -1);
    // The canvas follows the new size: its clip rectangle covers the whole new picture.
    b.Canvas().SetPixel(2, 0, clLime);
    EXPECT_EQ(b.PixelColor(2, 0), clLime);
    b.SetWidth(0);
    EXPECT_TRUE(b.Empty());
    // A negative side empties the bitmap just as zero does, while a side that is too large throws.
    b.SetSize(-5, 4);
    EXPECT_TRUE(b.Empty());
    EXPECT_THROW(b.SetSize(70000, 1), BmpCodec::EInvalidGraphic);
}

TEST(Bitmap, ScanLinesHoldBlueGreenRedAndAZeroByte)
{
    TBitmap b = Sample();
    const uint8_t* top = b.ScanLine(0);
    // Four bytes a pixel, blue first: red is 0, 0, 255, 0, then lime 0, 255, 0, 0, then blue 255,
    // 0, 0, 0.
    const uint8_t expected[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    EXPECT_EQ(std::memcmp(top, expected, sizeof expected), 0);
    b.ScanLine(1)[0] = 0x12;  // blue of the bottom-left pixel
    EXPECT_EQ(b.PixelColor(0, 1), RGB(255, 255, 0x12));
    EXPECT_THROW(b.ScanLine(2), std::out_of_range);
    EXPECT_THROW(b.ScanLine(-1), std::out_of_range);
}

TEST(Bitmap, TransparentColourFollowsTheMode)
{
    TBitmap b = Sample();
    EXPECT_EQ(b.TransparentMode(), TTransparentMode::tmAuto);
    EXPECT_EQ(b.TransparentColor(), clYellow);  // bottom-left
    // In the corner modes the colour is read from the picture: yellow at the bottom left, red at
    // the top left. Setting a colour explicitly switches the mode to tmFixed. An empty bitmap has
    // no corner pixel to read and gives clNone.
    b.SetTransparentMode(TTransparentMode::tmTopLeft);
    EXPECT_EQ(b.TransparentColor(), clRed);
    b.SetTransparentColor(clNavy);
    EXPECT_EQ(b.TransparentMode(), TTransparentMode::tmFixed);
    EXPECT_EQ(b.TransparentColor(), clNavy);
    EXPECT_EQ(TBitmap().TransparentColor(), clNone);
}

TEST(Bitmap, CopiesAreDeepAndKeepTheirOwnCanvas)
{
    TBitmap a = Sample();
    a.SetTransparent(true);
    TBitmap b = a;
    // Drawing goes through the copy's canvas: if that canvas still pointed at a's image, a's red
    // pixel would turn black. Assignment to the empty c below covers the other way of copying.
    b.Canvas().SetPixel(0, 0, clBlack);
    EXPECT_EQ(a.PixelColor(0, 0), clRed);
    EXPECT_EQ(b.PixelColor(0, 0), clBlack);
    EXPECT_TRUE(b.Transparent());
    TBitmap c;
    c = a;
    ExpectSample(c);
}

TEST(Bitmap, SavesAndLoadsBothDepthsThroughStreamsAndFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        SCOPED_TRACE(int(format));
        const TBitmap original = Sample(format);
        Stream::TMemoryStream ms;
        original.SaveToStream(ms);
        const std::vector<uint8_t> bytes = ms.Bytes();
        // Fatal, because the next line indexes byte 28. That is the 14-byte file header plus
        // offset 14 in the info header, where the bit count's low byte lies.
        ASSERT_GE(bytes.size(), 30u);
        EXPECT_EQ(bytes[28], format == TPixelFormat::pf32bit ? 32 : 24);  // biBitCount

        // Saving left the position at the end, so it is rewound before loading. The load must then
        // consume exactly what was saved, which the Position and Size comparison checks.
        ms.SetPosition(0);
        TBitmap loaded;
        loaded.LoadFromStream(ms);
        ExpectSample(loaded);
        EXPECT_EQ(loaded.PixelFormat(), format);
        EXPECT_EQ(ms.Position(), ms.Size());

        const std::string path = dir.filePath("sample.bmp").toStdString();
        original.SaveToFile(path);
        TBitmap fromFile;
        fromFile.LoadFromFile(path);
        ExpectSample(fromFile);
    }
    EXPECT_THROW(TBitmap().LoadFromFile(dir.filePath("missing.bmp").toStdString()), Stream::EFOpenError);
}

TEST(Bitmap, LowerDepthFilesLoadAs24Bits)
{
    // One 8-bit pixel with palette index 0, followed by three bytes that pad the row to four.
    BmpTestKit::TLayout s;
    s.Width = 1;
    s.Height = 1;
    s.BitCount = 8;
    s.ClrUsed = 1;
    s.Palette = {0x123456};
    s.Pixels = {0, 0, 0, 0};
    Stream::TMemoryStream ms(BmpTestKit::Build(s));
    TBitmap b;
    // Starts at 32 bits so that the 24-bit result can only come from the load.
    b.SetPixelFormat(TPixelFormat::pf32bit);
    b.LoadFromStream(ms);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    // The palette entry 0x123456 has red 0x12, green 0x34 and blue 0x56; a TColor keeps red in the
    // lowest byte, giving 0x563412.
    EXPECT_EQ(b.PixelColor(0, 0), 0x563412);
}

TEST(Bitmap, AFailedLoadLeavesBitmapAndStreamAsTheyWere)
{
    TBitmap b = Sample();
    // Three leading bytes put the picture at position 3, so restoring the position can be told
    // from rewinding to 0. The header's size field reads 65535, while only 77 of the 80 bytes
    // remain from there.
    std::vector<uint8_t> bytes = {1, 2, 3, 'B', 'M', 0xFF, 0xFF, 0, 0};
    bytes.resize(80, 0);
    Stream::TMemoryStream ms(bytes);
    ms.SetPosition(3);
    EXPECT_THROW(b.LoadFromStream(ms), BmpCodec::EInvalidGraphic);
    EXPECT_EQ(ms.Position(), 3);
    ExpectSample(b);
}

TEST(Bitmap, AnEmptyBitmapWritesNothing)
{
    Stream::TMemoryStream ms;
    TBitmap().SaveToStream(ms);
    EXPECT_EQ(ms.Size(), 0);
}

TEST(Bitmap, AssignImageTakesColoursAndClearsTheFourthByte)
{
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(0x10, 0x20, 0x30, 0xFF));
    argb.setPixel(1, 0, qRgba(0xFF, 0x00, 0x80, 0xFF));
    TBitmap b;
    // Set beforehand to show that AssignImage keeps the bitmap's own pixel format.
    b.SetPixelFormat(TPixelFormat::pf32bit);
    b.AssignImage(argb);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(b.PixelColor(0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(b.PixelColor(1, 0), RGB(0xFF, 0x00, 0x80));
    // Bytes 3 and 7 are the fourth bytes of the two pixels; both were 0xFF in the source image.
    EXPECT_EQ(b.ScanLine(0)[3], 0);
    EXPECT_EQ(b.ScanLine(0)[7], 0);
    b.AssignImage(QImage());
    EXPECT_TRUE(b.Empty());
}
