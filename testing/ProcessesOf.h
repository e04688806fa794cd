#pragma once
// The running processes of one program: those whose /proc/PID/exe names it. A zombie has
// no exe link and is not among them. For tests and benchmarks that watch the programs a
// host starts (Veltmark's device server).
#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>

namespace ProcessesOf {

inline std::set<pid_t> Running(const std::filesystem::path& program)
{
    namespace fs = std::filesystem;
    std::set<pid_t> pids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code e;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", e);
        if (!e && exe == program)
            pids.insert(pid_t(std::stoi(name)));
    }
    return pids;
}

}  // namespace ProcessesOf
