// The trend chart: a chart of 8 series x 3600 points redrawn, and one live point appended
// with the pen's series rebuilt as every value notice does. Goal: a redraw under 16 ms.
//
//   ChartRedraw:     the whole chart (walls, axes, grid, eight stairs series) drawn on an
//                    800 x 400 picture.
//   LivePointRebuild: one point added to a pen's list of 3600 (a new value each second,
//                    the oldest dropping out) and its series rebuilt with repaints suspended.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kit/chart/Chart.h"
#include "scheme/tables/OTrendManager.h"

namespace {

constexpr int32_t kPoints = 3600;
constexpr double kSecond = 1.0 / 86400;
const double kStart = 46373.0;  // a day in December 2026

void BM_TrendChartRedraw(benchmark::State& state)
{
    Chart::TChart chart;
    OTrendManager::MakeDesignChart(chart);
    for (int32_t s = 0; s < chart.SeriesCount(); ++s) {
        Chart::TLineSeries& series = chart.Series(s);
        chart.BeginUpdate();
        for (int32_t i = 0; i < kPoints; ++i)
            series.AddXY(kStart + i * kSecond, 50 + 40 * std::sin(i * 0.01 + s));
        chart.EndUpdate();
    }
    QImage image(800, 400, QImage::Format_RGB32);
    Canvas::TCanvas canvas(&image);
    for (auto _ : state) {
        chart.Draw(canvas, Canvas::Rect(0, 0, 800, 400));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = 8.0 * kPoints;
}
BENCHMARK(BM_TrendChartRedraw)->Unit(benchmark::kMillisecond);

void BM_TrendLivePointRebuild(benchmark::State& state)
{
    Chart::TChart chart;
    OTrendManager::MakeDesignChart(chart);
    OTrendManager::TTrendDataList list(1, kPoints, CoreRecords::TVariableInfo{});
    int64_t second = 0;
    for (; second < kPoints; ++second)
        list.AddPoint(kStart + second * kSecond, static_cast<float>(second % 100));
    Chart::TLineSeries& series = chart.Series(0);
    for (auto _ : state) {
        list.AddPoint(kStart + second * kSecond, static_cast<float>(second % 100));
        ++second;
        chart.BeginUpdate();
        series.Clear();
        for (const OTrendManager::TrendPoint& p : list.Points())
            series.AddXY(p.Time, p.Value);
        chart.EndUpdate();
    }
    state.counters["points"] = list.Count();
}
BENCHMARK(BM_TrendLivePointRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
