#pragma once
// A code control on the offscreen screen with the fixed-pitch font the property dialogs
// use, and the cell geometry tests aim at.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <memory>

#include "platform/canvas/Canvas.h"

namespace CodeTest {

inline Canvas::TFont CourierFont()
{
    Canvas::TFont f;
    f.Name = "Courier New";
    f.Height = -13;
    f.Charset = 204;
    return f;
}

inline Canvas::TFont ArialFont()
{
    Canvas::TFont f;
    f.Name = "Arial";
    f.Height = -13;
    return f;
}

inline int32_t CharWidth(const Canvas::TFont& font, const char* text = "W")
{
    Canvas::TCanvas c;
    c.Font = font;
    return c.TextWidth(text);
}

// Any pixel of the colour inside [x0, x1) x [y0, y1) of the picture.
inline bool HasColor(const QImage& img, int x0, int y0, int x1, int y1, Canvas::TColor color)
{
    QImage copy = img;
    Canvas::TCanvas c(&copy);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (c.GetPixel(x, y) == Canvas::ColorToRGB(color))
                return true;
    return false;
}

template <class TControl>
struct TCodeFixture : ::testing::Test {
    std::unique_ptr<TControl> C;
    int32_t W = 0;
    int32_t LH = 0;

    void SetUp() override
    {
        C = std::make_unique<TControl>();
        C->resize(400, 17 + 13 * 15);
        C->SetFont(CourierFont());
        C->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(C.get()));
        W = CharWidth(CourierFont());
        LH = C->LineHeight();
        ASSERT_GT(W, 0);
        ASSERT_GE(LH, 13);
    }
    void TearDown() override { C.reset(); }

    // A point inside the cell of a column on a row shown.
    QPoint Cell(int32_t row, int32_t col) const { return QPoint(C->VertPanelWidth() + col * W + 1, row * LH + LH / 2); }
    // The pixel box of columns [from, to) on a row, in the painted picture.
    void Box(int32_t row, int32_t from, int32_t to, int& x0, int& y0, int& x1, int& y1) const
    {
        x0 = C->VertPanelWidth() + from * W;
        x1 = C->VertPanelWidth() + to * W;
        y0 = row * LH;
        y1 = y0 + LH;
    }
    bool CellsHave(QImage& img, int32_t row, int32_t from, int32_t to, Canvas::TColor color) const
    {
        int x0, y0, x1, y1;
        Box(row, from, to, x0, y0, x1, y1);
        return HasColor(img, x0, y0, x1, y1, color);
    }
    void Click(int32_t row, int32_t col) { QTest::mouseClick(C.get(), Qt::LeftButton, {}, Cell(row, col)); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(C.get(), key, mods);
    }
};

}  // namespace CodeTest
