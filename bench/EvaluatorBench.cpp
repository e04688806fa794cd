// Evaluations per second of a typical device formula: the raw register value is put in place
// of "%VALUE%" and the text evaluated, as the device server does for every decoded item.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "foundation/Evaluations.h"

namespace {

std::string Substitute(const std::string& formula, uint16_t raw)
{
    std::string text = formula;
    const std::string value = std::to_string(raw);
    for (size_t at = text.find("%VALUE%"); at != std::string::npos; at = text.find("%VALUE%", at + value.size()))
        text.replace(at, 7, value);
    return text;
}

void Run(benchmark::State& state, const std::string& formula)
{
    Evaluations::TEvaluation eval;
    std::string error;
    uint16_t raw = 0;
    for (auto _ : state) {
        const Evaluations::TVariant v = eval.Evaluation(Substitute(formula, raw++), error);
        benchmark::DoNotOptimize(v);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["evaluations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScaledHighByte(benchmark::State& state)
{
    Run(state, "ShiftRight(%VALUE%, 8) * 0.1 + 2");
}
void BM_AnalogInput(benchmark::State& state)
{
    Run(state, "ShiftRight(%VALUE%, 3)");
}
void BM_ConditionalScale(benchmark::State& state)
{
    Run(state, "iif(%VALUE% > 32767, (%VALUE% - 65536) / 10, %VALUE% / 10)");
}

}  // namespace

BENCHMARK(BM_ScaledHighByte);
BENCHMARK(BM_AnalogInput);
BENCHMARK(BM_ConditionalScale);
