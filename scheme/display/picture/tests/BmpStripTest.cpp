// Pictures of the picture elements: BMP images inside records with their sizes checked,
// a picture kept only as its place in the scheme file and read again for a draw, frames
// cut from strips, the colour-key modes and picture files of the three formats.
#include <gtest/gtest.h>

#include <cstring>

#include "core/LLApi.h"
#include "platform/canvas/BmpCodec.h"
#include "platform/canvas/Pictures.h"
#include "scheme/display/picture/BmpStrip.h"
#include "testing/TempProject.h"

namespace {

// A strip of n frames w x h, frame i filled with colour 0x10 * (i + 1) in blue.
Bitmap::TBitmap Strip(int32_t n, int32_t w, int32_t h)
{
    Bitmap::TBitmap strip(n * w, h);
    for (int32_t i = 0; i < n; ++i) {
        strip.Canvas().Brush.Color = 0x10 * (i + 1);
        strip.Canvas().FillRect(Canvas::Rect(i * w, 0, i * w + w, h));
    }
    return strip;
}

std::vector<uint8_t> BmpBytes(const Bitmap::TBitmap& b)
{
    Stream::TMemoryStream s;
    b.SaveToStream(s);
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

TEST(BmpStrip, ReadsAPictureInsideARecordAndStopsAtItsEnd)
{
    std::vector<uint8_t> bytes = BmpBytes(Strip(2, 4, 3));
    const size_t pictureSize = bytes.size();
    bytes.push_back(0xAB);
    Stream::TMemoryStream s(bytes);
    Bitmap::TBitmap read;
    BmpStrip::ReadBmp(s, read);
    EXPECT_EQ(read.Width(), 8);
    EXPECT_EQ(read.PixelColor(5, 1), 0x20);
    EXPECT_EQ(s.Position(), int64_t(pictureSize));
}

TEST(BmpStrip, RefusesHeadersThatDoNotFitTheRecord)
{
    const std::vector<uint8_t> good = BmpBytes(Strip(1, 4, 4));
    struct TCase {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Spoil;
    };
    const TCase cases[] = {
        {"cut inside the file header", [](std::vector<uint8_t>& b) { b.resize(10); }},
        {"not BM", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"size beyond the stream", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"size below the header",
         [](std::vector<uint8_t>& b) {
             std::memset(&b[2], 0, 4);
             b[2] = 5;
         }},
        {"size of 4 GB", [](std::vector<uint8_t>& b) { std::memset(&b[2], 0xFF, 4); }},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.Spoil(bytes);
        Stream::TMemoryStream s(bytes);
        Bitmap::TBitmap read;
        EXPECT_THROW(BmpStrip::ReadBmp(s, read), Stream::EStreamError) << c.Name;
        EXPECT_TRUE(read.Empty()) << c.Name;
    }
}

TEST(BmpStrip, CutsEqualFramesAndNeverFails)
{
    const Bitmap::TBitmap strip = Strip(3, 30, 30);  // 90 x 30
    const Bitmap::TBitmap third = BmpStrip::CutFrame(strip, 3, 2);
    ASSERT_EQ(third.Width(), 30);
    EXPECT_EQ(third.PixelColor(0, 0), 0x30);
    EXPECT_EQ(third.PixelColor(29, 29), 0x30);
    EXPECT_EQ(BmpStrip::CutFrame(strip, 0, 0).Width(), 90) << "no frame count: the whole strip";
    EXPECT_EQ(BmpStrip::CutFrame(strip, 3, 7).PixelColor(0, 0), 0x10) << "an index past the strip: frame 0";
    EXPECT_EQ(BmpStrip::CutFrame(strip, 3, -1).PixelColor(0, 0), 0x10);
    EXPECT_TRUE(BmpStrip::CutFrame(strip, 1000, 0).Empty()) << "frames under a pixel wide";
    EXPECT_TRUE(BmpStrip::CutFrame(Bitmap::TBitmap(), 2, 0).Empty());
}

TEST(BmpStrip, ColourKeyModes)
{
    // 2 x 2: top-left red, top-right green, bottom-left blue, bottom-right white.
    Bitmap::TBitmap p(2, 2);
    p.Canvas().SetPixel(0, 0, 0x0000FF);
    p.Canvas().SetPixel(1, 0, 0x00FF00);
    p.Canvas().SetPixel(0, 1, 0xFF0000);
    p.Canvas().SetPixel(1, 1, 0xFFFFFF);
    struct TCase {
        BmpStrip::TKey Key;
        Canvas::TColor Fixed;
        Canvas::TColor Expected[4];  // (0,0) (1,0) (0,1) (1,1); 0x123456 is the canvas
    };
    const TCase cases[] = {
        {BmpStrip::TKey::None, Canvas::clNone, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}},
        {BmpStrip::TKey::BottomLeft, Canvas::clNone, {0x0000FF, 0x00FF00, 0x123456, 0xFFFFFF}},
        {BmpStrip::TKey::TopLeft, Canvas::clNone, {0x123456, 0x00FF00, 0xFF0000, 0xFFFFFF}},
        {BmpStrip::TKey::Fixed, 0x00FF00, {0x0000FF, 0x123456, 0xFF0000, 0xFFFFFF}},
    };
    for (const TCase& c : cases) {
        Bitmap::TBitmap canvas(2, 2);
        canvas.Canvas().Brush.Color = 0x123456;
        canvas.Canvas().FillRect(Canvas::Rect(0, 0, 2, 2));
        BmpStrip::DrawKeyed(canvas.Canvas(), 0, 0, p, c.Key, c.Fixed);
        EXPECT_EQ(canvas.PixelColor(0, 0), c.Expected[0]) << int(c.Key);
        EXPECT_EQ(canvas.PixelColor(1, 0), c.Expected[1]) << int(c.Key);
        EXPECT_EQ(canvas.PixelColor(0, 1), c.Expected[2]) << int(c.Key);
        EXPECT_EQ(canvas.PixelColor(1, 1), c.Expected[3]) << int(c.Key);
    }
}

TEST(BmpStrip, APictureReadAgainForEveryDrawAndJournalledOnceWhenItCannotBe)
{
    TempProject::TTempProject project;
    project.Load("id;name;value;min;max\n");
    LLApi::Clear();
    // A record: 3 bytes of something else, then the picture, then a trailer.
    std::vector<uint8_t> bytes = {1, 2, 3};
    const std::vector<uint8_t> picture = BmpBytes(Strip(2, 5, 5));
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    bytes.push_back(9);
    Stream::TMemoryStream file(bytes);
    file.SetPosition(3);

    BmpStrip::TSchemePicture kept;
    kept.Load(file, true, &file);
    EXPECT_EQ(kept.Position(), 3);
    EXPECT_EQ(kept.Picture(), nullptr) << "at run time the picture stays in the file";
    EXPECT_EQ(file.Position(), int64_t(3 + picture.size()));

    file.SetPosition(1);
    const Bitmap::TBitmap* fetched = kept.Fetch(&file);
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(fetched->PixelColor(7, 2), 0x20);
    EXPECT_EQ(file.Position(), 1) << "the panel's stream keeps its position";
    kept.Release();
    EXPECT_EQ(kept.Picture(), nullptr);

    // Loaded without a file to read from later (a record in memory): kept in memory.
    file.SetPosition(3);
    BmpStrip::TSchemePicture inMemory;
    inMemory.Load(file, true, nullptr);
    ASSERT_NE(inMemory.Picture(), nullptr);
    inMemory.Release();
    EXPECT_NE(inMemory.Picture(), nullptr);

    // The file changes under the element: no picture, one journal line for any number of
    // draws, and the stream's position is kept.
    Stream::TMemoryStream damaged(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
    EXPECT_EQ(kept.Fetch(&damaged), nullptr);
    EXPECT_EQ(kept.Fetch(&damaged), nullptr);
    EXPECT_EQ(LLApi::Entries().size(), 1u);

    // Saving writes the picture read from the file and remembers its new place, a place
    // in the stream written: from then on the picture is kept in memory.
    Stream::TMemoryStream out;
    out.WriteBuffer("xy", 2);
    kept.Save(out, &file);
    EXPECT_EQ(kept.Position(), 2);
    EXPECT_EQ(out.Size(), int64_t(2 + picture.size()));
    ASSERT_NE(kept.Picture(), nullptr);
    EXPECT_EQ(kept.Picture()->PixelColor(7, 2), 0x20);
}

TEST(BmpStrip, PictureFilesOfTheThreeFormats)
{
    TempProject::TTempProject project;
    project.Load("id;name;value;min;max\n");
    const Bitmap::TBitmap strip = Strip(2, 4, 4);
    strip.SaveToFile(project.Path("a.bmp"));
    Pictures::TPngImage png;
    png.Assign(strip);
    png.SaveToFile(project.Path("named-wrongly.bmp"));
    Pictures::TJPEGImage jpeg;
    jpeg.Assign(strip);
    jpeg.SaveToFile(project.Path("c.jpg"));
    for (const char* name : {"a.bmp", "named-wrongly.bmp", "c.jpg"}) {
        Bitmap::TBitmap read;
        std::string error;
        EXPECT_TRUE(BmpStrip::LoadPictureFile(project.Path(name), read, &error)) << name << ": " << error;
        EXPECT_EQ(read.Width(), 8) << name;
    }
    project.Write("junk.bmp", "BM not really");
    Bitmap::TBitmap read;
    std::string error;
    EXPECT_FALSE(BmpStrip::LoadPictureFile(project.Path("junk.bmp"), read, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(read.Empty());
}

}  // namespace
