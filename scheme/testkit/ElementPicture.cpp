#include "scheme/testkit/ElementPicture.h"

#include <gtest/gtest.h>

#include "core/Project.h"
#include "platform/canvas/Bitmap.h"

namespace ElementPicture {

QImage DrawAt(Element::TElement& element, const std::vector<std::pair<std::string, float>>& values, int32_t width,
              int32_t height, Canvas::TColor background)
{
    for (const auto& [tag, value] : values) {
        std::string error;
        EXPECT_TRUE(Project::SetValue(tag, value, &error)) << tag << ": " << error;
    }
    element.PollTags(true);
    Bitmap::TBitmap canvas(width, height);
    canvas.Canvas().Brush.Color = background;
    canvas.Canvas().FillRect(Canvas::Rect(0, 0, width, height));
    element.Draw(canvas.Canvas(), false);
    return canvas.Image().copy();
}

}  // namespace ElementPicture
