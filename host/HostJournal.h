#pragma once
// The journal as the host keeps it for its window and its headless lines: an item that
// repeats (same source, code and text) folds into the row it already has, which counts
// it, takes its time as the time of the last and moves to the newest place. So a module
// that reports the same thing every second holds one row, however long it goes on.
//
// At most kDepth rows are kept. When a new row finds the journal full, the row that goes
// is taken from the source that holds the most rows: its oldest row that is no failure
// (code 0 or above), or its oldest row when all of them are failures. A source flooding
// the journal with items of differing texts so pushes out its own rows, never another
// source's; and within a source, failures outlive the rest.
//
// Headless lines (through the printer, when one is set): a new row prints
// "journal SOURCE CODE TEXT" at once. Repeats of a row print no line of their own; a line
// "repeated SOURCE CODE COUNT TEXT" (COUNT: all the row's items so far, the first
// included) follows within kRepeatLineMs of the first repeat not yet printed, and at the
// end (the journal's destruction) for the repeats still owed. A reader of lines so sees
// each new item at once and each row's count at most once per kRepeatLineMs.
//
// Threads: Add from any thread (the core's journal sink runs on the adding thread); the
// rest from any thread as well. The journal must be made on a thread with a Qt event loop
// (the GUI thread): the repeat lines are timed there. The printer is called outside the
// journal's lock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/format/DateTime.h"

class QObject;

namespace HostJournal {

// Rows the journal keeps.
constexpr size_t kDepth = 10000;
// The longest a repeat waits for its headless line.
constexpr int kRepeatLineMs = 1000;

struct TItem {
    uint64_t Id = 0;               // the sequence number of the row's first item; the row keeps it
    uint64_t Seq = 0;              // the sequence number of the row's last item (1, 2, ... over all items)
    DateTime::TDateTime When = 0;  // the first item's time
    DateTime::TDateTime Last = 0;  // the last item's time
    std::string Source;
    int32_t Code = 0;
    std::string Text;
    uint64_t Count = 1;  // items folded into the row, the first included
};

// What changed after a sequence number: the rows that are new or took a repeat since (in
// the order of their last items) and the ids of rows removed since. Whole: what was
// removed since is no longer known; the reader starts again from 0.
struct TChanges {
    std::vector<TItem> Items;
    std::vector<uint64_t> Removed;
    bool Whole = false;
};

class TJournal {
public:
    explicit TJournal(size_t depth = kDepth);
    ~TJournal();  // prints the repeats still owed
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Where headless lines go; none by default.
    void SetPrinter(std::function<void(const std::string&)> printer);

    // Takes one item; answers its row as it now stands (Count 1: a new row).
    TItem Add(const std::string& source, int32_t code, const std::string& text, DateTime::TDateTime when);

    // Rows changed after seq (0: every row), oldest first.
    TChanges Since(uint64_t seq) const;
    size_t Size() const;

    // Prints the repeat lines owed now (the timer's work; also for the end).
    void PrintRepeats();

private:
    struct TSourceRows {
        std::set<uint64_t> Others;    // rows by their Seq
        std::set<uint64_t> Failures;  // rows with a negative code
        size_t Size() const { return Others.size() + Failures.size(); }
    };
    static std::string KeyOf(const std::string& source, int32_t code, const std::string& text);
    void IndexRow(const TItem& row);
    void UnindexRow(const TItem& row);
    // Removes one row as the header says; under the lock.
    void Evict(uint64_t seq);

    size_t FDepth;
    mutable std::mutex FLock;
    uint64_t FSeq = 0;
    std::map<uint64_t, TItem> FRows;                  // by Seq
    std::unordered_map<std::string, uint64_t> FKeys;  // the row's key -> its Seq
    std::map<std::string, TSourceRows> FSources;
    // Rows removed: (the Seq of the item that removed it, its Id), the last few thousand.
    std::deque<std::pair<uint64_t, uint64_t>> FRemoved;
    uint64_t FRemovedForgotten = 0;  // the highest Seq of a removal no longer in FRemoved
    // Rows whose repeats are owed a line, by key.
    std::set<std::string> FOwed;
    bool FTimerAsked = false;
    std::function<void(const std::string&)> FPrinter;
    std::unique_ptr<QObject> FTimerHome;  // lives on the thread that made the journal
};

}  // namespace HostJournal
