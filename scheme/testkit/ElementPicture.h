#pragma once
// An element drawn as a picture for golden-image tests: its tags set through the core,
// polled, and the element drawn on a canvas of its own.
#include <QImage>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "scheme/frame/elements/Element.h"

namespace ElementPicture {

// The element drawn at run time with its tags at the given values (set through the core,
// then polled), on a canvas of the size filled with the colour.
QImage DrawAt(Element::TElement& element, const std::vector<std::pair<std::string, float>>& values, int32_t width,
              int32_t height, Canvas::TColor background);

}  // namespace ElementPicture
