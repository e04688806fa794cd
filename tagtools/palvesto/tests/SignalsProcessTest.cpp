// The signal generator: profiles written at exact ticks of a fake clock, cycles counted,
// restarts, and the worker thread stopped and joined when the panel goes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/CNApi.h"
#include "tagtools/palvesto/SignalsProcess.h"
#include "testing/TempProject.h"
#include "testing/TestPaths.h"

namespace {

using SignalsProcess::TSignalGeneratorPanel;

const char* kTags =
    "id;name;type;value;min;max\n"
    "7;Signal;analog;0;0;100\n"
    "8;Other;analog;0;0;100\n";

struct TWrite {
    uint64_t At;
    int32_t Id;
    float Value;
    friend bool operator==(const TWrite&, const TWrite&) = default;
};

std::ostream& operator<<(std::ostream& os, const TWrite& w)
{
    return os << "{" << w.At << " ms, id " << w.Id << ", " << w.Value << "}";
}

std::string Profile(const std::string& tag, int repeat, int period, int type, float min = 1, float max = 9)
{
    SignalsProcess::TSignalProfileInfo info;
    info.TagName = tag;
    info.Repeat = repeat;
    info.Period = period;
    info.Type = static_cast<uint8_t>(type);
    info.Minimum = min;
    info.Maximum = max;
    return SignalsProcess::WriteSignalProfileInfo(info);
}

// A panel without a worker, ticked every 100 ms of a fake clock from start.
class TFakeGenerator {
public:
    explicit TFakeGenerator(uint64_t start = 1000)
        : Now(start),
          Panel([this] { return Now; },
                [this](int32_t id, float v) {
                    Writes.push_back({Now - T0, id, v});
                },
                false),
          T0(start)
    {
    }
    // Ticks until the generator stops or limitMs passed.
    void Run(uint64_t limitMs)
    {
        for (uint64_t end = Now + limitMs; Panel.Active() && Now <= end; Now += 100)
            Panel.Tick();
    }

    uint64_t Now;
    std::vector<TWrite> Writes;
    TSignalGeneratorPanel Panel;
    uint64_t T0;
};

// The ticks the worker takes: after each, it sleeps to the first tick of its 100 ms grid
// at or after the time Tick answered, and not at all once that is kIdle.
uint64_t NextTick(uint64_t last, uint64_t due)
{
    constexpr uint64_t kInterval = SignalsProcess::TTimerThread::kIntervalMs;
    if (due == SignalsProcess::TTimerThread::kIdle)
        return due;
    if (due <= last + kInterval)
        return last + kInterval;
    return last + (due - last + kInterval - 1) / kInterval * kInterval;
}

class SignalGenerator : public ::testing::Test {
protected:
    void SetUp() override { Project.Load(kTags); }
    TempProject::TTempProject Project;
};

TEST_F(SignalGenerator, StepDownProfileRunsItsCyclesThenStops)
{
    TFakeGenerator g;
    EXPECT_TRUE(g.Panel.Start(Profile("Signal", 2, 2000, 1)));
    g.Run(60000);
    const std::vector<TWrite> expected = {{0, 7, 1}, {2000, 7, 9}, {2100, 7, 1}, {4100, 7, 9}};
    EXPECT_EQ(g.Writes, expected);
    EXPECT_FALSE(g.Panel.Active());
    EXPECT_EQ(g.Now - g.T0, 4300u);  // the last cycle waits out its period
}

// Sleeping until the tick a step is due writes what ticking every 100 ms writes, at the
// same times, and stops on the same tick; it only leaves out the ticks that do nothing.
TEST_F(SignalGenerator, TicksAtTheDueStepWriteWhatEveryTickWrites)
{
    struct TCase {
        const char* Name;
        std::string Text;
    };
    const TCase cases[] = {
        {"step down, 2 cycles", Profile("Signal", 2, 2000, 1)},
        {"step up, 3 cycles", Profile("Signal", 3, 250, 0)},
        {"endless", Profile("Signal", 0, 300, 1)},
        {"period 0", Profile("Signal", 2, 0, 1)},
        {"period under a tick", Profile("Signal", 2, 50, 0)},
        {"negative period", Profile("Signal", 2, -5, 1)},
        {"one cycle off the grid", Profile("Signal", 1, 1050, 1)},
        {"user profile", Profile("Signal", 3, 500, 2)},
        {"unknown tag", Profile("Nothing", 3, 500, 1)},
    };
    constexpr uint64_t kLimit = 9000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeGenerator every;
        every.Panel.Start(c.Text);
        every.Run(kLimit);
        const uint64_t everyEnd = every.Now;

        TFakeGenerator due;
        due.Panel.Start(c.Text);
        int ticks = 0;
        for (uint64_t end = due.Now + kLimit; due.Panel.Active() && due.Now <= end;) {
            const uint64_t next = NextTick(due.Now, due.Panel.Tick());
            ++ticks;
            if (next == SignalsProcess::TTimerThread::kIdle) {
                EXPECT_FALSE(due.Panel.Active());
                due.Now += 100;  // where the every-tick loop ends
                break;
            }
            due.Now = next;
        }
        EXPECT_EQ(due.Writes, every.Writes);
        if (!every.Panel.Active()) {
            EXPECT_EQ(due.Now, everyEnd);  // stopped on the same tick
        }
        EXPECT_EQ(due.Panel.Active(), every.Panel.Active());
        EXPECT_LE(uint64_t(ticks), (everyEnd - every.T0) / 100);
    }
}

TEST_F(SignalGenerator, ProfilesByType)
{
    struct TCase {
        const char* Name;
        int Type;
        std::vector<TWrite> Expected;
    };
    const TCase cases[] = {
        {"step up", 0, {{0, 7, 9}, {500, 7, 1}}},
        {"step down", 1, {{0, 7, 1}, {500, 7, 9}}},
        {"user profile has no steps", 2, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeGenerator g;
        g.Panel.Start(Profile(" Signal ", 1, 500, c.Type));
        g.Run(10000);
        EXPECT_EQ(g.Writes, c.Expected);
        EXPECT_FALSE(g.Panel.Active());
    }
}

TEST_F(SignalGenerator, UnknownTagStopsAtTheFirstTickWithoutWriting)
{
    TFakeGenerator g;
    EXPECT_FALSE(g.Panel.Start(Profile("Nothing", 0, 500, 1)));
    EXPECT_TRUE(g.Panel.Active());
    g.Run(1000);
    EXPECT_TRUE(g.Writes.empty());
    EXPECT_FALSE(g.Panel.Active());
}

TEST_F(SignalGenerator, EndlessModeAlternatesAndRestartBeginsAtOnce)
{
    TFakeGenerator g;
    g.Panel.Start(Profile("Signal", 0, 300, 1));
    g.Run(1900);
    ASSERT_EQ(g.Writes.size(), 10u);
    for (size_t i = 0; i < g.Writes.size(); ++i)
        EXPECT_EQ(g.Writes[i].Value, i % 2 == 0 ? 1.0f : 9.0f) << i;
    EXPECT_TRUE(g.Panel.Active());

    // Mid-cycle restart with another tag: step 0 at the next tick, "Repeat" reloaded.
    g.Writes.clear();
    g.Now += 50;
    g.Panel.Start(Profile("Other", 1, 300, 0));
    g.T0 = g.Now;
    g.Run(10000);
    const std::vector<TWrite> expected = {{0, 8, 9}, {300, 8, 1}};
    EXPECT_EQ(g.Writes, expected);
}

// The demo's "Генератор" button: its profile is a square wave of equal halves, each value
// held for one 100 ms tick.
TEST_F(SignalGenerator, DemoProfileIsASquareWaveOfEqualHalves)
{
    std::ifstream in(TestPaths::Source("/demo/Services/Palvesto.{12BAAA99-1622-448F-8392-75C64E366AD7}.ini"),
                     std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("Tag Name=GenSignal"), std::string::npos) << text;
    // This test's project has no GenSignal: the same profile on its Signal tag.
    text.replace(text.find("GenSignal"), 9, "Signal");
    TFakeGenerator g;
    ASSERT_TRUE(g.Panel.Start(text));
    g.Run(2000);
    ASSERT_GE(g.Writes.size(), 20u);
    for (size_t i = 0; i < g.Writes.size(); ++i) {
        EXPECT_EQ(g.Writes[i].At, i * 100) << i;
        EXPECT_EQ(g.Writes[i].Value, i % 2 == 0 ? 10.0f : 90.0f) << i;
    }
    EXPECT_TRUE(g.Panel.Active()) << "endless";
}

TEST_F(SignalGenerator, PeriodHoldsAcrossThe32BitTickWrap)
{
    TFakeGenerator g(std::numeric_limits<uint32_t>::max() - 150);
    g.Panel.Start(Profile("Signal", 1, 400, 1));
    g.Run(5000);
    const std::vector<TWrite> expected = {{0, 7, 1}, {400, 7, 9}};
    EXPECT_EQ(g.Writes, expected);
}

TEST_F(SignalGenerator, InfoTextRoundTripAndDefaults)
{
    const auto defaults = SignalsProcess::ReadSignalProfileInfo("");
    EXPECT_EQ(defaults.Repeat, 1);
    EXPECT_EQ(defaults.Period, 2000);
    EXPECT_EQ(defaults.Minimum, 0.0f);
    EXPECT_EQ(defaults.Maximum, 1.0f);
    EXPECT_EQ(defaults.Type, 1);

    SignalsProcess::TSignalProfileInfo info;
    info.TagName = "Signal";
    info.Repeat = 0;
    info.Period = 750;
    info.Minimum = -2.5f;
    info.Maximum = 12.25f;
    info.Type = 0;
    info.ProfileFile = "C:\\profiles\\a.txt";
    const std::string text = SignalsProcess::WriteSignalProfileInfo(info);
    EXPECT_EQ(text.rfind("[General]\r\nTag Name=Signal\r\nRepeat=0\r\nPeriod=750\r\n", 0), 0u) << text;
    const auto back = SignalsProcess::ReadSignalProfileInfo(text);
    EXPECT_EQ(back.TagName, info.TagName);
    EXPECT_EQ(back.Repeat, info.Repeat);
    EXPECT_EQ(back.Period, info.Period);
    EXPECT_EQ(back.Minimum, info.Minimum);
    EXPECT_EQ(back.Maximum, info.Maximum);
    EXPECT_EQ(back.Type, info.Type);
    EXPECT_EQ(back.ProfileFile, info.ProfileFile);
}

TEST_F(SignalGenerator, WorkerWritesTheCoreUntilThePanelIsFreed)
{
    std::mutex m;
    std::condition_variable changed;
    int writes = 0;
    auto panel = std::make_unique<TSignalGeneratorPanel>(SignalsProcess::TClock{}, [&](int32_t id, float v) {
        SignalsProcess::WriteToCore(id, v);
        std::lock_guard<std::mutex> lock(m);
        ++writes;
        changed.notify_all();
    });
    panel->Start(Profile("Signal", 0, 100, 0, 3, 4));
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return writes >= 3; }));
    }
    float value = 0;
    ASSERT_TRUE(CNApi::GetByName("Signal", &value, nullptr));
    EXPECT_TRUE(value == 3.0f || value == 4.0f) << value;

    panel.reset();  // joins the worker
    const int after = writes;
    EXPECT_GE(after, 3);
}

// The worker sleeps until its step is due, however far away: a restart wakes it at once
// with the new profile, and freeing the panel ends it in the middle of its wait.
TEST_F(SignalGenerator, RestartAndFreeingWakeAWorkerThatWaitsForAFarStep)
{
    std::mutex m;
    std::condition_variable changed;
    std::vector<float> values;
    auto panel = std::make_unique<TSignalGeneratorPanel>(SignalsProcess::TClock{}, [&](int32_t, float v) {
        std::lock_guard<std::mutex> lock(m);
        values.push_back(v);
        changed.notify_all();
    });
    const auto waitFor = [&](size_t count) {
        std::unique_lock<std::mutex> lock(m);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return values.size() >= count; });
    };
    panel->Start(Profile("Signal", 0, 600000, 1, 1, 9));  // step 1 ten minutes away
    ASSERT_TRUE(waitFor(1));
    panel->Start(Profile("Signal", 0, 600000, 1, 5, 9));
    ASSERT_TRUE(waitFor(2));
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(values, (std::vector<float>{1, 5}));
    }
    EXPECT_TRUE(panel->Active());
    panel.reset();  // joins the worker, which waits for a step ten minutes away
    EXPECT_EQ(values.size(), 2u);
}

}  // namespace
