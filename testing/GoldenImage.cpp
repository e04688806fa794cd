#include "testing/GoldenImage.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace GoldenImage {

namespace {

QImage Comparable(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

std::string ActualFile(const std::string& pngFile)
{
    return std::filesystem::path(pngFile).stem().string() + ".actual.png";
}

}  // namespace

bool Updating()
{
    const char* value = std::getenv("KOV_UPDATE_GOLDEN");
    return value && std::strcmp(value, "1") == 0;
}

::testing::AssertionResult Matches(const QImage& picture, const std::string& pngFile)
{
    const QImage actual = Comparable(picture);
    if (Updating()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(pngFile).parent_path(), ec);
        if (!actual.save(QString::fromStdString(pngFile), "PNG"))
            return ::testing::AssertionFailure() << "cannot write " << pngFile;
        return ::testing::AssertionSuccess() << "rewritten " << pngFile;
    }
    QImage expected;
    if (!expected.load(QString::fromStdString(pngFile), "PNG"))
        return ::testing::AssertionFailure() << "no picture " << pngFile << " (KOV_UPDATE_GOLDEN=1 writes it)";
    expected = Comparable(expected);
    auto keep = [&] {
        actual.save(QString::fromStdString(ActualFile(pngFile)), "PNG");
        return " (the picture drawn is " + ActualFile(pngFile) + "; KOV_UPDATE_GOLDEN=1 takes it)";
    };
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << pngFile << " is " << expected.width() << " x " << expected.height() << ", the picture "
               << actual.width() << " x " << actual.height() << keep();
    int64_t differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if ((actual.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from " << pngFile << ", the first at ("
                                         << firstX << ", " << firstY << ")" << keep();
}

}  // namespace GoldenImage
