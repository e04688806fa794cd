// The load of a project whose project.ini holds many keys in one section (events), as
// `kovhost run` and `render` load it: the time grows with the number of keys, not with
// its square, up to near the most a project file may hold. The archive is off, so that
// only the files are timed.
#include "core/Project.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void BM_ProjectLoadManyEvents(benchmark::State& state)
{
    char pattern[] = "/tmp/kovproject_bench_XXXXXX";
    const std::string root = mkdtemp(pattern);
    {
        std::ofstream ini(root + "/project.ini");
        ini << "[Project]\nName=Bench\n[Archive]\nEnabled=0\n[Events]\n";
        for (int64_t i = 0; i < state.range(0); ++i)
            ini << "Event" << i << "=event " << i << "\n";
        std::ofstream(root + "/tags.csv") << "id;name\n1;Tag\n";
    }
    std::string error;
    for (auto _ : state) {
        if (!Project::Load(root, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    Project::Unload();
    state.counters["keys"] = double(state.range(0));
    state.counters["keys_per_s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_ProjectLoadManyEvents)->Arg(16000)->Arg(100000)->Arg(240000)->Unit(benchmark::kMillisecond);

}  // namespace
