// The product API: its records read at their byte offsets as the callers read them, the
// groups and archivable tags, the list block, and archive requests through the callback.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/CNApi.h"
#include "core/HostUi.h"
#include "core/KVApi.h"
#include "core/VLApi.h"
#include "core/tests/ProjectFixture.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "testing/ScriptedUi.h"

namespace {

// Copies the bytes out instead of casting the pointer, because many fields lie at offsets that
// don't suit their type, such as an int64 at byte 4 or a double at byte 3354.
template <typename T>
T At(const unsigned char* base, size_t offset)
{
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

// Reads up to the terminating zero, so it also shows that the field is terminated where the text
// ends.
std::string TextAt(const unsigned char* base, size_t offset)
{
    return Cp1251::ToUtf8(reinterpret_cast<const char*>(base + offset));
}

std::string Cp(const char* utf8)
{
    return Cp1251::FromUtf8(utf8);
}

// Every test gets a freshly loaded standard project in its own temporary folder. Tests that need
// other tags or settings call LoadStandard again, which replaces the loaded project.
class ProductApi : public ::testing::Test {
protected:
    void SetUp() override { Dir.LoadStandard(); }
    CoreTest::TTempProject Dir;
};

}  // namespace

TEST_F(ProductApi, TagInfoByNameAtTheCallersOffsets)
{
    alignas(8) unsigned char record[3702] = {};
    const int32_t size = 3702;
    // The caller must put the record's size into its first four bytes before the call. A value one
    // short, 3701, is refused further down.
    std::memcpy(record, &size, 4);
    auto* info = reinterpret_cast<KVRecords::TTagInfo*>(record);
    ASSERT_EQ(KVGetTagInfoByName(Cp("level").c_str(), info), 0);
    EXPECT_EQ(At<int32_t>(record, 0), 3702);
    // The record carries the project's own id from the tag list, widened to 64 bits, and not the
    // internal id that the CN calls use.
    EXPECT_EQ(At<int64_t>(record, 4), 5);
    EXPECT_EQ(TextAt(record, 12), "Level");
    EXPECT_EQ(TextAt(record, 1293), "Уровень");
    EXPECT_EQ(At<double>(record, 3354), 0.0);
    EXPECT_EQ(At<double>(record, 3362), 100.0);
    EXPECT_EQ(At<double>(record, 3370), 10.0);
    EXPECT_EQ(At<double>(record, 3378), 90.0);
    EXPECT_EQ(TextAt(record, 3402), "м");
    EXPECT_EQ(At<int16_t>(record, 3662), 2);

    EXPECT_EQ(KVGetTagInfoByName(Cp("Nobody").c_str(), info), ::KVApi::kNotFound);
    info->Size = 3701;
    EXPECT_EQ(KVGetTagInfoByName(Cp("Level").c_str(), info), ::KVApi::kBadArgument);
    EXPECT_EQ(KVGetTagInfoByName(nullptr, info), ::KVApi::kBadArgument);
}

TEST_F(ProductApi, ProjectRecordNamesTheProjectFile)
{
    unsigned char record[1042] = {};
    const int32_t size = 1042;
    std::memcpy(record, &size, 4);
    ASSERT_EQ(KVInitLibrary(0), 0);
    ASSERT_EQ(KVGetProjectInfo(reinterpret_cast<KVRecords::TKVProjectInfo*>(record)), 0);
    EXPECT_EQ(TextAt(record, 12), Dir.Root + "project.ini");
    // 1042 is 0x0412, so clearing the lowest byte leaves 0x0400, a size of 1024, which no longer
    // matches the record.
    record[0] = 0;
    EXPECT_EQ(KVGetProjectInfo(reinterpret_cast<KVRecords::TKVProjectInfo*>(record)), ::KVApi::kBadArgument);
    EXPECT_EQ(KVDoneLibrary(), 0);
}

// The fixture's groups in order of first appearance: "Насосы" (Pump1, Pump2),
// "Ёмкости" (Level, Уставка, Temp) and the variable Mode without a group.
TEST_F(ProductApi, TagPickerFillsTheBufferWithinItsSize)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    struct TCase {
        const char* Name;
        std::optional<std::string> Answer;
        int32_t Size;
        int32_t Result;
        const char* Buffer;
    };
    // The size counts the terminating zero: with 4 bytes "Level" becomes "Lev" and the call still
    // reports a pick. With size 0 not even the terminator fits, so the result is 0 as if nothing
    // had been chosen.
    const TCase cases[] = {
        {"picked", std::string("Level"), 300, 1, "Level"},
        {"cut to the size", std::string("Level"), 4, 1, "Lev"},
        {"nothing chosen", std::nullopt, 300, 0, ""},
        {"no room", std::string("Level"), 0, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        picks.QueuePick(HostUi::TPick::Tags, c.Answer);
        // One byte more than the largest size passed, and zeroed, so an untouched buffer reads as
        // an empty string.
        char buffer[301] = {};
        EXPECT_EQ(KVTagNavigatorDialog(0, buffer, c.Size), c.Result);
        EXPECT_STREQ(buffer, c.Buffer);
    }
    EXPECT_EQ(KVTagNavigatorDialog(0, nullptr, 300), 0);
}

TEST_F(ProductApi, GroupsAndArchivableTagsByKind)
{
    ASSERT_EQ(KVGetTagGroupsNum(), 3);
    unsigned char record[2091];
    std::vector<std::string> names;
    for (int32_t i = 0; i < 3; ++i) {
        // The fill proves that the call itself writes the empty text and the zero flag checked
        // below. It also wipes the size, which is why the size is stored again in each round.
        std::memset(record, 0xAA, sizeof record);
        const int32_t size = 2091;
        std::memcpy(record, &size, 4);
        ASSERT_EQ(KVGetTagGroupInfoByOrder(i, reinterpret_cast<KVRecords::TTagGroupInfo*>(record)), 0);
        names.push_back(TextAt(record, 4));
        EXPECT_EQ(TextAt(record, 1029), "");
        EXPECT_EQ(At<int16_t>(record, 2054), 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Насосы", "Ёмкости", ""}));
    // Valid positions are 0 to 2, so the group count itself is the first one refused.
    EXPECT_EQ(KVGetTagGroupInfoByOrder(3, reinterpret_cast<KVRecords::TTagGroupInfo*>(record)), ::KVApi::kBadArgument);

    // The kind is passed by address so that a null pointer can mean every kind. These locals exist
    // to have addresses.
    const uint8_t measurements = 0, states = 1, alarms = 2, messages = 3;
    struct TCase {
        const char* Group;
        const uint8_t* Type;
        int32_t Count;
    };
    // A null group means all groups, while an empty string means just the tags without a group.
    // The counts agree with each other: 2 in the first group, 3 in the second and 1 without a
    // group make the 6 of the last null-null case.
    const TCase cases[] = {
        {"Насосы", &states, 2}, {"Насосы", &measurements, 0}, {"Насосы", nullptr, 2}, {"Ёмкости", &measurements, 3},
        {"", &alarms, 1},       {nullptr, &messages, 0},      {nullptr, nullptr, 6},  {"Нет такой", nullptr, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Group ? c.Group : "(all)");
        // The converted string is a temporary that lives until the end of the full expression, so
        // its pointer stays valid during the call.
        EXPECT_EQ(KVGetArchivableTagsNumByType(c.Group ? Cp(c.Group).c_str() : nullptr, c.Type), c.Count);
    }
}

TEST_F(ProductApi, GroupsWithoutArchivedTagsAreFlagged)
{
    Dir.LoadStandard(CoreTest::kIni, "id;name;group;archive\n1;A;Kept;1\n2;B;Left;0\n");
    unsigned char record[2091] = {};
    const int32_t size = 2091;
    std::memcpy(record, &size, 4);
    // Order 1 is the second group by first appearance, "Left", whose only tag has archive=0. The
    // group is still listed, but its flag is set and it counts no archivable tags.
    ASSERT_EQ(KVGetTagGroupInfoByOrder(1, reinterpret_cast<KVRecords::TTagGroupInfo*>(record)), 0);
    EXPECT_EQ(TextAt(record, 4), "Left");
    EXPECT_NE(At<int16_t>(record, 2054), 0);
    EXPECT_EQ(KVGetArchivableTagsNumByType(Cp("Left").c_str(), nullptr), 0);
}

TEST_F(ProductApi, TagListBlockIsLockedReadAndReleasedOnce)
{
    const uint8_t measurements = 0;
    Win::HGLOBAL handle = 0;
    ASSERT_EQ(KVGetArchivableTagsListByType(Cp("Ёмкости").c_str(), &measurements, &handle), 0);
    ASSERT_NE(handle, 0u);
    const auto* block = static_cast<const unsigned char*>(Win::GlobalLock(handle));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(At<int32_t>(block, 4), 3);
    // A 24-byte head with the count at byte 4, then the tag records back to back: 24 + 3 * 3702 =
    // 11130 bytes. The records start at 24, 3726 and 7428.
    ASSERT_EQ(Win::GlobalSize(handle), 24u + 3 * 3702);
    std::vector<std::string> names;
    for (size_t i = 0; i < 3; ++i) {
        const unsigned char* record = block + 24 + i * 3702;
        EXPECT_EQ(At<int32_t>(record, 0), 3702);
        names.push_back(TextAt(record, 12));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Level", "Уставка", "Temp"}));
    EXPECT_EQ(At<int64_t>(block + 24 + 2 * 3702, 4), 41);
    Win::GlobalUnlock(handle);

    // KVFreeResource zeroes the caller's variable, so a second release of the same block can only
    // be tried through a copy of the handle.
    Win::HGLOBAL copy = handle;
    EXPECT_EQ(KVFreeResource(&handle), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(KVFreeResource(&copy), ::KVApi::kBadArgument);  // released already
    Win::HGLOBAL foreign = Win::GlobalAlloc(Win::GMEM_MOVEABLE, 4);
    EXPECT_EQ(KVFreeResource(&foreign), ::KVApi::kBadArgument);  // not the library's
    // A refused handle stays with its owner, so the block allocated here must be released here.
    Win::GlobalFree(foreign);
}

namespace {

// The callback receives a value and no context pointer, so its results and its limit have to live
// outside the test. Both must be reset before each request, or values from the previous one would
// be counted.
std::vector<KVRecords::TArchiveValue> Received;
size_t TakeAtMost = SIZE_MAX;

// Stores the value before deciding, so the value answered with 0 is kept as well. With a limit of
// 2 the first call answers 1, the second answers 0, and two values remain.
uint8_t Collect(KVRecords::TArchiveValue value)
{
    Received.push_back(value);
    return Received.size() < TakeAtMost ? 1 : 0;
}

double Stamp(int32_t ms, int32_t date)
{
    return DateTime::TimeStampToDateTime({ms, date});
}

// Builds a request with the ids in the first slots and -1 in the unused ones. Ids beyond
// kRequestSlots are dropped.
KVRecords::TArchiveRequest Request(std::vector<int64_t> ids, double start, double end)
{
    KVRecords::TArchiveRequest r;
    r.Size = 284;
    r.Start = start;
    r.End = end;
    for (int i = 0; i < KVRecords::kRequestSlots; ++i)
        r.Ids[i] = i < int(ids.size()) ? ids[size_t(i)] : -1;
    return r;
}

}  // namespace

TEST_F(ProductApi, ArchiveRequestHandsEveryValueToTheCallbackInTimeOrder)
{
    // Writing goes by internal id, while the requests below name the same tags by their external
    // ids, 5 and 41.
    const int32_t level = CNGetVariableInternalId("Level", 0, 0), temp = CNGetVariableInternalId("Temp", 0, 0);
    const int32_t day = 738000;
    // The two tags are written alternately, so a result grouped by tag instead of merged by time
    // would fail.
    ASSERT_EQ(CNSetVariableValue(level, 1, 1000, day), 0);
    ASSERT_EQ(CNSetVariableValue(temp, 21, 1500, day), 0);
    ASSERT_EQ(CNSetVariableValue(level, 2, 2000, day), 0);
    ASSERT_EQ(CNSetVariableValue(temp, 22, 3000, day), 0);
    ASSERT_EQ(CNSetVariableValue(level, 3, 500, day + 1), 0);

    struct TCase {
        const char* Name;
        std::vector<int64_t> Ids;
        double Start, End;
        size_t TakeAtMost;
        std::vector<std::pair<int64_t, double>> Expected;  // id, value
    };
    // Both bounds count: 1000 to 3000 takes the values at exactly those times. A start of 2500
    // skips the value at 2000 and runs over midnight to 500 of the next day, in time order
    // although the ids are given as 41, 5. The empty range fits between two values, from 3001 to
    // 400 of the next day. The -1 between ids is skipped and does not end the list.
    const TCase cases[] = {
        {"both tags, bounds included",
         {5, -1, 41},
         Stamp(1000, day),
         Stamp(3000, day),
         SIZE_MAX,
         {{5, 1}, {41, 21}, {5, 2}, {41, 22}}},
        {"next day", {41, 5}, Stamp(2500, day), Stamp(0, day + 2), SIZE_MAX, {{41, 22}, {5, 3}}},
        {"unknown ids", {4, 77, -1}, Stamp(0, day), Stamp(0, day + 2), SIZE_MAX, {}},
        {"callback answers False", {5, 41}, Stamp(0, day), Stamp(0, day + 2), 2, {{5, 1}, {41, 21}}},
        {"empty range", {5, 41}, Stamp(3001, day), Stamp(400, day + 1), SIZE_MAX, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Received.clear();
        TakeAtMost = c.TakeAtMost;
        ASSERT_EQ(KVRequestToArchive(0, Request(c.Ids, c.Start, c.End), Collect), 0);
        std::vector<std::pair<int64_t, double>> got;
        for (const auto& v : Received)
            got.emplace_back(int64_t(v.Id), double(v.Value));  // copies: the record is packed
        EXPECT_EQ(got, c.Expected);
    }
    // The record: its size, the id as asked, the value's own time.
    Received.clear();
    TakeAtMost = SIZE_MAX;
    // Start equal to end must still find the value at 1500, so the times have to survive the
    // conversion to double to the millisecond.
    ASSERT_EQ(KVRequestToArchive(0, Request({41}, Stamp(1500, day), Stamp(1500, day)), Collect), 0);
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].Size, 28);
    EXPECT_EQ(DateTime::DateTimeToTimeStamp(Received[0].Time).Time, 1500);
    EXPECT_EQ(DateTime::DateTimeToTimeStamp(Received[0].Time).Date, day);

    KVRecords::TArchiveRequest bad = Request({5}, Stamp(0, day), Stamp(0, day + 1));
    bad.Size = 283;
    EXPECT_EQ(KVRequestToArchive(0, bad, Collect), ::KVApi::kBadArgument);
    EXPECT_EQ(KVRequestToArchive(0, Request({5}, Stamp(0, day), Stamp(0, day + 1)), nullptr), ::KVApi::kBadArgument);

    // With the archive switched off, requests get their own error code and no tag counts as
    // archivable.
    Dir.LoadStandard(std::string(CoreTest::kIni) + "[Archive]\nEnabled=0\n");
    EXPECT_EQ(KVRequestToArchive(0, Request({5}, Stamp(0, day), Stamp(0, day + 1)), Collect), ::KVApi::kNoArchive);
    EXPECT_EQ(KVGetArchivableTagsNumByType(nullptr, nullptr), 0);
}
