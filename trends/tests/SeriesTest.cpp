// Series and the series manager over a small project's tag directory, with a fake clock.
#include <gtest/gtest.h>

#include "platform/data/IniText.h"
#include "testing/TempProject.h"
#include "trends/chart/KV_Series.h"

namespace {

using namespace KV_Series;

// A TDateTime counts days, so a second is 1/86400 of one.
constexpr double kSecond = 1.0 / 86400.0;
const TDateTime kNoon = DateTime::EncodeDateTime(2026, 12, 17, 12, 0, 0, 0);

// Builds a tag directory of at least two rows: Level with the range 0 to 200, Flat with an empty
// range, then T3, T4 and so on with -50 to 50. Tags(4) therefore ends with T4, and the number in a
// T name is also its id.
std::string Tags(int count)
{
    std::string tags = "id;name;group;source;type;address;description;value;min;max\n";
    tags += "1;Level;G;tag;analog;;Уровень;0;0;200\n";
    tags += "2;Flat;G;tag;analog;;Без диапазона;0;0;0\n";
    for (int i = 3; i <= count; ++i)
        tags += std::to_string(i) + ";T" + std::to_string(i) + ";G;tag;analog;;;0;-50;50\n";
    return tags;
}

class TSeriesTest : public ::testing::Test {
protected:
    void SetUp() override { Project.Load(Tags(4)); }

    TempProject::TTempProject Project;
    // The manager's clock reads this field through the captured this at every call, so a test
    // moves time just by assigning it. Project and Now stand before Manager because members are
    // destroyed in reverse order, and the manager has to go first.
    TDateTime Now = kNoon;
    TKVSeriesManager Manager{[this] { return Now; }};
    int Events = 0;
};

TEST_F(TSeriesTest, AddSeriesTakesTheTagsRangeAndADefaultColour)
{
    // Hooked up before the first series is added, so each of the two successful additions counts
    // as one event.
    Manager.OnChange = [this] { ++Events; };
    TKVSeries* level = Manager.AddSeries("Level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Id, 1);
    EXPECT_EQ(level->Caption, "Level");
    EXPECT_EQ(level->RangeMax, 200);
    // Default colours follow the order of adding: red for the first series, blue for the second.
    EXPECT_EQ(level->Color, Canvas::clRed);
    EXPECT_EQ(Manager.AddSeries("Flat")->Color, Canvas::clBlue);
    EXPECT_EQ(Events, 2);

    EXPECT_EQ(Manager.AddSeries("Level"), nullptr) << "a name is a key";
    EXPECT_EQ(Manager.AddSeries(""), nullptr);
    EXPECT_EQ(Manager.AddSeries("Nowhere"), nullptr);
    EXPECT_EQ(Manager.FindById(1), level);
    EXPECT_EQ(Manager.FindById(0), nullptr);
    EXPECT_EQ(Manager.IndexOfName("Flat"), 1);
}

TEST_F(TSeriesTest, PointsKeepTheNewestFirstAndDropADuplicateTime)
{
    TKVSeries* s = Manager.AddSeries("Level");
    // Set after AddSeries, so that only the points are counted.
    Manager.OnChange = [this] { ++Events; };
    Manager.AddPoint(s, kNoon, 5);
    Manager.AddPoint(s, kNoon + 2 * kSecond, 7);
    Manager.AddPoint(s, kNoon - 10 * kSecond, 1);  // older: into its sorted place
    ASSERT_EQ(s->Count(), 3);
    EXPECT_EQ(s->Item(0).Value, 7);
    EXPECT_EQ(s->Item(2).Value, 1);
    EXPECT_DOUBLE_EQ(Manager.MinTime, kNoon - 10 * kSecond);
    EXPECT_EQ(Manager.MinValue, 1);
    EXPECT_EQ(Events, 3);

    // The first value at a time wins: 99 is dropped, not written over the 5, and so the maximum
    // stays at 7.
    Manager.AddPoint(s, kNoon, 99);
    EXPECT_EQ(s->Count(), 3);
    EXPECT_EQ(Events, 3) << "a duplicate time fires no change";
    EXPECT_EQ(Manager.MaxValue, 7);

    TKVSeriesManager other;
    other.AddPoint(s, kNoon + kSecond, 3);
    EXPECT_EQ(s->Count(), 3) << "a series of another manager is left alone";
}

TEST_F(TSeriesTest, TrimmingRunsOnlyAfterFiftyNewPoints)
{
    TKVSeries* s = Manager.AddSeries("Level");
    Manager.SetHistorySeconds(240);
    // Points ten seconds apart: 490 s of history.
    for (int i = 0; i < 50; ++i)
        Manager.AddPoint(s, kNoon + i * 10 * kSecond, i);
    EXPECT_EQ(s->Count(), 50) << "fifty points since the last trim remove nothing";
    // The 51st point sets off the trim. With the limit at 254 s, the 26 points from 0 to 250 s go;
    // the 24 from 260 to 490 s stay, and with the new one make 25.
    Manager.AddPoint(s, kNoon + 504 * kSecond, 50);
    // Newest at 504 s: everything older than 504 - 250 s goes (260 s and later stay).
    EXPECT_EQ(s->Count(), 25);
    // This is the number of points the trim left, not the number it removed, which was 26.
    EXPECT_EQ(s->TrimmedCount, 25);
    EXPECT_DOUBLE_EQ(s->MinTime, kNoon + 260 * kSecond);
    EXPECT_EQ(Manager.TrimDepth, 0);

    Manager.SetHistorySeconds(0);
    // These 69 points are more than the fifty that set off the trim before, and all are later than
    // 504 s, so none is lost as a duplicate: the count shows that a length of 0 switches trimming
    // off.
    for (int i = 51; i < 120; ++i)
        Manager.AddPoint(s, kNoon + i * 10 * kSecond, i);
    EXPECT_EQ(s->Count(), 25 + 69) << "no trimming without a history length";
}

TEST_F(TSeriesTest, BoundsCountOnlyEnabledSeriesButRangesCountAll)
{
    // Without series the bounds don't collapse to zero: both maximums fall back to 100.
    EXPECT_DOUBLE_EQ(Manager.GetBounds().MaxTime, 100);
    EXPECT_DOUBLE_EQ(Manager.GetBounds().MaxValue, 100);
    TKVSeries* level = Manager.AddSeries("Level");
    TKVSeries* flat = Manager.AddSeries("Flat");
    TKVSeries* t3 = Manager.AddSeries("T3");
    Manager.AddPoint(level, kNoon, 20);
    Manager.AddPoint(t3, kNoon + kSecond, -40);
    t3->SetEnabled(false);
    // Disabling T3 takes its -40 and its later time out of the bounds at once. What remains is
    // Level with 20 and the empty Flat, whose zeros make the minimum 0.
    EXPECT_EQ(Manager.MinValue, 0) << "the enabled series without points counts with its zeros";
    EXPECT_EQ(Manager.MaxValue, 20);
    EXPECT_DOUBLE_EQ(Manager.MaxTime, kNoon);
    // These bounds come from the tags' ranges and not from the points: -50 from T3, 200 from
    // Level.
    const TBounds range = Manager.GetRangeBounds();
    EXPECT_EQ(range.MinValue, -50) << "the disabled series' range still counts";
    EXPECT_EQ(range.MaxValue, 200);
    EXPECT_EQ(flat->RangeMin, 0);
    EXPECT_EQ(flat->RangeMax, 0);

    // With Level gone the ranges left are 0 to 0 and -50 to 50, so the upper bound falls from 200
    // to 50.
    Manager.RemoveSeries(level);
    EXPECT_EQ(Manager.Count(), 2);
    EXPECT_EQ(Manager.GetRangeBounds().MaxValue, 50);
}

TEST_F(TSeriesTest, SilentSeriesRepeatTheirLastValue)
{
    TKVSeries* level = Manager.AddSeries("Level");
    TKVSeries* off = Manager.AddSeries("Flat");
    TKVSeries* empty = Manager.AddSeries("T3");
    Manager.AddPoint(level, kNoon, 20);
    Manager.AddPoint(off, kNoon, 3);
    off->SetEnabled(false);

    Now = kNoon + 0.999 * kSecond;
    Manager.RepeatLastValues();
    EXPECT_EQ(level->Count(), 1) << "not yet silent for a whole interval";

    // A silence of exactly one second already counts as a whole interval, so the limit is
    // inclusive.
    Now = kNoon + 1.0 * kSecond;
    Manager.RepeatLastValues();
    ASSERT_EQ(level->Count(), 2);
    EXPECT_DOUBLE_EQ(level->Item(0).Time, Now);
    EXPECT_EQ(level->Item(0).Value, 20);
    // A disabled series is not continued although it has a last value, and an empty one has no
    // value to repeat.
    EXPECT_EQ(off->Count(), 1);
    EXPECT_EQ(empty->Count(), 0);

    Manager.SetXValueType(2);
    // Five seconds would be enough for another repeat, so the unchanged count is due to the value
    // type alone.
    Now += 5 * kSecond;
    Manager.RepeatLastValues();
    EXPECT_EQ(level->Count(), 2) << "no repeating without a time scale";
}

TEST_F(TSeriesTest, TheSeriesTextRoundTripsAndSkipsWhatTheDirectoryLacks)
{
    TKVSeries* level = Manager.AddSeries("Level");
    level->SetCaption("Уровень бака");
    level->SetWidth(3);
    level->SetColor(0x123456);
    Manager.AddSeries("Flat")->SetEnabled(false);
    IniText::TIniText ini;
    Manager.SaveToIni(&ini);
    // The saved text holds Series0 and Series1. Raising the count to 3 and naming a third that the
    // directory lacks shows that an unknown tag is skipped without failing the load.
    ini.WriteInteger("Series Count", "Count", 3);
    ini.WriteString("Series2", "Name", "Gone");

    TKVSeriesManager loaded{[this] { return Now; }};
    ASSERT_TRUE(loaded.LoadFromIni(&ini));
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetSeries(0)->Caption, "Уровень бака");
    EXPECT_EQ(loaded.GetSeries(0)->Width, 3);
    EXPECT_EQ(loaded.GetSeries(0)->Color, 0x123456);
    EXPECT_FALSE(loaded.GetSeries(1)->Enabled);

    IniText::TIniText noCount;
    // A text without a count is a valid empty list. It also shows that loading replaces the series
    // already there, since the two loaded before are gone.
    EXPECT_TRUE(loaded.LoadFromIni(&noCount));
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_FALSE(loaded.LoadFromIni(nullptr));

    // A colour of -1 keeps the default colour.
    IniText::TIniText keep;
    keep.WriteInteger("Series Count", "Count", 1);
    keep.WriteString("Series0", "Name", "Level");
    keep.WriteInteger("Series0", "Color", -1);
    ASSERT_TRUE(loaded.LoadFromIni(&keep));
    EXPECT_EQ(loaded.GetSeries(0)->Color, Canvas::clRed);
    // Without a Caption key the caption becomes the name of the section, not the name of the tag.
    EXPECT_EQ(loaded.GetSeries(0)->Caption, "Series0");
}

TEST(SeriesManager, HoldsAtMostOneHundredAndOneSeries)
{
    TempProject::TTempProject project;
    project.Load(Tags(110));
    TKVSeriesManager manager;
    int added = 0;
    // T3 to T110 make 108 attempts; the first 101 succeed and the last seven get nullptr.
    for (int i = 3; i <= 110; ++i)
        added += manager.AddSeries("T" + std::to_string(i)) != nullptr;
    EXPECT_EQ(added, 101);
    EXPECT_EQ(manager.Count(), 101);
}

}  // namespace
