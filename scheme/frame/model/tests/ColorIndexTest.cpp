// Colour, state and point lists: stream and file forms against hand-built bytes and the
// fixture files, lookups, damaged forms, and the global tables that run-mode
// initialisation fills from the project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "scheme/frame/model/ColorIndex.h"
#include "testing/ByteBuilder.h"
#include "testing/NonRegularFiles.h"
#include "testing/TempProject.h"
#include "testing/TestPaths.h"

namespace {

using ColorIndex::TColorIndexList;
using ColorIndex::TElementDisplayState;
using ColorIndex::TElementStateEntry;
using ColorIndex::TElementStateList;
using FrameTest::TBytes;
using Stream::TMemoryStream;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fixture files' contents, field by field.
std::vector<uint8_t> ColorFixtureBytes()
{
    return TBytes()
        .I32(2)
        .F32(0)
        .F32(0.5f)
        .I32(0x808080)
        .I32(0x808080)
        .U8(0)
        .Zeros(3)
        .F32(0.5f)
        .F32(10)
        .I32(0x00FFFF)
        .I32(0x000000)
        .U8(3)
        .Zeros(3)
        .Get();
}

std::vector<uint8_t> StateFixtureBytes()
{
    return TBytes()
        .I32(1)
        .I32(3)
        .F32(0)
        .F32(0)
        .I32(5)
        .I32(50)
        .U8(0)
        .Zeros(3)
        .F32(1)
        .F32(1)
        .I32(6)
        .I32(60)
        .U8(1)
        .Zeros(3)
        .F32(2)
        .F32(100)
        .I32(7)
        .I32(70)
        .U8(2)
        .Zeros(3)
        .Get();
}

const std::string kFixtures = TestPaths::Source("/scheme/frame/model/tests/fixtures");

// Global tables as the library holds them between tests: fresh and empty.
class ColorIndexGlobal : public ::testing::Test {
protected:
    void SetUp() override { ColorIndex::CreateGlobalTables(); }
    void TearDown() override { ColorIndex::CreateGlobalTables(); }
};

TEST(ColorIndexList, StreamFormIsCountThenRows)
{
    TColorIndexList list;
    list.AddEntry(0, 0.5f, 0x808080, 0x808080, 0);
    list.AddEntry(0.5f, 10, 0x00FFFF, 0x000000, 3);
    TMemoryStream m;
    ASSERT_TRUE(list.SaveToStream(&m));
    EXPECT_EQ(m.Bytes(), ColorFixtureBytes());
    EXPECT_EQ(ReadFile(kFixtures + "/ColorIndex.dat"), ColorFixtureBytes());

    // Loading appends.
    TColorIndexList other;
    other.AddEntry(7, 7, 1, 1, 0);
    TMemoryStream in(ColorFixtureBytes());
    ASSERT_TRUE(other.LoadFromStream(&in));
    ASSERT_EQ(other.Count, 3);
    EXPECT_EQ(other.Entry(2)->Color1, 0x00FFFF);
    EXPECT_EQ(other.Entry(2)->Kind, 3);

    TMemoryStream empty(TBytes().I32(0).Get());
    TColorIndexList none;
    EXPECT_TRUE(none.LoadFromStream(&empty));
    EXPECT_EQ(none.Count, 0);
    EXPECT_FALSE(none.SaveToStream(nullptr));
    EXPECT_FALSE(none.LoadFromStream(nullptr));
}

TEST(ColorIndexList, DamagedStreamsAppendNothing)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    const TCase cases[] = {
        {"shorter than a count", TBytes().U8(1).U8(0).Get()},
        {"count past the end", TBytes().I32(3).F32(0).F32(1).I32(1).I32(1).U8(0).Zeros(3).Get()},
        {"row cut short", TBytes().I32(1).F32(0).F32(1).I32(1).Get()},
        {"negative count", TBytes().I32(-1).Get()},
        {"huge count", TBytes().I32(0x7FFFFFFF).Get()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TColorIndexList list;
        list.AddEntry(9, 9, 9, 9, 0);
        TMemoryStream m(c.Bytes);
        EXPECT_FALSE(list.LoadFromStream(&m));
        EXPECT_EQ(list.Count, 1);
    }
}

TEST(ColorIndexList, LookupTakesTheFirstMatchingRowBoundsIncluded)
{
    TColorIndexList list;
    list.AddEntry(0, 10, 0x111111, 0x222222, 3);
    list.AddEntry(5, 20, 0x333333, 0x444444, 1);  // overlaps the first
    struct TCase {
        float Value;
        bool Found;
        int32_t Color1;
    };
    const TCase cases[] = {{0, true, 0x111111},  {10, true, 0x111111}, {7, true, 0x111111}, {10.5f, true, 0x333333},
                           {20, true, 0x333333}, {20.01f, false, 0},   {-0.01f, false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        TElementDisplayState state{0x0ABCDE, 0x0ABCDE, 6, 1};
        EXPECT_EQ(list.Lookup(c.Value, state), c.Found);
        if (c.Found) {
            EXPECT_EQ(state.Color1, c.Color1);
            EXPECT_EQ(state.Phase, 0);
        } else {
            EXPECT_EQ(state, (TElementDisplayState{0x0ABCDE, 0x0ABCDE, 6, 1})) << "untouched";
        }
    }
    TElementDisplayState state;
    EXPECT_FALSE(TColorIndexList().Lookup(0, state));
}

TEST(ColorIndexList, DefaultsBase64AndFiles)
{
    TColorIndexList list;
    list.AddEntry(100, 100, 1, 1, 0);
    list.SetDefaults();
    ASSERT_EQ(list.Count, 4);
    const int32_t colours[4] = {0x000000, 0x00FF00, 0x0000FF, 0xC0C0C0};
    for (int32_t i = 0; i < 4; ++i) {
        TElementDisplayState s;
        ASSERT_TRUE(list.Lookup(static_cast<float>(i), s));
        EXPECT_EQ(s, (TElementDisplayState{colours[i], colours[i], 0, 0}));
    }

    std::string text;
    ASSERT_TRUE(list.ToBase64Text(text));
    TColorIndexList back;
    back.AddEntry(50, 50, 5, 5, 0);
    ASSERT_TRUE(back.FromBase64Text(text));
    TMemoryStream a, b;
    list.SaveToStream(&a);
    back.SaveToStream(&b);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    EXPECT_TRUE(back.FromBase64Text(""));
    EXPECT_EQ(back.Count, 0);
    EXPECT_FALSE(back.FromBase64Text("not base64!"));

    TempProject::TTempProject dir;
    const std::string file = dir.Root + "colours.dat";
    ASSERT_TRUE(list.SaveToFile(file));
    EXPECT_EQ(ReadFile(file), a.Bytes());
    TColorIndexList fromFile;
    ASSERT_TRUE(fromFile.LoadFromFile(file));
    EXPECT_EQ(fromFile.Count, 4);
    EXPECT_FALSE(fromFile.LoadFromFile(dir.Root + "missing.dat"));
    EXPECT_FALSE(fromFile.LoadFromFile(""));
    EXPECT_FALSE(list.SaveToFile(""));
    EXPECT_FALSE(list.SaveToFile(dir.Root + "no/such/folder.dat"));
}

TEST(ElementStateList, StreamFormLookupAndDefault)
{
    TMemoryStream in(StateFixtureBytes());
    TElementStateList list;
    ASSERT_TRUE(list.LoadFromStream(&in));
    EXPECT_EQ(list.DefaultIndex, 1);
    ASSERT_EQ(list.Count, 3);
    TMemoryStream out;
    ASSERT_TRUE(list.SaveToStream(&out));
    EXPECT_EQ(out.Bytes(), StateFixtureBytes());
    EXPECT_EQ(ReadFile(kFixtures + "/StateIndex.dat"), StateFixtureBytes());

    TElementStateEntry e{};
    ASSERT_TRUE(list.Lookup(50, e));
    EXPECT_EQ(e.State, 7);
    EXPECT_EQ(e.Value2, 70);
    EXPECT_EQ(e.Kind, 2);
    ASSERT_TRUE(list.Lookup(-3, e)) << "outside every range: the default row";
    EXPECT_EQ(e.State, 6);
    ASSERT_TRUE(list.GetDefault(e));
    EXPECT_EQ(e.State, 6);

    list.DefaultIndex = -1;
    EXPECT_FALSE(list.Lookup(-3, e));
    EXPECT_FALSE(list.GetDefault(e));
    EXPECT_EQ(e.State, 0);
    EXPECT_EQ(e.Low, 0);
    list.DefaultIndex = 3;
    EXPECT_FALSE(list.GetDefault(e));

    TElementStateList empty;
    EXPECT_EQ(empty.DefaultIndex, -1);
    EXPECT_FALSE(empty.Lookup(0, e));
}

TEST(ElementStateList, DamagedStreamsAppendNoRow)
{
    TElementStateList list;
    TMemoryStream m(TBytes().I32(2).I32(5).F32(0).F32(1).I32(1).I32(1).U8(0).Zeros(3).Get());
    EXPECT_FALSE(list.LoadFromStream(&m));
    EXPECT_EQ(list.Count, 0);
    TMemoryStream cut(TBytes().I32(2).Get());
    EXPECT_FALSE(list.LoadFromStream(&cut));
    EXPECT_EQ(list.Count, 0);
}

TEST(ElementStateList, DefaultsAndAppendFrom)
{
    TElementStateList list;
    list.DefaultIndex = 4;
    list.SetDefaults();
    ASSERT_EQ(list.Count, 16);
    EXPECT_EQ(list.DefaultIndex, 4) << "the default index is not changed";
    TElementStateEntry e{};
    ASSERT_TRUE(list.Lookup(15, e));
    EXPECT_EQ(e.State, 15);
    EXPECT_EQ(e.Value2, 15);

    TElementStateList copy;
    copy.AppendFrom(list);
    EXPECT_EQ(copy.Count, 16);
    EXPECT_EQ(copy.DefaultIndex, 4);
}

TEST(ActivePointList, HoldsPointsInOrder)
{
    ColorIndex::TActivePointList points;
    points.AddPoint(3, 4);
    points.AddPoint(-1, 7);
    ASSERT_EQ(points.Count, 2);
    EXPECT_EQ(points.Point(1)->X, -1);
    EXPECT_EQ(points.Point(1)->Y, 7);
    EXPECT_EQ(points.Point(2), nullptr);
}

TEST_F(ColorIndexGlobal, RunModeTablesComeFromTheProjectFiles)
{
    TempProject::TTempProject project;
    std::filesystem::create_directories(project.Root + "Data");
    std::filesystem::copy_file(kFixtures + "/ColorIndex.dat", project.Root + "Data/colorindex.dat");
    std::filesystem::copy_file(kFixtures + "/StateIndex.dat", project.Root + "Data/StateIndex.dat");
    project.Load("id;name\n1;Level\n");

    ColorIndex::LoadDefaultStateTables();
    ASSERT_EQ(ColorIndex::GlobalColorTable()->Count, 2);
    ASSERT_EQ(ColorIndex::GlobalStateTable()->Count, 3);
    EXPECT_EQ(ColorIndex::GlobalStateTable()->DefaultIndex, 1);

    TElementDisplayState s;
    ASSERT_TRUE(ColorIndex::DefaultColorLookup(5, s));
    EXPECT_EQ(s, (TElementDisplayState{0x00FFFF, 0x000000, 3, 0}));
    EXPECT_FALSE(ColorIndex::DefaultColorLookup(11, s));
    EXPECT_EQ(s, (TElementDisplayState{0x0000FF, 0x0000FF, 0, 0})) << "no row: red";

    TElementStateList copy;
    ASSERT_TRUE(ColorIndex::CopyDefaultStateTable(2, &copy));
    ASSERT_EQ(copy.Count, 2);
    EXPECT_EQ(copy.Entry(1)->State, 6);
    EXPECT_EQ(copy.DefaultIndex, 1);

    TColorIndexList colours;
    colours.AddEntry(1, 1, 1, 1, 0);
    ASSERT_TRUE(ColorIndex::CopyDefaultColorTable(&colours));
    EXPECT_EQ(colours.Count, 2);
}

TEST_F(ColorIndexGlobal, ProjectFilesThatAreEmptyMissingOrDamaged)
{
    struct TCase {
        const char* Name;
        std::optional<std::vector<uint8_t>> Colours;
        std::optional<std::vector<uint8_t>> States;
        int32_t ColourRows;
        int32_t StateRows;
    };
    const TCase cases[] = {
        // Count 0 is a valid table: the built-in rows do not come back.
        {"empty colour table", TBytes().I32(0).Get(), StateFixtureBytes(), 0, 3},
        {"missing files", std::nullopt, std::nullopt, 4, 16},
        {"damaged files", TBytes().I32(5).Zeros(20).Get(), TBytes().I32(0).I32(9).Get(), 4, 16},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempProject::TTempProject project;
        std::filesystem::create_directories(project.Root + "DATA");
        if (c.Colours)
            WriteFile(project.Root + "DATA/ColorIndex.dat", *c.Colours);
        if (c.States)
            WriteFile(project.Root + "DATA/StateIndex.dat", *c.States);
        project.Load("id;name\n1;Level\n");
        ColorIndex::LoadDefaultStateTables();
        EXPECT_EQ(ColorIndex::GlobalColorTable()->Count, c.ColourRows);
        EXPECT_EQ(ColorIndex::GlobalStateTable()->Count, c.StateRows);
    }
    // With an empty global colour table every value shows red.
    ColorIndex::GlobalColorTable()->FreeAll();
    TElementDisplayState s{1, 2, 3, 1};
    EXPECT_FALSE(ColorIndex::DefaultColorLookup(0, s));
    EXPECT_EQ(s, (TElementDisplayState{0x0000FF, 0x0000FF, 0, 0}));
}

// A FIFO, socket, folder or device in place of a table file gives the built-in rows at
// once instead of holding the load.
TEST_F(ColorIndexGlobal, NonRegularFilesInPlaceOfTheTableFilesGiveTheBuiltInRows)
{
    for (const char* file : {"DATA/ColorIndex.dat", "DATA/StateIndex.dat"})
        for (const NonRegularFiles::TFile& special : NonRegularFiles::All()) {
            SCOPED_TRACE(std::string(file) + " as " + special.Name);
            TempProject::TTempProject project;
            std::filesystem::create_directories(project.Root + "DATA");
            WriteFile(project.Root + "DATA/ColorIndex.dat", TBytes().I32(0).Get());
            WriteFile(project.Root + "DATA/StateIndex.dat", StateFixtureBytes());
            ASSERT_TRUE(NonRegularFiles::Make(special.Kind, project.Root + file));
            project.Load("id;name\n1;Level\n");
            ColorIndex::LoadDefaultStateTables();
            const bool colours = std::string(file) == "DATA/ColorIndex.dat";
            EXPECT_EQ(ColorIndex::GlobalColorTable()->Count, colours ? 4 : 0);
            EXPECT_EQ(ColorIndex::GlobalStateTable()->Count, colours ? 3 : 16);
        }
}

TEST_F(ColorIndexGlobal, WithoutAProjectTheBuiltInRows)
{
    Project::Unload();
    ColorIndex::LoadDefaultStateTables();
    EXPECT_EQ(ColorIndex::GlobalColorTable()->Count, 4);
    EXPECT_EQ(ColorIndex::GlobalStateTable()->Count, 16);
}

TEST_F(ColorIndexGlobal, CopiesWhenTheGlobalTablesAreEmptyOrGone)
{
    // Design mode: the global tables stay empty.
    TElementStateList states;
    ASSERT_TRUE(ColorIndex::CopyDefaultStateTable(3, &states));
    EXPECT_EQ(states.Count, 3) << "16 built-in rows, then cut to 3";
    EXPECT_EQ(states.Entry(2)->State, 2);
    EXPECT_FALSE(ColorIndex::CopyDefaultStateTable(0, &states));
    EXPECT_FALSE(ColorIndex::CopyDefaultStateTable(3, nullptr));

    ColorIndex::FreeGlobalTables();
    TElementStateList fresh;
    EXPECT_FALSE(ColorIndex::CopyDefaultStateTable(5, &fresh));
    EXPECT_EQ(fresh.Count, 16);
    TColorIndexList colours;
    EXPECT_FALSE(ColorIndex::CopyDefaultColorTable(&colours));
    TElementDisplayState s;
    EXPECT_FALSE(ColorIndex::DefaultColorLookup(1, s));
    EXPECT_EQ(s.Color1, 0x0000FF);
}

TEST(ColorIndexBlink, ToggleSwapsColoursExceptForKindFive)
{
    TElementDisplayState s{1, 2, 3, 0};
    ColorIndex::ToggleBlinkState(s);
    EXPECT_EQ(s, (TElementDisplayState{2, 1, 3, 1}));
    ColorIndex::ToggleBlinkState(s);
    EXPECT_EQ(s, (TElementDisplayState{1, 2, 3, 0}));
    TElementDisplayState t{1, 2, 5, 0};
    ColorIndex::ToggleBlinkState(t);
    EXPECT_EQ(t, (TElementDisplayState{1, 2, 5, 1}));
}

}  // namespace
