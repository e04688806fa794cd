// The windowed-element base: its widget shown over the rectangle at run time, hidden in a
// scheme editor, moved and sized with the element, and drawn by the editor as a picture
// with the grips in the picture's own corners.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "scheme/frame/elements/WinElement.h"

namespace {

// A widget that paints itself one colour, and an element that carries it.
class TFlatWidget : public QWidget {
public:
    explicit TFlatWidget(QWidget* parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0, 0, 255));
        setPalette(p);
    }
};

class TFlatElement : public WinElement::TWinElement {
public:
    TFlatElement(QWidget* owner, const Element::TElementCreateInfo& info) : TWinElement(owner, info)
    {
        AttachControl(new TFlatWidget(owner), false);
    }
    TFlatElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                 const Element::TPoint& a, const Element::TPoint& b)
        : TWinElement(owner, info, r, a, b)
    {
        AttachControl(new TFlatWidget(owner), true);
    }
    void Place(const Element::TRect& r) { FBounds = r; }
    using TWinElement::ClickOwnerAtCorner;
};

// A panel that notes the mouse presses and releases it gets.
class TClickPanel : public QWidget {
public:
    std::vector<std::pair<QEvent::Type, QPoint>> Events;

protected:
    void mousePressEvent(QMouseEvent* event) override { Note(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Note(event); }

private:
    void Note(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton)
            Events.emplace_back(event->type(), event->position().toPoint());
    }
};

TEST(WinElement, RunTimeWidgetFollowsTheElement)
{
    QWidget panel;
    panel.resize(200, 150);
    panel.show();
    TFlatElement e(&panel, Element::TElementCreateInfo{});
    ASSERT_NE(e.Control(), nullptr);
    EXPECT_EQ(e.Control()->parentWidget(), &panel);
    EXPECT_TRUE(e.Control()->isVisible()) << "a run-time widget is shown";
    e.Place(Canvas::Rect(30, 20, 90, 60));
    e.Recalculate();
    EXPECT_EQ(e.Control()->geometry(), QRect(30, 20, 60, 40));
    // Bounds given right to left still give a widget of their absolute size.
    e.Place(Canvas::Rect(90, 60, 30, 20));
    e.Recalculate();
    EXPECT_EQ(e.Control()->size(), QSize(60, 40));
    // At run time nothing is drawn on the panel's picture.
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    Canvas::TCanvas canvas(&image);
    e.Draw(canvas, false);
    EXPECT_EQ(image.pixel(60, 40) & 0xFFFFFF, 0xFFFFFFu);
}

// A shown panel of a scheme editor.
class WinElementEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.resize(200, 150);
        panel.show();
        design.Design = 1;
    }
    QWidget panel;
    Element::TElementCreateInfo design;
};

TEST_F(WinElementEditor, DrawsAPictureWithGripsInItsCorners)
{
    TFlatElement e(&panel, design, Canvas::Rect(40, 30, 120, 80), {40, 30}, {120, 80});
    EXPECT_FALSE(e.Control()->isVisible()) << "a designer's widget is parked out of sight";
    EXPECT_EQ(e.Control()->size(), QSize(80, 50)) << "but of the element's size";
    e.Recalculate();
    EXPECT_FALSE(e.Control()->isVisible());
    EXPECT_EQ(e.Control()->pos(), QPoint(40, 30));

    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    Canvas::TCanvas canvas(&image);
    e.Draw(canvas, false);
    EXPECT_EQ(image.pixel(80, 55) & 0xFFFFFF, 0x0000FFu) << "the widget's picture at the bounds";
    EXPECT_EQ(image.pixel(39, 55) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(120, 55) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_FALSE(e.Snapshot().Empty()) << "kept for the next drawing";

    e.SetSelected(true);
    image.fill(Qt::white);
    e.Draw(canvas, false);
    EXPECT_EQ(image.pixel(40 + 3, 30 + 3) & 0xFFFFFF, 0xFF0000u) << "red grip at point 0";
    EXPECT_EQ(image.pixel(120 - 4, 80 - 4) & 0xFFFFFF, 0x00FF00u) << "green grip at point 1";
    e.SetSelected(false);
    e.SetMultiSelected(true);
    image.fill(Qt::white);
    e.Draw(canvas, false);
    EXPECT_EQ(image.pixel(40 + 3, 30 + 3) & 0xFFFFFF, 0x0000FFu) << "blue group grips";
    EXPECT_EQ(image.pixel(40, 30) & 0xFFFFFF, 0xFFFFFFu) << "with white pens";

    e.ReleaseSnapshot();
    EXPECT_TRUE(e.Snapshot().Empty());
}

// A type with its own rule for the window's rectangle, a layout step after placing, and a
// picture it may refuse to give.
class TRuledElement : public WinElement::TWinElement {
public:
    TRuledElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                  const Element::TPoint& a, const Element::TPoint& b)
        : TWinElement(owner, info, r, a, b)
    {
        AttachControl(new TFlatWidget(owner), true);
    }
    void Place(const Element::TRect& r) { FBounds = r; }
    bool NoPicture = false;
    std::vector<QRect> PlacedAt;  // the widget's rectangle at each layout step
    bool HiddenWhenPlaced = false;

protected:
    QRect ControlRect() const override
    {
        const Element::TRect& b = FBounds;
        return QRect(b.Left, b.Top, std::max(10, b.Right - b.Left), std::max(10, b.Bottom - b.Top));
    }
    void ControlPlaced() override
    {
        PlacedAt.push_back(Control()->geometry());
        HiddenWhenPlaced = Control()->isHidden();
    }
    QImage CaptureControl() override { return NoPicture ? QImage() : TWinElement::CaptureControl(); }
};

TEST_F(WinElementEditor, TypeRulesPlaceLayOutAndPictureTheWidget)
{
    TRuledElement e(&panel, design, Canvas::Rect(40, 30, 42, 80), {40, 30}, {42, 80});
    EXPECT_EQ(e.Control()->geometry(), QRect(-1000, -1000, 10, 50)) << "parked at the type's size";
    EXPECT_TRUE(e.PlacedAt.empty()) << "no layout step while parked";
    e.Place(Canvas::Rect(50, 40, 45, 100));
    e.Recalculate();
    ASSERT_EQ(e.PlacedAt.size(), 1u);
    EXPECT_EQ(e.PlacedAt[0], QRect(50, 40, 10, 60)) << "laid out after taking the type's rectangle";
    EXPECT_TRUE(e.HiddenWhenPlaced);
    EXPECT_FALSE(e.Control()->isVisible());

    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    Canvas::TCanvas canvas(&image);
    e.SetSelected(true);
    e.NoPicture = true;
    e.Draw(canvas, false);
    EXPECT_TRUE(e.Snapshot().Empty());
    for (const QPoint p : {QPoint(51, 41), QPoint(55, 70), QPoint(58, 98)})
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0xFFFFFFu) << "no picture and no grips without a picture";
    e.NoPicture = false;
    e.Draw(canvas, false);
    EXPECT_EQ(image.pixel(55, 70) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(51, 41) & 0xFFFFFF, 0xFF0000u);
}

TEST(WinElement, ClickOnTheWindowIsThePanelsClickAtTheElementsCorner)
{
    TClickPanel panel;
    panel.resize(200, 150);
    TFlatElement e(&panel, Element::TElementCreateInfo{});
    e.Place(Canvas::Rect(30, 20, 90, 60));
    e.ClickOwnerAtCorner();
    const std::vector<std::pair<QEvent::Type, QPoint>> expected = {{QEvent::MouseButtonPress, QPoint(31, 21)},
                                                                   {QEvent::MouseButtonRelease, QPoint(31, 21)}};
    EXPECT_EQ(panel.Events, expected);
    TFlatElement orphan(nullptr, Element::TElementCreateInfo{});
    orphan.ClickOwnerAtCorner();  // no panel: nothing to click
}

TEST(WinElement, WidgetGoesWithTheElementButNotTwice)
{
    auto* panel = new QWidget;
    auto e = std::make_unique<TFlatElement>(panel, Element::TElementCreateInfo{});
    QPointer<QWidget> widget = e->Control();
    e.reset();
    EXPECT_TRUE(widget.isNull());
    // A panel freed first takes its children along; the element then frees nothing.
    auto survivor = std::make_unique<TFlatElement>(panel, Element::TElementCreateInfo{});
    delete panel;
    EXPECT_EQ(survivor->Control(), nullptr);
    survivor.reset();
}

}  // namespace
