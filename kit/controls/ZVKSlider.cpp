/*
 * Converts between positions and pixels for the linear slider and paints its track, ticks, labels
 * and pointer. Layout works out the whole geometry afresh from the content rectangle, the look and
 * the range; PixelOf, PositionAt and PaintContent each start from it, so the spot the pointer is
 * drawn at and the spot the mouse hits agree. Working in along and across values lets one set of
 * formulas serve both orientations, with Map and MapRect turning the results into widget
 * coordinates. The base class keeps the position and its range, while this class adds the look.
 */
#include "kit/controls/ZVKSlider.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ZVKSlider {

// Everything in track coordinates: "along" runs with the track in widget pixels (y for a
// vertical slider, x for a horizontal one), "across" at right angles to it.
struct TZVKSlider::TLayout {
    bool Vertical = true;
    int AlongMin = 0;      // pixel of the range's minimum
    int AlongMax = 0;      // pixel of the range's maximum
    int PointerStart = 0;  // across: the pointer's band
    int TrackCentre = 0;
    int TickStart = 0;   // across: where the major ticks begin
    int TickDir = 1;     // +1 away from the pointer towards higher across values
    int LabelStart = 0;  // across: the edge of the labels nearest to the ticks

    QPoint Map(double along, double across) const
    {
        const int a = static_cast<int>(std::lround(along)), c = static_cast<int>(std::lround(across));
        return Vertical ? QPoint(c, a) : QPoint(a, c);
    }
    // Accepts the two ends of each axis in either order, because AlongMin is the larger pixel
    // whenever the range grows upwards or is reversed to the left. The far end is excluded: across
    // values 4 and 34 give a rectangle 30 pixels wide.
    QRect MapRect(int along0, int along1, int across0, int across1) const
    {
        const QPoint p = Map(std::min(along0, along1), std::min(across0, across1));
        const int len = std::abs(along1 - along0), wid = std::abs(across1 - across0);
        return Vertical ? QRect(p.x(), p.y(), wid, len) : QRect(p.x(), p.y(), len, wid);
    }
};

TZVKSlider::TZVKSlider(QWidget* parent) : TPositionControl(parent)
{
    setObjectName(QStringLiteral("ZVKSlider"));
    // These replace the font defaults of the scale for a new slider; SetLook overwrites the whole
    // look, this font included.
    FLook.Scale.TickLabelFont.Name = "Arial";
    FLook.Scale.TickLabelFont.Color = 0;
}

void TZVKSlider::SetLook(const TSliderLook& look)
{
    // No geometry is stored, so a repaint is enough for the new look to take effect.
    FLook = look;
    update();
}

TZVKSlider::TLayout TZVKSlider::Layout() const
{
    const QRect c = ContentRect();
    const PositionCtrl::TScaleLook& s = FLook.Scale;
    TLayout l;
    l.Vertical = FLook.Orientation != ioHorizontal;
    const int lo = (l.Vertical ? c.top() : c.left()) + FLook.EndsMargin;
    const int hi = (l.Vertical ? c.bottom() : c.right()) - FLook.EndsMargin;
    // Vertical sliders grow upwards, horizontal ones to the right.
    const bool upwards = l.Vertical != FLook.ReverseScale;
    // AlongMin may exceed AlongMax. Later formulas therefore use the signed difference AlongMax -
    // AlongMin and need no separate case for a reversed scale.
    l.AlongMin = upwards ? hi : lo;
    l.AlongMax = upwards ? lo : hi;

    const QFontMetrics fm(Canvas::ToQFont(s.TickLabelFont));
    // Room for labels across the track: their width beside a vertical track, one line's height
    // beside a horizontal one. The width is taken from the two ends and the middle of the range,
    // not from each tick's label.
    int labelSize = 0;
    if (s.ShowTickLabels) {
        if (l.Vertical) {
            for (double v : {PositionMin(), PositionMax(), (PositionMin() + PositionMax()) / 2})
                labelSize = std::max(labelSize, fm.horizontalAdvance(PositionCtrl::FormatNumber(v, s.PrecisionStyle,
                                                                                                s.TickLabelPrecision)));
        } else {
            labelSize = fm.height();
        }
    }
    // Minor ticks are aligned within the depth of the major ones, so the major length is reserved
    // even when only minor ticks are shown.
    const int ticks = (s.ShowTicksMajor || s.ShowTicksMinor) ? s.TickMajorLength : 0;
    const int scale = s.TickMargin + ticks + (s.ShowTickLabels ? s.TickLabelMargin + labelSize : 0);
    const int total = FLook.PointerWidth + scale;
    const int crossLo = l.Vertical ? c.left() : c.top();
    const int crossSize = l.Vertical ? c.width() : c.height();
    const int start = GroupStart(crossLo, crossSize, total, FLook.AutoCenter);
    // With pointer width 30, tick length 15, label margin 3, label size 20, no tick margin and
    // start 4, the pointer begins at 4, the ticks at 34 and the labels at 52. On the other side
    // the order is mirrored: the pointer begins at 42, the ticks run down from 42 and the labels
    // end at 24, so they reach back to 4.
    if (FLook.OrientationTickMarks == stBottomRight) {
        l.PointerStart = start;
        l.TickStart = start + FLook.PointerWidth + s.TickMargin;
        l.TickDir = 1;
        l.LabelStart = l.TickStart + ticks + s.TickLabelMargin;
    } else {
        l.PointerStart = start + scale;
        l.TickStart = l.PointerStart - s.TickMargin;
        l.TickDir = -1;
        l.LabelStart = l.TickStart - ticks - s.TickLabelMargin;
    }
    l.TrackCentre = l.PointerStart + FLook.PointerWidth / 2;
    return l;
}

int32_t TZVKSlider::PixelOf(double position) const
{
    const TLayout l = Layout();
    const double span = PositionMax() - PositionMin();
    // An empty range puts each position at AlongMin instead of dividing by zero. Otherwise, with
    // AlongMin 210 and AlongMax 10, position 25 of 0 to 100 gives 210 - 0.25 * 200 = 160.
    const double f = span == 0 ? 0 : (position - PositionMin()) / span;
    return static_cast<int32_t>(std::lround(l.AlongMin + f * (l.AlongMax - l.AlongMin)));
}

double TZVKSlider::PositionAt(QPoint p) const
{
    const TLayout l = Layout();
    const int along = l.Vertical ? p.y() : p.x();
    // Guards the division below when the end margins leave the track no length.
    if (l.AlongMax == l.AlongMin)
        return PositionMin();
    // The inverse of PixelOf: pixel 160 between 210 and 10 gives -50 / -200 = 0.25. Clamping makes
    // a drag past either end of the track stay at that end.
    const double f = std::clamp(double(along - l.AlongMin) / (l.AlongMax - l.AlongMin), 0.0, 1.0);
    return PositionMin() + f * (PositionMax() - PositionMin());
}

int TZVKSlider::ArrowDirection(int key) const
{
    // Arrow keys move the pointer the way they point on the screen.
    const int towardsMax = key == Qt::Key_Up || key == Qt::Key_Right ? 1 : -1;
    // On a reversed vertical scale the maximum is at the bottom, so Up must lower the position for
    // the pointer to rise.
    return FLook.ReverseScale ? -towardsMax : towardsMax;
}

void TZVKSlider::PaintContent(QPainter& painter)
{
    const TLayout l = Layout();
    const PositionCtrl::TScaleLook& s = FLook.Scale;

    // Track.
    const int half = std::max(FLook.TrackWidth, 1) / 2;
    const QRect track =
        l.MapRect(l.AlongMin, l.AlongMax, l.TrackCentre - half, l.TrackCentre - half + std::max(FLook.TrackWidth, 1));
    PositionCtrl::DrawTrack(painter, track, FLook.TrackStyle, Canvas::ToQColor(Ink(FLook.TrackColor)));

    // Ticks and labels.
    const int majors = std::max(s.TickMajorCount, 2);
    const double span = PositionMax() - PositionMin();
    auto along = [&](double f) { return l.AlongMin + f * (l.AlongMax - l.AlongMin); };
    if (s.ShowTicksMinor && s.TickMinorCount > 0) {
        // With lengths 15 and 10, a minor tick starts 0, 2 or 5 pixels out from TickStart for the
        // inner, centre and outer alignment.
        int from = l.TickStart;
        if (s.TickMinorAlignment == 1)
            from = l.TickStart + l.TickDir * (s.TickMajorLength - s.TickMinorLength) / 2;
        else if (s.TickMinorAlignment == 2)
            from = l.TickStart + l.TickDir * (s.TickMajorLength - s.TickMinorLength);
        const int to = from + l.TickDir * s.TickMinorLength;
        const QColor colour = Canvas::ToQColor(Ink(s.TickMinorColor));
        for (int m = 0; m + 1 < majors; ++m)
            for (int k = 1; k <= s.TickMinorCount; ++k) {
                // Each gap between major ticks is cut into TickMinorCount + 1 equal parts, leaving
                // out the ends where the major ticks stand. With 3 major and 10 minor ticks, m = 1
                // and k = 5 give (1 + 5/11) / 2, about 0.73 of the track.
                const double f = (m + double(k) / (s.TickMinorCount + 1)) / (majors - 1);
                PositionCtrl::DrawStyledLine(painter, l.Map(along(f), from), l.Map(along(f), to), s.TickMinorStyle,
                                             colour);
            }
    }
    const QFont font = Canvas::ToQFont(s.TickLabelFont);
    const QFontMetrics fm(font);
    for (int m = 0; m < majors; ++m) {
        const double f = double(m) / (majors - 1);
        const double a = along(f);
        if (s.ShowTicksMajor)
            PositionCtrl::DrawStyledLine(painter, l.Map(a, l.TickStart),
                                         l.Map(a, l.TickStart + l.TickDir * s.TickMajorLength), s.TickMajorStyle,
                                         Canvas::ToQColor(Ink(s.TickMajorColor)));
        if (!s.ShowTickLabels)
            continue;
        const QString text =
            PositionCtrl::FormatNumber(PositionMin() + f * span, s.PrecisionStyle, s.TickLabelPrecision);
        const int w = fm.horizontalAdvance(text), h = fm.height();
        QPoint at;
        // The box is centred on its tick along the track. Across it, LabelStart is the edge
        // nearest the ticks, so with TickDir -1 the box is moved back by its own size to end
        // there.
        if (l.Vertical) {
            const int x = l.TickDir > 0 ? l.LabelStart : l.LabelStart - w;
            at = QPoint(x, static_cast<int>(std::lround(a)) - h / 2);
        } else {
            const int y = l.TickDir > 0 ? l.LabelStart : l.LabelStart - h;
            at = QPoint(static_cast<int>(std::lround(a)) - w / 2, y);
        }
        painter.setFont(font);
        painter.setPen(Canvas::ToQColor(Ink(s.TickLabelFont.Color)));
        // The band begins where the ticks end, so a glyph may reach into the margin.
        DrawLabel(painter, QRectF(at, QSizeF(w, h)), l.Vertical, l.LabelStart - l.TickDir * s.TickLabelMargin,
                  l.TickDir, text);
    }

    // Pointer.
    const int centre = PixelOf(Position());
    const int ph = std::max(FLook.PointerHeight, 2);
    const QRect body =
        l.MapRect(centre - ph / 2, centre - ph / 2 + ph, l.PointerStart, l.PointerStart + FLook.PointerWidth);
    PositionCtrl::TPointerPaint pointer;
    pointer.Body = body;
    pointer.Vertical = l.Vertical;
    pointer.ScaleAfter = l.TickDir > 0;
    pointer.Style = FLook.PointerStyle;
    pointer.Face = isEnabled() ? QColor(192, 192, 192) : QColor(212, 208, 200);
    pointer.Indicator =
        Canvas::ToQColor(isEnabled() ? FLook.PointerIndicatorActiveColor : FLook.PointerIndicatorInactiveColor);
    // Only the address of the picture is handed over; it stays valid here because FLook outlives
    // the local pointer description.
    pointer.Bitmap = &FLook.PointerBitmap;
    pointer.Enabled = isEnabled();
    PositionCtrl::DrawLinearPointer(painter, pointer);
}

}  // namespace ZVKSlider
