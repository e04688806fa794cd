#pragma once
// kovhost as a child process of a test or a benchmark: a headless run of a project with
// the modules of the build, spoken to through its line protocol on standard input, its
// standard output collected line by line, and stopped and reaped at the end.
#include <QProcess>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace HostProcess {

struct TOptions {
    // The host's KOV_IPC_PREFIX; empty: the one this process has (the test main's own).
    std::string IpcPrefix;
    // Further variables of the host: a value sets one, an empty value removes it.
    std::vector<std::pair<std::string, std::string>> Environment;
    // How long a wait for a line lasts unless the call says otherwise.
    int LineTimeoutMs = 10000;
    // At the end: "quit", then this long before the host is killed; 0: killed at once.
    int QuitWaitMs = 0;
    // Benchmarks: standard output dropped, standard error passed through to this process.
    bool DropOutput = false;
    bool ForwardErrors = false;
    // Run in the child between its fork and the start of kovhost (a limit, another user):
    // only calls that are safe after a fork.
    std::function<void()> ChildSetup;
};

// A benchmark's host under ipcPrefix: its output dropped, its errors passed through, and
// 10 s to end after "quit".
inline TOptions BenchOptions(const std::string& ipcPrefix)
{
    TOptions options;
    options.IpcPrefix = ipcPrefix;
    options.QuitWaitMs = 10000;
    options.DropOutput = true;
    options.ForwardErrors = true;
    return options;
}

using TMatch = std::function<bool(const std::string&)>;

// How many times a journal took the item "SOURCE CODE TEXT" among the host's lines: its
// journal line, then the counts of its repeated lines ("repeated SOURCE CODE COUNT TEXT").
int JournalCount(const std::vector<std::string>& lines, const std::string& item);

class THostProcess {
public:
    THostProcess(const std::string& projectDir, const TOptions& options = {});
    ~THostProcess();
    THostProcess(const THostProcess&) = delete;
    THostProcess& operator=(const THostProcess&) = delete;

    // Started within the time and still running.
    bool Running(int timeoutMs = 10000);
    // Written through at once: the caller may next wait on another process.
    void Send(const std::string& line);
    // "quit", then the end within the time; a host that outlives it is killed.
    void Quit(int timeoutMs);

    // The index of the first line at or after from that matches, waiting up to the time
    // (-1: the default) for more lines; -1 when none came.
    int Find(const TMatch& match, size_t from = 0, int timeoutMs = -1);
    // A line equal to expected at or after from, among those seen or still to come.
    bool WaitForLine(const std::string& expected, size_t from = 0, int timeoutMs = -1);
    // A line equal to expected after the line the previous call found (or the lines it
    // passed over when it found none): lines are taken in their order, each once.
    bool WaitForNextLine(const std::string& expected, int timeoutMs = -1);
    // True once every line sent before has been handled.
    bool Sync();

    int Count(const TMatch& match, size_t from, size_t to) const;
    // How many times the host's journal took the item "SOURCE CODE TEXT" so far: its
    // journal line, then the counts of its repeated lines.
    int JournalCount(const std::string& item) const;
    const std::vector<std::string>& Lines() const { return FLines; }
    // Every line seen so far, each ended by '\n'.
    std::string Seen() const;
    QProcess& Process() { return FProcess; }

private:
    void Collect();

    QProcess FProcess;
    TOptions FOptions;
    std::vector<std::string> FLines;
    size_t FNext = 0;
    int FSync = 0;
};

}  // namespace HostProcess
