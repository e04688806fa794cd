// The archive while the core's value path records at a steady rate: every value goes
// through CNSetVariableValue (a change of one of 64 tags, stamped now) into the archive
// of a temporary project. Prints, every five seconds, the resident size of the process,
// the values committed and dropped; the resident size should stay flat.
//
//   kov_archive_memory [seconds, 60] [values per second, 200000]
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Archive.h"
#include "core/CNApi.h"
#include "core/Project.h"

namespace {

double ResidentMb()
{
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const double rate = argc > 2 ? std::atof(argv[2]) : 200000;
    if (seconds <= 0 || rate <= 0) {
        std::fprintf(stderr, "usage: kov_archive_memory [seconds] [values per second]\n");
        return 2;
    }
    char pattern[] = "/tmp/kovarchive_memory_XXXXXX";
    const std::string root = mkdtemp(pattern);
    std::ofstream(root + "/project.ini") << "[Project]\nName=Memory\n";
    {
        std::ofstream tags(root + "/tags.csv");
        tags << "id;name\n";
        for (int i = 1; i <= 64; ++i)
            tags << i << ";T" << i << "\n";
    }
    std::string error;
    if (!Project::Load(root, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto archive = Archive::Current();
    if (!archive) {
        std::fprintf(stderr, "no archive\n");
        return 1;
    }
    std::printf("%8s %12s %14s %10s\n", "seconds", "resident MB", "committed", "dropped");
    const auto start = std::chrono::steady_clock::now();
    uint64_t sent = 0;
    int nextReport = 5;
    double firstMb = 0, lastMb = 0;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds)
            break;
        const uint64_t due = uint64_t(elapsed * rate);
        for (; sent < due; ++sent)
            CNSetVariableValue(CNApi::kInternalIdBase + int32_t(sent % 64), float(sent), 0, 0);
        if (elapsed >= nextReport) {
            lastMb = ResidentMb();
            if (firstMb == 0)
                firstMb = lastMb;
            std::printf("%8d %12.1f %14llu %10llu\n", nextReport, lastMb, (unsigned long long)archive->Written(),
                        (unsigned long long)archive->Dropped());
            std::fflush(stdout);
            nextReport += 5;
        }
        usleep(200);
    }
    archive->Flush(60000);
    std::printf("sent %llu, committed %llu, dropped %llu; resident %.1f MB at 5 s, %.1f MB at the end\n",
                (unsigned long long)sent, (unsigned long long)archive->Written(),
                (unsigned long long)archive->Dropped(), firstMb, lastMb);
    archive.reset();
    Project::Unload();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
