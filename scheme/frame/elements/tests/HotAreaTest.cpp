// Hot areas: the list's stream form read from hand-made bytes, hit testing in file order,
// the hand cursor against conditions and enabled actions, clicks that run actions
// whatever the condition, and damaged lists.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Project.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/elements/HotArea.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/ByteBuilder.h"

namespace {

using namespace FrameTest;
using namespace SchemeWriter;
using HotArea::THotAreaList;

// The tests share one set of three areas, which SchemeWriter turns into bytes and THotAreaList
// reads back, so the reader is judged by behaviour as well as by the hand-made bytes of the first
// test. Clicks are observed through Recorder, which collects the command names in the order they
// ran.
class HotAreaTest : public TElementFixture {
protected:
    // A (10,10)-(50,50) runs A7 and A6; B (30,30)-(80,80) under the condition Level > 1
    // runs B7; C (100,100)-(120,120) has only a disabled action.
    std::vector<THotAreaDef> Areas()
    {
        std::vector<THotAreaDef> areas(3);
        areas[0].Rect = Canvas::Rect(10, 10, 50, 50);
        // The two actions differ in event number as well as name, so a test can tell which event
        // was looked up.
        SetShowSchemeAction(*areas[0].Actions, 7, "A7");
        SetShowSchemeAction(*areas[0].Actions, 6, "A6");
        // B overlaps A between 30 and 50 on both axes, which is what makes file order matter in
        // the hit test.
        areas[1].Rect = Canvas::Rect(30, 30, 80, 80);
        SetShowSchemeAction(*areas[1].Actions, 7, "B7");
        areas[1].Condition = "(Level > 1)";
        areas[2].Rect = Canvas::Rect(100, 100, 120, 120);
        SetShowSchemeAction(*areas[2].Actions, 7, "C7", false);
        return areas;
    }
    void LoadAreas(THotAreaList& list)
    {
        Stream::TMemoryStream s;
        WriteHotAreas(s, Areas());
        // Writing leaves the position at the end, so the reader needs it back at the start.
        s.SetPosition(0);
        // A failed ASSERT leaves only this helper, not the test that called it, so a test that
        // depends on the number of areas checks Count itself.
        ASSERT_TRUE(list.LoadFromStream(&s));
        ASSERT_EQ(s.Position(), s.Size());
    }
};

TEST_F(HotAreaTest, StreamFormIsReadFromHandMadeBytes)
{
    TBytes b;
    // The count comes first, then the rectangle as left, top, right, bottom. With the 512 skipped
    // bytes and two stale references the area's record takes 16 + 512 + 8 = 536 bytes.
    b.I32(1).I32(3).I32(4).I32(30).I32(40);
    for (int i = 0; i < 512; ++i)
        b.U8(static_cast<uint8_t>(i));                        // not read
    b.I32(static_cast<int32_t>(0xDEADBEEF)).I32(0x12345678);  // stale references
    // One action in the table, for event 7.
    b.I32(1).U8(7);
    // The name block, 296 bytes with each Short taking 256: 8 + 256 + 4 + 4 + 4 + 20. The 1044 in
    // it equals the size of the action data that follows.
    b.U8(1).Zeros(7).Short("").U8(3).Zeros(3).I32(1044).I32(0).Zeros(20);
    // The action data: 1 + 3 * 256 + 259 + 4 + 12 = 1044 bytes.
    b.U8(3).Short("Схема").Short("").Short("").Zeros(259).I32(0).Zeros(12);
    b.Header(0, 11).Text("(Level > 9)").Header(2, 4).I32(0);
    b.I32(77);  // what follows the list

    Stream::TMemoryStream s(b.Get());
    THotAreaList list;
    ASSERT_TRUE(list.LoadFromStream(&s));
    int32_t next = 0;
    // Reading 77 here proves that the list consumed exactly its own bytes and left the stream at
    // the next value.
    s.ReadBuffer(&next, 4);
    EXPECT_EQ(next, 77);
    ASSERT_EQ(list.Count, 1);
    const HotArea::THotArea* area = list.Area(0);
    EXPECT_EQ(area->Record.Left, 3);
    EXPECT_EQ(area->Record.Bottom, 40);
    EXPECT_EQ(area->Condition->Conditions(), "(Level > 9)");
    EXPECT_TRUE(area->Condition->RunTime());
    EXPECT_TRUE(list.IsActive(0));  // Level 5
    EXPECT_TRUE(list.RunEvent(0, 7));
    EXPECT_EQ(Recorder.Commands(), (std::vector<std::string>{"Схема"}));
}

TEST_F(HotAreaTest, FirstAreaInFileOrderTakesThePointEdgesIncluded)
{
    THotAreaList list;
    LoadAreas(list);
    ASSERT_EQ(list.Count, 3);
    struct TCase {
        Canvas::TPoint P;
        int32_t Expected;
    };
    // (40,40) lies in both A and B and goes to A, the earlier one. (81,80) misses B by one pixel,
    // and (110,120) hits C on its bottom edge although C has no enabled action.
    const TCase cases[] = {{{10, 10}, 0}, {{50, 50}, 0},  {{40, 40}, 0}, {{51, 51}, 1},
                           {{80, 80}, 1}, {{81, 80}, -1}, {{9, 20}, -1}, {{110, 120}, 2}};
    for (const TCase& c : cases)
        EXPECT_EQ(list.IndexAt(c.P), c.Expected) << c.P.X << ", " << c.P.Y;
}

TEST_F(HotAreaTest, ConditionDecidesTheCursorButNotTheClick)
{
    THotAreaList list;
    LoadAreas(list);
    EXPECT_TRUE(list.IsActive(0));
    EXPECT_FALSE(list.IsActive(1)) << "Level 5 > 1 locks the cursor";
    EXPECT_FALSE(list.IsActive(2)) << "no enabled action";
    EXPECT_FALSE(list.IsActive(3));
    EXPECT_FALSE(list.IsActive(-1));

    // Area 1 was just reported inactive, yet its click still runs.
    EXPECT_TRUE(list.RunEvent(1, 7));
    EXPECT_TRUE(list.RunEvent(0, 6));
    EXPECT_FALSE(list.RunEvent(0, 9));  // no action for the event
    EXPECT_FALSE(list.RunEvent(2, 7));  // disabled
    EXPECT_FALSE(list.RunEvent(5, 7));
    EXPECT_EQ(Recorder.Commands(), (std::vector<std::string>{"B7", "A6"}));

    // Judged on the current value.
    ASSERT_TRUE(Project::SetValue("Level", 0, nullptr));
    EXPECT_TRUE(list.IsActive(1));
}

TEST_F(HotAreaTest, DamagedListsStopWithTheAreasReadBefore)
{
    Stream::TMemoryStream whole;
    WriteHotAreas(whole, Areas());
    const std::vector<uint8_t> good = whole.Bytes();
    // The count is the first four bytes of the stream, so overwriting them leaves the areas
    // themselves intact.
    auto withCount = [&](int32_t n) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data(), &n, 4);
        return bytes;
    };
    // The first area is its record, a table of two actions with name blocks, and an empty
    // condition.
    const size_t firstArea = 536 + 4 + 2 * (1 + 296 + 1044) + 20 + 24;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Kept;
    };
    // An impossible count keeps nothing even though three good areas follow it, while a count of 4
    // is found out only when the data ends, after three areas were kept.
    const TCase cases[] = {
        {"count beyond the data", withCount(0x7FFFFFF0), 0},
        {"negative count", withCount(-1), 0},
        {"count one too many", withCount(4), 3},
        {"cut inside the first record", std::vector<uint8_t>(good.begin(), good.begin() + 300), 0},
        {"cut inside the first action table", std::vector<uint8_t>(good.begin(), good.begin() + 4 + 536 + 100), 0},
        {"cut inside the second area", std::vector<uint8_t>(good.begin(), good.begin() + 4 + firstArea + 40), 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream::TMemoryStream s(c.Bytes);
        THotAreaList list;
        EXPECT_FALSE(list.LoadFromStream(&s));
        EXPECT_EQ(list.Count, c.Kept);
    }
    THotAreaList none;
    EXPECT_FALSE(none.LoadFromStream(nullptr));
}

}  // namespace
