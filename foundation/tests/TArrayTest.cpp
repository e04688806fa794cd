#include "foundation/TArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using TArray::TBaseArray;
using TArray::TSortedArray;

namespace {

// Records every hook call, as an owning list of the system would see them.
struct THookLog {
    std::vector<std::pair<int32_t, int32_t>> errors;
    std::vector<void*> freed;
};

class TLoggingArray : public TBaseArray {
public:
    explicit TLoggingArray(THookLog& log) : log_(log) {}
    TLoggingArray(THookLog& log, int32_t delta) : TBaseArray(delta), log_(log) {}
    ~TLoggingArray() override { FreeAll(); }

    void Error(int32_t code, int32_t info) override { log_.errors.emplace_back(code, info); }
    void FreeItem(void* item) override { log_.freed.push_back(item); }

private:
    THookLog& log_;
};

// Distinct addresses to store; the collection never dereferences them.
void* P(int n)
{
    static char cells[1000];
    return &cells[n];
}

std::vector<void*> Contents(const TArray::TKVCollection& c)
{
    std::vector<void*> out;
    for (int32_t i = 0; i < c.Count; ++i)
        out.push_back(c.GetItem(i));
    return out;
}

// Capacity matches the array, and every slot at and above Count is empty.
void ExpectShape(const TArray::TKVCollection& c, int32_t count, int32_t capacity)
{
    EXPECT_EQ(c.Count, count);
    EXPECT_EQ(c.Capacity, capacity);
    ASSERT_EQ(c.Items.size(), static_cast<size_t>(capacity));
    for (int32_t i = count; i < capacity; ++i)
        EXPECT_EQ(c.Items[static_cast<size_t>(i)], nullptr) << "slot " << i;
}

}  // namespace

TEST(TKVCollection, CreateSizesTheArrayToTheGrowStep)
{
    TBaseArray plain;
    EXPECT_EQ(plain.Delta, 100);
    ExpectShape(plain, 0, 100);

    TBaseArray small(7);
    EXPECT_EQ(small.Delta, 7);
    ExpectShape(small, 0, 7);
}

TEST(TKVCollection, GrowStepBelowOneIsTakenAsOneAndTheArrayStillGrows)
{
    for (int32_t step : {0, -1, -100}) {
        SCOPED_TRACE(step);
        TBaseArray c(step);
        EXPECT_EQ(c.Delta, 1);
        ExpectShape(c, 0, 1);
        for (int i = 0; i < 10; ++i) {
            c.Add(P(i));
            ASSERT_LT(c.Count, c.Capacity);
        }
        ExpectShape(c, 10, 11);
        EXPECT_EQ(c.GetItem(9), P(9));

        c.SetDelta(step);
        EXPECT_EQ(c.Delta, 1);
        c.Add(P(10));
        ExpectShape(c, 11, 12);
    }
}

TEST(TKVCollection, InsertAtPlacesItemsOrReportsTheIndexThroughError)
{
    struct Row {
        const char* name;
        int32_t index;
        std::vector<void*> expected;
        std::vector<std::pair<int32_t, int32_t>> errors;
    };
    const std::vector<Row> rows = {
        {"front", 0, {P(9), P(0), P(1), P(2)}, {}},
        {"middle", 2, {P(0), P(1), P(9), P(2)}, {}},
        {"count appends", 3, {P(0), P(1), P(2), P(9)}, {}},
        {"below zero", -1, {P(0), P(1), P(2)}, {{-1, 0}}},
        {"far below zero", -50, {P(0), P(1), P(2)}, {{-1, 0}}},
        {"count plus one", 4, {P(0), P(1), P(2)}, {{-2, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        THookLog log;
        TLoggingArray c(log, 10);
        for (int i = 0; i < 3; ++i)
            c.Add(P(i));
        c.InsertAt(row.index, P(9));
        EXPECT_EQ(Contents(c), row.expected);
        EXPECT_EQ(log.errors, row.errors);
        ExpectShape(c, static_cast<int32_t>(row.expected.size()), 10);
    }
}

TEST(TKVCollection, GrowsByTheStepWhenOneSpareSlotWouldBeLeft)
{
    TBaseArray c;
    for (int i = 0; i < 98; ++i)
        c.Add(P(i));
    c.Add(P(98));  // the 99th: count + 1 = 99 stays below 100
    ExpectShape(c, 99, 100);
    c.Add(P(99));  // the 100th: count + 1 reaches the capacity
    ExpectShape(c, 100, 200);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(c.GetItem(i), P(i));
}

TEST(TKVCollection, DeleteAtShrinksOnlyWhenTheListBecomesEmpty)
{
    TBaseArray c;
    for (int i = 0; i < 200; ++i)
        c.Add(P(i));
    ExpectShape(c, 200, 300);

    while (c.Count > 2)
        c.DeleteAt(0);
    ExpectShape(c, 2, 300);
    EXPECT_EQ(Contents(c), (std::vector<void*>{P(198), P(199)}));

    c.DeleteAt(1);  // one of two: the array keeps its size
    ExpectShape(c, 1, 300);
    c.DeleteAt(0);  // the only item: back to the grow step
    ExpectShape(c, 0, 100);

    c.DeleteAt(0);  // on an empty list: nothing
    ExpectShape(c, 0, 100);
}

TEST(TKVCollection, DeleteAtMovesTheTailDownAndEmptiesTheLastSlot)
{
    TBaseArray c(10);
    for (int i = 0; i < 5; ++i)
        c.Add(P(i));
    c.DeleteAt(1);
    EXPECT_EQ(Contents(c), (std::vector<void*>{P(0), P(2), P(3), P(4)}));
    ExpectShape(c, 4, 10);
    c.DeleteAt(3);
    EXPECT_EQ(Contents(c), (std::vector<void*>{P(0), P(2), P(3)}));
    ExpectShape(c, 3, 10);

    for (int32_t index : {-1, 3, 100}) {
        c.DeleteAt(index);
        c.FreeAt(index);
    }
    EXPECT_EQ(Contents(c), (std::vector<void*>{P(0), P(2), P(3)}));
}

TEST(TKVCollection, GetItemAndIndexOfOutsideTheItems)
{
    TBaseArray c;
    EXPECT_EQ(c.IndexOf(P(1)), -1);
    EXPECT_EQ(c.GetItem(0), nullptr);

    c.Add(nullptr);
    c.Add(P(1));
    c.Add(P(2));
    c.Add(P(1));
    EXPECT_EQ(c.GetItem(-1), nullptr);
    EXPECT_EQ(c.GetItem(c.Count), nullptr);
    EXPECT_EQ(c.IndexOf(nullptr), -1);  // even with a nil item stored
    EXPECT_EQ(c.IndexOf(P(1)), 1);      // the lowest of two equal pointers
    EXPECT_EQ(c.IndexOf(P(2)), 2);
    EXPECT_EQ(c.IndexOf(P(3)), -1);
}

TEST(TKVCollection, RemoveAndClearNeverFreeItems)
{
    THookLog log;
    {
        TLoggingArray c(log);
        for (int i = 0; i < 250; ++i)
            c.Add(P(i));
        c.Remove(P(5));
        c.Remove(P(999));  // absent: nothing
        EXPECT_EQ(c.Count, 249);
        EXPECT_EQ(c.IndexOf(P(5)), -1);
        EXPECT_EQ(c.GetItem(5), P(6));

        c.Clear();
        ExpectShape(c, 0, 100);
        EXPECT_TRUE(log.freed.empty());
    }
    EXPECT_TRUE(log.freed.empty());  // cleared before destruction: nothing left to free
}

TEST(TKVCollection, SetDeltaTakesEffectAtTheNextGrowthOrClear)
{
    TBaseArray c(10);
    for (int i = 0; i < 5; ++i)
        c.Add(P(i));
    c.SetDelta(50);
    ExpectShape(c, 5, 10);
    for (int i = 5; i < 9; ++i)
        c.Add(P(i));
    ExpectShape(c, 9, 10);
    c.Add(P(9));  // count + 1 reaches the old capacity: it grows by the new step
    ExpectShape(c, 10, 60);
    c.Clear();
    ExpectShape(c, 0, 50);
    c.SetDelta(20);
    c.Clear();
    ExpectShape(c, 0, 20);
}

TEST(TKVCollection, FreeingOperationsCallFreeItemOncePerItemInOrder)
{
    THookLog log;
    {
        TLoggingArray c(log, 3);
        for (int i = 0; i < 6; ++i)
            c.Add(P(i));
        c.FreeAt(2);
        EXPECT_EQ(log.freed, (std::vector<void*>{P(2)}));
        EXPECT_EQ(Contents(c), (std::vector<void*>{P(0), P(1), P(3), P(4), P(5)}));

        log.freed.clear();
        c.FreeAll();
        EXPECT_EQ(log.freed, (std::vector<void*>{P(0), P(1), P(3), P(4), P(5)}));
        ExpectShape(c, 0, 3);

        log.freed.clear();
        c.FreeAll();  // empty: no calls
        EXPECT_TRUE(log.freed.empty());

        c.Add(P(7));
        c.Add(P(8));
    }
    EXPECT_EQ(log.freed, (std::vector<void*>{P(7), P(8)}));  // destruction
}

namespace {

struct TRec {
    int32_t key;
    int32_t tag;
};

// A sorted list that owns records keyed by an integer; it counts what it frees.
class TRecList : public TSortedArray {
public:
    explicit TRecList(int* freed = nullptr) : freed_(freed) {}
    ~TRecList() override { FreeAll(); }

    const void* KeyOf(void* item) const override { return &static_cast<TRec*>(item)->key; }
    int32_t Compare(const void* a, const void* b) const override
    {
        const int32_t x = *static_cast<const int32_t*>(a);
        const int32_t y = *static_cast<const int32_t*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Orders by tens only, so several keys compare equal.
    int32_t CompareAlt(const void* a, const void* b) const override
    {
        const int32_t x = *static_cast<const int32_t*>(a) / 10;
        const int32_t y = *static_cast<const int32_t*>(b) / 10;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    void FreeItem(void* item) override
    {
        delete static_cast<TRec*>(item);
        if (freed_)
            ++*freed_;
    }

    std::vector<int32_t> Keys() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < Count; ++i)
            out.push_back(static_cast<TRec*>(GetItem(i))->key);
        return out;
    }

private:
    int* freed_;
};

}  // namespace

TEST(TKVSortedCollection, AddKeepsKeyOrder)
{
    TRecList list;
    for (int32_t k : {50, 10, 40, 30, 20, 60, 0})
        list.Add(new TRec{k, 0});
    EXPECT_EQ(list.Keys(), (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60}));
}

TEST(TKVSortedCollection, SearchFindsTheLeftmostEqualKeyOrTheInsertionPoint)
{
    struct Row {
        const char* name;
        std::vector<int32_t> keys;  // placed in this order with InsertAt
        int32_t key;
        bool found;
        int32_t index;
    };
    const std::vector<Row> rows = {
        {"empty", {}, 5, false, 0},
        {"below all", {2, 4, 6}, 1, false, 0},
        {"between", {2, 4, 6}, 5, false, 2},
        {"above all", {2, 4, 6}, 7, false, 3},
        {"single equal", {2, 4, 6}, 4, true, 1},
        {"three equal only", {3, 3, 3}, 3, true, 0},
        {"run in the middle", {1, 3, 3, 3, 3, 5, 7}, 3, true, 1},
        {"run at the end", {1, 2, 9, 9, 9, 9, 9, 9}, 9, true, 2},
        {"run at the start", {4, 4, 4, 4, 4, 4, 8}, 4, true, 0},
        {"after a run", {4, 4, 4, 4, 4, 4, 8}, 5, false, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRecList list;
        for (int32_t k : row.keys)
            list.InsertAt(list.Count, new TRec{k, 0});
        int32_t index = -7;
        EXPECT_EQ(list.Search(&row.key, index), row.found);
        EXPECT_EQ(index, row.index);
    }
}

TEST(TKVSortedCollection, SearchAltUsesTheSecondOrdering)
{
    TRecList list;
    for (int32_t k : {5, 12, 15, 17, 31})
        list.Add(new TRec{k, 0});
    const int32_t key = 16;
    int32_t index = -1;
    EXPECT_FALSE(list.Search(&key, index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(list.SearchAlt(&key, index));  // 16 falls among the tens of 12, 15, 17
    EXPECT_EQ(index, 1);

    TSortedArray plain;  // the base CompareAlt is Compare
    EXPECT_FALSE(plain.SearchAlt(P(1), index));
}

TEST(TKVSortedCollection, AddOfAPresentKeyLeavesTheItemWithTheCaller)
{
    int freed = 0;
    auto* duplicate = new TRec{20, 2};
    {
        TRecList list(&freed);
        auto* original = new TRec{20, 1};
        list.Add(new TRec{10, 1});
        list.Add(original);
        list.Add(duplicate);
        EXPECT_EQ(list.Count, 2);
        EXPECT_EQ(freed, 0);
        EXPECT_EQ(list.GetItem(1), original);
        // IndexOf goes by key: the duplicate's key is found at the original's place.
        EXPECT_EQ(list.IndexOf(duplicate), 1);
        TRec absent{15, 0};
        EXPECT_EQ(list.IndexOf(&absent), -1);
    }
    EXPECT_EQ(freed, 2);  // only the two stored records
    EXPECT_EQ(duplicate->tag, 2);
    delete duplicate;
}

TEST(TKVSortedCollection, WithoutItsOwnCompareEveryAddGoesToTheFront)
{
    TSortedArray plain;
    for (int i = 0; i < 4; ++i)
        plain.Add(P(i));
    EXPECT_EQ(Contents(plain), (std::vector<void*>{P(3), P(2), P(1), P(0)}));
    int32_t index = -1;
    EXPECT_FALSE(plain.Search(P(2), index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(plain.IndexOf(P(2)), -1);
}

TEST(TKVSortedCollection, ManyRandomKeysStaySortedAndFindable)
{
    std::vector<int32_t> keys(3000);
    std::iota(keys.begin(), keys.end(), -1500);
    std::mt19937 rng(12345);
    std::shuffle(keys.begin(), keys.end(), rng);

    int freed = 0;
    {
        TRecList list(&freed);
        for (int32_t k : keys)
            list.Add(new TRec{k, 0});
        ASSERT_EQ(list.Count, 3000);
        std::vector<int32_t> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(list.Keys(), sorted);
        for (int32_t k : {-1500, -1, 0, 1499}) {
            int32_t index = -1;
            EXPECT_TRUE(list.Search(&k, index));
            EXPECT_EQ(index, k + 1500);
        }
        list.FreeAt(0);
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 3000);
}
