// The sound and help catalogues: keys, paths inside the project, the catalogue file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/LLApi.h"
#include "scheme/tables/FileData.h"
#include "testing/TempProject.h"

namespace {

using namespace FileData;

// Each test starts with a loaded project and a catalogue of three entries whose order fixes their
// positions: 0 has its file on disk, 1 is disabled and 2 names a file that was not written. The
// tests tell the reasons for an empty path apart by these three.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load("id;name;value;min;max\n");
        Project.MakeDir("Data/Alarms/Sound");
        Project.Write("Data/Alarms/Sound/horn.wav", "RIFF");
        Project.Write("Data/Alarms/Sound/default.wav", "RIFF");
        Sounds.AddEntry(MakeEntry("Horn", "horn.wav", "loud", true));
        // Off shares horn.wav with Horn, so when its path comes back empty the cause is the
        // disabled flag and not a missing file.
        Sounds.AddEntry(MakeEntry("Off", "horn.wav", "", false));
        Sounds.AddEntry(MakeEntry("Gone", "gone.wav", "", true));
    }

    TempProject::TTempProject Project;
    TCustomDataFile Sounds{kSoundFolder};
};

TEST_F(Catalogue, KeysFindWithOtherCaseOrBlanks)
{
    int32_t position = -1;
    ASSERT_NE(Sounds.FindEntry("  hORN ", position), nullptr);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(Sounds.FindEntry("Siren", position), nullptr);
    // A failed search writes -1 over the 0 left by the search before, so a caller can't go on with
    // an old position.
    EXPECT_EQ(position, -1);
    // Adding compares keys as searching does, without regard to case, so HORN counts as a
    // duplicate of Horn and is refused with false.
    EXPECT_FALSE(Sounds.AddEntry(MakeEntry("HORN", "x.wav", "", true)));
}

TEST_F(Catalogue, PathsResolveInsideTheProjectOnly)
{
    const std::string horn = Project.Root + "Data/Alarms/Sound/horn.wav";
    EXPECT_EQ(Sounds.ResolvePath("horn", true), horn);
    EXPECT_EQ(Sounds.ResolvePath("Off", false), "") << "a disabled entry has no file";
    EXPECT_EQ(Sounds.ResolvePath("Gone", true), "") << "must exist";
    // With the second argument false the path is built without looking at the disk, so the same
    // entry that gave nothing a line earlier now gives its path.
    EXPECT_EQ(Sounds.ResolvePath("Gone", false), Project.Root + "Data/Alarms/Sound/gone.wav");
    EXPECT_EQ(Sounds.DefaultPath(true), "");
    // The blanks on both sides are dropped before the name is joined to the folder; with them the
    // existence check would not find default.wav.
    Sounds.DefaultFileName = " default.wav ";
    EXPECT_EQ(Sounds.DefaultPath(true), Project.Root + "Data/Alarms/Sound/default.wav");

    // Names that lead out of the project are refused and named in the journal.
    LLApi::Clear();
    Project.Write("secret.wav", "RIFF");
    // Three steps up from Data/Alarms/Sound end where Write has just put secret.wav, so the file
    // is there and the refusal comes from the path alone. The lookup asks for no existence check
    // either.
    Sounds.AddEntry(MakeEntry("Up", "..\\..\\..\\secret.wav", "", true));
    EXPECT_EQ(Sounds.ResolvePath("Up", false), "");
    TCustomDataFile absolute(kSoundFolder);
    // With Relative at 0 the entry's name is joined to Folder itself instead of the catalogue's
    // folder in the project, which is how the next cases reach a drive path and a root path.
    absolute.Relative = 0;
    absolute.Folder = "C:\\Sounds\\";
    absolute.AddEntry(MakeEntry("Drive", "horn.wav", "", true));
    EXPECT_EQ(absolute.ResolvePath("Drive", false), "");
    absolute.Folder = "/etc/";
    absolute.AddEntry(MakeEntry("Etc", "passwd", "", true));
    EXPECT_EQ(absolute.ResolvePath("Etc", false), "");
    absolute.Folder = Project.Root + "Data/Alarms/Sound/";
    EXPECT_EQ(absolute.ResolvePath("Drive", true), horn) << "an absolute folder inside the project is fine";
    int refused = 0;
    for (const LLApi::TJournalEntry& e : LLApi::Entries())
        refused += e.Text.find("Путь вне проекта") != std::string::npos;
    // Up, Drive and Etc leave one journal line each. The last lookup, whose absolute folder lies
    // in the project, leaves none.
    EXPECT_EQ(refused, 3);
}

TEST_F(Catalogue, DeleteRebuildsTheIndexAndCopyTakesEverythingButTheSubFolder)
{
    Sounds.DeleteEntry(0);
    // Two entries are left after the first call, so 7 is out of range and must change nothing.
    Sounds.DeleteEntry(7);
    int32_t position = -1;
    EXPECT_EQ(Sounds.FindEntry("Horn", position), nullptr);
    ASSERT_NE(Sounds.FindEntry("gone", position), nullptr);
    // Gone moved from 2 to 1 when Horn went; an index not rebuilt would still answer 2.
    EXPECT_EQ(position, 1);

    TCustomDataFile help(kHelpFolder);
    Sounds.DefaultFileName = "d.wav";
    Sounds.Relative = 0;
    // Entries, default name and Relative come from the source, while help keeps the sub-folder it
    // was constructed with.
    help.CopyFrom(&Sounds);
    EXPECT_EQ(help.SubFolder(), kHelpFolder);
    EXPECT_EQ(help.Keys(), (std::vector<std::string>{"Off", "Gone"}));
    EXPECT_EQ(help.DefaultFileName, "d.wav");
    EXPECT_EQ(help.Relative, 0);
}

TEST_F(Catalogue, ExportedFileReadsBack)
{
    TCustomDataFile empty(kHelpFolder);
    empty.DefaultFileName = "index.html";
    empty.Folder = "Data\\Pages";
    empty.Relative = 0;
    const std::string file = Project.Path("empty.ahd");
    ASSERT_TRUE(empty.ExportTo(file));
    // An empty catalogue is a bare header of 2312 bytes, and reading it back succeeds with a count
    // of 0.
    EXPECT_EQ(std::filesystem::file_size(file), 2312u);
    TCustomDataFile back(kHelpFolder);
    ASSERT_TRUE(back.ImportFrom(file));
    EXPECT_EQ(back.Count, 0);
    EXPECT_EQ(back.DefaultFileName, "index.html");
    EXPECT_EQ(back.Folder, "Data\\Pages\\") << "a folder without a trailing backslash gets one";
    EXPECT_EQ(back.Relative, 0);

    const std::string sounds = Project.Path("sounds.asd");
    ASSERT_TRUE(Sounds.ExportTo(sounds));
    const std::string bytes = Project.Read("sounds.asd");
    // Each entry takes a fixed 769 bytes, so three of them give 2312 + 2307 = 4619.
    ASSERT_EQ(bytes.size(), 2312u + 3 * 769);
    // The first entry starts right behind the header with a length byte, 4, and then the
    // characters of its key. H is no hex digit, so the escape ends after 04.
    EXPECT_EQ(bytes.substr(2312, 5), std::string("\x04Horn"));
    TCustomDataFile imported(kSoundFolder);
    ASSERT_TRUE(imported.ImportFrom(sounds));
    EXPECT_EQ(imported.Keys(), Sounds.Keys());
    ASSERT_TRUE(imported.ExportTo(Project.Path("again.asd")));
    // Comparing whole files also covers the unused tails of the fixed-size fields, which must come
    // out the same on each export.
    EXPECT_EQ(Project.Read("again.asd"), bytes);
}

TEST_F(Catalogue, ImportOfADamagedFileKeepsWhatWasReadAndAnIndex)
{
    const std::string sounds = Project.Path("sounds.asd");
    ASSERT_TRUE(Sounds.ExportTo(sounds));
    std::string bytes = Project.Read("sounds.asd");
    const int32_t huge = 1 << 30;
    // The entry count is the last four bytes of the header, 2308 to 2311. At 769 bytes an entry
    // this one would need some 825 GB, so memory can't be reserved on its word.
    std::memcpy(bytes.data() + 2308, &huge, 4);
    Project.Write("huge.asd", bytes);
    TCustomDataFile imported(kSoundFolder);
    EXPECT_FALSE(imported.ImportFrom(Project.Path("huge.asd")));
    EXPECT_EQ(imported.Keys(), Sounds.Keys()) << "a count the file cannot hold is believed as far as the file goes";
    EXPECT_FALSE(imported.ImportFrom(Project.Path("missing.asd")));

    // Cut inside the third entry: the two whole entries before the cut are kept and found.
    const std::string whole = Project.Read("sounds.asd");
    // The third entry starts at 2312 + 1538 = 3850, and 100 of its 769 bytes remain.
    Project.Write("cut.asd", whole.substr(0, 2312 + 2 * 769 + 100));
    TCustomDataFile cut(kSoundFolder);
    EXPECT_FALSE(cut.ImportFrom(Project.Path("cut.asd")));
    ASSERT_EQ(cut.Count, 2);
    const std::vector<std::string> keys = Sounds.Keys();
    EXPECT_EQ(cut.Keys(), std::vector<std::string>(keys.begin(), keys.begin() + 2));
    int32_t at = -1;
    EXPECT_NE(cut.FindEntry(keys[1], at), nullptr) << "the index is rebuilt after the cut";
    EXPECT_EQ(at, 1);

    // Cut inside the header: nothing to keep.
    TCustomDataFile header(kSoundFolder);
    // 1000 bytes end before the count at 2308, so there is no number of entries to go by.
    Project.Write("short.asd", whole.substr(0, 1000));
    EXPECT_FALSE(header.ImportFrom(Project.Path("short.asd")));
    EXPECT_EQ(header.Count, 0);

    // A negative count imports nothing.
    std::string negative = whole;
    const int32_t minus = -1;
    std::memcpy(negative.data() + 2308, &minus, 4);
    Project.Write("negative.asd", negative);
    TCustomDataFile none(kSoundFolder);
    EXPECT_FALSE(none.ImportFrom(Project.Path("negative.asd")));
    EXPECT_EQ(none.Count, 0);
}

}  // namespace
