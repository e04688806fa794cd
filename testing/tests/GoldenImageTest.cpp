// Golden pictures: an equal picture passes, a differing one fails with the first pixel and
// is left beside the program, and the update switch writes the committed file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <filesystem>

#include "testing/GoldenImage.h"
#include "testing/TempDir.h"

namespace {

QImage Picture(QRgb colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(GoldenImage, ComparesExactlyAndRewritesOnlyWhenAsked)
{
    TempDir::TTempDir dir;
    const std::string file = dir.Path("golden/square.png");
    unsetenv("KOV_UPDATE_GOLDEN");
    const ::testing::AssertionResult missing = GoldenImage::Matches(Picture(0xFF102030), file);
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("KOV_UPDATE_GOLDEN=1"), std::string::npos);

    setenv("KOV_UPDATE_GOLDEN", "1", 1);
    EXPECT_TRUE(GoldenImage::Matches(Picture(0xFF102030), file));
    unsetenv("KOV_UPDATE_GOLDEN");
    EXPECT_TRUE(GoldenImage::Matches(Picture(0xFF102030), file));

    QImage changed = Picture(0xFF102030);
    changed.setPixel(5, 3, 0xFF102031);
    const ::testing::AssertionResult differs = GoldenImage::Matches(changed, file);
    EXPECT_FALSE(differs);
    EXPECT_NE(std::string(differs.message()).find("1 pixels differ"), std::string::npos) << differs.message();
    EXPECT_NE(std::string(differs.message()).find("(5, 3)"), std::string::npos) << differs.message();
    QImage left;
    ASSERT_TRUE(left.load("square.actual.png"));
    EXPECT_EQ(left.pixel(5, 3), 0xFF102031u);

    EXPECT_FALSE(GoldenImage::Matches(QImage(9, 6, QImage::Format_RGB32), file)) << "another size";
    std::filesystem::remove("square.actual.png");
}

}  // namespace
