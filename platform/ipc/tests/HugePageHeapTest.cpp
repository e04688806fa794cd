// The heap in huge pages: the program is executed once more with the C library's setting,
// in the same process, with its arguments and name; never a second time.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/Process.h"
#include "platform/ipc/tests/IpcTestSupport.h"

namespace {

bool SystemGivesHugePages()
{
    std::string line;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), line);
    return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}

std::vector<std::string> Lines(const std::string& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs the helper's hugepages mode with GLIBC_TUNABLES set to tunables (unset for
// nullopt) and gives the lines it wrote.
std::vector<std::string> RunHelper(const std::optional<std::string>& tunables, pid_t& pid)
{
    IpcTestSupport::TTempDir work;
    const std::string report = work.Path() + "/report";
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    if (tunables)
        setenv("GLIBC_TUNABLES", tunables->c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    ProcessId::TProcessIdentity child{};
    const bool started =
        Process::Start(IpcTestSupport::HelperPath(), {"hugepages", report, "two words", ""}, "", child);
    if (saved)
        setenv("GLIBC_TUNABLES", saved->c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    EXPECT_TRUE(started);
    if (!started)
        return {};
    const auto status = Process::Reap(child.Pid, 10000);
    EXPECT_TRUE(status && status->Code == 0);
    pid = child.Pid;
    return Lines(report);
}

// The helper's process name as /proc shows it (the first 15 bytes of its file name).
std::string HelperName()
{
    const std::string path = IpcTestSupport::HelperPath();
    return "name " + path.substr(path.rfind('/') + 1).substr(0, 15);
}

}  // namespace

TEST(HugePageHeap, TheProgramRunsAgainOnceInTheSameProcessWithItsArgumentsAndName)
{
    pid_t pid = 0;
    const std::vector<std::string> lines = RunHelper(std::string("glibc.malloc.check=0"), pid);
    const std::string start = "start " + std::to_string(pid);
    const std::string name = HelperName();
    if (!SystemGivesHugePages()) {
        EXPECT_EQ(lines,
                  (std::vector<std::string>{start, name, "tunables glibc.malloc.check=0", "arg two words", "arg "}));
        return;
    }
    // The caller's own settings are kept in front of the added one.
    EXPECT_EQ(lines,
              (std::vector<std::string>{start, start, name, "tunables glibc.malloc.check=0:glibc.malloc.hugetlb=1",
                                        "arg two words", "arg "}));
}

TEST(HugePageHeap, ASettingAlreadyGivenIsNotAskedForAgain)
{
    pid_t pid = 0;
    for (const std::string given : {"glibc.malloc.hugetlb=1", "glibc.malloc.hugetlb=0"}) {
        const std::vector<std::string> lines = RunHelper(given, pid);
        EXPECT_EQ(lines, (std::vector<std::string>{"start " + std::to_string(pid), HelperName(), "tunables " + given,
                                                   "arg two words", "arg "}));
    }
}

TEST(HugePageHeap, WithoutTunablesTheSettingIsTheWholeVariable)
{
    if (!SystemGivesHugePages())
        GTEST_SKIP() << "the system gives no transparent huge pages";
    pid_t pid = 0;
    const std::vector<std::string> lines = RunHelper(std::nullopt, pid);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], "tunables glibc.malloc.hugetlb=1");
}
