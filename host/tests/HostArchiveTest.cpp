// The archive of a real kovhost child: what it records of a driver's tags over two starts,
// and its file when it cannot be written: a disk that takes no more (a file-size limit on
// the child, with SIGXFSZ at its default) from the start or while it runs, and a file the
// host's user may only read.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QCoreApplication>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/DemoCopy.h"
#include "testing/HostProcess.h"
#include "testing/LoopbackPort.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

using HostProcess::THostProcess;

// Names of each host's own, under the test run's prefix (HostTest.cpp's main removes what
// is left under it): a block that one user's host left is not another user's to open.
HostProcess::TOptions Options()
{
    static int hosts = 0;
    HostProcess::TOptions options;
    options.IpcPrefix = "kovhosttest_" + std::to_string(QCoreApplication::applicationPid()) + "_archive" +
                        std::to_string(++hosts) + "_";
    return options;
}

std::string Tags(int count)
{
    std::string tags = "id;name\n1;Level\n2;Speed\n";
    for (int i = 3; i <= count; ++i)
        tags += std::to_string(i) + ";Filler_tag_with_a_long_name_" + std::to_string(i) + "\n";
    return tags;
}

bool StartsWith(const std::string& line, const std::string& start)
{
    return line.rfind(start, 0) == 0;
}

// Every text in place of another in a file of the project.
void Replace(const TempDir::TTempDir& dir, const std::string& relative, const std::string& from, const std::string& to)
{
    std::string text = dir.Read(relative);
    ASSERT_NE(text.find(from), std::string::npos) << relative;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    dir.Write(relative, text);
}

// The points of a tag's history line by line, and the count its end line gives.
std::vector<std::string> History(THostProcess& host, const std::string& tag, int* count)
{
    const size_t mark = host.Lines().size();
    host.Send("history " + tag + " -600 -0");
    const int end = host.Find([&](const std::string& l) { return StartsWith(l, "end " + tag + " "); }, mark);
    std::vector<std::string> values;
    *count = end < 0 ? -1 : std::stoi(host.Lines()[size_t(end)].substr(5 + tag.size()));
    for (size_t i = mark; end >= 0 && i < size_t(end); ++i)
        if (StartsWith(host.Lines()[i], "point " + tag + " "))
            values.push_back(host.Lines()[i].substr(host.Lines()[i].rfind(' ') + 1));
    return values;
}

// The demo with its device driver: Veltmark reads the demo's own agent, so that
// VeltSetpoint holds Setpoint's 60 once the driver delivers. Over two starts the archive
// holds only what the plant had: no tags.csv 0 for the driver's tag at either start, while
// Setpoint, which no driver feeds, has its starting value from each start.
TEST(HostArchive, ADriversTagHasNoPlaceholderInTheArchive)
{
    DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    // The agent's port, and the driver's device on it, the test's own.
    const int port = LoopbackPort::Free();
    ASSERT_GT(port, 0);
    Replace(demo, "Agent/Pelistor.ini", "Port=1502", "Port=" + std::to_string(port));
    Replace(demo, "Driver/Veltmark.cfg", "IPPort=\"1502\"", "IPPort=\"" + std::to_string(port) + "\"");
    demo.Write("Driver/Veltmark.ini", "[server]\r\ndelay_on_start=0\r\n");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        THostProcess host(demo.Root, Options());
        ASSERT_TRUE(host.Running());
        ASSERT_GE(host.Find([](const std::string& l) { return l == "value Veltmark VeltSetpoint 60"; }, 0, 60000), 0)
            << host.Seen();
        int count = 0;
        const std::vector<std::string> fed = History(host, "VeltSetpoint", &count);
        EXPECT_EQ(count, start) << host.Seen();
        EXPECT_EQ(fed, std::vector<std::string>(size_t(start), "60")) << host.Seen();
        const std::vector<std::string> own = History(host, "Setpoint", &count);
        EXPECT_EQ(count, start) << host.Seen();
        EXPECT_EQ(own, std::vector<std::string>(size_t(start), "60")) << host.Seen();
        host.Quit(10000);
        EXPECT_EQ(host.Process().exitCode(), 0);
    }
}

// The limit under which the child writes no file past kLimit bytes. SIGXFSZ is put back to
// its default, so that only the host's own handling keeps it alive. Above the kernel
// block's 66 KB, which the host makes at its start.
constexpr rlim_t kLimit = 96 * 1024;

void LimitFileSize()
{
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{kLimit, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Run as root, the host still meets the file modes as any other user does: it starts
// without the capabilities that pass them by (dropped from the bounding and inheritable
// sets too, so that the exec gives them not back). It stays root, so it reaches its
// program wherever the repository lies (root's home is 0700). Calls that are safe after a
// fork only.
void WithoutOverride()
{
    __user_cap_header_struct head{};
    head.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &head, caps) != 0)
        _exit(126);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            _exit(126);
        const uint32_t bit = 1u << (cap % 32);
        caps[cap / 32].effective &= ~bit;
        caps[cap / 32].permitted &= ~bit;
        caps[cap / 32].inheritable &= ~bit;
    }
    if (syscall(SYS_capset, &head, caps) != 0)
        _exit(126);
}

// The disk is full from the start (thousands of tags to note in the file take more than
// the limit) or fills while the host runs: the host lives on, the journal says once that
// the file cannot be written, the values wait in memory, and once the space is there again
// they are written and history gives every one.
TEST(HostArchive, AFullDiskStopsNeitherTheHostNorItsArchive)
{
    struct TCase {
        const char* Name;
        int Tags;
        std::string Stalled;  // the journal line's start after "archive FILE: "
    };
    const TCase cases[] = {
        {"full from the start", 6000, "cannot open for writing ("},
        {"full while it runs", 2, "cannot write ("},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir::TTempDir dir;
        dir.Write("project.ini", "[Project]\nName=Full\n");
        dir.Write("tags.csv", Tags(c.Tags));
        const std::string file = dir.Root + "Data/archive.sqlite";
        HostProcess::TOptions options = Options();
        options.ChildSetup = LimitFileSize;
        THostProcess host(dir.Root, options);
        ASSERT_TRUE(host.Running());
        auto stalled = [&](const std::string& l) {
            return StartsWith(l, "journal ARCHIVE -4 archive " + file + ": " + c.Stalled);
        };
        // Values set, each followed by a history line, which commits what is queued, until
        // the file takes no more.
        int set = 0;
        while (set < 400 && host.Find(stalled, 0, 0) < 0) {
            ++set;
            host.Send("set Level " + std::to_string(set));
            const size_t mark = host.Lines().size();
            host.Send("history Level -600 -0");
            ASSERT_GE(host.Find([](const std::string& l) { return StartsWith(l, "end Level "); }, mark), 0)
                << host.Seen();
        }
        ASSERT_GE(host.Find(stalled, 0, 0), 0) << host.Seen();
        // It lives on and takes values.
        for (int i = 0; i < 5; ++i)
            host.Send("set Level " + std::to_string(++set));
        host.Send("get Level");
        ASSERT_TRUE(host.WaitForLine("tag Level " + std::to_string(set))) << host.Seen();
        ASSERT_EQ(host.Process().state(), QProcess::Running);

        // Space again: the limit lifted from outside.
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(prlimit(pid_t(host.Process().processId()), RLIMIT_FSIZE, &unlimited, nullptr), 0);
        ASSERT_GE(host.Find([&](const std::string& l) {
            return StartsWith(l, "journal ARCHIVE -5 archive " + file + ": writing again");
        }),
                  0)
            << host.Seen();
        const size_t mark = host.Lines().size();
        host.Send("history Level -600 -0");
        // The starting value and every value set.
        ASSERT_TRUE(host.WaitForLine("end Level " + std::to_string(set + 1), mark)) << host.Seen();
        std::string seen = host.Seen();
        size_t stalls = 0;
        for (size_t at = seen.find("journal ARCHIVE -4 "); at != std::string::npos;
             at = seen.find("journal ARCHIVE -4 ", at + 1))
            ++stalls;
        EXPECT_EQ(stalls, 1u) << seen;
        EXPECT_EQ(seen.find("values dropped"), std::string::npos) << seen;
        host.Send("quit");
        ASSERT_TRUE(host.Process().waitForFinished(10000));
        EXPECT_EQ(host.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.Process().exitCode(), 0);
    }
}

// A host whose user may only read the archive: the file or its folder read-only, and for
// root a host without the capabilities by which it writes anything. The journal says recording is off and why,
// history answers from the file, and the file stays as it was.
TEST(HostArchive, AReadOnlyArchiveIsReadAndKeptAsItWas)
{
    TempDir::TTempDir dir;
    dir.Write("project.ini", "[Project]\nName=Look\n");
    dir.Write("tags.csv", Tags(2));
    const std::string data = dir.Root + "Data", file = data + "/archive.sqlite";
    {
        THostProcess host(dir.Root, Options());
        ASSERT_TRUE(host.Running());
        host.Send("set Level 1");
        host.Send("set Level 2");
        host.Send("history Level -600 -0");
        ASSERT_TRUE(host.WaitForLine("end Level 3")) << host.Seen();
        host.Send("quit");
        ASSERT_TRUE(host.Process().waitForFinished(10000));
    }
    // Each case with the one that may not be written; the other is open to everyone.
    struct TCase {
        const char* Name;
        mode_t FileMode, FolderMode;
        std::string Why;
    };
    const TCase cases[] = {
        {"read-only file", 0444, 0777, "the file is read-only"},
        {"read-only folder", 0666, 0555, "its folder is read-only"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = dir.Read("Data/archive.sqlite");
        ASSERT_EQ(chmod(file.c_str(), c.FileMode), 0);
        ASSERT_EQ(chmod(data.c_str(), c.FolderMode), 0);
        {
            HostProcess::TOptions options = Options();
            if (geteuid() == 0)
                options.ChildSetup = WithoutOverride;
            THostProcess host(dir.Root, options);
            ASSERT_TRUE(host.Running());
            EXPECT_GE(host.Find([&](const std::string& l) {
                return l == "journal ARCHIVE -6 archive " + file + ": " + c.Why +
                                "; recording is off, the values of this run are not kept; the archive is only read";
            }),
                      0)
                << host.Seen();
            host.Send("set Level 5");
            host.Send("history Level -600 -0");
            ASSERT_TRUE(host.WaitForLine("end Level 3")) << host.Seen();
            EXPECT_GE(host.Find([](const std::string& l) { return StartsWith(l, "point Level ") && l.back() == '2'; }),
                      0)
                << host.Seen();
            host.Send("quit");
            ASSERT_TRUE(host.Process().waitForFinished(10000));
            EXPECT_EQ(host.Process().exitCode(), 0);
        }
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        ASSERT_EQ(chmod(data.c_str(), 0755), 0);
        EXPECT_EQ(dir.Read("Data/archive.sqlite"), before);
        EXPECT_FALSE(dir.Exists("Data/archive.sqlite-wal"));
        EXPECT_FALSE(dir.Exists("Data/archive.sqlite-shm"));
    }
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// kovhost render of the project's Demo scheme: its exit code, or -1 when it did not end.
int Render(const std::string& project, const std::string& out)
{
    QProcess process;
    process.start(
        QString::fromStdString(TestPaths::Bin("/kovhost")),
        QStringList{"render", "--project", QString::fromStdString(project), "Demo", QString::fromStdString(out)});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The demo after a host that recorded into it was killed: its archive with the log and the
// log's index beside it, as the host left them.
void KilledHost(const DemoCopy::TDemoCopy& demo)
{
    THostProcess host(demo.Root, Options());
    ASSERT_TRUE(host.Running());
    host.Send("set TankLevel 41");
    host.Send("history TankLevel -600 -0");
    ASSERT_GE(host.Find([](const std::string& l) { return StartsWith(l, "end TankLevel "); }), 0) << host.Seen();
    host.Process().kill();
    ASSERT_TRUE(host.Process().waitForFinished(10000));
    ASSERT_TRUE(demo.Exists("Data/archive.sqlite-wal"));
    ASSERT_TRUE(demo.Exists("Data/archive.sqlite-shm"));
}

// A render after a host was killed reads the archive with its log and index and writes
// neither: the files beside the archive stay byte for byte as the host left them.
TEST(HostArchive, ARenderWritesNothingBesideTheArchive)
{
    const DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    KilledHost(demo);
    const std::string file = demo.Path("Data/archive.sqlite");
    const std::string bytes = FileBytes(file), log = FileBytes(file + "-wal"), index = FileBytes(file + "-shm");
    TempDir::TTempDir out;
    ASSERT_EQ(Render(demo.Root, out.Path("look.png")), 0);
    EXPECT_EQ(FileBytes(file), bytes);
    EXPECT_EQ(FileBytes(file + "-wal"), log);
    EXPECT_EQ(FileBytes(file + "-shm"), index);
    EXPECT_FALSE(demo.Exists("Data/archive.sqlite-journal"));
}

// A hard link at the archive's index to a file outside the project (made after a host was
// killed and its index removed): neither the render nor the host writes through it. The
// host journals why it runs without an archive, and history says there is none.
TEST(HostArchive, AHardLinkBesideTheArchiveIsNotWrittenThrough)
{
    const DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    KilledHost(demo);
    const std::string file = demo.Path("Data/archive.sqlite");
    TempDir::TTempDir elsewhere;
    elsewhere.Write("victim", std::string(8800, 'v'));
    const std::string victim = elsewhere.Path("victim");
    ASSERT_EQ(unlink((file + "-shm").c_str()), 0);
    ASSERT_EQ(link(victim.c_str(), (file + "-shm").c_str()), 0);

    TempDir::TTempDir out;
    EXPECT_EQ(Render(demo.Root, out.Path("look.png")), 0);
    EXPECT_EQ(FileBytes(victim), std::string(8800, 'v'));

    THostProcess host(demo.Root, Options());
    ASSERT_TRUE(host.Running());
    EXPECT_GE(host.Find([&](const std::string& l) {
        return l == "journal ARCHIVE -1 archive " + file + ": its companion " + file +
                        "-shm has 2 links: it is a file elsewhere too; it is not the archive's own, and nothing is "
                        "written through it; the project runs without an archive";
    }),
              0)
        << host.Seen();
    host.Send("history TankLevel -600 -0");
    EXPECT_TRUE(host.WaitForLine("error history: there is no archive")) << host.Seen();
    host.Quit(10000);
    EXPECT_EQ(FileBytes(victim), std::string(8800, 'v'));
}

// Another program holds the archive under an exclusive lock over the host's start: the
// file cannot be read, and history says so rather than answering that it holds no values.
// Once the lock ends, history answers every value, those of this run included.
TEST(HostArchive, HistoryWhileTheArchiveCannotBeReadSaysSo)
{
    TempDir::TTempDir dir;
    dir.Write("project.ini", "[Project]\nName=Locked\n");
    dir.Write("tags.csv", Tags(2));
    const std::string file = dir.Root + "Data/archive.sqlite";
    {
        THostProcess host(dir.Root, Options());
        ASSERT_TRUE(host.Running());
        host.Send("set Level 1");
        host.Send("history Level -600 -0");
        ASSERT_TRUE(host.WaitForLine("end Level 2")) << host.Seen();
        host.Quit(10000);
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM samples", nullptr, nullptr, nullptr),
        SQLITE_OK);
    THostProcess host(dir.Root, Options());
    ASSERT_TRUE(host.Running());
    ASSERT_GE(host.Find([&](const std::string& l) {
        return StartsWith(l, "journal ARCHIVE -4 archive " + file + ": cannot open for writing (");
    }),
              0)
        << host.Seen();
    host.Send("set Level 2");
    host.Send("history Level -600 -0");
    EXPECT_TRUE(host.WaitForLine("error history: the archive " + file + " cannot be read now")) << host.Seen();

    sqlite3_close(holder);
    ASSERT_GE(
        host.Find([&](const std::string& l) { return l == "journal ARCHIVE -5 archive " + file + ": writing again"; }),
        0)
        << host.Seen();
    const size_t mark = host.Lines().size();
    host.Send("history Level -600 -0");
    // Both starting values and both values set.
    EXPECT_TRUE(host.WaitForLine("end Level 4", mark)) << host.Seen();
    host.Quit(10000);
}

}  // namespace
