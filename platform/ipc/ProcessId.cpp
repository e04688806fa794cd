#include "platform/ipc/ProcessId.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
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

TProcessWatch::~TProcessWatch()
{
    Reset();
}

void TProcessWatch::Reset()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FWatching = false;
    FId = {};
}

bool TProcessWatch::Watch(const TProcessIdentity& id)
{
    Reset();
    if (id.Pid <= 0 || id.StartTicks == 0)
        return false;
#ifdef SYS_pidfd_open
    // A pidfd is close-on-exec by itself.
    FFd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id.Pid), 0u));
#endif
    // Checked after the descriptor is taken: if the start time still matches, the
    // descriptor holds the very process the identity names.
    if (!IsAlive(id)) {
        Reset();
        return false;
    }
    FId = id;
    FWatching = true;
    return true;
}

bool TProcessWatch::Running() const
{
    if (!FWatching)
        return false;
    if (FFd < 0)
        return IsAlive(FId);
    pollfd fd{FFd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&fd, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A pidfd turns readable when its process has ended (a zombie included).
        return n == 0;
    }
}

bool TProcessWatch::Signal(int signal) const
{
    if (!Running())
        return false;
#ifdef SYS_pidfd_send_signal
    if (FFd >= 0)
        return ::syscall(SYS_pidfd_send_signal, FFd, signal, nullptr, 0u) == 0;
#endif
    // Without a descriptor: the start time checked first, as narrow as it gets.
    return IsAlive(FId) && ::kill(static_cast<pid_t>(FId.Pid), signal) == 0;
}

}  // namespace ProcessId
