#pragma once
// The agent's register map: every project tag with a driver address becomes one holding
// register (16-bit types) or two consecutive ones (32-bit types), in the order of
// MapRule, from register 0. The protocol engine reads and writes tags through it and
// the extended register blocks resolve their tags in it.
//
// Built once in the GUI thread at initialisation and only read afterwards.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/CoreRecords.h"
#include "foundation/TArray.h"
#include "kit/wire/MapRule.h"

namespace MBusVars {

// One mapped tag.
struct TAGENTVariable {
    int32_t Address = -1;  // first register; -1 until addresses are assigned
    std::string Name;      // UTF-8
    std::string Prefix;    // routing prefix, UTF-8
    int32_t Id = 0;        // external tag id
    uint8_t DataType = MapRule::kUInt16;
    float Scale = 0;                                 // 0: values are not scaled
    char NameKey[MapRule::kMaxNameLength + 1] = {};  // the name in 1251, the sort key
};

// Register address -> list index, sorted by address.
using TModbusAddressIndex = MapRule::TAddressIndex;

class TAGENTVariableList : public MapRule::TEntryList<TAGENTVariable> {
public:
    // Loads every tag of the tag directory that has a driver address and assigns the
    // addresses; false (and an empty map) when the directory cannot list its tags.
    bool LoadFromProject();
    // Adds one descriptor as LoadFromProject does (no address yet); false when the tag
    // has no driver address or its name is already mapped.
    bool AddTag(const CoreRecords::TVariableInfo& info);
    // Numbers the entries from 0 in map order and rebuilds both indexes. Always true.
    bool AssignAddresses();

    // The entry that starts at the register, or nullptr.
    const TAGENTVariable* FindByAddress(int32_t address) const;
    // List index of the entry that starts at the register, -1 when none.
    int32_t IndexOfAddress(int32_t address) const;
    // One register for a read request: a 32-bit tag gives its LOW word at its first
    // register and its HIGH word at the second. False when no tag covers the register
    // or its value cannot be had.
    bool ReadRegister(int32_t address, uint16_t& value) const;
    // count registers from start, each as ReadRegister gives it (present[i] false where
    // it gives False), reading every tag once: a 32-bit tag's two words come from one
    // value.
    void ReadRegisters(int32_t start, int32_t count, uint16_t* values, bool* present) const;
    // The same registers as they go on the wire: each big-endian at out + 2 x i (0 where
    // present[i] is false). True when every one is present.
    bool ReadRegistersBE(int32_t start, int32_t count, char* out, bool* present) const;
    // The tag's scaled value at a list index, all 32 bits; false outside the list or when
    // the current value cannot be had.
    bool ReadByIndex(int32_t index, int32_t& value) const;
    bool CopyByIndex(int32_t index, TAGENTVariable& entry) const;
    // The name is trimmed and compared without regard to case; false and index -1 for an
    // empty or unknown name.
    bool FindByName(const std::string& name, TAGENTVariable& entry, int32_t& index) const;
    // The descriptor from the tag directory.
    static bool GetTagInfo(int32_t tagId, CoreRecords::TVariableInfo& info);
    // Writes the tab-separated address map (code page 1251, CR LF); false on any failure.
    bool ExportAddressMap(const std::string& fileName) const;
    // The text of the address map as ExportAddressMap writes it, in UTF-8.
    std::string AddressMapText() const;
    // Highest start address, -1 for an empty map.
    int32_t GetLastAddress() const;

private:
    // What a read needs of an entry, packed together in map order: a read request walks
    // these rather than the entries, which lie apart in memory.
    // Reads as ReadRegisters does and hands each register to put(position, value); true
    // when every register is present.
    template <class TPut>
    bool ReadRegistersWith(int32_t start, int32_t count, bool* present, TPut put) const;

    struct TRegisterSlot {
        int32_t Address;
        float Scale;
        bool Wide;  // two registers
    };

    TModbusAddressIndex AddressIndex;
    // The upper-cased names in code page 1251, one after the other, and (name, list
    // index) pairs into them sorted by name, of equal names the first in map order first.
    std::string UpperNames;
    std::vector<std::pair<std::string_view, int32_t>> NameIndex;
    std::vector<TRegisterSlot> Slots;  // by list index
    std::vector<int32_t> SlotIds;      // the tag ids by list index, as the core's block read takes them
    // By list index, one more than the slots: how many slots before it are 32-bit or
    // scaled. A run of slots that has none is read in a simpler loop.
    std::vector<int32_t> PlainBefore;
};

// The raw register value of a tag value: scale x value when the scale is not 0, rounded
// to the nearest integer with halves to even, low 32 bits. False for a value that has no
// integer (NaN, infinity, beyond 64 bits).
bool RawValue(float value, float scale, int32_t& raw);

// Pairs (register address, value) that one write request produces; the connection hands
// them to the value buffer, which turns them into tag values.
struct TVarPair {
    int32_t Address = 0;
    float Value = 0;
};

class TVarBufferClass {
public:
    void Add(int32_t address, float value) { Pairs.push_back({address, value}); }
    void Clear() { Pairs.clear(); }
    int32_t Count() const { return static_cast<int32_t>(Pairs.size()); }
    std::vector<TVarPair> Pairs;
};

void AddVarBufferValue(TVarBufferClass& buffer, int32_t address, float value);

}  // namespace MBusVars
