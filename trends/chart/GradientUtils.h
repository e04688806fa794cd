#pragma once
// Morlavin's own gradient and frame painters: gradients built as colour arrays (two
// colours, or several colours in equal segments) and painted into a rectangle in one of
// ten styles; flat, raised and sunken frame bands; the plain or tiled copy of a bitmap.
// They paint the live chart's backgrounds, the spin edits and the archive table's cells.
//
// No state, no exceptions of their own: every routine answers a code (0 painted, below 0
// nothing or not all painted). GUI thread, as any canvas.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"

namespace GradientUtils {

using Canvas::TColor;
// Entry 0 is painted first or outermost, the last entry last or innermost.
using TColorArray = std::vector<TColor>;

constexpr int32_t kPainted = 0;
constexpr int32_t kNoTarget = -1;       // no bitmap or canvas, or a style outside 0..9
constexpr int32_t kWrongLength = -200;  // the array's length does not fit
constexpr int32_t kNoColors = -201;
constexpr int32_t kBadCount = -202;  // a requested count of 0 or less
constexpr int32_t kEmptyRect = -203;
constexpr int32_t kTooManyColors = -204;  // more colours given than entries requested
constexpr int32_t kNoCanvas = -205;

constexpr int kStyleCount = 10;

// Entry i gets per channel c1 - i * (c1 - c2) / count (integer division): entry 0 is
// colour1, the last entry one step short of colour2. colours must hold count entries.
int32_t FillGradientColors(TColor colour1, TColor colour2, TColorArray* colours, int32_t count);
// The given colours spread over count entries in len(given) - 1 equal segments (one
// colour: every entry). result must hold count entries.
int32_t FillMultiGradientColors(std::span<const TColor> given, TColorArray* result, int32_t count);

// The entries a style needs for a w x h rectangle; 0 for a style outside 0..9.
int32_t NeededEntries(int style, int32_t w, int32_t h);
// Paints colours in the style into rect of the canvas through a temporary bitmap of the
// rectangle's size, stretched into place.
int32_t PaintStyle(Canvas::TCanvas* canvas, const Canvas::TRect& rect, const TColorArray* colours, int style);

int32_t PaintGradientBitmap(const Canvas::TRect& rect, int style, std::span<const TColor> colours,
                            Bitmap::TBitmap* bitmap);
int32_t PaintTwoColorGradientBitmap(const Canvas::TRect& rect, int style, TColor colour1, Bitmap::TBitmap* bitmap,
                                    TColor colour2);
int32_t PaintTwoColorGradientCanvas(const Canvas::TRect& rect, int style, TColor colour1, Canvas::TCanvas* canvas,
                                    TColor colour2);

// ---- frames ---------------------------------------------------------------------------

// Frame types as the spin edits' settings number them.
enum TFrameType : int { ftNone = 0, ftFlat = 1, ftRaised = 2, ftSunken = 3 };

// Bands of width w inside rect; nothing without a canvas or for w <= 0.
void PaintFlatBorder(Canvas::TCanvas* canvas, int32_t w, TColor colour, const Canvas::TRect& rect);
void PaintRaisedBorder(Canvas::TCanvas* canvas, int32_t w, const Canvas::TRect& rect);
void PaintSunkenBorder(Canvas::TCanvas* canvas, int32_t w, const Canvas::TRect& rect);
// A frame type (others draw nothing); colour serves the flat frame.
void PaintFrame(Canvas::TCanvas* canvas, int type, int32_t w, TColor colour, const Canvas::TRect& rect);

// The bitmap's top-left part into rect, or tiled from rect's top-left corner with the
// last tile of each row and column cut by the rectangle. Answers the number of copies.
int32_t DrawBitmapTiled(Canvas::TCanvas& canvas, const Bitmap::TBitmap& bitmap, const Canvas::TRect& rect, bool tiled);

}  // namespace GradientUtils
