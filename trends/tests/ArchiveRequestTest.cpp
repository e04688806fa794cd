// The archive request record, the storages and the callback routing, and the tag list
// adapters, against a small project with a real archive file.
#include <gtest/gtest.h>

#include <cstring>

#include "core/CNApi.h"
#include "platform/data/Stream.h"
#include "platform/format/Locale.h"
#include "platform/text/FixedText.h"
#include "testing/TempProject.h"
#include "trends/archive/DBDateUtils.h"
#include "trends/archive/KVVariableAdapter.h"

namespace {

using namespace DBDateUtils;

// Archived: Level, Flow and Pump (analog), Valve (discrete); Note is not archived, so its
// group Hidden has no archived tag.
const char* const kTags =
    "id;name;group;type;description;min;max;archive\n"
    "1;Level;Tank;analog;Уровень;0;100;1\n"
    "2;Pump;Pump;analog;Насос;0;1500;1\n"
    "3;Valve;Tank;discrete;Клапан;0;1;1\n"
    "4;Note;Hidden;analog;Заметка;0;1;0\n"
    "5;Flow;Tank;analog;Расход;0;1;1\n";

class TArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override { Project.Load(kTags, "[Project]\nName=Archive\n[Archive]\nEnabled=1\nDepth=600\n"); }

    // A change of a tag (by its line) at a given second after a base time.
    void Write(size_t index, float value, int second)
    {
        // TDateTime counts days, so one second is 1/86400. The divisor must stay a floating-point
        // number: with two integers every second below 86400 would divide to 0 and all writes
        // would fall on kBase.
        const DateTime::TTimeStamp s = DateTime::DateTimeToTimeStamp(kBase + second / 86400.0);
        // The time part goes before the date part here. A failed ASSERT leaves only this helper,
        // and the calling test runs on.
        ASSERT_TRUE(CNApi::SetByIndex(index, value, s.Time, s.Date));
    }

    const DateTime::TDateTime kBase = DateTime::EncodeDateTime(2026, 12, 17, 8, 0, 0, 0);
    TempProject::TTempProject Project;
};

TEST(ArchiveRequest, TheRecordCarriesSeventeenIdsWidenedWithTheirSign)
{
    TIdArray ids;
    // -1 marks an unused slot. Twenty ids are set below, three more than the record carries, so
    // ids 18 to 20 must be dropped: slots 17 and up are expected to hold -1, not those values.
    ids.fill(-1);
    for (int i = 0; i < 20; ++i)
        ids[i] = i + 1;
    ids[1] = -7;
    const KVRecords::TArchiveRequest r = BuildRequest(ids, 10.5, 11.25);
    // The record is packed: its fields are compared as copies, never through references.
    const auto id = [](const KVRecords::TArchiveRequest& request, int i) -> int64_t { return request.Ids[i]; };
    EXPECT_EQ(int32_t{r.Size}, 284);
    EXPECT_EQ(double{r.Start}, 10.5);
    EXPECT_EQ(double{r.End}, 11.25);
    EXPECT_EQ(id(r, 0), 1);
    EXPECT_EQ(id(r, 1), -7);
    EXPECT_EQ(id(r, 16), 17);
    for (int i = 17; i < KVRecords::kRequestSlots; ++i)
        EXPECT_EQ(id(r, i), -1) << i;

    // A holder that was given nothing yields an array of -1 only, and its start equals its end.
    TRequestParamsHolder empty;
    const KVRecords::TArchiveRequest none = BuildRequest(empty.IdArray(), 0, 1);
    for (int i = 0; i < KVRecords::kRequestSlots; ++i)
        EXPECT_EQ(id(none, i), -1) << i;
    EXPECT_DOUBLE_EQ(empty.Start, empty.End);
}

TEST(ArchiveRequest, StoragesKeepArrivalOrderAndRefuseBadIndexes)
{
    TTagInfo info{};
    TTagValueStorage storage(-5, info);
    EXPECT_TRUE(storage.Matches(-5));
    // 4294967291 is 2^32 - 5, which has the same low 32 bits as -5. It would match if the 32-bit
    // id were widened without its sign or if only the low halves were compared.
    EXPECT_FALSE(storage.Matches(4294967291LL)) << "the id is widened with its sign";
    storage.AddValue({28, -5, 100.0, 1.0});
    storage.AddValue({28, -5, 50.0, 2.0});  // older, still last
    ASSERT_EQ(storage.Count(), 2);
    TArchiveValue v{0, 99, 9.0, 9.0};
    EXPECT_TRUE(storage.GetValue(1, v));
    EXPECT_EQ(double{v.Time}, 50.0);
    // Filled with 99 beforehand, so the check below shows that a refused index leaves the caller's
    // value as it was.
    TArchiveValue untouched{0, 99, 9.0, 9.0};
    EXPECT_FALSE(storage.GetValue(-1, untouched));
    EXPECT_FALSE(storage.GetValue(2, untouched));
    EXPECT_EQ(int64_t{untouched.Id}, 99);

    std::vector<std::unique_ptr<TTagValueStorage>> storages;
    storages.push_back(std::make_unique<TTagValueStorage>(1, info));
    storages.push_back(std::make_unique<TTagValueStorage>(2, info));
    storages.push_back(std::make_unique<TTagValueStorage>(1, info));
    // An empty entry is allowed in the list. The search for 3 finds no match and so has to pass
    // over it without dereferencing it.
    storages.push_back(nullptr);
    EXPECT_EQ(StorageFor(storages, 1), storages[2].get()) << "the last storage with the id wins";
    EXPECT_EQ(StorageFor(storages, 3), nullptr);
}

TEST(ArchiveRequest, SavedLinesUseTheUsersFormats)
{
    TTagInfo info{};
    TTagValueStorage storage(3, info);
    const DateTime::TDateTime midnight = DateTime::EncodeDate(2026, 12, 17);
    // A value stamped exactly at midnight is written with the date alone; the one half a day
    // later, at noon, gets date and time. Values are given two decimals with the locale's
    // separator: 3.14159 becomes 3.14 and -2 becomes -2.00.
    storage.AddValue({28, 3, midnight, 3.14159});
    storage.AddValue({28, 3, midnight + 0.5, -2});
    Stream::TMemoryStream stream;
    ASSERT_TRUE(storage.SaveToStream(stream));
    // The length comes from the stream's size, because the bytes in memory carry no terminating
    // zero to rely on.
    const std::string text(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    const std::string dot(1, Locale::DecimalSeparator());
    EXPECT_EQ(text, "3\t" + DateTime::DateToStr(midnight) + "\t3" + dot + "14\r\n" + "3\t" +
                        DateTime::DateTimeToStr(midnight + 0.5) + "\t-2" + dot + "00\r\n");
}

TEST_F(TArchiveFixture, CallbackDeliversEachArchivedValueDuringTheRequest)
{
    // Level gets 5, 15, 25, 35 and 45 at seconds 0 to 4. Starting at 5 matters: a first write of 0
    // would equal the initial value and be no change.
    for (int i = 0; i < 5; ++i)
        Write(0, float(i * 10 + 5), i);  // every one a change from the initial 0
    Write(1, 700, 2);
    TTagInfo level{};
    ASSERT_TRUE(TagInfoByName("Level", level));
    EXPECT_EQ(int64_t{level.Id}, 1);
    EXPECT_EQ(FixedText::ReadZ(level.Description), "Уровень");
    TTagInfo unknown{};
    EXPECT_FALSE(TagInfoByName("Nowhere", unknown));

    // Static, because the callbacks below are lambdas without captures and can use only objects of
    // static storage. It outlives the test, hence the clear before use.
    static std::vector<TArchiveValue> received;
    received.clear();
    TIdArray ids;
    ids.fill(-1);
    ids[0] = 1;
    ids[1] = 2;
    const auto collect = [](TArchiveValue v) -> uint8_t {
        received.push_back(v);
        return 1;
    };
    ASSERT_TRUE(RequestArchiveData(0, ids, collect, kBase - 1.0 / 86400, kBase + 10.0 / 86400));
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(int64_t{received.front().Id}, 1);
    // 45 is Level's value at second 4, while Pump's single value lies at second 2. Delivery tag by
    // tag would have ended with Pump's 700, so the two tags arrive merged by time.
    EXPECT_EQ(double{received.back().Value}, 45);

    // No window open: the callback refuses and delivery ends, the request still done.
    received.clear();
    const auto refuse = [](TArchiveValue v) -> uint8_t {
        received.push_back(v);
        return 0;
    };
    EXPECT_TRUE(RequestArchiveData(0, ids, refuse, kBase, kBase + 10.0 / 86400));
    EXPECT_EQ(received.size(), 1u);
}

TEST(RequestGuard, ASecondRequestWhileOneRunsIsRefused)
{
    TRequestGuard guard;
    int runs = 0;
    // Starts as true so that the false expected below can only come from the refused inner call.
    // That call must also leave its function unrun, which keeps runs at 1.
    bool inner = true;
    EXPECT_TRUE(guard.Run([&] {
        ++runs;
        inner = guard.Run([&] { ++runs; });
    }));
    EXPECT_FALSE(inner);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(guard.Running());
    // The guard is free again once the outer call has returned, so a later request is accepted.
    EXPECT_TRUE(guard.Run([&] { ++runs; }));
}

// ---- adapters -------------------------------------------------------------------------

TEST_F(TArchiveFixture, AdaptersChainGroupsKindsAndTags)
{
    // Groups come in the order their archived tags appear in kTags: Tank, then Pump. The first
    // group is selected from the start but no kind is, so the tag list stays empty until
    // SelectType is called.
    KVVariableAdapter::TArchivableTagsAdapter adapter;
    ASSERT_EQ(adapter.GroupCount(), 2) << "a group without archived tags is not offered";
    std::string title, description;
    ASSERT_TRUE(adapter.Groups().GetItem(0, title, description));
    EXPECT_EQ(title, "Tank");
    EXPECT_EQ(adapter.SelectedGroup(), 0);
    ASSERT_EQ(adapter.TypeCount(), 2);
    ASSERT_TRUE(adapter.Types().GetItem(1, title, description));
    EXPECT_EQ(title, "Состояния");
    EXPECT_EQ(adapter.TagCount(), 0) << "no kind chosen yet";

    EXPECT_EQ(adapter.SelectType(0), 0);
    // Tank's analog tags are Level and Flow, in file order; Valve belongs to the other kind.
    ASSERT_EQ(adapter.TagCount(), 2);
    ASSERT_TRUE(adapter.Tags().GetItem(1, title, description));
    EXPECT_EQ(title, "Flow");
    EXPECT_EQ(description, "Расход");

    EXPECT_EQ(adapter.SelectGroup(1), 1);
    ASSERT_EQ(adapter.TypeCount(), 1);
    // The select calls return the selection now in force, not the index asked for. Past the end
    // the old one stays, whereas -1 is accepted and clears it.
    EXPECT_EQ(adapter.SelectGroup(5), 1) << "an index past the count changes nothing";
    EXPECT_EQ(adapter.SelectGroup(-1), -1);

    struct TBad {
        KVVariableAdapter::TDataListAdapter* List;
        const char* Title;
        const char* Description;
    } bad[] = {
        {&adapter.Groups(), "-------", "-----------------------"},
        {&adapter.Types(), "-----------", "----------------"},
        {&adapter.Tags(), "------------------", "--------------------"},
    };
    // A bad index returns false but still fills both strings with dashes, and each list has its
    // own lengths. A caller that ignores the result shows the dashes, not the previous item's
    // text.
    for (const TBad& b : bad) {
        SCOPED_TRACE(b.Title);
        EXPECT_FALSE(b.List->GetItem(99, title, description));
        EXPECT_EQ(title, b.Title);
        EXPECT_EQ(description, b.Description);
    }
}

TEST_F(TArchiveFixture, TheSelectionFindsTheFirstOfTwins)
{
    KVVariableAdapter::TSelectedItemsAdapter selection;
    TTagInfo level{}, flow{};
    ASSERT_TRUE(TagInfoByName("Level", level));
    ASSERT_TRUE(TagInfoByName("Flow", flow));
    // Add keeps duplicates, so the list is Flow, Level, Level. Find gives the first match, and on
    // a miss it overwrites the index with -1 instead of leaving the old one.
    selection.Add(flow);
    selection.Add(level);
    selection.Add(level);
    int32_t index = 7;
    EXPECT_TRUE(selection.Find(1, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(selection.Find(5, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(selection.Find(3, index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(selection.Delete(3));
    // Removing Flow moves both Level entries up to indexes 0 and 1, so index 2 is past the end
    // below.
    EXPECT_TRUE(selection.Delete(0));
    std::string title, description;
    ASSERT_TRUE(selection.GetItem(0, title, description));
    EXPECT_EQ(title, "Level");
    EXPECT_FALSE(selection.GetItem(2, title, description));
    EXPECT_EQ(title, "----------------");
    selection.Refresh();
    EXPECT_EQ(selection.Count(), 0);
}

}  // namespace
