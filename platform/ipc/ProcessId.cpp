#include "platform/ipc/ProcessId.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace ProcessId {

uint64_t StartTicksOf(pid_t pid)
{
    if (pid <= 0)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return 0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // The command name is in parentheses and may hold blanks: fields start after the last ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p)
        return 0;
    p += 2;  // ") " then field 3 (state)
    if (*p == 'Z' || *p == 'X')
        return 0;
    // Field 22 is starttime; we stand on field 3.
    for (int field = 3; field < 22 && *p; ++field) {
        p = std::strchr(p, ' ');
        if (!p)
            return 0;
        ++p;
    }
    return std::strtoull(p, nullptr, 10);
}

TProcessIdentity Self()
{
    const pid_t pid = getpid();
    return TProcessIdentity{static_cast<int32_t>(pid), StartTicksOf(pid)};
}

bool IsAlive(const TProcessIdentity& id)
{
    const uint64_t ticks = StartTicksOf(id.Pid);
    return ticks != 0 && ticks == id.StartTicks;
}

}  // namespace ProcessId
