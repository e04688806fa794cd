#include "platform/ipc/ProcessId.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ProcessId {

namespace {

// The state letter and start time of a pid from /proc/<pid>/stat. Answers 0 when read, or
// the errno that kept it from being read (ENOENT: no such process); EINVAL when the text
// is not as the system writes it.
int ReadStat(pid_t pid, char& state, uint64_t& startTicks)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return errno;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    const int readError = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (readError != 0)
        return readError;
    buf[n] = 0;
    // The command name is in parentheses and may hold blanks: fields start after the last ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p || p[1] != ' ' || !p[2])
        return EINVAL;
    p += 2;  // ") " then field 3 (state)
    state = *p;
    // Field 22 is starttime; we stand on field 3.
    for (int field = 3; field < 22 && *p; ++field) {
        p = std::strchr(p, ' ');
        if (!p)
            return EINVAL;
        ++p;
    }
    char* end = nullptr;
    startTicks = std::strtoull(p, &end, 10);
    return end == p ? EINVAL : 0;
}

}  // namespace

uint64_t StartTicksOf(pid_t pid)
{
    if (pid <= 0)
        return 0;
    char state = 0;
    uint64_t ticks = 0;
    if (ReadStat(pid, state, ticks) != 0 || state == 'Z' || state == 'X')
        return 0;
    return ticks;
}

bool HasEnded(const TProcessIdentity& id)
{
    if (id.Pid <= 0 || id.StartTicks == 0)
        return true;
    char state = 0;
    uint64_t ticks = 0;
    const int error = ReadStat(static_cast<pid_t>(id.Pid), state, ticks);
    if (error == ENOENT || error == ESRCH)
        return true;
    if (error != 0)
        return false;
    return state == 'Z' || state == 'X' || ticks != id.StartTicks;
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
