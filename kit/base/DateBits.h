#pragma once
// Time-stamp checks and differences, and single bits of 32-bit integers.
#include <cstdint>

#include "platform/format/DateTime.h"

namespace DateBits {

// |a - b| in milliseconds, each stamp counted as day x 86,400,000 + milliseconds. The
// difference is saturated to the Integer range (about 24.8 days) instead of wrapping.
int32_t TimeStampDiffMs(const DateTime::TTimeStamp& a, const DateTime::TTimeStamp& b);

// True when the value converts to a time stamp whose day is above 0.
bool IsValidDateTime(DateTime::TDateTime value);
// True when the stamp converts to a date-time.
bool IsValidTimeStamp(const DateTime::TTimeStamp& stamp);

// Bit n (0..31) of value; 0 for any other n.
int32_t GetIntBit(int32_t value, int32_t n);
// value with bit n (0..31) set; value unchanged for any other n.
int32_t SetIntBit(int32_t value, int32_t n);

}  // namespace DateBits
