// The render tool in-process: the trend's window at --ticks 0 against the panel's own
// picture after the window's timer ran, the blink phase per tick, and the copy of the
// project that the render runs on (links inside and out of the project, a big sparse
// file, nothing written outside the render's folder).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/time/LocalClock.h"
#include "scheme/display/line/OLine.h"
#include "scheme/display/picture/ODate.h"
#include "scheme/display/picture/OMsgCtrl.h"
#include "scheme/render/ProjectCopy.h"
#include "scheme/render/SchemeRender.h"
#include "scheme/tables/OTrendManager.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/DemoCopy.h"
#include "testing/NonRegularFiles.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSecond = 1.0 / 86400.0;

// The tags of the demo's trend, with the values the archive below ends on.
const char* const kTags =
    "id;name;type;value;min;max\n"
    "1;TankLevel;analog;50;0;100\n"
    "2;PumpSpeed;analog;750;0;1500\n"
    "3;Setpoint;analog;60;0;100\n";

// A project with one scheme "Trend": the demo's trend chart (five minutes, per cent of
// each tag's range, time axis) on a white background.
struct TTrendProject : TempDir::TTempDir {
    static constexpr Canvas::TRect kChart{10, 10, 610, 330};

    TTrendProject()
    {
        Write("project.ini", "[Project]\nName=Trend\n[Archive]\nDepth=600\n");
        Write("tags.csv", kTags);
        SchemeWriter::TSchemeWriter writer;
        writer.Background = Bitmap::TBitmap(620, 340);
        writer.Background.Canvas().Brush.Color = 0xFFFFFF;
        writer.Background.Canvas().FillRect(Canvas::Rect(0, 0, 620, 340));
        Element::TElementCreateInfo design;
        design.Design = 1;
        const Canvas::TRect r = kChart;
        OTrendManager::TTrendChartElement trend(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        ChartProps::TChartRecord& p = trend.Properties().Rec;
        p.Interval = 300;
        p.TimeAxis = 1;
        p.ScaleToRange = 1;
        p.ControlPanelShown = 0;
        const struct {
            const char* Tag;
            Canvas::TColor Colour;
        } kPens[] = {{"TankLevel", 0x0000D0}, {"PumpSpeed", 0x008000}, {"Setpoint", 0xC00000}};
        for (int i = 0; i < 3; ++i) {
            ChartProps::SetText(p.Pens[i].TagName, kPens[i].Tag);
            p.Pens[i].Active = 1;
            p.Pens[i].SeriesColor = kPens[i].Colour;
            p.Pens[i].LineWidth = 2;
        }
        writer.AddElement(OTrendManager::kTypeCode, trend);
        fs::create_directories(Path("FORMS"));
        writer.SaveToFile(Path("FORMS/Trend.gdb"));
    }

    // Records the archive as a run of the project leaves it at now: TankLevel and
    // PumpSpeed ten times a second over the last seven minutes, Setpoint changed last
    // setpointAgeS seconds ago.
    void Record(DateTime::TDateTime now, int setpointAgeS) const
    {
        Archive::TSettings settings;
        settings.File = Path("Data/archive.sqlite");
        settings.Tags = {{1, "TankLevel"}, {2, "PumpSpeed"}, {3, "Setpoint"}};
        std::string error;
        auto archive = Archive::TArchive::Open(settings, &error);
        ASSERT_TRUE(archive) << error;
        for (int tenth = 4200; tenth >= 0; --tenth) {
            const int64_t key = Archive::KeyOfDateTime(now - tenth * 0.1 * kSecond);
            // Ending on the values of tags.csv, which the core starts from.
            archive->Record(1, key, float(50 + 40 * std::sin(tenth / 300.0)));
            archive->Record(2, key, float(750 + 700 * std::sin(tenth / 450.0)));
        }
        archive->Record(3, Archive::KeyOfDateTime(now - (setpointAgeS + 200) * kSecond), 30);
        archive->Record(3, Archive::KeyOfDateTime(now - setpointAgeS * kSecond), 60);
        ASSERT_TRUE(archive->Flush());
        archive->Close();
    }
};

// The clock the elements read, held still for a test.
struct THeldClock {
    explicit THeldClock(DateTime::TDateTime at)
    {
        LocalClock::SetHooks([at] { return at; }, {});
    }
    ~THeldClock() { LocalClock::ResetHooks(); }
};

QImage Render(const std::string& project, const std::string& form, int ticks, const std::string& out)
{
    SchemeRender::TOptions options;
    options.ProjectDir = project;
    options.Form = form;
    options.OutFile = out;
    options.Ticks = ticks;
    std::string error;
    EXPECT_EQ(SchemeRender::Render(options, &error), SchemeRender::kWritten) << error;
    return QImage(QString::fromStdString(out));
}

// The columns of the chart's area where a pen's colour shows.
struct TSpan {
    int First = -1, Last = -1;
};

TSpan PenColumns(const QImage& picture, QRgb colour)
{
    TSpan span;
    const Canvas::TRect r = TTrendProject::kChart;
    for (int x = r.Left; x < r.Right; ++x)
        for (int y = r.Top; y < r.Bottom; ++y)
            if ((picture.pixel(x, y) & 0xFFFFFF) == colour) {
                if (span.First < 0)
                    span.First = x;
                span.Last = x;
                break;
            }
    return span;
}

// With the setpoint's last change between five and ten minutes old, the render at
// --ticks 0 shows the trend as the scheme window does once its timer ran (a render of two
// ticks that started a second earlier): the five minutes before now, every pen drawn
// across them from the recorded history.
TEST(SchemeRenderTest, TrendAtNoTicksShowsThePanelsFiveMinutesWithFullPens)
{
    for (const int setpointAgeS : {330, 510, 590}) {
        SCOPED_TRACE("setpoint changed " + std::to_string(setpointAgeS) + " s ago");
        TTrendProject project;
        TempDir::TTempDir out;
        const DateTime::TDateTime now = std::floor(DateTime::Now() * 86400.0) / 86400.0 + 0.5 * kSecond;
        project.Record(now, setpointAgeS);
        QImage look, shown;
        {
            const THeldClock held(now);
            shown = Render(project.Root, "Trend", 2, out.Path("ticks2.png"));
        }
        {
            // Two ticks are a second: the render at no ticks a second later is at the same moment.
            const THeldClock held(now + kSecond);
            look = Render(project.Root, "Trend", 0, out.Path("ticks0.png"));
        }
        ASSERT_FALSE(look.isNull());
        ASSERT_EQ(look.size(), shown.size());
        const QRect chart(TTrendProject::kChart.Left, TTrendProject::kChart.Top,
                          TTrendProject::kChart.Right - TTrendProject::kChart.Left,
                          TTrendProject::kChart.Bottom - TTrendProject::kChart.Top);
        EXPECT_EQ(look.copy(chart), shown.copy(chart)) << "the render differs from the panel's own picture";
        // Colours as the picture holds them (0xRRGGBB) for TColor 0x0000D0, 0x008000, 0xC00000.
        const TSpan setpoint = PenColumns(look, 0x0000C0);
        const TSpan level = PenColumns(look, 0xD00000);
        const TSpan speed = PenColumns(look, 0x008000);
        ASSERT_GE(setpoint.First, 0) << "the setpoint is drawn";
        EXPECT_LE(std::abs(level.First - setpoint.First), 3) << "the level from the window's left edge";
        EXPECT_LE(std::abs(speed.First - setpoint.First), 3) << "the speed from the window's left edge";
        EXPECT_LE(std::abs(level.Last - setpoint.Last), 3) << "the level up to now";
    }
}

// Each tick of a render is a period of the scheme window's timer: the blink phase turns
// before the panel ticks, so a blinking line shows its second colour after an odd number
// of ticks and its first after an even one.
TEST(SchemeRenderTest, EachTickTurnsTheBlinkPhaseAsTheWindowsTimerDoes)
{
    TempDir::TTempDir project, out;
    project.Write("project.ini", "[Project]\nName=Blink\n");
    project.Write("tags.csv", "id;name;value;min;max\n1;Level;50;0;100\n");
    SchemeWriter::TSchemeWriter writer;
    writer.Background = Bitmap::TBitmap(100, 40);
    writer.Background.Canvas().Brush.Color = 0xFFFFFF;
    writer.Background.Canvas().FillRect(Canvas::Rect(0, 0, 100, 40));
    Element::TElementCreateInfo design;
    design.Design = 1;
    OLine::TLine line(nullptr, design, Canvas::Rect(10, 20, 90, 20), {10, 20}, {90, 20});
    line.Tags().AddByName("Level");
    line.SetUseGlobalTable(false);
    // Blinking between red and blue (TColor is 0xBBGGRR) over the whole range.
    line.ColorTable().AddEntry(0, 100, 0x0000FF, 0xFF0000, Element::dkBlinking);
    writer.AddElement(OLine::kTypeCode, line);
    fs::create_directories(project.Path("FORMS"));
    writer.SaveToFile(project.Path("FORMS/Blink.gdb"));

    const QRgb kRed = 0xFF0000, kBlue = 0x0000FF;
    const struct {
        int Ticks;
        QRgb Colour;
    } kRows[] = {{0, kRed}, {1, kBlue}, {2, kRed}, {3, kBlue}};
    for (const auto& row : kRows) {
        SCOPED_TRACE("ticks " + std::to_string(row.Ticks));
        const QImage picture =
            Render(project.Root, "Blink", row.Ticks, out.Path("blink" + std::to_string(row.Ticks) + ".png"));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.pixel(50, 20) & 0xFFFFFF, row.Colour);
        EXPECT_EQ(picture.pixel(50, 30) & 0xFFFFFF, 0xFFFFFFu) << "the background stays";
    }
}

// A project with one scheme "Moment" on tag Level (0 in tags.csv): a message board that
// shows a message on red for 1..10 with a time-out of 3 s and its default on green, a
// time board, and a line blue while Level is 1..100 and grey at 0.
struct TMomentProject : TempDir::TTempDir {
    static constexpr Canvas::TRect kBoard{10, 10, 150, 50};
    static constexpr Canvas::TRect kClock{160, 10, 290, 50};

    TMomentProject()
    {
        Write("project.ini", "[Project]\nName=Moment\n");
        Write("tags.csv", "id;name;value;min;max\n1;Level;0;0;100\n");
        SchemeWriter::TSchemeWriter writer;
        writer.Background = Bitmap::TBitmap(300, 80);
        writer.Background.Canvas().Brush.Color = 0xFFFFFF;
        writer.Background.Canvas().FillRect(Canvas::Rect(0, 0, 300, 80));
        Element::TElementCreateInfo design;
        design.Design = 1;
        Canvas::TRect r = kBoard;
        OMsgCtrl::TMsgTable board(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        board.Params().Timeout = 3000;
        board.Params().FillColor = 0x008000;
        board.Messages().AddMessage({1, 10, 0x0000FF, 0xFFFFFF, "Перелив"});
        board.Tags().AddByName("Level");
        writer.AddElement(OMsgCtrl::kTypeCode, board);
        r = kClock;
        ODate::TClockTable clock(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        clock.Props().DateTimeType = ODate::dtTime;
        clock.Props().FillColor = 0xFFFFFF;
        writer.AddElement(ODate::kTypeCode, clock);
        OLine::TLine line(nullptr, design, Canvas::Rect(10, 65, 290, 65), {10, 65}, {290, 65});
        line.Tags().AddByName("Level");
        line.SetUseGlobalTable(false);
        line.ColorTable().AddEntry(0, 0.5f, 0x808080, 0x808080, Element::dkNormal);
        line.ColorTable().AddEntry(1, 100, 0xFF0000, 0xFF0000, Element::dkNormal);
        writer.AddElement(OLine::kTypeCode, line);
        fs::create_directories(Path("FORMS"));
        writer.SaveToFile(Path("FORMS/Moment.gdb"));
    }

    QImage Render(int ticks, const std::string& out) const
    {
        SchemeRender::TOptions options;
        options.ProjectDir = Root;
        options.Form = "Moment";
        options.OutFile = out;
        options.Values = {{"Level", 5.0f}};
        options.Ticks = ticks;
        std::string error;
        EXPECT_EQ(SchemeRender::Render(options, &error), SchemeRender::kWritten) << error;
        return QImage(QString::fromStdString(out));
    }

    static QRect Area(const Canvas::TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
};

// The elements measure time by the render's moment, N half-seconds after the panel opened:
// the board's time-out of 3 s runs out at the sixth tick, when it shows its default text and
// writes 0 to its tag (the line on the tag turns grey), and the time board shows the time
// N half-seconds on, as a render that started that much later shows it at no ticks.
TEST(SchemeRenderTest, ElementsMeasureTimeByTheRendersMoment)
{
    TMomentProject project;
    TempDir::TTempDir out;
    const DateTime::TDateTime start = std::floor(DateTime::Now()) + 10.0 / 24;  // 10:00:00 today
    const THeldClock held(start);
    const QRgb kRed = 0xFF0000, kGreen = 0x008000, kBlue = 0x0000FF, kGrey = 0x808080;
    const struct {
        int Ticks;
        QRgb Board;
        QRgb Line;
    } kRows[] = {{0, kRed, kBlue}, {5, kRed, kBlue}, {6, kGreen, kGrey}, {20, kGreen, kGrey}};
    std::map<int, QImage> pictures;
    for (const auto& row : kRows) {
        SCOPED_TRACE("ticks " + std::to_string(row.Ticks));
        const QImage picture = project.Render(row.Ticks, out.Path("ticks" + std::to_string(row.Ticks) + ".png"));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.pixel(TMomentProject::kBoard.Left + 4, TMomentProject::kBoard.Top + 4) & 0xFFFFFF, row.Board);
        EXPECT_EQ(picture.pixel(150, 65) & 0xFFFFFF, row.Line);
        pictures[row.Ticks] = picture.copy(TMomentProject::Area(TMomentProject::kClock));
    }
    EXPECT_NE(pictures[20], pictures[0]) << "ten seconds on, the time board shows another time";
    const THeldClock later(start + 10.0 / 86400);
    const QImage tenSecondsOn = project.Render(0, out.Path("later.png"));
    EXPECT_EQ(pictures[20], tenSecondsOn.copy(TMomentProject::Area(TMomentProject::kClock)))
        << "the time board at 20 ticks shows the time of a render ten seconds later";
}

// kovrender as a child process on a project, with its temporary folder inside tmp. No
// file it writes may grow beyond 64 MiB.
struct TRun {
    int ExitCode = -1;
    std::string Errors;
};

TRun RenderTool(const std::string& project, const std::string& form, const std::string& out, const std::string& tmp)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", QString::fromStdString(tmp));
    // Qt's runtime folder, which it would otherwise make in TMPDIR.
    static const TempDir::TTempDir runtime;
    ::chmod(runtime.Root.c_str(), 0700);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Root));
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([] {
        const rlimit size{64 << 20, 64 << 20}, core{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::setrlimit(RLIMIT_CORE, &core);
    });
    process.start(QString::fromStdString(TestPaths::Bin("/kovrender")),
                  {QString::fromStdString(project), QString::fromStdString(form), QString::fromStdString(out), "0"});
    TRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        run.Errors = "kovrender did not end";
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Errors = process.readAllStandardError().toStdString();
    return run;
}

// Everything under a folder, as names relative to it.
std::vector<std::string> Listing(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.push_back(e.path().string().substr(root.size()));
    std::sort(names.begin(), names.end());
    return names;
}

// The render's copy takes a link as the project's reader does: a link to a regular file
// inside the project is that file (a second name of a scheme renders), every other link
// and special file is left out (a link out of the project names no scheme of it). Nothing
// is made outside the render's own folder, which is gone at the end.
TEST(SchemeRenderTest, LinksInTheProjectAreTakenAsTheReaderTakesThem)
{
    TempDir::TTempDir outside, tmp, out;
    outside.Write("Elsewhere.gdb", "GDB elsewhere");
    outside.Write("clip.avi", "RIFF");
    const std::vector<std::string> outsideBefore = Listing(outside.Root);
    const struct {
        const char* Name;
        const char* Link;     // in the project
        std::string Target;   // what it leads to
        const char* Form;     // rendered
        const char* Refused;  // a form that must not be found, or nullptr
    } kRows[] = {
        {"a second name of the scheme", "FORMS/Alias.gdb", "Demo.gdb", "Alias", nullptr},
        {"a scheme out of the project", "FORMS/Out.gdb", outside.Path("Elsewhere.gdb"), "Demo", "Out"},
        {"a clip out of the project", "DATA/Away.avi", outside.Path("clip.avi"), "Demo", nullptr},
        {"the endless device", "FORMS/Zero.gdb", "/dev/zero", "Demo", "Zero"},
        {"nothing", "FORMS/Dangling.gdb", "Gone.gdb", "Demo", "Dangling"},
        {"a folder of the project", "Data/ALARMS/Forms", "../../FORMS", "Demo", nullptr},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.Name);
        const DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
        ASSERT_EQ(::symlink(row.Target.c_str(), demo.Path(row.Link).c_str()), 0);
        const TRun run = RenderTool(demo.Root, row.Form, out.Path("look.png"), tmp.Root);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_EQ(QImage(QString::fromStdString(out.Path("look.png"))).size(), QSize(1600, 780)) << "the demo scheme";
        EXPECT_TRUE(Listing(tmp.Root).empty()) << "the render's folder is gone and nothing is left beside it";
        EXPECT_EQ(Listing(outside.Root), outsideBefore);
        if (row.Refused) {
            const TRun refused = RenderTool(demo.Root, row.Refused, out.Path("refused.png"), tmp.Root);
            EXPECT_EQ(refused.ExitCode, 1);
            EXPECT_NE(refused.Errors.find("no scheme " + std::string(row.Refused) + ".gdb"), std::string::npos)
                << refused.Errors;
            EXPECT_TRUE(Listing(tmp.Root).empty());
        }
    }
    // Special files where a scheme and an alarm file would be are left out, unread.
    const DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    int n = 0;
    for (const NonRegularFiles::TFile& f : NonRegularFiles::All()) {
        ++n;
        ASSERT_TRUE(NonRegularFiles::Make(f.Kind, demo.Path("FORMS/Special" + std::to_string(n) + ".gdb"))) << f.Name;
        ASSERT_TRUE(NonRegularFiles::Make(f.Kind, demo.Path("Data/ALARMS/Special" + std::to_string(n) + ".dat")))
            << f.Name;
    }
    const TRun run = RenderTool(demo.Root, "Demo", out.Path("look.png"), tmp.Root);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_TRUE(Listing(tmp.Root).empty());
}

// A render copies what it reads, not the project: big files beside the scheme (here
// sparse ones of 1 GiB, at the top, in a module's folder, in the data folder) are not
// copied, so the render runs where no file may pass 64 MiB.
TEST(SchemeRenderTest, BigFilesThatARenderDoesNotReadAreNotCopied)
{
    const DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    TempDir::TTempDir tmp, out;
    for (const char* name : {"backup.bin", "Debugger/trace.log", "DATA/dump.bin", "Data/big.dat", "FORMS/Demo.bak"}) {
        SCOPED_TRACE(name);
        const std::string path = demo.Path(name);
        demo.Write(name, "");
        ASSERT_EQ(::truncate(path.c_str(), off_t(1) << 30), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        ASSERT_LT(st.st_blocks * 512, 1 << 20) << "sparse: it takes no room";
    }
    const TRun run = RenderTool(demo.Root, "Demo", out.Path("demo.png"), tmp.Root);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(QImage(QString::fromStdString(out.Path("demo.png"))).size(), QSize(1600, 780));
    EXPECT_TRUE(Listing(tmp.Root).empty());
}

// A sparse file of the given length at path: no data, no room taken.
void Sparse(const DemoCopy::TDemoCopy& demo, const std::string& name, off_t length)
{
    demo.Write(name, "");
    const std::string path = demo.Path(name);
    ASSERT_EQ(::truncate(path.c_str(), length), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_LT(st.st_blocks * 512, 1 << 20) << "sparse: it takes no room";
}

// Of the clips, pictures, schemes and alarm files the copy takes only those that the
// render's schemes and the alarm catalogues name: sparse files of 1 GiB under the names
// the copy looks at cost nothing, where no file may pass 64 MiB. A named file that takes
// the copy past its bound refuses the render before anything is copied (exit 3), and one
// within the bound that the file-size limit refuses ends the render with the reason.
TEST(SchemeRenderTest, OnlyNamedFilesAreCopiedAndTheCopyIsBounded)
{
    TempDir::TTempDir tmp, out;
    {
        const DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
        for (const char* name : {"DATA/Graphics/huge.bmp", "DATA/big.avi", "FORMS/Unused.gdb",
                                 "Data/ALARMS/Help/big.html", "Data/ALARMS/Sound/big.wav", "Data/ALARMS/old.dat"}) {
            SCOPED_TRACE(name);
            ASSERT_NO_FATAL_FAILURE(Sparse(demo, name, off_t(1) << 30));
        }
        const TRun run = RenderTool(demo.Root, "Demo", out.Path("demo.png"), tmp.Root);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_EQ(QImage(QString::fromStdString(out.Path("demo.png"))).size(), QSize(1600, 780));
        EXPECT_TRUE(Listing(tmp.Root).empty());
    }
    const struct {
        const char* Name;
        const char* File;  // a file the demo's scheme or catalogues name
        off_t Length;
        int ExitCode;
        const char* Says;
    } kRows[] = {
        {"past the bound", "Data/ALARMS/Help/emergency.html", off_t(1) << 30, SchemeRender::kTooBig,
         "MiB, more than the 256 MiB a render copies"},
        {"a virtual screen's scheme past the bound", "FORMS/DemoPump.gdb", off_t(300) << 20, SchemeRender::kTooBig,
         "more than the 256 MiB a render copies"},
        {"within the bound, past the file-size limit", "DATA/pump.avi", off_t(100) << 20, SchemeRender::kNotDrawn,
         "File too large"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.Name);
        const DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
        ASSERT_NO_FATAL_FAILURE(Sparse(demo, row.File, row.Length));
        const TRun run = RenderTool(demo.Root, "Demo", out.Path(std::string(row.Name) + ".png"), tmp.Root);
        EXPECT_EQ(run.ExitCode, row.ExitCode) << run.Errors;
        EXPECT_NE(run.Errors.find(row.Says), std::string::npos) << run.Errors;
        EXPECT_FALSE(fs::exists(out.Path(std::string(row.Name) + ".png")));
        EXPECT_TRUE(Listing(tmp.Root).empty());
    }
    // A help page the catalogue names names its pictures in turn.
    const DemoCopy::TDemoCopy demo(TestPaths::Source("/demo"));
    demo.Write("Data/ALARMS/Help/emergency.html", "<p>Авария</p><img src=\"Plan.PNG\">");
    ASSERT_NO_FATAL_FAILURE(Sparse(demo, "Data/ALARMS/Help/plan.png", off_t(1) << 30));
    const TRun run = RenderTool(demo.Root, "Demo", out.Path("plan.png"), tmp.Root);
    EXPECT_EQ(run.ExitCode, SchemeRender::kTooBig) << run.Errors;
}

// A copied file keeps its holes as holes: the copy has the length and the bytes of the
// file and takes no more room than its data. A name that is there is never written over.
TEST(SchemeRenderTest, ACopyKeepsTheHolesOfASparseFile)
{
    TempDir::TTempDir dir;
    const std::string from = dir.Path("sparse.bin"), to = dir.Path("copy.bin");
    const std::string data(8192, 'k');
    {
        std::ofstream f(from, std::ios::binary);
        f.seekp(std::streamoff(32) << 20);
        f.write(data.data(), std::streamsize(data.size()));
    }
    ASSERT_EQ(::truncate(from.c_str(), off_t(96) << 20), 0);
    struct stat st {};
    ASSERT_EQ(::stat(from.c_str(), &st), 0);
    ASSERT_LT(st.st_blocks * 512, 1 << 20) << "the folder's file system keeps holes";
    std::string error;
    ASSERT_TRUE(ProjectCopy::CopyFile(from, to, &error)) << error;
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(96) << 20);
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the holes stay holes";
    std::ifstream copy(to, std::ios::binary);
    std::string at(data.size() + 2, '\0');
    copy.seekg((std::streamoff(32) << 20) - 1);
    copy.read(at.data(), std::streamsize(at.size()));
    EXPECT_EQ(at, std::string(1, '\0') + data + std::string(1, '\0'));

    dir.Write("taken.bin", "kept");
    EXPECT_FALSE(ProjectCopy::CopyFile(from, dir.Path("taken.bin"), &error));
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
    EXPECT_EQ(dir.Read("taken.bin"), "kept");
}

// The copy finds the names of thousands of candidate files in one pass over each file that
// may name others, its data only: a scheme, the scheme it names, and a catalogue of 64 MiB
// that is mostly a hole, among 2,000 pictures that nothing names. What it takes is what
// those files name, in either case and in code page 1251: names that end other names, a
// name across the search's read boundary, a name that a named scheme gives in turn.
TEST(SchemeRenderTest, TheCopyPlanSearchesEachNamingFileOnceForAllNames)
{
    TempDir::TTempDir project, copy;
    project.Write("project.ini", "[Project]\nName=Names\n");
    project.Write("tags.csv", "id;name;value;min;max\n1;Level;0;0;100\n");
    for (int i = 0; i < 2000; ++i)
        project.Write("DATA/Graphics/pic" + std::to_string(i) + ".bmp", "");
    const std::vector<std::string> named = {"valve.bmp", "a.bmp",    "ba.bmp",   "cba.bmp",
                                            "split.bmp", "deep.bmp", "Схема.bmp"};
    for (const std::string& name : named)
        project.Write("DATA/Graphics/" + name, "");
    project.Write("FORMS/Main.gdb",
                  std::string("GDB") + '\0' + "VALVE.Bmp" + '\0' + "OTHER" + '\0' + Cp1251::FromUtf8("схема.BMP"));
    project.Write("FORMS/Other.gdb", "Deep.bmp");
    project.Write("FORMS/Unnamed.gdb", "pic7.bmp");
    // The catalogue: 300 KiB of data with a name across the 256 KiB mark, a hole, a name
    // at 32 MiB, a hole up to 64 MiB.
    const std::string catalogue = project.Path("DATA/ALARMS/Help/Help.ahd");
    fs::create_directories(project.Path("DATA/ALARMS/Help"));
    {
        std::string head(300 << 10, 'z');
        head.replace((256 << 10) - 4, 9, "SPLIT.BMP");
        std::ofstream f(catalogue, std::ios::binary);
        f.write(head.data(), std::streamsize(head.size()));
        f.seekp(std::streamoff(32) << 20);
        f << "<img src=\"cBa.bmp\">";
    }
    ASSERT_EQ(::truncate(catalogue.c_str(), off_t(64) << 20), 0);
    struct stat st {};
    ASSERT_EQ(::stat(catalogue.c_str(), &st), 0);
    if (st.st_blocks * 512 > (4 << 20))
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";

    std::string error;
    ASSERT_TRUE(Project::Load(project.Root, &error)) << error;
    const std::shared_ptr<const Project::TProjectData> loaded = Project::Current();
    Project::Unload();
    ProjectCopy::TSearchWork work;
    ASSERT_EQ(ProjectCopy::Copy(*loaded, "Main.gdb", copy.Root, &error, &work), ProjectCopy::TResult::Copied) << error;
    std::vector<std::string> expected = {
        "DATA/",          "DATA/ALARMS/", "DATA/ALARMS/Help/", "DATA/ALARMS/Help/Help.ahd",
        "DATA/Graphics/", "FORMS/",       "FORMS/Main.gdb",    "FORMS/Other.gdb",
        "project.ini",    "tags.csv"};
    for (const std::string& name : named)
        expected.push_back("DATA/Graphics/" + name);
    std::vector<std::string> got;
    for (std::string name : Listing(copy.Root))
        got.push_back(fs::is_directory(copy.Path(name)) ? name + "/" : name);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(work.FilesRead, 3u) << "the two schemes and the catalogue, each once";
    EXPECT_GE(work.BytesSearched, uint64_t(300) << 10);
    EXPECT_LT(work.BytesSearched, uint64_t(1) << 20) << "the data of the three files, not the catalogue's hole";
}

}  // namespace
