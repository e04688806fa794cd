/*
 * Runs a slider whose positions are whole numbers, one for each entry of a comma-separated label
 * text. SetPositionLabels splits the text and sets the base class's range to match, so labels and
 * range must change together through it. Layout derives the geometry from the look, the labels and
 * the content rectangle on each call; PixelOf spreads the positions evenly along the track and
 * PositionAt turns a mouse point back into the nearest one. PaintContent draws the track, then an
 * indicator and label for each position, and finally the pointer at the current one.
 */
#include "kit/controls/ZVKSwitchSlider.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ZVKSwitchSlider {

// Track coordinates as the slider has them: "along" with the track, "across" at right
// angles; position 0 at the low "along" end.
struct TZVKSwitchSlider::TLayout {
    bool Vertical = true;
    int AlongFirst = 0;
    int AlongLast = 0;
    int PointerStart = 0;
    int TrackCentre = 0;
    int Dir = 1;  // +1: indicators and labels lie at higher across values
    int IndicatorStart = 0;
    int LabelStart = 0;

    // Sorts both pairs of ends, since with Dir -1 a part's across end lies below its start. The
    // far end is excluded, so 48 to 53 covers 5 pixels.
    QRect MapRect(int along0, int along1, int across0, int across1) const
    {
        const int a = std::min(along0, along1), c = std::min(across0, across1);
        const int len = std::abs(along1 - along0), wid = std::abs(across1 - across0);
        return Vertical ? QRect(c, a, wid, len) : QRect(a, c, len, wid);
    }
};

TZVKSwitchSlider::TZVKSwitchSlider(QWidget* parent) : TPositionControl(parent)
{
    setObjectName(QStringLiteral("ZVKSwitchSlider"));
    FLook.PositionLabelActiveFont.Color = 0;
    FLook.PositionLabelInactiveFont.Color = 0;
    // The base class pages by 10 positions, too far for a short list of settings; with 1 a page
    // key moves to the neighbouring position.
    SetKeyPageStepSize(1);
    // Goes through the normal setter so that the range is set from the labels as well, replacing
    // the base class's 0 to 100.
    SetPositionLabels("OFF,MAN,AUTO");
}

void TZVKSwitchSlider::SetLook(const TSwitchSliderLook& look)
{
    FLook = look;
    update();
}

// Returns false for a text that is too long and leaves the labels, range and position as they
// were. Empty entries are kept as positions: "A,,B" gives three labels with a blank one in the
// middle, and "A," gives two. An empty text gives no labels at all.
bool TZVKSwitchSlider::SetPositionLabels(const std::string& text)
{
    // The limit counts characters, not the bytes of their UTF-8 form.
    if (static_cast<size_t>(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size()) >
        kMaxLabelsText)
        return false;
    FLabelsText = text;
    FLabels.clear();
    if (!text.empty()) {
        size_t from = 0;
        for (;;) {
            const size_t comma = text.find(',', from);
            FLabels.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
    }
    // Comes after FLabels is filled: a smaller range can clamp the position and raise
    // OnPositionChange, and the handler should then find the new labels. The lower bound of 0
    // keeps the range valid when there are no positions.
    SetRange(0, std::max(PositionCount() - 1, 0));
    return true;
}

double TZVKSwitchSlider::Snap(double position) const
{
    // In the default rounding mode a half goes to the even neighbour, so 0.5 gives 0 and 1.5 gives
    // 2. Mouse positions are whole already when PositionAt returns them.
    return std::nearbyint(position);
}

int TZVKSwitchSlider::ArrowDirection(int key) const
{
    // Position 0 is at the top and at the left: Down and Right move on.
    return key == Qt::Key_Down || key == Qt::Key_Right ? 1 : -1;
}

TZVKSwitchSlider::TLayout TZVKSwitchSlider::Layout() const
{
    const QRect c = ContentRect();
    TLayout l;
    l.Vertical = FLook.Orientation != ioHorizontal;
    l.AlongFirst = (l.Vertical ? c.top() : c.left()) + FLook.EndsMargin;
    l.AlongLast = (l.Vertical ? c.bottom() : c.right()) - FLook.EndsMargin;

    const int indicator =
        FLook.ShowPositionIndicators ? FLook.PositionIndicatorMargin + FLook.PositionIndicatorSize * 2 : 0;
    int labels = 0;
    if (FLook.ShowPositionLabels) {
        const QFontMetrics active(Canvas::ToQFont(FLook.PositionLabelActiveFont));
        const QFontMetrics inactive(Canvas::ToQFont(FLook.PositionLabelInactiveFont));
        // Any label can become the active one, so each is measured in both fonts and the largest
        // size counts. The layout thus stays still when the position changes, even if the active
        // font is wider.
        for (const std::string& s : FLabels) {
            const QString t = QString::fromStdString(s);
            labels = std::max({labels, l.Vertical ? active.horizontalAdvance(t) : active.height(),
                               l.Vertical ? inactive.horizontalAdvance(t) : inactive.height()});
        }
        labels += FLook.PositionLabelMargin;
    }
    const int total = FLook.PointerWidth + indicator + labels;
    const int crossLo = l.Vertical ? c.left() : c.top();
    const int crossSize = l.Vertical ? c.width() : c.height();
    const int start = GroupStart(crossLo, crossSize, total, FLook.AutoCenter);
    // With pointer width 30, indicator margin 4 and size 5, widest label 26, label margin 4 and
    // start 4, the pointer begins at 4, the indicators at 38 and the labels at 52. Mirrored, the
    // pointer begins at 48, the indicators run down from 44 and the labels end at 30, so the
    // widest reaches back to 4.
    if (FLook.OrientationLabels == slBottomRight) {
        l.PointerStart = start;
        l.Dir = 1;
        l.IndicatorStart = start + FLook.PointerWidth + FLook.PositionIndicatorMargin;
        l.LabelStart = start + FLook.PointerWidth + indicator + FLook.PositionLabelMargin;
    } else {
        l.PointerStart = start + indicator + labels;
        l.Dir = -1;
        l.IndicatorStart = l.PointerStart - FLook.PositionIndicatorMargin;
        l.LabelStart = l.PointerStart - indicator - FLook.PositionLabelMargin;
    }
    l.TrackCentre = l.PointerStart + FLook.PointerWidth / 2;
    return l;
}

int32_t TZVKSwitchSlider::PixelOf(int32_t position) const
{
    const TLayout l = Layout();
    const int n = PositionCount();
    // A single position, or none, stands in the middle of the track; this also avoids dividing by
    // zero below.
    if (n <= 1)
        return (l.AlongFirst + l.AlongLast) / 2;
    // The first and last positions stand at the track's ends with n - 1 equal gaps between. For 4
    // positions on pixels 10 to 210, position 1 is at 10 + 67 = 77.
    return l.AlongFirst + static_cast<int32_t>(std::lround(double(position) * (l.AlongLast - l.AlongFirst) / (n - 1)));
}

double TZVKSwitchSlider::PositionAt(QPoint p) const
{
    const TLayout l = Layout();
    const int n = PositionCount();
    if (n <= 1 || l.AlongLast == l.AlongFirst)
        return 0;
    const int along = l.Vertical ? p.y() : p.x();
    const double f = std::clamp(double(along - l.AlongFirst) / (l.AlongLast - l.AlongFirst), 0.0, 1.0);
    // Each position catches the points up to halfway to its neighbours. With 3 positions on pixels
    // 10 to 210, pixel 150 gives 0.7 * 2 = 1.4 and so position 1, while pixel 160 gives 1.5 and so
    // position 2.
    return std::round(f * (n - 1));
}

void TZVKSwitchSlider::PaintContent(QPainter& painter)
{
    const TLayout l = Layout();
    const int n = PositionCount();
    const int half = std::max(FLook.TrackWidth, 1) / 2;
    PositionCtrl::DrawTrack(painter,
                            l.MapRect(l.AlongFirst, l.AlongLast, l.TrackCentre - half,
                                      l.TrackCentre - half + std::max(FLook.TrackWidth, 1)),
                            FLook.TrackStyle, Canvas::ToQColor(Ink(FLook.TrackColor)));
    // The cast cuts off a fraction rather than rounding it, so it relies on the position being
    // whole, as Snap makes it.
    const int current = static_cast<int>(Position());
    for (int i = 0; i < n; ++i) {
        const int at = PixelOf(i);
        const bool active = i == current;
        if (FLook.ShowPositionIndicators) {
            const int size = std::max(FLook.PositionIndicatorSize, 1);
            const QColor colour = Canvas::ToQColor(
                Ink(active ? FLook.PositionActiveIndicatorColor : FLook.PositionInActiveIndicatorColor));
            // Both shapes are twice the size deep across the track, which is the depth Layout
            // reserves. Along it a line is one size thick and the other shape two: size 5 at pixel
            // 50 covers 48 to 53 or 45 to 55.
            QRect r;
            if (FLook.PositionIndicatorStyle == ipsLine)
                r = l.MapRect(at - size / 2, at - size / 2 + size, l.IndicatorStart,
                              l.IndicatorStart + l.Dir * size * 2);
            else
                r = l.MapRect(at - size, at + size, l.IndicatorStart, l.IndicatorStart + l.Dir * size * 2);
            painter.fillRect(r, colour);
            // Style 0 leaves the indicator flat, 1 raises it and any other value lowers it.
            if (FLook.PositionIndicatorBevelStyle != 0)
                PositionCtrl::DrawBevel(painter, r.adjusted(0, 0, -1, -1), FLook.PositionIndicatorBevelStyle == 1);
        }
        if (FLook.ShowPositionLabels) {
            const Canvas::TFont& f = active ? FLook.PositionLabelActiveFont : FLook.PositionLabelInactiveFont;
            const QFont font = Canvas::ToQFont(f);
            const QFontMetrics fm(font);
            // Needs PositionCount() to be no larger than the number of entries in FLabels.
            const QString text = QString::fromStdString(FLabels[static_cast<size_t>(i)]);
            const int w = fm.horizontalAdvance(text), h = fm.height();
            QPoint p;
            if (l.Vertical)
                p = QPoint(l.Dir > 0 ? l.LabelStart : l.LabelStart - w, at - h / 2);
            else
                p = QPoint(at - w / 2, l.Dir > 0 ? l.LabelStart : l.LabelStart - h);
            painter.setFont(font);
            painter.setPen(Canvas::ToQColor(Ink(f.Color)));
            // The band begins where the indicators end, so a glyph may reach into the margin.
            DrawLabel(painter, QRectF(p, QSizeF(w, h)), l.Vertical, l.LabelStart - l.Dir * FLook.PositionLabelMargin,
                      l.Dir, text);
        }
    }

    // Without any positions the loop above draws nothing, yet the pointer still appears, in the
    // middle of the track.
    const int centre = PixelOf(current);
    const int ph = std::max(FLook.PointerHeight, 2);
    PositionCtrl::TPointerPaint pointer;
    pointer.Body =
        l.MapRect(centre - ph / 2, centre - ph / 2 + ph, l.PointerStart, l.PointerStart + FLook.PointerWidth);
    pointer.Vertical = l.Vertical;
    pointer.ScaleAfter = l.Dir > 0;
    pointer.Style = FLook.PointerStyle;
    pointer.Face = isEnabled() ? Canvas::ToQColor(FLook.PointerColor) : QColor(212, 208, 200);
    pointer.Indicator =
        Canvas::ToQColor(isEnabled() ? FLook.PointerIndicatorActiveColor : FLook.PointerIndicatorInactiveColor);
    pointer.Bitmap = &FLook.PointerBitmap;
    pointer.Enabled = isEnabled();
    PositionCtrl::DrawLinearPointer(painter, pointer);
    // The highlight: a line along the pointer's edge towards the labels.
    if (isEnabled() && FLook.PointerStyle != 5 && FLook.PointerStyle != 1) {
        // The wedge and the picture go without this line, as does a disabled control.
        painter.setPen(Canvas::ToQColor(FLook.PointerHighLightColor));
        // The right and bottom of a QRect are its last pixels, so the line runs one pixel inside
        // the edge: a body across 4 to 34 has right 33 and gets its line at 32.
        const QRect& b = pointer.Body;
        if (l.Vertical)
            painter.drawLine(l.Dir > 0 ? b.right() - 1 : b.left() + 1, b.top() + 1,
                             l.Dir > 0 ? b.right() - 1 : b.left() + 1, b.bottom() - 1);
        else
            painter.drawLine(b.left() + 1, l.Dir > 0 ? b.bottom() - 1 : b.top() + 1, b.right() - 1,
                             l.Dir > 0 ? b.bottom() - 1 : b.top() + 1);
    }
}

}  // namespace ZVKSwitchSlider
