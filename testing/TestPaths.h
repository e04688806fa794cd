#pragma once
// Where a test, benchmark or fuzz target finds what the build made and the clone's own
// files (fixtures, golden pictures, the demo projects). Both are found at run time, so
// that no compiled unit carries the path of a clone and every clone shares the compiler
// cache, wherever it lies:
//   BinDir()     the running program's own folder: every program and module is built there;
//   SourceDir()  the clone the build was made from, as the build notes it beside its
//                programs (the file kov-source-dir).
// Both end without '/'; Bin("/x") and Source("/x") append a part that begins with one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace TestPaths {

inline const std::string& BinDir()
{
    static const std::string dir = [] {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) {
            std::fprintf(stderr, "TestPaths: cannot read /proc/self/exe\n");
            std::abort();
        }
        const std::string self(path, static_cast<size_t>(n));
        return self.substr(0, self.rfind('/'));
    }();
    return dir;
}

inline const std::string& SourceDir()
{
    static const std::string dir = [] {
        std::ifstream in(BinDir() + "/kov-source-dir");
        std::string line;
        if (!std::getline(in, line) || line.empty()) {
            std::fprintf(stderr, "TestPaths: %s/kov-source-dir is missing: configure the build with cmake\n",
                         BinDir().c_str());
            std::abort();
        }
        return line;
    }();
    return dir;
}

inline std::string Bin(std::string_view part)
{
    return BinDir() + std::string(part);
}

inline std::string Source(std::string_view part)
{
    return SourceDir() + std::string(part);
}

}  // namespace TestPaths
