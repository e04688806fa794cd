#pragma once
// The running host: the project, its modules, the host window that takes value blocks
// and action commands, the journal as the host saw it, the simulated signals and, when
// headless, the line protocol.
//
// Line protocol (headless), one command a line on standard input:
//   set TAG VALUE             sets a live value as the core would
//   write INSTANCE TAG VALUE  DLMWriteDataDrv on that driver instance with one entry;
//                             answers "handed INSTANCE TAG HELD" once the driver took it
//                             (taken is not written: a driver only queues a write), HELD
//                             being the value as the target will hold it (the register's
//                             form of it for the link driver: 26 for 25.5 in a 16-bit
//                             register with divider 1; for the device driver what the
//                             device holds after the first action of the tag's command:
//                             34 for 33.5 in one register); followed by "warning write: WHAT"
//                             while the driver's link-state tag reports its link lost;
//                             a refusal names the driver's code and its text for it
//   get TAG                   answers "tag TAG VALUE"; "tag TAG VALUE stale: REASON" when
//                             the value is not current (see SourceOf), and "tag TAG
//                             waiting: REASON", without a value, while the tag waits for
//                             its driver's first value; REASON as the window gives it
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
//                             order, then "end TAG COUNT"; FROM after TO is an error
//   quit                      stops the modules in order and exits (so does the end of
//                             standard input)
// set and write take any finite number: they are also how tests feed modules values that
// an operator could not enter (the window's write box checks the tag's range).
// and on standard output:
//   value INSTANCE TAG VALUE  one line per entry of every value block the host takes
//   journal SOURCE CODE TEXT  one line per new journal row (the first of its items; the
//                             host's own under KOVHOST: the modules started and stopped, a
//                             driver's link lost and back as its link-state tag reports it,
//                             a write a driver gave up)
//   repeated SOURCE CODE COUNT TEXT
//                             a journal row took repeats (same source, code and text):
//                             COUNT items so far, the first included; at most one line a
//                             second per row, the last at the end (HostJournal.h)
//   service INSTANCE N NAME   at start, each service of an extension library
//   command N TEXT            an action command (2023) from a scheme: the command number
//                             and its first text (scheme name, program path, ...)
//   ran INSTANCE N CODE       the result code of a run line
//   error COMMAND: WHAT       a command that could not be carried out (COMMAND is the
//                             line's first word; "start" for faults while starting)
//   clock TIME                the local clock was set (only with KOV_FAKE_CLOCK), as
//                             yyyy-mm-dd hh:nn:ss.zzz
// Numbers are written and read with "." as the decimal point ("," is accepted on input).
// A line longer than kMaxLineBytes is refused whole; only its first word is named.
//
// Environment, for tests: KOV_FAKE_CLOCK=SECONDS (e.g. "+11", "-3", "0") gives the host a
// local clock of its own that runs that many seconds ahead of the machine's; setting the
// local clock (the link driver's clock synchronisation) then moves this fake clock and
// prints "clock TIME" instead of touching the machine's clock.
//
// Threads: everything but Out, the journal sink and JournalSince runs in the GUI thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreRecords.h"
#include "host/HostJournal.h"
#include "host/ModuleHost.h"
#include "platform/format/DateTime.h"
#include "platform/win/Window.h"

class QTimer;

namespace HostApp {

// The message number of value blocks that the host gives the modules in their init record.
constexpr Win::UINT kValueMessage = Win::WM_USER + 1000;
// The longest protocol line taken (a run line carries a parameter text of up to 4096
// bytes, with room for its "\n" escapes).
constexpr size_t kMaxLineBytes = 16384;
// Journal rows the host keeps for its window.
constexpr size_t kJournalDepth = HostJournal::kDepth;

struct TOptions {
    std::string ProjectDir;
    std::string ModulesDir;
    bool Headless = false;
    int ForSeconds = 0;  // 0: until quit or a signal
    // Set when the host is asked to stop: the project's load ends at its next line.
    const std::atomic<bool>* Stop = nullptr;
};

// One journal row as the host keeps it (repeats folded, HostJournal.h); When is the first
// item's own time stamp, or the time it arrived when the module gave none.
using TJournalItem = HostJournal::TItem;

// What came of a write the host accepted.
struct TWriteOutcome {
    std::string Instance;  // the driver the value was handed to; empty: written into the core
    float Held = 0;        // the value as its target will hold it
    std::string Warning;   // for the operator (UTF-8): why the driver may not deliver it
};

// Where a tag's value comes from and whether it can be trusted now.
struct TValueSource {
    std::string Instance;  // the driver that serves the tag; empty: the core itself
    bool Stale = false;
    // No value from its driver yet in this run: the value is the tags file's placeholder,
    // not to be shown as a value. A waiting tag is stale too.
    bool Waiting = false;
    std::string Reason;  // why it is stale (UTF-8, for the operator)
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
    // A line that was longer than kMaxLineBytes; begins holds its first bytes.
    void RefuseLongLine(const std::string& begins);

    // EXTRunService of a service of an extension library, as the run line does; the
    // result line (or the error) goes out through Out. Answers the library's code, or
    // kNoService when it could not be called.
    static constexpr int32_t kNoService = -1000;
    int32_t RunService(const std::string& instance, int32_t index, const std::string& params);

    // Writes a tag's value from text as an operator would: through the driver that serves
    // the tag (DLMWriteDataDrv), else into the core's live value, after the number and the
    // tag's range (min..max, when max > min) were checked. False with a message for the
    // operator (in Russian, as the window speaks) when refused; else outcome (when given)
    // says where the value went.
    bool WriteTag(const std::string& tagName, const std::string& text, std::string* message,
                  TWriteOutcome* outcome = nullptr);
    // The write line: DLMWriteDataDrv on an explicit driver, with the protocol's messages.
    bool WriteToDriver(const std::string& instance, const std::string& tagName, const std::string& text,
                       std::string* message, TWriteOutcome* outcome = nullptr);
    // The set line: the core's live value.
    bool SetTag(const std::string& tagName, const std::string& text, std::string* message);

    // Where the value of the tag at index (in the tags file) comes from, and whether it is
    // stale: its driver is not running, it waits for its driver's first value, or the
    // driver's link-state tag reports the link lost and the value was not updated since
    // (both reasons, when both hold).
    TValueSource SourceOf(size_t tagIndex) const;

    // Whether the driver's link-state tag (the project's [Links]) reports its link lost;
    // since: when the loss was reported ("hh:nn:ss", empty when unknown).
    bool LinkLost(const std::string& instance, std::string* since = nullptr) const;

    // Journal rows new or repeated after seq (0: all kept), oldest first; any thread.
    std::vector<TJournalItem> JournalSince(uint64_t seq) const;
    const HostJournal::TJournal& JournalRows() const { return FJournal; }
    // Adds an item of the host's own to the journal.
    static void Journal(int32_t code, const std::string& text);

    // Where protocol lines go (standard output by default); called on any thread.
    void SetOutput(std::function<void(const std::string&)> out);

    Win::HWND Window() const { return FWindow; }
    ModuleHost::TModuleHost& Modules() { return FModules; }
    const ModuleHost::TModuleHost& Modules() const { return FModules; }
    const TOptions& Options() const { return FOptions; }
    bool QuitRequested() const { return FQuitRequested; }
    // Called when a "quit" line arrives.
    std::function<void()> OnQuit;

private:
    Win::LRESULT HandleMessage(Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam);
    void Out(const std::string& line);
    void TakeJournal(const std::string& source, int32_t code, const std::string& text, int32_t time, int32_t date);
    // A change of a link-state tag of [Links], as the core's notice gives it.
    void NoteLinkState(const CoreRecords::TTagValueEntry& entry);
    // Who reads the message of a refused write: the line protocol (English, its lines stay
    // as they are) or the operator at the window (Russian, the tag's range checked).
    enum class TAsker { Protocol, Operator };
    // The number in text (within the tag's range for the operator); else false and a message.
    bool CheckValue(const std::string& tagName, const std::string& text, TAsker asker, float* value, int32_t* tagId,
                    std::string* message) const;
    bool WriteThroughDriver(const std::string& instance, const std::string& tagName, const std::string& text,
                            TAsker asker, std::string* message, TWriteOutcome* outcome);
    bool SetCoreValue(const std::string& tagName, const std::string& text, TAsker asker, std::string* message);

    TOptions FOptions;
    ModuleHost::TModuleHost FModules;
    Win::HWND FWindow = 0;
    std::unique_ptr<QTimer> FSignalTimer;
    uint64_t FLastStep = 0;
    bool FStarted = false;
    bool FQuitRequested = false;
    bool FFakeClock = false;
    std::function<void(const std::string&)> FOutput;
    // The driver of each tag (by its index in the tags file); nullptr: the core's own.
    std::vector<const ModuleHost::TModuleInstance*> FTagDrivers;
    // Per link of [Links]: whether the host journalled its loss last. Not followed once
    // the modules stop: what they write on their way out is no report of the link.
    std::vector<uint8_t> FLinkLost;
    bool FStopping = false;

    // Last: its end prints the repeats still owed, through FOutput.
    HostJournal::TJournal FJournal;
};

// Splits standard input into protocol lines with a bounded buffer: a line longer than
// kMaxLineBytes is refused whole, whatever its length, and only its first bytes are kept.
class TLineReader {
public:
    std::function<void(const std::string&)> OnLine;
    std::function<void(const std::string& begins)> OnLongLine;

    // Bytes as they arrive; calls OnLine / OnLongLine for each line they end.
    void Feed(const char* data, size_t size);
    // End of input: a last line without its line break counts as a line.
    void Finish();

private:
    std::string FLine;
    bool FTooLong = false;
};

// Reads a file descriptor (standard input) on a thread of its own: each line, split by a
// TLineReader, goes to OnLine or OnLongLine on that thread, and the end of the input to
// OnEnd, once. The object owns the thread: Stop (and the destructor) wakes it out of its
// wait and joins it; a stopped reader reports no end.
class TInputThread {
public:
    TInputThread(int fd, std::function<void(const std::string&)> onLine,
                 std::function<void(const std::string& begins)> onLongLine, std::function<void()> onEnd);
    ~TInputThread();
    TInputThread(const TInputThread&) = delete;
    TInputThread& operator=(const TInputThread&) = delete;

    void Stop();

private:
    void Run(std::stop_token stop);

    int FFd;
    int FWake = -1;  // an eventfd that Stop signals
    TLineReader FReader;
    std::function<void()> FOnEnd;
    std::jthread FThread;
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
