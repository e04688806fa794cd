#include "core/Archive.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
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

// Waits between attempts while commits fail: from the batch period, doubled each time up
// to kRetryMaxFactor periods.
constexpr int kRetryMaxFactor = 16;
// A failed purge is tried again after this long.
constexpr int64_t kPurgeRetryMs = 60 * 1000;
// Work allowed to the check of a file's layout, in units of kCheckStep VM instructions; a
// file of this system's takes a few units.
constexpr int kCheckStep = 1000;
constexpr int kCheckUnits = 20000;
// Work allowed to the check of a file's pages (quick_check) in the same units, about one a
// page: a file of some 1 GB is checked whole in a few seconds; of a larger one the part
// checked within the bound, and damage further in is found when it is met.
constexpr int kPageCheckUnits = 300000;

// Journal codes of the archive's lines.
constexpr int32_t kCodeUnavailable = -1;
constexpr int32_t kCodeFailed = -2;
constexpr int32_t kCodeDropped = -3;
constexpr int32_t kCodeStalled = -4;
constexpr int32_t kCodeResumed = -5;
constexpr int32_t kCodeReadOnly = -6;
constexpr int32_t kCodeSetAside = -7;

// The archive's objects as the file keeps them; a file with anything else is not used.
struct TObject {
    const char* Type;
    const char* Name;
    const char* Table;
    const char* Sql;
};
const TObject kObjects[] = {
    {"table", "tags", "tags", "CREATE TABLE tags(id INTEGER PRIMARY KEY, name TEXT NOT NULL)"},
    {"table", "samples", "samples",
     "CREATE TABLE samples(tag INTEGER NOT NULL, t INTEGER NOT NULL, value REAL NOT NULL)"},
    {"index", "samples_by_tag", "samples", "CREATE INDEX samples_by_tag ON samples(tag, t)"},
};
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

// SQLite's message, with the system's where a file could not be opened ("unable to open
// database file (Permission denied)"); for a failed write SQLite keeps no reliable one.
std::string ErrorOf(sqlite3* db)
{
    if (!db)
        return "out of memory";
    std::string text = sqlite3_errmsg(db);
    const int system = sqlite3_system_errno(db);
    if (system != 0 && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CANTOPEN)
        text += std::string(" (") + std::strerror(system) + ")";
    return text;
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

// Turns off what a file could make a connection run on its own: triggers, views,
// functions called from the schema, writes to the schema itself.
void Harden(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

// A name out of a file, fit for a journal line.
std::string Quoted(const unsigned char* text)
{
    std::string name = text ? reinterpret_cast<const char*>(text) : "";
    if (name.size() > 64)
        name = name.substr(0, 64) + "...";
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return "\"" + name + "\"";
}

// Whether db holds exactly the archive's objects, or none at all (*empty). Only reads.
// *damaged: refused because a file marked as an archive could not be read.
bool CheckLayout(sqlite3* db, bool* empty, bool* damaged, std::string* error)
{
    *damaged = false;
    int64_t applicationId = 0;
    std::string encoding, why;
    if (!QueryInt(db, "PRAGMA application_id", &applicationId, &why) ||
        !QueryText(db, "PRAGMA encoding", &encoding, &why)) {
        *damaged = applicationId == kApplicationId && (sqlite3_errcode(db) & 0xff) == SQLITE_CORRUPT;
        *error = "the file is damaged or not a database (" + why + ")";
        return false;
    }
    // One row more than the archive has is enough to refuse.
    TStatement list(db, "SELECT type, name, tbl_name, sql FROM sqlite_master LIMIT 4");
    bool seen[std::size(kObjects)] = {};
    size_t count = 0;
    std::string foreign, differs;
    int rc = list.Ok() ? SQLITE_ROW : SQLITE_ERROR;
    while (list.Ok() && (rc = sqlite3_step(*list)) == SQLITE_ROW) {
        ++count;
        auto text = [&](int column) {
            const unsigned char* t = sqlite3_column_text(*list, column);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        const std::string type = text(0), name = text(1), table = text(2), sql = text(3);
        bool known = false, named = false;
        for (size_t i = 0; i < std::size(kObjects); ++i) {
            const TObject& o = kObjects[i];
            named = named || name == o.Name;
            if (!seen[i] && type == o.Type && name == o.Name && table == o.Table && sql == o.Sql &&
                sqlite3_column_type(*list, 3) == SQLITE_TEXT)
                known = seen[i] = true;
        }
        if (!known && named && differs.empty())
            differs = type + " " + name;
        else if (!known && !named && foreign.empty())
            foreign = type + " " + Quoted(sqlite3_column_text(*list, 1));
    }
    if (rc != SQLITE_DONE) {
        *damaged = applicationId == kApplicationId && (sqlite3_errcode(db) & 0xff) == SQLITE_CORRUPT;
        *error = "the file is damaged or not a database (" + std::string(sqlite3_errmsg(db)) + ")";
        return false;
    }
    *empty = count == 0;
    if (*empty)
        return true;
    if (applicationId != kApplicationId) {
        *error = "the file is a database but not an archive of this system";
        return false;
    }
    if (!foreign.empty()) {
        *error = "the file holds " + foreign + ", which is no part of an archive";
        return false;
    }
    if (!differs.empty()) {
        *error = "the file's " + differs + " differs from the archive's";
        return false;
    }
    for (size_t i = 0; i < std::size(kObjects); ++i) {
        if (!seen[i]) {
            *error = std::string("the file lacks the archive's ") + kObjects[i].Type + " " + kObjects[i].Name;
            return false;
        }
    }
    if (encoding != "UTF-8") {
        *error = "the file's texts are in " + encoding + ", not UTF-8";
        return false;
    }
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Counts a check's work and ends it at its bound or at a stop.
struct TCheckBudget {
    int Units = 0;
    int Bound = 0;
    const std::atomic<bool>* Stop = nullptr;
    bool Stopped() const { return Stop && Stop->load(std::memory_order_relaxed); }
};

int CheckProgress(void* budget)
{
    auto* b = static_cast<TCheckBudget*>(budget);
    return ++b->Units > b->Bound || b->Stopped() ? 1 : 0;
}

// Whether an SQLite result code says the file itself is damaged.
bool IsDamage(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Whether SQLite finds the pages of db sound: the first fault it names in *error. What it
// says of a row's contents ("TEXT value in samples.tag") is no fault of the pages: reads
// and the purge take such rows. A check cut short by its bound counts as sound (the rest is
// checked when it is met).
TStep CheckPages(sqlite3* db, TCheckBudget& budget, std::string* error)
{
    budget.Units = 0;
    budget.Bound = kPageCheckUnits;
    TStatement check(db, "PRAGMA quick_check(100)");
    int rc = check.Ok() ? SQLITE_ROW : sqlite3_errcode(db);
    while (check.Ok() && (rc = sqlite3_step(*check)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(*check, 0);
        std::string fault = text ? reinterpret_cast<const char*>(text) : "";
        // The first fault comes after "*** in database main ***".
        if (fault.rfind("*** ", 0) == 0 && fault.find('\n') != std::string::npos)
            fault.erase(0, fault.find('\n') + 1);
        if (fault == "ok" || fault.find(" value in ") != std::string::npos)
            continue;
        fault = fault.substr(0, std::min<size_t>(fault.find('\n'), 200));
        for (char& c : fault)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        *error = "the file is damaged (" + fault + ")";
        return TStep::Damaged;
    }
    if (budget.Stopped()) {
        *error = "the check was stopped";
        return TStep::Refused;
    }
    const int code = sqlite3_errcode(db);
    if (rc == SQLITE_DONE || (code & 0xff) == SQLITE_INTERRUPT)
        return TStep::Done;
    if (IsDamage(code)) {
        *error = "the file is damaged (" + ErrorOf(db) + ")";
        return TStep::Damaged;
    }
    *error = "cannot be read: " + ErrorOf(db);
    return TStep::Refused;
}

// Checks a file that is there before anything opens it for writing: read-only, with a
// bound on the work, so that a refused file stays byte for byte as it was. Done: usable
// (or not there; *archive: it holds the archive's objects); Damaged: an archive whose
// pages are damaged; Refused: not to be used.
TStep CheckFile(const std::string& file, const std::atomic<bool>* stop, bool* archive, std::string* error)
{
    *archive = false;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return TStep::Done;
        *error = std::string("cannot be opened: ") + std::strerror(errno);
        return TStep::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "is not a regular file";
        return TStep::Refused;
    }
    if (st.st_size == 0)
        return TStep::Done;
    const std::string wal = file + "-wal", shm = file + "-shm";
    const bool hadWal = Exists(wal), hadShm = Exists(shm);
    sqlite3* db = nullptr;
    TStep result = TStep::Refused;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *error = "cannot be opened: " + ErrorOf(db);
    } else {
        Harden(db);
        TCheckBudget budget{0, kCheckUnits, stop};
        sqlite3_progress_handler(db, kCheckStep, CheckProgress, &budget);
        bool empty = false, damaged = false;
        if (CheckLayout(db, &empty, &damaged, error)) {
            result = empty ? TStep::Done : CheckPages(db, budget, error);
            *archive = !empty && result == TStep::Done;
        } else if (budget.Stopped()) {
            *error = "the check was stopped";
        } else if (damaged) {
            result = TStep::Damaged;
        }
    }
    sqlite3_close_v2(db);
    // Reading a file in WAL mode makes its two companions; a file not used gets none.
    if (result != TStep::Done) {
        if (!hadWal)
            ::unlink(wal.c_str());
        if (!hadShm)
            ::unlink(shm.c_str());
    }
    return result;
}

// What a failed commit or purge means: damage ends the file, anything else (a full disk,
// a lock held by another program, an I/O error) is tried again.
TStep CommitResult(int code)
{
    return IsDamage(code) ? TStep::Damaged : TStep::Retry;
}

// What a failure while preparing the file for writing means: as a commit's, but a file or
// folder that refuses writing is read-only; an open that fails for want of space or
// descriptors is tried again, any other is the file's fault.
TStep PrepareResult(sqlite3* db, int code)
{
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return TStep::Damaged;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return TStep::ReadOnly;
    case SQLITE_CANTOPEN:
        switch (db ? sqlite3_system_errno(db) : 0) {
        case EACCES:
        case EPERM:
        case EROFS:
            return TStep::ReadOnly;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EMFILE:
        case ENFILE:
        case EIO:
        case EINTR:
        case EAGAIN:
        case ENOMEM:
            return TStep::Retry;
        default:
            return TStep::Refused;
        }
    default:
        return TStep::Retry;
    }
}

// Why this process cannot write the file (or make its companions beside it); empty when it
// can. Asked with the effective identity, as the open will be.
std::string WhyReadOnly(const std::string& file)
{
    auto refused = [](const std::string& path, int mode) {
        return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0 &&
               (errno == EACCES || errno == EROFS || errno == EPERM);
    };
    if (refused(file, W_OK))
        return "the file is read-only";
    std::string folder = std::filesystem::path(file).parent_path().string();
    if (folder.empty())
        folder = ".";
    if (refused(folder, W_OK | X_OK))
        return "its folder is read-only";
    return {};
}

// "<file>.damaged-YYYYMMDD-HHMMSS", with "-2", "-3", ... after it when that name is taken;
// empty when every one is.
std::string AsideName(const std::string& file)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file + ".damaged-" + stamp;
    for (int n = 1; n <= 100; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (!Exists(name) && !Exists(name + "-wal"))
            return name;
    }
    return {};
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
        *error = "cannot be opened for reading: " + ErrorOf(FReadDb);
        return false;
    }
    sqlite3_busy_timeout(FReadDb, kBusyTimeoutMs);
    // The same check as before writing: a file whose layout is not exactly the archive's
    // (triggers, views, other columns) is not read either.
    Harden(FReadDb);
    TCheckBudget budget{0, kCheckUnits, FSettings.Stop};
    sqlite3_progress_handler(FReadDb, kCheckStep, CheckProgress, &budget);
    bool empty = false, damaged = false;
    const bool ok = CheckLayout(FReadDb, &empty, &damaged, error);
    sqlite3_progress_handler(FReadDb, 0, nullptr, nullptr);
    if (ok && empty) {
        *error = "the file is not an archive of this system";
        return false;
    }
    return ok;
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
        if (!OpenReadOnly(error))
            return false;
        Journal("archive " + FSettings.File + ": " + why +
                    "; recording is off, the values of this run are not kept; the archive is only read",
                kCodeReadOnly);
        return true;
    };
    if (const std::string why = WhyReadOnly(FSettings.File); !why.empty())
        return readOnly(why, "cannot be created: " + why);
    // Nothing is written before the file has shown itself to be an archive or empty, with
    // sound pages.
    std::string why;
    bool archive = false;
    switch (CheckFile(FSettings.File, FSettings.Stop, &archive, &why)) {
    case TStep::Done:
        // Read from the start, also while the opening for writing waits.
        FReadable = archive;
        break;
    case TStep::Damaged:
        if (!SetAside(why, error))
            return false;
        break;
    default:
        *error = why;
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        switch (PrepareWriter(&why)) {
        case TStep::Done:
            return true;
        case TStep::Retry:
            // The writer tries again; the values wait in the queue meanwhile.
            FStalled = true;
            FDropsWhileStalled = true;
            Journal("archive " + FSettings.File + ": cannot open for writing (" + why +
                        "); the values are kept in memory and the opening is tried again",
                    kCodeStalled);
            return true;
        case TStep::ReadOnly:
            return readOnly(why, why);
        case TStep::Damaged:
            // Damaged between the check and the write lock: once more, in a new file.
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
    auto failedWith = [&](const std::string& what, int rc) { return failed(what, PrepareResult(FWriteDb, rc)); };
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(FSettings.File.c_str(), &FWriteDb, flags, nullptr);
    if (rc != SQLITE_OK)
        return failedWith("cannot be opened: " + ErrorOf(FWriteDb), rc);
    Harden(FWriteDb);
    sqlite3_busy_timeout(FWriteDb, kBusyTimeoutMs);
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
        return failedWith("cannot switch to WAL mode (" + ErrorOf(FWriteDb) + ")", rc);
    if (mode != "wal")
        return failedWith("cannot switch to WAL mode (" + mode + ")", SQLITE_ERROR);
    // A commit reaches the file without waiting for the disk (the WAL is synced at its
    // checkpoints), which a killed process does not undo; a larger cache and fewer
    // checkpoints keep the index's pages at hand.
    for (const char* sql : {"PRAGMA synchronous=NORMAL", "PRAGMA cache_size=-16384", "PRAGMA wal_autocheckpoint=4000",
                            "BEGIN IMMEDIATE"}) {
        rc = sqlite3_exec(FWriteDb, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return failedWith(ErrorOf(FWriteDb), rc);
    }
    // Once more under the write lock: another program may have changed the file since.
    bool empty = false, damaged = false;
    std::string layout;
    if (!CheckLayout(FWriteDb, &empty, &damaged, &layout)) {
        // A read that failed for want of memory or of the disk is tried again.
        const int code = sqlite3_errcode(FWriteDb) & 0xff;
        return failed(layout, damaged                                                               ? TStep::Damaged
                              : code == SQLITE_IOERR || code == SQLITE_NOMEM || code == SQLITE_BUSY ? TStep::Retry
                                                                                                    : TStep::Refused);
    }
    const std::string markFile = "PRAGMA application_id=" + std::to_string(kApplicationId);
    rc = empty ? sqlite3_exec(FWriteDb, markFile.c_str(), nullptr, nullptr, nullptr) : SQLITE_OK;
    for (size_t i = 0; rc == SQLITE_OK && empty && i < std::size(kObjects); ++i)
        rc = sqlite3_exec(FWriteDb, kObjects[i].Sql, nullptr, nullptr, nullptr);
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
        return failedWith("cannot prepare the file (" + ErrorOf(FWriteDb) + ")", rc);
    rc = sqlite3_prepare_v2(FWriteDb, kInsert, -1, &FInsert, nullptr);
    if (rc != SQLITE_OK)
        return failedWith(ErrorOf(FWriteDb), rc);
    if (FCarryOver)
        FWritten.fetch_add(carried, std::memory_order_relaxed);
    FCarryOver = false;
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
    const std::string& file = FSettings.File;
    const std::string aside = AsideName(file);
    if (aside.empty() || ::rename(file.c_str(), aside.c_str()) != 0) {
        *error = why + "; cannot be set aside: " + (aside.empty() ? "no free name" : std::strerror(errno));
        return false;
    }
    // The log holds the file's last commits: it goes with it. The index beside them is
    // made anew from the log by whoever opens it.
    if (Exists(file + "-wal"))
        ::rename((file + "-wal").c_str(), (aside + "-wal").c_str());
    ::unlink((file + "-shm").c_str());
    Journal("archive " + file + ": " + why + "; set aside as " + aside + ", recording goes on in a new file",
            kCodeSetAside);
    FCarryOver = !FLastOfTag.empty();
    return true;
}

bool TArchive::Reader(sqlite3** db)
{
    *db = FReadDb;
    if (FReadOnly)
        return FReadDb != nullptr;
    const uint64_t generation = FGeneration.load();
    // A request made from a callback keeps the connection of the outer one.
    if (FReadDb && (FReadGeneration == generation || !sqlite3_get_autocommit(FReadDb)))
        return true;
    sqlite3_close_v2(FReadDb);
    FReadDb = nullptr;
    *db = nullptr;
    if (!FReadable)
        return true;
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(FSettings.File.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(opened);
        return false;
    }
    Harden(opened);
    sqlite3_busy_timeout(opened, kBusyTimeoutMs);
    FReadDb = *db = opened;
    FReadGeneration = generation;
    return true;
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
    CloseWriter();
    sqlite3_close_v2(FReadDb);
    FReadDb = nullptr;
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
    // Rows taken from the queue and not committed yet. While the file cannot be written
    // they stay here and the queue fills behind them, up to its capacity; what comes after
    // is dropped.
    std::vector<TSample> batch;
    batch.reserve(FSettings.QueueCapacity);
    const int firstRetryMs = FSettings.BatchMs;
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
                    return FDamageReported ||
                           (!FHold && (FQueue.size() * 2 >= FSettings.QueueCapacity || FFlushWanted != FFlushDone));
                });
                stopping = stop.stop_requested();
                if (FHold && !stopping && !FDamageReported) {
                    lock.unlock();
                    JournalDrops(false);
                    continue;
                }
                // Held, the writer only sets a damaged file aside: what is queued stays.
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
        }
        JournalDrops(stopping);
        // By tag and time, each tag's rows go to neighbouring index pages; equal times
        // keep their order, which the row ids then carry.
        if (fresh)
            std::stable_sort(batch.begin(), batch.end(), [](const TSample& a, const TSample& b) {
                return a.Tag != b.Tag ? a.Tag < b.Tag : a.Key < b.Key;
            });
        std::string why = damage;
        TStep step = damage.empty() ? TStep::Done : TStep::Damaged;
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
        const TStep step = PrepareWriter(why);
        // A file or folder that turned read-only may turn back: tried again.
        if (step != TStep::Done)
            return step == TStep::ReadOnly ? TStep::Retry : step;
    }
    if (batch.empty())
        return TStep::Done;
    const int rc = CommitBatch(batch, why);
    return rc == SQLITE_OK ? TStep::Done : CommitResult(rc);
}

int TArchive::CommitBatch(const std::vector<TSample>& batch, std::string* why)
{
    // A failed statement may have ended the transaction already (a full disk does).
    auto failed = [&](int rc) {
        *why = ErrorOf(FWriteDb);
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
    if (CommitResult(rc) == TStep::Damaged)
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
    if (!ok && IsDamage(sqlite3_errcode(db)))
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
    if (!ok && IsDamage(sqlite3_errcode(db)))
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
