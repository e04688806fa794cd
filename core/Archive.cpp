#include "core/Archive.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/LLApi.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"
#include "platform/ipc/ThreadPolicy.h"
#include "platform/time/Clock.h"

namespace Archive {

namespace {

constexpr int64_t kMsPerDay = DateTime::MSecsPerDay;
// Key of 30 December 1899, date-time 0.
constexpr int64_t kDateTimeZero = int64_t(DateTime::DateDelta - 1) * kMsPerDay;
constexpr int64_t kPurgeEveryMs = 24 * 3600 * 1000LL;

// Waits between attempts while commits fail: from kRetryFirstMs (or the batch period when
// it is shorter), doubled each time up to kRetryMaxFactor times the first.
constexpr int kRetryFirstMs = 250;
constexpr int kRetryMaxFactor = 16;
// A failed purge is tried again after this long.
constexpr int64_t kPurgeRetryMs = 60 * 1000;

// Journal codes of the archive's lines.
constexpr int32_t kCodeUnavailable = -1;
constexpr int32_t kCodeFailed = -2;
constexpr int32_t kCodeDropped = -3;
constexpr int32_t kCodeStalled = -4;
constexpr int32_t kCodeResumed = -5;
constexpr int32_t kCodeReadOnly = -6;
constexpr int32_t kCodeSetAside = -7;
constexpr int32_t kCodeReplaced = -8;

using ArchiveFile::TStatement;
using ArchiveFile::TStep;

const char* const kInsert = "INSERT INTO samples(tag, t, value) VALUES(?1, ?2, ?3)";
const char* const kNoteTag = "INSERT OR REPLACE INTO tags(id, name) VALUES(?1, ?2)";
const char* const kRange = "SELECT t, value FROM samples WHERE tag = ?1 AND t BETWEEN ?2 AND ?3 ORDER BY t, rowid";
const char* const kRecent =
    "SELECT t, value FROM samples WHERE tag = ?1 AND t >= (SELECT max(t) FROM samples WHERE tag = ?1) - ?2 "
    "ORDER BY t DESC, rowid DESC LIMIT ?3";
// The lowest tag with values and the next one above ?1: one step of the index each, so
// a walk over these visits only the tags with values, however many tags the file names.
const char* const kFirstTagWithValues = "SELECT tag FROM samples WHERE tag IS NOT NULL ORDER BY tag LIMIT 1";
const char* const kNextTagWithValues = "SELECT tag FROM samples WHERE tag > ?1 ORDER BY tag LIMIT 1";
const char* const kPurge = "DELETE FROM samples WHERE tag = ?1 AND t < ?2";

void Journal(const std::string& text, int32_t code)
{
    LLApi::Add("ARCHIVE", text, code);
}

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

// Orders two values as an index of the file does (binary collation): NULL, numbers,
// texts, blobs. A walk that takes each next value only when it is above the last one in
// this order ends, whatever the file holds.
int Rank(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    default:
        return 3;
    }
}

// -1, 0 or 1 as i is below, equal to or above r, exactly.
int CompareIntReal(int64_t i, double r)
{
    if (std::isnan(r))
        return 1;
    if (r < -9.2e18)
        return 1;
    if (r > 9.2e18)
        return -1;
    const int64_t whole = int64_t(r);  // toward zero
    if (i != whole)
        return i < whole ? -1 : 1;
    const double rest = r - double(whole);
    return rest > 0 ? -1 : rest < 0 ? 1 : 0;
}

bool Above(sqlite3_value* a, sqlite3_value* b)
{
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb)
        return ra > rb;
    if (ra == 1) {
        const bool ia = sqlite3_value_type(a) == SQLITE_INTEGER, ib = sqlite3_value_type(b) == SQLITE_INTEGER;
        if (ia && ib)
            return sqlite3_value_int64(a) > sqlite3_value_int64(b);
        if (ia)
            return CompareIntReal(sqlite3_value_int64(a), sqlite3_value_double(b)) > 0;
        if (ib)
            return CompareIntReal(sqlite3_value_int64(b), sqlite3_value_double(a)) < 0;
        return sqlite3_value_double(a) > sqlite3_value_double(b);
    }
    if (ra == 0)
        return false;
    const void* pa = ra == 2 ? static_cast<const void*>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
    const void* pb = rb == 2 ? static_cast<const void*>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
    const int na = sqlite3_value_bytes(a), nb = sqlite3_value_bytes(b);
    const int c = std::memcmp(pa ? pa : "", pb ? pb : "", size_t(std::min(na, nb)));
    return c != 0 ? c > 0 : na > nb;
}

struct TValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using TValue = std::unique_ptr<sqlite3_value, TValueFree>;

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

// The current archive ends at exit before the static objects of the process go (the
// journal its writer writes to, a folder removed at exit with the file in it): an exit
// handler registered with the first archive runs before every object made until then.
void EndAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            std::shared_ptr<TArchive> archive;
            {
                std::lock_guard lock(CurrentLock);
                archive = std::move(CurrentArchive);
            }
            if (archive)
                archive->Close();
        });
    });
}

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
    FReadOnly = FSettings.ReadOnly;
    if (!FReadOnly)
        FQueue.reserve(FSettings.QueueCapacity);
}

std::shared_ptr<TArchive> TArchive::Open(const TSettings& settings, std::string* error)
{
    std::shared_ptr<TArchive> archive(new TArchive(settings));
    std::string why;
    if (!ArchiveFile::GuardCompanions()) {
        if (error)
            *error = "archive " + settings.File + ": this SQLite cannot check the files beside the archive";
        return nullptr;
    }
    EndAtExit();
    if (!archive->OpenFile(&why)) {
        if (error)
            *error = "archive " + settings.File + ": " + why;
        archive->Close();
        return nullptr;
    }
    if (!archive->FReadOnly)
        archive->FWriter = std::jthread([a = archive.get()](std::stop_token stop) { a->WriterLoop(stop); });
    return archive;
}

bool TArchive::OpenReadOnly(std::string* error, bool* later)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(FSettings.File, ec)) {
        *error = "there is no such file";
        return false;
    }
    if (*error = ArchiveFile::CompanionFault(FSettings.File); !error->empty())
        return false;
    // A transaction left in a rollback journal is undone only by a connection that writes.
    if (ArchiveFile::JournalOf(FSettings.File) != ArchiveFile::TJournal::None) {
        *error = "its rollback journal " + FSettings.File +
                 "-journal holds a transaction left unfinished, which only a host that records into the file "
                 "rolls back";
        if (later)
            *later = true;
        return false;
    }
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
    // Without a write-ahead log beside it no writer has the file open: it is read as
    // unchanging, which opens nothing beside it. With one, a host records into it now (or
    // was killed): the log and its index are read, never written or made; the index is
    // built in memory when no other connection keeps it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool live = fs::exists(FSettings.File + "-wal", ec);
        if (live && !fs::exists(FSettings.File + "-shm", ec)) {
            *error = "its log has no index beside it, which only a host that records into the file makes";
            if (later)
                *later = true;
            return false;
        }
        const std::string look = uri + (live ? "?mode=ro&readonly_shm=1" : "?mode=ro&immutable=1");
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(look.c_str(), &FReadDb, flags, ArchiveFile::kLookVfs) != SQLITE_OK) {
            *error = "cannot be opened for reading: " + ArchiveFile::ErrorOf(FReadDb);
            CloseReader();
            return false;
        }
        sqlite3_busy_timeout(FReadDb, ArchiveFile::kBusyTimeoutMs);
        // The same check as before writing: a file whose layout is not exactly the archive's
        // (triggers, views, other columns) is not read either.
        ArchiveFile::Harden(FReadDb);
        // A look never writes: no checkpoint on closing either.
        sqlite3_db_config(FReadDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        bool empty = false;
        const TStep step = ArchiveFile::CheckLayout(FReadDb, FSettings.Stop, &empty, error);
        if (step == TStep::Done && !empty)
            return true;
        CloseReader();
        // The log went between the look at the folder and the opening (its host closed the
        // file): the file is read again as unchanging.
        if (step != TStep::Done && live && !fs::exists(FSettings.File + "-wal", ec))
            continue;
        if (step == TStep::Done) {
            *error = "the file is not an archive of this system";
        } else if (later) {
            *later = step == TStep::Retry;
        }
        return false;
    }
    return false;
}

bool TArchive::OpenForReading(std::string* error)
{
    bool later = false;
    if (OpenReadOnly(error, &later))
        return true;
    if (!later)
        return false;
    // A lock or a full disk is no damage: the file is read as soon as it can be.
    FReadPending = true;
    Journal("archive " + FSettings.File + ": cannot be read yet (" + *error +
                "); the reads answer nothing until it can be read, and try it again",
            kCodeStalled);
    return true;
}

bool TArchive::OpenFile(std::string* error)
{
    namespace fs = std::filesystem;
    if (FSettings.ReadOnly)
        return OpenForReading(error);
    std::error_code ec;
    const fs::path folder = fs::path(FSettings.File).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec) && !fs::create_directories(folder, ec)) {
        *error = "cannot create its folder: " + ec.message();
        return false;
    }
    // A file this process cannot write is read: its values answer, recording is off.
    // missing: the error when there is no file to read.
    auto readOnly = [&](const std::string& why, const std::string& missing) {
        if (!fs::exists(FSettings.File, ec)) {
            *error = missing;
            return false;
        }
        CloseWriter();
        FReadOnly = true;
        std::vector<TSample>().swap(FQueue);  // nothing is ever queued
        if (!OpenForReading(error))
            return false;
        Journal("archive " + FSettings.File + ": " + why +
                    "; recording is off, the values of this run are not kept; the archive is only read",
                kCodeReadOnly);
        return true;
    };
    if (const std::string why = ArchiveFile::WhyReadOnly(FSettings.File); !why.empty())
        return readOnly(why, "cannot be created: " + why);
    std::string why;
    for (int attempt = 0;; ++attempt) {
        switch (OpenWriter(&why)) {
        case TStep::Done:
            return true;
        case TStep::Retry:
            // The writer tries again; the values wait in the queue meanwhile. A file that
            // cannot be checked yet (another program's lock, no room for its companions) is
            // not set aside: it is checked again.
            FStalled = true;
            FDropsWhileStalled = true;
            Journal("archive " + FSettings.File + ": cannot open for writing (" + why +
                        "); the values are kept in memory and the opening is tried again",
                    kCodeStalled);
            return true;
        case TStep::ReadOnly:
            return readOnly(why, why);
        case TStep::Damaged:
            // Set aside, then once more in a new file (damage found by the check, or between
            // the check and the write lock).
            if (attempt == 0 && SetAside(why, error))
                continue;
            if (attempt != 0)
                *error = why;
            return false;
        default:
            *error = why;
            return false;
        }
    }
}

TStep TArchive::OpenWriter(std::string* why)
{
    // Nothing is written before the file has shown itself to be an archive or empty, with
    // sound pages.
    if (!FChecked) {
        bool archive = false;
        ArchiveFile::TIdentity found;
        std::string note;
        const TStep step = ArchiveFile::CheckFile(FSettings.File, FSettings.Stop, &archive, &found, why, &note);
        if (!note.empty())
            Journal("archive " + FSettings.File + ": " + note, kCodeSetAside);
        if (step != TStep::Done)
            return step;
        FChecked = true;
        SetFileId(found);
        // Read from the start, also while the opening for writing waits; a file that holds
        // nothing yet answers nothing meanwhile.
        if (archive)
            FReadable = true;
        else
            FHoldsNothing = true;
    }
    return PrepareWriter(why);
}

TStep TArchive::PrepareWriter(std::string* why)
{
    CloseWriter();
    auto failed = [&](const std::string& what, TStep step) {
        *why = what;
        if (FWriteDb && !sqlite3_get_autocommit(FWriteDb))
            Exec(FWriteDb, "ROLLBACK", nullptr);
        CloseWriter();
        return step;
    };
    auto failedWith = [&](const std::string& what, int rc) {
        return failed(what, ArchiveFile::PrepareResult(FWriteDb, rc));
    };
    if (std::string fault = ArchiveFile::CompanionFault(FSettings.File); !fault.empty())
        return failed(fault, TStep::Refused);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(FSettings.File.c_str(), &FWriteDb, flags, nullptr);
    if (rc != SQLITE_OK)
        return failedWith("cannot be opened: " + ArchiveFile::ErrorOf(FWriteDb), rc);
    // Only the file that passed the check is written: one put in its place since (or made
    // where there was none) is checked first.
    const ArchiveFile::TIdentity checked = FileId();
    const ArchiveFile::TIdentity opened = ArchiveFile::OpenedIdentity(FWriteDb, FSettings.File);
    struct stat st {};
    const bool fresh = !checked.Valid && ::stat(FSettings.File.c_str(), &st) == 0 && st.st_size == 0;
    if (!opened.Valid || opened.Links != 1 || !(checked.Valid ? checked.Same(opened) : fresh)) {
        FChecked = false;
        FHoldsNothing = false;
        return failed("the file changed after it was checked", TStep::Retry);
    }
    ArchiveFile::Harden(FWriteDb);
    sqlite3_busy_timeout(FWriteDb, ArchiveFile::kBusyTimeoutMs);
    if (sqlite3_db_readonly(FWriteDb, "main") == 1)
        return failedWith("the file is read-only", SQLITE_READONLY);
    std::string mode;
    {
        TStatement wal(FWriteDb, "PRAGMA journal_mode=WAL");
        rc = wal.Ok() ? sqlite3_step(*wal) : sqlite3_errcode(FWriteDb);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(*wal, 0);
            mode = text ? reinterpret_cast<const char*>(text) : "";
        }
    }
    if (rc != SQLITE_ROW)
        return failedWith("cannot switch to WAL mode (" + ArchiveFile::ErrorOf(FWriteDb) + ")", rc);
    if (mode != "wal")
        return failedWith("cannot switch to WAL mode (" + mode + ")", SQLITE_ERROR);
    // A commit reaches the file without waiting for the disk (the WAL is synced at its
    // checkpoints), which a killed process does not undo; a larger cache and fewer
    // checkpoints keep the index's pages at hand. The cache is the writer's share of the
    // process's memory: it fills as the file grows (over hours at a slow stream) and stays
    // at this bound, 8 MiB.
    for (const char* sql : {"PRAGMA synchronous=NORMAL", "PRAGMA cache_size=-8192", "PRAGMA wal_autocheckpoint=4000",
                            "BEGIN IMMEDIATE"}) {
        rc = sqlite3_exec(FWriteDb, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return failedWith(ArchiveFile::ErrorOf(FWriteDb), rc);
    }
    // Once more under the write lock: another program may have changed the file since.
    bool empty = false;
    std::string layout;
    if (const TStep step = ArchiveFile::CheckLayout(FWriteDb, nullptr, &empty, &layout); step != TStep::Done)
        return failed(layout, step);
    const std::string markFile = "PRAGMA application_id=" + std::to_string(ArchiveFile::kApplicationId);
    rc = empty ? sqlite3_exec(FWriteDb, markFile.c_str(), nullptr, nullptr, nullptr) : SQLITE_OK;
    for (size_t i = 0; rc == SQLITE_OK && empty && i < std::size(ArchiveFile::kObjects); ++i)
        rc = sqlite3_exec(FWriteDb, ArchiveFile::kObjects[i].Sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        TStatement note(FWriteDb, kNoteTag);
        rc = note.Ok() ? SQLITE_OK : sqlite3_errcode(FWriteDb);
        for (size_t i = 0; rc == SQLITE_OK && i < FSettings.Tags.size(); ++i) {
            sqlite3_bind_int(*note, 1, FSettings.Tags[i].Id);
            sqlite3_bind_text(*note, 2, FSettings.Tags[i].Name.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(*note);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            sqlite3_reset(*note);
        }
    }
    // A file that replaces a damaged one starts with each tag's last value, so that every
    // tag has one from the file's first second.
    uint64_t carried = 0;
    if (rc == SQLITE_OK && FCarryOver) {
        TStatement insert(FWriteDb, kInsert);
        rc = insert.Ok() ? SQLITE_OK : sqlite3_errcode(FWriteDb);
        for (auto it = FLastOfTag.begin(); rc == SQLITE_OK && it != FLastOfTag.end(); ++it) {
            sqlite3_bind_int(*insert, 1, it->second.Tag);
            sqlite3_bind_int64(*insert, 2, it->second.Key);
            sqlite3_bind_double(*insert, 3, it->second.Value);
            rc = sqlite3_step(*insert);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            sqlite3_reset(*insert);
            ++carried;
        }
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(FWriteDb, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failedWith("cannot prepare the file (" + ArchiveFile::ErrorOf(FWriteDb) + ")", rc);
    rc = sqlite3_prepare_v2(FWriteDb, kInsert, -1, &FInsert, nullptr);
    if (rc != SQLITE_OK)
        return failedWith(ArchiveFile::ErrorOf(FWriteDb), rc);
    if (FCarryOver)
        FWritten.fetch_add(carried, std::memory_order_relaxed);
    FCarryOver = false;
    // The log and its index that this connection made, and the file it writes: what stands
    // at the path from now on is checked against them.
    FOurLog = ArchiveFile::IdentityOf(FSettings.File + "-wal");
    FOurIndex = ArchiveFile::IdentityOf(FSettings.File + "-shm");
    SetFileId(opened);
    FReadable = true;
    return TStep::Done;
}

void TArchive::CloseWriter()
{
    sqlite3_finalize(FInsert);
    FInsert = nullptr;
    sqlite3_close_v2(FWriteDb);
    FWriteDb = nullptr;
}

bool TArchive::SetAside(const std::string& why, std::string* error)
{
    // The damaged file is left as it was: no checkpoint moves its log into it on closing.
    if (FWriteDb)
        sqlite3_db_config(FWriteDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    CloseWriter();
    FReadable = false;
    FGeneration.fetch_add(1);
    std::string aside, failure;
    if (!ArchiveFile::SetAside(FSettings.File, &aside, &failure)) {
        *error = why + "; " + failure;
        return false;
    }
    // The place is empty: the next opening checks it and makes a new file.
    FChecked = false;
    FHoldsNothing = false;
    SetFileId({});
    Journal("archive " + FSettings.File + ": " + why + "; set aside as " + aside + ", recording goes on in a new file",
            kCodeSetAside);
    FCarryOver = !FLastOfTag.empty();
    return true;
}

ArchiveFile::TIdentity TArchive::FileId() const
{
    std::lock_guard lock(FIdLock);
    return FFileId;
}

void TArchive::SetFileId(const ArchiveFile::TIdentity& id)
{
    std::lock_guard lock(FIdLock);
    FFileId = id;
}

bool TArchive::FileWaits() const
{
    if (FHoldsNothing)
        return false;
    struct stat st {};
    return ::stat(FSettings.File.c_str(), &st) == 0 && st.st_size > 0;
}

bool TArchive::PathMoved() const
{
    const ArchiveFile::TIdentity kept = FileId();
    return kept.Valid && !kept.Same(ArchiveFile::IdentityOf(FSettings.File));
}

TStep TArchive::TakeBackPath(std::string* why)
{
    const std::string& file = FSettings.File;
    // What the connection holds is the archive as it was recorded: the file it has open,
    // wherever that went, and its log.
    std::string copy, error;
    const int rc = ArchiveFile::CopyBeside(FWriteDb, file, FileId().Mode, &copy, &error);
    // A file that turns out damaged as it is copied cannot be kept: the new file starts
    // with each tag's last value, as after any damage.
    const bool lost = rc != SQLITE_OK && ArchiveFile::IsDamage(rc);
    if (rc != SQLITE_OK && !lost) {
        *why = "the file was replaced or removed; " + error;
        return TStep::Retry;
    }
    const ArchiveFile::TIdentity copied = ArchiveFile::IdentityOf(copy);
    std::string aside, failure;
    if (!ArchiveFile::Replace(file, copy, FOurLog, FOurIndex, &aside, &failure)) {
        if (!copy.empty())
            ::unlink(copy.c_str());
        *why = "the file was replaced or removed; " + failure;
        return TStep::Retry;
    }
    // Closed without a checkpoint, which would end in removing the log by its name.
    sqlite3_db_config(FWriteDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    CloseWriter();
    FChecked = !lost;
    FHoldsNothing = false;
    SetFileId(lost ? ArchiveFile::TIdentity{} : copied);
    FReadable = !lost;
    FGeneration.fetch_add(1);
    FCarryOver = lost && !FLastOfTag.empty();
    const std::string found = aside.empty() ? "" : "; what stood in its place is set aside as " + aside;
    Journal(
        "archive " + file + ": the file was replaced or removed while recording" + found +
            (lost ? "; what it held cannot be copied (" + error +
                        "), recording goes on in a new file with each tag's last value"
                  : "; the values recorded so far are copied into a new file in its place, recording goes on there"),
        kCodeReplaced);
    return TStep::Done;
}

bool TArchive::Reader(sqlite3** db)
{
    if (FReadOnly) {
        if (!FReadDb && FReadPending) {
            std::string why;
            bool later = false;
            if (OpenReadOnly(&why, &later)) {
                FReadPending = false;
                Journal("archive " + FSettings.File + ": can be read again", kCodeResumed);
            } else if (!later) {
                FReadPending = false;
                Journal("archive " + FSettings.File + ": " + why + "; the archive is not read", kCodeUnavailable);
            }
        }
        // A file that cannot be read yet is no archive without values.
        *db = FReadDb;
        return FReadDb != nullptr;
    }
    *db = FReadDb;
    // A request made from a callback keeps the connection of the outer one.
    if (FReadDb && !sqlite3_get_autocommit(FReadDb))
        return true;
    // Before each read: a path that names another file than the archive's is the writer's
    // to take back. Meanwhile the file that was open answers; nothing opens the other one.
    const bool moved = PathMoved();
    if (moved)
        NoticeMoved();
    const uint64_t generation = FGeneration.load();
    if (FReadDb && FReadGeneration == generation)
        return true;
    CloseReader();
    *db = nullptr;
    // No file yet (a new one waits to be made) holds nothing; a file there that cannot be
    // read yet is no archive without values.
    if (!FReadable)
        return !FileWaits();
    if (moved)
        return false;
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(FSettings.File.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(opened);
        return false;
    }
    ArchiveFile::Harden(opened);
    sqlite3_busy_timeout(opened, ArchiveFile::kBusyTimeoutMs);
    // Readers never write: the writer's connection checkpoints, and a file set aside or
    // taken from the path stays as it was when they let go of it.
    sqlite3_db_config(opened, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    FReadDb = *db = opened;
    FReadGeneration = generation;
    return true;
}

void TArchive::CloseReader()
{
    sqlite3_close_v2(FReadDb);
    FReadDb = nullptr;
}

void TArchive::NoticeMoved()
{
    std::lock_guard lock(FQueueLock);
    FMovedReported = true;
    FWake.notify_one();
}

void TArchive::ReportDamage(const std::string& why)
{
    if (FReadOnly)
        return;
    std::lock_guard lock(FQueueLock);
    // Damage met in a file already set aside is no news.
    if (FReadGeneration != FGeneration.load() || FDamageReported)
        return;
    FDamageReported = true;
    FDamageWhy = why;
    FWake.notify_one();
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
    // The writer's connection closes last: its checkpoint ends the log. Not into a file
    // that the path no longer names, though: the log's name may be another file's by now.
    CloseReader();
    if (FWriteDb && PathMoved())
        sqlite3_db_config(FWriteDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    CloseWriter();
}

void TArchive::Record(int32_t tag, int64_t key, float value)
{
    if (FReadOnly || FFailed.load(std::memory_order_relaxed))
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
    // While the file cannot be written there is nothing to wait for: a read answers what
    // the file has.
    if (FClosed || Failed() || FStalled)
        return false;
    if (FReadOnly)
        return true;  // nothing is ever queued
    const uint64_t ticket = ++FFlushWanted;
    FWake.notify_one();
    FDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                   [&] { return FFlushDone >= ticket || FClosed || Failed() || FStalled; });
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
    ThreadPolicy::RunAsBackgroundWork();
    // Rows taken from the queue and not committed yet. While the file cannot be written
    // they stay here and the queue fills behind them, up to its capacity; what comes after
    // is dropped.
    std::vector<TSample> batch;
    batch.reserve(FSettings.QueueCapacity);
    const int firstRetryMs = std::min(FSettings.BatchMs, kRetryFirstMs);
    // The wait before the next attempt; 0 while the file takes what is written. An opening
    // that failed for now is tried again as a commit is.
    int retryMs = FStalled ? firstRetryMs : 0;
    for (;;) {
        const bool fresh = retryMs == 0;
        uint64_t wanted = 0;
        bool stopping;
        std::string damage;
        {
            std::unique_lock lock(FQueueLock);
            if (fresh) {
                FWake.wait_for(lock, stop, std::chrono::milliseconds(FSettings.BatchMs), [&] {
                    return FDamageReported || FMovedReported ||
                           (!FHold && (FQueue.size() * 2 >= FSettings.QueueCapacity || FFlushWanted != FFlushDone));
                });
                stopping = stop.stop_requested();
                if (FHold && !stopping && !FDamageReported && !FMovedReported) {
                    lock.unlock();
                    JournalDrops(false);
                    continue;
                }
                // Held, the writer only sets a damaged file aside or takes the path back:
                // what is queued stays.
                wanted = FHold && !stopping ? FFlushDone : FFlushWanted;
                if (!FHold || stopping)
                    batch.swap(FQueue);
            } else {
                FWake.wait_for(lock, stop, std::chrono::milliseconds(retryMs), [] { return false; });
                stopping = stop.stop_requested();
                // The last attempt before closing takes what is queued as well.
                if (stopping) {
                    batch.insert(batch.end(), FQueue.begin(), FQueue.end());
                    FQueue.clear();
                }
            }
            if (std::exchange(FDamageReported, false))
                damage = std::move(FDamageWhy);
            FMovedReported = false;
        }
        JournalDrops(stopping);
        // By tag and time, each tag's rows go to neighbouring index pages; equal times
        // keep their order, which the row ids then carry.
        if (fresh)
            std::stable_sort(batch.begin(), batch.end(), [](const TSample& a, const TSample& b) {
                return a.Tag != b.Tag ? a.Tag < b.Tag : a.Key < b.Key;
            });
        std::string why;
        TStep step = TStep::Done;
        // At each commit the path must still name the file written; when it does not, the
        // file is taken back first (damage a read met in the old file goes with it).
        if (FWriteDb && PathMoved()) {
            step = TakeBackPath(&why);
        } else if (!damage.empty()) {
            step = TStep::Damaged;
            why = damage;
        }
        if (step == TStep::Done && !stopping && retryMs == 0 && FWriteDb && Ticks() >= FNextPurge)
            step = PurgeDue(stop, &why);
        if (step == TStep::Done)
            step = Write(batch, &why);
        // A damaged file is set aside and the rows go to a new one.
        if (step == TStep::Damaged) {
            std::string error;
            if (!SetAside(why, &error)) {
                Fail(error);
                return;
            }
            step = Write(batch, &why);
        }
        if (step == TStep::Damaged || step == TStep::Refused) {
            Fail("cannot write: " + why);
            return;
        }
        if (step == TStep::Done) {
            batch.clear();
            if (retryMs != 0) {
                retryMs = 0;
                Resume();
            }
            if (fresh) {
                std::lock_guard lock(FQueueLock);
                FFlushDone = wanted;
            }
            FDone.notify_all();
        } else {
            if (retryMs == 0)
                Stall(why);
            retryMs = retryMs == 0 ? firstRetryMs : std::min(retryMs * 2, firstRetryMs * kRetryMaxFactor);
        }
        if (stopping) {
            if (!batch.empty()) {
                {
                    std::lock_guard lock(FQueueLock);
                    FDropped += batch.size();
                }
                FDroppedTotal.fetch_add(batch.size(), std::memory_order_relaxed);
                JournalDrops(true);
            }
            return;
        }
    }
}

TStep TArchive::Write(const std::vector<TSample>& batch, std::string* why)
{
    if (!FWriteDb) {
        TStep step = OpenWriter(why);
        // A file or folder that turned read-only may turn back: tried again. So is a check
        // that the host's stop cut short: the archive is being closed.
        if (step == TStep::ReadOnly || (step == TStep::Refused && FSettings.Stop && FSettings.Stop->load()))
            step = TStep::Retry;
        if (step != TStep::Done)
            return step;
    }
    if (batch.empty())
        return TStep::Done;
    const int rc = CommitBatch(batch, why);
    return rc == SQLITE_OK ? TStep::Done : ArchiveFile::CommitResult(rc);
}

int TArchive::CommitBatch(const std::vector<TSample>& batch, std::string* why)
{
    // A failed statement may have ended the transaction already (a full disk does).
    auto failed = [&](int rc) {
        *why = ArchiveFile::ErrorOf(FWriteDb);
        if (!sqlite3_get_autocommit(FWriteDb))
            Exec(FWriteDb, "ROLLBACK", nullptr);
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    };
    int rc = sqlite3_exec(FWriteDb, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc);
    for (const TSample& s : batch) {
        sqlite3_bind_int(FInsert, 1, s.Tag);
        sqlite3_bind_int64(FInsert, 2, s.Key);
        sqlite3_bind_double(FInsert, 3, s.Value);
        rc = sqlite3_step(FInsert);
        sqlite3_reset(FInsert);
        if (rc != SQLITE_DONE)
            return failed(rc);
    }
    rc = sqlite3_exec(FWriteDb, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc);
    FWritten.fetch_add(batch.size(), std::memory_order_relaxed);
    // The batch is in tag and time order: each tag's last row is its newest.
    for (const TSample& s : batch) {
        auto [it, added] = FLastOfTag.try_emplace(s.Tag, s);
        if (!added && s.Key >= it->second.Key)
            it->second = s;
    }
    return SQLITE_OK;
}

TStep TArchive::PurgeDue(std::stop_token stop, std::string* why)
{
    const int rc = PurgeOld(stop, why);
    if (rc == SQLITE_OK) {
        FNextPurge = Ticks() + kPurgeEveryMs;
        FPurgeFailing = false;
        return TStep::Done;
    }
    if (ArchiveFile::CommitResult(rc) == TStep::Damaged)
        return TStep::Damaged;
    FNextPurge = Ticks() + kPurgeRetryMs;
    if (!std::exchange(FPurgeFailing, true))
        Journal("archive " + FSettings.File + ": cannot purge old values (" + *why + "); tried again in a minute",
                kCodeStalled);
    why->clear();
    return TStep::Done;
}

int TArchive::PurgeOld(std::stop_token stop, std::string* why)
{
    if (FSettings.RetentionDays <= 0)
        return SQLITE_OK;
    const int64_t cutoff = NowKey() - int64_t(FSettings.RetentionDays) * kMsPerDay;
    TStatement first(FWriteDb, kFirstTagWithValues), next(FWriteDb, kNextTagWithValues), purge(FWriteDb, kPurge);
    if (!first.Ok() || !next.Ok() || !purge.Ok()) {
        *why = sqlite3_errmsg(FWriteDb);
        return sqlite3_errcode(FWriteDb) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(FWriteDb);
    }
    // Each step takes the next tag as the file stores it (a damaged row may hold 1.5 or a
    // text there) and must come out above the last one, so the walk ends whatever the
    // file holds. One tag a transaction: the queue is not held up by one long delete.
    TValue last;
    while (!stop.stop_requested()) {
        sqlite3_stmt* const step = last ? *next : *first;
        if (last)
            sqlite3_bind_value(step, 1, last.get());
        int rc = sqlite3_step(step);
        if (rc != SQLITE_ROW) {
            *why = sqlite3_errmsg(FWriteDb);
            sqlite3_reset(step);
            return rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        TValue tag(sqlite3_value_dup(sqlite3_column_value(step, 0)));
        sqlite3_reset(step);
        if (!tag) {
            *why = "out of memory";
            return SQLITE_NOMEM;
        }
        // Only a value the column's affinity changes when it is compared (a text that
        // reads as a number) can lead back; the walk ends there.
        if (last && !Above(tag.get(), last.get()))
            break;
        last = std::move(tag);
        sqlite3_bind_value(*purge, 1, last.get());
        sqlite3_bind_int64(*purge, 2, cutoff);
        rc = sqlite3_step(*purge);
        if (rc != SQLITE_DONE)
            *why = sqlite3_errmsg(FWriteDb);
        sqlite3_reset(*purge);
        if (rc != SQLITE_DONE)
            return rc;
    }
    return SQLITE_OK;
}

void TArchive::Fail(const std::string& what)
{
    if (FFailed.exchange(true))
        return;
    Journal("archive " + FSettings.File + ": " + what + "; recording stopped", kCodeFailed);
    std::lock_guard lock(FQueueLock);
    FDone.notify_all();
}

void TArchive::Stall(const std::string& why)
{
    {
        std::lock_guard lock(FQueueLock);
        FStalled = true;
    }
    FDropsWhileStalled = true;
    FDone.notify_all();
    Journal("archive " + FSettings.File + ": cannot write (" + why +
                "); the values are kept in memory and the write is tried again",
            kCodeStalled);
}

void TArchive::Resume()
{
    JournalDrops(true);
    {
        std::lock_guard lock(FQueueLock);
        FStalled = false;
    }
    FDropsWhileStalled = false;
    Journal("archive " + FSettings.File + ": writing again", kCodeResumed);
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
    const char* const why = FDropsWhileStalled ? "the file could not be written" : "the writer could not keep up";
    FDropsWhileStalled = FStalled;
    Journal("archive " + FSettings.File + ": " + std::to_string(dropped) + " values dropped, " + why, kCodeDropped);
}

bool TArchive::Request(std::span<const int32_t> tags, int64_t from, int64_t to,
                       const std::function<bool(const TSample&)>& visit)
{
    if (Failed())
        return false;
    // A writer that is slow to answer only keeps its newest rows from this request.
    Flush();
    std::lock_guard lock(FReadLock);
    sqlite3* db = nullptr;
    if (!Reader(&db))
        return false;
    if (!db)
        return true;  // no file yet: nothing recorded to read
    std::vector<int32_t> ids;
    for (int32_t id : tags)
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    if (ids.empty() || from > to)
        return true;

    // All cursors read one snapshot; a request made from a callback shares the outer one.
    const bool outer = sqlite3_get_autocommit(db) != 0;
    if (outer && !Exec(db, "BEGIN", nullptr))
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
        TCursor c{std::make_unique<TStatement>(db, kRange), id, false, 0, 0};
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
    // Damage met here is the writer's to handle: it sets the file aside, and the next
    // request reads the new one.
    if (!ok && ArchiveFile::IsDamage(sqlite3_errcode(db)))
        ReportDamage(std::string("cannot read: ") + sqlite3_errmsg(db));
    cursors.clear();
    if (outer)
        Exec(db, "COMMIT", nullptr);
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
    sqlite3* db = nullptr;
    if (!Reader(&db))
        return false;
    if (!db)
        return true;
    TStatement s(db, kRecent);
    if (!s.Ok())
        return false;
    // One read transaction for all: each statement on its own would take and drop the
    // file's read lock.
    const bool outer = sqlite3_get_autocommit(db) != 0;
    if (outer && !Exec(db, "BEGIN", nullptr))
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
    if (!ok && ArchiveFile::IsDamage(sqlite3_errcode(db)))
        ReportDamage(std::string("cannot read: ") + sqlite3_errmsg(db));
    if (outer)
        Exec(db, "COMMIT", nullptr);
    return ok;
}

std::shared_ptr<TArchive> Current()
{
    std::lock_guard lock(CurrentLock);
    return CurrentArchive;
}

void Attach(const Project::TProjectData* project, bool readOnly, const std::atomic<bool>* stop)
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
    settings.Stop = stop;
    for (const Project::TTag& tag : project->Tags)
        if (tag.Archive)
            settings.Tags.push_back({tag.Id, tag.Name});
    std::string error;
    if (readOnly && !std::filesystem::exists(settings.File))
        return;  // nothing recorded yet: nothing to read
    auto archive = TArchive::Open(settings, &error);
    if (!archive) {
        if (!stop || !stop->load())
            Journal(error + "; the project runs without an archive", kCodeUnavailable);
        return;
    }
    std::lock_guard lock(CurrentLock);
    CurrentArchive = std::move(archive);
}

}  // namespace Archive
