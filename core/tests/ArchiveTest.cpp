// The archive: requests over a known history, the kept history after a restart of the
// project, the settings, and its faults (a damaged or foreign file, a place it cannot
// write, a full queue), each journalled with the file's name.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>

#include "core/Archive.h"
#include "core/CNApi.h"
#include "core/KVApi.h"
#include "core/LLApi.h"
#include "core/tests/ProjectFixture.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "testing/TestPaths.h"

using Archive::TSample;

namespace {

// Journal lines as "SOURCE CODE TEXT", waited for with a bound.
class TJournalWatch {
public:
    TJournalWatch()
    {
        LLApi::SetSink([this](const LLApi::TJournalEntry& e) {
            std::lock_guard lock(FLock);
            FLines.push_back(e.Source + " " + std::to_string(e.Code) + " " + e.Text);
            FChanged.notify_all();
        });
    }
    ~TJournalWatch() { LLApi::SetSink(nullptr); }
    // The first line that holds all parts, or "" when none came within the bound.
    std::string WaitFor(std::initializer_list<std::string> parts, int ms = 5000)
    {
        std::unique_lock lock(FLock);
        std::string found;
        FChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const std::string& line : FLines) {
                bool all = true;
                for (const std::string& p : parts)
                    all = all && line.find(p) != std::string::npos;
                if (all) {
                    found = line;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::string All()
    {
        std::lock_guard lock(FLock);
        std::string all;
        for (const auto& l : FLines)
            all += l + "\n";
        return all;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::string> FLines;
};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// This thread without the capabilities by which root writes what it has no permission
// for, as any other user: the file modes then hold for it (and for the threads it starts).
// Outside root it changes nothing.
class TWithoutOverride {
public:
    TWithoutOverride()
    {
        if (geteuid() != 0)
            return;
        FHead.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &FHead, FSaved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        FReduced = syscall(SYS_capset, &FHead, reduced) == 0;
    }
    ~TWithoutOverride()
    {
        if (FReduced)
            syscall(SYS_capset, &FHead, FSaved);
    }
    TWithoutOverride(const TWithoutOverride&) = delete;
    TWithoutOverride& operator=(const TWithoutOverride&) = delete;

private:
    __user_cap_header_struct FHead{};
    __user_cap_data_struct FSaved[2]{};
    bool FReduced = false;
};

// Overwrites whole pages (numbered from 1) of a database file with garbage.
void DamagePages(const std::string& file, const std::vector<int64_t>& pages)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string garbage(4096, '\xA5');
    for (const int64_t page : pages) {
        f.seekp((page - 1) * 4096);
        f.write(garbage.data(), std::streamsize(garbage.size()));
    }
}

// The leaf pages of a table or index, in page order, of a file without a log (read as
// unchanging, so that the read leaves no log beside it).
std::vector<int64_t> LeafPages(const std::string& file, const char* name)
{
    std::vector<int64_t> pages;
    sqlite3* db = nullptr;
    sqlite3_open_v2(("file:" + file + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno", -1, &q,
                       nullptr);
    sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
    while (sqlite3_step(q) == SQLITE_ROW)
        pages.push_back(sqlite3_column_int64(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return pages;
}

// Bytes that are no file format, the same in every run.
std::string RandomBytes(size_t count)
{
    std::mt19937 random(53);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(random() & 0xff);
    return bytes;
}

// A file with the archive's id in rollback mode, no tables yet and a free list whose first
// leaf names a page past the file's end: SQLite reads its header and its empty schema, and
// only the check of its pages finds the damage.
void WriteDamagedFreeList(const std::string& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size=4096; PRAGMA journal_mode=DELETE; PRAGMA application_id=1263490625;"
                           "CREATE TABLE filler(x);"
                           "INSERT INTO filler SELECT zeroblob(3000) FROM (WITH RECURSIVE c(i) AS "
                           "(SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 6) SELECT i FROM c);"
                           "DROP TABLE filler;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The header names the free list's first trunk page (offset 32, big-endian); the
    // trunk lists its leaves from its byte 8.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char trunk[4] = {};
    f.seekg(32);
    f.read(reinterpret_cast<char*>(trunk), 4);
    const int64_t page = (int64_t(trunk[0]) << 24) | (trunk[1] << 16) | (trunk[2] << 8) | trunk[3];
    ASSERT_GT(page, 1);
    const char past[4] = {0, 0, 0x03, char(0xE7)};  // page 999
    f.seekp((page - 1) * 4096 + 8);
    f.write(past, 4);
}

// Runs body in a child process, so that a limit it sets stays there: what it answers,
// empty when everything held, or why the child ended.
std::string InChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        close(channel[0]);
        std::string answer;
        try {
            answer = body();
        } catch (const std::exception& e) {
            answer = std::string("an exception: ") + e.what();
        }
        for (size_t at = 0; at < answer.size();) {
            const ssize_t n = write(channel[1], answer.data() + at, answer.size() - at);
            if (n <= 0)
                break;
            at += size_t(n);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, size_t(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended with status " + std::to_string(status) + ": " + answer;
    return answer;
}

// A day of the stamps' counting and a key within it.
constexpr int32_t kDay = 738000;
int64_t At(int32_t ms)
{
    return Archive::KeyOf(0, kDay) + ms;
}

// Opens file as another program would and reads it with locking_mode=EXCLUSIVE, so that
// its lock stays until holder is closed.
void HoldExclusively(const std::string& file, sqlite3*& holder)
{
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM samples", nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(holder);
}

// Tag 1 at 0, 1000, 2000 (twice), 3000; tag 2 at 1000 and 2500.
void RecordFixture(Archive::TArchive& a)
{
    a.Record(1, At(0), 10);
    a.Record(1, At(1000), 11);
    a.Record(2, At(1000), 21);
    a.Record(1, At(2000), 12);
    a.Record(1, At(2000), 12.5f);
    a.Record(2, At(2500), 22);
    a.Record(1, At(3000), 13);
}

class FileArchive : public ::testing::Test {
protected:
    Archive::TSettings Settings(size_t capacity = Archive::kQueueCapacity) const
    {
        Archive::TSettings s;
        s.File = Dir.Root + "Data/archive.sqlite";
        s.RetentionDays = 0;
        s.Tags = {{1, "A"}, {2, "B"}};
        s.QueueCapacity = capacity;
        return s;
    }
    std::shared_ptr<Archive::TArchive> Open(size_t capacity = Archive::kQueueCapacity)
    {
        const Archive::TSettings s = Settings(capacity);
        std::string error;
        auto archive = Archive::TArchive::Open(s, &error);
        EXPECT_TRUE(archive) << error;
        return archive;
    }
    static std::vector<TSample> Read(Archive::TArchive& a, std::vector<int32_t> tags, int64_t from, int64_t to,
                                     size_t stopAfter = SIZE_MAX)
    {
        std::vector<TSample> got;
        EXPECT_TRUE(a.Request(tags, from, to, [&](const TSample& s) {
            got.push_back(s);
            return got.size() < stopAfter;
        }));
        return got;
    }
    // Whether a request is answered (an archive that cannot be read yet answers none).
    static bool Readable(Archive::TArchive& a)
    {
        return a.Request(std::vector<int32_t>{1, 2}, At(0), At(10000), [](const TSample&) { return true; });
    }
    // Opens the archive while another connection holds a lock on its file: it opens stalled,
    // and the journal says once that the opening is tried again.
    std::shared_ptr<Archive::TArchive> OpenUnderALock(TJournalWatch& journal)
    {
        Archive::TSettings s = Settings();
        s.BatchMs = 20;
        std::string error;
        auto a = Archive::TArchive::Open(s, &error);
        EXPECT_TRUE(a) << error;
        if (!a)
            return a;
        EXPECT_TRUE(a->Stalled());
        EXPECT_FALSE(journal
                         .WaitFor({"ARCHIVE -4 archive " + s.File + ": cannot open for writing (", "database is locked",
                                   "the values are kept in memory and the opening is tried again"},
                                  0)
                         .empty())
            << journal.All();
        return a;
    }
    // RecordFixture's values in the file, the archive closed again (closing commits the queue).
    void WriteFixture()
    {
        auto a = Open();
        ASSERT_TRUE(a);
        RecordFixture(*a);
    }
    CoreTest::TTempProject Dir;
};

std::string Text(const std::vector<TSample>& samples)
{
    std::string text;
    for (const TSample& s : samples)
        text += std::to_string(s.Tag) + "@" + std::to_string(s.Key - At(0)) + "=" + std::to_string(s.Value) + " ";
    return text;
}

}  // namespace

TEST_F(FileArchive, RequestGivesTheRangeInTimeOrderBothBoundsIncluded)
{
    auto a = Open();
    ASSERT_TRUE(a);
    RecordFixture(*a);

    struct TCase {
        const char* Name;
        std::vector<int32_t> Tags;
        int64_t From, To;
        size_t StopAfter;
        std::string Expected;
    };
    const TCase cases[] = {
        // Equal times: tags in the order asked for, one tag's values in recording order.
        {"range",
         {2, 1},
         At(1000),
         At(2500),
         SIZE_MAX,
         "2@1000=21.000000 1@1000=11.000000 1@2000=12.000000 1@2000=12.500000 2@2500=22.000000 "},
        {"other order of tags", {1, 2}, At(1000), At(1000), SIZE_MAX, "1@1000=11.000000 2@1000=21.000000 "},
        {"bounds a millisecond inside",
         {1},
         At(1),
         At(2999),
         SIZE_MAX,
         "1@1000=11.000000 1@2000=12.000000 1@2000=12.500000 "},
        {"unknown and repeated ids", {99, 2, -1, 2}, At(0), At(5000), SIZE_MAX, "2@1000=21.000000 2@2500=22.000000 "},
        {"callback stops", {1, 2}, At(0), At(5000), 2, "1@0=10.000000 1@1000=11.000000 "},
        {"empty range", {1, 2}, At(3001), At(9000), SIZE_MAX, ""},
        {"end before start", {1, 2}, At(3000), At(0), SIZE_MAX, ""},
        {"no tags", {}, At(0), At(9000), SIZE_MAX, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Text(Read(*a, c.Tags, c.From, c.To, c.StopAfter)), c.Expected);
    }
}

TEST_F(FileArchive, WhatWasRecordedIsThereAfterReopeningAndRecentKeepsTheDepth)
{
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    auto a = Open();
    ASSERT_TRUE(a);
    EXPECT_EQ(Read(*a, {1, 2}, At(0), At(3000)).size(), 7u);

    // The depth counts back from the tag's newest value, whatever the time now.
    std::vector<TSample> recent;
    ASSERT_TRUE(a->Recent(1, 1000, 100, recent));
    EXPECT_EQ(Text(recent), "1@2000=12.000000 1@2000=12.500000 1@3000=13.000000 ");
    ASSERT_TRUE(a->Recent(1, 1000, 2, recent));
    EXPECT_EQ(Text(recent), "1@2000=12.500000 1@3000=13.000000 ");
    ASSERT_TRUE(a->Recent(7, 1000, 100, recent));
    EXPECT_TRUE(recent.empty());

    // Many tags in one read: each visited with its position, tags without values skipped.
    std::string each;
    const std::vector<int32_t> tags = {7, 2, 1, 2};
    ASSERT_TRUE(a->RecentOfEach(tags, 1000, 2, [&](size_t at, const std::vector<TSample>& values) {
        each += std::to_string(at) + ": " + Text(values);
    }));
    EXPECT_EQ(each, "1: 2@2500=22.000000 2: 1@2000=12.500000 1@3000=13.000000 3: 2@2500=22.000000 ");
}

TEST_F(FileArchive, ValuesOlderThanTheRetentionArePurgedOnOpening)
{
    Archive::TSettings s;
    s.File = Dir.Root + "Data/archive.sqlite";
    s.Tags = {{1, "A"}, {-5, "B"}, {9, "C"}, {12, "D"}};
    s.RetentionDays = 0;
    const int64_t day = 86400000;
    const int64_t today = Archive::KeyOfDateTime(DateTime::Now());
    std::string error;
    {
        auto a = Archive::TArchive::Open(s, &error);
        ASSERT_TRUE(a) << error;
        a->Record(1, today - 40 * day, 1);
        a->Record(1, today - 20 * day, 2);
        a->Record(1, today, 3);
        a->Record(-5, today - 31 * day, 4);  // every tag with values is purged, negative ids too
        a->Record(9, today, 5);
        a->Record(12, today - 50 * day, 6);
        a->Record(12, today - 45 * day, 7);
    }
    s.RetentionDays = 30;
    s.Tags = {{1, "A"}};  // the file's values of tags no longer archived age out as well
    auto a = Archive::TArchive::Open(s, &error);
    ASSERT_TRUE(a) << error;
    ASSERT_TRUE(a->Flush());
    std::vector<float> values;
    a->Request(std::vector<int32_t>{1, -5, 9, 12}, today - 100 * day, today + day, [&](const TSample& x) {
        values.push_back(x.Value);
        return true;
    });
    EXPECT_EQ(values, (std::vector<float>{2, 3, 5}));
}

TEST_F(FileArchive, AFullQueueDropsAndJournalsTheCount)
{
    TJournalWatch journal;
    auto a = Open(8);
    ASSERT_TRUE(a);
    a->HoldWriter(true);
    for (int i = 0; i < 20; ++i)
        a->Record(1, At(i), float(i));
    EXPECT_EQ(a->Dropped(), 12u);
    const std::string line = journal.WaitFor({"ARCHIVE", "12 values dropped", a->File()});
    EXPECT_FALSE(line.empty()) << journal.All();
    a->HoldWriter(false);
    ASSERT_TRUE(a->Flush());
    EXPECT_EQ(a->Written(), 8u);
    EXPECT_EQ(Read(*a, {1}, At(0), At(100)).size(), 8u);
}

// A file the archive cannot use is refused with its name, and left as it was: another
// program's database, a place where its folder cannot be made.
TEST_F(FileArchive, UnusableFilesAreRefusedAndLeftAlone)
{
    Dir.MakeDir("Data");
    {
        // A database of some other program.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((Dir.Root + "Data/other.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    Dir.Write("blocker", "a file where a folder should be");
    struct TCase {
        const char* Name;
        std::string File;
        std::string Why;
    };
    const TCase cases[] = {
        {"foreign", Dir.Root + "Data/other.sqlite", "not an archive of this system"},
        {"folder cannot be made", Dir.Root + "blocker/archive.sqlite", "cannot create its folder"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = ReadBytes(c.File);
        Archive::TSettings s;
        s.File = c.File;
        std::string error;
        EXPECT_FALSE(Archive::TArchive::Open(s, &error));
        EXPECT_NE(error.find(c.File), std::string::npos) << error;
        EXPECT_NE(error.find(c.Why), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(c.File), before);
        EXPECT_FALSE(std::filesystem::exists(c.File + "-wal"));
    }
}

// A file that carries anything but the archive's own tables and index is refused before
// anything writes to it: a trigger there would run on every row, a view or another
// object is none of the archive's. The file stays byte for byte as it was.
TEST_F(FileArchive, FilesWhoseLayoutIsNotTheArchivesAreRefusedUntouched)
{
    const std::string tags = "CREATE TABLE tags(id INTEGER PRIMARY KEY, name TEXT NOT NULL);";
    const std::string samples = "CREATE TABLE samples(tag INTEGER NOT NULL, t INTEGER NOT NULL, value REAL NOT NULL);";
    const std::string index = "CREATE INDEX samples_by_tag ON samples(tag, t);";
    const std::string archive = tags + samples + index;
    struct TCase {
        const char* Name;
        std::string Sql;  // run on a file marked as an archive
        std::string Why;
    };
    const TCase cases[] = {
        {"trigger that never ends",
         archive + "CREATE TRIGGER spin AFTER INSERT ON tags BEGIN SELECT count(*) FROM (WITH RECURSIVE "
                   "c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;",
         "holds trigger \"spin\""},
        {"trigger that fills the disk",
         archive + "CREATE TRIGGER grow AFTER INSERT ON samples BEGIN "
                   "INSERT INTO tags(name) VALUES(zeroblob(10000000)); END;",
         "holds trigger \"grow\""},
        {"view", archive + "CREATE VIEW recent AS SELECT * FROM samples;", "holds view \"recent\""},
        {"another table", archive + "CREATE TABLE notes(x);", "holds table \"notes\""},
        {"another index", archive + "CREATE INDEX by_value ON samples(value);", "holds index \"by_value\""},
        {"wrong column type",
         tags + "CREATE TABLE samples(tag INTEGER NOT NULL, t INTEGER NOT NULL, value TEXT NOT NULL);" + index,
         "table samples differs"},
        {"missing column", tags + "CREATE TABLE samples(tag INTEGER NOT NULL, t INTEGER NOT NULL);" + index,
         "table samples differs"},
        {"extra column",
         tags + "CREATE TABLE samples(tag INTEGER NOT NULL, t INTEGER NOT NULL, value REAL NOT NULL, x);" + index,
         "table samples differs"},
        {"check on a column",
         "CREATE TABLE tags(id INTEGER PRIMARY KEY, name TEXT NOT NULL CHECK(length(name) < 3));" + samples + index,
         "table tags differs"},
        {"index over other columns", tags + samples + "CREATE INDEX samples_by_tag ON samples(t);",
         "index samples_by_tag differs"},
        {"no index", tags + samples, "lacks the archive's index samples_by_tag"},
        {"texts in UTF-16", "PRAGMA encoding='UTF-16le';" + archive, "not UTF-8"},
        {"a trigger in WAL mode",
         "PRAGMA journal_mode=WAL;" + archive + "CREATE TRIGGER t AFTER INSERT ON tags BEGIN DELETE FROM samples; END;",
         "holds trigger \"t\""},
    };
    std::filesystem::create_directories(Dir.Root + "Data");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Dir.Root + "Data/hostile.sqlite";
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const std::string sql = "PRAGMA application_id=1263490625;" + c.Sql;  // "KOVA"
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        const std::string before = ReadBytes(file);

        Archive::TSettings s;
        s.File = file;
        s.Tags = {{1, "A"}, {2, "B"}};
        std::string error;
        EXPECT_FALSE(Archive::TArchive::Open(s, &error));
        EXPECT_NE(error.find(file + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.Why), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
    }

    // What is not a file at all is not opened (a FIFO would never answer).
    const std::string fifo = Dir.Root + "Data/fifo.sqlite";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Archive::TSettings s;
    s.File = fifo;
    std::string error;
    EXPECT_FALSE(Archive::TArchive::Open(s, &error));
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
}

// Files an earlier build made (its statements said IF NOT EXISTS) are the archive's.
TEST_F(FileArchive, AFileMadeByAnEarlierBuildIsUsed)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    std::filesystem::create_directories(Dir.Root + "Data");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA application_id=1263490625;"
                           "CREATE TABLE IF NOT EXISTS tags(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                           "CREATE TABLE IF NOT EXISTS samples(tag INTEGER NOT NULL, t INTEGER NOT NULL, "
                           "value REAL NOT NULL);"
                           "CREATE INDEX IF NOT EXISTS samples_by_tag ON samples(tag, t);"
                           "INSERT INTO samples VALUES(1, 63737971200000, 4.5);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto a = Open();
    ASSERT_TRUE(a);
    std::vector<TSample> recent;
    ASSERT_TRUE(a->Recent(1, 1000, 10, recent));
    EXPECT_EQ(Text(recent), "1@" + std::to_string(63737971200000 - At(0)) + "=4.500000 ");
}

// Damaged rows (a tag stored as a fraction, a text or a blob) neither stop nor loop the
// purge: it passes each stored tag once and ends.
TEST_F(FileArchive, ThePurgePassesDamagedRowsAndEnds)
{
    const int64_t day = 86400000;
    const int64_t old = Archive::KeyOfDateTime(DateTime::Now()) - 40 * day;
    const int64_t now = Archive::KeyOfDateTime(DateTime::Now());
    struct TCase {
        const char* Name;
        std::string Tags;       // the tags of the rows, each with an old and a new value
        std::string Remaining;  // the values left, old ones below 100
    };
    const TCase cases[] = {
        {"fraction, texts and a blob", "1.5, 'abc', '', x'00ff', 2, -7", "100 101 102 103 104 105"},
        // A text that reads as a number compares as that number; the walk ends at it
        // instead of going round.
        {"text that reads as a number", "3, '9', 4", "1 100 101 102"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Root + "Data");
        std::filesystem::create_directories(Dir.Root + "Data");
        // The tag column is made without a type, so that the rows keep what they are given
        // (an INTEGER column turns '9' into 9), then named INTEGER as the archive's.
        std::string sql =
            "PRAGMA application_id=1263490625;"
            "CREATE TABLE tags(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
            "CREATE TABLE samples(tag NOT NULL, t INTEGER NOT NULL, value REAL NOT NULL);"
            "CREATE INDEX samples_by_tag ON samples(tag, t);";
        // An old row of value i and a new one of value 100 + i per tag, in the order given.
        size_t i = 0, start = 0;
        for (;;) {
            const size_t comma = c.Tags.find(", ", start);
            const std::string tag = c.Tags.substr(start, comma - start);
            sql += "INSERT INTO samples VALUES(" + tag + ", " + std::to_string(old) + ", " + std::to_string(i) +
                   "); INSERT INTO samples VALUES(" + tag + ", " + std::to_string(now) + ", " +
                   std::to_string(100 + i) + ");";
            ++i;
            if (comma == std::string::npos)
                break;
            start = comma + 2;
        }
        sql +=
            "PRAGMA writable_schema=ON;"
            "UPDATE sqlite_master SET sql='CREATE TABLE samples(tag INTEGER NOT NULL, t INTEGER NOT NULL, "
            "value REAL NOT NULL)' WHERE name='samples';"
            "PRAGMA writable_schema=OFF;";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((Dir.Root + "Data/archive.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        Archive::TSettings s;
        s.File = Dir.Root + "Data/archive.sqlite";
        s.RetentionDays = 30;
        std::string error;
        auto a = Archive::TArchive::Open(s, &error);
        ASSERT_TRUE(a) << error;
        ASSERT_TRUE(a->Flush(60000));
        a->Close();
        ASSERT_EQ(sqlite3_open((Dir.Root + "Data/archive.sqlite").c_str(), &db), SQLITE_OK);
        std::string remaining;
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM samples ORDER BY value", -1, &q, nullptr), SQLITE_OK);
        while (sqlite3_step(q) == SQLITE_ROW)
            remaining += (remaining.empty() ? "" : " ") + std::to_string(sqlite3_column_int(q, 0));
        sqlite3_finalize(q);
        sqlite3_close(db);
        EXPECT_EQ(remaining, c.Remaining);
    }
}

// Commits that fail for a while: another program holding the file's write lock longer
// than the busy time-out, and a file system that takes no more bytes (a file-size limit
// on this process). The writer keeps the rows it took and journals the failure once;
// the full queue drops and counts; reads answer throughout; once the obstacle is gone
// the kept rows are written. Rows still unwritten at closing are counted as dropped.
TEST_F(FileArchive, ACommitThatFailsForAWhileIsRetriedAndReadsGoOn)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    sqlite3* holder = nullptr;
    rlimit saved{};
    struct TObstacle {
        const char* Name;
        std::function<void()> Raise;
        std::function<void()> Lower;
    };
    const TObstacle obstacles[] = {
        {"write lock held outside",
         [&] {
             ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [&] {
             sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(holder);
         }},
        {"file system full",
         [&] {
             // The WAL may not grow: every commit needs new frames.
             std::signal(SIGXFSZ, SIG_IGN);
             ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
             rlimit full = saved;
             full.rlim_cur = std::filesystem::file_size(file + "-wal");
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
         },
         [&] {
             setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    for (const TObstacle& o : obstacles) {
        SCOPED_TRACE(o.Name);
        std::filesystem::remove_all(Dir.Root + "Data");
        TJournalWatch journal;
        Archive::TSettings s;
        s.File = file;
        s.RetentionDays = 0;
        s.QueueCapacity = 16;
        s.BatchMs = 20;
        std::string error;
        auto a = Archive::TArchive::Open(s, &error);
        ASSERT_TRUE(a) << error;
        a->Record(1, At(0), 1);
        a->Record(1, At(1), 2);
        ASSERT_TRUE(a->Flush());

        // Three rows taken by the writer at once, which it cannot commit.
        a->HoldWriter(true);
        for (int i = 0; i < 3; ++i)
            a->Record(1, At(10 + i), float(10 + i));
        o.Raise();
        a->HoldWriter(false);
        const std::string failed = journal.WaitFor({"ARCHIVE -4", file, "cannot write"}, 30000);
        ASSERT_FALSE(failed.empty()) << journal.All();
        EXPECT_TRUE(a->Stalled());
        EXPECT_FALSE(a->Failed());
        EXPECT_FALSE(a->Flush());
        EXPECT_EQ(Read(*a, {1, 2}, At(0), At(1000)).size(), 2u) << "reads answer what the file holds";

        // The queue takes its 16, the rest is dropped and counted.
        for (int i = 0; i < 30; ++i)
            a->Record(2, At(100 + i), float(i));
        EXPECT_EQ(a->Dropped(), 14u);
        EXPECT_EQ(Read(*a, {1, 2}, At(0), At(1000)).size(), 2u);

        o.Lower();
        EXPECT_FALSE(journal.WaitFor({"ARCHIVE -5", file, "writing again"}, 30000).empty()) << journal.All();
        ASSERT_TRUE(a->Flush());
        EXPECT_FALSE(a->Stalled());
        EXPECT_EQ(Read(*a, {1, 2}, At(0), At(1000)).size(), 2u + 3 + 16);
        EXPECT_EQ(a->Written(), 2u + 3 + 16);
        const std::string all = journal.All();
        EXPECT_EQ(count(all, "cannot write"), 1u) << all;
        EXPECT_EQ(count(all, "14 values dropped, the file could not be written"), 1u) << all;

        // Closing while the obstacle stands: what could not be written is counted.
        a->HoldWriter(true);
        a->Record(1, At(500), 5);
        a->Record(1, At(501), 6);
        o.Raise();
        a->Close();
        o.Lower();
        EXPECT_EQ(a->Dropped(), 16u);
        EXPECT_FALSE(journal.WaitFor({"ARCHIVE -3", "2 values dropped, the file could not be written"}, 0).empty())
            << journal.All();
    }
}

// Another program holding the file's write lock when the archive opens: the opening is
// tried again as a failed commit is. The journal says so once, reads answer what the
// file holds meanwhile, the values queue, and once the lock is gone the file opens and
// they are written.
TEST_F(FileArchive, AWriteLockHeldAtTheStartOnlyDelaysTheOpening)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    struct TCase {
        const char* Name;
        bool Existing;
    };
    for (const TCase& c : {TCase{"an archive with values", true}, TCase{"no file yet", false}}) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Root + "Data");
        std::filesystem::create_directories(Dir.Root + "Data");
        size_t before = 0;
        if (c.Existing) {
            ASSERT_NO_FATAL_FAILURE(WriteFixture());
            before = 7;
        }
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

        TJournalWatch journal;
        auto a = OpenUnderALock(journal);
        ASSERT_TRUE(a);
        EXPECT_EQ(Read(*a, {1, 2}, At(0), At(10000)).size(), before) << "reads answer what the file holds";
        a->Record(1, At(5000), 50);
        a->Record(2, At(5001), 51);
        EXPECT_FALSE(a->Flush());

        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        EXPECT_FALSE(journal.WaitFor({"ARCHIVE -5", file, "writing again"}, 30000).empty()) << journal.All();
        ASSERT_TRUE(a->Flush());
        EXPECT_FALSE(a->Stalled());
        EXPECT_EQ(Read(*a, {1, 2}, At(0), At(10000)).size(), before + 2);
        EXPECT_EQ(Count(journal.All(), "cannot open for writing"), 1u) << journal.All();
        EXPECT_EQ(Count(journal.All(), "values dropped"), 0u) << journal.All();
    }
}

// Another program holding an exclusive lock on the file over the start (a rollback-mode
// file under BEGIN EXCLUSIVE, a WAL-mode one opened with locking_mode=EXCLUSIVE): nothing
// can read the file, which is no damage. The opening is journalled once and tried again,
// the file is neither set aside nor changed, reads fail while it cannot be read (it is no
// archive without values); once the lock ends they answer the earlier values and those
// held meanwhile.
TEST_F(FileArchive, AnExclusiveLockOverTheStartIsNoDamage)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    struct TCase {
        const char* Name;
        const char* Mode;  // run on the archive before the lock
        const char* Lock;  // the other program's
    };
    const TCase cases[] = {
        {"rollback mode, BEGIN EXCLUSIVE", "PRAGMA journal_mode=DELETE", "BEGIN EXCLUSIVE"},
        {"WAL mode, locking_mode=EXCLUSIVE", "SELECT 1", "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM samples"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Root + "Data");
        ASSERT_NO_FATAL_FAILURE(WriteFixture());
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, c.Mode, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
        ASSERT_EQ(sqlite3_exec(holder, c.Lock, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
        const std::string before = ReadBytes(file);

        TJournalWatch journal;
        auto a = OpenUnderALock(journal);
        ASSERT_TRUE(a);
        EXPECT_FALSE(Readable(*a)) << "the file cannot be read yet";
        a->Record(1, At(5000), 50);
        a->Record(2, At(5001), 51);
        EXPECT_EQ(ReadBytes(file), before);

        sqlite3_close(holder);
        EXPECT_FALSE(journal.WaitFor({"ARCHIVE -5", file, "writing again"}, 30000).empty()) << journal.All();
        ASSERT_TRUE(a->Flush());
        EXPECT_EQ(Read(*a, {1, 2}, At(0), At(10000)).size(), 7u + 2);
        EXPECT_EQ(Count(journal.All(), "cannot open for writing"), 1u) << journal.All();
        EXPECT_EQ(Count(journal.All(), "ARCHIVE -7"), 0u) << journal.All();
        a->Close();
        for (const auto& e : std::filesystem::directory_iterator(Dir.Root + "Data"))
            EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
    }
}

// A file that is only read and that another program holds under an exclusive lock at the
// start is no damage either: the reads fail while it cannot be read, and answer the
// earlier values as soon as the lock ends; the file stays as it was.
TEST_F(FileArchive, AFileOnlyReadThatIsLockedAtTheStartIsReadOnceTheLockEnds)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    sqlite3* holder = nullptr;
    ASSERT_NO_FATAL_FAILURE(HoldExclusively(file, holder));
    const std::string before = ReadBytes(file);

    TJournalWatch journal;
    Archive::TSettings s = Settings();
    s.ReadOnly = true;
    std::string error;
    auto a = Archive::TArchive::Open(s, &error);
    ASSERT_TRUE(a) << error;
    EXPECT_FALSE(Readable(*a)) << "the file cannot be read yet";
    EXPECT_EQ(Count(journal.All(), "cannot be read yet"), 1u) << journal.All();

    sqlite3_close(holder);
    EXPECT_EQ(Read(*a, {1, 2}, At(0), At(10000)).size(), 7u);
    EXPECT_EQ(Count(journal.All(), "can be read again"), 1u) << journal.All();
    EXPECT_EQ(Count(journal.All(), "ARCHIVE -7"), 0u) << journal.All();
    a->Close();
    EXPECT_EQ(ReadBytes(file), before);
}

// A file-size limit lower than the index a WAL-mode file needs beside it (its -shm), as a
// full disk: the file cannot even be read, and that is no damage. In a child process,
// whose limit the test sets and lifts: the opening is journalled once and tried again, the
// file stays as it was, reads fail under the limit and answer once it is gone, with the
// values held meanwhile.
TEST_F(FileArchive, AFileSizeLimitBelowTheLogsIndexIsNoDamage)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    ASSERT_FALSE(std::filesystem::exists(file + "-shm"));
    const std::string before = ReadBytes(file);
    Archive::TSettings s = Settings();
    s.BatchMs = 20;
    const std::string failure = InChild([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit low = saved;
        low.rlim_cur = 16 * 1024;  // the index takes 32 KiB
        if (setrlimit(RLIMIT_FSIZE, &low) != 0)
            return "the limit cannot be set";
        TJournalWatch journal;
        std::string error;
        auto a = Archive::TArchive::Open(s, &error);
        if (!a)
            return "refused: " + error;
        if (!a->Stalled())
            return "opened under the limit";
        if (journal
                .WaitFor({"ARCHIVE -4 archive " + file + ": cannot open for writing (", "disk I/O error",
                          "the opening is tried again"},
                         0)
                .empty())
            return "journal: " + journal.All();
        size_t read = 0;
        if (Readable(*a))
            return "a read under the limit answered";
        a->Record(1, At(5000), 50);
        if (ReadBytes(file) != before)
            return "the file changed";
        if (setrlimit(RLIMIT_FSIZE, &saved) != 0)
            return "the limit cannot be lifted";
        if (journal.WaitFor({"ARCHIVE -5", file, "writing again"}, 30000).empty())
            return "journal: " + journal.All();
        if (!a->Flush())
            return "not written";
        if (!a->Request(std::vector<int32_t>{1, 2}, At(0), At(10000), [&](const TSample&) { return ++read, true; }) ||
            read != 8)
            return "a read answered " + std::to_string(read) + " values";
        const std::string all = journal.All();
        if (Count(all, "cannot open for writing") != 1 || Count(all, "ARCHIVE -7") != 0)
            return "journal: " + all;
        return "";
    });
    EXPECT_EQ(failure, "");
}

// Another file put in the archive's place while it records (a foreign SQLite file renamed
// over it, alone or with its own log), or the file removed: the journal says so once,
// nothing is written into the file found there, which is set aside as it was with its log,
// and the values recorded so far are copied into a new file at the place, where recording
// goes on. Reads answer throughout; the new file holds every value by itself.
TEST_F(FileArchive, AFileReplacedOrRemovedWhileRecordingIsTakenBack)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    const std::string foreign = Dir.Root + "foreign.sqlite";
    struct TCase {
        const char* Name;
        bool Foreign;
        bool Log;
    };
    const TCase cases[] = {
        {"a foreign file renamed over it", true, false},
        {"a foreign file and its log renamed over it", true, true},
        {"the file removed", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Root + "Data");
        TJournalWatch journal;
        Archive::TSettings s = Settings();
        s.BatchMs = 20;
        std::string error;
        auto a = Archive::TArchive::Open(s, &error);
        ASSERT_TRUE(a) << error;
        RecordFixture(*a);
        ASSERT_TRUE(a->Flush());
        const std::string earlier = Text(Read(*a, {1, 2}, At(0), At(10000)));
        ASSERT_TRUE(std::filesystem::exists(file + "-wal"));

        std::string theirs, theirLog;
        if (c.Foreign) {
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(foreign + suffix);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
            const std::string sql = std::string(c.Log ? "PRAGMA journal_mode=WAL;" : "") +
                                    "CREATE TABLE t(x); INSERT INTO t VALUES('theirs');";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            // Its last commits stay in its log.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close(db);
            std::filesystem::remove(foreign + "-shm");
            theirs = ReadBytes(foreign);
            ASSERT_EQ(rename(foreign.c_str(), file.c_str()), 0);
            if (c.Log) {
                theirLog = ReadBytes(foreign + "-wal");
                ASSERT_FALSE(theirLog.empty());
                ASSERT_EQ(rename((foreign + "-wal").c_str(), (file + "-wal").c_str()), 0);
            }
        } else {
            ASSERT_EQ(unlink(file.c_str()), 0);
        }
        std::vector<TSample> recent;
        EXPECT_TRUE(a->Recent(1, 10000, 10, recent));
        EXPECT_EQ(recent.size(), 5u);
        a->Record(2, At(4000), 24);
        ASSERT_TRUE(a->Flush());
        const std::string line =
            journal.WaitFor({"ARCHIVE -8 archive " + file + ": the file was replaced or removed while recording"}, 0);
        ASSERT_FALSE(line.empty()) << journal.All();
        if (c.Foreign) {
            std::smatch aside;
            const std::string text = line;
            ASSERT_TRUE(std::regex_search(text, aside, std::regex("set aside as (.*\\.foreign-\\d{8}-\\d{6});")))
                << line;
            EXPECT_EQ(ReadBytes(aside[1]), theirs) << "never written";
            EXPECT_EQ(std::filesystem::exists(aside[1].str() + "-wal"), c.Log);
            if (c.Log) {
                EXPECT_EQ(ReadBytes(aside[1].str() + "-wal"), theirLog);
            }
        } else {
            EXPECT_EQ(line.find("set aside"), std::string::npos) << line;
        }
        EXPECT_EQ(Text(Read(*a, {1, 2}, At(0), At(10000))), earlier + "2@4000=24.000000 ");
        a->Record(1, At(6000), 16);
        ASSERT_TRUE(a->Flush());
        a->Close();
        EXPECT_EQ(Count(journal.All(), "ARCHIVE"), 1u) << journal.All();

        // The file in the place is the archive, with every value, by itself.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM samples", -1, &q, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(q, 0), 9);
        sqlite3_finalize(q);
        sqlite3_close(db);
        for (const auto& e : std::filesystem::directory_iterator(Dir.Root + "Data"))
            EXPECT_EQ(e.path().filename().string().find(".copy-"), std::string::npos) << e.path();
    }
}

// Files that SQLite itself finds damaged or not a database: random bytes, a text, a file
// whose first page is sound and a later one damaged (it passes the layout check, the check
// of its pages finds it), and one with the archive's id in rollback mode, no tables yet
// and a damaged free list (taken once for an empty archive and switched to WAL mode,
// which rewrote its first page). Each is set aside before anything writes to it, byte for
// byte, under a name that says so and when, and recording goes on in a new file.
TEST_F(FileArchive, FilesSQLiteFindsDamagedOrNotADatabaseAreSetAsideAsTheyWere)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    auto recorded = [&](const char* object) {
        {
            auto a = Open();
            ASSERT_TRUE(a);
            for (int i = 0; i < 3000; ++i) {
                a->Record(1, At(i), float(i));
                a->Record(2, At(i), float(-i));
            }
        }
        const std::vector<int64_t> leaves = LeafPages(file, object);
        ASSERT_GT(leaves.size(), 4u);
        DamagePages(file, {leaves[leaves.size() / 2]});
    };
    struct TCase {
        const char* Name;
        std::function<void()> Make;
        std::string Why;
    };
    const TCase cases[] = {
        {"random bytes", [&] { Dir.Write("Data/archive.sqlite", RandomBytes(8192)); }, "the file is not a database"},
        {"a text", [&] { Dir.Write("Data/archive.sqlite", "a note, not an archive\n"); }, "the file is not a database"},
        {"a table's page damaged", [&] { recorded("samples"); }, "the file is damaged ("},
        {"an index's page damaged", [&] { recorded("samples_by_tag"); }, "the file is damaged ("},
        {"no tables yet, damaged free list", [&] { WriteDamagedFreeList(file); },
         "the file is damaged (Main freelist: invalid page number 999)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Root + "Data");
        std::filesystem::create_directories(Dir.Root + "Data");
        c.Make();
        const std::string damaged = ReadBytes(file);

        TJournalWatch journal;
        auto a = Open();
        ASSERT_TRUE(a);
        const std::string line =
            journal.WaitFor({"ARCHIVE -7 archive " + file + ": " + c.Why, "recording goes on in a new file"}, 0);
        ASSERT_FALSE(line.empty()) << journal.All();
        std::smatch aside;
        const std::string text = line;
        ASSERT_TRUE(std::regex_search(text, aside, std::regex("set aside as (.*\\.damaged-\\d{8}-\\d{6}),"))) << line;
        EXPECT_EQ(aside[1].str().rfind(file, 0), 0u) << line;
        EXPECT_EQ(ReadBytes(aside[1]), damaged) << "set aside as it was";
        EXPECT_FALSE(std::filesystem::exists(aside[1].str() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(aside[1].str() + "-shm"));
        EXPECT_FALSE(std::filesystem::exists(aside[1].str() + "-journal"));

        a->Record(1, At(10), 5);
        ASSERT_TRUE(a->Flush());
        EXPECT_FALSE(a->Failed());
        EXPECT_EQ(Text(Read(*a, {1, 2}, At(0), At(100000))), "1@10=5.000000 ");
        EXPECT_EQ(Count(journal.All(), "ARCHIVE"), 1u) << journal.All();
    }
}

// Damage met later, by a read: the file is set aside, the read that met it fails, and
// recording goes on in a new file that starts with each tag's last value. Reads answer
// again from it.
TEST_F(FileArchive, DamageMetWhileRecordingSetsTheFileAsideAndRecordingGoesOn)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    {
        auto a = Open();
        ASSERT_TRUE(a);
        for (int i = 0; i < 3000; ++i) {
            a->Record(1, At(i), float(i));
            a->Record(2, At(i), float(-i));
        }
    }
    const std::vector<int64_t> leaves = LeafPages(file, "samples_by_tag");
    ASSERT_GT(leaves.size(), 4u);
    auto a = Open();
    ASSERT_TRUE(a);
    a->Record(7, At(100000), 70);
    a->Record(7, At(100001), 71);
    ASSERT_TRUE(a->Flush());
    // The index's leaves in the file, but its last one, which the commit above has in the log.
    DamagePages(file, std::vector<int64_t>(leaves.begin(), leaves.end() - 1));

    TJournalWatch journal;
    EXPECT_FALSE(a->Request(std::vector<int32_t>{1}, At(0), At(200000), [](const TSample&) { return true; }));
    EXPECT_FALSE(journal
                     .WaitFor({"ARCHIVE -7 archive " + file + ": cannot read: ", "set aside as " + file + ".damaged-",
                               "recording goes on in a new file"},
                              10000)
                     .empty())
        << journal.All();
    a->Record(1, At(200000), 9);
    ASSERT_TRUE(a->Flush());
    EXPECT_FALSE(a->Failed());
    EXPECT_EQ(Text(Read(*a, {1, 7}, At(0), At(300000))), "7@100001=71.000000 1@200000=9.000000 ");
    EXPECT_EQ(Count(journal.All(), "recording stopped"), 0u) << journal.All();
}

// A place the archive cannot write where there is no file yet: nothing to read either.
// Root writes into any folder of a normal file system but the process file system's.
TEST_F(FileArchive, NoFileInAPlaceThatCannotBeWrittenIsRefused)
{
    Dir.MakeDir("Locked");
    ASSERT_EQ(chmod((Dir.Root + "Locked").c_str(), 0555), 0);
    const std::string places[] = {"/proc/self/archive.sqlite", Dir.Root + "Locked/archive.sqlite"};
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        TWithoutOverride asAUser;
        Archive::TSettings s;
        s.File = place;
        std::string error;
        EXPECT_FALSE(Archive::TArchive::Open(s, &error));
        EXPECT_NE(error.find(s.File + ": cannot be"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(s.File));
    }
    chmod((Dir.Root + "Locked").c_str(), 0755);
}

namespace {

// A writer of its own in a child process that runs sql on file, says so, and is killed
// with SIGKILL while it waits: what it left (a transaction under way, a log without its
// checkpoint) stays beside the file as a killed host leaves it. Empty when that went as
// planned, else why not.
std::string KilledWriter(const std::string& file, const std::string& sql)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        close(channel[0]);
        sqlite3* db = nullptr;
        char done = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
                        ? 'y'
                        : 'n';
        if (write(channel[1], &done, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(channel[1]);
    char done = 0;
    const bool told = read(channel[0], &done, 1) == 1;
    close(channel[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!told || done != 'y')
        return "the writer's statements failed";
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? "" : "the writer was not killed";
}

// A transaction that writes more than the writer's cache holds: SQLite spills pages into
// the file before the commit, so that the file holds half of it and its journal the rest.
std::string SpillingTransaction()
{
    return "PRAGMA cache_size=10; BEGIN; "
           "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000) "
           "INSERT INTO samples(tag, t, value) SELECT 3, " +
           std::to_string(At(0)) + " + i, i FROM c;";
}

std::string Bytes(size_t count, char first)
{
    std::string bytes = RandomBytes(count);
    bytes[0] = first;
    return bytes;
}

}  // namespace

// A name beside the archive that is not its own: a hard link to a file elsewhere at the
// log, its index or its rollback journal, or a second name of the file itself. The host's
// writer and a look alike refuse the archive with the name and why, before anything opens
// it, and the file elsewhere and the archive stay byte for byte as they were.
TEST_F(FileArchive, NamesBesideTheFileThatAreNotItsOwnAreRefusedUntouched)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    const std::string elsewhere = Dir.Root + "Elsewhere";
    std::filesystem::create_directories(elsewhere);
    struct TCase {
        const char* Name;
        std::string Link, Target;  // the link made, and the name it is made to
        bool Look;
        std::string Why;
    };
    const std::string victim = elsewhere + "/victim";
    const std::string linked =
        "has 2 links: it is a file elsewhere too; it is not the archive's own, and nothing is written through it";
    const TCase cases[] = {
        {"the log, writing", file + "-wal", victim, false, "its companion " + file + "-wal " + linked},
        {"the log, a look", file + "-wal", victim, true, "its companion " + file + "-wal " + linked},
        {"its index, writing", file + "-shm", victim, false, "its companion " + file + "-shm " + linked},
        {"its index, a look", file + "-shm", victim, true, "its companion " + file + "-shm " + linked},
        {"the journal, writing", file + "-journal", victim, false, "its companion " + file + "-journal " + linked},
        {"the journal, a look", file + "-journal", victim, true, "its companion " + file + "-journal " + linked},
        {"the file itself", elsewhere + "/second", file, false, "the file has 2 links: it is a file elsewhere too"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dir.Write("Elsewhere/victim", Bytes(8800, 'v'));
        const std::string before = ReadBytes(file), victimBefore = ReadBytes(victim);
        ASSERT_EQ(link(c.Target.c_str(), c.Link.c_str()), 0) << strerror(errno);
        Archive::TSettings s = Settings();
        s.ReadOnly = c.Look;
        std::string error;
        EXPECT_FALSE(Archive::TArchive::Open(s, &error));
        EXPECT_EQ(error, "archive " + file + ": " + c.Why);
        EXPECT_EQ(ReadBytes(victim), victimBefore);
        EXPECT_EQ(ReadBytes(file), before);
        ASSERT_EQ(unlink(c.Link.c_str()), 0);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(std::filesystem::exists(file + suffix)) << suffix;
    }
}

// A companion planted after any check by its name meets SQLite's own open: every open of a
// log, an index or a rollback journal in the process is checked on the descriptor it
// opened, before anything reads or writes through it. A connection that meets a hard link
// there fails, naming it, and the file elsewhere stays as it was.
TEST_F(FileArchive, EveryOpenOfACompanionIsChecked)
{
    ASSERT_TRUE(ArchiveFile::GuardCompanions());
    const std::string file = Dir.Root + "Data/plain.sqlite", victim = Dir.Root + "victim";
    struct TCase {
        const char* Name;
        const char* Mode;
        const char* Suffix;
    };
    const TCase cases[] = {
        {"the log", "PRAGMA journal_mode=WAL", "-wal"},
        {"its index", "PRAGMA journal_mode=WAL", "-shm"},
        {"the rollback journal", "PRAGMA journal_mode=DELETE", "-journal"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Root + "Data");
        std::filesystem::create_directories(Dir.Root + "Data");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.Mode, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        Dir.Write("victim", Bytes(8800, 'v'));
        const std::string before = ReadBytes(victim);
        ASSERT_EQ(link(victim.c_str(), (file + c.Suffix).c_str()), 0);

        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_NE(sqlite3_exec(db, "INSERT INTO t VALUES(2)", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_NE(ArchiveFile::ErrorOf(db).find("its companion " + file + c.Suffix + " has 2 links"), std::string::npos)
            << ArchiveFile::ErrorOf(db);
        sqlite3_close(db);
        EXPECT_EQ(ReadBytes(victim), before);
        unlink((file + c.Suffix).c_str());
    }
}

// A look at a file whose host was killed: its log holds a commit never checkpointed, its
// index is left beside it. The look reads the commit, and writes or makes nothing beside
// the file: the log and the index stay byte for byte, and no journal appears.
TEST_F(FileArchive, ALookAtAFileAKilledHostLeftWritesNothingBesideIt)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    ASSERT_EQ(KilledWriter(file, "PRAGMA wal_autocheckpoint=0; INSERT INTO samples(tag, t, value) VALUES(2, " +
                                     std::to_string(At(4000)) + ", 24)"),
              "");
    ASSERT_TRUE(std::filesystem::exists(file + "-wal"));
    ASSERT_TRUE(std::filesystem::exists(file + "-shm"));
    const std::string bytes = ReadBytes(file), log = ReadBytes(file + "-wal"), index = ReadBytes(file + "-shm");

    Archive::TSettings s = Settings();
    s.ReadOnly = true;
    std::string error;
    auto a = Archive::TArchive::Open(s, &error);
    ASSERT_TRUE(a) << error;
    const std::vector<TSample> got = Read(*a, {2}, At(0), At(10000));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got.back().Value, 24);
    a->Close();
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(ReadBytes(file + "-wal"), log);
    EXPECT_EQ(ReadBytes(file + "-shm"), index);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

// A rollback-mode archive whose writer was killed in a transaction large enough to spill
// into the file: its journal is hot. A look cannot read the file meanwhile and leaves both
// as they are; the archive's opening rolls the transaction back, as SQLite does for any
// writer, and uses the file with what it held before: nothing is refused or set aside.
TEST_F(FileArchive, AHotJournalIsRolledBackAndTheFileUsed)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(KilledWriter(file, SpillingTransaction()), "");
    ASSERT_EQ(ArchiveFile::JournalOf(file), ArchiveFile::TJournal::Rollback);
    const std::string bytes = ReadBytes(file), journalBytes = ReadBytes(file + "-journal");
    ASSERT_GT(journalBytes.size(), 4096u);

    TJournalWatch journal;
    {
        Archive::TSettings s = Settings();
        s.ReadOnly = true;
        std::string error;
        auto look = Archive::TArchive::Open(s, &error);
        ASSERT_TRUE(look) << error;
        EXPECT_FALSE(look->Request(std::vector<int32_t>{1}, At(0), At(10000), [](const TSample&) { return true; }));
        EXPECT_FALSE(
            journal.WaitFor({"ARCHIVE -4 archive " + file + ": cannot be read yet (its rollback journal"}, 0).empty())
            << journal.All();
    }
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(ReadBytes(file + "-journal"), journalBytes);

    auto a = Open();
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->Stalled());
    a->Record(1, At(5000), 50);
    ASSERT_TRUE(a->Flush());
    EXPECT_EQ(Read(*a, {1, 2, 3}, At(0), At(100000)).size(), 7u + 1);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    EXPECT_EQ(Count(journal.All(), "ARCHIVE -1"), 0u) << journal.All();
    EXPECT_EQ(Count(journal.All(), "ARCHIVE -7"), 0u) << journal.All();
}

// A journal beside the file that no writer of SQLite made (bytes that do not begin as its
// journals do): SQLite would take it for a hot one. It is set aside as it was, journalled,
// and the file itself is used.
TEST_F(FileArchive, AJournalNoWriterMadeIsSetAsideAndTheFileUsed)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    const std::string stray = Bytes(13824, 'j');
    Dir.Write("Data/archive.sqlite-journal", stray);
    ASSERT_EQ(ArchiveFile::JournalOf(file), ArchiveFile::TJournal::Stray);

    TJournalWatch journal;
    auto a = Open();
    ASSERT_TRUE(a);
    const std::string line = journal.WaitFor({"ARCHIVE -7 archive " + file + ": its rollback journal " + file +
                                              "-journal is not one of SQLite's; set aside as "},
                                             0);
    ASSERT_FALSE(line.empty()) << journal.All();
    std::smatch aside;
    ASSERT_TRUE(std::regex_search(line, aside, std::regex("set aside as (.*\\.damaged-\\d{8}-\\d{6}-journal),")))
        << line;
    EXPECT_EQ(ReadBytes(aside[1]), stray);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    EXPECT_EQ(Read(*a, {1, 2}, At(0), At(10000)).size(), 7u);
    EXPECT_EQ(Count(journal.All(), "ARCHIVE"), 1u) << journal.All();
}

// The archive of a loaded project: the live values' changes of archived tags, the kept
// history after the project is loaded again, and the settings.
class ProjectArchive : public ::testing::Test {
protected:
    static int32_t Id(const char* utf8) { return CNGetVariableInternalId(Cp1251::FromUtf8(utf8).c_str(), 0, 0); }
    static std::vector<CoreRecords::TStoredValue> Stored(int32_t id)
    {
        const int32_t size = CNGetStoredValueDataSize(id);
        if (size <= 0)
            return {};
        std::vector<unsigned char> buffer(static_cast<size_t>(size));
        EXPECT_EQ(CNGetStoredValueData(id, buffer.data(), size), 0);
        int32_t count = 0;
        std::memcpy(&count, buffer.data(), 4);
        std::vector<CoreRecords::TStoredValue> values(static_cast<size_t>(count));
        std::memcpy(values.data(), buffer.data() + 4, values.size() * 12);
        return values;
    }
    // Now as a key, and a minute on: values set there come after every load of the test.
    static int64_t NowKey() { return Archive::KeyOfDateTime(DateTime::Now()); }
    static int64_t Ahead() { return NowKey() + 60000; }
    static int32_t Set(int32_t id, float value, int64_t key)
    {
        const CoreRecords::TTimeStamp stamp = Archive::StampOf(key);
        return CNSetVariableValue(id, value, stamp.Time, stamp.Date);
    }
    CoreTest::TTempProject Dir;
};

TEST_F(ProjectArchive, ChangesOfArchivedTagsOutliveALoadOfTheProject)
{
    // Pump2 is left out of the archive.
    const std::string tags =
        "id;name;type;archive\n"
        "17;Pump1;discrete;\n"
        "5;Level;analog;1\n"
        "9;Pump2;discrete;0\n";
    Dir.LoadStandard(CoreTest::kIni, tags);
    const int64_t at = Ahead();
    const int32_t level = Id("Level"), pump2 = Id("Pump2");
    ASSERT_EQ(Set(level, 1.5f, at + 1000), 0);
    ASSERT_EQ(Set(level, 2.5f, at + 2000), 0);
    ASSERT_EQ(Set(level, 2.5f, at + 2500), 0);  // no change, no row
    ASSERT_EQ(Set(pump2, 1, at + 2000), 0);
    auto archive = Archive::Current();
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->File(), Dir.Root + "Data/archive.sqlite");
    ASSERT_TRUE(archive->Flush());
    // The two changes and the starting values of Pump1 and Level.
    EXPECT_EQ(archive->Written(), 4u);

    Project::Unload();
    EXPECT_FALSE(Archive::Current());
    const int64_t load = NowKey();
    Dir.LoadStandard(CoreTest::kIni, tags);
    // The live values start afresh, the kept history from the archive: the first load's
    // starting value, the second's in its time's place (before the changes, which were
    // stamped a minute ahead), then the changes.
    const auto stored = Stored(Id("Level"));
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].Value, 0.0f);
    EXPECT_EQ(stored[1].Value, 0.0f);
    EXPECT_GE(Archive::KeyOf(stored[1].Time, stored[1].Date), load);
    EXPECT_EQ(stored[2].Value, 1.5f);
    EXPECT_EQ(stored[2].Time, Archive::StampOf(at + 1000).Time);
    EXPECT_EQ(stored[2].Date, Archive::StampOf(at + 1000).Date);
    EXPECT_EQ(stored[3].Value, 2.5f);
    EXPECT_TRUE(Stored(Id("Pump2")).empty());
    // A change after the load joins the history.
    ASSERT_EQ(Set(Id("Level"), 3.5f, at + 3000), 0);
    EXPECT_EQ(Stored(Id("Level")).size(), 5u);
}

// What the stored-values call gives a trend after a load begins where the archive does:
// the previous run's values, then this run's starting value, not the previous run's last
// value as if it still held. A tag its driver feeds has none until its driver delivers.
TEST_F(ProjectArchive, TheKeptHistoryGoesOnFromThisRunsStartingValue)
{
    const std::string ini = std::string(CoreTest::kIni) + "[Modules]\nDrv=driver;Drv.dlm;Drv\n";
    Dir.MakeDir("Drv");
    Dir.LoadStandard(ini);
    CNApi::StartingValues(Project::Current().get(), [](size_t i) { return i == 0 || i == 2 || i == 5; });
    const int64_t before = NowKey();
    ASSERT_EQ(Set(Id("Level"), 25, before), 0);
    ASSERT_EQ(Set(Id("Pump2"), 0, before), 0);
    ASSERT_TRUE(Archive::Current()->Flush());
    Project::Unload();

    Dir.LoadStandard(ini);
    const int64_t load = NowKey();
    CNApi::StartingValues(Project::Current().get(), [](size_t i) { return i == 0 || i == 2 || i == 5; });
    const auto level = Stored(Id("Level"));
    ASSERT_FALSE(level.empty());
    EXPECT_EQ(level.back().Value, 12.5f);
    EXPECT_LE(Archive::KeyOf(level.back().Time, level.back().Date), load);
    EXPECT_GE(Archive::KeyOf(level.back().Time, level.back().Date), before);
    ASSERT_GE(level.size(), 2u);
    EXPECT_EQ(level[level.size() - 2].Value, 25.0f);
    const auto pump2 = Stored(Id("Pump2"));
    ASSERT_FALSE(pump2.empty());
    EXPECT_EQ(pump2.back().Value, 0.0f) << "the driver's tag waits: the last value it had";
    ASSERT_EQ(Set(Id("Pump2"), 1, load + 1), 0);
    EXPECT_EQ(Stored(Id("Pump2")).back().Value, 1.0f);
}

// While the modules stop, what they write changes the live values only: no plant value
// reaches the archive or the kept history.
TEST_F(ProjectArchive, ValuesWrittenWhileTheModulesStopAreNotRecorded)
{
    Dir.LoadStandard();
    const int64_t at = Ahead();
    const int32_t level = Id("Level");
    ASSERT_EQ(Set(level, 1, at), 0);
    CNApi::BeginStop();
    ASSERT_EQ(Set(level, 0, at + 1000), 0);
    float value = -1;
    ASSERT_EQ(CNGetVariableValue(level, &value, nullptr), 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(Stored(level).back().Value, 1.0f);
    auto archive = Archive::Current();
    ASSERT_TRUE(archive && archive->Flush());
    std::string values;
    ASSERT_TRUE(archive->Request(std::vector<int32_t>{5}, at, at + 2000, [&](const TSample& s) {
        values += std::to_string(s.Value) + " ";
        return true;
    }));
    EXPECT_EQ(values, "1.000000 ");
    // A new load records again.
    Project::Unload();
    Dir.LoadStandard();
    ASSERT_EQ(Set(Id("Level"), 7, at + 3000), 0);
    EXPECT_EQ(Stored(Id("Level")).back().Value, 7.0f);
}

TEST_F(ProjectArchive, KeptHistoryReachesTheDepthBackFromTheNewestValue)
{
    Dir.LoadStandard(std::string(CoreTest::kIni) + "[Archive]\nDepth=10\n");
    const int64_t at = Ahead();
    const int32_t level = Id("Level");
    for (int s = 0; s <= 30; ++s)
        ASSERT_EQ(Set(level, float(s), at + s * 1000), 0);
    const auto live = Stored(level);
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.front().Time, Archive::StampOf(at + 20000).Time);
    EXPECT_EQ(live.size(), 11u);
    ASSERT_TRUE(Archive::Current()->Flush());
    Project::Unload();
    Dir.LoadStandard(std::string(CoreTest::kIni) + "[Archive]\nDepth=10\n");
    const auto reloaded = Stored(Id("Level"));
    ASSERT_EQ(reloaded.size(), 11u);
    EXPECT_EQ(reloaded.front().Time, Archive::StampOf(at + 20000).Time);
    EXPECT_EQ(reloaded.back().Value, 30.0f);
}

// Recording starts with each archived tag's starting value: a tag that never changes has
// its value in the archive from the load on.
TEST_F(ProjectArchive, EveryArchivedTagHasItsValueFromTheStart)
{
    const int64_t before = NowKey();
    Dir.LoadStandard();
    const int64_t after = NowKey();
    ASSERT_EQ(Set(Id("Level"), 13, after + 1), 0);
    auto archive = Archive::Current();
    ASSERT_TRUE(archive && archive->Flush());
    std::string values;
    bool inTime = true;
    ASSERT_TRUE(archive->Request(std::vector<int32_t>{17, 5, 9, 3, 40, 41}, before, after + 1, [&](const TSample& s) {
        values += std::to_string(s.Tag) + "=" + std::to_string(s.Value) + " ";
        inTime = inTime && (s.Tag == 5 && s.Value == 13 ? s.Key == after + 1 : s.Key <= after);
        return true;
    }));
    EXPECT_EQ(values, "17=0.000000 5=12.500000 9=1.000000 3=50.000000 40=0.000000 41=20.000000 5=13.000000 ");
    EXPECT_TRUE(inTime);
}

// In a project with a driver, a tag whose address has a routing prefix may be the
// driver's, and then its tags.csv value is a placeholder until the driver delivers. Its
// starting value waits for the word of what the drivers feed: the ones no driver feeds are
// recorded then, stamped with the load's time; a fed tag's first archived value is the one
// its driver delivers. Tags without an address are recorded at the load.
TEST_F(ProjectArchive, ATagADriverFeedsHasNoStartingValueInTheArchive)
{
    Dir.MakeDir("Drv");
    const int64_t before = NowKey();
    Dir.LoadStandard(std::string(CoreTest::kIni) + "[Modules]\nDrv=driver;Drv.dlm;Drv\n");
    const int64_t after = NowKey();
    auto archive = Archive::Current();
    ASSERT_TRUE(archive);
    auto values = [&] {
        EXPECT_TRUE(archive->Flush());
        std::string text;
        EXPECT_TRUE(
            archive->Request(std::vector<int32_t>{17, 5, 9, 3, 40, 41}, before, after + 1000, [&](const TSample& s) {
                text += std::to_string(s.Tag) + "=" + std::to_string(s.Value) + (s.Key <= after ? " " : "+ ");
                return true;
            }));
        return text;
    };
    EXPECT_EQ(values(), "3=50.000000 40=0.000000 ");

    // The drivers bound MB1 (Pump1, Pump2 and Temp, whose "mb1" is the same prefix).
    auto project = Project::Current();
    const auto fed = [&](size_t i) { return i == 0 || i == 2 || i == 5; };
    CNApi::StartingValues(project.get(), fed);
    EXPECT_EQ(values(), "5=12.500000 3=50.000000 40=0.000000 ");
    CNApi::StartingValues(project.get(), [](size_t) { return false; });
    EXPECT_EQ(values(), "5=12.500000 3=50.000000 40=0.000000 ") << "only the first word counts";

    // The driver's first value of Pump2 is its first in the archive.
    ASSERT_EQ(Set(Id("Pump2"), 0, after + 1), 0);
    EXPECT_EQ(values(), "5=12.500000 3=50.000000 40=0.000000 9=0.000000+ ");

    // Until then a fed tag waits; its first value is recorded and kept even when it equals
    // the placeholder, and only the first: then an equal value is no change.
    const auto waiting = [](const char* name) {
        bool w = false;
        EXPECT_TRUE(CNApi::GetByName(name, nullptr, nullptr, &w));
        return w;
    };
    EXPECT_TRUE(waiting("Pump1"));
    EXPECT_FALSE(waiting("Pump2"));
    EXPECT_FALSE(waiting("Level")) << "no driver feeds it";
    EXPECT_FALSE(waiting("Mode"));
    EXPECT_TRUE(Stored(Id("Pump1")).empty());
    ASSERT_EQ(Set(Id("Pump1"), 0, after + 2), 0);
    ASSERT_EQ(Set(Id("Pump1"), 0, after + 3), 0);
    EXPECT_FALSE(waiting("Pump1"));
    EXPECT_EQ(values(), "5=12.500000 3=50.000000 40=0.000000 9=0.000000+ 17=0.000000+ ");
    EXPECT_EQ(Stored(Id("Pump1")).size(), 1u);
}

TEST_F(ProjectArchive, SettingsAreCheckedWhereTheyAreRead)
{
    struct TCase {
        const char* Name;
        std::string Archive;
        std::string Tags;
        std::string Error;  // empty: loads
    };
    const std::string tags = "id;name\n1;A\n";
    const TCase cases[] = {
        {"outside the folder", "File=..\\elsewhere.sqlite\n", tags, "project.ini:5: archive file"},
        {"a folder", "File=Data\\\n", tags, "project.ini:5: archive file"},
        {"depth 0", "Depth=0\n", tags, "project.ini:5: Depth must be a whole number from 1"},
        {"retention not a number", "RetentionDays=many\n", tags, "project.ini:5: RetentionDays"},
        {"unknown key", "Size=5\n", tags, "project.ini:5: unknown key Size in [Archive]"},
        {"archive column", "", "id;name;archive\n1;A;2\n", "tags.csv:2: column archive"},
        {"switched off", "Enabled=0\n", tags, ""},
        {"own file", "File=hist\\a.db\nRetentionDays=0\n", tags, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dir.Write("project.ini", std::string(CoreTest::kIni) + "[Archive]\n" + c.Archive);
        Dir.Write("tags.csv", c.Tags);
        std::string error;
        const bool loaded = Project::Load(Dir.Root, &error);
        EXPECT_EQ(loaded, c.Error.empty()) << error;
        if (!c.Error.empty()) {
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        }
    }
    // The last two loaded: off leaves no archive, the own file is where it was asked.
    EXPECT_EQ(Archive::Current()->File(), Dir.Root + "hist/a.db");
    Dir.Write("project.ini", std::string(CoreTest::kIni) + "[Archive]\nEnabled=0\n");
    std::string error;
    ASSERT_TRUE(Project::Load(Dir.Root, &error)) << error;
    EXPECT_FALSE(Archive::Current());
}

// A file at the archive's place that is not a database is set aside and the project
// records into a new file from its load on; another program's database is no archive of
// this one: the project runs without one and the file stays as it was.
TEST_F(ProjectArchive, AFileThatIsNotADatabaseIsSetAsideAnotherProgramsIsLeftAlone)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    const std::string garbage = "not an archive at all\n" + std::string(3000, '#');
    Dir.Write("Data/archive.sqlite", garbage);
    {
        TJournalWatch journal;
        Dir.LoadStandard();
        auto archive = Archive::Current();
        ASSERT_TRUE(archive);
        EXPECT_FALSE(journal
                         .WaitFor({"ARCHIVE -7 archive " + file + ": the file is not a database; set aside as " + file +
                                   ".damaged-"},
                                  0)
                         .empty())
            << journal.All();
        ASSERT_EQ(CNSetVariableValue(Id("Level"), 4, 0, 0), 0);
        ASSERT_TRUE(archive->Flush());
        std::vector<TSample> level;
        ASSERT_TRUE(archive->Recent(5, 60000, 10, level));
        ASSERT_EQ(level.size(), 2u);
        EXPECT_EQ(level[0].Value, 12.5f) << "the starting value";
        EXPECT_EQ(level[1].Value, 4.0f);
        Project::Unload();
    }
    size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(Dir.Root + "Data"))
        if (e.path().filename().string().rfind("archive.sqlite.damaged-", 0) == 0) {
            ++aside;
            EXPECT_EQ(ReadBytes(e.path()), garbage);
        }
    EXPECT_EQ(aside, 1u);

    std::filesystem::remove_all(Dir.Root + "Data");
    std::filesystem::create_directories(Dir.Root + "Data");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string foreign = ReadBytes(file);
    TJournalWatch journal;
    Dir.LoadStandard();
    EXPECT_FALSE(Archive::Current());
    EXPECT_FALSE(journal
                     .WaitFor({"ARCHIVE -1 archive " + file +
                               ": the file is a database but not an archive of this system; the project runs "
                               "without an archive"},
                              0)
                     .empty())
        << journal.All();
    // Live values and their kept history go on.
    const int32_t level = Id("Level");
    ASSERT_EQ(CNSetVariableValue(level, 4, 1000, kDay), 0);
    EXPECT_EQ(Stored(level).size(), 1u);
    Project::Unload();
    EXPECT_EQ(ReadBytes(file), foreign);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Root + "Data"), {}), 1);
}

namespace {

std::vector<double> Answered;

uint8_t Answer(KVRecords::TArchiveValue value)
{
    const double v = value.Value;  // a copy: the record is packed
    Answered.push_back(v);
    return 1;
}

// A product API request for Level (external id 5) from start to end.
KVRecords::TArchiveRequest LevelRequest(double start, double end)
{
    KVRecords::TArchiveRequest request;
    request.Size = 284;
    request.Start = start;
    request.End = end;
    for (int i = 0; i < KVRecords::kRequestSlots; ++i)
        request.Ids[i] = i == 0 ? 5 : -1;
    return request;
}

}  // namespace

// The product API's archive requests go on while another program holds the file's write
// lock longer than the busy time-out, and the values held meanwhile reach the file once
// it lets go.
TEST_F(ProjectArchive, ArchiveRequestsAnswerWhileTheFileCannotBeWritten)
{
    TJournalWatch journal;
    Dir.LoadStandard();
    const int32_t level = Id("Level");
    ASSERT_EQ(CNSetVariableValue(level, 1, 1000, kDay), 0);
    ASSERT_TRUE(Archive::Current()->Flush());
    const KVRecords::TArchiveRequest request =
        LevelRequest(DateTime::TimeStampToDateTime({0, kDay}), DateTime::TimeStampToDateTime({0, kDay + 1}));

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((Dir.Root + "Data/archive.sqlite").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(CNSetVariableValue(level, 2, 2000, kDay), 0);
    EXPECT_FALSE(journal.WaitFor({"ARCHIVE -4", "cannot write"}, 30000).empty()) << journal.All();
    Answered.clear();
    EXPECT_EQ(KVRequestToArchive(0, request, Answer), 0);
    EXPECT_EQ(Answered, std::vector<double>{1});

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_FALSE(journal.WaitFor({"ARCHIVE -5", "writing again"}, 30000).empty()) << journal.All();
    Answered.clear();
    EXPECT_EQ(KVRequestToArchive(0, request, Answer), 0);
    EXPECT_EQ(Answered, (std::vector<double>{1, 2}));
}

// An archive that cannot be written (the file or its folder read-only) is read: the
// archive requests and the trends' kept history answer from it, the journal says once that
// recording is off and why, and the file stays as it was.
TEST_F(ProjectArchive, AReadOnlyArchiveIsReadAndNothingIsRecorded)
{
    const std::string data = Dir.Root + "Data", file = data + "/archive.sqlite";
    Dir.LoadStandard();
    const int32_t level = Id("Level");
    ASSERT_EQ(CNSetVariableValue(level, 1.5f, 0, 0), 0);
    ASSERT_EQ(CNSetVariableValue(level, 2.5f, 0, 0), 0);
    ASSERT_TRUE(Archive::Current()->Flush());
    Project::Unload();

    const KVRecords::TArchiveRequest request = LevelRequest(DateTime::Now() - 1, DateTime::Now() + 1);
    struct TCase {
        const char* Name;
        std::string Path;
        mode_t Mode, Restored;
        std::string Why;
    };
    const TCase cases[] = {
        {"read-only file", file, 0444, 0644, "the file is read-only"},
        {"read-only folder", data, 0555, 0755, "its folder is read-only"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = ReadBytes(file);
        ASSERT_EQ(chmod(c.Path.c_str(), c.Mode), 0);
        {
            TWithoutOverride asAUser;
            TJournalWatch journal;
            Dir.LoadStandard();
            auto archive = Archive::Current();
            ASSERT_TRUE(archive);
            EXPECT_TRUE(archive->ReadOnly());
            EXPECT_FALSE(journal
                             .WaitFor({"ARCHIVE -6 archive " + file + ": " + c.Why +
                                       "; recording is off, the values of this run are not kept"},
                                      0)
                             .empty())
                << journal.All();
            std::vector<float> kept;
            for (const auto& v : Stored(Id("Level")))
                kept.push_back(v.Value);
            // The file's values, then this run's starting value, which the file cannot take.
            EXPECT_EQ(kept, (std::vector<float>{12.5f, 1.5f, 2.5f, 12.5f}));
            Answered.clear();
            EXPECT_EQ(KVRequestToArchive(0, request, Answer), 0);
            EXPECT_EQ(Answered, (std::vector<double>{12.5, 1.5, 2.5}));
            ASSERT_EQ(CNSetVariableValue(Id("Level"), 7, 0, 0), 0);
            EXPECT_TRUE(archive->Flush());
            EXPECT_EQ(archive->Written(), 0u);
            Project::Unload();
            EXPECT_EQ(Count(journal.All(), "ARCHIVE"), 1u) << journal.All();
        }
        ASSERT_EQ(chmod(c.Path.c_str(), c.Restored), 0);
        EXPECT_EQ(ReadBytes(file), bytes);
        EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
    }
}

// An archive that cannot be read since the load (another program holds an exclusive lock
// on it over the start): the trends' kept history is not a history of none. The size asks
// for an entry and the data fails, and so do the archive requests; once the file can be
// read, the kept history holds the archive's values before this run's.
TEST_F(ProjectArchive, TheKeptHistoryFailsWhileTheArchiveCannotBeReadSinceTheLoad)
{
    const std::string file = Dir.Root + "Data/archive.sqlite";
    Dir.LoadStandard();
    ASSERT_EQ(CNSetVariableValue(Id("Level"), 1.5f, 0, 0), 0);
    ASSERT_TRUE(Archive::Current()->Flush());
    Project::Unload();

    sqlite3* holder = nullptr;
    ASSERT_NO_FATAL_FAILURE(HoldExclusively(file, holder));
    TJournalWatch journal;
    Dir.LoadStandard();
    ASSERT_FALSE(journal.WaitFor({"ARCHIVE -4 archive " + file + ": cannot open for writing ("}, 0).empty())
        << journal.All();
    const int32_t level = Id("Level");
    const int32_t size = CNGetStoredValueDataSize(level);
    EXPECT_GT(size, 4);
    std::vector<unsigned char> buffer(size_t(std::max(size, 4)));
    EXPECT_EQ(CNGetStoredValueData(level, buffer.data(), int32_t(buffer.size())), -5) << "the archive cannot be read";
    const KVRecords::TArchiveRequest request = LevelRequest(DateTime::Now() - 1, DateTime::Now() + 1);
    EXPECT_NE(KVRequestToArchive(0, request, Answer), 0);
    ASSERT_EQ(Set(level, 2.5f, Ahead()), 0);

    sqlite3_close(holder);
    ASSERT_FALSE(journal.WaitFor({"ARCHIVE -5 archive " + file + ": writing again"}, 30000).empty()) << journal.All();
    std::vector<float> kept;
    for (const auto& v : Stored(level))
        kept.push_back(v.Value);
    // Both loads' starting values, the first load's change, and this one's.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.back(), 2.5f);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<float>{1.5f, 2.5f, 12.5f, 12.5f}));
}

// A program that loads a project and ends by returning from main, with an object made
// before the load that goes at exit (a fuzz target's folder): the archive has ended by
// then, its writer joined and its file closed, and the value set is in the file.
TEST_F(ProjectArchive, TheArchiveEndsBeforeWhatAProgramRemovesAtExit)
{
    Dir.Write("project.ini", CoreTest::kIni);
    Dir.Write("tags.csv", "id;name\n5;Level\n");
    QProcess child;
    child.start(QString::fromStdString(TestPaths::Bin("/core_archive_at_exit")), {QString::fromStdString(Dir.Root)});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.readAllStandardOutput().toStdString(), "closed\n");

    Archive::TSettings s;
    s.File = Dir.Root + "Data/archive.sqlite";
    s.ReadOnly = true;
    std::string error;
    auto a = Archive::TArchive::Open(s, &error);
    ASSERT_TRUE(a) << error;
    std::vector<float> values;
    ASSERT_TRUE(a->Request(std::vector<int32_t>{5}, 0, INT64_MAX / 2, [&](const TSample& v) {
        values.push_back(v.Value);
        return true;
    }));
    EXPECT_EQ(values.back(), 42.5f);
}
