#include "platform/time/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, TickCountNeverGoesBackAndSleepWaitsAtLeastItsTime)
{
    const uint64_t before = Clock::TickCount64();
    Clock::Sleep(20);
    const uint64_t after = Clock::TickCount64();
    EXPECT_GE(after - before, 20u);
    EXPECT_GE(Clock::TickCount64(), after);
}
