#include "platform/ipc/ProcessId.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

TEST(ProcessId, SelfIsAliveAndAReapedChildIsNot)
{
    EXPECT_TRUE(ProcessId::IsAlive(ProcessId::Self()));

    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(ProcessId::IsAlive({child, 1}));
}

TEST(ProcessId, SamePidWithOtherStartTimeIsNotTheProcess)
{
    ProcessId::TProcessIdentity self = ProcessId::Self();
    self.StartTicks += 1;
    EXPECT_FALSE(ProcessId::IsAlive(self));
}

// The watch holds the process it verified: its end reads at once (a zombie included), and
// an identity whose start time does not match (a reused pid) is never watched.
TEST(ProcessId, WatchFollowsTheVerifiedProcessOnly)
{
    ProcessId::TProcessWatch watch;
    EXPECT_FALSE(watch.Running());
    ProcessId::TProcessIdentity other = ProcessId::Self();
    other.StartTicks += 1;
    EXPECT_FALSE(watch.Watch(other));
    EXPECT_FALSE(watch.Running());

    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    if (child == 0) {
        char c;
        close(gate[1]);
        (void)!read(gate[0], &c, 1);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    close(gate[0]);
    ASSERT_TRUE(watch.Watch({child, ProcessId::StartTicksOf(child)}));
    EXPECT_TRUE(watch.Running());
    close(gate[1]);  // the child ends; left unreaped, it is a zombie
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    EXPECT_FALSE(watch.Running());
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(watch.Running());
}

// A watch signals the process it holds and nothing else: once that process has ended and
// been reaped its pid may name another process, which never gets the signal.
TEST(ProcessId, AWatchSignalsOnlyTheProcessItHolds)
{
    ProcessId::TProcessWatch watch;
    EXPECT_FALSE(watch.Signal(SIGKILL)) << "nothing watched";
    const pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(watch.Watch({child, ProcessId::StartTicksOf(child)}));
    EXPECT_TRUE(watch.Signal(SIGKILL));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(watch.Signal(SIGKILL)) << "the process it held has ended";
}
