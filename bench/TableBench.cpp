// The table element at run time: 500 rows, each on a tag of its own, refreshing all value
// texts after a value round (every tag a new value). Goal: under 5 ms per round.
//
//   ValueRound:  500 value notices, the first refreshing the texts as every notice does,
//                then the grid's picture drawn once (what the panel shows next).
//   RefreshTexts: the texts of all 500 rows written into the grid once.
#include <benchmark/benchmark.h>

#include <memory>

#include "scheme/tables/OGrids.h"

namespace {

constexpr int32_t kRows = 500;

std::unique_ptr<OGrids::TGridElement> MakeTable()
{
    auto table = std::make_unique<OGrids::TGridElement>(nullptr, Element::TElementCreateInfo{});
    table->SetBounds(Canvas::Rect(0, 0, 400, 600));
    for (int32_t i = 0; i < kRows; ++i) {
        auto row = std::make_unique<KVGreedData::TGreedItem>();
        row->TagName = "T" + std::to_string(i);
        row->comment = "Параметр " + std::to_string(i);
        row->TagId = i + 1;  // bound as the panel would bind it
        row->Digital = 2;
        row->Format = "%s ед.";
        row->RangeCheckEnabled = true;
        row->LoRange = 10;
        row->HiRange = 90;
        table->Rows().Add(std::move(row));
    }
    table->ApplyAll();
    return table;
}

void BM_TableValueRound(benchmark::State& state)
{
    auto table = MakeTable();
    float base = 0;
    for (auto _ : state) {
        base += 1;
        for (int32_t i = 0; i < kRows; ++i)
            table->TagValueChanged(CoreRecords::TTagValueEntry{i + 1, base + static_cast<float>(i) * 0.25f, 0, 0, 0});
        benchmark::DoNotOptimize(table->Control()->Picture());
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_TableValueRound)->Unit(benchmark::kMillisecond);

void BM_TableRefreshTexts(benchmark::State& state)
{
    auto table = MakeTable();
    float base = 0;
    for (auto _ : state) {
        base += 1;
        state.PauseTiming();
        for (int32_t i = 0; i < kRows; ++i)
            table->Rows().UpdateValue(base + static_cast<float>(i), i + 1);
        state.ResumeTiming();
        table->RefreshTexts();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_TableRefreshTexts)->Unit(benchmark::kMillisecond);

}  // namespace
