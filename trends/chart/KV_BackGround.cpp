/*
 * Paints the background layers and the legend box of a chart into pictures that are later copied
 * onto a target bitmap. A layout call reads the property set through the getter, compares its
 * inputs with those of the last painting, and repaints just when something differs. DrawTo then
 * puts the picture at the corner of the last rectangle laid out, so a layout has to come first.
 * The legend keeps no such memory: DrawAt measures and paints it anew on each call.
 */
#include "trends/chart/KV_BackGround.h"

#include "platform/canvas/Frames.h"
#include "trends/chart/GradientUtils.h"
#include "trends/chart/KV_GridAxis.h"

namespace KV_BackGround {

using KV_GridAxis::kKeyColor;

TKVCustomBackGround::TKVCustomBackGround(PKVChart::TGetProperty getProperty) : FGetProperty(std::move(getProperty))
{
    FPicture.SetTransparentColor(kKeyColor);
    FPicture.SetTransparent(false);
}

// Hands the property set back through p and leaves the picture sized and filled with the key
// colour, ready for painting. On false the old picture stays as it was.
bool TKVCustomBackGround::Prepare(const Canvas::TRect& rect, PKVChart::TKVChartProperty*& p)
{
    p = FGetProperty ? FGetProperty() : nullptr;
    if (!p || rect.Left * rect.Top < 0 || rect.IsEmpty()) {
        // Unchanged has already stored the inputs of this refused call. Clearing them keeps a
        // later call with the same inputs from passing for a painted one.
        FLast = {};
        return false;
    }
    // Filled whole below: the picture keeps its memory from one layout to the next.
    FPicture.SetSize(rect.Width(), rect.Height());
    FRect = rect;
    Fill(kKeyColor);
    return true;
}

void TKVCustomBackGround::Fill(Canvas::TColor colour)
{
    Canvas::TCanvas& c = FPicture.Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = colour;
    c.FillRect(Canvas::Rect(0, 0, FPicture.Width(), FPicture.Height()));
}

// Without a usable tile the key colour replaces whatever was painted before, a gradient included.
bool TKVCustomBackGround::TileFill(const PKVChart::TKVChartProperty& p)
{
    const Bitmap::TBitmap* tile = p.TileBitmap();
    if (!tile || tile->Empty()) {
        Fill(kKeyColor);
        return false;
    }
    Canvas::TCanvas& c = FPicture.Canvas();
    // Starts at the top left corner and lets the last row and column run over the edge: a tile 64
    // wide on a picture of 200 is drawn at 0, 64, 128 and 192, the last one cut off.
    for (int32_t y = 0; y <= FPicture.Height(); y += tile->Height())
        for (int32_t x = 0; x <= FPicture.Width(); x += tile->Width())
            c.Draw(x, y, tile->Image());
    return true;
}

// A miss stores the new inputs at once, so the caller must go on to paint or have Prepare clear
// them. The size test guards against a picture that no longer has the size of its rectangle.
bool TKVCustomBackGround::Unchanged(const TInputs& inputs)
{
    if (inputs == FLast && FPicture.Width() == inputs.Rect.Width() && FPicture.Height() == inputs.Rect.Height()) {
        FRect = inputs.Rect;
        return true;
    }
    FLast = inputs;
    return false;
}

void TKVCustomBackGround::LayoutWindow(const Canvas::TRect& rect)
{
    PKVChart::TKVChartProperty* p = FGetProperty ? FGetProperty() : nullptr;
    // The tile's pixels are not compared; a new tile picture shows up here through TileGeneration
    // alone.
    if (p && Unchanged({0, rect, p->FGradientBkGnd, p->FTileBackGround, false, p->BkGndFirstColor, p->BkGndSecondColor,
                        p->BkGndDirection, p->TileGeneration()}))
        return;
    if (!Prepare(rect, p))
        return;
    const Canvas::TRect all = Canvas::Rect(0, 0, FPicture.Width(), FPicture.Height());
    if (p->FGradientBkGnd)
        GradientUtils::PaintTwoColorGradientBitmap(all, p->BkGndDirection, p->BkGndFirstColor, &FPicture,
                                                   p->BkGndSecondColor);
    // Tiles go over the gradient when both are switched on; the plain colour is used when neither
    // is.
    if (p->FTileBackGround)
        TileFill(*p);
    if (!p->FGradientBkGnd && !p->FTileBackGround)
        Fill(p->BkGndFirstColor);
}

void TKVCustomBackGround::LayoutPlot(const Canvas::TRect& rect)
{
    PKVChart::TKVChartProperty* p = FGetProperty ? FGetProperty() : nullptr;
    // Kind 1 keeps plot inputs from matching window inputs with equal values. The plot has no
    // tile, hence the fixed false and 0.
    if (p && Unchanged({1, rect, p->FGradientChart, false, p->FChartBkGndTransparent, p->ChartGradFirstColor,
                        p->ChartGradSecondColor, p->ChartGradDirection, 0}))
        return;
    if (!Prepare(rect, p))
        return;
    // An earlier see-through layout may have left the picture transparent.
    FPicture.SetTransparent(false);
    const Canvas::TRect all = Canvas::Rect(0, 0, FPicture.Width(), FPicture.Height());
    if (p->FGradientChart)
        GradientUtils::PaintTwoColorGradientBitmap(all, p->ChartGradDirection, p->ChartGradFirstColor, &FPicture,
                                                   p->ChartGradSecondColor);
    else
        Fill(p->ChartGradFirstColor);
    // The key colour overwrites the gradient or colour just painted, and the transparent flag
    // makes DrawLayer leave those pixels out.
    if (p->FChartBkGndTransparent) {
        FPicture.SetTransparent(true);
        Fill(kKeyColor);
    }
}

void TKVCustomBackGround::DrawTo(Bitmap::TBitmap* bitmap) const
{
    if (bitmap)
        KV_GridAxis::DrawLayer(bitmap->Canvas(), FRect.Left, FRect.Top, FPicture);
}

// ---- legend -----------------------------------------------------------------------------

TKVLegend::TKVLegend(PKVChart::TGetProperty getProperty) : FGetProperty(std::move(getProperty)) {}

// With a text height of 14, a frame of 2, three enabled series and a widest caption of 80, the box
// is 80 + 4 + 50 = 134 wide and 24 * 3 + 4 + 12 = 88 high. Render relies on the same row height of
// text plus 10.
Canvas::TRect TKVLegend::Measure() const
{
    PKVChart::TKVChartProperty* p = FGetProperty ? FGetProperty() : nullptr;
    if (!p)
        return {};
    const KV_Series::TKVSeriesManager& m = p->Series();
    // Text can be measured only on a canvas with the font set, so a one-pixel bitmap serves for
    // it.
    Bitmap::TBitmap measure(1, 1);
    Canvas::TCanvas& c = measure.Canvas();
    c.Font = p->FLegendFont;
    int32_t n = 0, widest = 0;
    for (int32_t i = 0; i < m.Count(); ++i) {
        const KV_Series::TKVSeries* s = m.GetSeries(i);
        if (!s->Enabled)
            continue;
        ++n;
        widest = std::max(widest, c.TextWidth(s->Caption));
    }
    if (n == 0)
        return {};
    const int32_t frame = p->FLegendFrameWidth;
    return Canvas::Rect(0, 0, widest + 2 * frame + 50, (c.TextHeight("O") + 10) * n + 2 * frame + 12);
}

void TKVLegend::Render()
{
    // Emptied first, so that DrawAt finds nothing to draw when there is no property set or no
    // enabled series.
    FPicture.SetSize(0, 0);
    PKVChart::TKVChartProperty* p = FGetProperty ? FGetProperty() : nullptr;
    const Canvas::TRect box = Measure();
    if (!p || box.IsEmpty())
        return;
    FPicture.SetSize(box.Width(), box.Height());
    Canvas::TCanvas& c = FPicture.Canvas();
    c.Font = p->FLegendFont;
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = p->FLegendColor;
    c.FillRect(box);
    Canvas::TRect inner = box;
    Frames::Frame3D(c, inner, p->FLegendFirstColor, p->FLegendSecondColor, p->FLegendFrameWidth);

    const KV_Series::TKVSeriesManager& m = p->Series();
    const int32_t th = c.TextHeight("O"), frame = p->FLegendFrameWidth;
    c.Pen.Color = Canvas::clBlack;
    c.Pen.Width = 1;
    c.Pen.Style = Canvas::TPenStyle::Solid;
    // Swatches and captions are placed in two passes that skip the same series and step by the
    // same th + 10, which keeps them in line. With th 14 and frame 2 the first swatch covers rows
    // 17 to 22 and its caption starts at row 12, so both centre near row 19.
    int32_t y = th + frame + 1;
    const int32_t x0 = frame + 5;
    for (int32_t i = 0; i < m.Count(); ++i) {
        const KV_Series::TKVSeries* s = m.GetSeries(i);
        if (!s->Enabled)
            continue;
        c.Brush.Color = s->Color;
        c.Rectangle(x0, y, x0 + 30, y + 5);
        y += th + 10;
    }
    // The brush still holds the last swatch's colour.
    c.Brush.Color = p->FLegendColor;
    y = Canvas::RoundToInt(th / 2.0) + frame + 3;
    for (int32_t i = 0; i < m.Count(); ++i) {
        const KV_Series::TKVSeries* s = m.GetSeries(i);
        if (!s->Enabled)
            continue;
        c.TextOut(frame + 45, y, s->Caption);
        y += th + 10;
    }
}

void TKVLegend::DrawAt(Bitmap::TBitmap* bitmap, int32_t x, int32_t y)
{
    if (!bitmap || !(FGetProperty && FGetProperty()))
        return;
    Render();
    if (!FPicture.Empty())
        bitmap->Canvas().Draw(x, y, FPicture.Image());
}

}  // namespace KV_BackGround
