// The trend chart element's stored block: the 12828-byte chart record, its picture and its
// six font blocks, as the element reads them from a scheme stream. The record is applied
// to the trend element's chart, which is drawn with points at the ends of the axes' range
// and far beyond them, in the picture sizes of a small and a large element.
#include <unistd.h>

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "kit/chart/Chart.h"
#include "platform/data/Stream.h"
#include "scheme/tables/ChartProps.h"
#include "scheme/tables/OTrendManager.h"

namespace {

bool Prepare()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_chart_record";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals go first at exit.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Prepare();
    (void)ready;
    Stream::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    Chart::TChart chart;
    OTrendManager::MakeDesignChart(chart);
    ChartProps::TChartProperties record;
    ChartProps::InitChartProperties(&chart, record);
    ChartProps::ReadChartProperties(&stream, record);
    ChartProps::ApplyChartProperties(chart, record);
    constexpr double kFar = 1e300;
    const double values[] = {
        0, 1, -1, 100, kFar, -kFar, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
    for (int32_t s = 0; s < chart.SeriesCount(); ++s) {
        Chart::TLineSeries& series = chart.Series(s);
        double x = 0;
        for (double y : values)
            series.AddXY(x++, y);
        series.AddXY(kFar, 1);
        series.AddXY(-kFar, 1);
    }
    chart.Picture(160, 120);
    chart.Picture(640, 480);
    // What was read is written back whole.
    Stream::TMemoryStream out;
    ChartProps::WriteChartProperties(&out, record);
    return 0;
}
