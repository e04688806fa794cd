/*
 * Turns two or more colours into an array of steps, paints one line or shape for each step, and
 * also draws frame bands and copies bitmaps. The three gradient entry points check their target
 * and pass to PaintOnCanvas, which sizes the array with NeededEntries, fills it and calls
 * PaintStyle; that in turn calls DrawStep once per entry. NeededEntries and DrawStep describe the
 * same geometry, so a change to a style has to be made in both. PaintStyle keeps one scratch
 * bitmap between calls.
 */
#include "trends/chart/GradientUtils.h"

#include <algorithm>
#include <cstdlib>

namespace GradientUtils {

namespace {

// Shift 0 reads red, 8 green and 16 blue; the mask leaves 0..255.
int Channel(TColor c, int shift)
{
    return (Canvas::ColorToRGB(c) >> shift) & 0xFF;
}

// Pen and brush share the colour, so a closed shape shows no outline of its own; a width of 1
// matches the one-pixel steps.
void SetPenAndBrush(Canvas::TCanvas& c, TColor colour)
{
    c.Pen.Color = colour;
    c.Pen.Width = 1;
    c.Pen.Style = Canvas::TPenStyle::Solid;
    c.Brush.Color = colour;
    c.Brush.Style = Canvas::TBrushStyle::Solid;
}

void Line(Canvas::TCanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// Draws step i of a style on a w x h bitmap.
void DrawStep(Canvas::TCanvas& c, int style, int32_t i, int32_t w, int32_t h)
{
    // Many ends lie a pixel or more outside the bitmap so that lines reach its edges; the clip set
    // by PaintStyle cuts them off.
    switch (style) {
    case 0:
        Line(c, -1, i, w + 1, i);
        break;
    case 1:
        Line(c, i, -1, i, h + 1);
        break;
    case 2:
        // Styles 2 to 5 sweep diagonals away from one corner: top left, top right, bottom left,
        // bottom right. Here x + y is i - 2, so on a 4 x 3 bitmap the seven steps end at sum 4 and
        // the far corner pixel, sum 5, keeps the background.
        Line(c, -1, i - 1, i - 1, -1);
        break;
    case 3:
        Line(c, w - i - 1, -1, w + 1, i + 1);
        break;
    case 4:
        Line(c, -1, h - i - 1, i + 1, h + 1);
        break;
    case 5:
        Line(c, w - i - 1, h + 1, w + 1, h - i + 1);
        break;
    case 6:
        // One pie grows out of the left edge and one out of the right. Each step is a pixel
        // narrower, so later entries overpaint earlier ones and the last entry ends up at the
        // edges.
        c.Pie(-w / 2, 0, w / 2 - i, h, 0, h, 0, 0);
        c.Pie(w / 2 + i, 0, 3 * w / 2, h, w, 0, w, h);
        break;
    case 7:
        c.Pie(0, -h / 2, w, h / 2 - i, 0, 0, w, 0);
        c.Pie(0, h / 2 + i, w, 3 * h / 2, 0, 0, 0, 0);
        break;
    case 8: {
        // k pushes the first ellipse beyond the bitmap so that it covers the corners. For 100 x
        // 100 it is 30: step 0 spans -30..130, and the last of the 80 steps spans 49..51.
        // NeededEntries repeats this term. PaintStyle has already turned away a width or height of
        // 0, which would divide by zero.
        const int32_t k = (w + h) * 15 / std::min(w, h);
        c.Ellipse(i - k, i - k, w + k - i, h + k - i);
        break;
    }
    case 9:
        // Nested rectangles, each a pixel further in: 10 x 6 takes three steps, the last from (2,
        // 2) to (8, 4).
        c.Rectangle(i, i, w - i, h - i);
        break;
    default:
        break;
    }
}

}  // namespace

int32_t FillGradientColors(TColor colour1, TColor colour2, TColorArray* colours, int32_t count)
{
    if (!colours)
        return kNoColors;
    if (count <= 0)
        return kBadCount;
    // The array is checked and not resized; the caller has to size it beforehand.
    if (static_cast<int32_t>(colours->size()) != count)
        return kWrongLength;
    const int r1 = Channel(colour1, 0), g1 = Channel(colour1, 8), b1 = Channel(colour1, 16);
    const int r2 = Channel(colour2, 0), g2 = Channel(colour2, 8), b2 = Channel(colour2, 16);
    // Multiplying before dividing keeps the fraction until the end. A channel going from 0 to 10
    // over 4 entries gives 0, 2, 5, 7; from 200 to 100 it gives 200, 175, 150, 125.
    for (int32_t i = 0; i < count; ++i) {
        // C++ division truncates toward zero, as the gradient's channel steps do.
        const int r = r1 - i * (r1 - r2) / count;
        const int g = g1 - i * (g1 - g2) / count;
        const int b = b1 - i * (b1 - b2) / count;
        (*colours)[i] = Canvas::RGB(r, g, b);
    }
    return kPainted;
}

int32_t FillMultiGradientColors(std::span<const TColor> given, TColorArray* result, int32_t count)
{
    if (!result || given.empty())
        return kNoColors;
    if (count <= 0)
        return kBadCount;
    if (static_cast<int32_t>(result->size()) != count)
        return kWrongLength;
    // With at most count colours there are fewer segments than entries, so each segment below gets
    // at least one entry.
    if (static_cast<int32_t>(given.size()) > count)
        return kTooManyColors;
    if (given.size() == 1) {
        std::fill(result->begin(), result->end(), given[0]);
        return kPainted;
    }
    const int32_t segments = static_cast<int32_t>(given.size()) - 1;
    int32_t filled = 0;
    for (int32_t s = 0; s < segments; ++s) {
        // Dividing what is left by the segments left makes the lengths add up to count: 10 entries
        // in 3 segments give 3, 3 and 4.
        const int32_t length = (count - filled) / (segments - s);
        // The segment is computed one entry longer and its last entry dropped, so the next colour
        // first appears where its own segment opens. From 0 to 100 over 4 entries this gives 0,
        // 20, 40, 60, while FillGradientColors alone gives 0, 25, 50, 75.
        TColorArray part(length + 1);
        if (const int32_t code = FillGradientColors(given[s], given[s + 1], &part, length + 1); code != kPainted)
            return code;
        std::copy_n(part.begin(), length, result->begin() + filled);
        filled += length;
    }
    return kPainted;
}

int32_t NeededEntries(int style, int32_t w, int32_t h)
{
    // PaintOnCanvas passes the rectangle's extents as they are, and these are negative when its
    // corners are swapped.
    w = std::abs(w);
    h = std::abs(h);
    switch (style) {
    case 0:
        return h;
    case 1:
        return w;
    case 2:
    case 3:
    case 4:
    case 5:
        return w + h;
    case 6:
        return w / 2;
    case 7:
        return h / 2;
    case 8: {
        const int32_t m = std::min(w, h);
        // The first term is the overshoot k of DrawStep, the second shrinks the shorter half axis
        // to the centre: 30 + 50 = 80 for 100 x 100.
        return m > 0 ? (w + h) * 15 / m + m / 2 : 0;
    }
    case 9:
        return std::min(w, h) / 2;
    default:
        return 0;
    }
}

int32_t PaintStyle(Canvas::TCanvas* canvas, const Canvas::TRect& rect, const TColorArray* colours, int style)
{
    if (!canvas)
        return kNoCanvas;
    if (rect.Width() == 0 || rect.Height() == 0)
        return kEmptyRect;
    if (!colours)
        return kNoColors;
    if (style < 0 || style >= kStyleCount)
        return kNoTarget;
    const int32_t w = std::abs(rect.Width()), h = std::abs(rect.Height());
    const int32_t needed = NeededEntries(style, w, h);
    // A longer array is accepted; entries beyond needed are not used, apart from entry 0 as the
    // ground of styles 6 to 9.
    if (static_cast<int32_t>(colours->size()) < needed)
        return kWrongLength;

    const Canvas::TRect target = Canvas::NormalizeRect(rect);
    // A rectangle at the canvas's origin is painted in place, clipped to itself: the same
    // pixels as a picture of the rectangle's size copied there, without the picture.
    const bool inPlace = target.Left == 0 && target.Top == 0;
    static Bitmap::TBitmap scratch;  // GUI thread only
    // The scratch bitmap may still hold the previous picture, so the fill below is needed on this
    // path too.
    if (!inPlace)
        scratch.SetSize(w, h);
    Canvas::TCanvas& c = inPlace ? *canvas : scratch.Canvas();
    // In place, c is the caller's canvas, so its clip is saved here and put back after the last
    // step. Pen and brush are not restored and keep the last step's colour.
    const Canvas::TRect savedClip = c.ClipRect();
    c.SetClipRect(Canvas::Rect(0, 0, w, h));
    // As a fresh picture: the few pixels a style's lines miss stay white.
    c.Brush.Color = Canvas::clWhite;
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.FillRect(Canvas::Rect(0, 0, w, h));
    // The curved styles leave areas outside their shapes; these take entry 0, the outermost
    // colour. The array may be empty when a style needs no entries, hence the second test.
    if (style >= 6 && !colours->empty()) {
        SetPenAndBrush(c, (*colours)[0]);
        c.FillRect(Canvas::Rect(0, 0, w, h));
    }
    // Ascending order matters for styles 6 to 9, where each shape lies on top of the one before.
    for (int32_t i = 0; i < needed; ++i) {
        SetPenAndBrush(c, (*colours)[i]);
        DrawStep(c, style, i, w, h);
    }
    c.SetClipRect(savedClip);
    if (!inPlace)
        canvas->Draw(target.Left, target.Top, scratch.Image());
    return kPainted;
}

namespace {

int32_t PaintOnCanvas(const Canvas::TRect& rect, int style, std::span<const TColor> given, bool twoColours,
                      Canvas::TCanvas* canvas)
{
    // Tested first because NeededEntries answers 0 for an unknown style, which would otherwise
    // come back as kBadCount.
    if (style < 0 || style >= kStyleCount)
        return kNoTarget;
    // A rectangle too small for the style gives 0 entries and so kBadCount. kEmptyRect appears
    // only if entries are needed all the same, as in style 0 with a width of 0 and some height.
    const int32_t count = NeededEntries(style, rect.Width(), rect.Height());
    TColorArray colours(count > 0 ? count : 0);
    // The two-colour path reads given[0] and given[1], so its callers must pass a pair. The flag
    // is needed because the two fillers space their steps differently even for the same two
    // colours.
    const int32_t code = twoColours ? FillGradientColors(given[0], given[1], &colours, count)
                                    : FillMultiGradientColors(given, &colours, count);
    if (code != kPainted)
        return code;
    return PaintStyle(canvas, rect, &colours, style);
}

}  // namespace

int32_t PaintGradientBitmap(const Canvas::TRect& rect, int style, std::span<const TColor> colours,
                            Bitmap::TBitmap* bitmap)
{
    if (!bitmap)
        return kNoTarget;
    // The bitmap is not resized here; rect is in its coordinates.
    return PaintOnCanvas(rect, style, colours, false, &bitmap->Canvas());
}

int32_t PaintTwoColorGradientBitmap(const Canvas::TRect& rect, int style, TColor colour1, Bitmap::TBitmap* bitmap,
                                    TColor colour2)
{
    if (!bitmap)
        return kNoTarget;
    const TColor pair[2] = {colour1, colour2};
    return PaintOnCanvas(rect, style, pair, true, &bitmap->Canvas());
}

int32_t PaintTwoColorGradientCanvas(const Canvas::TRect& rect, int style, TColor colour1, Canvas::TCanvas* canvas,
                                    TColor colour2)
{
    // A null canvas is answered here with kNoTarget, before PaintStyle could answer kNoCanvas.
    if (!canvas)
        return kNoTarget;
    const TColor pair[2] = {colour1, colour2};
    return PaintOnCanvas(rect, style, pair, true, canvas);
}

// ---- frames ---------------------------------------------------------------------------

namespace {

enum TSide { sdTop, sdRight, sdLeft, sdBottom };

void PaintBand(Canvas::TCanvas& c, int32_t w, TColor colour, const Canvas::TRect& r, TSide side)
{
    SetPenAndBrush(c, colour);
    // Right and Bottom lie just outside the rectangle, so subtracting w = 1 gives its last column
    // or row.
    if (w == 1) {
        switch (side) {
        case sdTop:
            Line(c, r.Left, r.Top, r.Right, r.Top);
            break;
        case sdRight:
            Line(c, r.Right - w, r.Top, r.Right - w, r.Bottom);
            break;
        case sdLeft:
            Line(c, r.Left, r.Top, r.Left, r.Bottom);
            break;
        case sdBottom:
            Line(c, r.Left, r.Bottom - w, r.Right, r.Bottom - w);
            break;
        }
        return;
    }
    switch (side) {
    case sdTop:
        c.Rectangle(r.Left, r.Top, r.Right, r.Top + w);
        break;
    case sdRight:
        c.Rectangle(r.Right - w, r.Top, r.Right, r.Bottom);
        break;
    case sdLeft:
        c.Rectangle(r.Left, r.Top, r.Left + w, r.Bottom);
        break;
    case sdBottom:
        // Inset by w at both ends so that the side bands keep the lower corners: w = 2 in a 20 x
        // 10 rectangle at the origin fills (2, 8) to (18, 10). The one-pixel line above starts at
        // Left instead and takes the lower left corner.
        c.Rectangle(r.Left + w, r.Bottom - w, r.Right - w, r.Bottom);
        break;
    }
}

void PaintBands(Canvas::TCanvas* canvas, int32_t w, TColor topLeft, TColor bottomRight, const Canvas::TRect& r)
{
    if (!canvas || w <= 0)
        return;
    // The order settles the corners: the right band is painted over the end of the top band, so a
    // raised frame has a grey top right corner.
    PaintBand(*canvas, w, topLeft, r, sdTop);
    PaintBand(*canvas, w, bottomRight, r, sdRight);
    PaintBand(*canvas, w, topLeft, r, sdLeft);
    PaintBand(*canvas, w, bottomRight, r, sdBottom);
}

}  // namespace

void PaintFlatBorder(Canvas::TCanvas* canvas, int32_t w, TColor colour, const Canvas::TRect& rect)
{
    PaintBands(canvas, w, colour, colour, rect);
}

void PaintRaisedBorder(Canvas::TCanvas* canvas, int32_t w, const Canvas::TRect& rect)
{
    // Light above and left with shade below and right reads as raised; the sunken frame swaps the
    // two colours.
    PaintBands(canvas, w, Canvas::clWhite, Canvas::clGray, rect);
}

void PaintSunkenBorder(Canvas::TCanvas* canvas, int32_t w, const Canvas::TRect& rect)
{
    PaintBands(canvas, w, Canvas::clGray, Canvas::clWhite, rect);
}

void PaintFrame(Canvas::TCanvas* canvas, int type, int32_t w, TColor colour, const Canvas::TRect& rect)
{
    switch (type) {
    case ftFlat:
        PaintFlatBorder(canvas, w, colour, rect);
        break;
    case ftRaised:
        PaintRaisedBorder(canvas, w, rect);
        break;
    case ftSunken:
        PaintSunkenBorder(canvas, w, rect);
        break;
    default:
        break;
    }
}

int32_t DrawBitmapTiled(Canvas::TCanvas& canvas, const Bitmap::TBitmap& bitmap, const Canvas::TRect& rect, bool tiled)
{
    // An empty bitmap has to leave here, since a width or height of 0 would keep the tiling loops
    // from advancing.
    if (bitmap.Empty() || rect.IsEmpty())
        return 0;
    if (!tiled) {
        // Beyond the picture's own size there is nothing to copy.
        const int32_t w = std::min(bitmap.Width(), rect.Width());
        const int32_t h = std::min(bitmap.Height(), rect.Height());
        // Source and target have the same size, so the picture is cut and not scaled.
        canvas.CopyRect(Canvas::Bounds(rect.Left, rect.Top, w, h), bitmap.Image(), Canvas::Rect(0, 0, w, h));
        return 1;
    }
    int32_t copies = 0;
    for (int32_t y = rect.Top; y < rect.Bottom; y += bitmap.Height())
        for (int32_t x = rect.Left; x < rect.Right; x += bitmap.Width()) {
            // Only the last column and row are cut: a 10 x 10 bitmap in a 25 x 15 rectangle makes
            // 6 copies, the last column 5 wide and the last row 5 high.
            const int32_t w = std::min(bitmap.Width(), rect.Right - x);
            const int32_t h = std::min(bitmap.Height(), rect.Bottom - y);
            canvas.CopyRect(Canvas::Bounds(x, y, w, h), bitmap.Image(), Canvas::Rect(0, 0, w, h));
            ++copies;
        }
    return copies;
}

}  // namespace GradientUtils
