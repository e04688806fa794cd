#pragma once
// The running host: the project, its modules, the host window that takes value blocks
// and action commands, the simulated signals and, when headless, the line protocol.
//
// Line protocol (headless), one command a line on standard input:
//   set TAG VALUE             sets a live value as the core would
//   write INSTANCE TAG VALUE  DLMWriteDataDrv on that driver instance with one entry
//   get TAG                   answers "tag TAG VALUE"
//   run INSTANCE N PARAMS     EXTRunService of service N of that extension library; PARAMS
//                             (the rest of the line, may be empty) is the parameter text,
//                             "\n" standing for a line break, e.g.
//                               run Skarnel 1 [common]\nFile Name=/tmp/s.bmp\nGetFileNameDlg=0
//                             Without a display the services show no window: the scheme
//                             window (service 0) answers cancelled (-5).
//   history TAG FROM TO       the archived values of a tag from FROM to TO, both included;
//                             each a local time yyyy-mm-ddThh:nn:ss (TO takes in the whole
//                             second it names) or -N, N seconds before now; answers
//                             "point TAG yyyy-mm-ddThh:nn:ss.zzz VALUE" per value in time
//                             order, then "end TAG COUNT"
//   quit                      stops the modules in order and exits
// and on standard output:
//   value INSTANCE TAG VALUE  one line per entry of every value block the host takes
//   journal SOURCE CODE TEXT  one line per journal item
//   service INSTANCE N NAME   at start, each service of an extension library
//   command N TEXT            an action command (2023) from a scheme: the command number
//                             and its first text (scheme name, program path, ...)
//   ran INSTANCE N CODE       the result code of a run line
//   error TEXT                a command that could not be carried out
//   clock TIME                the local clock was set (only with KOV_FAKE_CLOCK), as
//                             yyyy-mm-dd hh:nn:ss.zzz
// Numbers are written and read with "." as the decimal point ("," is accepted on input).
//
// Environment, for tests: KOV_FAKE_CLOCK=SECONDS (e.g. "+11", "-3", "0") gives the host a
// local clock of its own that runs that many seconds ahead of the machine's; setting the
// local clock (the link driver's clock synchronisation) then moves this fake clock and
// prints "clock TIME" instead of touching the machine's clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ModuleHost.h"
#include "platform/win/Window.h"

class QTimer;

namespace HostApp {

// The message number of value blocks that the host gives the modules in their init record.
constexpr Win::UINT kValueMessage = Win::WM_USER + 1000;

struct TOptions {
    std::string ProjectDir;
    std::string ModulesDir;
    bool Headless = false;
    int ForSeconds = 0;  // 0: until quit or a signal
};

class THost {
public:
    explicit THost(TOptions options);
    ~THost();

    // Loads the project and the modules, creates the host window and starts the
    // modules. False with a message that names what is wrong; nothing stays started.
    bool Start(std::string* error);
    // Stops the modules in reverse order and closes the host window. Idempotent.
    void Stop();

    // One line of the protocol; answers through Out.
    void HandleLine(const std::string& line);

    // EXTRunService of a service of an extension library, as the run line does; the
    // result line (or the error) goes out through Out. Answers the library's code, or
    // kNoService when it could not be called.
    static constexpr int32_t kNoService = -1000;
    int32_t RunService(const std::string& instance, int32_t index, const std::string& params);

    // Where protocol lines go (standard output by default); called on any thread.
    void SetOutput(std::function<void(const std::string&)> out);

    Win::HWND Window() const { return FWindow; }
    const ModuleHost::TModuleHost& Modules() const { return FModules; }
    bool QuitRequested() const { return FQuitRequested; }
    // Called when a "quit" line arrives.
    std::function<void()> OnQuit;
    // The journal so far (what came before OnJournal was set among it), as journal lines.
    std::vector<std::string> JournalLines() const;
    // Called for every journal item (GUI shows them); any thread.
    std::function<void(const std::string&)> OnJournal;

private:
    Win::LRESULT HandleMessage(Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam);
    void Out(const std::string& line);

    TOptions FOptions;
    ModuleHost::TModuleHost FModules;
    Win::HWND FWindow = 0;
    std::unique_ptr<QTimer> FSignalTimer;
    uint64_t FLastStep = 0;
    bool FStarted = false;
    bool FQuitRequested = false;
    bool FFakeClock = false;
    std::function<void(const std::string&)> FOutput;
};

// Parses a number written with "." or ",".
bool ParseNumber(const std::string& text, float* value);
// A parameter text of a run line: leading blanks dropped, "\n" made a line break.
std::string ServiceParamsText(const std::string& line);
// A value as the protocol writes it.
std::string NumberText(float value);
// A time of the history line as an archive key (Archive.h): "yyyy-mm-ddThh:nn:ss" local
// time, or "-N" for N seconds before nowKey. endOfSecond: the last millisecond of the
// second named. False for anything else.
bool ParseHistoryTime(const std::string& text, int64_t nowKey, bool endOfSecond, int64_t* key);
// An archive key as "yyyy-mm-ddThh:nn:ss.zzz".
std::string HistoryTimeText(int64_t key);

}  // namespace HostApp
