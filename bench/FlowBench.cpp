// Pipes, the micro-trend and the animation's clip reader: a frame of 100 pipes of 20
// segments each (ms per frame), a micro-trend of 8 pens with 3000 points each drawn once
// (µs per draw), and one RLE8 frame of 640 x 480 decoded (µs per frame).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "scheme/display/flow/AviClip.h"
#include "scheme/display/flow/MTrends.h"
#include "scheme/display/flow/OPipe.h"
#include "scheme/writer/AviMaker.h"

namespace {

// 100 pipes of 20 segments, types cycling, over a 1600 x 1000 picture.
void BM_PipesFrame(benchmark::State& state)
{
    std::vector<std::unique_ptr<OPipe::TPipe>> pipes;
    for (int32_t p = 0; p < 100; ++p) {
        auto pipe = std::make_unique<OPipe::TPipe>(nullptr, Element::TElementCreateInfo{});
        const int32_t y = 10 + (p % 50) * 20, x0 = p < 50 ? 0 : 800;
        for (int32_t s = 0; s < 20; ++s) {
            const Canvas::TRect r = Canvas::Rect(x0 + s * 38, y, x0 + s * 38 + 38, y + 16);
            auto* segment = new OPipe::TPipeElement(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top},
                                                    {r.Right, r.Bottom});
            segment->Props().PipeType = s % PPipe::kPipeTypeCount;
            pipe->Segments().Add(segment);
        }
        pipes.push_back(std::move(pipe));
    }
    Bitmap::TBitmap picture(1600, 1020);
    for (auto _ : state)
        for (auto& pipe : pipes)
            pipe->Draw(picture.Canvas(), false);
}
BENCHMARK(BM_PipesFrame)->Unit(benchmark::kMillisecond);

// 8 pens of 3000 points over a 600 x 200 trend (values alternate, so nothing is thinned).
void BM_MicroTrendDraw8x3000(benchmark::State& state)
{
    MTrends::TMicroTrend trend(nullptr, Element::TElementCreateInfo{}, Canvas::Rect(0, 0, 600, 200), {0, 0},
                               {600, 200});
    trend.Params().Window = 3000;
    trend.Params().Low = 0;
    trend.Params().High = 100;
    for (int32_t p = 0; p < 8; ++p) {
        MTrParam::TPen pen;
        pen.Record.Color = 0x00FFFF >> p;
        pen.Record.Width = 1;
        pen.Record.High = 100;
        trend.Pens().push_back(std::move(pen));
    }
    trend.ApplyParams();
    for (int32_t p = 0; p < 8; ++p)
        for (int32_t s = 0; s < 3000; ++s)
            trend.Pens()[static_cast<size_t>(p)].Points->AddPoint(static_cast<float>((s * 7 + p * 13) % 100), s * 1000,
                                                                  739000);
    Bitmap::TBitmap picture(600, 200);
    for (auto _ : state)
        trend.Draw(picture.Canvas(), false);
    state.counters["points"] = trend.Pens()[0].Points->Count();
}
BENCHMARK(BM_MicroTrendDraw8x3000)->Unit(benchmark::kMicrosecond);

// A 640 x 480 frame of stripes and blocks, as runs.
void BM_Rle8Decode640x480(benchmark::State& state)
{
    constexpr int32_t w = 640, h = 480;
    std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            indices[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(((x / 7) ^ (y / 5)) & 0x3F);
    const std::vector<uint8_t> frame = AviMaker::EncodeRle8(indices, w, h);
    std::vector<uint8_t> out(indices.size());
    for (auto _ : state) {
        const bool ok = AviClip::DecodeRle8(frame.data(), frame.size(), w, h, out.data());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_Rle8Decode640x480)->Unit(benchmark::kMicrosecond);

}  // namespace
