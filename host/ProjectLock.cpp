#include "host/ProjectLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ProjectLock {
namespace {

// The process that holds a whole-file flock on the file st describes, as the system lists
// it in /proc/locks ("1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"); 0 when not found.
pid_t HolderFromSystem(const struct stat& st)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string id, kind, advisory, mode, pid, file;
        if (!(in >> id >> kind) || kind == "->" || kind != "FLOCK")
            continue;
        if (!(in >> advisory >> mode >> pid >> file) || mode != "WRITE")
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
            continue;
        if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino)
            return static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10));
    }
    return 0;
}

// The process id the holder wrote into the file; 0 when there is none (yet).
pid_t HolderFromFile(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && (*end == '\n' || *end == 0) && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

TProjectLock::~TProjectLock()
{
    Release();
}

void TProjectLock::Release()
{
    if (FFd < 0)
        return;
    if (FWritable) {
        [[maybe_unused]] const int emptied = ::ftruncate(FFd, 0);
    }
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
    FWritable = false;
}

TOutcome TProjectLock::Take(const std::string& folder)
{
    Release();
    FHolder = 0;
    FReason.clear();
    FPath = folder + "/" + FileName;
    // Never through a symbolic link, never blocked by a FIFO at the name.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(FPath.c_str(), O_RDWR | O_CREAT | flags, 0644);
    bool writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A folder the user cannot write: an existing lock file still serves read-only.
        const int createError = errno;
        fd = ::open(FPath.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == ENOENT) {
            FReason = std::string("cannot create ") + FileName + ": " + std::strerror(createError);
            return TOutcome::Unlocked;
        }
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return TOutcome::Unlocked;
        if (error == ELOOP) {
            FReason = std::string("its lock file ") + FileName + " is a symbolic link; remove it";
            return TOutcome::Refused;
        }
        FReason = std::string("cannot open its lock file ") + FileName + ": " + std::strerror(error);
        return error == EACCES ? TOutcome::Unlocked : TOutcome::Refused;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        FReason = std::string("its lock file ") + FileName +
                  (S_ISREG(st.st_mode) ? " has more than one link" : " is not a regular file") + "; remove it";
        ::close(fd);
        return TOutcome::Refused;
    }
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            FHolder = HolderFromSystem(st);
            if (FHolder == 0)
                FHolder = HolderFromFile(fd);
            FReason = "in use by another host";
            ::close(fd);
            return TOutcome::InUse;
        }
        FReason = std::string("cannot lock ") + FileName + ": " + std::strerror(error);
        ::close(fd);
        return TOutcome::Unlocked;
    }
    FFd = fd;
    FWritable = writable;
    if (FWritable) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        // The id is for people and for a host refused on a system without /proc/locks;
        // the lock holds without it.
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
    }
    return TOutcome::Locked;
}

}  // namespace ProjectLock
