/*
 * Holds the behaviour that position controls share: value and range, painting, mouse, keys and
 * wheel, plus free functions that draw lines, bevels, tracks and pointers. Input handlers work out
 * a position and hand it to SetPosition, which limits it, repaints and reports a change;
 * FinishMove then reports the end of a drag or step. A derived control supplies PositionAt and
 * PaintContent, both working in coordinates without the content offsets. PaintAll serves the
 * screen and Picture alike. FMoving and FDragged carry a mouse gesture from press through move to
 * release.
 */
#include "kit/controls/PositionCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace PositionCtrl {

namespace {

constexpr Canvas::TColor kDisabledInk = 0x808080;

}  // namespace

QString FormatNumber(double value, int precisionStyle, int precision, char decimalSeparator)
{
    // Style 0 counts significant digits and drops trailing zeros, other styles count decimals: 2.5
    // at precision 2 gives 2.5 or 2.50. Style 0 needs at least one digit, so precision 0 is raised
    // to 1.
    precision = std::clamp(precision, 0, 16);
    QString text = precisionStyle == 0 ? QString::number(value, 'g', std::max(precision, 1))
                                       : QString::number(value, 'f', precision);
    // QString::number writes a dot whatever the locale, so the dot is the one character to
    // replace.
    if (decimalSeparator != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(decimalSeparator));
    return text;
}

void DrawStyledLine(QPainter& painter, QPointF a, QPointF b, int style, const QColor& colour, int width)
{
    if (style == 0) {
        painter.setPen(QPen(colour, width));
        painter.drawLine(a, b);
        return;
    }
    // Two lines side by side: light then dark for raised, dark then light for lowered.
    const QColor light(Qt::white), dark(Qt::darkGray);
    // The second line is shifted across the main direction of the first, or it would mostly cover
    // it. An exact diagonal counts as horizontal.
    const bool vertical = std::abs(b.x() - a.x()) < std::abs(b.y() - a.y());
    const QPointF shift = vertical ? QPointF(1, 0) : QPointF(0, 1);
    painter.setPen(QPen(style == 1 ? light : dark, width));
    painter.drawLine(a, b);
    painter.setPen(QPen(style == 1 ? dark : light, width));
    painter.drawLine(a + shift, b + shift);
}

// Draws one ring per pixel of width, each one pixel further in. The bottom and right lines come
// last, so the two corners they share with the top and left take their colour.
void DrawBevel(QPainter& painter, const QRect& r, bool raised, int width)
{
    const QColor light(Qt::white), dark(128, 128, 128);
    for (int i = 0; i < width; ++i) {
        const QRect q = r.adjusted(i, i, -i, -i);
        painter.setPen(raised ? light : dark);
        painter.drawLine(q.topLeft(), q.topRight());
        painter.drawLine(q.topLeft(), q.bottomLeft());
        painter.setPen(raised ? dark : light);
        painter.drawLine(q.bottomLeft(), q.bottomRight());
        painter.drawLine(q.topRight(), q.bottomRight());
    }
}

void DrawTrack(QPainter& painter, const QRect& track, uint8_t style, const QColor& colour)
{
    switch (style) {
    case 0:
        painter.setPen(Qt::black);
        painter.setBrush(colour);
        // With a one pixel pen drawRect reaches one pixel beyond the rectangle's width and height,
        // hence the smaller rectangle.
        painter.drawRect(track.adjusted(0, 0, -1, -1));
        painter.setBrush(Qt::NoBrush);
        break;
    case 2:
    case 3:
        painter.fillRect(track, colour);
        DrawBevel(painter, track.adjusted(0, 0, -1, -1), style == 3);
        break;
    default:
        painter.fillRect(track, colour);
    }
}

void DrawLinearPointer(QPainter& painter, const TPointerPaint& p)
{
    const QRect& body = p.Body;
    uint8_t style = p.Style;
    // Falling back to the plain bar here lets case 5 use the bitmap without a further null check.
    if (style == 5 && (!p.Bitmap || p.Bitmap->isNull()))
        style = 2;
    switch (style) {
    case 5:
        // The bitmap is centred on the body at its own size, so it can reach past the body.
        painter.drawImage(body.center() - QPoint(p.Bitmap->width() / 2, p.Bitmap->height() / 2), *p.Bitmap);
        return;
    case 1: {
        // A wedge: the back two thirds square, the front narrowing to the tip.
        QPolygon poly;
        if (p.Vertical) {
            const int back = p.ScaleAfter ? body.left() : body.right();
            const int tip = p.ScaleAfter ? body.right() : body.left();
            // The signed difference makes one formula serve both directions: back 10 and tip 22
            // put the neck at 18, back 22 and tip 10 put it at 14.
            const int neck = back + (tip - back) * 2 / 3;
            poly << QPoint(back, body.top()) << QPoint(neck, body.top()) << QPoint(tip, body.center().y())
                 << QPoint(neck, body.bottom()) << QPoint(back, body.bottom());
        } else {
            const int back = p.ScaleAfter ? body.top() : body.bottom();
            const int tip = p.ScaleAfter ? body.bottom() : body.top();
            const int neck = back + (tip - back) * 2 / 3;
            poly << QPoint(body.left(), back) << QPoint(body.left(), neck) << QPoint(body.center().x(), tip)
                 << QPoint(body.right(), neck) << QPoint(body.right(), back);
        }
        painter.setPen(p.Enabled ? Qt::black : Qt::gray);
        painter.setBrush(p.Face);
        painter.drawPolygon(poly);
        painter.setBrush(Qt::NoBrush);
        return;
    }
    case 4:
        painter.fillRect(body, p.Indicator);
        DrawBevel(painter, body.adjusted(0, 0, -1, -1), true);
        return;
    default:
        break;
    }
    painter.fillRect(body, p.Face);
    DrawBevel(painter, body.adjusted(0, 0, -1, -1), true);
    if (style == 0) {
        // The LED: a small lamp in the middle of the bar.
        const int across = std::max((p.Vertical ? body.width() : body.height()) / 3, 2);
        const int along = std::max((p.Vertical ? body.height() : body.width()) / 2 - 1, 1);
        QRect led = p.Vertical ? QRect(0, 0, across, along) : QRect(0, 0, along, across);
        led.moveCenter(body.center());
        painter.fillRect(led, p.Indicator);
    } else if (style == 3) {
        painter.setPen(QPen(p.Indicator, 2));
        if (p.Vertical)
            painter.drawLine(body.left() + 3, body.center().y(), body.right() - 3, body.center().y());
        else
            painter.drawLine(body.center().x(), body.top() + 3, body.center().x(), body.bottom() - 3);
    }
}

TPositionControl::TPositionControl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
}

// The range may run backwards, so its ends are sorted first, as std::clamp needs lo <= hi. An
// unchanged position returns early, with neither repaint nor callback. The handler runs after
// FPosition is stored and so reads the new value.
void TPositionControl::SetPosition(double position)
{
    const double lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    const double p = Snap(std::clamp(position, lo, hi));
    if (p == FPosition)
        return;
    FPosition = p;
    update();
    if (OnPositionChange)
        OnPositionChange();
}

void TPositionControl::SetRange(double min, double max)
{
    FMin = min;
    FMax = max;
    // The scale changes even if the position does not, and SetPosition repaints only on a change.
    // Both ends are stored before that call, so the old position is limited to the complete new
    // range, which may fire OnPositionChange.
    update();
    SetPosition(FPosition);
}

void TPositionControl::SetBackGroundColor(Canvas::TColor colour)
{
    FBackColor = colour;
    update();
}

void TPositionControl::SetBackGroundPicture(const QImage& picture)
{
    FBackPicture = picture;
    update();
}

void TPositionControl::SetBackGroundStretch(bool stretch)
{
    FBackStretch = stretch;
    update();
}

void TPositionControl::SetTransparent(bool transparent)
{
    FTransparent = transparent;
    update();
}

void TPositionControl::SetBorderStyle(TBorderStyle style)
{
    FBorderStyle = style;
    update();
}

void TPositionControl::SetShowFocusRect(bool show)
{
    FShowFocusRect = show;
    update();
}

// The offsets move only what PaintContent draws; background, border and focus rectangle stay put.
void TPositionControl::SetOffsets(int32_t x, int32_t y)
{
    FOffsetX = x;
    FOffsetY = y;
    update();
}

Canvas::TColor TPositionControl::Ink(Canvas::TColor colour) const
{
    return isEnabled() ? colour : kDisabledInk;
}

QRect TPositionControl::ContentRect() const
{
    // Must match the bevel width that PaintAll draws, or content and border would overlap.
    const int b = FBorderStyle == ibsNone ? 0 : 2;
    return rect().adjusted(b, b, -b, -b);
}

QRectF TPositionControl::KeepInside(const QRectF& box) const
{
    // The box is in the translated coordinates of PaintContent, so the area is moved back by the
    // offsets. For a borderless widget 100 wide with FOffsetX 10, the box may reach x = 90, which
    // is 100 on screen.
    const QRectF area = QRectF(ContentRect().adjusted(1, 1, -1, -1)).translated(-FOffsetX, -FOffsetY);
    QRectF r = box;
    if (r.right() > area.right() + 1)
        r.moveRight(area.right() + 1);
    if (r.bottom() > area.bottom() + 1)
        r.moveBottom(area.bottom() + 1);
    // Left and top are checked last and so win when the box is larger than the area: the start of
    // the text stays in view.
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

void TPositionControl::DrawLabel(QPainter& painter, const QRectF& box, bool vertical, int bandStart, int dir,
                                 const QString& text) const
{
    static constexpr int kFar = 1 << 20;
    // Only the shift along the scale is kept. Across it the box returns to its place, and the clip
    // cuts off what would cross bandStart towards the side away from dir.
    QRectF r = KeepInside(box);
    if (vertical)
        r.moveLeft(box.left());
    else
        r.moveTop(box.top());
    const int from = dir > 0 ? bandStart : -kFar;
    const int to = dir > 0 ? kFar : bandStart;
    painter.save();
    painter.setClipRect(vertical ? QRect(from, -kFar, to - from, 2 * kFar) : QRect(-kFar, from, 2 * kFar, to - from),
                        Qt::IntersectClip);
    painter.drawText(r, Qt::AlignCenter | Qt::TextDontClip, text);
    painter.restore();
}

// Without centring, the group gets a lead of at most 4 pixels, less when space is short: in 100
// pixels a total of 90 starts at 4, 98 at 2 and 110 at 0. With centring, a group that is too large
// hangs over both sides equally.
int TPositionControl::GroupStart(int crossLo, int crossSize, int total, bool autoCenter)
{
    static constexpr int kLead = 4;
    if (autoCenter)
        return crossLo + (crossSize - total) / 2;
    return crossLo + std::clamp(crossSize - total, 0, kLead);
}

QImage TPositionControl::Picture()
{
    QImage image(size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels and PaintAll paints no background for a transparent
    // control, so the colour is filled in first.
    image.fill(Canvas::ToQColor(FBackColor));
    QPainter painter(&image);
    PaintAll(painter);
    return image;
}

void TPositionControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintAll(painter);
}

void TPositionControl::PaintAll(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    if (!FTransparent) {
        painter.fillRect(rect(), Canvas::ToQColor(FBackColor));
        if (!FBackPicture.isNull()) {
            if (FBackStretch)
                painter.drawImage(rect(), FBackPicture);
            else
                painter.drawImage(0, 0, FBackPicture);
        }
    }
    // The save and restore pair keeps the translation, and whatever pen or brush PaintContent
    // leaves behind, away from the border and focus rectangle. These are drawn afterwards and so
    // lie over the content.
    painter.save();
    painter.translate(FOffsetX, FOffsetY);
    PaintContent(painter);
    painter.restore();
    if (FBorderStyle != ibsNone)
        DrawBevel(painter, rect().adjusted(0, 0, -1, -1), FBorderStyle == ibsRaised, 2);
    if (FShowFocusRect && hasFocus()) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ContentRect().adjusted(1, 1, -2, -2));
    }
}

void TPositionControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    FMoving = true;
    FPressPoint = event->position().toPoint();
    // A control that moves on press counts as dragged at once, so its release always finishes the
    // move. For others, such as the knob, the press only records the starting point.
    FDragged = MovesOnPress();
    if (FDragged)
        SetPosition(PositionAt(FPressPoint - QPoint(FOffsetX, FOffsetY)));
}

void TPositionControl::mouseMoveEvent(QMouseEvent* event)
{
    // A hand that shakes by a pixel or two while clicking has not dragged.
    static constexpr int kClickSlop = 3;
    if (!FMoving)
        return;
    const QPoint p = event->position().toPoint();
    // The distance is the sum of both axes: 1 across and 1 down is still a click, 2 across and 1
    // down starts a drag. Once FDragged is set, small movements count too, even back at the
    // starting point.
    if (!FDragged && (p - FPressPoint).manhattanLength() < kClickSlop)
        return;
    FDragged = true;
    SetPosition(PositionAt(p - QPoint(FOffsetX, FOffsetY)));
}

void TPositionControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FMoving)
        return;
    FMoving = false;
    // A plain click ends here, without a new position or a finish event. After a drag the finish
    // event fires even if the pointer is back where it began.
    if (!FDragged)
        return;
    SetPosition(PositionAt(event->position().toPoint() - QPoint(FOffsetX, FOffsetY)));
    FinishMove();
}

int TPositionControl::ArrowDirection(int key) const
{
    return key == Qt::Key_Up || key == Qt::Key_Right ? 1 : -1;
}

void TPositionControl::keyPressEvent(QKeyEvent* event)
{
    if (!FUseKeyboard) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Home and End go to the lower and higher value, also when the range runs backwards.
    const double lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        Step(ArrowDirection(event->key()) * FArrowStep);
        break;
    case Qt::Key_PageUp:
        // Paging asks ArrowDirection for its sign, as the wheel does, so both follow the arrow
        // keys.
        Step(ArrowDirection(Qt::Key_Up) * FPageStep);
        break;
    case Qt::Key_PageDown:
        Step(ArrowDirection(Qt::Key_Down) * FPageStep);
        break;
    case Qt::Key_Home:
        Step(lo - FPosition);
        break;
    case Qt::Key_End:
        Step(hi - FPosition);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TPositionControl::wheelEvent(QWheelEvent* event)
{
    // One step per notch of 120; a fine-grained wheel collects its parts first.
    static constexpr int kNotch = 120;
    // The remainder is kept between events: three turns of 50 make 150, which gives one step and
    // leaves 30. Turning back uses up the remainder first. The event is accepted even without a
    // step, so the parent does not scroll meanwhile.
    FWheelRest += event->angleDelta().y();
    event->accept();
    while (std::abs(FWheelRest) >= kNotch) {
        const int sign = FWheelRest > 0 ? 1 : -1;
        FWheelRest -= sign * kNotch;
        // Turned away from the operator the wheel moves the pointer as the Up key does.
        Step(sign * ArrowDirection(Qt::Key_Up) * FWheelStep);
    }
}

void TPositionControl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling ends a drag in progress without a finish event, as later moves and the release
        // find FMoving false. The repaint is needed because Ink depends on the enabled state.
        if (!isEnabled())
            FMoving = false;
        update();
    }
    QWidget::changeEvent(event);
}

// Each step is a complete move, so the finish event follows even when the position was already at
// its limit and OnPositionChange stayed silent.
void TPositionControl::Step(double delta)
{
    SetPosition(FPosition + delta);
    FinishMove();
}

void TPositionControl::FinishMove()
{
    if (OnPositionChangeFinished)
        OnPositionChangeFinished();
}

}  // namespace PositionCtrl
