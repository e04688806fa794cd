// Morlavin's chart engine: a full redraw of a 1200 x 600 live chart with 8 series of 2400
// points each (four minutes at ten points a second), and the work of one 250 ms tick with a
// new point for every series. Goals: the redraw under 16 ms, the tick under 4 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/Project.h"
#include "trends/chart/OKVChart.h"

namespace {

constexpr int kSeries = 8;
constexpr int kPoints = 2400;
constexpr double kTenth = 0.1 / 86400.0;
const DateTime::TDateTime kStart = DateTime::EncodeDateTime(2026, 12, 17, 12, 0, 0, 0);

// A project of eight tags in a folder of its own, loaded as the core's project.
class TChartProject {
public:
    TChartProject()
    {
        Folder = std::filesystem::temp_directory_path() / ("kov_chart_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Folder);
        std::ofstream(Folder / "project.ini") << "[Project]\nName=ChartBench\n";
        std::ofstream tags(Folder / "tags.csv");
        tags << "id;name;min;max\n";
        for (int i = 1; i <= kSeries; ++i)
            tags << i << ";T" << i << ";0;100\n";
        tags.close();
        std::string error;
        Project::Load(Folder.string(), &error);
    }
    ~TChartProject()
    {
        Project::Unload();
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    std::filesystem::path Folder;
};

struct TChart {
    TChart()
    {
        Draw = std::make_unique<OKVChart::TKVChartDraw>(1200, 600, true, nullptr, [this] { return Now; });
        PKVChart::TKVChartProperty& p = *Draw->GetProperty();
        p.SetShowLastSec(240);
        p.SetActiveLegend(true);
        for (int s = 1; s <= kSeries; ++s)
            p.Series().AddSeries("T" + std::to_string(s));
        for (int i = 0; i < kPoints; ++i)
            AddRow();
        Screen = QImage(1200, 600, QImage::Format_RGB32);
    }
    void AddRow()
    {
        KV_Series::TKVSeriesManager& m = Draw->GetProperty()->Series();
        for (int s = 0; s < kSeries; ++s)
            m.AddPoint(m.GetSeries(s), Now, 50 + 40 * std::sin(Row / 50.0 + s));
        ++Row;
        Now = kStart + Row * kTenth;
    }

    DateTime::TDateTime Now = kStart;
    int64_t Row = 0;
    std::unique_ptr<OKVChart::TKVChartDraw> Draw;
    QImage Screen;
};

void BM_ChartFullRedraw(benchmark::State& state)
{
    TChartProject project;
    TChart chart;
    Canvas::TCanvas canvas(&chart.Screen);
    for (auto _ : state) {
        chart.Draw->Paint(1200, 600, canvas);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(chart.Draw->GetProperty()->Series().PointCount());
}
BENCHMARK(BM_ChartFullRedraw)->Unit(benchmark::kMillisecond);

void BM_ChartTick(benchmark::State& state)
{
    TChartProject project;
    TChart chart;
    KV_Series::TKVSeriesManager& m = chart.Draw->GetProperty()->Series();
    for (auto _ : state) {
        chart.AddRow();
        m.RepeatLastValues();
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(m.PointCount());
}
BENCHMARK(BM_ChartTick)->Unit(benchmark::kMillisecond);

}  // namespace
