// Whole-file replacement: the temporary file is never one planted beforehand (symlink to
// an outside file, dangling symlink, plain file), whatever names the writer draws.
#include "platform/data/AtomicFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/data/Stream.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh fixture and so its own folder tree. Target is only a path at the start: a
// test makes it a file, a link or a folder as its case needs.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string.
        std::string tmpl = (fs::temp_directory_path() / "kovatomicXXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        Root = tmpl;
        fs::create_directory(Root / "project");
        fs::create_directory(Root / "outside");
        Outside = (Root / "outside" / "secret.txt").string();
        Write(Outside, "outside, not to be touched\n");
        Target = (Root / "project" / "alarms.dat").string();
    }
    // remove_all deletes links themselves and does not follow them.
    void TearDown() override { fs::remove_all(Root); }

    // Opening an ofstream follows links and truncates, so the tests use it only on paths that are
    // not links.
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The folder's entries besides the target, as they are now.
    std::set<std::string> Others() const
    {
        // Directory entries are listed without resolving them, so dangling links are counted as
        // well.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Root / "project"))
            if (e.path().string() != Target)
                names.insert(e.path().filename().string());
        return names;
    }

    fs::path Root;
    std::string Outside;
    std::string Target;
};

}  // namespace

// The generator offers three occupied names and then a free one. A link to an existing file could
// lead to an overwrite, a dangling link to a new file outside the folder, and a plain file to the
// loss of its contents.
TEST_F(AtomicFileTest, PlantedNamesAreNeverWrittenThroughAndAFreeNameIsUsed)
{
    const std::string planted[] = {Target + ".link.tmp", Target + ".dangling.tmp", Target + ".plain.tmp"};
    fs::create_symlink(Outside, planted[0]);
    fs::create_symlink(Root / "outside" / "not-yet.txt", planted[1]);
    Write(planted[2], "someone else's file");
    Write(Target, "old contents");

    std::vector<std::string> names(std::begin(planted), std::end(planted));
    names.push_back(Target + ".free.tmp");
    // Counts the names drawn. A fifth draw would make at() throw, so the test cannot run past the
    // list unnoticed.
    size_t next = 0;
    AtomicFile::Replace(Target, "new contents", [&] { return names.at(next++); });

    EXPECT_EQ(next, 4u);
    EXPECT_EQ(Read(Target), "new contents");
    EXPECT_FALSE(fs::is_symlink(Target));
    EXPECT_EQ(Read(Outside), "outside, not to be touched\n");
    // exists() follows links, so the path behind the dangling link is checked directly.
    EXPECT_FALSE(fs::exists(Root / "outside" / "not-yet.txt"));
    EXPECT_TRUE(fs::is_symlink(planted[0]));
    EXPECT_TRUE(fs::is_symlink(planted[1]));
    EXPECT_EQ(Read(planted[2]), "someone else's file");
    // The free name is absent from the list because the finished temporary file has become the
    // target.
    EXPECT_EQ(Others(),
              (std::set<std::string>{"alarms.dat.dangling.tmp", "alarms.dat.link.tmp", "alarms.dat.plain.tmp"}));
}

TEST_F(AtomicFileTest, EveryNameTakenRefusesAndLeavesTheTargetAsItWas)
{
    Write(Target, "old contents");
    int drawn = 0;
    // Creates the link just before returning its name, so each name is already taken when Replace
    // tries it.
    const auto planted = [&] {
        const std::string name = Target + "." + std::to_string(drawn++) + ".tmp";
        fs::create_symlink(Outside, name);
        return name;
    };
    // Caught by hand instead of with EXPECT_THROW because the message must also name the target.
    try {
        AtomicFile::Replace(Target, "new contents", planted);
        ADD_FAILURE() << "replaced through planted names";
    } catch (const Stream::EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(Target), std::string::npos) << e.what();
    }
    // The writer gives up after exactly this many names instead of looping without end.
    EXPECT_EQ(drawn, AtomicFile::kAttempts);
    EXPECT_EQ(Read(Target), "old contents");
    EXPECT_EQ(Read(Outside), "outside, not to be touched\n");
}

// A symlink at the target itself is replaced, not followed.
TEST_F(AtomicFileTest, ASymlinkAtTheTargetIsReplacedNotFollowed)
{
    fs::create_symlink(Outside, Target);
    // Called without a name generator, so the default names are used.
    AtomicFile::Replace(Target, "new contents");
    EXPECT_FALSE(fs::is_symlink(Target));
    EXPECT_EQ(Read(Target), "new contents");
    EXPECT_EQ(Read(Outside), "outside, not to be touched\n");
    EXPECT_TRUE(Others().empty());
}

TEST_F(AtomicFileTest, TemporaryNamesAreFreshAndBesideTheTarget)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string name = AtomicFile::TemporaryName(Target);
        // The temporary file must share the target's folder, since a rename replaces a file in one
        // step only within one file system.
        EXPECT_EQ(fs::path(name).parent_path(), fs::path(Target).parent_path());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(name.rfind(Target + ".", 0), 0u) << name;
        seen.insert(name);
    }
    // A repeated name would collapse in the set and give a size below 64.
    EXPECT_EQ(seen.size(), 64u);
}

TEST_F(AtomicFileTest, AFailedWriteLeavesNoTemporaryFile)
{
    // A folder in the way of the rename: the temporary file is written, then removed.
    fs::create_directory(Target);
    // Makes the folder non-empty as well, so it cannot be replaced like an empty one.
    Write(Target + "/inside", "x");
    EXPECT_THROW(AtomicFile::Replace(Target, "new contents"), Stream::EWriteError);
    EXPECT_TRUE(Others().empty());
    // Here the folder itself is missing, so the failure comes when the temporary file is created,
    // yet the error type is the same.
    EXPECT_THROW(AtomicFile::Replace((Root / "missing" / "a.dat").string(), "x"), Stream::EWriteError);
}
