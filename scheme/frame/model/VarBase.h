#pragma once
// The tags bound to one element with their last values. Names are resolved through the
// live-values library (internal id) and the tag directory (descriptor); a name that the
// directory does not know stays in the list with a negative id, is journalled once per
// load of the names, and is neither linked nor polled.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CoreRecords.h"
#include "foundation/TArray.h"
#include "platform/data/Stream.h"

namespace VarBase {

struct TVarEntry {
    std::string Name;  // as written in the scheme, at most 255 characters
    int32_t Id = -1;   // internal id; negative: not bound
    float Value = 0;
    int32_t Time = 0;  // ms since midnight
    int32_t Date = 0;  // day number
    float Low = 0;     // the tag's range from its descriptor
    float High = 0;
};

#pragma pack(push, 1)
// What a scheme editor passes to rename the tags of a unit: OLD_x becomes NEW_x.
struct TRenamePrefixInfo {
    uint8_t OldPrefix[256];  // ShortString[255]
    uint8_t NewPrefix[256];
    uint8_t Reserved;
    uint8_t CaseSensitive;
};
#pragma pack(pop)
static_assert(sizeof(TRenamePrefixInfo) == 514);
static_assert(offsetof(TRenamePrefixInfo, NewPrefix) == 256);
static_assert(offsetof(TRenamePrefixInfo, CaseSensitive) == 513);

// Journal source and message for a name the tag directory does not know.
inline constexpr const char* kJournalSource = "Rastifon";
inline constexpr const char* kUnknownTagText = "Переменная %s не определена.";

// A record in the host's journal under kJournalSource, stamped now.
void Journal(const std::string& text);
// kUnknownTagText for the name, translated, in the journal.
void JournalUnknownTag(const std::string& name);

class TBaseVarList : public TArray::TBaseArray {
public:
    TBaseVarList() = default;
    ~TBaseVarList() override;
    void FreeItem(void* item) override;

    TVarEntry* Item(int32_t index) const { return static_cast<TVarEntry*>(GetItem(index)); }
    int32_t GetCount() const { return Count; }
    int32_t MaxCount() const { return FMaxCount; }

    // n <= 0: no limit. With a limit, the oldest entries go until fewer than n remain.
    void SetMaxCount(int32_t n);
    // Appends the tag by name (after making room) and returns its id.
    int32_t AddByName(std::string_view name);
    // Appends the tag of a descriptor (after making room).
    void AddByInfo(const CoreRecords::TVariableInfo& info);
    // Frees the entry at the index; False outside 0..Count-1. (The collection's own
    // DeleteAt only takes a slot out.)
    bool DeleteVar(int32_t index);
    // The other list takes this list's maximum and copies of all entries (appended).
    bool CopyTo(TBaseVarList* other) const;
    void RenamePrefix(const TRenamePrefixInfo& info);
    // Every name followed by ";".
    std::string GetNamesText() const;
    // Appends one entry for each ";"-separated name (empty ones too), resolved, the
    // unknown ones journalled; the maximum is not applied.
    bool LoadNames(std::string_view text);
    // The descriptor of the first tag: by its id when id >= 0, else by the first entry's
    // name. False when there is no such tag.
    bool FirstTagInfo(int32_t id, CoreRecords::TVariableInfo& info) const;
    // The names text as one DTAG text block.
    bool SaveToStream(Stream::TStream* stream) const;
    bool LoadFromStream(Stream::TStream* stream);

private:
    void MakeRoom();
    int32_t FMaxCount = 0;
};

}  // namespace VarBase
