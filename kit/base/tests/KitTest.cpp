/*
 * Checks the base helpers of the kit against the real project and localisation modules rather than
 * mocks. The project and the localisation tables are shared state, so the tests reset them or load
 * a temporary project before looking at results. The time stamp and bit tests are tables of rows,
 * each run under a trace that names the failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/KVLCApi.h"
#include "core/Project.h"
#include "kit/base/DateBits.h"
#include "kit/base/HBremsolt.h"
#include "kit/base/ProjectFolder.h"
#include "testing/TempProject.h"

namespace {

// ---- project folder ----

TEST(ProjectFolder, IsTheLoadedProjectsFolderAndEmptyWithout)
{
    // Starts from a known state, in case an earlier test left a project loaded.
    Project::Unload();
    EXPECT_EQ(ProjectFolder::GetProjectFolder(), "");
    {
        // The inner scope ends the temporary project, after which the folder must be empty again.
        TempProject::TTempProject project;
        project.Load("id;name\n1;Level\n");
        EXPECT_EQ(ProjectFolder::GetProjectFolder(), project.Root);
    }
    EXPECT_EQ(ProjectFolder::GetProjectFolder(), "");
    EXPECT_STREQ(ProjectFolder::kPictureFolder, "Data\\Graphics\\");
}

// ---- translation ----

class Translation : public testing::Test {
protected:
    // Tables outlive a single test, so they are cleared both before and after; a leftover table on
    // index 0 would break the test that expects no handle.
    void SetUp() override { KVLCApi::Clear(); }
    void TearDown() override { KVLCApi::Clear(); }
};

TEST_F(Translation, PassesTextThroughWithoutAHandle)
{
    EXPECT_EQ(HBremsolt::TranslateText("Ошибка связи"), "Ошибка связи");
    // A table on another index gives index 0 no handle either.
    KVLCApi::AssignTable(3, {{{"resourcestring", ":+:resourcestring:-:Ошибка связи"}, "Link error"}});
    EXPECT_EQ(HBremsolt::TranslateText("Ошибка связи"), "Ошибка связи");
}

TEST_F(Translation, TakesTheTranslationOfIndexZero)
{
    // The second entry has a matching key but sits in the section "other", so a lookup that
    // ignored the section would wrongly find it.
    KVLCApi::AssignTable(0, {{{"resourcestring", ":+:resourcestring:-:Ошибка связи"}, "Link error"},
                             {{"other", ":+:resourcestring:-:Нет ответа"}, "No answer"}});
    EXPECT_EQ(HBremsolt::TranslateText("Ошибка связи"), "Link error");
    EXPECT_EQ(HBremsolt::TranslateText("Нет ответа"), "Нет ответа") << "only the resourcestring section";
    EXPECT_EQ(HBremsolt::TranslateText("Неизвестно"), "Неизвестно");
    EXPECT_EQ(HBremsolt::TranslateText(""), "");
}

TEST_F(Translation, ClosingOnUnloadEndsTheOpenHandles)
{
    // Even an empty table gets an open handle. Indexes 0 and 6 are the two ends of the range that
    // CloseHandles() covers.
    KVLCApi::AssignTable(0, {});
    KVLCApi::AssignTable(6, {});
    int32_t h0 = 0, h6 = 0;
    KVLCGetAssignedHandle(0, &h0);
    KVLCGetAssignedHandle(6, &h6);
    // Without this check the test could pass on handles that were never open.
    ASSERT_TRUE(KVLCApi::IsOpen(h0));
    ASSERT_TRUE(KVLCApi::IsOpen(h6));
    HBremsolt::TranslationManager().CloseHandles();
    EXPECT_FALSE(KVLCApi::IsOpen(h0));
    EXPECT_FALSE(KVLCApi::IsOpen(h6));
}

// ---- time stamps ----

TEST(DateBits, TimeStampDiffMs)
{
    // Stamps are written as {milliseconds, day}. Across midnight, 86,399,000 is 1,000 ms before
    // the end of day 737999 and the other stamp is 1,000 ms into day 738000, which makes 2,000.
    const struct {
        const char* Name;
        DateTime::TTimeStamp A, B;
        int32_t Expected;
    } rows[] = {
        {"same stamp", {5000, 738000}, {5000, 738000}, 0},
        {"within a day", {1000, 738000}, {61000, 738000}, 60000},
        {"across midnight", {1000, 738000}, {86399000, 737999}, 2000},
        {"ten days", {0, 738010}, {0, 738000}, 864000000},
        {"beyond the Integer range saturates", {0, 738030}, {0, 738000}, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(DateBits::TimeStampDiffMs(r.A, r.B), r.Expected);
        // The swapped call shows that the difference has no sign.
        EXPECT_EQ(DateBits::TimeStampDiffMs(r.B, r.A), r.Expected);
    }
}

TEST(DateBits, ValidDateTimeAndTimeStamp)
{
    // Day 1 of the time stamp is 693,593 days before the date-time's day 0.
    const struct {
        const char* Name;
        double Value;
        bool Valid;
    } values[] = {
        {"30 December 1899", 0.0, true},
        {"a day in 2026", 46000.5, true},
        {"1 January of year 1", -693593.0, true},
        {"day 0", -693594.0, false},
        {"NaN", std::nan(""), false},
        {"infinity", std::numeric_limits<double>::infinity(), false},
        {"huge", 1e300, false},
    };
    // The stamp's day is the value plus 693,594: -693593 gives day 1, the first valid one, and
    // -693594 gives day 0.
    for (const auto& v : values) {
        SCOPED_TRACE(v.Name);
        EXPECT_EQ(DateBits::IsValidDateTime(v.Value), v.Valid);
    }
    const struct {
        const char* Name;
        DateTime::TTimeStamp Stamp;
        bool Valid;
    } stamps[] = {
        {"day 1 midnight", {0, 1}, true},
        {"last millisecond", {86399999, 738000}, true},
        {"day 0", {0, 0}, false},
        {"negative time", {-1, 738000}, false},
        {"a whole day of milliseconds", {86400000, 738000}, false},
    };
    // Valid stamps have a day from 1 and a time from 0 to 86,399,999; the rows sit on both sides
    // of these limits.
    for (const auto& s : stamps) {
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(DateBits::IsValidTimeStamp(s.Stamp), s.Valid);
    }
}

// ---- bits ----

TEST(DateBits, GetAndSetIntBit)
{
    // The lowest 32-bit integer has bit 31 alone set, so it is what setting bit 31 of 0 must give.
    const int32_t top = std::numeric_limits<int32_t>::min();
    const struct {
        int32_t Value, N, Get, Set;
    } rows[] = {
        {5, 0, 1, 5},  // set never clears and leaves a set bit as it is
        {5, 1, 0, 7},      {5, 2, 1, 5},    {0, 31, 0, top},
        {top, 31, 1, top}, {-1, 32, 0, -1},  // outside 0..31: 0 and unchanged
        {5, -1, 0, 5},     {5, 1000, 0, 5},
    };
    // For example, 5 is binary 101: bit 1 reads 0, and setting it gives 111, which is 7.
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.Value << " bit " << r.N);
        EXPECT_EQ(DateBits::GetIntBit(r.Value, r.N), r.Get);
        EXPECT_EQ(DateBits::SetIntBit(r.Value, r.N), r.Set);
    }
}

}  // namespace
