/*
 * Checks the rectangle helpers and the window capture of GraphMat against values worked out by
 * hand. The geometry tests are pure calls on integer points and run through tables of cases. The
 * capture test paints a real widget, so it needs a running Qt application.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "scheme/frame/model/GraphMat.h"

namespace {

using Canvas::TPoint;
using Canvas::TRect;

TEST(GraphMat, RectFromPointsNormalisesAndWidensThinRectangles)
{
    struct TCase {
        TPoint A, B;
        TRect Expected;
    };
    // A side shorter than 2 grows by 1 at both ends. From (10,20) to (11,20) the width is 1 and
    // the height 0, which gives 9..12 and 19..21; a width of 2, as in the last case, stays.
    const TCase cases[] = {
        {{10, 10}, {10, 20}, {9, 10, 11, 20}}, {{30, 5}, {10, 25}, {10, 5, 30, 25}},
        {{10, 20}, {11, 20}, {9, 19, 12, 21}}, {{4, 4}, {4, 4}, {3, 3, 5, 5}},
        {{0, 7}, {2, 3}, {0, 3, 2, 7}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.A.X << "," << c.A.Y << " " << c.B.X << "," << c.B.Y);
        EXPECT_EQ(GraphMat::RectFromPoints(c.A, c.B), c.Expected);
    }
}

TEST(GraphMat, PointInRectIncludesAllFourEdges)
{
    const TRect r{0, 0, 10, 5};
    EXPECT_TRUE(GraphMat::PointInRect({0, 0}, r));
    EXPECT_TRUE(GraphMat::PointInRect({10, 5}, r));
    EXPECT_FALSE(GraphMat::PointInRect({11, 5}, r));
    EXPECT_FALSE(GraphMat::PointInRect({5, -1}, r));
}

TEST(GraphMat, LineCapRects)
{
    struct TCase {
        int32_t W;
        bool Flag;
        TRect Outer, Inner;
    };
    // The outer square has a side of W + 4, so 8 for W = 4, and the inner one lies 1 inside it all
    // round. With the flag off, the square of width 4 moves 1 to the right.
    const TCase cases[] = {
        {4, true, {7, 7, 15, 15}, {8, 8, 14, 14}},
        {4, false, {8, 7, 16, 15}, {9, 8, 15, 14}},
        {3, true, {8, 8, 15, 15}, {9, 9, 14, 14}},
        {1, true, {8, 8, 13, 13}, {9, 9, 12, 12}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "w " << c.W << " flag " << c.Flag);
        EXPECT_EQ(GraphMat::LineCapRect(c.W, c.Flag, 10, 10), c.Outer);
        EXPECT_EQ(GraphMat::LineCapRectInner(c.W, c.Flag, 10, 10), c.Inner);
    }
}

TEST(GraphMat, CaptureWindowCopiesTheControlImage)
{
    QWidget w;
    // Without this the widget would not fill itself with the palette colour that is looked for
    // below.
    w.setAutoFillBackground(true);
    QPalette p = w.palette();
    p.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    w.setPalette(p);
    w.resize(17, 9);
    auto bitmap = GraphMat::CaptureWindow(&w);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 17);
    EXPECT_EQ(bitmap->Height(), 9);
    // Red is the low byte here, so the RGB colour 12 34 56 reads as 0x563412.
    EXPECT_EQ(bitmap->PixelColor(8, 4), 0x563412);
    EXPECT_EQ(GraphMat::CaptureWindow(nullptr), nullptr);
}

}  // namespace
