#pragma once
// The copy of a project that a render runs on, so that whatever its elements write (an
// alarm history, a log) lands in the copy and the project stays as it was.
//
// Only what the render reads is copied: the core's project.ini and tags.csv, the asked
// form, the colour and state tables, the alarm catalogues, and of the other schemes, the
// clips, pictures and alarm files those that a scheme or catalogue of the copy names: its
// bytes hold the name in either case (a scheme and a file of the alarms folder itself, such
// as the history, by the name without its extension, as a virtual screen and the alarm
// settings give them; any other file by its whole name). A scheme taken names more in
// turn, a help page its pictures. The folders of the project's modules are made empty. The
// archive is never copied.
//
// An entry is taken as the project's reader takes it: a regular file, or a link that
// leads to a regular file inside the project (copied as that file); any other link and
// any special file is left out. A copy keeps the holes of a sparse file (or shares its
// blocks where the file system can), and the whole copy is bounded: a render whose files
// pass kCopyBound is refused before anything is copied.
//
// The names are looked for all at once: each file that may name others is read once, its
// data only (a hole names nothing), through one automaton of every candidate's names, so
// the work grows with the bytes read and the names, not with their product.
//
// GUI thread (or any one thread); errors are answered, never thrown.
#include <cstdint>
#include <string>

#include "core/Project.h"

namespace ProjectCopy {

// The most bytes a render copies of a project, files counted at their full length.
inline constexpr uint64_t kCopyBound = uint64_t(256) << 20;

enum class TResult {
    Copied,
    TooBig,  // the files to copy pass kCopyBound: nothing was copied
    Failed,
};

// What the plan's name search went through.
struct TSearchWork {
    uint32_t FilesRead = 0;      // files that may name others, each read once
    uint64_t BytesSearched = 0;  // their data bytes that the search looked at
};

// Copies what a render of form (a file name under the forms folder) reads of project into
// the folder to (with a trailing '/'). error holds the reason of TooBig and Failed; work,
// when given, what the name search went through.
TResult Copy(const Project::TProjectData& project, const std::string& form, const std::string& to, std::string* error,
             TSearchWork* work = nullptr);

// One regular file to a new file at to (never over an existing name or through a link):
// its blocks shared where the file system can, else its data copied and its holes left
// as holes. False with the reason; a half-made copy is removed.
bool CopyFile(const std::string& from, const std::string& to, std::string* error);

}  // namespace ProjectCopy
