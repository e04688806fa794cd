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

}  // namespace ProcessId
