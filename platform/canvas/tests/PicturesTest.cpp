#include "platform/canvas/BmpCodec.h"
#include "platform/canvas/Pictures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

using Bitmap::TBitmap;
using namespace Canvas;
using Pictures::TPictureFormat;

namespace {

// 16 x 16 in four flat 8 x 8 blocks: flat areas survive JPEG with small errors.
TBitmap Blocks()
{
    TBitmap b(16, 16);
    const TColor colours[4] = {RGB(200, 30, 30), RGB(30, 180, 40), RGB(20, 40, 220), RGB(240, 240, 60)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            b.Canvas().SetPixel(x, y, colours[(y / 8) * 2 + x / 8]);
    return b;
}

// Every pixel a different colour, for exact comparisons.
TBitmap Noise()
{
    TBitmap b(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            b.Canvas().SetPixel(x, y, RGB(x * 37, y * 51, (x * 7 + y * 13) * 5));
    return b;
}

// Over the pixels at least margin away from the 8 x 8 block edges (all when margin is 0).
int MaxChannelError(const TBitmap& a, const TBitmap& b, int margin = 0)
{
    const auto inside = [margin](int v) { return margin == 0 || (v % 8 >= margin && v % 8 < 8 - margin); };
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            if (!inside(x) || !inside(y))
                continue;
            const TColor p = a.PixelColor(x, y), q = b.PixelColor(x, y);
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(((p >> shift) & 0xFF) - ((q >> shift) & 0xFF)));
        }
    return worst;
}

std::vector<uint8_t> Bytes(const Stream::TMemoryStream& ms)
{
    return ms.Bytes();
}

}  // namespace

TEST(Pictures, DetectsFormatsBySignature)
{
    const uint8_t bmp[] = {'B', 'M', 0};
    const uint8_t jpg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t other[] = {'G', 'I', 'F', '8'};
    EXPECT_EQ(Pictures::DetectFormat(bmp, sizeof bmp), TPictureFormat::Bmp);
    EXPECT_EQ(Pictures::DetectFormat(jpg, sizeof jpg), TPictureFormat::Jpeg);
    EXPECT_EQ(Pictures::DetectFormat(png, sizeof png), TPictureFormat::Png);
    EXPECT_EQ(Pictures::DetectFormat(png, 7), TPictureFormat::Unknown);
    EXPECT_EQ(Pictures::DetectFormat(other, sizeof other), TPictureFormat::Unknown);
}

TEST(Pictures, PngRoundTripIsExact)
{
    const TBitmap original = Noise();
    Pictures::TPngImage png;
    png.Assign(original);
    Stream::TMemoryStream ms;
    png.SaveToStream(ms);
    ms.SetPosition(0);
    Pictures::TPngImage back;
    back.LoadFromStream(ms);
    TBitmap out;
    back.AssignTo(out);
    ASSERT_EQ(out.Width(), 7);
    ASSERT_EQ(out.Height(), 5);
    EXPECT_EQ(MaxChannelError(original, out), 0);
    EXPECT_EQ(out.ScanLine(4)[3], 0);  // the unused byte stays 0
}

TEST(Pictures, JpegRoundTripStaysCloseAndQualityCounts)
{
    const TBitmap original = Blocks();
    Pictures::TJPEGImage jpeg;
    jpeg.Assign(original);
    jpeg.CompressionQuality = 95;
    Stream::TMemoryStream fine;
    jpeg.SaveToStream(fine);
    jpeg.CompressionQuality = 5;
    Stream::TMemoryStream coarse;
    jpeg.SaveToStream(coarse);
    EXPECT_LT(coarse.Size(), fine.Size());

    fine.SetPosition(0);
    Pictures::TJPEGImage back;
    back.LoadFromStream(fine);
    TBitmap out;
    back.AssignTo(out);
    ASSERT_EQ(out.Width(), 16);
    // Chroma is smoothed across the colour edges; inside the blocks the colours hold.
    EXPECT_LE(MaxChannelError(original, out, 2), 12);

    jpeg.Grayscale = true;
    jpeg.CompressionQuality = 70;
    Stream::TMemoryStream grey;
    jpeg.SaveToStream(grey);
    grey.SetPosition(0);
    back.LoadFromStream(grey);
    back.AssignTo(out);
    const TColor c = out.PixelColor(3, 3);
    EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);
    EXPECT_EQ(c & 0xFF, (c >> 16) & 0xFF);
}

TEST(Pictures, PictureLoadsByContentNotByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TBitmap original = Noise();

    Pictures::TPngImage png;
    png.Assign(original);
    const std::string pngNamedBmp = dir.filePath("really-a-png.bmp").toStdString();
    png.SaveToFile(pngNamedBmp);
    Pictures::TPicture pic;
    pic.LoadFromFile(pngNamedBmp);
    EXPECT_EQ(pic.Format(), TPictureFormat::Png);
    EXPECT_EQ(MaxChannelError(original, pic.Bitmap()), 0);

    Pictures::TJPEGImage jpeg;
    jpeg.Assign(Blocks());
    const std::string jpegNamed = dir.filePath("picture.png").toStdString();
    jpeg.SaveToFile(jpegNamed);
    pic.LoadFromFile(jpegNamed);
    EXPECT_EQ(pic.Format(), TPictureFormat::Jpeg);
    EXPECT_EQ(pic.Bitmap().Width(), 16);

    const std::string bmpNamed = dir.filePath("picture.jpg").toStdString();
    original.SaveToFile(bmpNamed);
    pic.LoadFromFile(bmpNamed);
    EXPECT_EQ(pic.Format(), TPictureFormat::Bmp);
    EXPECT_EQ(MaxChannelError(original, pic.Bitmap()), 0);
}

TEST(Pictures, ABmpInAStreamTakesOnlyItsOwnBytes)
{
    Stream::TMemoryStream ms;
    Stream::WriteInt32(ms, 1234);
    Noise().SaveToStream(ms);
    const int64_t end = ms.Position();
    Stream::WriteInt32(ms, 5678);
    ms.SetPosition(4);
    Pictures::TPicture pic;
    pic.LoadFromStream(ms);
    EXPECT_EQ(ms.Position(), end);
    EXPECT_EQ(Stream::ReadInt32(ms), 5678);
}

TEST(Pictures, DamagedOrUnknownPicturesAreRefusedAndChangeNothing)
{
    Pictures::TPngImage png;
    png.Assign(Noise());
    Stream::TMemoryStream full;
    png.SaveToStream(full);
    std::vector<uint8_t> cut = Bytes(full);
    cut.resize(cut.size() / 2);

    Pictures::TJPEGImage jpeg;
    jpeg.Assign(Blocks());
    Stream::TMemoryStream jfull;
    jpeg.SaveToStream(jfull);
    std::vector<uint8_t> jhead = Bytes(jfull);
    jhead.resize(20);
    std::vector<uint8_t> jcut = Bytes(jfull);
    jcut.resize(jcut.size() * 9 / 10);

    struct TRow {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    const TRow rows[] = {
        {"nothing", {}},
        {"unknown signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"cut PNG", cut},
        {"JPEG headers only", jhead},
        {"JPEG cut inside the coded data", jcut},
        {"damaged BMP", {'B', 'M', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 54, 0, 0, 0}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Pictures::TPicture pic;
        pic.Bitmap().SetSize(2, 2);
        std::vector<uint8_t> bytes = {0, 0};
        bytes.insert(bytes.end(), row.Bytes.begin(), row.Bytes.end());
        Stream::TMemoryStream ms(bytes);
        ms.SetPosition(2);
        EXPECT_THROW(pic.LoadFromStream(ms), BmpCodec::EInvalidGraphic);
        EXPECT_EQ(ms.Position(), 2);
        EXPECT_EQ(pic.Bitmap().Width(), 2);
        EXPECT_EQ(pic.Format(), TPictureFormat::Unknown);
    }

    Stream::TMemoryStream out;
    EXPECT_THROW(Pictures::TJPEGImage().SaveToStream(out), BmpCodec::EInvalidGraphic);
    EXPECT_THROW(Pictures::TPngImage().SaveToStream(out), BmpCodec::EInvalidGraphic);
}
