/*
 * Paints the dialog frames in code, as a body with an optional pointer, and turns a painted frame
 * into a window region. Frame hands out pictures from a locked cache, painting each name on its
 * first request. FillInner recolours the middle of the caller's picture and stops at the outline.
 * RegionFromBitmap joins the row runs that OpaqueRuns finds by comparing pixels with the one at
 * (0, 0). All of this rests on flat, unblended colours: outside, outline and inner area must stay
 * distinct.
 */
#include "tagtools/palvesto/FrameBitmaps.h"

#include <QPainter>
#include <QPainterPath>
#include <map>
#include <mutex>

namespace FrameBitmaps {

namespace {

// FillInner spreads over this colour and is stopped by the outline's, so the two must differ.
constexpr QRgb kInner = 0xFFE8E8E8;
constexpr QRgb kBorder = 0xFF404040;
constexpr int kBodyWidth = 416;
constexpr int kBodyHeight = 290;
constexpr int kRadius = 28;
// How far along the body's edges the pointer's base reaches from the corner.
constexpr int kPointerBase = 60;

enum class TCorner { None, LowerLeft, LowerRight, UpperLeft, UpperRight };

// Body and pointer are merged into one path before painting, so a single outline runs round both,
// with no line where they meet. The pointer's tip is a corner of the inset rectangle: in a 469 by
// 370 picture pointing to the lower left it is (2, 367).
QImage Draw(int width, int height, QPoint bodyAt, bool round, TCorner corner)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kOutside);
    // The 3-pixel outline reaches one pixel beyond the path: the path keeps 2 pixels off
    // the edges, so a pixel of key colour stays round the shape and (0, 0) is outside.
    const QRect inside(2, 2, width - 4, height - 4);
    // Clipping keeps a body placed at the picture's edge inside the margin: at (0, 0) in a 416 by
    // 290 picture it shrinks to 412 by 286 at (2, 2).
    const QRect body = QRect(bodyAt, QSize(kBodyWidth, kBodyHeight)).intersected(inside);
    const QPoint upperLeft = inside.topLeft();
    const QPoint upperRight = inside.topRight();
    const QPoint lowerLeft = inside.bottomLeft();
    const QPoint lowerRight = inside.bottomRight();
    QPainterPath path;
    if (round)
        path.addRoundedRect(body, kRadius, kRadius);
    else
        path.addRect(body);
    if (corner != TCorner::None) {
        QPolygon pointer;
        switch (corner) {
        // In each case the base points lie 4 pixels inside the body and 60 from its corner, past
        // the 28-pixel rounding, so the pointer overlaps square and rounded bodies alike.
        case TCorner::UpperLeft:
            pointer << upperLeft << QPoint(body.left() + kPointerBase, body.top() + 4)
                    << QPoint(body.left() + 4, body.top() + kPointerBase);
            break;
        case TCorner::UpperRight:
            pointer << upperRight << QPoint(body.right() - kPointerBase, body.top() + 4)
                    << QPoint(body.right() - 4, body.top() + kPointerBase);
            break;
        case TCorner::LowerLeft:
            pointer << lowerLeft << QPoint(body.left() + kPointerBase, body.bottom() - 4)
                    << QPoint(body.left() + 4, body.bottom() - kPointerBase);
            break;
        case TCorner::LowerRight:
            pointer << lowerRight << QPoint(body.right() - kPointerBase, body.bottom() - 4)
                    << QPoint(body.right() - 4, body.bottom() - kPointerBase);
            break;
        case TCorner::None:
            break;
        }
        QPainterPath tip;
        tip.addPolygon(pointer);
        tip.closeSubpath();
        path = path.united(tip);
    }
    QPainter painter(&picture);
    // No smoothing: the window's shape follows the exact key colour.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Round joins: a mitred join at the pointer's tip would reach far past it.
    painter.setPen(QPen(QColor::fromRgb(kBorder), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor::fromRgb(kInner));
    painter.drawPath(path);
    return picture;
}

QImage Make(const std::string& name)
{
    // The prefix counts only at position 0, and its six characters are cut off:
    // ROUND_RECT_TYPE3_FRAME is painted as RECT_TYPE3_FRAME with rounded corners.
    const bool round = name.rfind("ROUND_", 0) == 0;
    const std::string kind = round ? name.substr(6) : name;
    if (kind == "RECT_FRAME")
        return Draw(kBodyWidth, kBodyHeight, QPoint(0, 0), round, TCorner::None);
    // The body sits where the dialog's controls are laid out for the variant.
    if (kind == "RECT_TYPE1_FRAME")
        return Draw(469, 370, QPoint(49, 1), round, TCorner::LowerLeft);
    if (kind == "RECT_TYPE2_FRAME")
        return Draw(469, 370, QPoint(1, 1), round, TCorner::LowerRight);
    if (kind == "RECT_TYPE3_FRAME")
        return Draw(469, 370, QPoint(49, 79), round, TCorner::UpperLeft);
    if (kind == "RECT_TYPE4_FRAME")
        return Draw(465, 370, QPoint(1, 79), round, TCorner::UpperRight);
    return QImage();
}

}  // namespace

QImage Frame(const std::string& name)
{
    static std::mutex lock;
    static std::map<std::string, QImage> cache;
    // The lock is held while painting too, so two threads asking for a new name paint it once. The
    // null image of an unknown name is cached as well.
    std::lock_guard<std::mutex> guard(lock);
    auto found = cache.find(name);
    if (found == cache.end())
        found = cache.emplace(name, Make(name)).first;
    // QImage copies share their pixels until one is changed, so recolouring the result leaves the
    // cached picture as it was.
    return found->second;
}

void FillInner(QImage& picture, Canvas::TColor color)
{
    if (picture.isNull())
        return;
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width();
    const int h = picture.height();
    const QRgb from = picture.pixel(w / 2, h / 2);
    const uint32_t rgb = Canvas::ColorToPixel(color);
    const QRgb to = 0xFF000000u | rgb;
    // Without this exit a filled pixel would still match the old colour and the loop would never
    // end.
    if (from == to)
        return;
    std::vector<QPoint> stack{QPoint(w / 2, h / 2)};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        // Neighbours can push the same pixel several times; testing on removal drops the repeats
        // and the positions outside the picture.
        if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h || picture.pixel(p) != from)
            continue;
        picture.setPixel(p, to);
        stack.push_back(QPoint(p.x() + 1, p.y()));
        stack.push_back(QPoint(p.x() - 1, p.y()));
        stack.push_back(QPoint(p.x(), p.y() + 1));
        stack.push_back(QPoint(p.x(), p.y() - 1));
    }
}

std::vector<QRect> OpaqueRuns(const QImage& source)
{
    std::vector<QRect> runs;
    if (source.isNull())
        return runs;
    const QImage picture = source.convertToFormat(QImage::Format_RGB888);
    const auto key = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        int start = -1;
        // The extra step past the last column closes a run that touches the right edge: in a
        // 5-pixel row where only pixel 0 has the key colour, the run starts at 1 and is 4 long.
        for (int x = 0; x <= picture.width(); ++x) {
            const bool inside = x < picture.width() && picture.pixel(x, y) != key;
            if (inside && start < 0)
                start = x;
            else if (!inside && start >= 0) {
                runs.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return runs;
}

QRegion RegionFromBitmap(const QImage& picture)
{
    // The runs come sorted by row, then column, and never overlap: one region of them all.
    const std::vector<QRect> runs = OpaqueRuns(picture);
    QRegion region;
    // setRects relies on the order of its input instead of sorting it, so the scan order in
    // OpaqueRuns must stay as it is.
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

}  // namespace FrameBitmaps
