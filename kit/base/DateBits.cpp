/*
 * Compares time stamps as 64-bit milliseconds, turns failed date conversions into a plain false,
 * and reads or sets single bits.
 */
#include "kit/base/DateBits.h"

#include <cmath>
#include <limits>

namespace DateBits {

int32_t TimeStampDiffMs(const DateTime::TTimeStamp& a, const DateTime::TTimeStamp& b)
{
    // Whole stamps fit a 64-bit integer exactly, so there is nothing left to round.
    const int64_t ma = int64_t(a.Date) * DateTime::MSecsPerDay + a.Time;
    const int64_t mb = int64_t(b.Date) * DateTime::MSecsPerDay + b.Time;
    const int64_t d = ma > mb ? ma - mb : mb - ma;
    // 30 days are 2,592,000,000 ms, above the limit of 2,147,483,647, so the limit is returned.
    return d > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(d);
}

bool IsValidDateTime(DateTime::TDateTime value)
{
    try {
        return DateTime::DateTimeToTimeStamp(value).Date > 0;
    } catch (...) {
        return false;
    }
}

bool IsValidTimeStamp(const DateTime::TTimeStamp& stamp)
{
    try {
        DateTime::TimeStampToDateTime(stamp);
        return true;
    } catch (...) {
        return false;
    }
}

int32_t GetIntBit(int32_t value, int32_t n)
{
    if (n < 0 || n > 31)
        return 0;
    // The unsigned shift brings in zeros, so bit 31 of a negative value reads as 1, not -1.
    return int32_t((uint32_t(value) >> n) & 1u);
}

int32_t SetIntBit(int32_t value, int32_t n)
{
    if (n < 0 || n > 31)
        return value;
    return int32_t(uint32_t(value) | (1u << n));
}

}  // namespace DateBits
