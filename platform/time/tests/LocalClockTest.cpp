#include "platform/time/LocalClock.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

using DateTime::TDateTime;

// Every test runs with a fake setter in place, so that nothing here can move the machine's clock.
class LocalClockTest : public ::testing::Test {
protected:
    void SetUp() override { InstallRecorder(nullptr); }
    void TearDown() override { LocalClock::ResetHooks(); }

    void InstallRecorder(LocalClock::TGetter getter)
    {
        LocalClock::SetHooks(std::move(getter), [this](TDateTime v, std::string* e) {
            Requested.push_back(v);
            if (Refuse) {
                if (e)
                    *e = "refused";
                return false;
            }
            return true;
        });
    }

    std::vector<TDateTime> Requested;
    bool Refuse = false;
};

TEST_F(LocalClockTest, HooksReplaceTheGetterAndTheSetter)
{
    InstallRecorder([] { return 45444.75; });
    EXPECT_EQ(LocalClock::GetLocalTime(), 45444.75);

    std::string error;
    EXPECT_TRUE(LocalClock::SetLocalTime(45000.25, &error));
    Refuse = true;
    EXPECT_FALSE(LocalClock::SetLocalTime(45001.5, &error));
    EXPECT_EQ(error, "refused");
    EXPECT_FALSE(LocalClock::SetLocalTime(45002.5, nullptr));
    ASSERT_EQ(Requested.size(), 3u);
    EXPECT_EQ(Requested[0], 45000.25);
    EXPECT_EQ(Requested[1], 45001.5);
}

TEST_F(LocalClockTest, WithoutAGetterHookTheSystemsLocalTimeIsRead)
{
    // Only the setter is replaced; the getter is the system's.
    const auto before = std::chrono::system_clock::now();
    const TDateTime got = LocalClock::GetLocalTime();
    const std::time_t now = std::chrono::system_clock::to_time_t(before);
    std::tm local{};
    localtime_r(&now, &local);
    const TDateTime expected = DateTime::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                        local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0);
    // Same local wall time, allowing for the time between the two reads.
    EXPECT_NEAR(got, expected, 5.0 / 86400);
}

// Runs the system's setter in a child process that has first given up the right to set the
// clock, so that whatever the setter does the machine's clock stays as it is. The child's exit
// code is what check answers for the setter's result and error text; 77 means the right could
// not be given up and the setter was never called.
int RunSystemSetterWithoutRight(TDateTime value, bool (*check)(bool, const std::string&))
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            _exit(77);
        data[CAP_TO_INDEX(CAP_SYS_TIME)].effective &= ~CAP_TO_MASK(CAP_SYS_TIME);
        data[CAP_TO_INDEX(CAP_SYS_TIME)].permitted &= ~CAP_TO_MASK(CAP_SYS_TIME);
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(77);
        __user_cap_data_struct now[2]{};
        if (syscall(SYS_capget, &header, now) != 0 ||
            (now[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0)
            _exit(77);
        LocalClock::ResetHooks();
        std::string error;
        bool ok = LocalClock::SetLocalTime(std::isnan(value) ? value : LocalClock::GetLocalTime() + value, &error);
        _exit(check(ok, error) ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(LocalClockTest, SystemSetterReportsAMissingRight)
{
    // Asked to set the clock to the time it already shows.
    int rc = RunSystemSetterWithoutRight(
        0.0, [](bool ok, const std::string& error) { return !ok && error.find("CAP_SYS_TIME") != std::string::npos; });
    if (rc == 77)
        GTEST_SKIP() << "could not give up the right to set the clock";
    EXPECT_EQ(rc, 0);
}

TEST_F(LocalClockTest, SystemSetterRefusesAValueThatIsNoDate)
{
    for (TDateTime v : {std::nan(""), -1e9, 1e300}) {
        SCOPED_TRACE(v);
        int rc = RunSystemSetterWithoutRight(v, [](bool ok, const std::string& error) {
            return !ok && !error.empty() && error.find("CAP_SYS_TIME") == std::string::npos;
        });
        if (rc == 77)
            GTEST_SKIP() << "could not give up the right to set the clock";
        EXPECT_EQ(rc, 0);
    }
}

// The clock object of the system reads the getter in place (a fake clock holds for it too);
// a stepped clock starts at that moment and moves both of its scales only when advanced,
// together and by the same amount.
TEST_F(LocalClockTest, SteppedClockStandsStillUntilAdvancedOnBothScales)
{
    const TDateTime start = DateTime::EncodeDateTime(2024, 6, 1, 23, 59, 59, 0);
    InstallRecorder([start] { return start; });
    EXPECT_EQ(LocalClock::SystemClock().LocalTime(), start);
    LocalClock::TSteppedClock clock;
    const uint64_t ticks = clock.TickCount64();
    EXPECT_EQ(clock.LocalTime(), start);
    EXPECT_EQ(clock.TickCount64(), ticks) << "no time passes by itself";
    clock.Advance(500);
    clock.Advance(1000);
    EXPECT_EQ(clock.TickCount64(), ticks + 1500);
    EXPECT_EQ(clock.Elapsed(), 1500u);
    // Past midnight: the next day's first half second.
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(clock.LocalTime());
    const DateTime::TTimeStamp next = DateTime::DateTimeToTimeStamp(DateTime::EncodeDateTime(2024, 6, 2, 0, 0, 0, 500));
    EXPECT_EQ(stamp.Date, next.Date);
    EXPECT_EQ(stamp.Time, next.Time);
}

}  // namespace
