// kovhost render as a real child process: the demo scheme drawn at two tank levels, and
// a damaged scheme that ends the command with the panel's structure message.
#include <gtest/gtest.h>
#include <QImage>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/Archive.h"
#include "testing/DemoCopy.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

struct TRun {
    int ExitCode = -1;
    std::string Errors;
};

TRun Render(const std::string& project, const std::string& out, const QStringList& more)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");  // the command picks the offscreen platform itself
    process.setProcessEnvironment(env);
    process.start(
        QString::fromStdString(TestPaths::Bin("/kovhost")),
        QStringList{"render", "--project", QString::fromStdString(project), "Demo", QString::fromStdString(out)} +
            more);
    TRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        run.Errors = "kovhost render did not end";
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Errors = process.readAllStandardError().toStdString();
    return run;
}

const std::string kDemoSource = TestPaths::Source("/demo");

TEST(RenderTest, DemoSchemeAtTwoLevelsDiffersAlongTheTankLine)
{
    TempDir::TTempDir dir;
    const DemoCopy::TDemoCopy demo(kDemoSource);
    const std::string kDemo = demo.Root;
    const QStringList fixed{"--set", "PumpSpeed=0", "--set", "ValveOpen=0"};
    const TRun low = Render(kDemo, dir.Path("low.png"), fixed + QStringList{"--set", "TankLevel=10"});
    ASSERT_EQ(low.ExitCode, 0) << low.Errors;
    const TRun high = Render(kDemo, dir.Path("high.png"), fixed + QStringList{"--set", "TankLevel=95", "--ticks", "2"});
    ASSERT_EQ(high.ExitCode, 0) << high.Errors;
    QImage a, b;
    ASSERT_TRUE(a.load(QString::fromStdString(dir.Path("low.png"))));
    ASSERT_TRUE(b.load(QString::fromStdString(dir.Path("high.png"))));
    ASSERT_EQ(a.size(), QSize(1600, 780)) << "the scheme's own size";
    ASSERT_EQ(b.size(), a.size());
    EXPECT_EQ(a.pixel(90, 150) & 0xFFFFFF, 0x00A000u) << "green at 10";
    EXPECT_EQ(b.pixel(90, 150) & 0xFFFFFF, 0xFF0000u) << "red at 95";
    // The tank line runs from (90, 270) up to (90, 50), five pixels wide, with its marks;
    // the tank's gauge and value board move with it.
    int alongTheLine = 0;
    for (int y = 40; y <= 280; ++y)
        for (int x = 80; x <= 100; ++x)
            alongTheLine += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_GT(alongTheLine, 200);
}

TEST(RenderTest, DamagedOrMissingSchemeEndsWithTheReason)
{
    TempDir::TTempDir dir;
    const DemoCopy::TDemoCopy demo(kDemoSource);
    const std::string kDemo = demo.Root;
    // The demo's tags and a copy of its scheme, without its modules.
    dir.Write("project.ini", "[Project]\nName=Demo\nDecimalSeparator=,\n");
    std::filesystem::copy_file(std::string(kDemo) + "/tags.csv", dir.Path("tags.csv"));
    std::ifstream in(std::string(kDemo) + "/FORMS/Demo.gdb", std::ios::binary);
    std::string scheme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dir.Write("FORMS/Demo.gdb", scheme.substr(0, scheme.size() - 30));
    const TRun damaged = Render(dir.Root, dir.Path("out.png"), {});
    EXPECT_EQ(damaged.ExitCode, 1);
    EXPECT_NE(damaged.Errors.find("Ошибка в структуре файла: "), std::string::npos) << damaged.Errors;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png")));

    std::filesystem::remove(dir.Path("FORMS/Demo.gdb"));
    const TRun missing = Render(dir.Root, dir.Path("out.png"), {});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("no scheme Demo.gdb in " + dir.Root + "FORMS/\n"), std::string::npos)
        << "the project's own folder, without a stray separator: " << missing.Errors;

    // A tag the project does not have is a bad argument, as a malformed value is.
    const TRun unknownTag = Render(kDemo, dir.Path("out.png"), {"--set", "TankLevel=5", "--set", "NoSuchTag=1"});
    EXPECT_EQ(unknownTag.ExitCode, 2);
    EXPECT_NE(unknownTag.Errors.find("no tag NoSuchTag"), std::string::npos) << unknownTag.Errors;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png")));
}

// A value that is not a finite number is a bad argument, whatever form it takes: the
// command ends with 2 and says which, and writes no picture; the render tool says the same
// of its own command line.
TEST(RenderTest, ASetValueThatIsNotAFiniteNumberIsABadArgument)
{
    TempDir::TTempDir dir;
    const DemoCopy::TDemoCopy demo(kDemoSource);
    const struct {
        const char* Value;
        const char* Says;
    } kRows[] = {
        {"TankLevel=nan", "--set needs a finite number as VALUE, not \"TankLevel=nan\""},
        {"TankLevel=NaN", "finite number"},
        {"TankLevel=inf", "finite number"},
        {"TankLevel=-inf", "finite number"},
        {"TankLevel=+Infinity", "finite number"},
        {"TankLevel=", "--set needs TAG=VALUE, not \"TankLevel=\""},
        {"TankLevel=0x10", "--set needs TAG=VALUE"},
        {"TankLevel=1e40", "--set needs TAG=VALUE"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.Value);
        const TRun run = Render(demo.Root, dir.Path("out.png"), {"--set", row.Value});
        EXPECT_EQ(run.ExitCode, 2) << run.Errors;
        EXPECT_NE(run.Errors.find(row.Says), std::string::npos) << run.Errors;
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png")));
    }
    for (const char* value : {"TankLevel=nan", "TankLevel=-inf"}) {
        SCOPED_TRACE(std::string("kovrender ") + value);
        QProcess tool;
        tool.start(
            QString::fromStdString(TestPaths::Bin("/kovrender")),
            {QString::fromStdString(demo.Root), "Demo", QString::fromStdString(dir.Path("out.png")), "0", value});
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 2);
        EXPECT_NE(tool.readAllStandardError().toStdString().find("VALUE must be a finite number"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png")));
    }
}

// The demo's message board on ValveOpen with a display time-out of 3 s (set in the copy's
// scheme): a render shows the message for the valve's value until the sixth tick and the
// board's default text from then on, as the live window does 3 s after the value came.
TEST(RenderTest, TheMessageBoardsTimeOutRunsOutAtTheRendersMoment)
{
    TempDir::TTempDir out;
    const DemoCopy::TDemoCopy demo(kDemoSource);
    {
        // The board's record: the time-out (Integer), two bytes, then its default text.
        std::fstream scheme(demo.Path("FORMS/Demo.gdb"), std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(scheme)), std::istreambuf_iterator<char>());
        const std::string text = "\x0A\xCD\xE5\xF2 \xE4\xE0\xED\xED\xFB\xF5";  // "Нет данных" in code page 1251
        const size_t at = bytes.find(text);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(bytes.find(text, at + 1), std::string::npos) << "one board";
        ASSERT_GE(at, 6u);
        ASSERT_EQ(bytes.substr(at - 6, 6), std::string("\0\0\0\0\x02\x01", 6)) << "no time-out, centred";
        const int32_t timeout = 3000;
        scheme.seekp(std::streamoff(at - 6));
        scheme.write(reinterpret_cast<const char*>(&timeout), sizeof timeout);
    }
    // The board's face inside its frame: the message on dark green, the default on grey.
    const QPoint face(653, 255);
    const struct {
        int Ticks;
        QRgb Face;
    } kRows[] = {{0, 0x006000}, {5, 0x006000}, {6, 0x606060}, {20, 0x606060}};
    for (const auto& row : kRows) {
        SCOPED_TRACE("ticks " + std::to_string(row.Ticks));
        const std::string file = out.Path("ticks" + std::to_string(row.Ticks) + ".png");
        const TRun run = Render(demo.Root, file, {"--set", "ValveOpen=1", "--ticks", QString::number(row.Ticks)});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(file)));
        EXPECT_EQ(picture.pixel(face) & 0xFFFFFF, row.Face);
    }
}

// The README's picture of the demo scheme is the render it names: a render with the same
// values matches the committed picture pixel for pixel, except where the time shows.
// With KOV_UPDATE_GOLDEN=1 the committed picture is written from the render instead, for
// a person to look at in the change.
TEST(RenderTest, ReadmeSchemePictureIsTheRenderItNames)
{
    const std::string committed = TestPaths::Source("/docs/demo-scheme.png");
    TempDir::TTempDir out;
    const DemoCopy::TDemoCopy demo(kDemoSource);
    const TRun run = Render(demo.Root, out.Path("scheme.png"),
                            {"--set", "TankLevel=63.5", "--set", "PumpSpeed=1000", "--set", "ValveOpen=1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const char* update = std::getenv("KOV_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::copy_file(out.Path("scheme.png"), committed,
                                   std::filesystem::copy_options::overwrite_existing);
        return;
    }
    QImage got, expected;
    ASSERT_TRUE(got.load(QString::fromStdString(out.Path("scheme.png"))));
    ASSERT_TRUE(expected.load(QString::fromStdString(committed)));
    ASSERT_EQ(got.size(), expected.size());
    // What shows the time of the render: the date and time board, the trend's time axis
    // with the grid lines at its marks (a label at either end of the axis reaches out to the
    // trend element's own edges, 810..1590), and the micro-trend's plot, which draws the
    // samples taken while the render ran (a slow run takes one).
    const QRect clock(488, 234, 152, 24);
    const QRect timeAxis(810, 40, 780, 248);
    const QRect microTrend(490, 514, 300, 100);
    QRect differs;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (!clock.contains(x, y) && !timeAxis.contains(x, y) && !microTrend.contains(x, y) &&
                (got.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differs.isNull()) << "docs/demo-scheme.png differs from the render in (" << differs.x() << ", "
                                  << differs.y() << ") " << differs.width() << "x" << differs.height()
                                  << "; KOV_UPDATE_GOLDEN=1 writes it from the render";
}

// The scheme's right-hand column (the trend, the alarm manager under it) and, in it, the
// list of current alarms.
const QRect kRightColumn(808, 0, 792, 600);
const QRect kAlarmList(812, 422, 760, 70);

// A render of N ticks is the panel N half-seconds after it opened, the alarm view's own
// one-second timer included: the emergency that --set raises is in its list from the second
// tick on, as the live window lists it within a second, and the render with the README's
// values gives the README's picture of the alarm manager (except where the time shows).
TEST(RenderTest, TheAlarmListShowsTheAlarmsOfTheRendersMoment)
{
    TempDir::TTempDir out;
    const DemoCopy::TDemoCopy demo(kDemoSource);
    const QStringList emergency{"--set", "TankLevel=95", "--set", "PumpSpeed=1200", "--set", "Alarm=1"};
    std::map<int, QImage> list;
    for (const int ticks : {0, 1, 2, 5}) {
        const std::string file = out.Path("ticks" + std::to_string(ticks) + ".png");
        const TRun run = Render(demo.Root, file, emergency + QStringList{"--ticks", QString::number(ticks)});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(file)));
        list[ticks] = picture.copy(kAlarmList);
    }
    // The priority colours of the rows: 6 on navy, 3 on yellow, 9 on red.
    const auto rowsShown = [](const QImage& image) {
        int navy = 0, yellow = 0, red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y) & 0xFFFFFF;
                navy += c == 0x000080;
                yellow += c == 0xFFFF00;
                red += c == 0xFF0000;
            }
        return navy > 1000 && yellow > 1000 && red > 1000;
    };
    EXPECT_FALSE(rowsShown(list[0]));
    EXPECT_EQ(list[1], list[0]) << "half a second: the view's timer has not run yet";
    EXPECT_TRUE(rowsShown(list[2])) << "one second: the three alarms are listed";
    EXPECT_TRUE(rowsShown(list[5]));

    const std::string file = out.Path("readme.png");
    const TRun run = Render(demo.Root, file,
                            {"--set", "TankLevel=50", "--set", "TankLevel=95", "--set", "Alarm=1", "--set",
                             "TankLevel=50", "--ticks", "2"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    QImage got, expected;
    ASSERT_TRUE(got.load(QString::fromStdString(file)));
    got = got.copy(kRightColumn);
    ASSERT_TRUE(expected.load(QString::fromStdString(TestPaths::Source("/docs/demo-alarms.png"))));
    ASSERT_EQ(got.size(), expected.size());
    const QRect timeAxis(4, 40, 776, 248);
    const QRect alarmTime(20, 428, 160, 24);
    QRect differs;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (!timeAxis.contains(x, y) && !alarmTime.contains(x, y) &&
                (got.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differs.isNull()) << "docs/demo-alarms.png differs from the render in (" << differs.x() << ", "
                                  << differs.y() << ") " << differs.width() << "x" << differs.height();
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(e.path(), root).string();
        if (e.is_directory()) {
            files[relative + "/"] = "";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        files[relative] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

// A render is a look: with values that raise alarms and ticks that run the elements, the
// project keeps every file as it was, with and without a recorded archive, and gets none.
TEST(RenderTest, RenderLeavesTheProjectUntouched)
{
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "with an archive" : "without an archive");
        TempDir::TTempDir out;
        const DemoCopy::TDemoCopy demo(kDemoSource);
        if (recorded) {
            Archive::TSettings settings;
            settings.File = demo.Path("Data/archive.sqlite");
            settings.Tags = {{1, "TankLevel"}};
            std::string error;
            auto archive = Archive::TArchive::Open(settings, &error);
            ASSERT_TRUE(archive) << error;
            for (int i = 0; i < 10; ++i)
                archive->Record(1, Archive::KeyOf(36000000 + i * 1000, 739000), 10.0f * i);
            ASSERT_TRUE(archive->Flush());
            archive->Close();
        }
        const auto before = Snapshot(demo.Root);
        const TRun run = Render(demo.Root, out.Path("look.png"),
                                {"--set", "TankLevel=95", "--set", "PumpSpeed=1300", "--set", "ValveOpen=1", "--set",
                                 "Alarm=1", "--set", "TankLevel=5", "--ticks", "4"});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_TRUE(std::filesystem::exists(out.Path("look.png")));
        const auto after = Snapshot(demo.Root);
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(before.count(name) && before.at(name) == bytes) << name << " was written";
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(after.count(name)) << name << " is gone";
    }
}

}  // namespace
