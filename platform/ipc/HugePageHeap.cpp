#include "platform/ipc/HugePageHeap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace HugePageHeap {

namespace {

constexpr const char* kVariable = "GLIBC_TUNABLES";
constexpr const char* kSetting = "glibc.malloc.hugetlb";

// "always" or "madvise" is chosen in the kernel's setting; with "never" (or no such file)
// the library's request would change nothing.
bool SystemGivesHugePages()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    if (!std::getline(file, line))
        return false;
    return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}

// The setting is in this process's environment.
bool Requested()
{
    const char* tunables = std::getenv(kVariable);
    return tunables && std::strstr(tunables, kSetting);
}

}  // namespace

void Restart(char** argv)
{
    // Present already (after the restart, or set by whoever started the program): the
    // check that keeps this from repeating.
    if (!argv || !argv[0] || Requested() || !SystemGivesHugePages())
        return;
    // A copy: setting the variable may free the text getenv pointed at.
    const char* given = std::getenv(kVariable);
    const bool hadBefore = given != nullptr;
    const std::string before = given ? given : "";
    std::string tunables = before.empty() ? std::string() : before + ":";
    tunables += std::string(kSetting) + "=1";
    if (setenv(kVariable, tunables.c_str(), 1) != 0)
        return;
    // The program's own path rather than /proc/self/exe, which would name the process
    // "exe" in the process list.
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        execv(path, argv);
    }
    // Not executed: go on as the program is, without the setting in its environment so
    // that the programs it starts are not told something this one did not get.
    if (hadBefore)
        setenv(kVariable, before.c_str(), 1);
    else
        unsetenv(kVariable);
}

}  // namespace HugePageHeap
