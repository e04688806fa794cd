#include "platform/win/HandleRegistry.h"

#include "platform/ipc/IpcNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace HandleRegistry {
namespace {

constexpr const char* ShmDir = "/dev/shm/";

std::string EntryStem()
{
    return IpcNames::Prefix() + "hwnd_";
}

std::string CounterPath()
{
    return ShmDir + EntryStem() + "counter";
}

// Handles this process published and has not withdrawn; their entries go at exit.
struct TPublished {
    std::mutex Lock;
    std::set<uint32_t> Handles;
};
TPublished& Published()
{
    static auto* published = new TPublished;  // outlives every static destructor
    return *published;
}

void RemoveAllAtExit()
{
    TPublished& p = Published();
    std::lock_guard lock(p.Lock);
    for (uint32_t h : p.Handles)
        ::unlink(EntryPath(h).c_str());
    p.Handles.clear();
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The open entry file when it is well formed and belongs to this user, else -1.
int OpenEntryFile(const std::string& path, THandleEntry& entry)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size == static_cast<off_t>(sizeof entry);
    if (ok)
        ok = ::pread(fd, &entry, sizeof entry, 0) == static_cast<ssize_t>(sizeof entry);
    if (ok && entry.Signature == EntrySignature)
        return fd;
    ::close(fd);
    return -1;
}

bool ReadEntryFile(const std::string& path, THandleEntry& entry)
{
    const int fd = OpenEntryFile(path, entry);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Entries of processes that are gone (one killed never withdrew its own), at a process's
// first handle. Only an entry whose owner is known to have ended goes: one whose owner
// cannot be looked at now stays. Runs under the counter lock, so an entry that another
// process is still writing is never mistaken for a stale one.
void SweepStale()
{
    DIR* dir = ::opendir(ShmDir);
    if (!dir)
        return;
    const std::string stem = EntryStem();
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0)
            continue;
        const std::string digits = name.substr(stem.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 10)
            continue;
        THandleEntry entry{};
        const std::string path = ShmDir + name;
        if (ReadEntryFile(path, entry) && std::to_string(entry.Handle) == digits && ProcessId::HasEnded(entry.Owner))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

std::string SocketName(const ProcessId::TProcessIdentity& id)
{
    return IpcNames::Prefix() + "wmsg_" + std::to_string(id.Pid) + "_" + std::to_string(id.StartTicks);
}

bool MakeAddress(const std::string& name, sockaddr_un& addr, socklen_t& len)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof addr.sun_path)
        return false;
    // Abstract namespace: a leading zero byte, no file, gone with the process.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

// Waits for a datagram on fd or a word on wake; false when woken or fd failed.
bool WaitReadable(int fd, int wake)
{
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[1].revents != 0)
            return false;
        if (fds[0].revents & (POLLERR | POLLNVAL))
            return false;
        if (fds[0].revents & POLLIN)
            return true;
    }
}

void Listen(std::stop_token stop, int fd, int wake, std::function<void(const TRemoteMessage&)> deliver)
{
    const uid_t self = ::geteuid();
    while (!stop.stop_requested()) {
        if (!WaitReadable(fd, wake))
            return;
        TRemoteMessage m{};
        iovec iov{&m, sizeof m};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return;
        }
        bool sameUser = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                ucred cred{};
                std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                sameUser = cred.uid == self;
            }
        }
        if (!sameUser || n != static_cast<ssize_t>(sizeof m) || (msg.msg_flags & MSG_TRUNC) ||
            m.Signature != MessageSignature || m.Handle == 0)
            continue;
        deliver(m);
    }
}

// This process's listener: its socket, the event that wakes it to stop, and its thread.
struct TListener {
    std::mutex Lock;
    int Fd = -1;
    int Wake = -1;
    std::jthread Thread;

    // Under Lock.
    void StopLocked()
    {
        if (Thread.joinable()) {
            Thread.request_stop();
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(Wake, &one, sizeof one);
            Thread.join();
        }
        Thread = std::jthread();
        if (Fd >= 0)
            ::close(Fd);
        if (Wake >= 0)
            ::close(Wake);
        Fd = Wake = -1;
    }
    ~TListener()
    {
        std::lock_guard lock(Lock);
        StopLocked();
    }
};

TListener& Listener()
{
    static TListener listener;
    return listener;
}

}  // namespace

std::string EntryPath(uint32_t handle)
{
    return ShmDir + EntryStem() + std::to_string(handle);
}

uint32_t Allocate()
{
    const int counter = ::open(CounterPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (counter < 0)
        return 0;
    while (::flock(counter, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(counter);
            return 0;
        }
    }

    static std::once_flag swept;
    std::call_once(swept, [] {
        SweepStale();
        std::atexit(RemoveAllAtExit);
    });

    uint32_t last = 0;
    if (::pread(counter, &last, sizeof last, 0) != static_cast<ssize_t>(sizeof last))
        last = 0;
    const THandleEntry proto{EntrySignature, 0, ProcessId::Self()};
    uint32_t result = 0;
    int savedErrno = 0;
    // A live entry blocks its number; a run of them this long means something else is wrong.
    for (int attempt = 0; attempt < 4096 && result == 0; ++attempt) {
        last = (last == 0 || last >= MaxHandle) ? 1 : last + 1;
        const std::string path = EntryPath(last);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            savedErrno = errno;
            break;
        }
        THandleEntry entry = proto;
        entry.Handle = last;
        const bool written = WriteAll(fd, &entry, sizeof entry);
        ::close(fd);
        if (!written) {
            savedErrno = EIO;
            ::unlink(path.c_str());
            break;
        }
        result = last;
    }
    if (result != 0) {
        if (::pwrite(counter, &last, sizeof last, 0) != static_cast<ssize_t>(sizeof last)) {
            // Without the advanced counter the number could be handed out again later.
            ::unlink(EntryPath(result).c_str());
            result = 0;
            savedErrno = EIO;
        }
    }
    ::flock(counter, LOCK_UN);
    ::close(counter);
    if (result != 0) {
        TPublished& p = Published();
        std::lock_guard lock(p.Lock);
        p.Handles.insert(result);
    } else if (savedErrno != 0) {
        errno = savedErrno;
    } else {
        errno = EEXIST;
    }
    return result;
}

void Withdraw(uint32_t handle)
{
    TPublished& p = Published();
    std::lock_guard lock(p.Lock);
    if (p.Handles.erase(handle) != 0)
        ::unlink(EntryPath(handle).c_str());
}

int OpenEntry(uint32_t handle, THandleEntry& entry)
{
    if (handle == 0 || handle > MaxHandle)
        return -1;
    const int fd = OpenEntryFile(EntryPath(handle), entry);
    if (fd >= 0 && entry.Handle != handle) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadEntry(uint32_t handle, THandleEntry& entry)
{
    if (handle == 0 || handle > MaxHandle)
        return false;
    return ReadEntryFile(EntryPath(handle), entry) && entry.Handle == handle;
}

bool IsAlive(uint32_t handle)
{
    THandleEntry entry{};
    return ReadEntry(handle, entry) && ProcessId::IsAlive(entry.Owner);
}

bool StartListener(std::function<void(const TRemoteMessage&)> deliver)
{
    TListener& l = Listener();
    std::lock_guard lock(l.Lock);
    if (l.Thread.joinable())
        return true;
    sockaddr_un addr;
    socklen_t len = 0;
    if (!MakeAddress(SocketName(ProcessId::Self()), addr, len))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0 || ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        if (wake >= 0)
            ::close(wake);
        return false;
    }
    l.Fd = fd;
    l.Wake = wake;
    l.Thread = std::jthread(Listen, fd, wake, std::move(deliver));
    return true;
}

void StopListener()
{
    TListener& l = Listener();
    std::lock_guard lock(l.Lock);
    l.StopLocked();
}

bool PostToOwner(uint32_t handle, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    THandleEntry entry{};
    if (!ReadEntry(handle, entry) || !ProcessId::IsAlive(entry.Owner))
        return false;
    const ProcessId::TProcessIdentity self = ProcessId::Self();
    if (entry.Owner.Pid == self.Pid && entry.Owner.StartTicks == self.StartTicks)
        return false;  // a window of ours that is already gone
    sockaddr_un addr;
    socklen_t len = 0;
    if (!MakeAddress(SocketName(entry.Owner), addr, len))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const TRemoteMessage m{MessageSignature, handle, msg, 0, wParam, lParam};
    // A full queue at the owner fails the post rather than blocking the poster.
    ssize_t n;
    do
        n = ::sendto(fd, &m, sizeof m, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&addr), len);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof m);
}

}  // namespace HandleRegistry
