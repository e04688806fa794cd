#include "platform/ipc/ProcessId.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
