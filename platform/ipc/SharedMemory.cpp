#include "platform/ipc/SharedMemory.h"

#include "platform/ipc/IpcNames.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

namespace SharedMemory {
namespace {

constexpr const char* kFolder = "/dev/shm";
// Each round of the create/open loop only repeats when another process removed or
// replaced the name in between; a bound keeps a pathological race from spinning.
constexpr int kRounds = 100;

enum class TFound { Missing, Stale, Vanished, Live, Failed };

int LockFile(int fd, int operation)
{
    int result;
    do
        result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

bool IsNamedBy(int fd, const std::string& path)
{
    struct stat own {};
    struct stat named {};
    if (fstat(fd, &own) != 0 || lstat(path.c_str(), &named) != 0)
        return false;
    return own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}

// The name only goes away in the hands of whoever holds the exclusive lock on the very
// file it names, so a block that a newcomer has just published can never be removed.
void RemoveIfNamed(int fd, const std::string& path)
{
    if (IsNamedBy(fd, path))
        unlink(path.c_str());
}

void Release(int fd, const std::string& path)
{
    LockFile(fd, LOCK_UN);
    if (LockFile(fd, LOCK_EX | LOCK_NB) == 0)
        RemoveIfNamed(fd, path);
    close(fd);
}

// Opens the block a name holds. Live: fd carries a shared lock and is still the named
// file. Stale: nobody held it (left by a dead process); the name has been removed.
TFound OpenExisting(const std::string& path, TAccess access, int& fd)
{
    const int flags = (access == TAccess::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW;
    fd = open(path.c_str(), flags);
    if (fd < 0)
        return errno == ENOENT ? TFound::Missing : TFound::Failed;
    if (LockFile(fd, LOCK_EX | LOCK_NB) == 0) {
        RemoveIfNamed(fd, path);
        close(fd);
        fd = -1;
        return TFound::Stale;
    }
    if ((errno != EWOULDBLOCK && errno != EAGAIN) || LockFile(fd, LOCK_SH) != 0) {
        close(fd);
        fd = -1;
        return TFound::Failed;
    }
    if (!IsNamedBy(fd, path)) {
        close(fd);
        fd = -1;
        return TFound::Vanished;
    }
    return TFound::Live;
}

// A new, zero-filled, shared-locked block that has no name yet.
int MakeUnnamed(size_t size)
{
    // tmpfs (the home of /dev/shm) supports unnamed files; linkat publishes them.
    int fd = open(kFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0 || LockFile(fd, LOCK_SH) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Gives the unnamed block its name; fails with EEXIST while the name is taken.
bool Publish(int fd, const std::string& path)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

const char* ErrorText(TError error)
{
    switch (error) {
    case TError::None:
        return "no error";
    case TError::NotFound:
        return "shared memory block not found";
    case TError::AlreadyExists:
        return "shared memory block already exists";
    case TError::TooSmall:
        return "shared memory block is smaller than required";
    case TError::InvalidArgument:
        return "invalid shared memory name or size";
    case TError::SystemError:
        return "system error on shared memory block";
    }
    return "unknown error";
}

std::string TSharedMemory::PathOf(std::string_view name)
{
    return std::string(kFolder) + "/" + IpcNames::Qualified(name);
}

TSharedMemory::~TSharedMemory()
{
    Close();
}

TSharedMemory::TSharedMemory(TSharedMemory&& other) noexcept
{
    *this = std::move(other);
}

TSharedMemory& TSharedMemory::operator=(TSharedMemory&& other) noexcept
{
    if (this != &other) {
        Close();
        Fd = std::exchange(other.Fd, -1);
        Base = std::exchange(other.Base, nullptr);
        Length = std::exchange(other.Length, 0);
        Path = std::move(other.Path);
        Existed = std::exchange(other.Existed, false);
        Error = std::exchange(other.Error, TError::None);
    }
    return *this;
}

bool TSharedMemory::Create(std::string_view name, size_t size, TAccess access)
{
    return Acquire(name, size, access, true, false);
}

bool TSharedMemory::CreateExclusive(std::string_view name, size_t size)
{
    return Acquire(name, size, TAccess::ReadWrite, true, true);
}

bool TSharedMemory::Open(std::string_view name, size_t minimumSize, TAccess access)
{
    return Acquire(name, minimumSize, access, false, false);
}

void TSharedMemory::Close()
{
    if (Base)
        munmap(Base, Length);
    if (Fd >= 0)
        Release(Fd, Path);
    Fd = -1;
    Base = nullptr;
    Length = 0;
    Existed = false;
    Path.clear();
}

bool TSharedMemory::Fail(TError error)
{
    Error = error;
    return false;
}

bool TSharedMemory::Acquire(std::string_view name, size_t size, TAccess access, bool create, bool exclusive)
{
    Close();
    Error = TError::None;
    if (name.empty() || (create && size == 0) || size > static_cast<size_t>(LLONG_MAX))
        return Fail(TError::InvalidArgument);
    const std::string path = PathOf(name);
    if (path.size() - std::char_traits<char>::length(kFolder) - 1 > NAME_MAX)
        return Fail(TError::InvalidArgument);

    int fresh = -1;
    int fd = -1;
    bool existed = false;
    TError error = TError::SystemError;
    for (int round = 0; round < kRounds && fd < 0; ++round) {
        if (create) {
            if (fresh < 0 && (fresh = MakeUnnamed(size)) < 0)
                break;
            if (Publish(fresh, path)) {
                fd = std::exchange(fresh, -1);
                break;
            }
            if (errno != EEXIST)
                break;
        }
        int found = -1;
        switch (OpenExisting(path, access, found)) {
        case TFound::Live:
            if (exclusive) {
                Release(found, path);
                error = TError::AlreadyExists;
                round = kRounds;
                break;
            }
            fd = found;
            existed = create;
            break;
        case TFound::Missing:
        case TFound::Stale:
            if (!create) {
                error = TError::NotFound;
                round = kRounds;
            }
            break;
        case TFound::Vanished:
            break;
        case TFound::Failed:
            round = kRounds;
            break;
        }
    }
    if (fresh >= 0)
        close(fresh);
    if (fd < 0)
        return Fail(error);

    struct stat info {};
    if (fstat(fd, &info) != 0) {
        Release(fd, path);
        return Fail(TError::SystemError);
    }
    const size_t actual = static_cast<size_t>(info.st_size);
    if (actual == 0 || actual < size) {
        Release(fd, path);
        return Fail(TError::TooSmall);
    }
    const int protection = access == TAccess::ReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* base = mmap(nullptr, actual, protection, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        Release(fd, path);
        return Fail(TError::SystemError);
    }
    Fd = fd;
    Base = base;
    Length = actual;
    Path = path;
    Existed = existed;
    return true;
}

}  // namespace SharedMemory
