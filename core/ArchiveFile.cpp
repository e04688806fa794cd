#include "core/ArchiveFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <thread>
#include <vector>

namespace ArchiveFile {

namespace {

// Work allowed to the check of a file's layout, in units of kCheckStep VM instructions; a
// file of this system's takes a few units.
constexpr int kCheckStep = 1000;
constexpr int kCheckUnits = 20000;
// Work allowed to the check of a file's pages (quick_check) in the same units, about one a
// page: a file of some 1 GB is checked whole in a few seconds; of a larger one the part
// checked within the bound, and damage further in is found when it is met.
constexpr int kPageCheckUnits = 300000;
// The check waits for another program's lock in steps of this, watching the stop.
constexpr int kBusyStepMs = 20;

// The one integer or text a statement answers; false when it answers an error.
bool QueryInt(sqlite3* db, const char* sql, int64_t* value)
{
    TStatement s(db, sql);
    if (!s.Ok() || sqlite3_step(*s) != SQLITE_ROW)
        return false;
    *value = sqlite3_column_int64(*s, 0);
    return true;
}

bool QueryText(sqlite3* db, const char* sql, std::string* value)
{
    TStatement s(db, sql);
    if (!s.Ok() || sqlite3_step(*s) != SQLITE_ROW)
        return false;
    const unsigned char* text = sqlite3_column_text(*s, 0);
    *value = text ? reinterpret_cast<const char*>(text) : "";
    return true;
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

// Whether the system's error behind a failed open passes: no space, no descriptor, an
// interrupted call.
bool PassingErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EMFILE:
    case ENFILE:
    case EIO:
    case EINTR:
    case EAGAIN:
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

// What a read of db that failed means. Only SQLite's own word makes damage; a lock, the
// disk, a file-size limit (the companions cannot be made or grown) or memory pass.
TStep ReadFailure(sqlite3* db, std::string* error)
{
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_NOTADB) {
        *error = "the file is not a database";
        return TStep::Damaged;
    }
    if (code == SQLITE_CORRUPT) {
        *error = "the file is damaged (" + std::string(sqlite3_errmsg(db)) + ")";
        return TStep::Damaged;
    }
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
        *error = "cannot be read now: " + ErrorOf(db);
        return TStep::Retry;
    case SQLITE_CANTOPEN:
        *error = "cannot be read now: " + ErrorOf(db);
        if (PassingErrno(sqlite3_system_errno(db)))
            return TStep::Retry;
        *error = "cannot be read: " + ErrorOf(db);
        return TStep::Refused;
    default:
        *error = "cannot be read: " + ErrorOf(db);
        return TStep::Refused;
    }
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The names SQLite gives the companions of a database file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
// What a rollback journal that SQLite finished writing begins with.
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// Where the header keeps the application id (big-endian).
constexpr off_t kApplicationIdAt = 68;

// The length of the database path that path is a companion of; 0 when it is none.
size_t CompanionBase(const char* path)
{
    const size_t length = std::strlen(path);
    for (const char* suffix : kCompanions) {
        const size_t n = std::strlen(suffix);
        if (length > n && std::strcmp(path + length - n, suffix) == 0)
            return length - n;
    }
    return 0;
}

// Why the file st describes is not a companion of the database at base: empty when it is
// one (the database itself need not be there).
std::string FaultOf(const struct stat& st, const std::string& base)
{
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    if (st.st_nlink != 1)
        return "has " + std::to_string(st.st_nlink) + " links: it is a file elsewhere too";
    struct stat db {};
    if (::stat(base.c_str(), &db) == 0) {
        if (st.st_dev != db.st_dev)
            return "is on another device";
        if (st.st_uid != db.st_uid && st.st_uid != ::geteuid())
            return "belongs to another user";
    }
    return {};
}

using TOpenCall = int (*)(const char*, int, int);
TOpenCall SystemOpen = nullptr;
int (*UnixOpen)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*) = nullptr;

// SQLite's open of every file: a companion is made here (then it is new, and the
// archive's own) or checked on the descriptor opened, before SQLite reads or writes
// through it. Refused: EMLINK, which no open of a file that SQLite may use answers.
int GuardedOpen(const char* path, int flags, int mode)
{
    const size_t base = path ? CompanionBase(path) : 0;
    // An exclusive open makes a new file or fails.
    if (base == 0 || ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0))
        return SystemOpen(path, flags, mode);
    flags |= O_NOFOLLOW;
    int fd = -1;
    // Non-blocking, so that a FIFO put there cannot hold the open.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = SystemOpen(path, (flags & ~O_CREAT) | O_NONBLOCK, mode);
        if (fd >= 0 || errno != ENOENT || (flags & O_CREAT) == 0)
            break;
        fd = SystemOpen(path, flags | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    if (fd < 0)
        return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !FaultOf(st, std::string(path, base)).empty()) {
        ::close(fd);
        errno = EMLINK;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The look's open: the log and the journals beside the file are only read, never made.
int LookOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if ((flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL)) != 0) {
        flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_EXCLUSIVE);
        flags |= SQLITE_OPEN_READONLY;
    }
    return UnixOpen(vfs, name, file, flags, outFlags);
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

// Another program's lock is waited for as the writer waits for it, but a stop ends the wait.
int CheckBusy(void* budget, int count)
{
    const auto* b = static_cast<const TCheckBudget*>(budget);
    if (b->Stopped() || count * kBusyStepMs >= kBusyTimeoutMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyStepMs));
    return 1;
}

// CheckLayout's reading, without its bound.
TStep ReadLayout(sqlite3* db, bool* empty, std::string* error)
{
    int64_t applicationId = 0;
    std::string encoding;
    if (!QueryInt(db, "PRAGMA application_id", &applicationId) || !QueryText(db, "PRAGMA encoding", &encoding))
        return ReadFailure(db, error);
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
    if (rc != SQLITE_DONE)
        return ReadFailure(db, error);
    *empty = count == 0;
    if (*empty)
        return TStep::Done;
    *error = "";
    if (applicationId != kApplicationId)
        *error = "the file is a database but not an archive of this system";
    else if (!foreign.empty())
        *error = "the file holds " + foreign + ", which is no part of an archive";
    else if (!differs.empty())
        *error = "the file's " + differs + " differs from the archive's";
    for (size_t i = 0; i < std::size(kObjects) && error->empty(); ++i)
        if (!seen[i])
            *error = std::string("the file lacks the archive's ") + kObjects[i].Type + " " + kObjects[i].Name;
    if (error->empty() && encoding != "UTF-8")
        *error = "the file's texts are in " + encoding + ", not UTF-8";
    return error->empty() ? TStep::Done : TStep::Refused;
}

// Whether SQLite finds the pages of db sound: the first fault it names in *error. What it
// says of a row's contents ("TEXT value in samples.tag") is no fault of the pages: reads
// and the purge take such rows. A check cut short by its bound counts as sound (the rest is
// checked when it is met).
TStep CheckPages(sqlite3* db, const TCheckBudget& budget, std::string* error)
{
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
    if (rc == SQLITE_DONE || (sqlite3_errcode(db) & 0xff) == SQLITE_INTERRUPT)
        return TStep::Done;
    return ReadFailure(db, error);
}

// "<file>.<kind>-YYYYMMDD-HHMMSS", with "-2", "-3", ... after it when that name is taken;
// empty when every one is.
std::string AsideName(const std::string& file, const char* kind)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file + "." + kind + "-" + stamp;
    for (int n = 1; n <= 100; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (!Exists(name) && !Exists(name + "-wal") && !Exists(name + "-shm") && !Exists(name + "-journal"))
            return name;
    }
    return {};
}

// The application id in the header of file, read as bytes: 0 when there is none.
uint32_t ApplicationIdOf(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char id[4] = {};
    const ssize_t n = ::pread(fd, id, sizeof id, kApplicationIdAt);
    ::close(fd);
    return n == sizeof id ? uint32_t(id[0]) << 24 | uint32_t(id[1]) << 16 | uint32_t(id[2]) << 8 | id[3] : 0;
}

// CheckFile's reading of the file st describes, on a connection that only reads. *hot:
// SQLite found a hot journal, which only a connection that may write plays back.
TStep CheckOnce(const std::string& file, const struct stat& st, const std::atomic<bool>* stop, bool* archive,
                TIdentity* found, std::string* error, bool* hot)
{
    *hot = false;
    const std::string wal = file + "-wal", shm = file + "-shm";
    const bool hadWal = Exists(wal), hadShm = Exists(shm);
    sqlite3* db = nullptr;
    TStep result = TStep::Refused;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *error = "cannot be opened: " + ErrorOf(db);
        if ((sqlite3_errcode(db) & 0xff) == SQLITE_CANTOPEN && PassingErrno(sqlite3_system_errno(db)))
            result = TStep::Retry;
    } else if (*found = OpenedIdentity(db, file); !found->Valid || found->Links != 1) {
        *error = "the file was replaced while it was checked";
        result = TStep::Retry;
    } else if (st.st_size == 0) {
        // A file of no bytes is a database of no pages: the new archive's.
        result = TStep::Done;
    } else {
        Harden(db);
        TCheckBudget budget{0, kPageCheckUnits, stop};
        sqlite3_busy_handler(db, CheckBusy, &budget);
        bool empty = false;
        result = CheckLayout(db, stop, &empty, error);
        *hot = result != TStep::Done && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK;
        // The pages are checked whether the file holds tables or not: one with none may
        // still be damaged (its free list), and nothing writes to it before the check.
        if (result == TStep::Done) {
            sqlite3_progress_handler(db, kCheckStep, CheckProgress, &budget);
            result = CheckPages(db, budget, error);
        }
        *archive = !empty && result == TStep::Done;
        if (budget.Stopped()) {
            *error = "the check was stopped";
            result = TStep::Refused;
        }
    }
    sqlite3_close_v2(db);
    // Reading a file in WAL mode makes its two companions; a file not used gets none.
    if (result != TStep::Done) {
        *found = {};
        if (!hadWal)
            ::unlink(wal.c_str());
        if (!hadShm)
            ::unlink(shm.c_str());
    }
    return result;
}

// Plays a hot journal back into file: a connection that may write takes the file's shared
// lock, and SQLite rolls the transaction back and removes the journal.
TStep RollBack(const std::string& file, const std::atomic<bool>* stop, std::string* error)
{
    sqlite3* db = nullptr;
    TStep result = TStep::Done;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *error = "cannot roll back the transaction left in its rollback journal: " + ErrorOf(db);
        result = PrepareResult(db, sqlite3_errcode(db));
    } else {
        Harden(db);
        TCheckBudget budget{0, kPageCheckUnits, stop};
        sqlite3_busy_handler(db, CheckBusy, &budget);
        int64_t version = 0;
        if (!QueryInt(db, "PRAGMA schema_version", &version)) {
            result = ReadFailure(db, error);
            *error = "cannot roll back the transaction left in its rollback journal: " + *error;
        }
    }
    sqlite3_close_v2(db);
    return result == TStep::ReadOnly ? TStep::Refused : result;
}

}  // namespace

TStatement::TStatement(sqlite3* db, const char* sql)
{
    FRc = sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr);
}

TStatement::~TStatement()
{
    sqlite3_finalize(FStmt);
}

TIdentity IdentityOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, mode_t(st.st_mode & 07777), st.st_nlink};
}

TIdentity OpenedIdentity(sqlite3* db, const std::string& path)
{
    const TIdentity named = IdentityOf(path);
    // SQLite knows the file it opened: the path's file is that one unless it has moved.
    int moved = 1;
    if (!named.Valid || sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved)
        return {};
    return named;
}

bool GuardCompanions()
{
    static const bool installed = [] {
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        if (!unix || unix->iVersion < 3 || !unix->xGetSystemCall || !unix->xSetSystemCall)
            return false;
        SystemOpen = reinterpret_cast<TOpenCall>(unix->xGetSystemCall(unix, "open"));
        if (!SystemOpen ||
            unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(GuardedOpen)) != SQLITE_OK)
            return false;
        // The look is the unix file system but for its opens of the log and the journals.
        static sqlite3_vfs look = *unix;
        look.zName = kLookVfs;
        UnixOpen = unix->xOpen;
        look.xOpen = LookOpen;
        return sqlite3_vfs_register(&look, 0) == SQLITE_OK;
    }();
    return installed;
}

std::string CompanionFault(const std::string& file)
{
    for (const char* suffix : kCompanions) {
        const std::string path = file + suffix;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (const std::string why = FaultOf(st, file); !why.empty())
            return "its companion " + path + " " + why +
                   "; it is not the archive's own, and nothing is written "
                   "through it";
    }
    return {};
}

TJournal JournalOf(const std::string& file)
{
    const int fd = ::open((file + "-journal").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return TJournal::None;
    struct stat st {};
    unsigned char head[sizeof kJournalMagic] = {};
    ssize_t n = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    // SQLite writes the header's first bytes last; a journal that begins with a zero is
    // one it ignores.
    if (n <= 0 || head[0] == 0)
        return TJournal::None;
    return n == sizeof head && std::memcmp(head, kJournalMagic, sizeof head) == 0 ? TJournal::Rollback
                                                                                  : TJournal::Stray;
}

bool SetAsideJournal(const std::string& file, std::string* aside, std::string* error)
{
    const std::string name = AsideName(file, "damaged");
    *aside = name.empty() ? "" : name + "-journal";
    if (name.empty() || ::rename((file + "-journal").c_str(), aside->c_str()) != 0) {
        *error = "its rollback journal " + file + "-journal is not one of SQLite's and cannot be set aside: " +
                 (name.empty() ? "no free name" : std::strerror(errno));
        return false;
    }
    return true;
}

void Harden(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

std::string ErrorOf(sqlite3* db)
{
    if (!db)
        return "out of memory";
    std::string text = sqlite3_errmsg(db);
    const int system = sqlite3_system_errno(db);
    if (system != 0 && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CANTOPEN) {
        // The companions' check refused one: it says which and why.
        const char* file = sqlite3_db_filename(db, "main");
        const std::string fault = system == EMLINK && file ? CompanionFault(file) : std::string();
        text += " (" + (fault.empty() ? std::string(std::strerror(system)) : fault) + ")";
    }
    return text;
}

bool IsDamage(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

TStep CheckLayout(sqlite3* db, const std::atomic<bool>* stop, bool* empty, std::string* error)
{
    TCheckBudget budget{0, kCheckUnits, stop};
    sqlite3_progress_handler(db, kCheckStep, CheckProgress, &budget);
    const TStep step = ReadLayout(db, empty, error);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (budget.Stopped()) {
        *error = "the check was stopped";
        return TStep::Refused;
    }
    return step;
}

TStep CheckFile(const std::string& file, const std::atomic<bool>* stop, bool* archive, TIdentity* found,
                std::string* error, std::string* note)
{
    *archive = false;
    *found = {};
    note->clear();
    if (!GuardCompanions()) {
        *error = "this SQLite cannot check the files beside the archive";
        return TStep::Refused;
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return TStep::Done;
        *error = std::string("cannot be opened: ") + std::strerror(errno);
        return PassingErrno(errno) ? TStep::Retry : TStep::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "is not a regular file";
        return TStep::Refused;
    }
    // A second name would let what the archive writes land in a file elsewhere.
    if (st.st_nlink != 1) {
        *error = "the file has " + std::to_string(st.st_nlink) + " links: it is a file elsewhere too";
        return TStep::Refused;
    }
    if (*error = CompanionFault(file); !error->empty())
        return TStep::Refused;
    // A journal no writer of SQLite made would be played back into the file as a hot one.
    const TJournal journal = JournalOf(file);
    if (journal == TJournal::Stray) {
        std::string aside;
        if (!SetAsideJournal(file, &aside, error))
            return TStep::Refused;
        *note = "its rollback journal " + file + "-journal is not one of SQLite's; set aside as " + aside +
                ", the file itself is used";
    }
    bool hot = false;
    TStep result = CheckOnce(file, st, stop, archive, found, error, &hot);
    if (hot) {
        // What a killed writer left half done in the journal is undone before the check, as
        // any writer's opening would undo it; another program's database is left to it.
        if (journal != TJournal::Rollback || ApplicationIdOf(file) != kApplicationId) {
            *error =
                "the file is a database but not an archive of this system, with a transaction left unfinished "
                "in its rollback journal";
            return TStep::Refused;
        }
        result = RollBack(file, stop, error);
        if (result == TStep::Done)
            result = CheckOnce(file, st, stop, archive, found, error, &hot);
        if (hot) {
            *error = "the transaction left in its rollback journal cannot be rolled back";
            result = TStep::Retry;
        }
    }
    return result;
}

TStep CommitResult(int code)
{
    return IsDamage(code) ? TStep::Damaged : TStep::Retry;
}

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
    case SQLITE_CANTOPEN: {
        const int error = db ? sqlite3_system_errno(db) : 0;
        if (error == EACCES || error == EPERM || error == EROFS)
            return TStep::ReadOnly;
        return PassingErrno(error) ? TStep::Retry : TStep::Refused;
    }
    default:
        return TStep::Retry;
    }
}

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

bool SetAside(const std::string& file, std::string* aside, std::string* error)
{
    *aside = AsideName(file, "damaged");
    if (aside->empty() || ::rename(file.c_str(), aside->c_str()) != 0) {
        *error = std::string("cannot be set aside: ") + (aside->empty() ? "no free name" : std::strerror(errno));
        return false;
    }
    if (Exists(file + "-wal"))
        ::rename((file + "-wal").c_str(), (*aside + "-wal").c_str());
    ::unlink((file + "-shm").c_str());
    return true;
}

int CopyBeside(sqlite3* db, const std::string& file, mode_t mode, std::string* copy, std::string* error)
{
    std::vector<char> name(file.begin(), file.end());
    for (const char c : std::string(".copy-XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        const int failure = errno;
        *error = std::string("cannot make a new file: ") + std::strerror(failure);
        return failure == ENOSPC || failure == EDQUOT || failure == EFBIG ? SQLITE_FULL : SQLITE_CANTOPEN;
    }
    ::fchmod(fd, (mode & 0777) != 0 ? (mode & 0777) : 0644);
    ::close(fd);
    *copy = name.data();
    // A file of no bytes is an empty database: the copy fills it.
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(copy->c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        Harden(out);
        sqlite3_busy_timeout(out, kBusyTimeoutMs);
        sqlite3_backup* backup = sqlite3_backup_init(out, "main", db, "main");
        if (!backup) {
            rc = sqlite3_errcode(out);
        } else {
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    if (rc != SQLITE_OK)
        *error = std::string("cannot copy what it held: ") + sqlite3_errstr(rc);
    if (sqlite3_close(out) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_IOERR;
        *error = "cannot copy what it held: the new file cannot be closed";
    }
    if (rc != SQLITE_OK) {
        ::unlink(copy->c_str());
        ::unlink((*copy + "-journal").c_str());
        copy->clear();
    }
    return rc;
}

bool Replace(const std::string& file, const std::string& copy, const TIdentity& ourLog, const TIdentity& ourIndex,
             std::string* aside, std::string* error)
{
    aside->clear();
    std::string name;
    auto setAside = [&](const std::string& path, const std::string& suffix) {
        if (name.empty())
            name = AsideName(file, "foreign");
        if (name.empty() || ::rename(path.c_str(), (name + suffix).c_str()) != 0) {
            *error = "cannot set aside " + path + ": " + (name.empty() ? "no free name" : std::strerror(errno));
            return false;
        }
        return true;
    };
    if (IdentityOf(file).Valid && !setAside(file, ""))
        return false;
    // A log or index beside the path that is not the archive's came with the file found
    // there; the archive's own describe the file it had open and would spoil any other.
    const std::pair<const char*, const TIdentity*> companions[] = {
        {"-wal", &ourLog}, {"-shm", &ourIndex}, {"-journal", nullptr}};
    for (const auto& [suffix, ours] : companions) {
        const std::string path = file + suffix;
        const TIdentity there = IdentityOf(path);
        if (!there.Valid)
            continue;
        if (ours && ours->Valid && ours->Same(there)) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                *error = "cannot remove " + path + ": " + std::strerror(errno);
                return false;
            }
        } else if (!setAside(path, suffix)) {
            return false;
        }
    }
    *aside = name;
    if (!copy.empty() && ::rename(copy.c_str(), file.c_str()) != 0) {
        *error = "cannot put the new file in place: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace ArchiveFile
