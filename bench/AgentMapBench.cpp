// Cost of building the agent's register map (LoadFromProject: listing the tags, the
// name-ordered insertion, address assignment and both indexes) for 1k, 10k and 50k
// tags. items_per_second is tags per second: a rate that stays flat as n grows means
// linear growth, one that falls slowly means n log n, one that falls in step with n
// means quadratic. The Big-O line fits the three sizes.
//
//   cmake --build build --target kov_bench
//   build/bin/kov_bench --benchmark_filter=AgentMap
//
// Two directory orders: shuffled (names arrive in no order, each one is inserted in
// the middle of the list) and sorted (every insertion is an append).
//
// Also the read path of one function 3 request: 120 registers from the map, each tag's
// value through the core's data-access call (AgentRead120), and that call alone
// (AgentDataAccessCall).
#include "agent/MBusVars.h"
#include "core/DTAApi.h"
#include "core/Project.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// tags.csv for n mapped tags named Tag000000.. (all of one length, so the map order is
// the numeric order); every fourth one has a 32-bit range and takes two registers.
std::string TagsCsv(int n, bool shuffled)
{
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::string text = "id;name;address;min;max\n";
    text.reserve(static_cast<size_t>(n) * 40);
    char line[96];
    for (int id : order) {
        std::snprintf(line, sizeof line, "%d;Tag%06d;PLC:%d;0;%d\n", id, id, id, id % 4 == 0 ? 100000 : 1000);
        text += line;
    }
    return text;
}

// Loads a generated project into the core once per (n, order); the folder is removed at
// once, the map is built from the core's memory.
void LoadProject(benchmark::State& state, int n, bool shuffled)
{
    static int loadedN = -1;
    static bool loadedShuffled = false;
    if (loadedN == n && loadedShuffled == shuffled)
        return;
    char pattern[] = "/tmp/kovbench_map_XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = std::string(pattern) + "/";
    std::ofstream(root + "project.ini", std::ios::binary) << "[Project]\nName=MapBench\n";
    std::ofstream(root + "tags.csv", std::ios::binary) << TagsCsv(n, shuffled);
    std::string error;
    const bool loaded = Project::Load(root, &error);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    if (!loaded) {
        loadedN = -1;
        state.SkipWithError(("project not loaded: " + error).c_str());
        return;
    }
    loadedN = n;
    loadedShuffled = shuffled;
}

void MapBuild(benchmark::State& state, bool shuffled)
{
    const int n = static_cast<int>(state.range(0));
    LoadProject(state, n, shuffled);
    for (auto _ : state) {
        MBusVars::TAGENTVariableList map;
        if (!map.LoadFromProject() || map.Count != n) {
            state.SkipWithError("map not built");
            break;
        }
        benchmark::DoNotOptimize(map.GetLastAddress());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

void BM_AgentMapBuildShuffled(benchmark::State& state)
{
    MapBuild(state, true);
}

void BM_AgentMapBuildSorted(benchmark::State& state)
{
    MapBuild(state, false);
}

void BM_AgentRead120(benchmark::State& state)
{
    LoadProject(state, 1000, false);
    MBusVars::TAGENTVariableList map;
    if (!map.LoadFromProject()) {
        state.SkipWithError("map not built");
        return;
    }
    uint16_t values[120];
    bool present[120];
    for (auto _ : state) {
        map.ReadRegisters(0, 120, values, present);
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(present);
    }
    state.SetItemsProcessed(state.iterations() * 120);
}

void BM_AgentDataAccessCall(benchmark::State& state)
{
    LoadProject(state, 1000, false);
    CoreRecords::TDtaVariableInfo record;
    int32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DTAGetVariableInfoByID(id, &record));
        benchmark::DoNotOptimize(record.Value);
        id = id % 120 + 1;
    }
}

}  // namespace

BENCHMARK(BM_AgentMapBuildShuffled)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AgentMapBuildSorted)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AgentRead120);
BENCHMARK(BM_AgentDataAccessCall);
