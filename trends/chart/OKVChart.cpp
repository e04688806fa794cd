/*
 * Paints a chart on a Qt widget and runs its crosshair. The widget TKVChart passes painting and
 * mouse events through callbacks to TKVChartDraw, which owns the property set and the parts that
 * draw. A change runs from the property set's OnChange to Changed, which asks the widget for a
 * repaint. In the paint event, Paint has Compose build the layers in FOffscreen, copies the result
 * to the widget's FScreen and puts the cross on top. The cross starts with a press inside the plot
 * and ends with the release.
 */
#include "trends/chart/OKVChart.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "platform/canvas/Frames.h"

namespace OKVChart {

using Canvas::RoundToInt;

// ---- TKVChart -----------------------------------------------------------------------------

TKVChart::TKVChart(int32_t width, int32_t height, bool live, QWidget* parent) : QWidget(parent), FLive(live)
{
    resize(width, height);
    // The whole picture is painted each time: nothing is erased before, so nothing flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    FTimer.setInterval(250);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
}

void TKVChart::TimerTick()
{
    if (!FLive || !GetProperty)
        return;
    if (PKVChart::TKVChartProperty* p = GetProperty())
        p->Series().RepeatLastValues();
}

void TKVChart::PropertyChanged()
{
    PKVChart::TKVChartProperty* p = GetProperty ? GetProperty() : nullptr;
    if (!p)
        return;
    if (FLive) {
        // Starting a running QTimer begins its interval again. Without the isActive test, changes
        // arriving faster than every 250 ms would keep the tick from ever coming.
        if (p->FContinuousTime && !FTimer.isActive())
            FTimer.start();
        else if (!p->FContinuousTime)
            FTimer.stop();
    }
    update();
}

void TKVChart::PaintNow()
{
    const int32_t w = width(), h = height();
    if (FScreen.width() != w || FScreen.height() != h)
        FScreen = QImage(w, h, QImage::Format_RGB32);
    Canvas::TCanvas canvas(&FScreen);
    if (OnPaint)
        OnPaint(w, h, canvas);
}

void TKVChart::paintEvent(QPaintEvent*)
{
    PaintNow();
    QPainter painter(this);
    painter.drawImage(0, 0, FScreen);
}

void TKVChart::ConfineMouse(const Canvas::TRect& r)
{
    FConfine = r;
    if (r.IsEmpty()) {
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
        return;
    }
    // The grab keeps move and release events coming when the pointer leaves the widget.
    grabMouse();
}

void TKVChart::mouseMoveEvent(QMouseEvent* e)
{
    int32_t x = e->position().toPoint().x(), y = e->position().toPoint().y();
    if (!FConfine.IsEmpty()) {
        // The platform offers no confinement of the pointer itself: it is put back inside.
        const int32_t cx = std::clamp(x, FConfine.Left, FConfine.Right);
        const int32_t cy = std::clamp(y, FConfine.Top, FConfine.Bottom);
        if (cx != x || cy != y) {
            // The move this causes lies inside and passes unchanged. The corrected place is
            // reported at once: with Right at 360, x = 400 goes on as 360.
            QCursor::setPos(mapToGlobal(QPoint(cx, cy)));
            x = cx;
            y = cy;
        }
    }
    if (OnMouseMove)
        OnMouseMove(x, y);
}

void TKVChart::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void TKVChart::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}

// ---- TKVChartDraw -------------------------------------------------------------------------

TKVChartDraw::TKVChartDraw(int32_t width, int32_t height, bool live, QWidget* parent, KV_Series::TClock clock)
{
    // The order matters: the parts read the property set through get, FRank takes the axis part,
    // and PropertyChanged does nothing until GetProperty is set. Changes reported before the
    // widget exists are dropped by Changed.
    FProperty = std::make_unique<PKVChart::TKVChartProperty>(std::move(clock));
    FProperty->OnChange = [this] { Changed(); };
    PKVChart::TGetProperty get = [this] { return FProperty.get(); };
    FAxis = std::make_unique<KV_GridAxis::TKVCustomAxis>(get);
    FBackground = std::make_unique<KV_BackGround::TKVCustomBackGround>(get);
    FPlotBackground = std::make_unique<KV_BackGround::TKVCustomBackGround>(get);
    FPainter = std::make_unique<KV_Painter::TKVChartPainter>(get);
    FRank = std::make_unique<KV_Rank::TKVCustomRank>(get, FAxis.get());
    FLegend = std::make_unique<KV_BackGround::TKVLegend>(get);
    FChart = new TKVChart(width, height, live, parent);
    FChart->GetProperty = get;
    FChart->OnPaint = [this](int32_t w, int32_t h, Canvas::TCanvas& canvas) { Paint(w, h, canvas); };
    FChart->OnMouseMove = [this](int32_t x, int32_t y) { MouseMove(x, y); };
    FChart->OnMouseDown = [this](int32_t x, int32_t y) { MouseDown(x, y); };
    FChart->OnMouseUp = [this](int32_t x, int32_t y) { MouseUp(x, y); };
    FChart->PropertyChanged();
}

TKVChartDraw::~TKVChartDraw()
{
    // The widget may already be gone with its Qt parent. Otherwise its callbacks are cleared
    // first, so its destruction cannot paint or read properties through this object.
    if (FChart) {
        FChart->OnPaint = nullptr;
        FChart->GetProperty = nullptr;
        delete FChart.data();
    }
    FProperty->OnChange = nullptr;
}

void TKVChartDraw::Changed()
{
    if (!FChart)
        return;
    FChart->PropertyChanged();
    FChart->update();
}

int32_t TKVChartDraw::RankW() const
{
    return FProperty->FDrawLeftRank || FProperty->FDrawRightRank ? FRank->ColumnWidth() : 0;
}

int32_t TKVChartDraw::RankH() const
{
    return FProperty->FDrawBottomRank || FProperty->FDrawTopRank ? FRank->RowHeight() : 0;
}

Canvas::TRect TKVChartDraw::CaptionRect() const
{
    const PKVChart::TKVChartProperty& p = *FProperty;
    if (p.FChartCaption.empty())
        return {};
    // The bitmap just lends its canvas for measuring. A text of 120 by 16 gives 130 by 26; without
    // a caption, ChartRect tests for the zero rectangle.
    Bitmap::TBitmap measure(1, 1);
    measure.Canvas().Font = p.FChartCaptionFont;
    const Canvas::TSize size = measure.Canvas().TextExtent(p.FChartCaption);
    return Canvas::Rect(0, 0, size.cx + 10, size.cy + 10);
}

Canvas::TRect TKVChartDraw::ChartRect(int32_t w, int32_t h) const
{
    const PKVChart::TKVChartProperty& p = *FProperty;
    const int32_t rankH = RankH(), rankW = RankW();
    const Canvas::TRect caption = CaptionRect();
    Canvas::TRect r;
    // Each side gives way to its scale strip or else to its border: w = 400, a left scale of 50
    // and a right border of 10 give 50 to 390.
    r.Bottom = p.FDrawBottomRank ? h - rankH : h - p.FBorderBottomtWidth;
    r.Left = p.FDrawLeftRank ? rankW : p.FBorderLeftWidth;
    r.Right = p.FDrawRightRank ? w - rankW : w - p.FBorderRightWidth;
    // The top scale sits below the caption: a caption bottom of 26 and rankH = 20 put the chart at
    // 46.
    if (p.FDrawTopRank)
        r.Top = rankH + caption.Bottom;
    else
        r.Top = caption == Canvas::TRect{} ? p.FBorderTopWidth : caption.Bottom;
    return r;
}

Canvas::TRect TKVChartDraw::PlotRect(int32_t w, int32_t h) const
{
    const PKVChart::TKVChartProperty& p = *FProperty;
    Canvas::TRect r = ChartRect(w, h);
    // Shown axes take their width off the plot, so 50 to 390 with two side axes of 2 becomes 52 to
    // 388.
    const int32_t a = p.FAxisWidth;
    if (p.FLeftAxis)
        r.Left += a;
    if (p.FRightAxis)
        r.Right -= a;
    if (p.FTopAxis)
        r.Top += a;
    if (p.FBottomAxis)
        r.Bottom -= a;
    return r;
}

void TKVChartDraw::Paint(int32_t w, int32_t h, Canvas::TCanvas& canvas)
{
    if (w < kMinPaintSize || h < kMinPaintSize)
        return;
    // Qt does not support exceptions leaving an event handler, and this runs inside paintEvent.
    try {
        const PKVChart::TKVChartProperty& p = *FProperty;
        // During a trim or a stop, the last picture in FOffscreen is shown again.
        if (!(p.StopDrawing || p.Series().TrimDepth > 0))
            Compose(w, h);
        KV_GridAxis::CopyOpaque(canvas, 0, 0, FOffscreen.Image());
        // The cross goes on the target canvas, not into FOffscreen, so a moved cross leaves no
        // trace in the kept picture.
        if (p.CrossActive && p.FCrossEnable)
            DrawCross(canvas, w, h);
    } catch (...) {
        // A picture that cannot be painted leaves the last one on screen.
    }
}

void TKVChartDraw::Compose(int32_t w, int32_t h)
{
    const PKVChart::TKVChartProperty& p = *FProperty;
    // The window background covers the whole picture: it keeps its memory between paints.
    FOffscreen.SetSize(w, h);
    const Canvas::TRect chart = ChartRect(w, h);
    const Canvas::TRect plot = PlotRect(w, h);
    const Canvas::TRect caption = CaptionRect();

    FBackground->LayoutWindow(Canvas::Rect(0, 0, w, h));
    FBackground->DrawTo(&FOffscreen);
    FPlotBackground->LayoutPlot(chart);
    FPlotBackground->DrawTo(&FOffscreen);

    // A strip of the picture so far, written over and put back.
    auto overStrip = [&](const Canvas::TRect& strip, const std::function<void(Bitmap::TBitmap&)>& draw) {
        // The slot below follows from the position: full-width strips take 0 at the top, 1 at the
        // bottom and 2 in between, side strips 3 on the left and 4 on the right. The top scale
        // gets 0 without a caption and 2 below one, so the two do not share a slot.
        if (strip.IsEmpty())
            return;
        // Each strip keeps its own picture between paints, so none is allocated anew.
        Bitmap::TBitmap& temp = FStrips[strip.Width() == w ? (strip.Top == 0      ? 0
                                                              : strip.Bottom == h ? 1
                                                                                  : 2)
                                                           : (strip.Left == 0 ? 3 : 4)];
        temp.SetSize(strip.Width(), strip.Height());
        temp.Canvas().ResetClip();
        temp.Canvas().CopyRect(Canvas::Rect(0, 0, strip.Width(), strip.Height()), FOffscreen.Image(), strip);
        draw(temp);
        KV_GridAxis::CopyOpaque(FOffscreen.Canvas(), strip.Left, strip.Top, temp.Image());
    };

    if (!p.FChartCaption.empty())
        overStrip(Canvas::Rect(0, caption.Top, w, caption.Bottom),
                  [&](Bitmap::TBitmap& b) { FRank->DrawCaption(&b, p.FChartCaption); });

    // Layout has to run before the scales are drawn, since their texts sit on the grid positions
    // it works out.
    if (FAxis->Layout(chart))
        Frames::Draw(FOffscreen.Canvas(), chart.Left, chart.Top, FAxis->Picture());

    const int32_t rankW = RankW(), rankH = RankH();
    // The side strips run the full height and overlap the time rows in the corners. As each strip
    // starts from a copy of the picture so far, what was drawn there before is kept.
    if (p.FDrawLeftRank)
        overStrip(Canvas::Rect(0, 0, rankW, h), [&](Bitmap::TBitmap& b) { FRank->DrawValues(&b, KV_Rank::vsLeft); });
    if (p.FDrawRightRank)
        overStrip(Canvas::Rect(w - rankW, 0, w, h),
                  [&](Bitmap::TBitmap& b) { FRank->DrawValues(&b, KV_Rank::vsRight); });
    if (p.FDrawBottomRank)
        overStrip(Canvas::Rect(0, h - rankH, w, h), [&](Bitmap::TBitmap& b) { FRank->DrawTimes(&b); });
    if (p.FDrawTopRank)
        overStrip(Canvas::Rect(0, caption.Bottom, w, caption.Bottom + rankH),
                  [&](Bitmap::TBitmap& b) { FRank->DrawTimes(&b); });

    if (!p.StopDrawing) {
        FPainter->Render(plot);
        FPainter->DrawTo(&FOffscreen.Canvas(), plot.Left, plot.Top);
    }

    if (p.FActiveLegend) {
        // The legend comes last so that it lies over the curves. It is measured first because the
        // right, bottom and centred places depend on its size.
        const Canvas::TRect box = FLegend->Measure();
        const int32_t lw = box.Width(), lh = box.Height();
        const int32_t cx = RoundToInt(w / 2.0 - lw / 2.0), cy = RoundToInt(h / 2.0 - lh / 2.0);
        // These values stay for a position outside 0 to 7. With w = 400 and lw = 100 the
        // right-hand places start at x = 295, which leaves 5 pixels free.
        int32_t x = 5, y = 5;
        switch (p.FLegendPosition) {
        case 0:
            x = 5;
            y = 5;
            break;
        case 1:
            x = 5;
            y = h - lh - 5;
            break;
        case 2:
            x = w - lw - 5;
            y = 5;
            break;
        case 3:
            x = w - lw - 5;
            y = h - lh - 5;
            break;
        case 4:
            x = 5;
            y = cy;
            break;
        case 5:
            x = cx;
            y = 5;
            break;
        case 6:
            x = w - lw - 5;
            y = cy;
            break;
        case 7:
            x = cx;
            y = h - lh - 5;
            break;
        default:
            break;
        }
        FLegend->DrawAt(&FOffscreen, x, y);
    }
}

void TKVChartDraw::DrawCross(Canvas::TCanvas& canvas, int32_t w, int32_t h)
{
    const PKVChart::TKVChartProperty& p = *FProperty;
    const Canvas::TRect plot = PlotRect(w, h);
    if (plot.IsEmpty())
        return;
    Bitmap::TBitmap cross(plot.Width(), plot.Height());
    Canvas::TCanvas& c = cross.Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    // Pixels left in the key colour are skipped by DrawKeyed, so the picture beneath shows through
    // around the lines.
    c.Brush.Color = kCrossKey;
    c.FillRect(Canvas::Rect(0, 0, plot.Width(), plot.Height()));
    c.Pen.Color = p.FCrossColor;
    c.Pen.Width = p.FCrossWidth;
    c.Pen.Style = Canvas::TPenStyle::Solid;
    // The cursor is kept in widget coordinates, while the bitmap starts at the plot's corner: 200
    // with plot.Left = 52 becomes 148.
    const int32_t x = p.CursorX - plot.Left, y = p.CursorY - plot.Top;
    c.MoveTo(x, -5);
    c.LineTo(x, plot.Height() + 5);
    c.MoveTo(-5, y);
    c.LineTo(w + 5, y);
    Frames::DrawKeyed(canvas, plot.Left, plot.Top, cross.Image(), kCrossKey);
}

void TKVChartDraw::MouseMove(int32_t x, int32_t y)
{
    FProperty->CursorX = x;
    FProperty->CursorY = y;
    if (FProperty->CrossActive && FChart)
        FChart->update();
}

void TKVChartDraw::MouseDown(int32_t x, int32_t y)
{
    PKVChart::TKVChartProperty& p = *FProperty;
    if (!p.FCrossEnable || !FChart)
        return;
    const Canvas::TRect plot = PlotRect(FChart->width(), FChart->height());
    // Right and Bottom count as inside, matching the clamp in mouseMoveEvent. A further press
    // while the cross is active is ignored.
    const bool inside = x >= plot.Left && x <= plot.Right && y >= plot.Top && y <= plot.Bottom;
    if (!inside || p.CrossActive)
        return;
    p.CrossActive = true;
    p.CursorX = x;
    p.CursorY = y;
    FChart->ConfineMouse(plot);
    FChart->setCursor(Qt::CrossCursor);
    FChart->update();
}

void TKVChartDraw::MouseUp(int32_t, int32_t)
{
    PKVChart::TKVChartProperty& p = *FProperty;
    if (!p.FCrossEnable || !FChart)
        return;
    // The release counts wherever it happens; the empty rectangle lifts both the confinement and
    // the grab.
    FChart->ConfineMouse({});
    FChart->unsetCursor();
    p.CrossActive = false;
    FChart->update();
}

}  // namespace OKVChart
