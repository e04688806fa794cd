// kovhost: the stand-in host program. Loads a project, its modules, and runs them until
// "quit", SIGINT, SIGTERM or the end of --for.
//
//   kovhost run [--project DIR] [--modules DIR] [--headless] [--for SECONDS]
//
// Without --project it runs the demo project beside the program (or in the source tree).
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
#include <unistd.h>

#include "host/HostApp.h"
#include "host/MainWindow.h"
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
    std::fprintf(stderr, "usage: kovhost run [--project DIR] [--modules DIR] [--headless] [--for SECONDS]\n");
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

}  // namespace

int main(int argc, char** argv)
{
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
