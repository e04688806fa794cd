#include "platform/ipc/Process.h"

#include "platform/ipc/tests/IpcTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

int PidFdOpen(pid_t pid, unsigned flags)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, flags));
}

std::vector<std::string> ReadFields(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(all.substr(start, end - start));
    return fields;
}

// State letter of a pid in /proc when it still carries the given start time; 0 when
// that process is gone altogether.
char StateOf(const ProcessId::TProcessIdentity& identity)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", identity.Pid);
    // Read with plain calls: the process may be reaped between the open and the read,
    // which fails the read (a file stream would throw).
    std::string stat;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[1024];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            stat.assign(buffer, static_cast<size_t>(n));
        ::close(fd);
    }
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return 0;
    const char state = stat[close + 2];
    // Field 22 (start time) counted from field 3 (state).
    size_t at = close + 2;
    for (int field = 3; field < 22 && at != std::string::npos; ++field)
        at = stat.find(' ', at + 1);
    if (at == std::string::npos || std::strtoull(stat.c_str() + at + 1, nullptr, 10) != identity.StartTicks)
        return 0;
    return state;
}

}  // namespace

TEST(Process, ArgumentsReachTheChildVerbatimWithoutAShell)
{
    IpcTestSupport::TTempDir work;
    ASSERT_FALSE(work.Path().empty());
    const std::string report = work.Path() + "/report";
    const std::vector<std::string> odd = {
        "two words", "\"C:\\Program Files\\Veltmark.cfg\"", "it's", "$HOME", "*", "a;b|c && d", "", "line\nbreak",
    };
    std::vector<std::string> args = {"report", report};
    args.insert(args.end(), odd.begin(), odd.end());

    ProcessId::TProcessIdentity child{};
    int error = -1;
    ASSERT_TRUE(Process::Start(IpcTestSupport::HelperPath(), args, work.Path(), child, &error));
    EXPECT_EQ(error, 0);
    EXPECT_GT(child.Pid, 0);
    const auto status = Process::Reap(child.Pid, 10000);
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(status->Code, 0);

    const std::vector<std::string> fields = ReadFields(report);
    ASSERT_EQ(fields.size(), 5 + odd.size());
    EXPECT_EQ(fields[0], work.Path()) << "working folder";
    EXPECT_EQ(fields[1], "session-leader");
    EXPECT_EQ(fields[2], std::getenv("KOV_IPC_PREFIX")) << "caller's environment";
    EXPECT_EQ(fields[3], "0") << "no descriptor beyond the standard three is inherited";
    EXPECT_EQ(fields[4], IpcTestSupport::HelperPath()) << "argv[0]";
    for (size_t i = 0; i < odd.size(); ++i)
        EXPECT_EQ(fields[5 + i], odd[i]);
}

TEST(Process, WithoutAWorkingFolderTheChildRunsInTheCallersFolder)
{
    IpcTestSupport::TTempDir work;
    const std::string report = work.Path() + "/report";
    ProcessId::TProcessIdentity child{};
    ASSERT_TRUE(Process::Start(IpcTestSupport::HelperPath(), {"report", report}, "", child));
    ASSERT_TRUE(Process::Reap(child.Pid, 10000).has_value());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::vector<std::string> fields = ReadFields(report);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields[0], cwd);
}

TEST(Process, ExitCodeIsReapedOnceAndTheProcessNoLongerRuns)
{
    ProcessId::TProcessIdentity child{};
    ASSERT_TRUE(Process::Start(IpcTestSupport::HelperPath(), {"exit", "7"}, "", child));
    const auto status = Process::Reap(child.Pid, 10000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Code, 7);
    EXPECT_EQ(status->Signal, 0);
    EXPECT_FALSE(Process::IsRunning(child));
    EXPECT_EQ(StateOf(child), 0);
    EXPECT_FALSE(Process::TryReap(child.Pid).has_value()) << "a status is handed out once";
}

TEST(Process, AChildNobodyWaitsForLeavesNoZombie)
{
    ProcessId::TProcessIdentity child{};
    ASSERT_TRUE(Process::Start(IpcTestSupport::HelperPath(), {"exit", "0"}, "", child));
    const int ended = PidFdOpen(child.Pid, 0);
    if (ended >= 0) {
        pollfd watched{ended, POLLIN, 0};
        EXPECT_EQ(poll(&watched, 1, 10000), 1) << "the child did not end";
        close(ended);
    }
    // The reaper works on its own thread: give it a bounded while to collect the child.
    char state = StateOf(child);
    for (int i = 0; i < 5000 && state != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state = StateOf(child);
    }
    EXPECT_EQ(state, 0) << "state " << state;
    EXPECT_FALSE(Process::IsRunning(child));
}

TEST(Process, TerminateAndKillEndARunningChild)
{
    struct TRow {
        const char* Case;
        bool (*Stop)(const ProcessId::TProcessIdentity&);
        int Signal;
    };
    const TRow rows[] = {{"terminate", Process::Terminate, SIGTERM}, {"kill", Process::Kill, SIGKILL}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Case);
        ProcessId::TProcessIdentity child{};
        ASSERT_TRUE(Process::Start(IpcTestSupport::HelperPath(), {"wait"}, "", child));
        EXPECT_TRUE(Process::IsRunning(child));
        EXPECT_FALSE(Process::TryReap(child.Pid).has_value());
        ASSERT_TRUE(row.Stop(child));
        const auto status = Process::Reap(child.Pid, 10000);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->Signal, row.Signal);
        EXPECT_EQ(status->Code, 128 + row.Signal);
        EXPECT_FALSE(Process::IsRunning(child));
        EXPECT_FALSE(row.Stop(child)) << "an ended process is not signalled again";
    }
}

TEST(Process, AnIdentityWithAnotherStartTimeIsNotSignalled)
{
    ProcessId::TProcessIdentity child{};
    ASSERT_TRUE(Process::Start(IpcTestSupport::HelperPath(), {"wait"}, "", child));
    ProcessId::TProcessIdentity impostor = child;
    impostor.StartTicks += 1;
    EXPECT_FALSE(Process::IsRunning(impostor));
    EXPECT_FALSE(Process::Kill(impostor));
    EXPECT_TRUE(Process::IsRunning(child));
    ASSERT_TRUE(Process::Kill(child));
    EXPECT_TRUE(Process::Reap(child.Pid, 10000).has_value());
}

TEST(Process, AMissingProgramIsReportedAndNothingRuns)
{
    ProcessId::TProcessIdentity child{1, 1};
    int error = 0;
    EXPECT_FALSE(Process::Start("/nonexistent/Veltmark.srv", {"Veltmark.cfg"}, "", child, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(child.Pid, 0);
    EXPECT_FALSE(Process::Start("", {}, "", child, &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(Process::Start(IpcTestSupport::HelperPath(), {}, "/nonexistent/folder", child, &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(Process, UnknownPidsHaveNoStatus)
{
    EXPECT_FALSE(Process::TryReap(getpid()).has_value());
    EXPECT_FALSE(Process::Reap(getpid(), 10).has_value());
}

TEST(Process, ProgramFolderHoldsThisProgram)
{
    const std::string folder = Process::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(access((folder + "platform_ipc_tests").c_str(), X_OK), 0);
}
