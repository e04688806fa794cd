#pragma once
// Pictures compared with committed PNG files, pixel for pixel. A picture that differs
// fails the test, names the first differing pixel and leaves the picture it got beside
// the test program (NAME.actual.png). With KOV_UPDATE_GOLDEN=1 in the environment the
// committed file is written from the picture instead, for a person to review in the
// change.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "scheme/frame/elements/Element.h"

namespace GoldenImage {

// True when the environment asks for the committed pictures to be rewritten.
bool Updating();

// Compares the picture with the PNG file (or writes it, see above).
::testing::AssertionResult Matches(const QImage& picture, const std::string& pngFile);

// The element drawn at run time with its tags at the given values (set through the core,
// then polled), on a canvas of the size filled with the colour.
QImage DrawAt(Element::TElement& element, const std::vector<std::pair<std::string, float>>& values, int32_t width,
              int32_t height, Canvas::TColor background);

}  // namespace GoldenImage
