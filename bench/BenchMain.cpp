// The benchmark program's entry: a widget application on the offscreen platform exists
// before any benchmark runs, because the scheme panel is a widget and the text of the
// canvas needs a GUI application; no display is needed.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt takes its own options out of argv first; the rest are the benchmark's.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
