#pragma once
// Small images for pixel tests: a fresh image in a background colour that no painter
// under test uses, and grids of expected pixels written as rows of characters.
#include <gtest/gtest.h>

#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace FrameTest {

constexpr Canvas::TColor kBackground = 0x123456;

struct TImage {
    TImage(int w, int h) : Image(w, h, QImage::Format_RGB32), Canvas(&Image)
    {
        Canvas.Brush.Color = kBackground;
        Canvas.FillRect(Canvas::Rect(0, 0, w, h));
        Canvas.Brush.Color = Canvas::clWhite;
    }
    Canvas::TColor At(int x, int y) const { return Canvas.GetPixel(x, y); }
    QImage Image;
    Canvas::TCanvas Canvas;
};

// Compares the image with rows of characters; legend maps each character to a colour
// ('.' is the background).
inline void ExpectGrid(const TImage& img, const std::vector<std::string>& rows, std::map<char, Canvas::TColor> legend)
{
    legend['.'] = kBackground;
    ASSERT_EQ(int(rows.size()), img.Image.height());
    for (int y = 0; y < int(rows.size()); ++y) {
        ASSERT_EQ(int(rows[y].size()), img.Image.width()) << "row " << y;
        for (int x = 0; x < int(rows[y].size()); ++x)
            EXPECT_EQ(img.At(x, y), legend.at(rows[y][x])) << "pixel (" << x << ", " << y << ")";
    }
}

// Expects every pixel outside the rectangle to be the background: whatever was drawn stayed
// inside it.
inline void ExpectPaintedInside(const TImage& img, const Canvas::TRect& r)
{
    int outside = 0;
    for (int y = 0; y < img.Image.height(); ++y)
        for (int x = 0; x < img.Image.width(); ++x)
            if ((x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) && img.At(x, y) != kBackground)
                ++outside;
    EXPECT_EQ(outside, 0) << "pixels drawn outside (" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom
                          << ")";
}

}  // namespace FrameTest
