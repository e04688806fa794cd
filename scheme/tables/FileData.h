#pragma once
// The catalogues that turn the short keys of alarm definitions into files: the sound
// catalogue (wave files played when an alarm rises) and the help catalogue (pages shown
// for the selected alarm). A catalogue is a keyed list in insertion order with a default
// file, kept in a sub-folder of the project, exported to and imported from a catalogue
// file (.asd for sounds, .ahd for help pages).
//
// Every path a catalogue gives resolves inside the project folder: a file name, folder or
// imported path with "..", a drive or an absolute path outside the project is refused and
// named once in the journal. Entry counts of a catalogue file are checked against its
// size before anything is read. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TArray.h"

namespace FileData {

inline constexpr const char* kSoundFolder = "Data\\Alarms\\Sound";
inline constexpr const char* kHelpFolder = "Data\\Alarms\\Help";
inline constexpr const char* kBanner =
    "Это бинарный файл. Его содержимое может быть изменено только редактором Kovaltrima.";

#pragma pack(push, 1)
struct TCatalogueEntry {
    uint8_t Key[256];       // ShortString[255]
    uint8_t FileName[256];  // name only, no folder
    uint8_t Comment[256];
    uint8_t Enabled;  // a disabled entry resolves to no file
};

struct TCatalogueFileHeader {
    uint8_t Banner[256];  // ShortString[255]
    char DefaultFileName[1025];
    char Folder[1025];
    uint8_t Relative;
    uint8_t Pad;
    int32_t Count;
};
#pragma pack(pop)
static_assert(sizeof(TCatalogueEntry) == 769);
static_assert(offsetof(TCatalogueEntry, FileName) == 256);
static_assert(offsetof(TCatalogueEntry, Comment) == 512);
static_assert(offsetof(TCatalogueEntry, Enabled) == 768);
static_assert(sizeof(TCatalogueFileHeader) == 2312);
static_assert(offsetof(TCatalogueFileHeader, DefaultFileName) == 256);
static_assert(offsetof(TCatalogueFileHeader, Folder) == 1281);
static_assert(offsetof(TCatalogueFileHeader, Relative) == 2306);
static_assert(offsetof(TCatalogueFileHeader, Count) == 2308);

TCatalogueEntry MakeEntry(std::string_view key, std::string_view fileName, std::string_view comment, bool enabled);

struct TIndexItem {
    std::string Key;  // trimmed, upper-cased 1251 bytes
    int32_t Position;
};

// Keys of the entries, sorted; of two equal keys the first entry is found.
class TDataFileIndex : public TArray::TSortedArray {
public:
    ~TDataFileIndex() override;
    TIndexItem* At(int32_t i) const { return static_cast<TIndexItem*>(GetItem(i)); }
    int32_t Compare(const void* key1, const void* key2) const override;
    void FreeItem(void* item) override;
};

class TCustomDataFile : public TArray::TBaseArray {
public:
    explicit TCustomDataFile(std::string subFolder);
    ~TCustomDataFile() override;
    TCustomDataFile(const TCustomDataFile&) = delete;
    TCustomDataFile& operator=(const TCustomDataFile&) = delete;

    TCatalogueEntry* At(int32_t i) const { return static_cast<TCatalogueEntry*>(GetItem(i)); }
    void FreeItem(void* item) override;

    // nullptr and position -1 when absent; keys compare trimmed and case-insensitively.
    TCatalogueEntry* FindEntry(std::string_view key, int32_t& position) const;
    bool AddEntry(const TCatalogueEntry& entry);
    void DeleteEntry(int32_t position);
    void RebuildIndex();
    // Everything but the sub-folder; nothing for a missing catalogue.
    void CopyFrom(const TCustomDataFile* other);
    void Clear() override;

    // The entry's file inside the project, empty for an unknown or disabled key, a refused
    // path, or (mustExist) a missing file.
    std::string ResolvePath(std::string_view key, bool mustExist) const;
    std::string DefaultPath(bool mustExist) const;
    static std::string ProjectFolder();

    bool ExportTo(const std::string& fileName) const;
    // Appends the file's entries; the index is rebuilt also after a failure.
    bool ImportFrom(const std::string& fileName);

    std::vector<std::string> Keys() const;

    const std::string& SubFolder() const { return FSubFolder; }
    std::string DefaultFileName;
    std::string Folder;
    uint8_t Relative = 1;

private:
    std::string PathOf(const std::string& fileName, bool mustExist) const;

    std::string FSubFolder;
    TDataFileIndex FIndex;
};

// The two catalogues of the library, created empty when it starts.
TCustomDataFile& SoundCatalogue();
TCustomDataFile& HelpCatalogue();

// A path inside the project folder for a name taken from a scheme or a catalogue; a
// refused name is named in the journal (once per name) and gives nullopt.
std::optional<std::string> ResolveInProject(const std::string& name);

// A name meant to lie inside a folder of the project: refused (named in the journal, once
// per name) when it has a ".." part, a drive or a leading separator.
bool PlainName(const std::string& name);

// A journal line of the alarm manager.
void Journal(const std::string& text);

}  // namespace FileData
