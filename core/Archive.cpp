#include "core/Archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "core/LLApi.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"
#include "platform/time/Clock.h"

namespace Archive {

namespace {

constexpr int64_t kMsPerDay = DateTime::MSecsPerDay;
// Key of 30 December 1899, date-time 0.
constexpr int64_t kDateTimeZero = int64_t(DateTime::DateDelta - 1) * kMsPerDay;
// Marks a file as this system's archive ("KOVA").
constexpr int kApplicationId = 0x4B4F5641;
constexpr int64_t kPurgeEveryMs = 24 * 3600 * 1000LL;
constexpr int kBusyTimeoutMs = 2000;

// Journal codes of the archive's lines.
constexpr int32_t kCodeUnavailable = -1;
constexpr int32_t kCodeFailed = -2;
constexpr int32_t kCodeDropped = -3;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS tags(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS samples(tag INTEGER NOT NULL, t INTEGER NOT NULL, value REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS samples_by_tag ON samples(tag, t);";
const char* const kInsert = "INSERT INTO samples(tag, t, value) VALUES(?1, ?2, ?3)";
const char* const kNoteTag = "INSERT OR REPLACE INTO tags(id, name) VALUES(?1, ?2)";
const char* const kRange = "SELECT t, value FROM samples WHERE tag = ?1 AND t BETWEEN ?2 AND ?3 ORDER BY t, rowid";
const char* const kRecent =
    "SELECT t, value FROM samples WHERE tag = ?1 AND t >= (SELECT max(t) FROM samples WHERE tag = ?1) - ?2 "
    "ORDER BY t DESC, rowid DESC LIMIT ?3";
// The next tag above ?1 that has values: one step of the index, so a walk over these
// visits only the tags with values, however many tags the file names.
const char* const kNextTagWithValues = "SELECT tag FROM samples WHERE tag > ?1 ORDER BY tag LIMIT 1";
const char* const kPurge = "DELETE FROM samples WHERE tag = ?1 AND t < ?2";

void Journal(const std::string& text, int32_t code)
{
    LLApi::Add("ARCHIVE", text, code);
}

// A prepared statement that finalizes itself.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) : FDb(db) { FRc = sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr); }
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    bool Ok() const { return FRc == SQLITE_OK && FStmt; }
    sqlite3_stmt* operator*() const { return FStmt; }
    std::string Error() const { return sqlite3_errmsg(FDb); }

private:
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
    int FRc;
};

bool Exec(sqlite3* db, const char* sql, std::string* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// The one integer or text a statement answers; false when it answers an error.
bool QueryInt(sqlite3* db, const char* sql, int64_t* value, std::string* error)
{
    TStatement s(db, sql);
    int rc = s.Ok() ? sqlite3_step(*s) : SQLITE_ERROR;
    if (rc != SQLITE_ROW) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    *value = sqlite3_column_int64(*s, 0);
    return true;
}

bool QueryText(sqlite3* db, const char* sql, std::string* value, std::string* error)
{
    TStatement s(db, sql);
    int rc = s.Ok() ? sqlite3_step(*s) : SQLITE_ERROR;
    if (rc != SQLITE_ROW) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    const unsigned char* text = sqlite3_column_text(*s, 0);
    *value = text ? reinterpret_cast<const char*>(text) : "";
    return true;
}

int64_t NowKey()
{
    const DateTime::TTimeStamp s = DateTime::DateTimeToTimeStamp(DateTime::Now());
    return KeyOf(s.Time, s.Date);
}

int64_t Ticks()
{
    return int64_t(Clock::TickCount64());
}

std::mutex CurrentLock;
std::shared_ptr<TArchive> CurrentArchive;

}  // namespace

int64_t KeyOf(int32_t time, int32_t date)
{
    return int64_t(date - 1) * kMsPerDay + time;
}

CoreRecords::TTimeStamp StampOf(int64_t key)
{
    return {int32_t(key % kMsPerDay), int32_t(key / kMsPerDay + 1)};
}

double DateTimeOf(int64_t key)
{
    return double(key - kDateTimeZero) / double(kMsPerDay);
}

int64_t KeyOfDateTime(double dateTime)
{
    // Outside the stamps' range the key only has to order right.
    const double ms = std::round(dateTime * double(kMsPerDay));
    if (!(ms > -9e15))
        return INT64_MIN / 2;
    if (!(ms < 9e15))
        return INT64_MAX / 2;
    return int64_t(ms) + kDateTimeZero;
}

TArchive::TArchive(TSettings settings) : FSettings(std::move(settings))
{
    if (FSettings.QueueCapacity < 1)
        FSettings.QueueCapacity = 1;
    if (FSettings.BatchMs < 1)
        FSettings.BatchMs = 1;
    FQueue.reserve(FSettings.QueueCapacity);
}

std::shared_ptr<TArchive> TArchive::Open(const TSettings& settings, std::string* error)
{
    std::shared_ptr<TArchive> archive(new TArchive(settings));
    std::string why;
    if (!archive->OpenFile(&why)) {
        if (error)
            *error = "archive " + settings.File + ": " + why;
        archive->Close();
        return nullptr;
    }
    if (!settings.ReadOnly)
        archive->FWriter = std::jthread([a = archive.get()](std::stop_token stop) { a->WriterLoop(stop); });
    return archive;
}

bool TArchive::OpenReadOnly(std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(FSettings.File, ec)) {
        *error = "there is no such file";
        return false;
    }
    // Without a write-ahead log beside it no writer has the file open: it is read as
    // unchanging, which makes no lock files. With one, a host records into it now and
    // the reader shares that host's lock files, which stay that host's.
    const bool live = fs::exists(FSettings.File + "-wal", ec);
    std::string uri = "file:";
    for (const char c : FSettings.File) {
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += live ? "?mode=ro" : "?mode=ro&immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &FReadDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        *error = std::string("cannot be opened for reading: ") + (FReadDb ? sqlite3_errmsg(FReadDb) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(FReadDb, kBusyTimeoutMs);
    int64_t applicationId = 0;
    std::string why;
    if (!QueryInt(FReadDb, "PRAGMA application_id", &applicationId, &why)) {
        *error = "the file is damaged or not a database (" + why + ")";
        return false;
    }
    if (applicationId != kApplicationId) {
        *error = "the file is not an archive of this system";
        return false;
    }
    return true;
}

bool TArchive::OpenFile(std::string* error)
{
    namespace fs = std::filesystem;
    if (FSettings.ReadOnly)
        return OpenReadOnly(error);
    std::error_code ec;
    const fs::path folder = fs::path(FSettings.File).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec) && !fs::create_directories(folder, ec)) {
        *error = "cannot create its folder: " + ec.message();
        return false;
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(FSettings.File.c_str(), &FWriteDb, flags, nullptr) != SQLITE_OK) {
        *error = std::string("cannot be opened: ") + (FWriteDb ? sqlite3_errmsg(FWriteDb) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(FWriteDb, kBusyTimeoutMs);
    if (sqlite3_db_readonly(FWriteDb, "main") == 1) {
        *error = "the file is read-only";
        return false;
    }
    // Nothing is written before the file has shown itself to be an archive or empty.
    int64_t applicationId = 0, tables = 0;
    std::string why;
    if (!QueryInt(FWriteDb, "PRAGMA application_id", &applicationId, &why) ||
        !QueryInt(FWriteDb, "SELECT count(*) FROM sqlite_master", &tables, &why)) {
        *error = "the file is damaged or not a database (" + why + ")";
        return false;
    }
    if (tables > 0 && applicationId != kApplicationId) {
        *error = "the file is a database but not an archive of this system";
        return false;
    }
    std::string mode;
    if (!QueryText(FWriteDb, "PRAGMA journal_mode=WAL", &mode, &why) || mode != "wal") {
        *error = "cannot switch to WAL mode (" + (why.empty() ? mode : why) + ")";
        return false;
    }
    // A commit reaches the file without waiting for the disk (the WAL is synced at its
    // checkpoints), which a killed process does not undo; a larger cache and fewer
    // checkpoints keep the index's pages at hand.
    if (!Exec(FWriteDb, "PRAGMA synchronous=NORMAL", &why) || !Exec(FWriteDb, "PRAGMA cache_size=-16384", &why) ||
        !Exec(FWriteDb, "PRAGMA wal_autocheckpoint=4000", &why) || !Exec(FWriteDb, "BEGIN IMMEDIATE", &why)) {
        *error = why;
        return false;
    }
    const std::string markFile = "PRAGMA application_id=" + std::to_string(kApplicationId);
    bool ok = (tables > 0 || Exec(FWriteDb, markFile.c_str(), &why)) && Exec(FWriteDb, kSchema, &why);
    if (ok) {
        TStatement note(FWriteDb, kNoteTag);
        ok = note.Ok();
        for (size_t i = 0; ok && i < FSettings.Tags.size(); ++i) {
            sqlite3_bind_int(*note, 1, FSettings.Tags[i].Id);
            sqlite3_bind_text(*note, 2, FSettings.Tags[i].Name.c_str(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(*note) == SQLITE_DONE;
            sqlite3_reset(*note);
        }
        if (!ok)
            why = note.Error();
    }
    if (!ok || !Exec(FWriteDb, "COMMIT", &why)) {
        Exec(FWriteDb, "ROLLBACK", nullptr);
        *error = "cannot prepare the file (" + why + ")";
        return false;
    }
    if (sqlite3_prepare_v2(FWriteDb, kInsert, -1, &FInsert, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(FWriteDb);
        return false;
    }
    if (sqlite3_open_v2(FSettings.File.c_str(), &FReadDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        *error = std::string("cannot be opened for reading: ") + (FReadDb ? sqlite3_errmsg(FReadDb) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(FReadDb, kBusyTimeoutMs);
    return true;
}

TArchive::~TArchive()
{
    Close();
}

void TArchive::Close()
{
    {
        std::lock_guard lock(FQueueLock);
        FClosed = true;
        FHold = false;
    }
    if (FWriter.joinable()) {
        FWriter.request_stop();
        FWriter.join();
    }
    FDone.notify_all();
    std::lock_guard read(FReadLock);
    sqlite3_finalize(FInsert);
    FInsert = nullptr;
    sqlite3_close_v2(FWriteDb);
    FWriteDb = nullptr;
    sqlite3_close_v2(FReadDb);
    FReadDb = nullptr;
}

void TArchive::Record(int32_t tag, int64_t key, float value)
{
    if (FSettings.ReadOnly || FFailed.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(FQueueLock);
    if (FClosed)
        return;
    if (FQueue.size() >= FSettings.QueueCapacity) {
        ++FDropped;
        FDroppedTotal.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    FQueue.push_back({tag, value, key});
    // Half full: the writer need not wait for its period to end.
    if (FQueue.size() == (FSettings.QueueCapacity + 1) / 2)
        FWake.notify_one();
}

bool TArchive::Flush(int timeoutMs)
{
    std::unique_lock lock(FQueueLock);
    if (FClosed || Failed())
        return false;
    if (FSettings.ReadOnly)
        return true;  // nothing is ever queued
    const uint64_t ticket = ++FFlushWanted;
    FWake.notify_one();
    FDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                   [&] { return FFlushDone >= ticket || FClosed || Failed(); });
    return FFlushDone >= ticket && !Failed();
}

void TArchive::HoldWriter(bool hold)
{
    std::lock_guard lock(FQueueLock);
    FHold = hold;
    FWake.notify_one();
}

void TArchive::WriterLoop(std::stop_token stop)
{
    std::vector<TSample> batch;
    batch.reserve(FSettings.QueueCapacity);
    for (;;) {
        uint64_t wanted;
        bool stopping;
        {
            std::unique_lock lock(FQueueLock);
            FWake.wait_for(lock, stop, std::chrono::milliseconds(FSettings.BatchMs), [&] {
                return !FHold && (FQueue.size() * 2 >= FSettings.QueueCapacity || FFlushWanted != FFlushDone);
            });
            stopping = stop.stop_requested();
            if (FHold && !stopping) {
                lock.unlock();
                JournalDrops(false);
                continue;
            }
            wanted = FFlushWanted;
            batch.swap(FQueue);
        }
        JournalDrops(stopping);
        bool ok = !Failed();
        if (ok && Ticks() >= FNextPurge) {
            ok = PurgeOld();
            FNextPurge = Ticks() + kPurgeEveryMs;
        }
        // By tag and time, each tag's rows go to neighbouring index pages; equal times
        // keep their order, which the row ids then carry.
        std::stable_sort(batch.begin(), batch.end(), [](const TSample& a, const TSample& b) {
            return a.Tag != b.Tag ? a.Tag < b.Tag : a.Key < b.Key;
        });
        if (ok && !batch.empty())
            ok = CommitBatch(batch);
        batch.clear();
        {
            std::lock_guard lock(FQueueLock);
            FFlushDone = wanted;
        }
        FDone.notify_all();
        if (stopping || !ok)
            return;
    }
}

bool TArchive::CommitBatch(std::vector<TSample>& batch)
{
    std::string why;
    if (!Exec(FWriteDb, "BEGIN", &why)) {
        Fail("cannot write: " + why);
        return false;
    }
    for (const TSample& s : batch) {
        sqlite3_bind_int(FInsert, 1, s.Tag);
        sqlite3_bind_int64(FInsert, 2, s.Key);
        sqlite3_bind_double(FInsert, 3, s.Value);
        const int rc = sqlite3_step(FInsert);
        sqlite3_reset(FInsert);
        if (rc != SQLITE_DONE) {
            why = sqlite3_errmsg(FWriteDb);
            Exec(FWriteDb, "ROLLBACK", nullptr);
            Fail("cannot write: " + why);
            return false;
        }
    }
    if (!Exec(FWriteDb, "COMMIT", &why)) {
        Exec(FWriteDb, "ROLLBACK", nullptr);
        Fail("cannot write: " + why);
        return false;
    }
    FWritten.fetch_add(batch.size(), std::memory_order_relaxed);
    return true;
}

bool TArchive::PurgeOld()
{
    if (FSettings.RetentionDays <= 0)
        return true;
    const int64_t cutoff = NowKey() - int64_t(FSettings.RetentionDays) * kMsPerDay;
    std::vector<int32_t> ids;
    {
        TStatement next(FWriteDb, kNextTagWithValues);
        if (!next.Ok()) {
            Fail("cannot purge: " + next.Error());
            return false;
        }
        int64_t after = INT64_MIN;
        for (;;) {
            sqlite3_bind_int64(*next, 1, after);
            const int rc = sqlite3_step(*next);
            if (rc == SQLITE_ROW)
                after = sqlite3_column_int64(*next, 0);
            sqlite3_reset(*next);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                Fail("cannot purge: " + next.Error());
                return false;
            }
            ids.push_back(int32_t(after));
        }
    }
    // One tag a transaction: the queue is not held up by one long delete.
    TStatement purge(FWriteDb, kPurge);
    for (int32_t id : ids) {
        sqlite3_bind_int(*purge, 1, id);
        sqlite3_bind_int64(*purge, 2, cutoff);
        const int rc = sqlite3_step(*purge);
        sqlite3_reset(*purge);
        if (rc != SQLITE_DONE) {
            Fail("cannot purge: " + purge.Error());
            return false;
        }
    }
    return true;
}

void TArchive::Fail(const std::string& what)
{
    if (FFailed.exchange(true))
        return;
    Journal("archive " + FSettings.File + ": " + what + "; recording stopped", kCodeFailed);
    FDone.notify_all();
}

void TArchive::JournalDrops(bool force)
{
    uint64_t dropped;
    const int64_t now = Ticks();
    {
        std::lock_guard lock(FQueueLock);
        if (FDropped == 0 || (!force && FLastDropJournal != 0 && now - FLastDropJournal < 1000))
            return;
        dropped = std::exchange(FDropped, 0);
    }
    FLastDropJournal = now;
    Journal(
        "archive " + FSettings.File + ": " + std::to_string(dropped) + " values dropped, the writer could not keep up",
        kCodeDropped);
}

bool TArchive::Request(std::span<const int32_t> tags, int64_t from, int64_t to,
                       const std::function<bool(const TSample&)>& visit)
{
    if (Failed())
        return false;
    // A writer that is slow to answer only keeps its newest rows from this request.
    Flush();
    std::lock_guard lock(FReadLock);
    if (!FReadDb)
        return false;
    std::vector<int32_t> ids;
    for (int32_t id : tags)
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    if (ids.empty() || from > to)
        return true;

    // All cursors read one snapshot; a request made from a callback shares the outer one.
    const bool outer = sqlite3_get_autocommit(FReadDb) != 0;
    if (outer && !Exec(FReadDb, "BEGIN", nullptr))
        return false;
    struct TCursor {
        std::unique_ptr<TStatement> Stmt;
        int32_t Tag;
        bool Has;
        int64_t Key;
        double Value;
    };
    std::vector<TCursor> cursors;
    bool ok = true;
    auto advance = [&](TCursor& c) {
        const int rc = sqlite3_step(**c.Stmt);
        c.Has = rc == SQLITE_ROW;
        if (c.Has) {
            c.Key = sqlite3_column_int64(**c.Stmt, 0);
            c.Value = sqlite3_column_double(**c.Stmt, 1);
        } else if (rc != SQLITE_DONE) {
            ok = false;
        }
    };
    for (int32_t id : ids) {
        TCursor c{std::make_unique<TStatement>(FReadDb, kRange), id, false, 0, 0};
        if (!c.Stmt->Ok()) {
            ok = false;
            break;
        }
        sqlite3_bind_int(**c.Stmt, 1, id);
        sqlite3_bind_int64(**c.Stmt, 2, from);
        sqlite3_bind_int64(**c.Stmt, 3, to);
        advance(c);
        cursors.push_back(std::move(c));
    }
    while (ok) {
        TCursor* next = nullptr;
        for (TCursor& c : cursors)
            if (c.Has && (!next || c.Key < next->Key))
                next = &c;
        if (!next)
            break;
        if (!visit(TSample{next->Tag, float(next->Value), next->Key}))
            break;
        advance(*next);
    }
    if (!ok) {
        const int code = sqlite3_errcode(FReadDb);
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            Fail(std::string("cannot read: ") + sqlite3_errmsg(FReadDb));
    }
    cursors.clear();
    if (outer)
        Exec(FReadDb, "COMMIT", nullptr);
    return ok;
}

bool TArchive::Recent(int32_t tag, int64_t depthMs, size_t maxCount, std::vector<TSample>& out)
{
    out.clear();
    return RecentOfEach(std::span<const int32_t>(&tag, 1), depthMs, maxCount,
                        [&out](size_t, const std::vector<TSample>& values) { out = values; });
}

bool TArchive::RecentOfEach(std::span<const int32_t> tags, int64_t depthMs, size_t maxCount,
                            const std::function<void(size_t, const std::vector<TSample>&)>& visit)
{
    if (Failed())
        return false;
    std::lock_guard lock(FReadLock);
    if (!FReadDb)
        return false;
    TStatement s(FReadDb, kRecent);
    if (!s.Ok())
        return false;
    // One read transaction for all: each statement on its own would take and drop the
    // file's read lock.
    const bool outer = sqlite3_get_autocommit(FReadDb) != 0;
    if (outer && !Exec(FReadDb, "BEGIN", nullptr))
        return false;
    std::vector<TSample> values;
    bool ok = true;
    for (size_t i = 0; ok && i < tags.size(); ++i) {
        values.clear();
        sqlite3_bind_int(*s, 1, tags[i]);
        sqlite3_bind_int64(*s, 2, depthMs);
        sqlite3_bind_int64(*s, 3, int64_t(std::min<size_t>(maxCount, INT64_MAX)));
        int rc;
        while ((rc = sqlite3_step(*s)) == SQLITE_ROW)
            values.push_back({tags[i], float(sqlite3_column_double(*s, 1)), sqlite3_column_int64(*s, 0)});
        sqlite3_reset(*s);
        ok = rc == SQLITE_DONE;
        if (ok && !values.empty()) {
            std::reverse(values.begin(), values.end());
            visit(i, values);
        }
    }
    if (outer)
        Exec(FReadDb, "COMMIT", nullptr);
    return ok;
}

std::shared_ptr<TArchive> Current()
{
    std::lock_guard lock(CurrentLock);
    return CurrentArchive;
}

void Attach(const Project::TProjectData* project, bool readOnly)
{
    std::shared_ptr<TArchive> old;
    {
        std::lock_guard lock(CurrentLock);
        old = std::move(CurrentArchive);
    }
    if (old)
        old->Close();
    if (!project || !project->Archive.Enabled)
        return;
    TSettings settings;
    settings.File = project->Archive.File;
    settings.RetentionDays = project->Archive.RetentionDays;
    settings.ReadOnly = readOnly;
    for (const Project::TTag& tag : project->Tags)
        if (tag.Archive)
            settings.Tags.push_back({tag.Id, tag.Name});
    std::string error;
    if (readOnly && !std::filesystem::exists(settings.File))
        return;  // nothing recorded yet: nothing to read
    auto archive = TArchive::Open(settings, &error);
    if (!archive) {
        Journal(error + "; the project runs without an archive", kCodeUnavailable);
        return;
    }
    std::lock_guard lock(CurrentLock);
    CurrentArchive = std::move(archive);
}

}  // namespace Archive
