#pragma once
// The one project the core holds: its folder, settings, module list and tags.
//
// A project folder holds two text files (UTF-8) and the subfolders the modules use.
//
// project.ini
//   [Project]
//   Name=Demo                     required
//   DecimalSeparator=,            "." or ","; "." when absent
//   [Modules]                     one key per module instance
//   Pelistor=agent;Pelistor.agn;Agent        kind;library;folder
//     kind is agent, driver or extension; library a plain file name; folder relative to
//     the project (empty: the project folder itself), an existing folder inside it.
//   [Events]                      optional: the project's events, raised by name
//   PumpStart=Пуск насоса         name=description; a name of at most 100 characters,
//                                 a description of at most 255 (may be empty)
//   [Links]                       optional: the link-state tag of a module instance
//   Brisvane=LinkLost             the module sets the tag to 1 while its link is lost and
//                                 to 0 when it is back; the host marks the values that
//                                 come through the module as stale meanwhile
//   [Signals]                     optional simulated values for the demo
//   TankLevel=sine;20;0;100       kind;period in seconds;low;high
//     sine: low + (high - low) * (1 + sin(2 pi t / period)) / 2
//     ramp: from low rising to high over each period, then back to low
//     square: high for the first half of each period, low for the second
//   [Archive]                     optional: the archive of value changes
//   Enabled=1                     0 or 1; 1 when absent
//   File=Data\archive.sqlite      inside the project folder; this when absent
//   RetentionDays=30              values older than this are purged daily; 0 keeps all
//   Depth=600                     seconds of each tag's history that the stored-values
//                                 call gives (before the tag's newest value)
//   [Operator]                    optional: the operator logged on to the core
//   Name=Оператор                 at most 40 characters
//   Password=pbkdf2-sha256$ITERATIONS$SALT$HASH
//                                 never the password itself: PBKDF2-HMAC-SHA256 of the
//                                 password (UTF-8) with the salt's bytes, ITERATIONS from
//                                 1 to 10000000, SALT and HASH (32 bytes) in hex; the
//                                 core checks a typed password against it (USRApi.h)
//   Blank lines and lines that begin with ";" are ignored. The file holds at most
//   kMaxIniBytes bytes and kMaxIniKeys keys; a larger one is refused with that said.
//
// tags.csv
//   A header line naming the columns, then one tag per line, fields separated by ";".
//   A field may be quoted with double quotes ("" inside stands for one quote).
//   Columns: id;name;group;source;type;address;description;value;min;max;wmin;wmax;
//            deadband;scale;units;format;inversion;divider;archive
//   id and name are required, in any order with the others; a missing column takes
//   its default (empty text, 0, source tag, type analog). id: a unique integer above 0;
//   name: unique whatever the letter case, at most 40 characters; source: tag or
//   variable; type: analog, discrete or logical; numbers take "." or "," as the
//   decimal point; inversion 0 or 1; archive 0 or 1 (1 when empty: the tag's changes
//   are archived, as measurements, states or alarms by its type). Texts must fit their descriptor fields and code
//   page 1251. The order of the lines is the order in which the tags are listed. The
//   file holds at most kMaxTagsBytes bytes and kMaxTagsLines lines; a larger one is
//   refused with that said.
//
// Loading is all or nothing: on the first fault the current project stays as it was and
// the error names the file, the line and what is wrong. A stop asked for while loading
// (TLoadOptions::Stop) ends the load at the next line or piece of a file read, as a fault does; once the
// archive is being opened it unloads the current project as well.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Project {

// The most project.ini may hold: 8 MiB and 250,000 keys (a project's events, say, number
// in the thousands).
constexpr uintmax_t kMaxIniBytes = 8u << 20;
constexpr size_t kMaxIniKeys = 250000;
// The most tags.csv may hold: 64 MiB and 1,000,000 lines (a large plant numbers its tags
// in the hundreds of thousands).
constexpr uintmax_t kMaxTagsBytes = 64u << 20;
constexpr size_t kMaxTagsLines = 1000000;

enum class TModuleKind { Agent, Driver, Extension };
enum class TSignalKind { Sine, Ramp, Square };

struct TTag {
    int32_t Id = 0;
    std::string Name;
    std::string Group;
    uint8_t Source = 0;  // 0 tag, 1 variable
    uint8_t Type = 0;    // 0 analog, 1 discrete, 2 logical
    std::string Address;
    std::string Description;
    float Value = 0;  // initial value
    float Min = 0, Max = 0, WMin = 0, WMax = 0;
    float DeadBand = 0, Scale = 0;
    std::string Units;
    std::string Format;
    int32_t Inversion = 0;
    float Divider = 0;
    bool Archive = true;  // its changes go to the archive
};

struct TModule {
    std::string Instance;  // the key in [Modules]
    TModuleKind Kind = TModuleKind::Extension;
    std::string Library;  // plain file name
    std::string Folder;   // absolute, with a trailing '/'
};

struct TSignal {
    size_t TagIndex = 0;
    TSignalKind Kind = TSignalKind::Sine;
    double PeriodS = 1;
    double Low = 0, High = 0;
};

struct TEvent {
    std::string Name;  // as written in [Events]
    std::string Description;
};

struct TLink {
    std::string Instance;  // as written in [Modules]
    size_t TagIndex = 0;   // the link-state tag
};

struct TDomain {
    std::string Name;          // the address prefix as written
    std::vector<size_t> Tags;  // indexes into TProjectData::Tags, in file order
};

struct TGroup {
    std::string Name;
    uint8_t Source = 0;
};

struct TOperator {
    std::string Name;  // empty: nobody is logged on
    uint32_t Iterations = 0;
    std::string Salt;  // bytes
    std::string Hash;  // 32 bytes
};

struct TArchiveSettings {
    bool Enabled = true;
    std::string File;        // absolute
    int RetentionDays = 30;  // 0 keeps everything
    int DepthS = 600;        // seconds of kept history per tag
};

struct TProjectData {
    std::string Folder;  // absolute, with a trailing '/'
    std::string Name;
    char DecimalSeparator = '.';
    std::vector<TModule> Modules;
    std::vector<TTag> Tags;  // in file order
    std::vector<TSignal> Signals;
    std::vector<TEvent> Events;  // in file order; names unique whatever the case
    TArchiveSettings Archive;
    std::vector<TLink> Links;  // in file order
    TOperator Operator;
    // Lookups built at load time.
    std::map<std::string, size_t> ByUpperName;
    std::map<int32_t, size_t> ById;
    std::vector<TDomain> Domains;  // in order of first appearance
    std::vector<TGroup> Groups;    // in order of first appearance, per source

    const TTag* FindByName(std::string_view name) const;
    const TTag* FindById(int32_t id) const;
    std::optional<size_t> IndexOfName(std::string_view name) const;
};

struct TLoadOptions {
    // A look at the project (kovhost render): its archive is only read, never made,
    // written or purged; a project without one yet has none.
    bool ReadOnlyArchive = false;
    // The archive file to use instead of the project's own (absolute); empty: its own.
    std::string ArchiveFile;
    // Set (from a signal handler, say) to end the load: it answers "the load was stopped".
    const std::atomic<bool>* Stop = nullptr;
};

// Loads the project in folder; on success it becomes the current project and its live
// values start from the initial values. On failure the current project is untouched and
// error holds "<file>:<line>: <what>" (or "<file>: <what>" for a fault of the whole file).
bool Load(const std::string& folder, std::string* error, const TLoadOptions& options = {});
void Unload();

// The current project, or nullptr.
std::shared_ptr<const TProjectData> Current();

// Changes each time a project is loaded or unloaded, once its live values are in place,
// so a reader that keeps what it took from a project can tell it is still current
// without taking the project's lock.
uint64_t Generation();

// A path inside the project folder. Accepts Windows-style relative paths ("FORMS\x.gdb",
// "Data\ALARMS\") and absolute paths that begin with the project folder; each part is
// matched against the folder's entries ignoring letter case. Refuses empty paths, other
// absolute paths, drive letters, ".." and anything that would lead outside the folder.
// A trailing separator is kept. nullopt when refused or when no project is loaded.
std::optional<std::string> ResolvePath(std::string_view path);
// The same inside an explicit root folder (absolute, with or without a trailing '/').
std::optional<std::string> ResolveIn(const std::string& root, std::string_view path);

// Advances the simulated signals by elapsedMs and writes their values (the host's
// timer calls it). Sines and ramps are written at every step; a square signal only at
// its edges (and at its first step), so a value written between two edges holds. The
// values of one step carry one time stamp.
void StepSignals(uint32_t elapsedMs);

// Sets a tag's value by name, as the host's "set TAG VALUE" does; the time stamp is now.
bool SetValue(std::string_view tagName, float value, std::string* error);

}  // namespace Project
