#pragma once
// The archive's file keeping, beside the writer and the reads (core/Archive): the check of
// a file found at the archive's path before anything writes to it, what a failure on the
// file means, setting a file aside under a name that says why, which file a path names
// (so that a file replaced or removed under the archive is noticed), and a copy of what an
// open connection holds into a new file that then takes the path.
//
// Threads: free functions over the connection and the paths they are given; the caller
// owns both.
//
// Errors: each answers what came of it as a TStep, with a text for the journal. Damage is
// only what SQLite itself reports: a file damaged or not a database, pages that fail
// quick_check. A lock another program holds, a full disk or a file-size limit is tried
// again, never damage; a database that is not this system's archive is refused and left
// as it was.
//
// Companions: the log (-wal), its index (-shm) and the rollback journal (-journal) beside
// the file are checked as the file is: a regular file of one link, the archive's own (its
// device, its owner or this process's user). Every SQLite open of a companion in the
// process goes through that check on the descriptor it opened, before anything reads or
// writes through it, so that a name planted between a check and an open is refused too.
#include <sys/types.h>

#include <atomic>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace ArchiveFile {

// Marks a file as this system's archive ("KOVA").
constexpr int kApplicationId = 0x4B4F5641;
// How long a connection waits for another program's lock before the step is tried again.
constexpr int kBusyTimeoutMs = 2000;

// What came of a step on the file: done, tried again later, the file is damaged, it cannot
// be written at all, or it is not an archive of this system.
enum class TStep { Done, Retry, Damaged, ReadOnly, Refused };

// The archive's objects as the file keeps them; a file with anything else is not used.
struct TObject {
    const char* Type;
    const char* Name;
    const char* Table;
    const char* Sql;
};
inline constexpr TObject kObjects[] = {
    {"table", "tags", "tags", "CREATE TABLE tags(id INTEGER PRIMARY KEY, name TEXT NOT NULL)"},
    {"table", "samples", "samples",
     "CREATE TABLE samples(tag INTEGER NOT NULL, t INTEGER NOT NULL, value REAL NOT NULL)"},
    {"index", "samples_by_tag", "samples", "CREATE INDEX samples_by_tag ON samples(tag, t)"},
};

// A prepared statement that finalizes itself.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    bool Ok() const { return FRc == 0 && FStmt; }
    sqlite3_stmt* operator*() const { return FStmt; }

private:
    sqlite3_stmt* FStmt = nullptr;
    int FRc;
};

// Which file a path names (through a symbolic link). Valid false: nothing there.
struct TIdentity {
    bool Valid = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    mode_t Mode = 0;  // permission bits, for a file that takes its place
    nlink_t Links = 0;
    bool Same(const TIdentity& other) const
    {
        return Valid == other.Valid && (!Valid || (Device == other.Device && Inode == other.Inode));
    }
};
TIdentity IdentityOf(const std::string& path);
// The file db's main database has open, when path still names it; Valid false when the
// path names another file or none.
TIdentity OpenedIdentity(sqlite3* db, const std::string& path);

// Installs the check of companions on SQLite's opens, and the look's file system (kLookVfs),
// once for the process; false when this SQLite offers neither, and then no archive is used.
bool GuardCompanions();
// SQLite's file system for a look at a file that must stay as it was: its log and journal
// are opened for reading only and never made. With readonly_shm=1 the log's index is read
// only too, or built in memory when no other connection keeps it.
constexpr const char* kLookVfs = "kov-archive-look";
// Why a companion beside file cannot be used (its name and the reason); empty when each
// one is missing or the archive's own.
std::string CompanionFault(const std::string& file);

// What stands at "<file>-journal": nothing (missing, empty, or a header SQLite has not
// finished, which it ignores), SQLite's rollback journal (a transaction left unfinished
// by a writer that was killed, or one under way), or anything else, which SQLite would
// take for a hot journal and no writer of SQLite made.
enum class TJournal { None, Rollback, Stray };
TJournal JournalOf(const std::string& file);
// Moves a stray journal aside as "<file>.damaged-YYYYMMDD-HHMMSS-journal", as it was.
bool SetAsideJournal(const std::string& file, std::string* aside, std::string* error);

// Turns off what a file could make a connection run on its own: triggers, views,
// functions called from the schema, writes to the schema itself.
void Harden(sqlite3* db);
// SQLite's message, with the system's where a file could not be opened ("unable to open
// database file (Permission denied)"); for a failed write SQLite keeps no reliable one.
std::string ErrorOf(sqlite3* db);
// Whether an SQLite result code says the file itself is damaged or not a database.
bool IsDamage(int code);

// Whether db holds exactly the archive's objects, or none at all (*empty): Done. A read
// that fails is Damaged, Retry or Refused as its code says; another layout is Refused, and
// so is a check that passes its bound of work or is stopped. Only reads.
TStep CheckLayout(sqlite3* db, const std::atomic<bool>* stop, bool* empty, std::string* error);

// The whole check of a file at file, before anything opens it for writing: read-only,
// bounded, its layout and then its pages, whether it holds tables or not, so that a file
// refused or set aside stays byte for byte as it was. Done: usable, or nothing there
// (*archive: it holds the archive's objects; *found: the file checked, Valid false when
// there is none). Damaged: SQLite finds it damaged or not a database. Retry: it cannot be
// read now (a lock, a disk or file-size limit that keeps its companions from being made).
// Refused: not to be used (not a regular file of one link, a companion that is not the
// archive's own). A set stop ends the check (Refused).
// A transaction that a killed writer left in the rollback journal of an archive of this
// system is rolled back first, by a connection that may write, as SQLite does on opening;
// a stray journal is set aside first (*note: the journal's line then).
TStep CheckFile(const std::string& file, const std::atomic<bool>* stop, bool* archive, TIdentity* found,
                std::string* error, std::string* note);

// What a failed commit or purge means: damage ends the file, anything else (a full disk,
// a lock held by another program, an I/O error) is tried again.
TStep CommitResult(int code);
// What a failure while preparing the file for writing means: as a commit's, but a file or
// folder that refuses writing is read-only; an open that fails for want of space or
// descriptors is tried again, any other is the file's fault.
TStep PrepareResult(sqlite3* db, int code);
// Why this process cannot write the file (or make its companions beside it); empty when it
// can. Asked with the effective identity, as the open will be.
std::string WhyReadOnly(const std::string& file);

// Moves a damaged file aside as "<file>.damaged-YYYYMMDD-HHMMSS" ("-2", "-3", ... after it
// when taken) with its write-ahead log, which holds its last commits; the index beside them
// is made anew by whoever opens it. *aside: the name it got.
bool SetAside(const std::string& file, std::string* aside, std::string* error);

// Copies what db holds (its main database as the connection reads it, the log's pages
// included) into a new file beside file, made exclusively under a free name with the
// permission bits mode; its name in *copy. SQLite's result code: SQLITE_OK, or the
// failure, with the new file removed and *error saying why.
int CopyBeside(sqlite3* db, const std::string& file, mode_t mode, std::string* copy, std::string* error);

// Puts copy at file (empty copy: leaves the place empty). Whatever stands there is set
// aside as it was, as "<file>.foreign-YYYYMMDD-HHMMSS", with the companions it brought
// (*aside: its name; empty when nothing was there); the companions the archive's own
// connections made beside the path (ourLog, ourIndex) are removed, so that nothing opens
// them with another file.
bool Replace(const std::string& file, const std::string& copy, const TIdentity& ourLog, const TIdentity& ourIndex,
             std::string* aside, std::string* error);

}  // namespace ArchiveFile
