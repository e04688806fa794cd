// The demo as a new user runs it, headless, over two starts: a tag its device driver feeds
// waits for the driver's first value and says so, that first value is recorded whatever it
// is, the link's loss is journalled, and the stop records nothing of the plant.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <ctime>
#include <string>
#include <vector>

#include "testing/DemoCopy.h"
#include "testing/HostProcess.h"
#include "testing/LoopbackPort.h"
#include "testing/TestPaths.h"

namespace {

using HostProcess::THostProcess;

// Names of each host's own, under the test run's prefix (HostTest.cpp's main removes what
// is left under it).
HostProcess::TOptions Options()
{
    static int hosts = 0;
    HostProcess::TOptions options;
    options.IpcPrefix = "kovhosttest_" + std::to_string(QCoreApplication::applicationPid()) + "_waiting" +
                        std::to_string(++hosts) + "_";
    return options;
}

bool StartsWith(const std::string& line, const std::string& start)
{
    return line.rfind(start, 0) == 0;
}

void Replace(const TempDir::TTempDir& dir, const std::string& relative, const std::string& from, const std::string& to)
{
    std::string text = dir.Read(relative);
    ASSERT_NE(text.find(from), std::string::npos) << relative;
    text.replace(text.find(from), from.size(), to);
    dir.Write(relative, text);
}

// The demo on ports of the test's own: the agent on one, and the device driver's device
// on the agent's (its own station, as the demo has it) or on one where nobody listens.
void PlaceDemo(DemoCopy::TDemoCopy& demo, bool deviceReachable)
{
    const int agent = LoopbackPort::Free();
    const int nobody = LoopbackPort::Free();
    ASSERT_GT(agent, 0);
    ASSERT_GT(nobody, 0);
    Replace(demo, "Agent/Pelistor.ini", "Port=1502", "Port=" + std::to_string(agent));
    Replace(demo, "Driver/Veltmark.cfg", "IPPort=\"1502\"",
            "IPPort=\"" + std::to_string(deviceReachable ? agent : nobody) + "\"");
    demo.Write("Driver/Veltmark.ini", "[server]\r\ndelay_on_start=0\r\n");
}

// The values of a tag's history over the last ten minutes whose time stamps come before
// the local time before ("yyyy-mm-ddThh:nn:ss.zzz"; all of them when it is empty).
std::vector<std::string> History(THostProcess& host, const std::string& tag, const std::string& before = "")
{
    const size_t mark = host.Lines().size();
    host.Send("history " + tag + " -600 -0");
    const int end = host.Find([&](const std::string& l) { return StartsWith(l, "end " + tag + " "); }, mark);
    std::vector<std::string> values;
    for (size_t i = mark; end >= 0 && i < size_t(end); ++i) {
        const std::string& line = host.Lines()[i];
        if (!StartsWith(line, "point " + tag + " "))
            continue;
        const std::string time = line.substr(7 + tag.size(), 23);
        if (before.empty() || time < before)
            values.push_back(line.substr(line.rfind(' ') + 1));
    }
    return values;
}

std::string LocalTimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(ts.tv_nsec / 1000000));
    return text;
}

// The first line from mark on that begins with start; empty when none came in time.
std::string Answer(THostProcess& host, const std::string& line, const std::string& start)
{
    const size_t mark = host.Lines().size();
    host.Send(line);
    const int at = host.Find([&](const std::string& l) { return StartsWith(l, start); }, mark);
    return at < 0 ? std::string() : host.Lines()[size_t(at)];
}

// The device unreachable from the start: the driver's tags never get a value. get says they
// wait (and that the link is lost) instead of giving the tags.csv 0, the host's journal has
// the loss once, a write the driver gives up names no placeholder as the value kept, and
// the stop, where the driver sets its link-state tag back to its tags.csv 0, neither
// journals a return nor records one: the archive's last link state is the plant's 1.
TEST(Waiting, ADriversTagWaitsWhileItsDeviceCannotBeReachedAndTheStopRecordsNothing)
{
    DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    PlaceDemo(demo, false);
    const std::string lost = "journal KOVHOST -1 драйвер Veltmark: связь потеряна (VeltLinkLost = 1)";
    std::string secondStart;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        if (start == 2)
            secondStart = LocalTimeNow();
        THostProcess host(demo.Root, Options());
        ASSERT_TRUE(host.Running());
        ASSERT_TRUE(host.WaitForLine(lost, 0, 60000)) << host.Seen();

        const std::string level = Answer(host, "get VeltTankLevel", "tag VeltTankLevel ");
        EXPECT_TRUE(StartsWith(level,
                               "tag VeltTankLevel waiting: ждёт первого значения от драйвера Veltmark; "
                               "нет связи (Veltmark) с "))
            << host.Seen();
        EXPECT_EQ(Answer(host, "get VeltLinkLost", "tag VeltLinkLost "), "tag VeltLinkLost 1");
        EXPECT_EQ(Answer(host, "get Setpoint", "tag Setpoint "), "tag Setpoint 60") << "the core's own is live";
        EXPECT_EQ(History(host, "VeltTankLevel"), std::vector<std::string>{}) << host.Seen();

        if (start == 1) {
            // A tag the driver does not serve: refused, with the driver's reason.
            EXPECT_EQ(Answer(host, "write Veltmark Setpoint 5", "error write: "),
                      "error write: Veltmark refused the write with code -6 (Ошибка в параметрах функции.)");
            host.Send("write Veltmark VeltSetpoint 5");
            EXPECT_TRUE(host.WaitForLine("handed Veltmark VeltSetpoint 5")) << host.Seen();
            EXPECT_TRUE(
                host.WaitForLine("journal KOVHOST -1 команда Veltmark не подтверждена: VeltSetpoint = 5, "
                                 "значения от драйвера ещё не было",
                                 0, 60000))
                << host.Seen();
            EXPECT_TRUE(StartsWith(Answer(host, "get VeltSetpoint", "tag VeltSetpoint "), "tag VeltSetpoint waiting: "))
                << host.Seen();
            EXPECT_EQ(History(host, "VeltSetpoint"), std::vector<std::string>{}) << host.Seen();
        } else {
            // The first run's archive ends with the loss its plant reported, not a return
            // at its stop.
            EXPECT_EQ(History(host, "VeltLinkLost", secondStart), (std::vector<std::string>{"0", "1"})) << host.Seen();
        }
        host.Quit(20000);
        EXPECT_EQ(host.Process().exitCode(), 0);
        EXPECT_EQ(host.Count([&](const std::string& l) { return l == lost; }, 0, host.Lines().size()), 1)
            << host.Seen();
        EXPECT_EQ(host.Count([](const std::string& l) { return l.find("связь восстановлена") != std::string::npos; }, 0,
                             host.Lines().size()),
                  0)
            << host.Seen();
    }
}

// The device holds what tags.csv gives its tag (the demo's Setpoint at 0, which the device
// driver reads as VeltSetpoint): that first value is still delivered and recorded, run
// after run.
TEST(Waiting, ADriversFirstValueIsRecordedWhenItEqualsThePlaceholder)
{
    DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    PlaceDemo(demo, true);
    Replace(demo, "tags.csv", "Уставка уровня;60;", "Уставка уровня;0;");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        THostProcess host(demo.Root, Options());
        ASSERT_TRUE(host.Running());
        ASSERT_TRUE(host.WaitForLine("value Veltmark VeltSetpoint 0", 0, 60000)) << host.Seen();
        EXPECT_EQ(Answer(host, "get VeltSetpoint", "tag VeltSetpoint "), "tag VeltSetpoint 0") << host.Seen();
        EXPECT_EQ(History(host, "VeltSetpoint"), std::vector<std::string>(size_t(start), "0")) << host.Seen();
        host.Quit(20000);
        EXPECT_EQ(host.Process().exitCode(), 0);
    }
}

}  // namespace
