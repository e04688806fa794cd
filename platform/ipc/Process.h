#pragma once
// Child processes: started from an argv (never through a shell), each in a session of
// its own, with the caller's environment and, unless told otherwise, its folder. No
// descriptor other than standard input, output and error passes to the child.
//
// Every started child is reaped when it ends, whether or not anybody asks: one reaper
// thread waits on the children this unit started and on nothing else, so statuses of
// children started by other means (Qt, tests) are never taken from their owners.
#include "platform/ipc/ProcessId.h"

#include <optional>
#include <string>
#include <vector>

namespace Process {

struct TExitStatus {
    int Code;    // exit code, or 128 + signal number when a signal ended the child
    int Signal;  // 0 when the child exited by itself
};

// Starts program (a path; no search along PATH) with args as argv[1..]. workingDir
// empty keeps the caller's folder. On failure answers false and, when error is given,
// the errno that explains it (e.g. ENOENT for a missing program).
bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
           ProcessId::TProcessIdentity& identity, int* error = nullptr);

// The exit status of a child started here, once it has ended; nothing while it runs
// or when pid is not such a child. The status is handed out once.
std::optional<TExitStatus> TryReap(pid_t pid);
// As TryReap, waiting at most timeoutMs (negative: without limit) for the end.
std::optional<TExitStatus> Reap(pid_t pid, int timeoutMs);

// True while the very process the identity names runs (a reused pid does not count).
bool IsRunning(const ProcessId::TProcessIdentity& identity);

// Ask the process to end (SIGTERM) or end it (SIGKILL); false when it no longer runs.
bool Terminate(const ProcessId::TProcessIdentity& identity);
bool Kill(const ProcessId::TProcessIdentity& identity);

// The folder of the running program, with a trailing '/'.
std::string ProgramFolder();

}  // namespace Process
