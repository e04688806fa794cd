#include "platform/ipc/Process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace Process {
namespace {

// The C library's declarations of these two lack C linkage under C++.
int pidfd_open(pid_t pid, unsigned flags)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, flags));
}

int pidfd_send_signal(int pidFd, int signal, siginfo_t* info, unsigned flags)
{
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidFd, signal, info, flags));
}

// Statuses nobody asked for are kept for a while, then the oldest are forgotten.
constexpr size_t kKeptStatuses = 256;
// Without a pid descriptor a child is looked at this often.
constexpr int kFallbackPollMs = 100;

TExitStatus StatusOf(int waitStatus)
{
    if (WIFSIGNALED(waitStatus))
        return {128 + WTERMSIG(waitStatus), WTERMSIG(waitStatus)};
    return {WEXITSTATUS(waitStatus), 0};
}

class TReaper {
public:
    ~TReaper()
    {
        {
            std::lock_guard lock(Lock);
            Stopping = true;
        }
        Wake();
        if (Thread.joinable())
            Thread.join();
        for (auto& [pid, child] : Children)
            if (child.PidFd >= 0)
                close(child.PidFd);
        if (WakeFd >= 0)
            close(WakeFd);
    }

    void Add(pid_t pid)
    {
        const int pidFd = pidfd_open(pid, 0);
        std::lock_guard lock(Lock);
        Children[pid] = TChild{pidFd, false, {}};
        if (!Thread.joinable()) {
            WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            Thread = std::thread([this] { Run(); });
        }
        Wake();
    }

    std::optional<TExitStatus> Take(pid_t pid, int timeoutMs)
    {
        std::unique_lock lock(Lock);
        auto ended = [&] {
            auto it = Children.find(pid);
            return it == Children.end() || it->second.Ended;
        };
        if (timeoutMs < 0)
            Changed.wait(lock, ended);
        else if (timeoutMs > 0)
            Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
        auto it = Children.find(pid);
        if (it == Children.end() || !it->second.Ended)
            return std::nullopt;
        const TExitStatus status = it->second.Status;
        Children.erase(it);
        return status;
    }

private:
    struct TChild {
        int PidFd;
        bool Ended;
        TExitStatus Status;
    };

    void Wake()
    {
        if (WakeFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(WakeFd, &one, sizeof one);
        }
    }

    void Run()
    {
        std::vector<pollfd> watched;
        std::vector<pid_t> pids;
        for (;;) {
            watched.assign(1, pollfd{WakeFd, POLLIN, 0});
            pids.assign(1, 0);
            bool blind = false;
            {
                std::lock_guard lock(Lock);
                if (Stopping)
                    return;
                for (auto& [pid, child] : Children) {
                    if (child.Ended)
                        continue;
                    if (child.PidFd >= 0) {
                        watched.push_back(pollfd{child.PidFd, POLLIN, 0});
                        pids.push_back(pid);
                    } else {
                        blind = true;
                    }
                }
            }
            const int ready = poll(watched.data(), watched.size(), blind ? kFallbackPollMs : -1);
            if (ready < 0 && errno != EINTR)
                return;
            if (watched[0].revents) {
                uint64_t count;
                [[maybe_unused]] ssize_t n = read(WakeFd, &count, sizeof count);
            }
            Collect();
        }
    }

    // waitpid on our own pids only; a pid stays ours until it is reaped here.
    void Collect()
    {
        std::lock_guard lock(Lock);
        bool any = false;
        for (auto& [pid, child] : Children) {
            if (child.Ended)
                continue;
            int waitStatus = 0;
            pid_t done;
            do
                done = waitpid(pid, &waitStatus, WNOHANG);
            while (done < 0 && errno == EINTR);
            if (done == 0)
                continue;
            // ECHILD: somebody else reaped it; it has ended all the same.
            child.Ended = true;
            child.Status = done == pid ? StatusOf(waitStatus) : TExitStatus{-1, 0};
            if (child.PidFd >= 0)
                close(child.PidFd);
            child.PidFd = -1;
            EndedOrder.push_back(pid);
            any = true;
        }
        while (EndedOrder.size() > kKeptStatuses) {
            auto it = Children.find(EndedOrder.front());
            if (it != Children.end() && it->second.Ended)
                Children.erase(it);
            EndedOrder.pop_front();
        }
        if (any)
            Changed.notify_all();
    }

    std::mutex Lock;
    std::condition_variable Changed;
    std::map<pid_t, TChild> Children;
    std::deque<pid_t> EndedOrder;
    bool Stopping = false;
    int WakeFd = -1;
    std::thread Thread;
};

TReaper& Reaper()
{
    static TReaper reaper;
    return reaper;
}

bool SendSignal(const ProcessId::TProcessIdentity& identity, int signal)
{
    if (identity.Pid <= 0)
        return false;
    // Pin the process first, then check it is the one named: a pid reused in between
    // leaves the descriptor on the dead process and the signal goes nowhere.
    const int pidFd = pidfd_open(identity.Pid, 0);
    if (pidFd < 0) {
        if (errno != ENOSYS)
            return false;
        return ProcessId::IsAlive(identity) && kill(identity.Pid, signal) == 0;
    }
    const bool sent = ProcessId::IsAlive(identity) && pidfd_send_signal(pidFd, signal, nullptr, 0) == 0;
    close(pidFd);
    return sent;
}

}  // namespace

bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
           ProcessId::TProcessIdentity& identity, int* error)
{
    identity = {0, 0};
    auto fail = [&](int code) {
        if (error)
            *error = code;
        return false;
    };
    if (program.empty())
        return fail(EINVAL);

    // A relative program path means the caller's folder, not the child's new one.
    std::string path = program;
    if (path.front() != '/' && !workingDir.empty()) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return fail(errno);
        path = std::string(cwd) + "/" + path;
    }

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return fail(result);

    identity = {static_cast<int32_t>(pid), ProcessId::StartTicksOf(pid)};
    Reaper().Add(pid);
    if (error)
        *error = 0;
    return true;
}

std::optional<TExitStatus> TryReap(pid_t pid)
{
    return Reaper().Take(pid, 0);
}

std::optional<TExitStatus> Reap(pid_t pid, int timeoutMs)
{
    return Reaper().Take(pid, timeoutMs);
}

bool IsRunning(const ProcessId::TProcessIdentity& identity)
{
    return ProcessId::IsAlive(identity);
}

bool Terminate(const ProcessId::TProcessIdentity& identity)
{
    return SendSignal(identity, SIGTERM);
}

bool Kill(const ProcessId::TProcessIdentity& identity)
{
    return SendSignal(identity, SIGKILL);
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "./";
    std::string folder(path, static_cast<size_t>(n));
    folder.erase(folder.rfind('/') + 1);
    return folder;
}

}  // namespace Process
