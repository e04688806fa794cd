// Project loading: the files, the errors that name file and line, all-or-nothing
// loading, path resolution inside the project, and the simulated signals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/CNApi.h"
#include "core/Project.h"
#include "core/tests/ProjectFixture.h"
#include "testing/NonRegularFiles.h"

using CoreTest::kIni;
using CoreTest::kTags;
using CoreTest::TTempProject;

namespace {

// A project.ini whose [Events] holds count events E0, E1, ...
std::string ManyEvents(size_t count)
{
    std::string ini = "[Project]\nName=X\n[Events]\n";
    for (size_t i = 0; i < count; ++i)
        ini += "E" + std::to_string(i) + "=event " + std::to_string(i) + "\n";
    return ini;
}

float ValueOf(const char* name)
{
    float v = -1;
    EXPECT_TRUE(CNApi::GetByName(name, &v, nullptr)) << name;
    return v;
}

}  // namespace

TEST(ProjectLoad, ReadsSettingsModulesAndTagsInFileOrder)
{
    TTempProject dir;
    dir.MakeDir("Drivers/Veltmark");
    dir.MakeDir("Agent");
    dir.LoadStandard(std::string(kIni) +
                     "[Modules]\n"
                     "Veltmark1=driver;Veltmark.dlm;drivers\\VELTMARK\n"
                     "Pelistor=agent;Pelistor.agn;Agent\n"
                     "Skarnel=extension;Skarnel.Ext;\n"
                     "[Links]\n"
                     "veltmark1=Mode\n");
    auto p = Project::Current();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Name, "Demo");
    EXPECT_EQ(p->DecimalSeparator, ',');
    EXPECT_EQ(p->Folder, dir.Root);
    ASSERT_EQ(p->Modules.size(), 3u);
    EXPECT_EQ(p->Modules[0].Instance, "Veltmark1");
    EXPECT_EQ(p->Modules[0].Kind, Project::TModuleKind::Driver);
    EXPECT_EQ(p->Modules[0].Library, "Veltmark.dlm");
    EXPECT_EQ(p->Modules[0].Folder, dir.Root + "Drivers/Veltmark/");
    EXPECT_EQ(p->Modules[1].Kind, Project::TModuleKind::Agent);
    EXPECT_EQ(p->Modules[2].Folder, dir.Root);
    ASSERT_EQ(p->Links.size(), 1u);
    EXPECT_EQ(p->Links[0].Instance, "Veltmark1");
    EXPECT_EQ(p->Tags[p->Links[0].TagIndex].Name, "Mode");

    const char* order[] = {"Pump1", "Level", "Pump2", "Уставка", "Mode", "Temp"};
    ASSERT_EQ(p->Tags.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(p->Tags[i].Name, order[i]);
    const Project::TTag& level = p->Tags[1];
    EXPECT_EQ(level.Id, 5);
    EXPECT_EQ(level.Address, "MB2:DEVICE=2;ADDRESS=7");
    EXPECT_FLOAT_EQ(level.Value, 12.5f);
    EXPECT_FLOAT_EQ(level.WMin, 10);
    EXPECT_FLOAT_EQ(level.DeadBand, 0.5f);
    EXPECT_EQ(level.Units, "м");
    EXPECT_EQ(p->Tags[2].Inversion, 1);
    EXPECT_EQ(p->Tags[4].Source, 1);
    EXPECT_EQ(p->Tags[4].Type, 2);
    EXPECT_FLOAT_EQ(ValueOf("Level"), 12.5f);
}

TEST(ProjectLoad, BadLinesNameFileAndLineAndLeaveTheLoadedProject)
{
    const std::string header =
        "id;name;group;source;type;address;description;value;min;max;wmin;wmax;deadband;scale;units;format;inversion;"
        "divider\n";
    const std::string good = "1;A;;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n";
    const struct {
        const char* Name;
        std::string Ini;
        std::string Tags;
        std::string Expected;  // the start of the message, then what is wrong
        std::string What;
    } rows[] = {
        {"duplicate id", kIni, header + good + "1;B;;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n", "tags.csv:3:", "used twice"},
        {"duplicate name ignoring case", kIni, header + good + "2;a;;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n",
         "tags.csv:3:", "used twice"},
        {"id not a number", kIni, header + "x1;A;;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n", "tags.csv:2:", "column id"},
        {"id zero", kIni, header + "0;A;;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n", "tags.csv:2:", "above 0"},
        {"bad source", kIni, header + good + "\n2;B;;device;analog;;;0;0;1;0;1;0;1;;0;0;0\n", "tags.csv:4:", "source"},
        {"bad type", kIni, header + "2;B;;tag;float;;;0;0;1;0;1;0;1;;0;0;0\n", "tags.csv:2:", "type"},
        {"bad number", kIni, header + "2;B;;tag;analog;;;1..2;0;1;0;1;0;1;;0;0;0\n", "tags.csv:2:", "value"},
        {"missing field", kIni, header + "2;B;;tag;analog;;;0;0;1;0;1;0;1;;0;0\n",
         "tags.csv:2:", "expected 18 fields, found 17"},
        {"unclosed quote", kIni, header + "2;B;;tag;analog;\"MB1:1;;0;0;1;0;1;0;1;;0;0;0\n", "tags.csv:2:", "quote"},
        {"name too long", kIni, header + "2;" + std::string(41, 'N') + ";;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n",
         "tags.csv:2:", "longer than 40"},
        {"name outside 1251", kIni, header + "2;B\xE2\x82\xAC\xE4\xB8\xAD;;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n",
         "tags.csv:2:", "code page 1251"},
        {"empty name", kIni, header + "2;;;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n", "tags.csv:2:", "empty"},
        {"bad inversion", kIni, header + "2;B;;tag;analog;;;0;0;1;0;1;0;1;;0;2;0\n", "tags.csv:2:", "inversion"},
        {"unknown column", kIni, "id;name;colour\n1;A;red\n", "tags.csv:1:", "unknown column"},
        {"no name column", kIni, "id;group\n1;G\n", "tags.csv:1:", "\"name\" is missing"},
        {"empty tags file", kIni, "", "tags.csv:", "header"},
        {"invalid UTF-8", kIni, header + "2;B\xFF;;tag;analog;;;0;0;1;0;1;0;1;;0;0;0\n", "tags.csv:2:", "UTF-8"},
        {"no [Project]", "[Modules]\n", header + good, "project.ini:", "[Project] is missing"},
        {"no Name", "[Project]\nDecimalSeparator=.\n", header + good, "project.ini:1:", "no Name"},
        {"bad separator", "[Project]\nName=X\nDecimalSeparator=;\n", header + good,
         "project.ini:3:", "DecimalSeparator"},
        {"line without =", "[Project]\nName=X\n\nGarbage\n", header + good, "project.ini:4:", "key=value"},
        {"key outside a section", "Name=X\n[Project]\n", header + good, "project.ini:1:", "outside a section"},
        {"unknown section", "[Project]\nName=X\n[Drivers]\n", header + good, "project.ini:3:", "unknown section"},
        {"duplicate key", "[Project]\nName=X\nname=Y\n", header + good, "project.ini:3:", "twice"},
        {"duplicate key in other Cyrillic case", "[Project]\nName=X\n[Events]\nПуск=a\nСтоп=b\nпУСК=c\n", header + good,
         "project.ini:6:", "key пУСК appears twice"},
        {"more keys than a project file holds", ManyEvents(Project::kMaxIniKeys + 1), header + good,
         "project.ini:" + std::to_string(Project::kMaxIniKeys + 3) + ":", "more than 250000 keys"},
        {"larger than a project file", kIni + std::string(";") + std::string(Project::kMaxIniBytes, 'x') + "\n",
         header + good, "project.ini: ", "larger than 8388608 bytes"},
        {"bad module kind", "[Project]\nName=X\n[Modules]\nM=plugin;M.so;\n", header + good, "project.ini:4:", "kind"},
        {"library with a path", "[Project]\nName=X\n[Modules]\nM=driver;../evil.so;\n", header + good,
         "project.ini:4:", "plain file name"},
        {"module folder escapes", "[Project]\nName=X\n[Modules]\nM=driver;M.dlm;..\\..\\etc\n", header + good,
         "project.ini:4:", "not inside the project"},
        {"module folder missing", "[Project]\nName=X\n[Modules]\nM=driver;M.dlm;Nowhere\n", header + good,
         "project.ini:4:", "does not exist"},
        {"module fields", "[Project]\nName=X\n[Modules]\nM=driver;M.dlm\n", header + good,
         "project.ini:4:", "kind;library;folder"},
        {"signal on unknown tag", "[Project]\nName=X\n[Signals]\nZ=sine;1;0;1\n", header + good,
         "project.ini:4:", "unknown tag"},
        {"link of unknown module", "[Project]\nName=X\n[Links]\nM=A\n", header + good,
         "project.ini:4:", "unknown module"},
        {"link on unknown tag", "[Project]\nName=X\n[Modules]\nM=driver;M.dlm;\n[Links]\nM=Z\n", header + good,
         "project.ini:6:", "unknown tag"},
        {"signal period zero", "[Project]\nName=X\n[Signals]\nA=ramp;0;0;1\n", header + good,
         "project.ini:4:", "period"},
    };

    TTempProject loaded;
    loaded.LoadStandard();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        TTempProject bad;
        bad.Write("project.ini", r.Ini);
        bad.Write("tags.csv", r.Tags);
        std::string error;
        EXPECT_FALSE(Project::Load(bad.Root, &error));
        EXPECT_EQ(error.rfind(r.Expected, 0), 0u) << error;
        EXPECT_NE(error.find(r.What), std::string::npos) << error;
        // Nothing of the bad project is visible: the loaded one stays whole, values too.
        auto p = Project::Current();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Folder, loaded.Root);
        EXPECT_EQ(p->Tags.size(), 6u);
        EXPECT_FLOAT_EQ(ValueOf("Level"), 12.5f);
    }
}

// A section of many keys loads in one pass over them (each key one look-up), in file
// order; a repeated key is still found, named with its line.
TEST(ProjectLoad, ASectionOfManyKeysLoads)
{
    constexpr size_t kEvents = 100000;
    TTempProject dir;
    dir.Write("tags.csv", kTags);
    dir.Write("project.ini", ManyEvents(kEvents));
    std::string error;
    ASSERT_TRUE(Project::Load(dir.Root, &error)) << error;
    const auto p = Project::Current();
    ASSERT_EQ(p->Events.size(), kEvents);
    EXPECT_EQ(p->Events.front().Name, "E0");
    EXPECT_EQ(p->Events.back().Name, "E99999");
    EXPECT_EQ(p->Events.back().Description, "event 99999");

    dir.Write("project.ini", ManyEvents(kEvents) + "e512=again\n");
    EXPECT_FALSE(Project::Load(dir.Root, &error));
    EXPECT_EQ(error, "project.ini:" + std::to_string(kEvents + 4) + ": key e512 appears twice");
}

// A stop asked for (a signal to the host) ends a load as a fault does: the loaded
// project stays.
TEST(ProjectLoad, AStopEndsTheLoad)
{
    TTempProject loaded;
    loaded.LoadStandard();
    TTempProject other;
    other.Write("tags.csv", kTags);
    other.Write("project.ini", ManyEvents(1000));
    std::atomic<bool> stop{true};
    Project::TLoadOptions options;
    options.Stop = &stop;
    std::string error;
    EXPECT_FALSE(Project::Load(other.Root, &error, options));
    EXPECT_EQ(error, "the load was stopped");
    ASSERT_TRUE(Project::Current());
    EXPECT_EQ(Project::Current()->Folder, loaded.Root);
    stop = false;
    EXPECT_TRUE(Project::Load(other.Root, &error, options)) << error;
}

// tags.csv is bounded as project.ini is: a file past either bound is refused before it
// is read whole, with the bound named; a tail of holes costs neither time nor memory.
TEST(ProjectLoad, ATagsFileIsBoundedBySizeAndByLines)
{
    TTempProject loaded;
    loaded.LoadStandard();
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Make;
        std::string Expected;
    } rows[] = {
        {"a sparse tail of 512 MiB",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "id;name\n1;A\n";
             std::filesystem::resize_file(path, uintmax_t(512) << 20);
         },
         "tags.csv: the file is larger than 67108864 bytes, the most a project file may hold"},
        {"one line more than a tags file holds",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "id;name\n1;A\n" << std::string(Project::kMaxTagsLines - 1, '\n');
         },
         "tags.csv: the file has more than 1000000 lines, the most a project file may hold"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        TTempProject bad;
        bad.Write("project.ini", kIni);
        r.Make(bad.Path("tags.csv"));
        std::string error;
        EXPECT_FALSE(Project::Load(bad.Root, &error));
        EXPECT_EQ(error, r.Expected);
        ASSERT_TRUE(Project::Current());
        EXPECT_EQ(Project::Current()->Folder, loaded.Root);
    }
    // At the bound itself the file loads.
    TTempProject full;
    full.Write("project.ini", kIni);
    std::ofstream(full.Path("tags.csv"), std::ios::binary) << "id;name\n1;A\n"
                                                           << std::string(Project::kMaxTagsLines - 2, '\n');
    std::string error;
    EXPECT_TRUE(Project::Load(full.Root, &error)) << error;
}

TEST(ProjectLoad, MissingFilesAndFolder)
{
    TTempProject dir;
    std::string error;
    EXPECT_FALSE(Project::Load(dir.Root + "absent", &error));
    EXPECT_NE(error.find("absent"), std::string::npos) << error;
    EXPECT_FALSE(Project::Load(dir.Root, &error));
    EXPECT_EQ(error, "tags.csv: cannot be opened");
    dir.Write("tags.csv", kTags);
    EXPECT_FALSE(Project::Load(dir.Root, &error));
    EXPECT_EQ(error, "project.ini: cannot be opened");
}

// A FIFO, socket, folder or device in place of a project file is refused at once: the
// load neither waits for a writer nor reads without end.
TEST(ProjectLoad, NonRegularFilesInPlaceOfTheProjectFilesAreRefused)
{
    for (const char* file : {"tags.csv", "project.ini"})
        for (const NonRegularFiles::TFile& special : NonRegularFiles::All()) {
            SCOPED_TRACE(std::string(file) + " as " + special.Name);
            TTempProject dir;
            dir.Write("tags.csv", kTags);
            dir.Write("project.ini", kIni);
            ASSERT_TRUE(NonRegularFiles::Make(special.Kind, dir.Path(file)));
            std::string error;
            EXPECT_FALSE(Project::Load(dir.Root, &error));
            EXPECT_EQ(error, std::string(file) + ": is not a regular file");
        }
}

TEST(ProjectLoad, GenerationMovesOnEachLoadAndUnloadButNotOnAFailedLoad)
{
    TTempProject dir;
    const uint64_t start = Project::Generation();
    dir.LoadStandard();
    const uint64_t loaded = Project::Generation();
    EXPECT_NE(loaded, start);

    std::string error;
    EXPECT_FALSE(Project::Load(dir.Root + "absent", &error));
    EXPECT_EQ(Project::Generation(), loaded);

    dir.LoadStandard();  // the same folder again is a new project
    const uint64_t reloaded = Project::Generation();
    EXPECT_NE(reloaded, loaded);

    Project::Unload();
    const uint64_t unloaded = Project::Generation();
    EXPECT_NE(unloaded, reloaded);
    EXPECT_NE(unloaded, start);
}

TEST(ProjectLoad, AcceptsBomCrLfBlankLinesCommentsAndShortHeader)
{
    TTempProject dir;
    dir.Write("project.ini", "\xEF\xBB\xBF; the demo\r\n[project]\r\nname = Short\r\n");
    dir.Write("tags.csv", "\xEF\xBB\xBFname;id\r\n\r\nX;7\r\n\"Y;Z\";8\r\n");
    std::string error;
    ASSERT_TRUE(Project::Load(dir.Root, &error)) << error;
    auto p = Project::Current();
    EXPECT_EQ(p->Name, "Short");
    EXPECT_EQ(p->DecimalSeparator, '.');
    ASSERT_EQ(p->Tags.size(), 2u);
    EXPECT_EQ(p->Tags[1].Name, "Y;Z");
    EXPECT_EQ(p->Tags[1].Id, 8);
    EXPECT_EQ(p->Tags[1].Source, 0);
    EXPECT_EQ(p->Tags[1].Type, 0);
}

TEST(ProjectPaths, ResolveIgnoresCaseAndStaysInside)
{
    TTempProject dir;
    dir.MakeDir("Forms");
    dir.MakeDir("Data/Alarms");
    dir.MakeDir("Debugger");
    dir.Write("Forms/Main.gdb", "GDB");
    dir.LoadStandard();
    const struct {
        std::string In;
        std::optional<std::string> Out;
    } rows[] = {
        {"FORMS\\main.GDB", dir.Root + "Forms/Main.gdb"},
        {"forms/Main.gdb", dir.Root + "Forms/Main.gdb"},
        {"Data\\ALARMS\\", dir.Root + "Data/Alarms/"},
        {"DATA\\ALARMS\\2024.alm", dir.Root + "Data/Alarms/2024.alm"},
        {"DEBUGGER\\new\\x.log", dir.Root + "Debugger/new/x.log"},
        {"FORMS\\.\\Main.gdb", dir.Root + "Forms/Main.gdb"},
        {dir.Root + "FORMS\\Main.gdb", dir.Root + "Forms/Main.gdb"},
        {"..\\etc\\passwd", std::nullopt},
        {"FORMS\\..\\..\\x", std::nullopt},
        {"FORMS/../tags.csv", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\etc\\passwd", std::nullopt},
        {"C:\\Windows\\x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.In);
        EXPECT_EQ(Project::ResolvePath(r.In), r.Out);
    }
}

TEST(ProjectPaths, LinkLeadingOutIsRefused)
{
    TTempProject dir;
    TTempProject outside;
    outside.Write("secret.txt", "x");
    // Without an archive, which would make the folder Data itself.
    dir.LoadStandard(std::string(kIni) + "[Archive]\nEnabled=0\n");
    ASSERT_EQ(symlink(outside.Root.c_str(), (dir.Root + "Data").c_str()), 0);
    EXPECT_EQ(Project::ResolvePath("DATA\\secret.txt"), std::nullopt);
    EXPECT_EQ(Project::ResolvePath("data"), std::nullopt);
}

TEST(ProjectSignals, StepComputesSineRampAndSquare)
{
    TTempProject dir;
    dir.LoadStandard(std::string(kIni) +
                     "[Signals]\n"
                     "Level=sine;4;0;100\n"
                     "Temp=ramp;10;0;50\n"
                     "Pump1=square;2;0;1\n");
    Project::StepSignals(500);
    EXPECT_NEAR(ValueOf("Level"), 85.3553, 1e-3);  // an eighth of a turn: 50 + 50 sin(45°)
    EXPECT_NEAR(ValueOf("Temp"), 2.5, 1e-4);
    EXPECT_FLOAT_EQ(ValueOf("Pump1"), 1);
    Project::StepSignals(500);
    EXPECT_NEAR(ValueOf("Level"), 100, 1e-3);
    EXPECT_NEAR(ValueOf("Temp"), 5, 1e-4);
    EXPECT_FLOAT_EQ(ValueOf("Pump1"), 0);
    Project::StepSignals(2000);  // 3 s: three quarters of the sine's turn
    EXPECT_NEAR(ValueOf("Level"), 0, 1e-3);
    EXPECT_NEAR(ValueOf("Temp"), 15, 1e-4);
    // The values a step writes carry the step's one moment.
    CoreRecords::TTimeStamp level{}, temp{};
    ASSERT_TRUE(CNApi::GetByName("Level", nullptr, &level));
    ASSERT_TRUE(CNApi::GetByName("Temp", nullptr, &temp));
    EXPECT_EQ(level.Time, temp.Time);
    EXPECT_EQ(level.Date, temp.Date);
}

TEST(ProjectSignals, SquareWritesOnlyAtItsEdgesSoAWriteHoldsUntilTheNext)
{
    TTempProject dir;
    dir.LoadStandard(std::string(kIni) +
                     "[Signals]\n"
                     "Pump1=square;2;10;20\n"
                     "Level=sine;4;0;100\n");
    std::string error;
    struct TStep {
        uint32_t ElapsedMs;
        float Written;  // the operator's write after the step; NAN: none
        float Expected;
    };
    // The square is high in the first half of its 2 s period, low in the second.
    const TStep steps[] = {
        {100, 5, 20},    // first step: the high half is written, then the operator writes 5
        {800, NAN, 5},   // 0.9 s: no edge yet, the write holds
        {100, 7, 10},    // 1.0 s: the falling edge; then the operator writes 7
        {500, NAN, 7},   // 1.5 s
        {400, NAN, 7},   // 1.9 s
        {100, NAN, 20},  // 2.0 s: the rising edge
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        Project::StepSignals(steps[i].ElapsedMs);
        EXPECT_FLOAT_EQ(ValueOf("Pump1"), steps[i].Expected);
        if (!std::isnan(steps[i].Written)) {
            ASSERT_TRUE(Project::SetValue("Pump1", steps[i].Written, &error)) << error;
        }
    }
    // A sine has no edges: each step is its own.
    ASSERT_TRUE(Project::SetValue("Level", 33, &error)) << error;
    Project::StepSignals(100);
    EXPECT_NE(ValueOf("Level"), 33);
}

TEST(ProjectSetValue, ByNameAndErrors)
{
    TTempProject dir;
    dir.LoadStandard();
    std::string error;
    EXPECT_TRUE(Project::SetValue("уставка", 42, &error)) << error;
    EXPECT_FLOAT_EQ(ValueOf("Уставка"), 42);
    EXPECT_FALSE(Project::SetValue("Nope", 1, &error));
    EXPECT_EQ(error, "unknown tag \"Nope\"");
}
