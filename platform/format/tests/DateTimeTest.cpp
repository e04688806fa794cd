/*
 * Drives the date and time functions with tables of known values and compares exact serials,
 * fields and texts. A serial is a double that counts days, with the time of day as its fraction,
 * and most tests take one through encoding and back, or through text and back. The fixture puts
 * the process-wide locale and clock into a fixed state before a test and undoes it afterwards,
 * because patterns, separators and the current year come from there. Table loops name the current
 * row in the trace, so a failure shows which input broke. Inputs that must be refused are checked
 * for their exception type as well.
 */
#include "platform/format/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/format/NumFmt.h"
#include "platform/time/LocalClock.h"

namespace {

using DateTime::TDateTime;
using DateTime::TTimeStamp;

// Russian defaults and a fake clock fixed at 1 June 2024 12:00, so "the current year" is known.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Locale::Set(Locale::Default());
        // The serial is 45292 for 1 January 2024 plus 31 + 29 + 31 + 30 + 31 = 152 days, and .5 is
        // noon. The rows with a missing or two-digit year in the StrToDate test depend on it, so a
        // change here changes their expected dates.
        LocalClock::SetHooks([] { return 45444.5; },  // 2024-06-01 12:00
                             [](TDateTime, std::string* e) {
                                 // The text pointer may be null, so it is checked before the
                                 // reason is written; the false result alone reports the refusal.
                                 if (e)
                                     *e = "refused in tests";
                                 return false;
                             });
    }
    void TearDown() override
    {
        // Locale and hooks outlive a test object, so leaving them changed would leak the fixed
        // clock into whatever runs next in the same process.
        Locale::Set(Locale::Default());
        LocalClock::ResetHooks();
    }

    // The time parts default to midnight, so At(2024, 3, 5) is a whole serial with no fraction.
    static TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
    {
        return DateTime::EncodeDateTime(y, mo, d, h, mi, s, ms);
    }
};

TEST_F(DateTimeTest, EncodeDateCountsDaysFrom30December1899)
{
    struct Row {
        int y, m, d;
        double serial;
    };
    // The rows stand at the edges: the zero day and its neighbours, the first and last supported
    // dates, and the end of February. 1 March 1900 is 2 + 31 + 28 = 61, since 1900 has no leap
    // day, while 1 March 2024 is 45292 + 31 + 29 = 45352.
    const Row rows[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1900, 1, 1, 2},         {1900, 3, 1, 61},
        {2000, 1, 1, 36526}, {2023, 3, 15, 45000}, {2024, 1, 1, 45292},     {2024, 3, 1, 45352},
        {1899, 12, 29, -1},  {1, 1, 1, -693593},   {9999, 12, 31, 2958465},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.y) + "-" + std::to_string(r.m) + "-" + std::to_string(r.d));
        // Exact comparison is right here, because a double holds whole numbers of this size
        // without rounding.
        EXPECT_EQ(DateTime::EncodeDate(r.y, r.m, r.d), r.serial);
        int y, m, d;
        DateTime::DecodeDate(r.serial, y, m, d);
        EXPECT_EQ(y, r.y);
        EXPECT_EQ(m, r.m);
        EXPECT_EQ(d, r.d);
    }
}

TEST_F(DateTimeTest, InvalidDatesAndTimesAreRefused)
{
    struct Row {
        int y, m, d;
    };
    // Each row breaks one rule: 29 February outside a leap year (1900 is a century not divisible
    // by 400), a year outside 1..9999, a month outside 1..12, or a day that the month does not
    // have.
    const Row dates[] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1},    {10000, 1, 1}, {2024, 13, 1},
                         {2024, 0, 1},  {2024, 4, 31}, {2024, 1, 0}, {-5, 1, 1}};
    for (const Row& r : dates) {
        SCOPED_TRACE(std::to_string(r.y) + "-" + std::to_string(r.m) + "-" + std::to_string(r.d));
        // A marker value: a refused date must leave the caller's variable as it was.
        TDateTime v = 123;
        EXPECT_FALSE(DateTime::TryEncodeDate(r.y, r.m, r.d, v));
        EXPECT_EQ(v, 123);
        EXPECT_THROW(DateTime::EncodeDate(r.y, r.m, r.d), NumFmt::EConvertError);
    }
    TDateTime v;
    EXPECT_TRUE(DateTime::TryEncodeDate(2024, 2, 29, v));
    EXPECT_TRUE(DateTime::TryEncodeDate(2000, 2, 29, v));
    // Each part is tried one step past its limit, as 24 hours or 1000 milliseconds, so that an
    // overflow is refused and not carried into the next larger part.
    EXPECT_FALSE(DateTime::TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(DateTime::TryEncodeTime(0, 60, 0, 0, v));
    EXPECT_FALSE(DateTime::TryEncodeTime(0, 0, 60, 0, v));
    EXPECT_FALSE(DateTime::TryEncodeTime(0, 0, 0, 1000, v));
    EXPECT_FALSE(DateTime::TryEncodeTime(-1, 0, 0, 0, v));
    EXPECT_THROW(DateTime::EncodeTime(24, 0, 0, 0), NumFmt::EConvertError);
}

TEST_F(DateTimeTest, LeapYearsAndMonthLengths)
{
    // A year divisible by 100 is a leap year only if 400 divides it too, which separates 2000 and
    // 2400 from 1900 and 2100.
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_TRUE(DateTime::IsLeapYear(2024));
    EXPECT_FALSE(DateTime::IsLeapYear(2023));
    EXPECT_FALSE(DateTime::IsLeapYear(2100));
    EXPECT_TRUE(DateTime::IsLeapYear(2400));
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 12), 31);
    // A month that does not exist gives 0 days and no exception.
    EXPECT_EQ(DateTime::DaysInMonth(2023, 13), 0);
}

TEST_F(DateTimeTest, EveryDayDecodesToTheDateItWasEncodedFrom)
{
    // Walk day by day over four centuries with their leap rules; each next day must follow
    // from the previous one.
    int y = 1799, m = 12, d = 31;
    // The expected date starts one day early, at 31 December 1799. The first pass makes d 32,
    // which exceeds 31, so day, month and year all roll over to 1 January 1800.
    for (double serial = DateTime::EncodeDate(1800, 1, 1); serial <= DateTime::EncodeDate(2401, 1, 1); ++serial) {
        int ny, nm, nd;
        DateTime::DecodeDate(serial, ny, nm, nd);
        ++d;
        // The length is asked for the month still held in m, so this check has to come before m
        // moves on.
        if (d > DateTime::DaysInMonth(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
        // ASSERT stops at the first wrong day; with EXPECT, one slip could repeat through some
        // 219,000 days.
        ASSERT_EQ(ny, y) << serial;
        ASSERT_EQ(nm, m) << serial;
        ASSERT_EQ(nd, d) << serial;
        ASSERT_EQ(DateTime::EncodeDate(y, m, d), serial);
    }
}

TEST_F(DateTimeTest, TimeOfDayAndWeekday)
{
    // Twelve and six hours are 1/2 and 1/4 of a day, which a double holds exactly.
    EXPECT_EQ(DateTime::EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(DateTime::EncodeTime(6, 0, 0, 0), 0.25);
    int h, mi, s, ms;
    // The last millisecond of a day has no exact binary fraction, so decoding must round to
    // milliseconds. Plain truncation could yield 998.
    DateTime::DecodeTime(At(2024, 3, 5, 23, 59, 59, 999), h, mi, s, ms);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(mi, 59);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(ms, 999);
    // Before 30 December 1899 the fraction still counts forward from midnight.
    DateTime::DecodeTime(-1.25, h, mi, s, ms);
    // -1.25 is day -1 plus a quarter of a day, not a day and a quarter back from zero: it means 29
    // December 1899, 06:00.
    EXPECT_EQ(h, 6);
    int y, m, d;
    DateTime::DecodeDate(-1.25, y, m, d);
    EXPECT_EQ(d, 29);

    // Days run from 1 for Sunday to 7 for Saturday, and the time of day has no influence. Serials
    // below zero must wrap upwards: for 1 January of year 1, -693593 - 1 leaves 1 modulo 7, and
    // adding 1 gives 2, a Monday.
    EXPECT_EQ(DateTime::DayOfWeek(0), 7);                                 // Saturday
    EXPECT_EQ(DateTime::DayOfWeek(DateTime::EncodeDate(2024, 1, 1)), 2);  // Monday
    EXPECT_EQ(DateTime::DayOfWeek(At(2024, 3, 10, 23, 0)), 1);            // Sunday
    EXPECT_EQ(DateTime::DayOfWeek(DateTime::EncodeDate(1, 1, 1)), 2);     // Monday
}

TEST_F(DateTimeTest, IncMonthClampsToTheMonthsEnd)
{
    struct Row {
        TDateTime from;
        int months;
        TDateTime to;
    };
    // The day is cut back to the length of the target month and the time of day is kept. Going
    // back 13 months from January 2024 crosses two year boundaries and ends in December 2022. A
    // step of 0 must change nothing.
    const Row rows[] = {
        {At(2024, 1, 31), 1, At(2024, 2, 29)},         {At(2023, 1, 31), 1, At(2023, 2, 28)},
        {At(2024, 3, 31), -1, At(2024, 2, 29)},        {At(2024, 2, 29), 12, At(2025, 2, 28)},
        {At(2023, 12, 15), 1, At(2024, 1, 15)},        {At(2024, 1, 15), -13, At(2022, 12, 15)},
        {At(2024, 1, 31, 12), 1, At(2024, 2, 29, 12)}, {At(2024, 5, 31, 6, 30), 1, At(2024, 6, 30, 6, 30)},
        {At(2024, 5, 31), 0, At(2024, 5, 31)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(DateTime::FormatDateTime("dd.mm.yyyy hh:nn", r.from) + " + " + std::to_string(r.months));
        // The results carry time fractions, so a difference in the last few bits is accepted.
        EXPECT_DOUBLE_EQ(DateTime::IncMonth(r.from, r.months), r.to);
    }
    // One month after December 9999 would fall in year 10000, beyond the supported range.
    EXPECT_THROW(DateTime::IncMonth(At(9999, 12, 1), 1), NumFmt::EConvertError);
}

TEST_F(DateTimeTest, TimeStampsCountDaysFromYearOne)
{
    struct Row {
        TDateTime dt;
        int32_t time;
        int32_t date;
    };
    // Date is the whole day plus 693594, so 1 January of year 1 becomes -693593 + 693594 = 1. Time
    // is milliseconds since midnight: 10:20:30.400 is 36000000 + 1200000 + 30000 + 400 = 37230400.
    const Row rows[] = {
        {DateTime::EncodeDate(1, 1, 1), 0, 1},
        {0.0, 0, 693594},
        {0.5, 43200000, 693594},
        {At(2024, 3, 1, 10, 20, 30, 400), 37230400, 738946},
        {-1.25, 21600000, 693593},
        {At(9999, 12, 31, 23, 59, 59, 999), 86399999, 3652059},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dt);
        TTimeStamp ts = DateTime::DateTimeToTimeStamp(r.dt);
        EXPECT_EQ(ts.Time, r.time);
        EXPECT_EQ(ts.Date, r.date);
        // 1e-9 of a day is about 0.09 ms, so the tolerance hides rounding noise but not a wrong
        // millisecond.
        EXPECT_NEAR(DateTime::TimeStampToDateTime(ts), r.dt, 1e-9);
    }
    // Date must be at least 1, and Time must lie from 0 to one less than MSecsPerDay.
    EXPECT_THROW(DateTime::TimeStampToDateTime({0, 0}), NumFmt::EConvertError);
    EXPECT_THROW(DateTime::TimeStampToDateTime({-1, 5}), NumFmt::EConvertError);
    EXPECT_THROW(DateTime::TimeStampToDateTime({DateTime::MSecsPerDay, 5}), NumFmt::EConvertError);
    // Values that no integer can hold fail as an invalid operation, not as a conversion error.
    EXPECT_THROW(DateTime::DateTimeToTimeStamp(std::nan("")), NumFmt::EInvalidOp);
    EXPECT_THROW(DateTime::DateTimeToTimeStamp(1e300), NumFmt::EInvalidOp);
    // A value that rounds to the next millisecond carries into the seconds.
    TTimeStamp ts = DateTime::DateTimeToTimeStamp(0.5 + 0.9999 / DateTime::MSecsPerDay);
    // The input lies 0.9999 ms past noon, so 43200000.9999 must round up; truncating would give
    // 43200000.
    EXPECT_EQ(ts.Time, 43200001);
}

TEST_F(DateTimeTest, FormatDateTimePatterns)
{
    const TDateTime t = At(2024, 3, 5, 7, 8, 9, 45);  // a Tuesday
    struct Row {
        const char* pattern;
        const char* out;
    };
    // "mm" means minutes only after an hour and otherwise the month, while "nn" is minutes in
    // either place. "/" and ":" stand for the separators of the settings, but "-" is copied as it
    // is. Quoted text is taken literally, and an empty pattern acts like "c".
    const Row rows[] = {
        {"dd.mm.yyyy hh:mm:ss", "05.03.2024 07:08:09"},
        {"d.m.yy h:n:s", "5.3.24 7:8:9"},
        {"hh:nn:ss:zzz", "07:08:09:045"},
        {"z", "45"},
        {"dd-mm-yyyy hh-nn-ss-zzz", "05-03-2024 07-08-09-045"},
        {"dd-mmm-yyyy : hh-nn-ss-zzz", "05-мар-2024 : 07-08-09-045"},
        {"mmmm yyyy", "Март 2024"},
        {"ddd dddd", "Вт вторник"},
        {"dd/mm/yyyy", "05.03.2024"},
        {"mm:ss", "03:09"},  // not after an hour: the month
        {"h:mm", "7:08"},
        {"hh 'mm' mm", "07 mm 08"},
        {"\"hh\" yyyy", "hh 2024"},
        {"c", "05.03.2024 7:08:09"},
        {"ddddd", "05.03.2024"},
        {"t", "7:08"},
        {"tt", "7:08:09"},
        {"", "05.03.2024 7:08:09"},
        {"h:mm am/pm", "7:08 am"},
        {"[x]", "[x]"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(DateTime::FormatDateTime(r.pattern, t), r.out);
    }
    const TDateTime evening = At(2024, 3, 5, 19, 5);
    EXPECT_EQ(DateTime::FormatDateTime("h:nn am/pm", evening), "7:05 pm");
    // Half past midnight is 12:30 on the 12-hour clock, and the marker takes its letter case from
    // the pattern.
    EXPECT_EQ(DateTime::FormatDateTime("h:nn AM/PM", At(2024, 3, 5, 0, 30)), "12:30 AM");
    EXPECT_EQ(DateTime::FormatDateTime("hh a/p", evening), "07 p");
    EXPECT_EQ(DateTime::FormatDateTime("hh:nn", evening), "19:05");
    EXPECT_EQ(DateTime::FormatDateTime("yyyy", DateTime::EncodeDate(5, 1, 1)), "0005");

    // Settings passed as an argument replace the separators for that call, so the same pattern
    // gives "-" and "." here.
    Locale::TFormatSettings us = Locale::Default();
    us.DateSeparator = '-';
    us.TimeSeparator = '.';
    EXPECT_EQ(DateTime::FormatDateTime("dd/mm/yyyy hh:nn", t, us), "05-03-2024 07.08");
}

TEST_F(DateTimeTest, DateTimeToStrLeavesOutMidnight)
{
    EXPECT_EQ(DateTime::DateTimeToStr(At(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(DateTime::DateTimeToStr(At(2024, 3, 5, 7, 8, 9)), "05.03.2024 7:08:09");
    EXPECT_EQ(DateTime::DateTimeToStr(At(2024, 3, 5, 0, 0, 1)), "05.03.2024 0:00:01");
    // The time is left out only when it is exactly zero. Half a second is not zero, so it is
    // written, although the text drops the milliseconds and shows 0:00:00.
    EXPECT_EQ(DateTime::DateTimeToStr(At(2024, 3, 5, 0, 0, 0, 500)), "05.03.2024 0:00:00");
    EXPECT_EQ(DateTime::DateToStr(At(2024, 3, 5, 7, 8, 9)), "05.03.2024");
    EXPECT_EQ(DateTime::TimeToStr(0.5), "12:00:00");
    EXPECT_EQ(DateTime::TimeToStr(0), "0:00:00");
}

TEST_F(DateTimeTest, StrToDateReadsTheShortDateOrder)
{
    struct Row {
        const char* in;
        bool ok;
        int y, m, d;
    };
    // Two-digit years fall in the hundred years from 2024 - 50 = 1974, so 74 is 1974 and 73 is
    // 2073. Blanks around the date are accepted, but a foreign separator, an empty part or
    // trailing text is not.
    const Row rows[] = {
        {"15.03.2020", true, 2020, 3, 15},   {" 1.3.2020 ", true, 2020, 3, 1},
        {"15.03", true, 2024, 3, 15},                                          // the current year of the clock
        {"15.03.20", true, 2020, 3, 15},     {"15.03.74", true, 1974, 3, 15},  // the window starts 50 years back
        {"15.03.73", true, 2073, 3, 15},     {"29.02.2024", true, 2024, 2, 29},
        {"29.02.2023", false, 0, 0, 0},      {"2020.03.15", false, 0, 0, 0},
        {"15-03-2020", false, 0, 0, 0},      {"15.03.2020x", false, 0, 0, 0},
        {"15.03.2020 7:00", false, 0, 0, 0}, {"", false, 0, 0, 0},
        {"15..2020", false, 0, 0, 0},        {"15.03.", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        TDateTime v = -7;
        EXPECT_EQ(DateTime::TryStrToDate(r.in, v), r.ok);
        if (r.ok) {
            EXPECT_EQ(v, DateTime::EncodeDate(r.y, r.m, r.d));
        } else {
            EXPECT_EQ(v, -7);
            EXPECT_THROW(DateTime::StrToDate(r.in), NumFmt::EConvertError);
        }
    }
    // The order of the parts comes from ShortDateFormat, so changing it together with the
    // separator makes the year come first.
    Locale::TFormatSettings iso = Locale::Default();
    iso.ShortDateFormat = "yyyy-mm-dd";
    iso.DateSeparator = '-';
    TDateTime v;
    ASSERT_TRUE(DateTime::TryStrToDate("2020-03-15", v, iso));
    EXPECT_EQ(v, DateTime::EncodeDate(2020, 3, 15));
}

TEST_F(DateTimeTest, StrToTimeAndStrToDateTime)
{
    struct Row {
        const char* in;
        bool ok;
        int h, mi, s, ms;
    };
    // Missing minutes and seconds count as 0. With a marker the hour must fit a 12-hour clock: 12
    // AM is hour 0, 12 PM stays 12, and 13 PM is refused.
    const Row times[] = {
        {"7:08:09", true, 7, 8, 9, 0},
        {"7:08", true, 7, 8, 0, 0},
        {"7", true, 7, 0, 0, 0},
        {"07:08:09,045", true, 7, 8, 9, 45},
        {" 23:59:59 ", true, 23, 59, 59, 0},
        {"7 PM", true, 19, 0, 0, 0},
        {"12:30 AM", true, 0, 30, 0, 0},
        {"12:30 pm", true, 12, 30, 0, 0},
        {"25:00", false, 0, 0, 0, 0},
        {"7:60", false, 0, 0, 0, 0},
        {"13 PM", false, 0, 0, 0, 0},
        {"7:08:", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"7-08", false, 0, 0, 0, 0},
    };
    for (const Row& r : times) {
        SCOPED_TRACE(r.in);
        TDateTime v = -7;
        EXPECT_EQ(DateTime::TryStrToTime(r.in, v), r.ok);
        if (r.ok) {
            EXPECT_EQ(v, DateTime::EncodeTime(r.h, r.mi, r.s, r.ms));
        } else {
            EXPECT_THROW(DateTime::StrToTime(r.in), NumFmt::EConvertError);
        }
    }

    // A lone date means midnight, and a lone time gives just the fraction of a day. Whatever
    // follows the date must parse as a complete time, so stray text after either part is refused.
    EXPECT_EQ(DateTime::StrToDateTime("15.03.2020 7:08:09"), At(2020, 3, 15, 7, 8, 9));
    EXPECT_EQ(DateTime::StrToDateTime("15.03.2020"), At(2020, 3, 15));
    EXPECT_EQ(DateTime::StrToDateTime("7:08"), DateTime::EncodeTime(7, 8, 0, 0));
    EXPECT_THROW(DateTime::StrToDateTime("15.03.2020 x"), NumFmt::EConvertError);
    EXPECT_THROW(DateTime::StrToDateTime("15.03.2020 7:08 x"), NumFmt::EConvertError);
    EXPECT_THROW(DateTime::StrToDateTime(""), NumFmt::EConvertError);

    // A date and a long time written by the settings read back (to the second).
    const TDateTime t = At(2024, 11, 30, 18, 45, 7);
    EXPECT_EQ(DateTime::StrToDateTime(DateTime::DateToStr(t) + " " + DateTime::TimeToStr(t)), t);
}

TEST_F(DateTimeTest, NowDateAndTimeReadTheLocalClock)
{
    // All three calls read the one hooked value: Date keeps the whole 45444, Time the fraction
    // 0.5.
    EXPECT_EQ(DateTime::Now(), 45444.5);
    EXPECT_EQ(DateTime::Date(), 45444);
    EXPECT_EQ(DateTime::Time(), 0.5);
}

}  // namespace
