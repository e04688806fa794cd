// The render's copy plan on a project with many file names and a big sparse catalogue:
// 2,000 empty pictures (arg 0 of them named by nothing, as in the demo's Graphics folder
// grown), and an alarm help catalogue of 250 MiB that holds 4 MiB of data. Each iteration
// plans and copies into a fresh folder. The reference beside it reads the same data once,
// the floor of any plan that looks at every byte of it.
#include "core/Project.h"
#include "scheme/render/ProjectCopy.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TCopyProject {
    std::string Root;
    std::string Catalogue;

    explicit TCopyProject(int64_t pictures)
    {
        char pattern[] = "/tmp/kovcopy_bench_XXXXXX";
        Root = std::string(mkdtemp(pattern)) + "/";
        std::ofstream(Root + "project.ini") << "[Project]\nName=Bench\n[Archive]\nEnabled=0\n";
        std::ofstream(Root + "tags.csv") << "id;name\n1;Tag\n";
        fs::create_directories(Root + "FORMS");
        std::ofstream(Root + "FORMS/Main.gdb") << "GDB pic1.bmp";
        fs::create_directories(Root + "DATA/Graphics");
        for (int64_t i = 0; i < pictures; ++i)
            std::ofstream(Root + "DATA/Graphics/pic" + std::to_string(i) + ".bmp");
        fs::create_directories(Root + "DATA/ALARMS/Help");
        Catalogue = Root + "DATA/ALARMS/Help/Help.ahd";
        std::ofstream f(Catalogue, std::ios::binary);
        const std::string block(64 << 10, 'k');
        // 64 blocks of 64 KiB spread over the file, holes between them.
        for (int i = 0; i < 64; ++i) {
            f.seekp(std::streamoff(i) * (std::streamoff(250) << 20) / 64);
            f.write(block.data(), std::streamsize(block.size()));
        }
        f.close();
        ::truncate(Catalogue.c_str(), off_t(250) << 20);
    }
    ~TCopyProject()
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
};

void BM_RenderCopyPlan(benchmark::State& state)
{
    const TCopyProject project(state.range(0));
    std::string error;
    if (!Project::Load(project.Root, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto loaded = Project::Current();
    Project::Unload();
    int n = 0;
    for (auto _ : state) {
        const std::string to = project.Root + "../" + fs::path(project.Root).parent_path().filename().string() + "_to" +
                               std::to_string(n++) + "/";
        ProjectCopy::TSearchWork work;
        if (ProjectCopy::Copy(*loaded, "Main.gdb", to, &error, &work) != ProjectCopy::TResult::Copied) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.counters["searched_MiB"] = double(work.BytesSearched) / (1 << 20);
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(to, ec);
        state.ResumeTiming();
    }
    state.counters["names"] = double(state.range(0));
}
BENCHMARK(BM_RenderCopyPlan)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The reference: the catalogue's data read once.
void BM_RenderCopyPlanReference(benchmark::State& state)
{
    const TCopyProject project(0);
    std::vector<char> buffer(256 << 10);
    for (auto _ : state) {
        const int fd = ::open(project.Catalogue.c_str(), O_RDONLY | O_CLOEXEC);
        off_t at = 0;
        for (off_t data; (data = ::lseek(fd, at, SEEK_DATA)) >= 0;) {
            const off_t hole = ::lseek(fd, data, SEEK_HOLE);
            for (off_t p = data; p < hole;) {
                const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), p);
                if (got <= 0)
                    break;
                benchmark::DoNotOptimize(buffer.data());
                p += got;
            }
            at = hole;
        }
        ::close(fd);
    }
}
BENCHMARK(BM_RenderCopyPlanReference)->Unit(benchmark::kMillisecond);

}  // namespace
