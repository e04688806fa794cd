#pragma once
// Interval timing: a 64-bit monotonic millisecond counter that never jumps with the
// wall clock, and a Sleep in milliseconds. Intervals are always measured with it.
#include <cstdint>

namespace Clock {

// Milliseconds since an arbitrary fixed point (the machine's boot); never goes back.
uint64_t TickCount64();

// Blocks the calling thread for at least ms milliseconds; 0 yields the processor.
void Sleep(uint32_t ms);

}  // namespace Clock
