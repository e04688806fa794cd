// kovhost: the stand-in host program. Loads a project, its modules, and runs them until
// "quit", SIGINT, SIGTERM or the end of --for; or draws one scheme of a project into a
// PNG picture.
//
//   kovhost run [--project DIR] [--modules DIR] [--headless] [--for SECONDS]
//   kovhost render [--project DIR] FORM OUT.png [--set TAG=VALUE ...] [--ticks N]
//   kovhost --help
//
// Without --project it runs the demo project beside the program (or in the source tree)
// and says so on standard error. One host runs per project folder (ProjectLock). At the end it waits, bounded, for the
// child programs the modules started (a driver's device server), then terminates those still running (SIGTERM, then
// SIGKILL), so that none outlives the host.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "host/ProjectLock.h"
#include "platform/ipc/Process.h"
#include "platform/win/HandleRegistry.h"
#include "platform/win/QtSetup.h"

namespace {

int gSignalPipe[2] = {-1, -1};
// Set by SIGINT or SIGTERM: the project's load, which runs before the event loop, ends at
// its next line.
std::atomic<bool> gStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int)
{
    gStop.store(true);
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
}

// A write past the file-size limit (ulimit -f) then fails with EFBIG, as on a full disk,
// instead of ending the host: the archive keeps its values and tries again. A handler
// rather than SIG_IGN, so that the programs the modules start get the default again.
void OnFileTooLarge(int) {}

// The render tool while it runs: SIGINT and SIGTERM to the host reach it as well, so that
// a render asked to stop does not go on without the host.
std::atomic<pid_t> gRenderTool{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

void ForwardToRenderTool(int signal)
{
    if (const pid_t tool = gRenderTool.load(); tool > 0)
        ::kill(tool, signal);
}

// How long the host waits at its end for the programs its modules started.
constexpr int kChildWaitMs = 5000;
// How long a child that was sent SIGTERM at the end has before it is killed.
constexpr int kChildTermWaitMs = 2000;

const char* const kUsage =
    "usage: kovhost run [--project DIR] [--modules DIR] [--headless] [--for SECONDS]\n"
    "       kovhost render [--project DIR] FORM OUT.png [--set TAG=VALUE ...] [--ticks N]\n"
    "       kovhost --help\n";

// A fault in the command line: named, with the usage, on standard error.
int Usage(const std::string& fault = {})
{
    if (!fault.empty())
        std::fprintf(stderr, "kovhost: %s\n", fault.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

bool IsHelp(const char* arg)
{
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// Asked for: the usage on standard output, and a run that succeeded.
int Help()
{
    std::fputs(kUsage, stdout);
    return 0;
}

// The source tree a build of the program comes from, as the build notes it beside the
// program (not compiled in, so that every clone's build is the same); empty elsewhere.
std::string SourceTree()
{
    std::ifstream in(Process::ProgramFolder() + "kov-source-dir");
    std::string line;
    std::getline(in, line);
    return line;
}

// The demo project: next to the program when installed, else in the source tree; empty
// when neither holds one.
std::string DefaultProject()
{
    std::vector<std::string> folders = {Process::ProgramFolder() + "demo"};
    if (const std::string tree = SourceTree(); !tree.empty())
        folders.push_back(tree + "/demo");
    for (const std::string& folder : folders)
        if (std::filesystem::exists(folder + "/project.ini"))
            return std::filesystem::canonical(folder).string();
    return {};
}

// The children of this process that still run (a child that has ended but is not yet
// reaped holds nothing any more: its memory and shared blocks are released).
std::vector<pid_t> RunningChildren()
{
    std::vector<pid_t> children;
    const std::string self = std::to_string(getpid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...: the name may hold blanks and brackets.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == self && state != "Z" && state != "X")
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Waits until the module's child programs have ended, at most timeoutMs; false when some
// still run.
bool WaitForChildren(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!RunningChildren().empty()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool HasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && std::strcmp(qpa, "offscreen") == 0)
        return false;
    return (x && *x) || (w && *w);
}

// How long the X display may take to take the connection and finish its set-up.
constexpr int kDisplayCheckMs = 5000;

// Qt's X platform ends the program (an abort) when it cannot reach its display. The X
// library is asked first, so that the user is told which display and what to do instead.
// True when the connection is set up, or when the X library is not at hand (Qt's X
// platform could not load either, and says so itself).
bool ConnectsToXDisplay(const char* display)
{
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return true;
    using TConnect = void* (*)(const char*, int*);
    using THasError = int (*)(void*);
    using TDisconnect = void (*)(void*);
    const auto connect = reinterpret_cast<TConnect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<THasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<TDisconnect>(dlsym(xcb, "xcb_disconnect"));
    bool reachable = true;
    if (connect && hasError && disconnect) {
        // A connection that failed is an object too, and is freed the same way.
        void* connection = connect(display, nullptr);
        reachable = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    dlclose(xcb);
    return reachable;
}

enum class TDisplayCheck { Reachable, Unreachable, Stopped };

// The X library waits without a bound for a peer that takes the connection and never
// finishes the set-up (and cannot be interrupted there), so the attempt runs in a child
// process: a child that has not answered within kDisplayCheckMs is killed and the display
// counts as unreachable. SIGINT and SIGTERM (their byte on the signal pipe) end the wait
// at once. The child dies with this process too.
TDisplayCheck CheckXDisplay(const char* display)
{
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0)
        return ConnectsToXDisplay(display) ? TDisplayCheck::Reachable : TDisplayCheck::Unreachable;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(answer[0]);
        close(answer[1]);
        return ConnectsToXDisplay(display) ? TDisplayCheck::Reachable : TDisplayCheck::Unreachable;
    }
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        const char byte = ConnectsToXDisplay(display) ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = write(answer[1], &byte, 1);
        _exit(0);
    }
    close(answer[1]);
    TDisplayCheck result = TDisplayCheck::Unreachable;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayCheckMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[2] = {{answer[0], POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (fds[1].revents & POLLIN) {
            result = TDisplayCheck::Stopped;
            break;
        }
        if (fds[0].revents) {
            char byte = 0;
            // End of file without a byte: the child ended without an answer.
            if (read(answer[0], &byte, 1) == 1 && byte == 'y')
                result = TDisplayCheck::Reachable;
            break;
        }
    }
    close(answer[0]);
    // The child is this process's own and not yet reaped, so its pid names it still.
    ::kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return result;
}

// The X display the windows would go to when Qt's X platform is the one to be used; empty
// otherwise.
std::string XDisplayToUse()
{
    const char* x = std::getenv("DISPLAY");
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (!x || !*x || (qpa && *qpa && std::strncmp(qpa, "xcb", 3) != 0))
        return {};
    return x;
}

// A whole non-negative number of at most max, or -1.
long Count(const std::string& text, long max)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() || *end || n < 0 || n > max ? -1 : n;
}

struct TRenderOptions {
    std::string ProjectDir;
    std::string Form;
    std::string OutFile;
    std::vector<std::pair<std::string, float>> Values;
    int Ticks = 0;
};

// Scheme pictures are drawn by Skarnel's render tool beside the host (kovrender), so the
// host carries none of Skarnel's code: it runs the tool with the checked options, in the
// foreground with this program's standard streams, and answers its exit status.
int RunRenderTool(const TRenderOptions& options)
{
    const std::string tool = Process::ProgramFolder() + "kovrender";
    std::vector<std::string> args = {tool, options.ProjectDir, options.Form, options.OutFile,
                                     std::to_string(options.Ticks)};
    for (const auto& [tag, value] : options.Values) {
        char number[32];
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(value));
        args.push_back(tag + "=" + number);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The two signals wait while the tool starts, so that none falls between its start and
    // the forwarding; the tool itself starts with them open and at their defaults.
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &before);
    struct sigaction forward {};
    forward.sa_handler = ForwardToRenderTool;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGINT, &forward, nullptr);
    sigaction(SIGTERM, &forward, nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int fault = posix_spawn(&pid, tool.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (fault == 0)
        gRenderTool.store(pid);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fault != 0) {
        std::fprintf(stderr, "kovhost: cannot start %s: %s\n", tool.c_str(), std::strerror(fault));
        return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            std::fprintf(stderr, "kovhost: lost %s: %s\n", tool.c_str(), std::strerror(errno));
            return 1;
        }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    std::fprintf(stderr, "kovhost: %s ended by signal %d\n", tool.c_str(), WTERMSIG(status));
    return 1;
}

// kovhost render: checks the command line, then runs the render tool.
int Render(int argc, char** argv)
{
    TRenderOptions options;
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (IsHelp(argv[i]))
            return Help();
        if (arg != "--project" && arg != "--set" && arg != "--ticks") {
            if (arg.rfind("-", 0) == 0 && arg.size() > 1)
                return Usage("unknown option \"" + arg + "\"");
            positional.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kovhost: %s needs a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--project") {
            options.ProjectDir = value;
        } else if (arg == "--ticks") {
            const long ticks = Count(value, 100000);
            if (ticks < 0) {
                std::fprintf(stderr, "kovhost: --ticks needs a number from 0 to 100000, not \"%s\"\n", value.c_str());
                return 2;
            }
            options.Ticks = static_cast<int>(ticks);
        } else {
            const size_t eq = value.find('=');
            float number = 0;
            if (eq == std::string::npos || eq == 0 || !HostApp::ParseNumber(value.substr(eq + 1), &number)) {
                std::fprintf(stderr, "kovhost: --set needs TAG=VALUE, not \"%s\"\n", value.c_str());
                return 2;
            }
            // The number reader takes "nan" and "inf" too; no tag can hold them.
            if (!std::isfinite(number)) {
                std::fprintf(stderr, "kovhost: --set needs a finite number as VALUE, not \"%s\"\n", value.c_str());
                return 2;
            }
            options.Values.emplace_back(value.substr(0, eq), number);
        }
    }
    if (positional.size() != 2)
        return Usage(positional.size() < 2 ? "render needs FORM and OUT.png"
                                           : "unexpected \"" + positional[2] + "\" after FORM OUT.png");
    options.Form = positional[0];
    options.OutFile = positional[1];
    if (options.ProjectDir.empty())
        options.ProjectDir = DefaultProject();
    return RunRenderTool(options);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
        return Render(argc, argv);
    if (argc < 2)
        return Usage();
    if (IsHelp(argv[1]))
        return Help();
    if (std::strcmp(argv[1], "run") != 0)
        return Usage(std::string("unknown command \"") + argv[1] + "\"");
    HostApp::TOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (IsHelp(argv[i]))
            return Help();
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                Usage(arg + " needs " + what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--project")
            options.ProjectDir = next("a folder");
        else if (arg == "--modules")
            options.ModulesDir = next("a folder");
        else if (arg == "--headless")
            options.Headless = true;
        else if (arg == "--for") {
            const std::string text = next("a number of seconds");
            char* end = nullptr;
            const long seconds = std::strtol(text.c_str(), &end, 10);
            if (end == text.c_str() || *end || seconds <= 0 || seconds > 24 * 3600 * 365) {
                std::fprintf(stderr, "kovhost: --for needs a positive number of seconds, not \"%s\"\n", text.c_str());
                return 2;
            }
            options.ForSeconds = static_cast<int>(seconds);
        } else
            return Usage("unknown option \"" + arg + "\"");
    }
    // SIGINT and SIGTERM from here on end the run as "quit" does; before the event loop
    // they end the display check and the project's load at once.
    if (pipe2(gSignalPipe, O_CLOEXEC) != 0)
        return 1;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!options.Headless && HasDisplay()) {
        if (const std::string display = XDisplayToUse(); !display.empty()) {
            const TDisplayCheck check = CheckXDisplay(display.c_str());
            if (check == TDisplayCheck::Stopped) {
                std::fprintf(stderr, "kovhost: stopped while checking the X display\n");
                return 0;
            }
            if (check == TDisplayCheck::Unreachable) {
                std::fprintf(stderr,
                             "kovhost: cannot connect to the X display \"%s\" (DISPLAY): unset DISPLAY, or run with "
                             "--headless\n",
                             display.c_str());
                return 1;
            }
        }
    }
    if (options.ProjectDir.empty()) {
        options.ProjectDir = DefaultProject();
        if (options.ProjectDir.empty()) {
            std::fprintf(stderr,
                         "kovhost: no --project given and no demo project beside the program; "
                         "name one with --project DIR\n");
            return 2;
        }
        std::fprintf(stderr, "kovhost: no --project given: running the demo project %s\n", options.ProjectDir.c_str());
    }
    // One host per project folder: a second one would record its own run into the first
    // one's archive. Taken before anything of the project is opened or written.
    ProjectLock::TProjectLock projectLock;
    switch (projectLock.Take(options.ProjectDir)) {
    case ProjectLock::TOutcome::Locked:
        break;
    case ProjectLock::TOutcome::InUse:
        std::fprintf(stderr, "kovhost: the project folder %s is in use by another host (%s); stop that host first\n",
                     options.ProjectDir.c_str(),
                     projectLock.Holder() > 0 ? ("process " + std::to_string(projectLock.Holder())).c_str()
                                              : "its process id is unknown");
        return 1;
    case ProjectLock::TOutcome::Refused:
        std::fprintf(stderr, "kovhost: cannot lock the project folder %s: %s\n", options.ProjectDir.c_str(),
                     projectLock.Reason().c_str());
        return 1;
    case ProjectLock::TOutcome::Unlocked:
        if (!projectLock.Reason().empty())
            std::fprintf(stderr,
                         "kovhost: cannot lock the project folder %s (%s): a second host on it is not refused\n",
                         options.ProjectDir.c_str(), projectLock.Reason().c_str());
        break;
    }
    if (!HasDisplay()) {
        options.Headless = true;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    if (options.Headless)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    struct sigaction fileTooLarge {};
    fileTooLarge.sa_handler = OnFileTooLarge;
    sigemptyset(&fileTooLarge.sa_mask);
    sigaction(SIGXFSZ, &fileTooLarge, nullptr);

    QtSetup::Prepare();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);

    std::signal(SIGPIPE, SIG_IGN);
    QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [] {
        char byte;
        [[maybe_unused]] ssize_t n = read(gSignalPipe[0], &byte, 1);
        QApplication::quit();
    });

    options.Stop = &gStop;
    HostApp::THost host(options);
    std::string error;
    if (!host.Start(&error)) {
        // Asked to stop while it loaded: it ends as a run asked to stop does.
        if (gStop.load()) {
            std::fprintf(stderr, "kovhost: stopped while loading the project\n");
            return 0;
        }
        std::fprintf(stderr, "kovhost: %s\n", error.c_str());
        return 1;
    }
    host.OnQuit = [] { QApplication::quit(); };

    std::unique_ptr<MainWindow::TMainWindow> window;
    if (!options.Headless) {
        window = std::make_unique<MainWindow::TMainWindow>(host);
        window->show();
    }

    // Standard input is read on its own thread, through a bounded line buffer; each line
    // is handled in the GUI thread. Its end ends the run as "quit" does, unless --for set
    // the length of the run (a timed run may have no input at all).
    std::unique_ptr<HostApp::TInputThread> input;
    if (options.Headless) {
        const bool quitAtEnd = options.ForSeconds == 0;
        input = std::make_unique<HostApp::TInputThread>(
            STDIN_FILENO,
            [&host](const std::string& line) {
                QMetaObject::invokeMethod(
                    qApp, [&host, line] { host.HandleLine(line); }, Qt::QueuedConnection);
            },
            [&host](const std::string& begins) {
                QMetaObject::invokeMethod(
                    qApp, [&host, begins] { host.RefuseLongLine(begins); }, Qt::QueuedConnection);
            },
            [&host, quitAtEnd] {
                if (quitAtEnd)
                    QMetaObject::invokeMethod(
                        qApp, [&host] { host.HandleLine("quit"); }, Qt::QueuedConnection);
            });
    }
    if (options.ForSeconds > 0)
        QTimer::singleShot(options.ForSeconds * 1000, [] { QApplication::quit(); });

    const int rc = app.exec();
    // No more lines: the reader is woken out of its wait and joined.
    input.reset();
    window.reset();
    host.Stop();
    // A driver's device server ends on its own once its module stopped; the run is over
    // when it has, so that its shared block is free for the next run.
    // No program the host started outlives it: one still running then is asked to end,
    // and ended when it does not.
    if (!WaitForChildren(kChildWaitMs)) {
        for (pid_t child : RunningChildren()) {
            std::fprintf(stderr,
                         "kovhost: child process %d still runs %d ms after the modules stopped: terminating it\n",
                         static_cast<int>(child), kChildWaitMs);
            ::kill(child, SIGTERM);
        }
        if (!WaitForChildren(kChildTermWaitMs)) {
            for (pid_t child : RunningChildren()) {
                std::fprintf(stderr, "kovhost: child process %d ignored SIGTERM: killing it\n",
                             static_cast<int>(child));
                ::kill(child, SIGKILL);
            }
            WaitForChildren(kChildTermWaitMs);
        }
    }
    // Posted messages from other processes reach the event loop: none past this point.
    HandleRegistry::StopListener();
    std::fflush(stdout);
    return rc;
}
