// kovhost as a real child process: a project with the test driver module, spoken to
// through the line protocol.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "testing/DemoCopy.h"
#include "testing/HostProcess.h"
#include "testing/ShmNames.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

void WriteFile(const QString& path, const std::string& text)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
}

const char* kTags =
    "id;name;group;source;type;address\n"
    "1;Level;Tank;tag;analog;DRV:1\n"
    "2;Speed;Pump;tag;analog;DRV:2\n";

// The machine-wide names of this test run; removed when the run ends.
std::string Prefix()
{
    return "kovhosttest_" + std::to_string(QCoreApplication::applicationPid()) + "_";
}

using HostProcess::THostProcess;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        QDir(FDir.path()).mkpath("Drv");
        WriteFile(FDir.filePath("tags.csv"), kTags);
    }
    void WriteProject(const std::string& modules)
    {
        WriteFile(FDir.filePath("project.ini"), "[Project]\nName=Test\n\n[Modules]\n" + modules + "\n");
    }
    std::string Project() const { return FDir.path().toStdString(); }
    static HostProcess::TOptions Options()
    {
        HostProcess::TOptions options;
        options.IpcPrefix = Prefix();
        return options;
    }

    QTemporaryDir FDir;
};

TEST_F(HostTest, DriverValueBlocksJournalAndWritesTravelThroughTheLineProtocol)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    THostProcess host(Project(), Options());

    // The driver's worker sends a block on run; entries carry the tag's external id.
    EXPECT_TRUE(host.WaitForNextLine("value Drv Speed 12.5")) << host.Seen();
    EXPECT_TRUE(host.WaitForNextLine("journal TESTDRV 7 запущен из " + FDir.path().toStdString() + "/Drv/"))
        << host.Seen();

    EXPECT_TRUE(host.WaitForNextLine("command 1 Главная")) << host.Seen();
    EXPECT_EQ(host.Seen().find("command 1 Главная"), host.Seen().rfind("command 1 Главная"))
        << "a block without its size was taken";

    host.Send("write Drv Level 3");
    EXPECT_TRUE(host.WaitForNextLine("value Drv Level 6")) << host.Seen();
    host.Send("get Level");
    EXPECT_TRUE(host.WaitForNextLine("tag Level 6")) << host.Seen();

    host.Send("set Speed 7,25");
    host.Send("get Speed");
    EXPECT_TRUE(host.WaitForNextLine("tag Speed 7.25")) << host.Seen();

    host.Send("write Nobody Level 1");
    EXPECT_TRUE(host.WaitForNextLine("error write: no module Nobody")) << host.Seen();
    host.Send("get Missing");
    EXPECT_TRUE(host.WaitForNextLine("error get: no tag Missing")) << host.Seen();

    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.Process().exitCode(), 0);
}

TEST_F(HostTest, ExtensionLibraryIsInitialisedAndItsServicesListed)
{
    WriteProject("Ext=extension;TestExtension.Ext;");
    THostProcess host(Project(), Options());
    EXPECT_TRUE(host.WaitForNextLine("service Ext 0 Первый сервис")) << host.Seen();
    EXPECT_TRUE(host.WaitForNextLine("service Ext 1 Второй сервис")) << host.Seen();
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitCode(), 0);
}

// The scheme library in run mode: it initialises over the project (its colour and state
// tables come from DATA\, here absent) and lists its two services.
TEST_F(HostTest, SchemeLibraryListsItsTwoServices)
{
    WriteProject("Skarnel=extension;Skarnel.Ext;");
    THostProcess host(Project(), Options());
    EXPECT_TRUE(host.WaitForNextLine("service Skarnel 0 Показ свободных мнемосхем Tervandis")) << host.Seen();
    EXPECT_TRUE(host.WaitForNextLine("service Skarnel 1 Копирование экрана во внешний файл.")) << host.Seen();
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitCode(), 0);
    EXPECT_EQ(host.Process().readAllStandardError().toStdString().find("failed"), std::string::npos);
}

// The run line calls EXTRunService with the service's GUID; without a display the scheme
// window answers cancelled and shows nothing.
TEST_F(HostTest, RunLineCallsTheServicesOfExtensionLibraries)
{
    WriteProject("Skarnel=extension;Skarnel.Ext;\nExt=extension;TestExtension.Ext;");
    THostProcess host(Project(), Options());
    ASSERT_TRUE(host.WaitForNextLine("service Skarnel 1 Копирование экрана во внешний файл.")) << host.Seen();
    host.Send("run Skarnel 0 [Common]\\nName=Main");
    EXPECT_TRUE(host.WaitForNextLine("ran Skarnel 0 -5")) << host.Seen();
    const std::string copy = FDir.filePath("screen.bmp").toStdString();
    host.Send("run Skarnel 1 [common]\\nFile Name=" + copy + "\\nGetFileNameDlg=0");
    EXPECT_TRUE(host.WaitForNextLine("ran Skarnel 1 0")) << host.Seen();
    EXPECT_TRUE(std::filesystem::exists(copy));
    host.Send("run Skarnel 7");
    EXPECT_TRUE(host.WaitForNextLine("error run: module Skarnel has no service 7")) << host.Seen();
    host.Send("run Ext 0");
    EXPECT_TRUE(host.WaitForNextLine("error run: module Ext runs no services")) << host.Seen();
    host.Send("run Nobody 0");
    EXPECT_TRUE(host.WaitForNextLine("error run: no module Nobody")) << host.Seen();
    host.Send("run Skarnel first");
    EXPECT_TRUE(host.WaitForNextLine("error run: not a service number: \"first\"")) << host.Seen();
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitCode(), 0);
}

TEST_F(HostTest, SigtermStopsTheModulesAndExitsCleanly)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    THostProcess host(Project(), Options());
    ASSERT_TRUE(host.WaitForNextLine("value Drv Speed 12.5")) << host.Seen();
    host.Process().terminate();
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.Process().exitCode(), 0);
}

TEST_F(HostTest, StartFailuresNameWhatIsWrongAndStartNothing)
{
    struct TCase {
        const char* Name;
        std::string Modules;
        std::string Tags;
        std::string ExpectedInError;
    };
    const TCase cases[] = {
        // A library that lacks the driver exports (the core library itself).
        {"missing export", "Drv=driver;libkovcore.so;Drv", kTags, "missing export DLMGetDeviceInfo"},
        {"missing library", "Drv=driver;NoSuch.dlm;Drv", kTags, "NoSuch.dlm"},
        {"duplicate tag id", "", "id;name\n1;A\n1;B\n", "tags.csv:3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteProject(c.Modules);
        WriteFile(FDir.filePath("tags.csv"), c.Tags);
        THostProcess host(Project(), Options());
        ASSERT_TRUE(host.Process().waitForFinished(10000));
        EXPECT_EQ(host.Process().exitCode(), 1);
        const std::string err = host.Process().readAllStandardError().toStdString();
        EXPECT_NE(err.find(c.ExpectedInError), std::string::npos) << err;
        const std::string out = host.Process().readAllStandardOutput().toStdString();
        EXPECT_EQ(out.find("value "), std::string::npos) << out;
    }
}

// The archive through the history line: values set are given back in time order, after
// each tag's starting value, also by the next run of the host on the same folder.
TEST_F(HostTest, HistoryGivesBackWhatWasSetAlsoAfterARestart)
{
    WriteProject("");
    const std::regex point(R"(point Level (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)\.\d{3} (\S+))");
    // The second and the value of each point of Level the host gave.
    auto points = [&](const THostProcess& host) {
        std::vector<std::pair<std::string, std::string>> found;
        for (const std::string& line : host.Lines()) {
            std::smatch m;
            if (std::regex_match(line, m, point))
                found.emplace_back(m[1], m[2]);
        }
        return found;
    };
    std::string day;
    {
        THostProcess host(Project(), Options());
        ASSERT_TRUE(host.Running());
        host.Send("set Level 1");
        host.Send("set Level 2,5");
        host.Send("set Speed 5");
        host.Send("set Level 2,5");  // no change, nothing recorded
        host.Send("history Level -60 -0");
        ASSERT_TRUE(host.WaitForLine("end Level 3")) << host.Seen();
        const auto first = points(host);
        ASSERT_EQ(first.size(), 3u);
        EXPECT_EQ(first[0].second, "0") << host.Seen();
        EXPECT_EQ(first[1].second, "1") << host.Seen();
        EXPECT_EQ(first[2].second, "2.5") << host.Seen();
        day = first[2].first.substr(0, 10);
        host.Send("history Nobody -60 -0");
        EXPECT_TRUE(host.WaitForLine("error history: no tag Nobody")) << host.Seen();
        host.Send("history Level yesterday -0");
        EXPECT_TRUE(host.WaitForLine("error history: not a time: \"yesterday\"")) << host.Seen();
        host.Send("history Level -60 2024-02-30T00:00:00");
        EXPECT_TRUE(host.WaitForLine("error history: not a time: \"2024-02-30T00:00:00\"")) << host.Seen();
        // A range whose FROM comes after its TO is a request in error, not an empty history.
        host.Send("history Level 2024-03-02T00:00:00 2024-03-01T23:59:59");
        EXPECT_TRUE(host.WaitForLine("error history: FROM \"2024-03-02T00:00:00\" is after TO \"2024-03-01T23:59:59\""))
            << host.Seen();
        host.Send("history Level -0 -1");
        EXPECT_TRUE(host.WaitForLine("error history: FROM \"-0\" is after TO \"-1\"")) << host.Seen();
        host.Send("quit");
        ASSERT_TRUE(host.Process().waitForFinished(10000));
    }
    THostProcess host(Project(), Options());
    ASSERT_TRUE(host.Running());
    // The first run's three points and this run's starting value.
    host.Send("history Level -3600 -0");
    ASSERT_TRUE(host.WaitForLine("end Level 4")) << host.Seen();
    const auto all = points(host);
    ASSERT_EQ(all.size(), 4u);
    // The second named by TO is taken in whole.
    const std::string second = all[1].first;
    const size_t inSecond =
        size_t(std::count_if(all.begin(), all.end(), [&](const auto& p) { return p.first == second; }));
    const size_t mark = host.Lines().size();
    host.Send("history Level " + second + " " + second);
    ASSERT_TRUE(host.WaitForLine("end Level " + std::to_string(inSecond), mark)) << host.Seen();
    host.Send("history Speed -3600 -0");
    ASSERT_TRUE(host.WaitForLine("end Speed 3")) << host.Seen();
    EXPECT_NE(host.Seen().find("point Speed " + day), std::string::npos) << host.Seen();
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
}

// A host killed while it records loses at most the batch under way: what a history line
// had seen committed is there at the next start, and the file opens as it is.
TEST_F(HostTest, AKilledHostKeepsEveryCommittedValue)
{
    WriteProject("");
    constexpr int kCommitted = 300;
    // The values of a tag's points, in order.
    auto values = [](const THostProcess& host, const std::string& tag, size_t to) {
        std::vector<std::string> found;
        for (size_t i = 0; i < std::min(to, host.Lines().size()); ++i)
            if (host.Lines()[i].rfind("point " + tag + " ", 0) == 0)
                found.push_back(host.Lines()[i].substr(host.Lines()[i].rfind(' ') + 1));
        return found;
    };
    {
        THostProcess host(Project(), Options());
        ASSERT_TRUE(host.Running());
        for (int i = 1; i <= kCommitted; ++i)
            host.Send("set Level " + std::to_string(i));
        host.Send("history Level -600 -0");
        ASSERT_TRUE(host.WaitForLine("end Level " + std::to_string(kCommitted + 1))) << host.Seen();
        for (int i = 1; i <= 200; ++i)
            host.Send("set Speed " + std::to_string(i));
        host.Process().kill();
        ASSERT_TRUE(host.Process().waitForFinished(10000));
    }
    THostProcess host(Project(), Options());
    ASSERT_TRUE(host.Running());
    // The starting value, the values set, and this run's starting value.
    host.Send("history Level -600 -0");
    const int endLevel = host.Find([](const std::string& l) { return l.rfind("end Level ", 0) == 0; });
    ASSERT_GE(endLevel, 0) << host.Seen();
    std::vector<std::string> expected = {"0"};
    for (int i = 1; i <= kCommitted; ++i)
        expected.push_back(std::to_string(i));
    expected.push_back("0");
    EXPECT_EQ(values(host, "Level", size_t(endLevel)), expected);
    // Of the values set just before the kill, those kept are the first ones, whole.
    host.Send("history Speed -600 -0");
    const int end = host.Find([](const std::string& l) { return l.rfind("end Speed ", 0) == 0; });
    ASSERT_GE(end, 0) << host.Seen();
    const std::vector<std::string> speed = values(host, "Speed", size_t(end));
    ASSERT_GE(speed.size(), 2u) << host.Seen();
    EXPECT_EQ(speed.front(), "0");
    EXPECT_EQ(speed.back(), "0");
    for (size_t i = 1; i + 1 < speed.size(); ++i)
        EXPECT_EQ(speed[i], std::to_string(i));
    EXPECT_EQ(host.Lines()[size_t(end)], "end Speed " + std::to_string(speed.size()));
    EXPECT_EQ(host.Seen().find("journal ARCHIVE"), std::string::npos) << host.Seen();
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
}

// A file at the archive's place that is not a database is set aside as it was, and the
// host records into a new file.
TEST_F(HostTest, AnArchiveThatIsNotADatabaseIsSetAsideAndTheHostRecords)
{
    WriteProject("");
    QDir(FDir.path()).mkpath("Data");
    const std::string file = FDir.filePath("Data/archive.sqlite").toStdString();
    const std::string garbage(4096, '\x5A');
    WriteFile(QString::fromStdString(file), garbage);
    THostProcess host(Project(), Options());
    ASSERT_TRUE(host.Running());
    const std::string setAside = "journal ARCHIVE -7 archive " + file + ": the file is not a database; set aside as ";
    const int line = host.Find([&](const std::string& l) { return l.rfind(setAside, 0) == 0; });
    ASSERT_GE(line, 0) << host.Seen();
    const std::string rest = host.Lines()[size_t(line)].substr(setAside.size());
    const std::string aside = rest.substr(0, rest.find(", recording goes on in a new file"));
    host.Send("set Level 7");
    host.Send("history Level -60 -0");
    EXPECT_TRUE(host.WaitForLine("end Level 2")) << host.Seen();
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    std::ifstream in(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

// The end of standard input ends a headless run as "quit" does: the modules stop and the
// host exits with 0.
TEST_F(HostTest, EndOfStandardInputEndsTheRunLikeQuit)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    THostProcess host(Project(), Options());
    ASSERT_TRUE(host.WaitForNextLine("value Drv Speed 12.5")) << host.Seen();
    host.Process().closeWriteChannel();
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.Process().exitCode(), 0);
}

// A program a module started (as a driver starts its device server) may take a moment to
// end after the module stopped: the host waits for it, so nothing of the run outlives it.
TEST_F(HostTest, HostExitsOnlyAfterTheProgramsItsModulesStartedHaveEnded)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    WriteFile(FDir.filePath("Drv/child"), "");
    THostProcess host(Project(), Options());
    const int at = host.Find([](const std::string& line) { return line.rfind("journal TESTDRV 8 child ", 0) == 0; });
    ASSERT_GE(at, 0) << host.Seen();
    const std::string pid =
        host.Lines()[static_cast<size_t>(at)].substr(std::string("journal TESTDRV 8 child ").size());
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    EXPECT_EQ(host.Process().exitCode(), 0);
    // Gone, or ended and not yet reaped by its new parent.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        const std::string state = line.substr(line.rfind(')') + 2, 1);
        EXPECT_EQ(state, "Z") << "the helper " << pid << " still runs after the host exited";
    }
}

// A program that ignores the request to end is ended with the host all the same.
TEST_F(HostTest, AChildThatIgnoresSigtermIsKilledWhenTheHostEnds)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    WriteFile(FDir.filePath("Drv/orphan"), "");
    THostProcess host(Project(), Options());
    const int at = host.Find([](const std::string& line) { return line.rfind("journal TESTDRV 9 orphan ", 0) == 0; });
    ASSERT_GE(at, 0) << host.Seen();
    const std::string pid =
        host.Lines()[static_cast<size_t>(at)].substr(std::string("journal TESTDRV 9 orphan ").size());
    host.Send("quit");
    ASSERT_TRUE(host.Process().waitForFinished(20000));
    EXPECT_EQ(host.Process().exitCode(), 0);
    const std::string err = host.Process().readAllStandardError().toStdString();
    EXPECT_NE(err.find("child process " + pid + " ignored SIGTERM: killing it"), std::string::npos) << err;
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        const std::string state = line.substr(line.rfind(')') + 2, 1);
        EXPECT_EQ(state, "Z") << "the orphan " << pid << " still runs after the host exited";
    }
}

// The machine-wide names (the kernel block, the drivers' blocks) belong to one host: a
// second one under the same names refuses to start and says why; the first runs on.
TEST_F(HostTest, ASecondHostUnderTheSameNamesRefusesToStart)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    THostProcess first(Project(), Options());
    ASSERT_TRUE(first.WaitForNextLine("value Drv Speed 12.5")) << first.Seen();

    QTemporaryDir otherDir;
    QDir(otherDir.path()).mkpath("Drv");
    WriteFile(otherDir.filePath("tags.csv"), kTags);
    WriteFile(otherDir.filePath("project.ini"), "[Project]\nName=Other\n\n[Modules]\nDrv=driver;TestDriver.dlm;Drv\n");
    THostProcess second(otherDir.path().toStdString(), Options());
    ASSERT_TRUE(second.Process().waitForFinished(10000));
    EXPECT_EQ(second.Process().exitCode(), 1);
    const std::string err = second.Process().readAllStandardError().toStdString();
    EXPECT_NE(err.find("another host runs on this machine: the kernel block \"Kovaltrima Kernel\" is in use"),
              std::string::npos)
        << err;
    EXPECT_EQ(second.Process().readAllStandardOutput().toStdString().find("value "), std::string::npos);

    first.Send("get Speed");
    EXPECT_TRUE(first.WaitForNextLine("tag Speed 12.5")) << first.Seen();
}

// SIGTERM while the tags file loads ends the load at once, as a stop does: the host says
// so and ends with 0, and the project never runs.
TEST_F(HostTest, SigtermWhileTheTagsLoadEndsTheLoad)
{
    WriteProject("");
    {
        // The most lines a tags file holds: a load that takes a while.
        std::ofstream tags(FDir.filePath("tags.csv").toStdString(), std::ios::binary);
        tags << "id;name\n";
        for (int id = 1; id < 1000000; ++id)
            tags << id << ";T" << id << "\n";
    }
    THostProcess host(Project(), Options());
    ASSERT_TRUE(host.Running());
    const pid_t pid = pid_t(host.Process().processId());
    // The host takes SIGTERM as a stop once its handler is in place, before the load.
    auto catchesSigterm = [pid] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
        return false;
    };
    while (!catchesSigterm())
        ASSERT_EQ(host.Process().state(), QProcess::Running) << host.Process().readAllStandardError().toStdString();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(host.Process().waitForFinished(30000));
    EXPECT_EQ(host.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.Process().exitCode(), 0);
    EXPECT_EQ(host.Process().readAllStandardError().toStdString(), "kovhost: stopped while loading the project\n");
}

// A headless run of the demo, and a render of its scheme, say nothing on standard error
// that concerns no user: none of the notes of Qt's platform layer (no XDG_RUNTIME_DIR, the
// offscreen platform's size hints), from the host, its device server or the render tool.
TEST(HostQuiet, AHeadlessRunAndARenderPrintOnlyWhatConcernsTheirUser)
{
    DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    {
        HostProcess::TOptions options;
        options.IpcPrefix = Prefix() + "quiet_";
        options.Environment = {{"XDG_RUNTIME_DIR", ""}};
        THostProcess host(demo.Root, options);
        // The device server is up (its link state, whichever, comes from it): it made its
        // own application and windows.
        ASSERT_GE(host.Find([](const std::string& l) { return l.rfind("value Veltmark VeltLinkLost ", 0) == 0; }), 0)
            << host.Seen();
        host.Quit(15000);
        EXPECT_EQ(host.Process().exitCode(), 0);
        EXPECT_EQ(host.Process().readAllStandardError().toStdString(), "");
    }
    QProcess render;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.insert("KOV_IPC_PREFIX", QString::fromStdString(Prefix() + "quietrender_"));
    render.setProcessEnvironment(env);
    render.start(QString::fromStdString(TestPaths::Bin("/kovhost")),
                 {"render", "--project", QString::fromStdString(demo.Root), "Demo",
                  QString::fromStdString(demo.Path("demo.png"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0);
    EXPECT_EQ(render.readAllStandardError().toStdString(), "");
}

// A display that cannot be reached is said in one line that names it and what to do; the
// host ends there, before anything of the project is made.
TEST_F(HostTest, AnUnreachableDisplayIsNamedWithWhatToDoAndLeavesNothing)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    // A display number that no X server here serves.
    int number = 197;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    const std::string display = ":" + std::to_string(number);
    const std::string prefix = Prefix() + "display_";
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display));
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("KOV_IPC_PREFIX", QString::fromStdString(prefix));
    host.setProcessEnvironment(env);
    host.start(QString::fromStdString(TestPaths::Bin("/kovhost")),
               {"run", "--project", QString::fromStdString(Project()), "--modules",
                QString::fromStdString(TestPaths::BinDir()), "--for", "4"});
    ASSERT_TRUE(host.waitForFinished(10000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 1);
    const std::string err = host.readAllStandardError().toStdString();
    EXPECT_EQ(err, "kovhost: cannot connect to the X display \"" + display +
                       "\" (DISPLAY): unset DISPLAY, or run with --headless\n");
    EXPECT_EQ(host.readAllStandardOutput().toStdString(), "");
    // Nothing under its machine-wide names: it ended before any block or module was made.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
        EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
}

bool NamesWithPrefix(const std::string& prefix)
{
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            return true;
    return false;
}

// An X display that takes the connection and never finishes the set-up: a loopback
// port 6000 + N, so that DISPLAY "127.0.0.1:N" names it. Optionally it accepts and writes
// the start of a set-up reply, then nothing more.
class THangingDisplay {
public:
    explicit THangingDisplay(bool partialReply) : FPartial(partialReply)
    {
        for (int number = 150; number < 1000 && FSocket < 0; ++number) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(6000 + number));
            if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 8) == 0) {
                FSocket = fd;
                Display = "127.0.0.1:" + std::to_string(number);
            } else {
                close(fd);
            }
        }
    }
    ~THangingDisplay()
    {
        if (FPeer >= 0)
            close(FPeer);
        if (FSocket >= 0)
            close(FSocket);
    }
    THangingDisplay(const THangingDisplay&) = delete;
    THangingDisplay& operator=(const THangingDisplay&) = delete;

    // Waits (at most timeoutMs) for the client; takes it, and with a partial reply answers
    // the first 8 bytes of a successful set-up (protocol 11.0, more to follow).
    bool Connected(int timeoutMs)
    {
        pollfd p{FSocket, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return false;
        FPeer = accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (FPeer >= 0 && FPartial) {
            const unsigned char head[8] = {1, 0, 11, 0, 0, 0, 0x40, 0};
            [[maybe_unused]] const ssize_t n = send(FPeer, head, sizeof head, MSG_NOSIGNAL);
        }
        return FPeer >= 0;
    }
    // True once the client has closed the connection (within timeoutMs).
    bool ClientGone(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[256];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{FPeer, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
                return false;
            const ssize_t n = recv(FPeer, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
        }
    }

    std::string Display;

private:
    bool FPartial;
    int FSocket = -1;
    int FPeer = -1;
};

// The display check has a bound: a display that never finishes the set-up is said as an
// unreachable one is, a few seconds later; and SIGTERM ends the wait at once. Either way
// the attempt's own connection is closed.
TEST_F(HostTest, ADisplayThatNeverFinishesItsSetUpIsGivenUpInTimeAndASignalEndsTheWait)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    const struct {
        const char* Name;
        bool Partial;
        bool Terminate;
    } rows[] = {
        {"silent", false, false},
        {"a partial reply", true, false},
        {"SIGTERM meanwhile", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        THangingDisplay display(row.Partial);
        ASSERT_FALSE(display.Display.empty());
        const std::string prefix = Prefix() + "hangdisplay_";
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(display.Display));
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.remove("XAUTHORITY");
        env.insert("KOV_IPC_PREFIX", QString::fromStdString(prefix));
        host.setProcessEnvironment(env);
        const auto start = std::chrono::steady_clock::now();
        host.start(QString::fromStdString(TestPaths::Bin("/kovhost")),
                   {"run", "--project", QString::fromStdString(Project()), "--modules",
                    QString::fromStdString(TestPaths::BinDir()), "--for", "3"});
        ASSERT_TRUE(display.Connected(10000));
        if (row.Terminate) {
            const auto asked = std::chrono::steady_clock::now();
            ASSERT_EQ(::kill(static_cast<pid_t>(host.processId()), SIGTERM), 0);
            ASSERT_TRUE(host.waitForFinished(10000));
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
            EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(host.exitCode(), 0);
            EXPECT_EQ(host.readAllStandardError().toStdString(), "kovhost: stopped while checking the X display\n");
        } else {
            ASSERT_TRUE(host.waitForFinished(15000));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(host.exitCode(), 1);
            EXPECT_EQ(host.readAllStandardError().toStdString(),
                      "kovhost: cannot connect to the X display \"" + display.Display +
                          "\" (DISPLAY): unset DISPLAY, or run with --headless\n");
        }
        EXPECT_EQ(host.readAllStandardOutput().toStdString(), "");
        EXPECT_TRUE(display.ClientGone(3000)) << "the attempt outlived the host";
        EXPECT_FALSE(NamesWithPrefix(prefix));
    }
}

// Every file under folder with its size and modification time, to see that a run wrote
// nothing there.
std::map<std::string, std::pair<uintmax_t, long long>> FolderState(const std::string& folder)
{
    std::map<std::string, std::pair<uintmax_t, long long>> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (lstat(entry.path().c_str(), &st) == 0)
            state[entry.path().string()] = {static_cast<uintmax_t>(st.st_size),
                                            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return state;
}

// kovhost run on project under its own machine-wide names, to its end (at most 10 s).
struct TRunResult {
    bool Finished = false;
    int ExitCode = -1;
    std::string Out, Err;
};
TRunResult RunHost(const std::string& project, const std::string& prefix, const QStringList& more = {})
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KOV_IPC_PREFIX", QString::fromStdString(prefix));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(QString::fromStdString(TestPaths::Bin("/kovhost")),
               QStringList{"run", "--headless", "--project", QString::fromStdString(project), "--modules",
                           QString::fromStdString(TestPaths::BinDir())} +
                   more);
    TRunResult result;
    result.Finished = host.waitForFinished(10000);
    if (!result.Finished) {
        host.kill();
        host.waitForFinished(5000);
    }
    result.ExitCode = host.exitCode();
    result.Out = host.readAllStandardOutput().toStdString();
    result.Err = host.readAllStandardError().toStdString();
    return result;
}

// A second host on a project folder that a running host uses, under names of its own,
// would record its own run into the first one's archive: it is refused at once, names
// the folder and the running host, and writes nothing. A host that was killed keeps
// nobody out.
TEST_F(HostTest, ASecondHostOnAFolderInUseIsRefusedAndAKilledHostKeepsNobodyOut)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    HostProcess::TOptions firstOptions = Options();
    firstOptions.IpcPrefix = Prefix() + "lockfirst_";
    auto first = std::make_unique<THostProcess>(Project(), firstOptions);
    ASSERT_TRUE(first->WaitForNextLine("value Drv Speed 12.5")) << first->Seen();
    const pid_t firstPid = static_cast<pid_t>(first->Process().processId());

    // The first host holds still meanwhile, so that whatever changes is the second's.
    ASSERT_EQ(::kill(firstPid, SIGSTOP), 0);
    const auto before = FolderState(Project());
    const std::string secondPrefix = Prefix() + "locksecond_";
    const TRunResult second = RunHost(Project(), secondPrefix, {"--for", "5"});
    const auto after = FolderState(Project());
    ASSERT_EQ(::kill(firstPid, SIGCONT), 0);
    ASSERT_TRUE(second.Finished);
    EXPECT_EQ(second.ExitCode, 1);
    EXPECT_EQ(second.Err, "kovhost: the project folder " + Project() + " is in use by another host (process " +
                              std::to_string(firstPid) + "); stop that host first\n");
    EXPECT_EQ(second.Out, "");
    EXPECT_TRUE(before == after) << "the refused host changed the project folder";
    EXPECT_FALSE(NamesWithPrefix(secondPrefix));
    first->Send("get Speed");
    EXPECT_TRUE(first->WaitForNextLine("tag Speed 12.5")) << first->Seen();

    ASSERT_EQ(::kill(firstPid, SIGKILL), 0);
    ASSERT_TRUE(first->Process().waitForFinished(5000));
    first.reset();
    HostProcess::TOptions againOptions = Options();
    againOptions.IpcPrefix = Prefix() + "lockagain_";
    THostProcess again(Project(), againOptions);
    EXPECT_TRUE(again.WaitForNextLine("value Drv Speed 12.5")) << again.Seen();
}

// The lock file is never written through: a symbolic link, a hard link to a file
// elsewhere, or something else at its name refuses the start and leaves the file it
// leads to as it was.
TEST_F(HostTest, ALockFileThatIsNotAPlainFileOfItsOwnRefusesTheStartAndIsNotWrittenThrough)
{
    WriteProject("Drv=driver;TestDriver.dlm;Drv");
    QTemporaryDir elsewhere;
    const std::string victim = elsewhere.filePath("victim").toStdString();
    const std::string lockPath = Project() + "/.kovhost.lock";
    const struct {
        const char* Name;
        std::function<void()> Plant;
        std::string Reason;
    } rows[] = {
        {"symbolic link", [&] { std::filesystem::create_symlink(victim, lockPath); },
         "its lock file .kovhost.lock is a symbolic link; remove it"},
        {"hard link", [&] { std::filesystem::create_hard_link(victim, lockPath); },
         "its lock file .kovhost.lock has more than one link; remove it"},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(lockPath.c_str(), 0644), 0); },
         "its lock file .kovhost.lock is not a regular file; remove it"},
        {"folder", [&] { std::filesystem::create_directory(lockPath); },
         "cannot open its lock file .kovhost.lock: Is a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        WriteFile(QString::fromStdString(victim), "kept as it was\n");
        std::filesystem::remove(lockPath);
        row.Plant();
        const std::string prefix = Prefix() + "lockplant_";
        const TRunResult run = RunHost(Project(), prefix, {"--for", "5"});
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "kovhost: cannot lock the project folder " + Project() + ": " + row.Reason + "\n");
        std::ifstream in(victim);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "kept as it was\n");
        EXPECT_FALSE(NamesWithPrefix(prefix));
        std::filesystem::remove(lockPath);
    }
}

TEST(HostCommandLine, NamesABadOptionAndTheProjectItRunsWithoutOne)
{
    // Without --project the host runs the demo beside the program: a copy of the program
    // with a copy of the demo, so that the run writes nothing into the source tree.
    TempDir::TTempDir bin;
    std::filesystem::copy_file(TestPaths::Bin("/kovhost"), bin.Path("kovhost"));
    std::filesystem::permissions(bin.Path("kovhost"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    DemoCopy::Copy(TestPaths::Source("/demo"), bin.Path("demo"));
    const std::string demo = std::filesystem::canonical(bin.Path("demo")).string();

    struct TCase {
        const char* Name;
        QStringList Arguments;
        int ExitCode;
        std::string ExpectedInError;
        std::string ExpectedInOutput;
    };
    const TCase cases[] = {
        {"unknown option", {"run", "--projekt", "x"}, 2, "unknown option \"--projekt\"", ""},
        {"unknown command", {"start"}, 2, "unknown command \"start\"", ""},
        {"option without its value", {"run", "--for"}, 2, "--for needs a number of seconds", ""},
        {"unknown render option", {"render", "Demo", "x.png", "--bogus"}, 2, "unknown option \"--bogus\"", ""},
        {"render without its picture", {"render", "Demo"}, 2, "render needs FORM and OUT.png", ""},
        {"help", {"--help"}, 0, "", "usage: kovhost run"},
        {"help of a command", {"render", "--help"}, 0, "", "usage: kovhost run"},
        // The demo, said so. The modules folder is wrong on purpose, so that nothing starts.
        {"no project",
         {"run", "--headless", "--modules", "/nonexistent"},
         1,
         "no --project given: running the demo project " + demo,
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_LIBRARY_PATH",
                   QString::fromStdString(TestPaths::BinDir()));  // the copy finds the libraries it was built with
        host.setProcessEnvironment(env);
        host.setWorkingDirectory(QDir::tempPath());
        host.start(QString::fromStdString(bin.Path("kovhost")), c.Arguments);
        ASSERT_TRUE(host.waitForFinished(10000));
        EXPECT_EQ(host.exitCode(), c.ExitCode);
        const std::string err = host.readAllStandardError().toStdString();
        const std::string out = host.readAllStandardOutput().toStdString();
        if (c.ExpectedInError.empty())
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.ExpectedInError), std::string::npos) << err;
        if (c.ExpectedInOutput.empty())
            EXPECT_EQ(out.find("usage:"), std::string::npos) << out;
        else
            EXPECT_NE(out.find(c.ExpectedInOutput), std::string::npos) << out;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    ShmNames::RemoveWithPrefix(Prefix());
    return rc;
}
