// Canvas throughput on a full-HD image: solid and hatched fills, width-1 and wide lines,
// ellipses, and text, so element drawing can be judged against the bare primitives.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QImage>

#include "platform/canvas/Canvas.h"

namespace {

constexpr int W = 1920;
constexpr int H = 1080;

QImage FullHd()
{
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(0);
    return img;
}

// Text needs a GUI application; the offscreen platform needs no display.
void EnsureGuiApp()
{
    static std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "kov_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
}

void BM_CanvasFillRectSolid(benchmark::State& state)
{
    QImage img = FullHd();
    Canvas::TCanvas c(&img);
    c.Brush.Color = Canvas::clBtnFace;
    for (auto _ : state) {
        c.FillRect(Canvas::Rect(0, 0, W, H));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_CanvasFillRectSolid);

void BM_CanvasFillRectHatch(benchmark::State& state)
{
    QImage img = FullHd();
    Canvas::TCanvas c(&img);
    c.Brush.Color = Canvas::clNavy;
    c.Brush.Style = Canvas::TBrushStyle::DiagCross;
    for (auto _ : state) {
        c.FillRect(Canvas::Rect(0, 0, W, H));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_CanvasFillRectHatch);

// A fan of lines from the centre to every 8th pixel of the border; the argument is the width.
void BM_CanvasLines(benchmark::State& state)
{
    QImage img = FullHd();
    Canvas::TCanvas c(&img);
    c.Pen.Color = Canvas::clRed;
    c.Pen.Width = static_cast<int32_t>(state.range(0));
    int64_t lines = 0;
    for (auto _ : state) {
        for (int x = 0; x < W; x += 8) {
            c.MoveTo(W / 2, H / 2);
            c.LineTo(x, 0);
            c.MoveTo(W / 2, H / 2);
            c.LineTo(x, H - 1);
            lines += 2;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_CanvasLines)->Arg(1)->Arg(3);

void BM_CanvasEllipse(benchmark::State& state)
{
    QImage img = FullHd();
    Canvas::TCanvas c(&img);
    c.Brush.Color = Canvas::clLime;
    for (auto _ : state) {
        c.Ellipse(100, 100, 500, 400);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CanvasEllipse);

void BM_CanvasTextOut(benchmark::State& state)
{
    EnsureGuiApp();
    QImage img = FullHd();
    Canvas::TCanvas c(&img);
    c.Font.Name = "Arial";
    c.Font.Height = -13;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    int64_t texts = 0;
    for (auto _ : state) {
        for (int y = 0; y < H; y += 40) {
            c.TextOut(10, y, "Давление 12,5 кгс/см2");
            ++texts;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(texts);
}
BENCHMARK(BM_CanvasTextOut);

void BM_CanvasDrawTextWordBreak(benchmark::State& state)
{
    EnsureGuiApp();
    QImage img = FullHd();
    Canvas::TCanvas c(&img);
    c.Font.Name = "Tahoma";
    c.Font.Height = -11;
    const std::string text = "Насос 3 остановлен по защите: давление на входе ниже уставки, проверьте задвижку";
    for (auto _ : state) {
        Canvas::TRect r = Canvas::Rect(100, 100, 260, 300);
        benchmark::DoNotOptimize(c.DrawText(text, r, Canvas::DT_WORDBREAK | Canvas::DT_CENTER));
    }
}
BENCHMARK(BM_CanvasDrawTextWordBreak);

}  // namespace
