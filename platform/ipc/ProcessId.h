#pragma once
// Identity of a process that a reused pid cannot fake: the pid together with the
// process's start time in clock ticks since boot (from /proc/<pid>/stat).
#include <sys/types.h>
#include <cstdint>

namespace ProcessId {

#pragma pack(push, 1)
struct TProcessIdentity {
    int32_t Pid;
    uint64_t StartTicks;
};
#pragma pack(pop)
static_assert(sizeof(TProcessIdentity) == 12);

TProcessIdentity Self();

// Start time of a running pid, 0 when no such process runs (zombies count as gone).
uint64_t StartTicksOf(pid_t pid);

// True while the very process the identity names is running.
bool IsAlive(const TProcessIdentity& id);
// True only when it is known that the process the identity names no longer runs: no
// process has its pid, or the one that has it is a zombie or started at another time.
// False also when the system could not be asked (a /proc that cannot be read, no
// descriptor left): what cannot be told is not taken for gone.
bool HasEnded(const TProcessIdentity& id);

// Watches one process for its end through a process descriptor (pidfd), so that asking
// again costs one poll and no /proc read. The identity is verified once, after the
// descriptor is taken: a pid reused before that is refused, one reused later is not the
// process the descriptor holds. Without pidfd support it falls back to IsAlive each time.
// One thread uses an object at a time.
class TProcessWatch {
public:
    TProcessWatch() = default;
    ~TProcessWatch();
    TProcessWatch(const TProcessWatch&) = delete;
    TProcessWatch& operator=(const TProcessWatch&) = delete;

    // Starts watching the process id names; false (and nothing watched) when it does not run.
    bool Watch(const TProcessIdentity& id);
    void Reset();
    // True while the watched process runs (zombies count as gone); false when none is watched.
    bool Running() const;
    // Sends signal to the watched process through its descriptor, never by a pid looked up
    // again: a process that has ended, or a pid reused since, gets nothing. False when
    // nothing was sent (none watched, or it has ended).
    bool Signal(int signal) const;
    // The process watched; {0, 0} when none is.
    TProcessIdentity Id() const { return FWatching ? FId : TProcessIdentity{0, 0}; }
    // The process descriptor, to wait on it beside other descriptors (readable once the
    // process has ended); -1 when there is none.
    int Descriptor() const { return FWatching ? FFd : -1; }

private:
    int FFd = -1;
    bool FWatching = false;
    TProcessIdentity FId{};
};

}  // namespace ProcessId
