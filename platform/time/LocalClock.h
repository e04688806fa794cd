#pragma once
// The local wall clock, read and set through one replaceable function each, so that tests
// (and nothing else) can put a fake clock in place and the machine's clock is never touched.
//
// TClock is the same time as an object handed to what reads it as one moment (a scheme's
// frame and its elements): the monotonic milliseconds of intervals and the local date and
// time together. SystemClock() reads the machine's (through the getter above, so a fake
// clock put in place holds for it too); a TSteppedClock stands still until it is advanced,
// as a render advances it with its ticks. A stepped clock belongs to one thread.
#include <cstdint>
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

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds on a scale that never goes back, for intervals.
    virtual uint64_t TickCount64() const = 0;
    // The local date and time of the same moment.
    virtual DateTime::TDateTime LocalTime() const = 0;
};

// Clock::TickCount64 and GetLocalTime. Any thread.
const TClock& SystemClock();

class TSteppedClock final : public TClock {
public:
    // At the system clock's moment of its making.
    TSteppedClock();
    TSteppedClock(uint64_t ticks, DateTime::TDateTime local);

    uint64_t TickCount64() const override { return FTicks + FElapsed; }
    DateTime::TDateTime LocalTime() const override;
    // Milliseconds since the start.
    uint64_t Elapsed() const { return FElapsed; }
    // Moves on by ms milliseconds.
    void Advance(uint64_t ms) { FElapsed += ms; }

private:
    uint64_t FTicks;
    DateTime::TDateTime FLocal;
    uint64_t FElapsed = 0;
};

}  // namespace LocalClock
