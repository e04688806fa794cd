#pragma once
// The frame bitmaps of the shaped value-dialog windows and the window shape cut from them.
// Each bitmap is drawn once, by name, as a 24-bit picture: its pixel (0, 0) has the key
// colour that lies outside the window, its centre belongs to the inner area that takes the
// dialog's colour. The pointer variants point with one corner at a spot of the screen:
// TYPE1 at the lower left, TYPE2 the lower right, TYPE3 the upper left, TYPE4 the upper
// right corner of the bitmap.
#include <QImage>
#include <QRect>
#include <QRegion>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace FrameBitmaps {

// The key colour outside the window.
constexpr QRgb kOutside = 0xFFFF00FF;

// The frame bitmap of a resource name ("RECT_FRAME", "ROUND_RECT_TYPE3_FRAME", ...); a
// null image for an unknown name.
QImage Frame(const std::string& name);

// Fills, on the picture, the area that has the colour of its centre pixel with color.
void FillInner(QImage& picture, Canvas::TColor color);

// One rectangle, one pixel high, for every maximal run of pixels per row whose colour is
// not that of pixel (0, 0); in bitmap coordinates, rows top to bottom.
std::vector<QRect> OpaqueRuns(const QImage& picture);
// Their union.
QRegion RegionFromBitmap(const QImage& picture);

}  // namespace FrameBitmaps
