// The headless line protocol: what each line answers, its error forms, and how standard
// input is cut into lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/HostApp.h"
#include "platform/win/Window.h"
#include "testing/HostProcess.h"
#include "testing/LoopbackPort.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

const char* kTags =
    "id;name;type;address;min;max\n"
    "1;Level;analog;DRV:1;0;10\n"
    "2;Speed;analog;DRV:2;0;0\n";

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir.Write("project.ini", "[Project]\nName=Protocol\n[Modules]\nDrv=driver;TestDriver.dlm;Drv\n");
        Dir.Write("tags.csv", kTags);
        Dir.Write("Drv/.keep", "");
        HostApp::TOptions options;
        options.ProjectDir = Dir.Root;
        options.ModulesDir = TestPaths::BinDir();
        options.Headless = true;
        Host = std::make_unique<HostApp::THost>(options);
        Host->SetOutput([this](const std::string& line) {
            // Value and journal lines of the driver's worker are not answers.
            if (line.rfind("value ", 0) != 0 && line.rfind("journal ", 0) != 0 && line.rfind("command ", 0) != 0)
                Lines.push_back(line);
        });
        std::string error;
        ASSERT_TRUE(Host->Start(&error)) << error;
        Lines.clear();
    }
    void TearDown() override { Host->Stop(); }

    TempDir::TTempDir Dir;
    std::unique_ptr<HostApp::THost> Host;
    std::vector<std::string> Lines;
};

TEST_F(ProtocolTest, EachLineAnswersOrFailsInOneForm)
{
    const struct {
        std::string Line;
        std::vector<std::string> Answer;
    } rows[] = {
        {"", {}},
        {"   ", {}},
        {"set Speed 7,25", {}},
        {"get Speed", {"tag Speed 7.25"}},
        // A driver only queues a write: the answer says it was handed over.
        {"write Drv Level 3", {"handed Drv Level 3"}},
        {"get Level", {"tag Level 6"}},
        {"get", {"error get: expected get TAG"}},
        {"get Speed now", {"error get: unexpected \"now\" after get TAG"}},
        {"get Missing", {"error get: no tag Missing"}},
        {"set Speed", {"error set: expected set TAG VALUE"}},
        {"set Speed 1 2", {"error set: unexpected \"2\" after set TAG VALUE"}},
        {"set Speed fast", {"error set: not a number: \"fast\""}},
        {"set Speed nan", {"error set: not a number: \"nan\""}},
        // The lines feed modules any number, the tag's range aside (the window checks it).
        {"set Level 11", {}},
        {"get Level", {"tag Level 11"}},
        {"write Drv Level", {"error write: expected write INSTANCE TAG VALUE"}},
        {"write Drv Level 1 now", {"error write: unexpected \"now\" after write INSTANCE TAG VALUE"}},
        {"write Drv Level 12", {"handed Drv Level 12"}},
        {"get Level", {"tag Level 24"}},
        {"write Nobody Level 1", {"error write: no module Nobody"}},
        {"write Drv Nothing 1", {"error write: no tag Nothing"}},
        {"write Drv Speed 5000", {"error write: Drv refused the write with code -6 (Ошибка в параметрах функции.)"}},
        {"run Drv", {"error run: expected run INSTANCE N PARAMS"}},
        {"run Drv x", {"error run: not a service number: \"x\""}},
        {"run Drv 0", {"error run: module Drv is not a running extension library"}},
        {"quit now", {"error quit: unexpected \"now\" after quit"}},
        {"frobnicate", {"error frobnicate: unknown command"}},
        // A value in error is named by its first 40 bytes.
        {"set Speed " + std::string(100, 'x'), {"error set: not a number: \"" + std::string(40, 'x') + "…\""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Line);
        Lines.clear();
        Host->HandleLine(row.Line);
        EXPECT_EQ(Lines, row.Answer);
        EXPECT_FALSE(Host->QuitRequested());
    }
    Lines.clear();
    Host->HandleLine("set " + std::string(200, 'Q') + " 1");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "error set: no tag " + std::string(200, 'Q'));

    Host->HandleLine("quit");
    EXPECT_TRUE(Host->QuitRequested());
}

// Writes through the remote link driver: it takes them into its queue and its poll
// thread writes them later, so the host answers what was handed over and what the
// remote register will hold; nobody listens at the link's port, so every write fails
// and the journal names its tag.
class LinkWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir.Write("project.ini",
                  "[Project]\nName=LinkWrite\n[Modules]\nLink=driver;Brisvane.dlm;Link\n[Links]\nLink=LinkLost\n");
        // Level: a 16-bit register, divider 1; Tenth: signed, divider 10; Big: 32 bits.
        Dir.Write("tags.csv",
                  "id;name;type;address;min;max;divider\n"
                  "1;Level;analog;AGENT:1;0;100;1\n"
                  "2;Tenth;analog;AGENT:2;-100;100;10\n"
                  "3;Big;analog;AGENT:3;0;100000;1\n"
                  "4;LinkLost;logical;;0;1;0\n");
        // The first poll comes one interval after the start: only the writes connect.
        Dir.Write("Link/Brisvane.ini", "[Server Kovaltrima]\nDevice Address=1\nIP Address=127.0.0.1\nIP Port=" +
                                           std::to_string(ClosedPort()) +
                                           "\nTimeOut=500\nMax Try Counter=100\nICMP Enabled=0\nSinhronization=0\n"
                                           "Interval=600000\nLink State Var Name=LinkLost\nCommon Log Enabled=1\n"
                                           "Log File Enabled=0\n");
        Dir.Write("Debugger/.keep", "");
        HostApp::TOptions options;
        options.ProjectDir = Dir.Root;
        options.ModulesDir = TestPaths::BinDir();
        options.Headless = true;
        Host = std::make_unique<HostApp::THost>(options);
        Host->SetOutput([this](const std::string& line) {
            std::lock_guard lock(Lock);
            const bool journal = line.rfind("journal ", 0) == 0 || line.rfind("repeated ", 0) == 0;
            (journal ? Journal : Lines).push_back(line);
        });
        std::string error;
        ASSERT_TRUE(Host->Start(&error)) << error;
        std::lock_guard lock(Lock);
        Lines.clear();
    }
    void TearDown() override { Host->Stop(); }

    static int ClosedPort() { return LoopbackPort::Free(); }

    std::vector<std::string> TakeLines()
    {
        std::lock_guard lock(Lock);
        return std::exchange(Lines, {});
    }
    int JournalCount(const std::string& item)
    {
        std::lock_guard lock(Lock);
        return HostProcess::JournalCount(Journal, item);
    }

    TempDir::TTempDir Dir;
    std::unique_ptr<HostApp::THost> Host;
    std::mutex Lock;
    std::vector<std::string> Lines;
    std::vector<std::string> Journal;
};

TEST_F(LinkWriteTest, AWriteIsHandedOverWithTheValueTheRegisterWillHold)
{
    const struct {
        std::string Line;
        std::vector<std::string> Answer;
    } rows[] = {
        {"write Link Level 25.5", {"handed Link Level 26"}},  // halves to even
        {"write Link Level 24.5", {"handed Link Level 24"}},
        {"write Link Level -1", {"handed Link Level 65535"}},  // an unsigned word
        {"write Link Tenth 12.25", {"handed Link Tenth 12.2"}},
        {"write Link Tenth -3.5", {"handed Link Tenth -3.5"}},
        {"write Link Big 70000", {"handed Link Big 70000"}},
        {"write Link Nothing 1", {"error write: no tag Nothing"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Line);
        Host->HandleLine(row.Line);
        EXPECT_EQ(TakeLines(), row.Answer);
    }
    // While the link-state tag reports the link lost, a write is still handed over, with
    // a warning.
    Host->HandleLine("set LinkLost 1");
    Host->HandleLine("write Link Level 3");
    const std::vector<std::string> answer = TakeLines();
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0], "handed Link Level 3");
    EXPECT_EQ(answer[1].rfind("warning write: Link reports its link lost since ", 0), 0u) << answer[1];
    EXPECT_NE(answer[1].find("; the write may not be carried out"), std::string::npos) << answer[1];

    // Nobody answers at the link's port: each write fails in the poll thread, and the
    // journal names the tag.
    EXPECT_TRUE(Win::WaitProcessing(
        [&] {
            return JournalCount("KVSERVER -1 Запись в тег Level не выполнена.") == 4 &&
                   JournalCount("KVSERVER -1 Запись в тег Tenth не выполнена.") == 2;
        },
        20000));
    EXPECT_EQ(JournalCount("KVSERVER -1 Запись в тег Level не выполнена."), 4);
    EXPECT_EQ(JournalCount("KVSERVER -1 Запись в тег Tenth не выполнена."), 2);
    EXPECT_EQ(JournalCount("KVSERVER -1 Запись в тег Big не выполнена."), 1);
}

// Writes through the device driver: its server takes them from the memory block later
// (here no server runs), so the host answers what was handed over and what the device
// will hold: the value through the formula of the first action of the tag's command in
// the device description, in the form the action's function writes. The driver is
// loaded once per process (its done export frees it for good), so the host runs as a
// child process here.
TEST(DeviceWrite, AWriteIsHandedOverWithTheValueTheDeviceWillHold)
{
    TempDir::TTempDir dir;
    dir.Write("project.ini", "[Project]\nName=DeviceWrite\n[Modules]\nVelt=driver;Veltmark.dlm;Velt\n");
    dir.Write("tags.csv",
              "id;name;type;address;min;max\n"
              "1;Setpoint;analog;\"VELT: DEVICE=1; ADDRESS=3\";0;100\n"
              "2;Flow;analog;\"VELT: DEVICE=1; ADDRESS=4\";0;1000\n"
              "3;Start;logical;\"VELT: DEVICE=1; ADDRESS=5\";0;1\n"
              "4;Free;analog;\"VELT: DEVICE=1; ADDRESS=9\";0;100\n"
              "5;Valve;analog;\"VELT: DEVICE=2; ADDRESS=3\";0;100\n");
    dir.Write("Velt/Veltmark.cfg",
              "<MBUSTCP ThreadOnPort=\"False\" ErrorMngrDisabled=\"False\" GeneralCommandInterval=\"6000\" "
              "AutoRunServer=\"0\" CheckServerInterval=\"60\" RAPEnabled=\"False\" RAPPort=\"6042\" >\r\n"
              "   <device>\r\n      <session DeviceName=\"Pump\" DeviceIPAddress=\"127.0.0.1\" "
              "DeviceAddress=\"1\" RoutingPrefix=\"VELT\" RequestType=\"Pump\" />\r\n   </device>\r\n"
              "   <device>\r\n      <session DeviceName=\"Valve\" DeviceIPAddress=\"127.0.0.1\" "
              "DeviceAddress=\"2\" RoutingPrefix=\"VELT\" RequestType=\"Valve\" />\r\n   </device>\r\n"
              "</MBUSTCP>\r\n");
    dir.Write("Velt/Veltmark.edd",
              "<EDDV2_Kovaltrima>\r\n"
              "  <device name=\"Pump\">\r\n    <commands>\r\n"
              "      <command name=\"Setpoint\" type=\"Word\" tsaddress=\"3\">\r\n"
              "        <action name=\"w\" address=\"1\" function=\"6\" size=\"1\" expression=\"\"/>\r\n"
              "      </command>\r\n"
              "      <command name=\"Flow\" type=\"LongInt\" tsaddress=\"4\">\r\n"
              "        <action name=\"w\" address=\"2\" function=\"16\" size=\"2\" expression=\"%VALUE%*10\"/>\r\n"
              "      </command>\r\n"
              "      <command name=\"Start\" type=\"Word\" tsaddress=\"5\">\r\n"
              "        <action name=\"on\" address=\"0\" function=\"5\" size=\"1\"/>\r\n"
              "      </command>\r\n"
              "    </commands>\r\n  </device>\r\n"
              "  <device name=\"Valve\">\r\n    <commands>\r\n"
              "      <command name=\"Valve\" type=\"Word\" tsaddress=\"3\">\r\n"
              "        <action name=\"w\" address=\"7\" function=\"6\" size=\"1\" expression=\"%VALUE%*100\"/>\r\n"
              "      </command>\r\n"
              "    </commands>\r\n  </device>\r\n"
              "</EDDV2_Kovaltrima>\r\n");
    HostProcess::THostProcess host(dir.Root);
    ASSERT_TRUE(host.WaitForLine("journal KOVHOST 0 модуль Velt запущен")) << host.Seen();
    const struct {
        const char* Line;
        const char* Answer;
    } rows[] = {
        {"write Velt Setpoint 33.5", "handed Velt Setpoint 34"},  // one register, halves to even
        {"write Velt Setpoint 32.5", "handed Velt Setpoint 32"},
        {"write Velt Setpoint 40.2", "handed Velt Setpoint 40"},
        {"write Velt Flow 1.25", "handed Velt Flow 12"},  // through the action's formula, two registers
        {"write Velt Start 0.2", "handed Velt Start 1"},  // a coil
        {"write Velt Start 0", "handed Velt Start 0"},
        {"write Velt Valve 0.5", "handed Velt Valve 50"},  // the other device's entry
        // No command for the address: nothing reaches the device, and the host cannot tell
        // more than the value itself.
        {"write Velt Free 7.5", "handed Velt Free 7.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Line);
        host.Send(row.Line);
        EXPECT_TRUE(host.WaitForNextLine(row.Answer)) << host.Seen();
    }
}

TEST_F(ProtocolTest, AnOverlongLineIsRefusedWithoutEchoingIt)
{
    HostApp::TLineReader reader;
    std::vector<std::string> lines;
    reader.OnLine = [&](const std::string& line) { Host->HandleLine(line); };
    reader.OnLongLine = [&](const std::string& begins) { Host->RefuseLongLine(begins); };
    const std::string huge = "set Speed " + std::string(5 * HostApp::kMaxLineBytes, '1');
    // In pieces, as a pipe delivers it.
    const std::string input = huge + "\nset Speed 2\r\nget Speed";
    for (size_t at = 0; at < input.size(); at += 4096)
        reader.Feed(input.data() + at, std::min<size_t>(4096, input.size() - at));
    reader.Finish();
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0],
              "error set: a line longer than " + std::to_string(HostApp::kMaxLineBytes) + " bytes is refused");
    EXPECT_EQ(Lines[1], "tag Speed 2");
}

// Standard input's reader thread: lines arrive as they are written, the end of the input
// is reported once (with a last line that has no line break), and a reader stopped while
// it waits for input ends at once and reports no end.
TEST(InputThread, DeliversLinesReportsTheEndAndStopsWhileWaiting)
{
    for (const bool closeInput : {true, false}) {
        SCOPED_TRACE(closeInput ? "input ends" : "stopped while waiting");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::string> lines;
        int ends = 0;
        auto thread = std::make_unique<HostApp::TInputThread>(
            fds[0],
            [&](const std::string& line) {
                std::lock_guard guard(lock);
                lines.push_back(line);
                changed.notify_all();
            },
            [](const std::string&) {},
            [&] {
                std::lock_guard guard(lock);
                ++ends;
                changed.notify_all();
            });
        const std::string input = "get A\nset B 1\nget";
        ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        std::unique_lock wait(lock);
        ASSERT_TRUE(changed.wait_for(wait, std::chrono::seconds(10), [&] { return lines.size() == 2; }));
        wait.unlock();
        if (closeInput) {
            close(fds[1]);
            wait.lock();
            ASSERT_TRUE(changed.wait_for(wait, std::chrono::seconds(10), [&] { return ends == 1; }));
            EXPECT_EQ(lines, (std::vector<std::string>{"get A", "set B 1", "get"}));
            wait.unlock();
            thread.reset();
        } else {
            thread->Stop();  // returns although the pipe stays open and silent
            close(fds[1]);
            thread.reset();
            EXPECT_EQ(ends, 0);
            EXPECT_EQ(lines.size(), 2u);
        }
        EXPECT_EQ(ends, closeInput ? 1 : 0);
        close(fds[0]);
    }
}

}  // namespace
