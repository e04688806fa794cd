#pragma once
// Date and time values of the class library: a double counting days since 30 December 1899,
// its fraction the time of day, with encoding, decoding, formatting, parsing and the
// time stamp form {milliseconds since midnight, day number with 1 January of year 1 = day 1}.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format/Locale.h"

namespace DateTime {

using TDateTime = double;

constexpr int32_t MSecsPerDay = 86400000;
// Day number of 30 December 1899 in time-stamp counting.
constexpr int32_t DateDelta = 693594;

#pragma pack(push, 1)
struct TTimeStamp {
    int32_t Time;  // milliseconds since midnight
    int32_t Date;  // day number, 1 January of year 1 = day 1
};
#pragma pack(pop)
static_assert(sizeof(TTimeStamp) == 8);
static_assert(offsetof(TTimeStamp, Time) == 0 && offsetof(TTimeStamp, Date) == 4);

bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Years 1..9999. The throwing forms raise NumFmt::EConvertError.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// Raise NumFmt::EInvalidOp for a value that is no valid date-time (NaN, out of range).
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// Moves by months, keeping the time; the day is clamped to the end of the target month.
TDateTime IncMonth(TDateTime value, int months = 1);

// Milliseconds are rounded to the nearest, halves to even. DateTimeToTimeStamp raises
// NumFmt::EInvalidOp for NaN and values out of range; TimeStampToDateTime raises
// NumFmt::EConvertError for a time outside 0..MSecsPerDay-1 or a day number below 1.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);

// Pattern letters (any case): c, d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes when
// right after h or hh), yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm a/p ampm, "/" and ":"
// as the settings' separators, '...' and "..." literals. An empty pattern means "c".
std::string FormatDateTime(std::string_view pattern, TDateTime value);
std::string FormatDateTime(std::string_view pattern, TDateTime value, const Locale::TFormatSettings& settings);

std::string DateToStr(TDateTime value);      // short date format
std::string TimeToStr(TDateTime value);      // long time format
std::string DateTimeToStr(TDateTime value);  // both, the time left out at exactly midnight

// Dates in the order of the short date format with the date separator; a missing year is the
// current one; two-digit years fall within the century window. Times are
// hour[:min[:sec[<decimal separator>msec]]] with an optional am/pm. The throwing forms raise
// NumFmt::EConvertError.
bool TryStrToDate(std::string_view text, TDateTime& value);
TDateTime StrToDate(std::string_view text);
bool TryStrToTime(std::string_view text, TDateTime& value);
TDateTime StrToTime(std::string_view text);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
TDateTime StrToDateTime(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& value, const Locale::TFormatSettings& settings);
bool TryStrToTime(std::string_view text, TDateTime& value, const Locale::TFormatSettings& settings);
bool TryStrToDateTime(std::string_view text, TDateTime& value, const Locale::TFormatSettings& settings);

// The local wall clock (through LocalClock, which tests replace).
TDateTime Now();
TDateTime Date();  // today at midnight
TDateTime Time();  // time of day only

}  // namespace DateTime
