// kovhost: the stand-in host program. Loads a project, its modules, and runs them until
// "quit", SIGINT, SIGTERM or the end of --for; or draws one scheme of a project into a
// PNG picture.
//
//   kovhost run [--project DIR] [--modules DIR] [--headless] [--for SECONDS]
//   kovhost render [--project DIR] FORM OUT.png [--set TAG=VALUE ...] [--ticks N]
//
// Without --project it uses the demo project beside the program (or in the source tree).
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>
#include <unistd.h>

#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "host/SchemeRender.h"
#include "platform/ipc/Process.h"

namespace {

int gSignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: kovhost run [--project DIR] [--modules DIR] [--headless] [--for SECONDS]\n"
                 "       kovhost render [--project DIR] FORM OUT.png [--set TAG=VALUE ...] [--ticks N]\n");
    return 2;
}

// The demo project: next to the program when installed, else in the source tree.
std::string DefaultProject()
{
    const std::string beside = Process::ProgramFolder() + "demo";
    if (std::filesystem::exists(beside + "/project.ini"))
        return beside;
    return KOV_SOURCE_DIR "/demo";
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

// A whole non-negative number of at most max, or -1.
long Count(const std::string& text, long max)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() || *end || n < 0 || n > max ? -1 : n;
}

// kovhost render: offscreen unless a platform is given.
int Render(int argc, char** argv)
{
    SchemeRender::TOptions options;
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--project" && arg != "--set" && arg != "--ticks") {
            if (arg.rfind("--", 0) == 0)
                return Usage();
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
            options.Values.emplace_back(value.substr(0, eq), number);
        }
    }
    if (positional.size() != 2)
        return Usage();
    options.Form = positional[0];
    options.OutFile = positional[1];
    if (options.ProjectDir.empty())
        options.ProjectDir = DefaultProject();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::string error;
    if (!SchemeRender::Render(options, &error)) {
        std::fprintf(stderr, "kovhost: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
        return Render(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "run") != 0)
        return Usage();
    HostApp::TOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kovhost: %s needs %s\n", arg.c_str(), what);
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
            if (end == text.c_str() || *end || seconds <= 0) {
                std::fprintf(stderr, "kovhost: --for needs a positive number of seconds, not \"%s\"\n", text.c_str());
                return 2;
            }
            options.ForSeconds = static_cast<int>(seconds);
        } else
            return Usage();
    }
    if (options.ProjectDir.empty())
        options.ProjectDir = DefaultProject();
    if (!HasDisplay()) {
        options.Headless = true;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    if (options.Headless)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);

    if (pipe(gSignalPipe) != 0)
        return 1;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [] {
        char byte;
        [[maybe_unused]] ssize_t n = read(gSignalPipe[0], &byte, 1);
        QApplication::quit();
    });

    HostApp::THost host(options);
    std::string error;
    if (!host.Start(&error)) {
        std::fprintf(stderr, "kovhost: %s\n", error.c_str());
        return 1;
    }
    host.OnQuit = [] { QApplication::quit(); };

    std::unique_ptr<MainWindow::TMainWindow> window;
    if (!options.Headless) {
        window = std::make_unique<MainWindow::TMainWindow>(host);
        // What the start journalled (an archive that cannot be opened) shows first.
        for (const std::string& line : host.JournalLines())
            window->AddJournalLine(QString::fromStdString(line));
        host.OnJournal = [w = window.get()](const std::string& line) { w->AddJournalLine(QString::fromStdString(line)); };
        window->show();
    }

    // Standard input is read on its own thread; each line is handled in the GUI thread.
    if (options.Headless) {
        std::thread([&host] {
            std::string line;
            while (std::getline(std::cin, line))
                QMetaObject::invokeMethod(qApp, [&host, line] { host.HandleLine(line); }, Qt::QueuedConnection);
        }).detach();
    }
    if (options.ForSeconds > 0)
        QTimer::singleShot(options.ForSeconds * 1000, [] { QApplication::quit(); });

    const int rc = app.exec();
    host.OnJournal = nullptr;
    host.Stop();
    window.reset();
    std::fflush(stdout);
    // The reader thread may still sit in a blocking read of standard input.
    std::_Exit(rc);
}
