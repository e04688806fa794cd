// Windows of another process: a real child program with one window.
#include "platform/ipc/ProcessId.h"
#include "platform/win/HandleRegistry.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

extern char** environ;

using namespace Win;

namespace {

constexpr int BoundMs = 10000;

std::string ChildPath()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return self.substr(0, self.rfind('/') + 1) + "platform_win_child";
}

// The child program with its stdout on a pipe; killed and reaped if a test fails early.
class TChild {
public:
    TChild()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string path = ChildPath();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&Pid, path.c_str(), &actions, nullptr, argv, environ) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        Out = fds[0];
    }
    ~TChild()
    {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (Out >= 0)
            close(Out);
    }

    // One line of the child's output, or "" when none comes within the bound.
    std::string ReadLine()
    {
        std::string line;
        for (;;) {
            if (const auto nl = Buffer.find('\n'); nl != std::string::npos) {
                line = Buffer.substr(0, nl);
                Buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{Out, POLLIN, 0};
            if (poll(&p, 1, BoundMs) <= 0)
                return "";
            char chunk[256];
            const ssize_t n = read(Out, chunk, sizeof chunk);
            if (n <= 0)
                return "";
            Buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Waits for the child to end by itself; its exit status, or -1 after the bound.
    int WaitExit()
    {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
        if (pidfd < 0)
            return -1;
        pollfd p{pidfd, POLLIN, 0};
        const int ready = poll(&p, 1, BoundMs);
        close(pidfd);
        if (ready <= 0)
            return -1;
        int status = 0;
        waitpid(Pid, &status, 0);
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Kills the child and waits until it is a zombie, without reaping it.
    void KillAndLeaveZombie()
    {
        kill(Pid, SIGKILL);
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOWAIT);
    }

    pid_t Pid = -1;

private:
    int Out = -1;
    std::string Buffer;
};

HWND StartedChildWindow(TChild& child)
{
    const std::string line = child.ReadLine();
    return line.empty() ? 0 : static_cast<HWND>(std::stoul(line));
}

}  // namespace

TEST(WindowCrossProcess, PostedCloseEndsTheChildAndItsWindowReadsDead)
{
    TChild child;
    ASSERT_GT(child.Pid, 0);
    const HWND h = StartedChildWindow(child);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);  // sends do not cross processes

    // Integer parameters travel unchanged, negative and full-width ones too.
    EXPECT_TRUE(PostMessage(h, WM_USER + 5, ~WPARAM(0), -7));
    EXPECT_EQ(child.ReadLine(), "msg 1029 18446744073709551615 -7");

    EXPECT_TRUE(PostMessage(h, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.WaitExit(), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_CLOSE, 0, 0));
}

// The listener is a thread the registry owns: stopped, it lets go of its socket, so it
// starts again under the same name.
TEST(WindowCrossProcess, ListenerStopsAndStartsAgain)
{
    const HWND first = CreateWindowHandle([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(first, 0u);
    DestroyWindowHandle(first);
    HandleRegistry::StopListener();
    HandleRegistry::StopListener();  // a second stop is harmless
    EXPECT_TRUE(HandleRegistry::StartListener([](const HandleRegistry::TRemoteMessage&) {}));
    HandleRegistry::StopListener();

    // The window layer starts it again with its own delivery.
    const HWND again = CreateWindowHandle([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_NE(again, 0u);
    DestroyWindowHandle(again);
}

TEST(WindowCrossProcess, HandlesOfTwoProcessesNeverMeet)
{
    const HWND before = CreateWindowHandle([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    TChild child;
    ASSERT_GT(child.Pid, 0);
    const HWND theirs = StartedChildWindow(child);
    const HWND after = CreateWindowHandle([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(theirs, 0u);
    EXPECT_LT(before, theirs);
    EXPECT_GT(after, theirs);
    DestroyWindowHandle(before);
    DestroyWindowHandle(after);
}

TEST(WindowCrossProcess, KilledOwnersWindowReadsDeadEvenBeforeItIsReaped)
{
    TChild child;
    ASSERT_GT(child.Pid, 0);
    const HWND h = StartedChildWindow(child);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(IsWindow(h));
    TWindowWatch watch;
    ASSERT_TRUE(watch.Watch(h));
    EXPECT_TRUE(watch.Alive());
    child.KillAndLeaveZombie();
    // The entry is still there: only the owner's death tells.
    EXPECT_EQ(access(HandleRegistry::EntryPath(h).c_str(), F_OK), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(watch.Alive());
    EXPECT_FALSE(PostMessage(h, WM_CLOSE, 0, 0));
}

// Entries written by hand: a pid that runs but is not the process that registered,
// this very process for a handle it no longer has, and damaged entries.
TEST(WindowCrossProcess, EntriesThatMustNotPassForLiveWindows)
{
    const ProcessId::TProcessIdentity self = ProcessId::Self();
    struct TRow {
        const char* Name;
        uint32_t Handle;
        HandleRegistry::THandleEntry Entry;
        size_t Size;
    };
    const TRow rows[] = {
        {"reused pid", 0x7FFFFF01, {HandleRegistry::EntrySignature, 0x7FFFFF01, {self.Pid, self.StartTicks + 1}}, 20},
        {"own process, window gone", 0x7FFFFF02, {HandleRegistry::EntrySignature, 0x7FFFFF02, self}, 20},
        {"wrong signature", 0x7FFFFF03, {0x12345678, 0x7FFFFF03, {getppid(), ProcessId::StartTicksOf(getppid())}}, 20},
        {"other handle inside",
         0x7FFFFF04,
         {HandleRegistry::EntrySignature, 0x7FFFFF05, {getppid(), ProcessId::StartTicksOf(getppid())}},
         20},
        {"short file",
         0x7FFFFF06,
         {HandleRegistry::EntrySignature, 0x7FFFFF06, {getppid(), ProcessId::StartTicksOf(getppid())}},
         12},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string path = HandleRegistry::EntryPath(row.Handle);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, &row.Entry, row.Size), static_cast<ssize_t>(row.Size));
        close(fd);
        EXPECT_FALSE(IsWindow(row.Handle));
        TWindowWatch watch;
        EXPECT_FALSE(watch.Watch(row.Handle));
        EXPECT_FALSE(watch.Alive());
        EXPECT_FALSE(PostMessage(row.Handle, WM_CLOSE, 0, 0));
        unlink(path.c_str());
    }
    // The same well-formed entry naming the live parent does read alive.
    const uint32_t live = 0x7FFFFF07;
    const HandleRegistry::THandleEntry entry{
        HandleRegistry::EntrySignature, live, {getppid(), ProcessId::StartTicksOf(getppid())}};
    const std::string path = HandleRegistry::EntryPath(live);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, &entry, sizeof entry), static_cast<ssize_t>(sizeof entry));
    close(fd);
    EXPECT_TRUE(IsWindow(live));
    // A watch on it reads the window gone once its entry is withdrawn, its owner still running.
    TWindowWatch watch;
    ASSERT_TRUE(watch.Watch(live));
    EXPECT_TRUE(watch.Alive());
    unlink(path.c_str());
    EXPECT_FALSE(watch.Alive());
    EXPECT_FALSE(watch.Alive()) << "a withdrawn window stays gone";
}

namespace {

void PlantEntry(uint32_t handle, const ProcessId::TProcessIdentity& owner)
{
    const HandleRegistry::THandleEntry entry{HandleRegistry::EntrySignature, handle, owner};
    const int fd = open(HandleRegistry::EntryPath(handle).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, &entry, sizeof entry), static_cast<ssize_t>(sizeof entry));
    close(fd);
}

bool EntryExists(uint32_t handle)
{
    return access(HandleRegistry::EntryPath(handle).c_str(), F_OK) == 0;
}

}  // namespace

// A process killed with SIGKILL never withdraws its window's entry: the next process that
// starts under the same names clears it, and every entry whose owner has ended with it,
// but no entry of a process that still runs.
TEST(WindowCrossProcess, EntriesOfKilledOwnersAreClearedByALaterStartAndLiveOnesStay)
{
    HWND killed = 0;
    {
        TChild child;
        ASSERT_GT(child.Pid, 0);
        killed = StartedChildWindow(child);
        ASSERT_NE(killed, 0u);
        kill(child.Pid, SIGKILL);
        waitpid(child.Pid, nullptr, 0);
        child.Pid = -1;
    }
    ASSERT_TRUE(EntryExists(killed));
    const ProcessId::TProcessIdentity self = ProcessId::Self();
    // Numbers the counter is far from: one of this process, and one naming this pid with
    // another start time (the pid of an ended process, reused).
    const uint32_t live = HandleRegistry::MaxHandle - 10;
    const uint32_t reused = HandleRegistry::MaxHandle - 11;
    PlantEntry(live, self);
    PlantEntry(reused, {self.Pid, self.StartTicks + 1});

    TChild later;
    ASSERT_GT(later.Pid, 0);
    const HWND laterWindow = StartedChildWindow(later);
    ASSERT_NE(laterWindow, 0u);
    EXPECT_FALSE(EntryExists(killed)) << "the killed owner's entry is still there";
    EXPECT_FALSE(EntryExists(reused));
    EXPECT_TRUE(EntryExists(live)) << "the entry of a process that runs was cleared";
    EXPECT_TRUE(EntryExists(laterWindow));
    unlink(HandleRegistry::EntryPath(live).c_str());
}

// Gone means known to be gone: an identity whose process cannot be looked at is not.
TEST(WindowCrossProcess, OnlyAnOwnerKnownToHaveEndedCountsAsEnded)
{
    const ProcessId::TProcessIdentity self = ProcessId::Self();
    EXPECT_FALSE(ProcessId::HasEnded(self));
    EXPECT_TRUE(ProcessId::HasEnded({self.Pid, self.StartTicks + 1}));
    EXPECT_TRUE(ProcessId::HasEnded({0, 0}));
    TChild child;
    ASSERT_GT(child.Pid, 0);
    ASSERT_NE(StartedChildWindow(child), 0u);
    const ProcessId::TProcessIdentity id{child.Pid, ProcessId::StartTicksOf(child.Pid)};
    EXPECT_FALSE(ProcessId::HasEnded(id));
    child.KillAndLeaveZombie();
    EXPECT_TRUE(ProcessId::HasEnded(id)) << "a zombie has ended";
    // No descriptor left to read /proc with: nothing can be told, so nothing has ended.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit few = before;
    few.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    std::vector<int> held;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        held.push_back(fd);
    const bool endedWithoutDescriptors = ProcessId::HasEnded({self.Pid, self.StartTicks});
    for (int fd : held)
        close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_FALSE(endedWithoutDescriptors);
}
