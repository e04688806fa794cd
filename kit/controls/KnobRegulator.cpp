/*
 * Draws a round knob with a circular scale and turns mouse points into positions. AngleOf maps a
 * position to an angle for the indicator, and PositionAt is its inverse for the mouse handlers of
 * TPositionControl, which pass the result to SetPosition. Both read the rotation from FLook and
 * the range from the base class, so a change to one formula needs the same change in the other and
 * in the tick loops of PaintContent. Angles are in degrees, counted anticlockwise from the right,
 * while widget y grows downwards.
 */
#include "kit/controls/KnobRegulator.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace KnobRegulator {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The sine is negated because widget y grows downwards: radius 10 at 90 degrees gives a point 10
// pixels above the centre.
QPointF At(QPointF centre, double radius, double degrees)
{
    return centre + QPointF(radius * std::cos(degrees * kDegree), -radius * std::sin(degrees * kDegree));
}

// std::fmod keeps the sign of its argument, so a negative remainder gets a full turn added: -90
// becomes 270 and 450 becomes 90.
double Normalised(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

}  // namespace

TKnobRegulator::TKnobRegulator(QWidget* parent) : TPositionControl(parent)
{
    setObjectName(QStringLiteral("KnobRegulator"));
    // These two colours are set on this object's FLook, not in TKnobLook, so SetLook with a newly
    // built look replaces them with that look's own font colours.
    FLook.Scale.TickLabelFont.Color = 0;
    FLook.PositionDisplayFont.Color = 0;
}

void TKnobRegulator::SetLook(const TKnobLook& look)
{
    FLook = look;
    update();
}

QPointF TKnobRegulator::Centre() const
{
    // Integer halves keep the centre on a whole pixel. The content offsets are left out: PaintAll
    // translates the painter by them and the mouse handlers subtract them before calling
    // PositionAt.
    const QRect c = ContentRect();
    return QPointF(c.left() + c.width() / 2, c.top() + c.height() / 2);
}

// With the default look and a range of 0 to 100, position 50 gives 225 - 0.5 * 270 = 90, straight
// up. An empty range gives the start angle instead of a division by zero.
double TKnobRegulator::AngleOf(double position) const
{
    const double span = PositionMax() - PositionMin();
    const double f = span == 0 ? 0 : (position - PositionMin()) / span;
    return FLook.RotationStartDegrees - f * FLook.RotationMaxDegrees;
}

double TKnobRegulator::PositionAt(QPoint p) const
{
    const QPointF c = Centre();
    const double dx = p.x() - c.x(), dy = c.y() - p.y();
    // The centre itself has no direction, so the position stays as it is.
    if (dx == 0 && dy == 0)
        return Position();
    const double angle = std::atan2(dy, dx) / kDegree;
    const double sweep = std::abs(double(FLook.RotationMaxDegrees));
    if (sweep == 0)
        return PositionMin();
    // The sign makes delta count along the sweep whichever way it runs. With start 0 and rotation
    // -180, a point at 90 degrees gives delta 90 and f = 0.5.
    const int dir = FLook.RotationMaxDegrees >= 0 ? 1 : -1;
    const double delta = Normalised(dir * (FLook.RotationStartDegrees - angle));
    double f;
    // With the default 225 and 270, a point at 0 degrees has delta 225 and f = 0.83. At -80
    // degrees delta is 305, which is 35 past the end and 55 before the start, so the maximum wins;
    // at -100 the minimum does.
    if (delta <= sweep)
        f = delta / sweep;
    else
        f = (delta - sweep) < (360.0 - delta) ? 1.0 : 0.0;  // in the gap: the nearer end
    return PositionMin() + f * (PositionMax() - PositionMin());
}

QString TKnobRegulator::DisplayText() const
{
    // Style 1 asks for fixed decimals, so the text keeps its trailing zeros as the value changes.
    // The tick labels take their style from the scale instead.
    QString text = PositionCtrl::FormatNumber(Position(), 1, FLook.PositionDisplayPrecision, FLook.DecimalSeparator);
    if (!FLook.PositionDisplayUnits.empty())
        text += ' ' + QString::fromStdString(FLook.PositionDisplayUnits);
    return text;
}

void TKnobRegulator::PaintContent(QPainter& painter)
{
    // The painter arrives already translated by the offsets. Scale, knob, indicator and position
    // display are drawn in that order, so the later ones cover the earlier where they overlap.
    const QPointF c = Centre();
    const double r = std::max(FLook.KnobRadius, 1);
    const PositionCtrl::TScaleLook& s = FLook.Scale;
    // At least two major ticks keep the divisor majors - 1 above zero and mark both ends of the
    // range.
    const int majors = std::max(s.TickMajorCount, 2);
    const double tickFrom = r + s.TickMargin;

    // Scale.
    if (s.ShowTicksMinor && s.TickMinorCount > 0) {
        double from = tickFrom;
        // Alignment 1 centres the minor tick on the length of the major one, 2 lines up their
        // outer ends, and other values leave the inner ends level.
        if (s.TickMinorAlignment == 1)
            from += (s.TickMajorLength - s.TickMinorLength) / 2.0;
        else if (s.TickMinorAlignment == 2)
            from += s.TickMajorLength - s.TickMinorLength;
        painter.setPen(Canvas::ToQColor(Ink(s.TickMinorColor)));
        for (int m = 0; m + 1 < majors; ++m)
            for (int k = 1; k <= s.TickMinorCount; ++k) {
                // Minor ticks split each gap between majors evenly: 3 majors with 1 minor tick per
                // gap give f = 0.25 and 0.75.
                const double f = (m + double(k) / (s.TickMinorCount + 1)) / (majors - 1);
                const double a = FLook.RotationStartDegrees - f * FLook.RotationMaxDegrees;
                painter.drawLine(At(c, from, a), At(c, from + s.TickMinorLength, a));
            }
    }
    const QFont labelFont = Canvas::ToQFont(s.TickLabelFont);
    const QFontMetrics lfm(labelFont);
    const double divider = FLook.TickLabelsDivider == 0 ? 1 : FLook.TickLabelsDivider;
    for (int m = 0; m < majors; ++m) {
        const double f = double(m) / (majors - 1);
        const double a = FLook.RotationStartDegrees - f * FLook.RotationMaxDegrees;
        if (s.ShowTicksMajor) {
            painter.setPen(QPen(Canvas::ToQColor(Ink(s.TickMajorColor)), 1));
            painter.drawLine(At(c, tickFrom, a), At(c, tickFrom + s.TickMajorLength, a));
        }
        if (!s.ShowTickLabels)
            continue;
        const double value = (PositionMin() + f * (PositionMax() - PositionMin())) / divider;
        const QString text =
            PositionCtrl::FormatNumber(value, s.PrecisionStyle, s.TickLabelPrecision, FLook.DecimalSeparator);
        const int w = lfm.horizontalAdvance(text), h = lfm.height();
        // The label's box touches the circle through the label margin on the side that
        // faces the centre.
        const double reach = tickFrom + s.TickMajorLength + s.TickLabelMargin;
        const QPointF p = At(c, reach, a);
        const double ca = std::cos(a * kDegree), sa = std::sin(a * kDegree);
        // Half the box is added along the ray. At 0 degrees it moves right by w / 2, so its left
        // edge meets the circle; at 90 it moves up by h / 2.
        const QPointF centreOfBox = p + QPointF(ca * w / 2.0, -sa * h / 2.0);
        painter.setFont(labelFont);
        painter.setPen(Canvas::ToQColor(Ink(s.TickLabelFont.Color)));
        painter.drawText(KeepInside(QRectF(centreOfBox - QPointF(w / 2.0, h / 2.0), QSizeF(w, h))),
                         Qt::AlignCenter | Qt::TextDontClip, text);
    }

    // Knob.
    const QColor face = Canvas::ToQColor(FLook.KnobColor);
    const QColor light(Qt::white), dark(128, 128, 128);
    if (FLook.ShowKnob) {
        const QRectF disc(c.x() - r, c.y() - r, 2 * r, 2 * r);
        painter.setPen(Qt::NoPen);
        painter.setBrush(face);
        painter.drawEllipse(disc);
        const bool raised = FLook.KnobStyle == iksRaised || FLook.KnobStyle == iksRaisedEdge;
        // The plain raised and sunken styles have a fixed edge of two rings; KnobEdgeWidth counts
        // for the two edge styles only.
        const int edge =
            FLook.KnobStyle == iksRaised || FLook.KnobStyle == iksSunken ? 2 : std::max(FLook.KnobEdgeWidth, 1);
        painter.setBrush(Qt::NoBrush);
        for (int i = 0; i < edge; ++i) {
            const QRectF ring = disc.adjusted(i, i, -i, -i);
            painter.setPen(raised ? light : dark);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. From
            // 45 over 180 degrees is the upper left half, and from 225 the lower right.
            painter.drawArc(ring, 45 * 16, 180 * 16);
            painter.setPen(raised ? dark : light);
            painter.drawArc(ring, 225 * 16, 180 * 16);
        }
        if (FLook.KnobStyle == iksRaisedEdge || FLook.KnobStyle == iksSunkenEdge) {
            // The face inside the edge lies the other way.
            const QRectF inner = disc.adjusted(edge, edge, -edge, -edge);
            painter.setPen(raised ? dark : light);
            painter.drawArc(inner, 45 * 16, 180 * 16);
            painter.setPen(raised ? light : dark);
            painter.drawArc(inner, 225 * 16, 180 * 16);
        }
    }

    // Indicator.
    const double a = AngleOf(Position());
    const QColor ind = Canvas::ToQColor(isEnabled() ? FLook.IndicatorActiveColor : FLook.IndicatorInactiveColor);
    const double size = std::max(FLook.IndicatorSize, 1);
    // The outer end of every indicator style. With the default radius 40 and margin 5 it lies 35
    // pixels from the centre.
    const double outer = r - FLook.IndicatorMargin;
    if (FLook.LineToCenter) {
        painter.setPen(QPen(ind, std::max(FLook.LineToCenterWidth, 1)));
        painter.drawLine(c, At(c, outer, a));
    }
    switch (FLook.IndicatorStyle) {
    case ikisLineCenter:
        painter.setPen(QPen(ind, size / 2 < 1 ? 1 : size / 2));
        painter.drawLine(c, At(c, outer, a));
        break;
    case ikisLineCustom:
        painter.setPen(QPen(ind, 2));
        painter.drawLine(At(c, outer - size * 2, a), At(c, outer, a));
        break;
    case ikisTriangle: {
        const QPointF tip = At(c, outer, a);
        const QPointF base = At(c, outer - size * 2, a);
        // A vector at right angles to the ray, in widget coordinates. At 90 degrees it is (size,
        // 0), so the base lies level under the tip and is 2 * size wide.
        const QPointF side(size * std::sin(a * kDegree), size * std::cos(a * kDegree));
        const QPointF poly[] = {tip, base + side, base - side};
        painter.setPen(ind);
        painter.setBrush(ind);
        painter.drawPolygon(poly, 3);
        painter.setBrush(Qt::NoBrush);
        break;
    }
    default: {
        // The dot's radius is size, so its centre sits that far inside the outer end and its rim
        // just reaches it: 31 pixels out by default.
        const QPointF centreOfDot = At(c, outer - size, a);
        const QRectF dot(centreOfDot.x() - size, centreOfDot.y() - size, 2 * size, 2 * size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ind);
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        if (FLook.IndicatorStyle != ikisDot) {
            const bool raised = FLook.IndicatorStyle == ikisDotRaised;
            painter.setPen(raised ? light : dark);
            painter.drawArc(dot, 45 * 16, 180 * 16);
            painter.setPen(raised ? dark : light);
            painter.drawArc(dot, 225 * 16, 180 * 16);
        }
    }
    }

    // Position display.
    if (FLook.ShowPositionDisplay) {
        const QFont font = Canvas::ToQFont(FLook.PositionDisplayFont);
        const QFontMetrics fm(font);
        const QString text = DisplayText();
        const int w = fm.horizontalAdvance(text), h = fm.height();
        // Centred under the knob with a gap of 2 pixels, then moved by the two margins. KeepInside
        // pulls the box back if it would leave the content area.
        const QRectF box(c.x() - w / 2.0 + FLook.PositionMarginX, c.y() + r + 2 + FLook.PositionMarginY, w, h);
        painter.setFont(font);
        painter.setPen(Canvas::ToQColor(Ink(FLook.PositionDisplayFont.Color)));
        painter.drawText(KeepInside(box), Qt::AlignCenter | Qt::TextDontClip, text);
    }
}

}  // namespace KnobRegulator
