#pragma once
// One host per project folder. A running host holds an exclusive lock (flock) on the file
// ".kovhost.lock" in its project folder for as long as it runs; the system lets go of it
// when the process ends, however it ends, so a host that was killed never keeps the next
// start out. The file is left in place (removing it would let two hosts lock two files);
// while a host holds it, it names that host's process id.
//
// The lock file is opened without following a symbolic link and only taken when it is a
// regular file with one link: nothing is ever written through a planted link. In a folder
// the user cannot write, an existing lock file is locked read-only (the lock still keeps
// another host out); without one the host runs unlocked and says so.
//
// Used by the host's main thread only, before anything of the project is opened.
#include <sys/types.h>
#include <string>

namespace ProjectLock {

constexpr const char* FileName = ".kovhost.lock";

enum class TOutcome {
    Locked,    // this process holds the folder
    InUse,     // another process holds it (Holder: its process id, 0 when unknown)
    Unlocked,  // no lock can be had here (a folder the user cannot write): run without
    Refused,   // the lock file is not one to take (a link, a folder, ...): do not run
};

class TProjectLock {
public:
    TProjectLock() = default;
    ~TProjectLock();
    TProjectLock(const TProjectLock&) = delete;
    TProjectLock& operator=(const TProjectLock&) = delete;

    // Tries the lock of folder once, without waiting. A folder that does not exist is
    // Unlocked with an empty Reason: the project's load says what is wrong with it.
    TOutcome Take(const std::string& folder);
    // Gives the lock back (the file stays, emptied); the process's end does it too.
    void Release();

    pid_t Holder() const { return FHolder; }
    // Why InUse, Unlocked or Refused, as one line's end (no folder name).
    const std::string& Reason() const { return FReason; }
    std::string Path() const { return FPath; }

private:
    int FFd = -1;
    bool FWritable = false;
    pid_t FHolder = 0;
    std::string FReason;
    std::string FPath;
};

}  // namespace ProjectLock
