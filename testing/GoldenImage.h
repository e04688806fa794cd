#pragma once
// Pictures compared with committed PNG files, pixel for pixel. A picture that differs
// fails the test, names the first differing pixel and leaves the picture it got beside
// the test program (NAME.actual.png). With KOV_UPDATE_GOLDEN=1 in the environment the
// committed file is written from the picture instead, for a person to review in the
// change.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

namespace GoldenImage {

// True when the environment asks for the committed pictures to be rewritten.
bool Updating();

// Compares the picture with the PNG file (or writes it, see above).
::testing::AssertionResult Matches(const QImage& picture, const std::string& pngFile);

}  // namespace GoldenImage
