#pragma once
// The chart engine on screen. TKVChart is the control: a panel that owns the 250 ms
// repeat timer, never erases its background and hands its painting to a callback.
// TKVChartDraw owns everything else (the property set with its series, the axis, scale,
// background, legend and series parts, the control and an off-screen bitmap), computes
// the layout rectangles, composes the picture layer by layer, draws the cross-hair and
// handles the mouse.
//
// GUI thread only. Painting never raises: a fault while painting leaves the last picture.
#include <cstdint>
#include <functional>
#include <memory>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/canvas/Bitmap.h"
#include "trends/chart/KV_BackGround.h"
#include "trends/chart/KV_GridAxis.h"
#include "trends/chart/KV_Painter.h"
#include "trends/chart/KV_Rank.h"
#include "trends/chart/PKVChart.h"

namespace OKVChart {

// The key colour of the cross-hair's picture.
constexpr Canvas::TColor kCrossKey = KV_GridAxis::kKeyColor;
// The smallest client size that is painted.
constexpr int32_t kMinPaintSize = 50;

class TKVChart : public QWidget {
public:
    using TPaint = std::function<void(int32_t w, int32_t h, Canvas::TCanvas& canvas)>;
    using TMouse = std::function<void(int32_t x, int32_t y)>;

    TKVChart(int32_t width, int32_t height, bool live, QWidget* parent = nullptr);

    PKVChart::TGetProperty GetProperty;
    TPaint OnPaint;
    TMouse OnMouseMove, OnMouseDown, OnMouseUp;

    bool Live() const { return FLive; }
    QTimer& Timer() { return FTimer; }
    // Switches the timer by the continuous-time setting (live charts) and repaints.
    void PropertyChanged();
    // Runs the paint callback onto the control's picture now (what a paint event does).
    void PaintNow();
    // The control's last picture as it is on screen.
    const QImage& Screen() const { return FScreen; }
    // Keeps the mouse inside r (client pixels) until Release; an empty r lifts it.
    void ConfineMouse(const Canvas::TRect& r);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void TimerTick();

    bool FLive;
    QTimer FTimer;
    QImage FScreen;
    Canvas::TRect FConfine;
};

class TKVChartDraw {
public:
    // clock: the series' clock (tests give their own).
    TKVChartDraw(int32_t width, int32_t height, bool live, QWidget* parent = nullptr, KV_Series::TClock clock = {});
    ~TKVChartDraw();
    TKVChartDraw(const TKVChartDraw&) = delete;
    TKVChartDraw& operator=(const TKVChartDraw&) = delete;

    PKVChart::TKVChartProperty* GetProperty() { return FProperty.get(); }
    TKVChart* Chart() { return FChart; }
    const Bitmap::TBitmap& Offscreen() const { return FOffscreen; }

    // The layout rectangles for a W x H client.
    Canvas::TRect CaptionRect() const;
    Canvas::TRect ChartRect(int32_t w, int32_t h) const;
    Canvas::TRect PlotRect(int32_t w, int32_t h) const;

    void Changed();
    void Paint(int32_t w, int32_t h, Canvas::TCanvas& canvas);

private:
    void Compose(int32_t w, int32_t h);
    void DrawCross(Canvas::TCanvas& canvas, int32_t w, int32_t h);
    void MouseMove(int32_t x, int32_t y);
    void MouseDown(int32_t x, int32_t y);
    void MouseUp(int32_t x, int32_t y);
    int32_t RankW() const;
    int32_t RankH() const;

    std::unique_ptr<PKVChart::TKVChartProperty> FProperty;
    std::unique_ptr<KV_GridAxis::TKVCustomAxis> FAxis;
    // The window's and the plot area's backgrounds: one part each, so neither picture is
    // built anew at every paint.
    std::unique_ptr<KV_BackGround::TKVCustomBackGround> FBackground;
    std::unique_ptr<KV_BackGround::TKVCustomBackGround> FPlotBackground;
    std::unique_ptr<KV_Painter::TKVChartPainter> FPainter;
    std::unique_ptr<KV_Rank::TKVCustomRank> FRank;
    std::unique_ptr<KV_BackGround::TKVLegend> FLegend;
    Bitmap::TBitmap FOffscreen;
    // The strips written over: caption or top scale, bottom scale, a full-width strip
    // elsewhere, left scale, right scale.
    Bitmap::TBitmap FStrips[5];
    // Deleted with the drawing object unless its parent widget went first.
    QPointer<TKVChart> FChart;
};

}  // namespace OKVChart
