#pragma once
// The local wall clock, read and set through one replaceable function each, so that tests
// (and nothing else) can put a fake clock in place and the machine's clock is never touched.
#include <functional>
#include <string>

#include "platform/format/DateTime.h"

namespace LocalClock {

using TGetter = std::function<DateTime::TDateTime()>;
// Returns false and, when error is given, a text saying why the clock was not set.
using TSetter = std::function<bool(DateTime::TDateTime, std::string*)>;

// The current local date and time.
DateTime::TDateTime GetLocalTime();

// Sets the machine's clock to the given local date and time. Without the right to do so
// (no CAP_SYS_TIME) the answer is false with an error text.
bool SetLocalTime(DateTime::TDateTime value, std::string* error);

// Replaces the getter and the setter; an empty function keeps the system's one.
void SetHooks(TGetter getter, TSetter setter);
// Back to the system clock.
void ResetHooks();

}  // namespace LocalClock
