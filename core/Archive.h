#pragma once
// The core's archive: every value change of an archived tag with its time stamp, kept in
// an SQLite file of the project folder (WAL mode). The stored-values calls, the product
// API's archive requests and the host's history command read it.
//
// Times are keys: milliseconds since the start of day 1 (1 January of year 1), local
// time, so a key orders like the stamps it came from.
//
// Threads: Record runs on the core's value path and only appends to a bounded queue
// under a short lock; it never waits for the file. One writer thread per archive takes
// the whole queue and commits it as one transaction, at least every kBatchMs, so a
// killed process loses at most the batch under way. A full queue drops the row and
// counts it; the writer journals the count once a second. Reads use a connection of
// their own, from any thread, and see what the writer committed; Request first waits
// (a few seconds at most) for the rows queued before it.
//
// A commit that fails for a while (a full disk, a file-size limit, a lock another program
// holds longer than the busy time-out) is journalled once; the writer keeps the rows it
// took, retries with a growing wait (250 ms doubled, up to 4 s) and
// journals when it writes again. Meanwhile the queue fills and then drops, counted in the
// journal, and reads answer what the file holds without waiting. Rows still not written
// when the archive closes are counted as dropped. Opening the file for writing gets the
// same retry: a lock or a full disk at the start only delays the file, the values queue
// meanwhile and the journal says so once.
//
// Damage: an existing file is checked read-only before anything writes to it, its layout
// (exactly the archive's tables and index, nothing else: no triggers, views or other
// objects) and its pages (SQLite's quick_check, bounded), whether it holds tables yet or
// not. Damage is what SQLite itself reports (a file damaged or not a database at all, such
// as random bytes), found then or later by a write, the purge or a read: it is journalled,
// the file is set aside beside itself byte for byte as "<name>.damaged-YYYYMMDD-HHMMSS"
// (its write-ahead log with it) and recording goes on in a new file, which starts with each
// tag's last value recorded in this run; a file that cannot be moved aside stops
// recording. What the check says of a row's contents (a text where a number belongs) is no
// damage: reads and the purge take such rows. Connections never run triggers or views a
// file may carry. A lock another program holds on the file, or a disk or file-size limit
// that keeps the check from making the file's companions, is no damage: the check is tried
// again as the opening for writing is (journalled once), and reads answer once it passed.
//
// Replaced: at each commit and before each read the archive makes sure that its path
// still names the file it opened. Another file put in its place, or the file removed,
// while it records is journalled once; nothing is written into whatever stands there.
// What the open connection holds (every value recorded so far) is copied into a new file
// that takes the path, and the file found there is set aside as it was, as
// "<name>.foreign-YYYYMMDD-HHMMSS" with the companions it brought. Until the copy is in
// place reads answer from the file that was open.
//
// Read-only: a file that exists but cannot be written (the file or its folder is
// read-only) is opened only for reading; the journal says once that recording is off.
// Reading only (that, or a look) opens nothing beside the file for writing and makes
// nothing there: the log and its index are only read (the index built in memory when no
// other connection keeps it), and a file whose rollback journal holds a transaction left
// unfinished cannot be read until a host that records into it rolls that back.
//
// Companions: the log, its index and the rollback journal beside the file must each be a
// regular file of one link and the archive's own, as the file itself (ArchiveFile); any
// other is refused, journalled, and nothing is written through it. A rollback journal
// left by a writer that was killed is rolled back before the check; one that no writer of
// SQLite made is set aside as it was and journalled.
//
// At exit the current archive ends (its writer joined) before the process's static
// objects are destroyed.
//
// Errors: a file that cannot be created or opened, or is a database but not an archive of
// this system (another program's, another layout) is journalled (source ARCHIVE) naming
// the file; the archive then records and answers nothing, and the file is left as it is.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/ArchiveFile.h"
#include "core/CoreRecords.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Project {
struct TProjectData;
}

namespace Archive {

// Rows the queue holds before it drops.
constexpr size_t kQueueCapacity = 1 << 18;
// Longest time a recorded row waits in the queue.
constexpr int kBatchMs = 1000;

// Keys and the two time forms of the boundary.
int64_t KeyOf(int32_t time, int32_t date);
CoreRecords::TTimeStamp StampOf(int64_t key);
double DateTimeOf(int64_t key);          // days since 30 December 1899
int64_t KeyOfDateTime(double dateTime);  // rounded to the nearest millisecond

struct TTagName {
    int32_t Id;  // the tag's external id
    std::string Name;
};

struct TSettings {
    std::string File;            // absolute path
    int RetentionDays = 30;      // older rows are purged daily; 0 keeps all
    std::vector<TTagName> Tags;  // the archived tags, noted in the file
    size_t QueueCapacity = kQueueCapacity;
    int BatchMs = kBatchMs;
    // Only read: the file is never made, written, purged or locked for writing, and
    // Record drops every value (a look at a project that must leave it as it was).
    bool ReadOnly = false;
    // Set (from a signal handler, say): the opening's check of the file ends at once and
    // Open answers nullptr.
    const std::atomic<bool>* Stop = nullptr;
};

struct TSample {
    int32_t Tag;
    float Value;
    int64_t Key;
};

using TStep = ArchiveFile::TStep;

class TArchive {
public:
    // Opens or creates the file (and its folder). nullptr with a message naming the file
    // when it cannot be used (nothing is journalled then). A file that is damaged, is
    // read-only or cannot be written yet is journalled here and the archive answered.
    static std::shared_ptr<TArchive> Open(const TSettings& settings, std::string* error);
    ~TArchive();  // as Close
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    // Queues one value; never blocks on the file. Ignored once closed or failed.
    void Record(int32_t tag, int64_t key, float value);

    // Waits until the rows queued before the call are committed (and a due purge is
    // done); false when the archive failed, the file cannot be written for now or timeoutMs
    // ran out.
    bool Flush(int timeoutMs = 5000);
    // Commits what is queued, stops the writer and closes the file. Idempotent.
    void Close();

    // The values of the tags in [from, to], both included, in time order; values of equal
    // time in the order they were recorded, tags in the order given. Each distinct tag is
    // read once. visit answers false to stop. False when the archive cannot be read (a
    // read that meets damage fails; the next one reads the file that replaced it), also
    // while the file at the path cannot be read yet (a lock, a disk or file-size limit at
    // the start). No file yet (its opening waits): nothing, and true.
    bool Request(std::span<const int32_t> tags, int64_t from, int64_t to,
                 const std::function<bool(const TSample&)>& visit);
    // A tag's values from depthMs before its newest one up to it, oldest first, at most
    // maxCount (the newest).
    bool Recent(int32_t tag, int64_t depthMs, size_t maxCount, std::vector<TSample>& out);
    // Recent for each of the tags, read in one snapshot with one prepared statement (a
    // project's start asks for every archived tag); visit gets the tag's position in
    // tags and its values, and is called for tags with values only.
    bool RecentOfEach(std::span<const int32_t> tags, int64_t depthMs, size_t maxCount,
                      const std::function<void(size_t, const std::vector<TSample>&)>& visit);

    // Holds the writer (it takes no rows while held), for tests of a full queue.
    void HoldWriter(bool hold);

    bool Failed() const { return FFailed.load(std::memory_order_acquire); }
    // The file cannot be written for now (commits, or its opening, fail and are tried again).
    bool Stalled() const { return FStalled.load(std::memory_order_acquire); }
    // Recording is off: a look (TSettings::ReadOnly) or a file that cannot be written.
    bool ReadOnly() const { return FReadOnly; }
    const std::string& File() const { return FSettings.File; }
    uint64_t Written() const { return FWritten.load(); }
    uint64_t Dropped() const { return FDroppedTotal.load(); }

private:
    explicit TArchive(TSettings settings);
    bool OpenFile(std::string* error);
    // later: set when the file cannot be read yet (another program's lock, no room for its
    // index), which is no damage.
    bool OpenReadOnly(std::string* error, bool* later = nullptr);
    // OpenReadOnly, or, for a file that cannot be read yet, a journalled wait: reads answer
    // nothing and each one tries the file again.
    bool OpenForReading(std::string* error);
    // Checks the file at the path unless it passed the check, then PrepareWriter. The
    // writer's (Open makes the first attempt).
    TStep OpenWriter(std::string* why);
    // Makes the checked file ready for writing: the write connection in WAL mode, the
    // archive's objects, the tags noted, and in a new file the values carried over.
    TStep PrepareWriter(std::string* why);
    void CloseWriter();
    // Moves a damaged file aside and journals it; the next PrepareWriter starts a new one.
    bool SetAside(const std::string& why, std::string* error);
    // Whether the path no longer names the file the archive keeps there (FFileId).
    bool PathMoved() const;
    // Whether a file with contents that cannot be read yet stands at the path (not one
    // that the check found holding nothing).
    bool FileWaits() const;
    // The writer's answer to PathMoved: what its connection holds goes into a new file at
    // the path, whatever stood there is set aside, and the writer opens the new file next.
    TStep TakeBackPath(std::string* why);
    ArchiveFile::TIdentity FileId() const;
    void SetFileId(const ArchiveFile::TIdentity& id);
    // The readers' connection in *db, opened when first needed and again after a file was
    // set aside or replaced; nullptr while there is no file to read. False when it cannot
    // be opened. Under FReadLock.
    bool Reader(sqlite3** db);
    void CloseReader();
    // A read met damage: the writer sets the file aside (read-only: only this read fails).
    void ReportDamage(const std::string& why);
    // A read found the path naming another file: the writer is woken to take it back.
    void NoticeMoved();
    void WriterLoop(std::stop_token stop);
    // Prepares the file when it is not ready, then commits the batch.
    TStep Write(const std::vector<TSample>& batch, std::string* why);
    // SQLite's result code; *why its message.
    int CommitBatch(const std::vector<TSample>& batch, std::string* why);
    int PurgeOld(std::stop_token stop, std::string* why);
    // Damaged, or Done (a purge that fails otherwise is journalled and tried again later).
    TStep PurgeDue(std::stop_token stop, std::string* why);
    void Fail(const std::string& what);
    void Stall(const std::string& why);
    void Resume();
    void JournalDrops(bool force);

    TSettings FSettings;
    bool FReadOnly = false;       // set by Open, before anyone else sees the archive
    sqlite3* FWriteDb = nullptr;  // the writer thread's (Open's before it starts)
    sqlite3_stmt* FInsert = nullptr;
    sqlite3* FReadDb = nullptr;      // readers', under FReadLock
    bool FReadPending = false;       // a file only read waits to be readable, under FReadLock
    uint64_t FReadGeneration = 0;    // the file FReadDb reads, under FReadLock
    std::recursive_mutex FReadLock;  // a request's callback may ask again
    // Counts the files set aside; the file at the path holds the archive's objects.
    std::atomic<uint64_t> FGeneration{0};
    std::atomic<bool> FReadable{false};
    // The file at the path passed the check holding nothing yet (or there was none).
    std::atomic<bool> FHoldsNothing{false};

    std::mutex FQueueLock;
    std::condition_variable_any FWake;  // the writer waits on it
    std::condition_variable FDone;      // flushers wait on it
    std::vector<TSample> FQueue;        // capacity reserved once
    uint64_t FDropped = 0;              // since the last journal line
    uint64_t FFlushWanted = 0;
    uint64_t FFlushDone = 0;
    bool FHold = false;
    bool FClosed = false;
    bool FDamageReported = false;  // by a reader, with its text
    std::string FDamageWhy;
    bool FMovedReported = false;  // by a reader

    std::atomic<bool> FFailed{false};
    std::atomic<bool> FStalled{false};  // the file cannot be written for now; set under FQueueLock
    std::atomic<uint64_t> FWritten{0};
    std::atomic<uint64_t> FDroppedTotal{0};
    int64_t FLastDropJournal = 0;  // monotonic ms
    int64_t FNextPurge = 0;        // monotonic ms
    bool FPurgeFailing = false;    // the writer's, as the ones below
    bool FDropsWhileStalled = false;
    // The file at the path passed the check: FFileId names it. The writer's, as the two
    // companions its connection made beside the path (the log and its index).
    bool FChecked = false;
    ArchiveFile::TIdentity FOurLog, FOurIndex;
    // The file the archive keeps at its path (checked or opened): nothing opens the path
    // while it names another one.
    mutable std::mutex FIdLock;
    ArchiveFile::TIdentity FFileId;
    // Each tag's newest committed value, carried into a new file; a new file still owes them.
    std::unordered_map<int32_t, TSample> FLastOfTag;
    bool FCarryOver = false;
    std::jthread FWriter;
};

// The current project's archive; nullptr when it is off or failed to open.
std::shared_ptr<TArchive> Current();
// Closes the current archive and opens the one of a freshly loaded project as its
// settings say (nullptr: only closes). A failure is journalled; the project runs on.
// readOnly: the file is only read (TSettings::ReadOnly); a missing file is no failure.
// stop: TSettings::Stop; a stopped opening is not journalled.
void Attach(const Project::TProjectData* project, bool readOnly = false, const std::atomic<bool>* stop = nullptr);

}  // namespace Archive
