#include "platform/ipc/ThreadPolicy.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

// A worker marked as background work runs under the batch policy; the thread that made
// it, and its niceness, stay as they were.
TEST(ThreadPolicy, AWorkerMarkedAsBackgroundWorkIsBatchWorkAlone)
{
    const int mainPolicy = sched_getscheduler(0);
    const int niceBefore = getpriority(PRIO_PROCESS, 0);
    int workerPolicy = -1;
    int workerNice = -100;
    bool marked = false;
    std::thread worker([&] {
        marked = ThreadPolicy::RunAsBackgroundWork();
        workerPolicy = sched_getscheduler(0);
        workerNice = getpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)));
    });
    worker.join();
    ASSERT_TRUE(marked);
    EXPECT_EQ(workerPolicy, SCHED_BATCH);
    EXPECT_EQ(workerNice, niceBefore);
    EXPECT_EQ(sched_getscheduler(0), mainPolicy);
}
