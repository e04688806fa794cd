/*
 * Checks a captioned panel by painting it into an off-screen image and by sending it mouse events
 * made by hand. The options come first in most cases: they decide whether there is a caption bar,
 * and with it the caption rect, the client area and whether a drag can start. Colours that should
 * appear nowhere else in the picture mark the bar and its text, so looking up or counting pixels
 * is enough to find them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "kit/painters/RMCtrls.h"

namespace {

using RMCtrls::TRMPanel;

// Must differ from every colour of the panel's frame and background, or the counts and the checks
// just outside the bar lose their meaning.
constexpr Canvas::TColor kBarColour = 0x00FF00;

QImage Paint(const TRMPanel& panel)
{
    // A new QImage has undefined pixels, so a check on the result relies on PaintTo having drawn
    // there.
    QImage image(panel.size(), QImage::Format_RGB32);
    Canvas::TCanvas canvas(&image);
    panel.PaintTo(canvas);
    return image;
}

// Pixels are converted before comparing because Qt keeps red in the high colour byte, while a
// TColor such as 0x0000FF has it in the lowest.
int CountColour(const QImage& image, Canvas::TColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Canvas::PixelToColor(image.pixel(x, y)) == colour)
                ++n;
    return n;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    // The button is the left one throughout; buttons is what is still held after the event, hence
    // NoButton on release. The global position is worked out from where the widget is now, which
    // matters once a drag has moved it.
    QMouseEvent e(type, QPointF(local), w->mapToGlobal(QPointF(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    // Delivered synchronously, so the panel has reacted by the time the call returns.
    QApplication::sendEvent(w, &e);
}

TEST(CaptionedPanel, DefaultsShowNoCaptionBar)
{
    TRMPanel panel(nullptr, "AlarmPanel");
    EXPECT_EQ(panel.Caption(), "AlarmPanel");
    EXPECT_EQ(panel.Options(), RMCtrls::ocNoCaption);
    EXPECT_EQ(panel.CaptionColor(), Canvas::clActiveCaption);
    EXPECT_EQ(panel.CaptionTextColor(), Canvas::clInactiveCaptionText);
    EXPECT_EQ(panel.TextAlign(), RMCtrls::TAlignment::taLeftJustify);
    panel.resize(60, 40);
    // Set although no bar is expected: a bar painted by mistake would then show up in the count
    // below.
    panel.SetCaptionColor(kBarColour);
    EXPECT_TRUE(panel.CaptionRect().IsEmpty());
    EXPECT_FALSE(panel.HitsCaption(QPoint(10, 5)));
    EXPECT_EQ(CountColour(Paint(panel), kBarColour), 0);
    EXPECT_EQ(panel.contentsRect(), QRect(0, 0, 60, 40));
}

TEST(CaptionedPanel, CaptionBarUnderTheDialogFrame)
{
    const struct {
        const char* Name;
        RMCtrls::TRMComponentsOptions Options;
        int BarHeight;  // the system's caption height less one
    } rows[] = {{"normal", 0, 18}, {"small", RMCtrls::ocSmallCaption, 14}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        TRMPanel panel(nullptr, "P");
        panel.resize(80, 60);
        panel.SetCaptionColor(kBarColour);
        panel.SetOptions(r.Options);
        // The frame takes 3 pixels on each side, so in an 80 wide panel the bar ends before column
        // 77; a normal bar covers rows 3 to 20.
        EXPECT_EQ(panel.CaptionRect(), Canvas::Rect(3, 3, 77, 3 + r.BarHeight));
        const QImage image = Paint(panel);
        auto at = [&](int x, int y) { return Canvas::PixelToColor(image.pixel(x, y)); };
        // Two opposite corners inside the bar, then one pixel just outside each of its four edges.
        EXPECT_EQ(at(3, 3), kBarColour);
        EXPECT_EQ(at(76, 3 + r.BarHeight - 1), kBarColour);
        EXPECT_NE(at(2, 3), kBarColour);
        EXPECT_NE(at(77, 3), kBarColour);
        EXPECT_NE(at(40, 3 + r.BarHeight), kBarColour);
        EXPECT_NE(at(40, 2), kBarColour);
        // The client area starts below the bar.
        EXPECT_EQ(panel.contentsRect().top(), 3 + r.BarHeight + 1);
    }
}

TEST(CaptionedPanel, CaptionTextIsDrawnInTheTextColour)
{
    TRMPanel panel(nullptr, "P");
    panel.resize(120, 50);
    panel.SetOptions(0);
    panel.SetCaptionColor(kBarColour);
    panel.SetCaptionTextColor(0x0000FF);
    // With no text the count must be zero, which proves that the red pixels counted afterwards
    // come from the letters.
    panel.SetCaption("");
    EXPECT_EQ(CountColour(Paint(panel), 0x0000FF), 0);
    panel.SetCaption("Аварии");
    EXPECT_GT(CountColour(Paint(panel), 0x0000FF), 0);
}

TEST(CaptionedPanel, OnlyRealChangesRepaintTheFrame)
{
    TRMPanel panel(nullptr, "P");
    // The later counts are relative to this one, so repaints during construction don't matter.
    const int start = panel.FrameRepaints();
    // These four calls repeat the values the panel already has after construction, so none may
    // repaint.
    panel.SetCaption("P");
    panel.SetCaptionColor(Canvas::clActiveCaption);
    panel.SetCaptionTextColor(Canvas::clInactiveCaptionText);
    panel.SetOptions(RMCtrls::ocNoCaption);
    EXPECT_EQ(panel.FrameRepaints(), start);
    panel.SetCaption("Q");
    EXPECT_EQ(panel.FrameRepaints(), start + 1);
    panel.SetCaptionColor(kBarColour);
    EXPECT_EQ(panel.FrameRepaints(), start + 2);
    panel.SetOptions(RMCtrls::ocSmallCaption);
    EXPECT_EQ(panel.FrameRepaints(), start + 3);
}

TEST(CaptionedPanel, DraggedByItsCaptionUnlessTold)
{
    QWidget parent;
    parent.resize(300, 200);
    // The parent owns the panel and deletes it, so it must not be deleted here.
    auto* panel = new TRMPanel(&parent, "P");
    panel->setGeometry(10, 10, 100, 80);
    panel->SetOptions(0);
    parent.show();  // moves and resizes of hidden widgets reach them only when shown
    int changes = 0;
    panel->OnPosChanged = [&](TRMPanel* p) {
        EXPECT_EQ(p, panel);
        ++changes;
    };
    EXPECT_TRUE(panel->HitsCaption(QPoint(20, 8)));
    EXPECT_FALSE(panel->HitsCaption(QPoint(20, 40)));
    SendMouse(panel, QEvent::MouseButtonPress, QPoint(20, 8), Qt::LeftButton);
    SendMouse(panel, QEvent::MouseMove, QPoint(50, 18), Qt::LeftButton);
    SendMouse(panel, QEvent::MouseButtonRelease, QPoint(50, 18), Qt::NoButton);
    // The panel moves by the mouse's path, (50, 18) - (20, 8) = (30, 10), from (10, 10) to (40,
    // 20).
    EXPECT_EQ(panel->pos(), QPoint(40, 20));
    // A drag may report more than one change, so only a lower bound is checked; the single resize
    // at the end must report exactly one.
    EXPECT_GE(changes, 1);

    panel->SetOptions(RMCtrls::ocNoDragUsingCaption);  // no caption bar at all
    EXPECT_FALSE(panel->HitsCaption(QPoint(20, 8)));
    // The no-drag option includes the no-caption bit. Clearing that bit brings the bar back but
    // keeps dragging off, and HitsCaption then answers false even over the bar.
    panel->SetOptions(RMCtrls::ocNoDragUsingCaption & ~RMCtrls::ocNoCaption);
    EXPECT_FALSE(panel->HitsCaption(QPoint(20, 8)));
    SendMouse(panel, QEvent::MouseButtonPress, QPoint(20, 8), Qt::LeftButton);
    SendMouse(panel, QEvent::MouseMove, QPoint(50, 18), Qt::LeftButton);
    SendMouse(panel, QEvent::MouseButtonRelease, QPoint(50, 18), Qt::NoButton);
    EXPECT_EQ(panel->pos(), QPoint(40, 20));

    changes = 0;
    panel->resize(120, 90);
    EXPECT_EQ(changes, 1);
}

}  // namespace
