// The archive's file. The input is the bytes of the database file, or, after a first line
// "SQL", statements that build one on a fresh file marked as an archive, so that hostile
// layouts (triggers, views, other columns, damaged rows) are reached as well as damaged
// pages. The archive then opens the file, records, purges, reads and closes; a refused
// file must be left byte for byte as it was, and so must one that the opening sets aside
// as damaged (removed after the run).
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/Archive.h"
#include "fuzz/FuzzFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    // In memory when the system offers it: the archive syncs its file, which a disk
    // makes slow enough to cost the fuzzer most of its runs.
    static const FuzzFolder::TFolder folder("kov-fuzz-archive-", [] {
        std::error_code ec;
        return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    }());
    return folder.Path();
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the building statements may do: make and fill objects of the one file, set the
// few pragmas that shape it. Nothing reaches another file (no ATTACH, no VACUUM INTO).
int Authorize(void*, int action, const char* a, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        for (const char* allowed :
             {"application_id", "encoding", "journal_mode", "user_version", "page_size", "writable_schema"})
            if (a && sqlite3_stricmp(a, allowed) == 0)
                return SQLITE_OK;
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

// A file made from statements, or nothing when they are refused.
bool Build(const fs::path& file, std::string_view statements)
{
    const std::string sql(statements);
    for (const char* word : {"vacuum", "attach"})
        for (size_t i = 0; i + std::strlen(word) <= sql.size(); ++i)
            if (sqlite3_strnicmp(sql.c_str() + i, word, int(std::strlen(word))) == 0)
                return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(db, Authorize, nullptr);
    int steps = 0;
    sqlite3_progress_handler(
        db, 1000, [](void* n) { return ++*static_cast<int*>(n) > 2000 ? 1 : 0; }, &steps);
    sqlite3_exec(db, "PRAGMA application_id=1263490625", nullptr, nullptr, nullptr);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path file = Folder() / "archive.sqlite";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ec;
        fs::remove(file.string() + suffix, ec);
    }
    if (input.substr(0, 4) == "SQL\n") {
        if (!Build(file, input.substr(4)))
            return 0;
        // The building connection may leave its journal; the archive sees the file as the
        // statements left it.
        std::error_code ec;
        fs::remove(file.string() + "-journal", ec);
    } else {
        FuzzFolder::Write(file, input);
    }
    const std::string before = ReadAll(file);

    Archive::TSettings settings;
    settings.File = file.string();
    settings.RetentionDays = 30;
    settings.Tags = {{1, "A"}, {2, "B"}};
    settings.BatchMs = 5;
    std::string error;
    auto archive = Archive::TArchive::Open(settings, &error);
    if (!archive) {
        if (ReadAll(file) != before) {
            std::fprintf(stderr, "a refused file was changed: %s\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    // Whatever the opening set aside was set aside before anything wrote to it.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder(), ec))
        if (entry.path().filename().string().rfind("archive.sqlite.damaged-", 0) == 0 &&
            entry.path().filename().string().find("-wal") == std::string::npos && ReadAll(entry.path()) != before) {
            std::fprintf(stderr, "a file set aside was changed first\n");
            std::abort();
        }
    const int64_t key = Archive::KeyOf(0, 739000);
    archive->Record(1, key, 1.5f);
    archive->Record(2, key + 1, 2.5f);
    archive->Flush(2000);
    const int32_t tags[] = {1, 2, 3};
    archive->Request(tags, key - 86400000LL * 400, key + 1000, [](const Archive::TSample&) { return true; });
    archive->RecentOfEach(tags, 1000, 10, [](size_t, const std::vector<Archive::TSample>&) {});
    archive->Close();
    // A damaged file was set aside beside it: gone with the input, or they fill the folder.
    for (const auto& entry : fs::directory_iterator(Folder(), ec))
        if (entry.path().filename().string().rfind("archive.sqlite.damaged-", 0) == 0)
            fs::remove(entry.path(), ec);
    return 0;
}
