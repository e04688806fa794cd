// The shaped windows' frames: the window shape cut from each frame bitmap's key colour,
// compared as a mask with committed pictures (KOV_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <QPainter>

#include "tagtools/palvesto/FrameBitmaps.h"
#include "testing/GoldenImage.h"
#include "testing/TestPaths.h"

namespace {

std::string Golden(const std::string& name)
{
    return TestPaths::Source("/tagtools/palvesto/tests/golden/") + name + ".png";
}

// White where the region holds a pixel, black elsewhere.
QImage Mask(const QRegion& region, QSize size)
{
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter painter(&mask);
    for (const QRect& r : region)
        painter.fillRect(r, Qt::white);
    return mask;
}

TEST(FrameBitmaps, ShapeOfEachFrameMatchesItsMask)
{
    for (const char* name : {"RECT_FRAME", "ROUND_RECT_FRAME", "RECT_TYPE1_FRAME", "ROUND_RECT_TYPE2_FRAME",
                             "RECT_TYPE3_FRAME", "ROUND_RECT_TYPE4_FRAME"}) {
        SCOPED_TRACE(name);
        const QImage frame = FrameBitmaps::Frame(name);
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame.pixel(0, 0), FrameBitmaps::kOutside);
        EXPECT_TRUE(GoldenImage::Matches(Mask(FrameBitmaps::RegionFromBitmap(frame), frame.size()), Golden(name)));
    }
    EXPECT_TRUE(FrameBitmaps::Frame("NO_SUCH_FRAME").isNull());
}

TEST(FrameBitmaps, FrameSizesAndPointerCorners)
{
    struct TCase {
        const char* Name;
        QSize Size;
        QPoint Tip;  // the pointer's tip lies in the shape
    };
    const TCase cases[] = {
        {"RECT_TYPE1_FRAME", QSize(469, 370), QPoint(2, 367)},
        {"RECT_TYPE2_FRAME", QSize(469, 370), QPoint(466, 367)},
        {"RECT_TYPE3_FRAME", QSize(469, 370), QPoint(2, 2)},
        {"RECT_TYPE4_FRAME", QSize(465, 370), QPoint(462, 2)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage frame = FrameBitmaps::Frame(c.Name);
        EXPECT_EQ(frame.size(), c.Size);
        EXPECT_TRUE(FrameBitmaps::RegionFromBitmap(frame).contains(c.Tip));
    }
    EXPECT_EQ(FrameBitmaps::Frame("RECT_FRAME").size(), QSize(416, 290));
}

TEST(FrameBitmaps, RunsAreOnePixelHighAndSkipTheKeyColour)
{
    // Two runs in the first row, none in the second, one in the third.
    QImage picture(6, 3, QImage::Format_RGB32);
    picture.fill(0xFF123456);
    const QRgb key = 0xFF123456;
    picture.setPixel(1, 0, 0xFF000000);
    picture.setPixel(2, 0, 0xFF000001);
    picture.setPixel(5, 0, 0xFFFFFFFF);
    for (int x = 0; x < 6; ++x)
        picture.setPixel(x, 2, x == 0 ? key : 0xFF00FF00);
    const std::vector<QRect> runs = FrameBitmaps::OpaqueRuns(picture);
    const std::vector<QRect> expected = {QRect(1, 0, 2, 1), QRect(5, 0, 1, 1), QRect(1, 2, 5, 1)};
    EXPECT_EQ(runs, expected);

    FrameBitmaps::FillInner(picture, 0x0000FF);  // the centre (3, 1) has the key colour here
    EXPECT_EQ(picture.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(1, 0) & 0xFFFFFF, 0u);
}

}  // namespace
