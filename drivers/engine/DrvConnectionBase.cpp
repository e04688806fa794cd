/*
 * Waits in short steps against the tick clock, so a stop request ends the wait early.
 */
#include "drivers/engine/DrvConnectionBase.h"

#include <algorithm>

#include "platform/time/Clock.h"

namespace DrvShared {

// ---------------------------------------------------------------------------------------
// Utilities

bool SleepUnlessStopped(const std::atomic<bool>* stop, uint32_t ms)
{
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        // Asked before the time, so a set flag gives false even when ms is 0.
        if (stop && stop->load())
            return false;
        const uint64_t spent = Clock::TickCount64() - start;
        if (spent >= ms)
            return true;
        Clock::Sleep(uint32_t(std::min<uint64_t>(ms - spent, StopPollMs)));
    }
}

}  // namespace DrvShared
