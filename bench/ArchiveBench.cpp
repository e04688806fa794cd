// The core's archive: the sustained recording rate (values queued on the value path and
// committed by the writer in batches, counted once they are in the file) and the
// delivery of a request of 8 tags over one day at one value a second to the callback of
// the product API.
#include "core/Archive.h"
#include "core/KVApi.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A temporary project of 8 analog tags, loaded for the time of one benchmark.
class TBenchProject {
public:
    TBenchProject()
    {
        char pattern[] = "/tmp/kovarchive_bench_XXXXXX";
        FRoot = mkdtemp(pattern);
        std::ofstream(FRoot + "/project.ini") << "[Project]\nName=Bench\n[Archive]\nRetentionDays=0\n";
        std::ofstream tags(FRoot + "/tags.csv");
        tags << "id;name;type\n";
        for (int i = 1; i <= 8; ++i)
            tags << i << ";Tag" << i << ";analog\n";
        tags.close();
        std::string error;
        FLoaded = Project::Load(FRoot, &error);
        FError = error;
    }
    ~TBenchProject()
    {
        Project::Unload();
        std::error_code ec;
        std::filesystem::remove_all(FRoot, ec);
    }
    bool Loaded() const { return FLoaded; }
    const std::string& Error() const { return FError; }

private:
    std::string FRoot;
    std::string FError;
    bool FLoaded = false;
};

void BM_ArchiveRecordingRate(benchmark::State& state)
{
    TBenchProject project;
    auto archive = Archive::Current();
    if (!project.Loaded() || !archive) {
        state.SkipWithError(project.Error().c_str());
        return;
    }
    const int64_t batch = state.range(0);
    int64_t key = Archive::KeyOf(0, 738000);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i)
            archive->Record(int32_t(i % 8) + 1, key++, float(i));
        if (!archive->Flush(60000)) {
            state.SkipWithError("the archive did not commit");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["dropped"] = double(archive->Dropped());
}
BENCHMARK(BM_ArchiveRecordingRate)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int64_t gDelivered = 0;
uint8_t CountValue(KVRecords::TArchiveValue value)
{
    benchmark::DoNotOptimize(value);
    ++gDelivered;
    return 1;
}

void BM_ArchiveRequest8TagsOneDay(benchmark::State& state)
{
    TBenchProject project;
    auto archive = Archive::Current();
    if (!project.Loaded() || !archive) {
        state.SkipWithError(project.Error().c_str());
        return;
    }
    const int32_t day = 738000;
    // In steps that the queue holds.
    for (int32_t s = 0; s < 86400; ++s) {
        for (int32_t tag = 1; tag <= 8; ++tag)
            archive->Record(tag, Archive::KeyOf(s * 1000, day), float(s % 1000));
        if (s % 10000 == 9999)
            archive->Flush(60000);
    }
    if (!archive->Flush(120000) || archive->Dropped() != 0) {
        state.SkipWithError("the archive did not commit");
        return;
    }
    KVRecords::TArchiveRequest request{};
    request.Size = sizeof request;
    request.Start = DateTime::TimeStampToDateTime({0, day});
    request.End = DateTime::TimeStampToDateTime({0, day + 1});
    for (int i = 0; i < KVRecords::kRequestSlots; ++i)
        request.Ids[i] = i < 8 ? i + 1 : -1;
    gDelivered = 0;
    for (auto _ : state) {
        if (KVRequestToArchive(0, request, CountValue) != 0) {
            state.SkipWithError("the request failed");
            return;
        }
    }
    if (gDelivered != int64_t(state.iterations()) * 8 * 86400)
        state.SkipWithError("not every value was delivered");
    state.SetItemsProcessed(gDelivered);
}
BENCHMARK(BM_ArchiveRequest8TagsOneDay)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
