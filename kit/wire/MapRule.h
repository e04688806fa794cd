#pragma once
// The rule that turns a project's tags into Modbus registers: which tags take part, in
// which order, with which data type and scale. The agent's register map and the remote
// link driver's copy of it on another station both build on these functions, so the two
// stations agree on every register address without ever exchanging the map.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CoreRecords.h"
#include "foundation/TArray.h"

namespace MapRule {

// Data types of a mapped tag.
constexpr uint8_t kUInt16 = 0;
constexpr uint8_t kSInt16 = 1;
constexpr uint8_t kUInt32 = 2;
constexpr uint8_t kSInt32 = 3;

// The longest tag name a map entry keeps (characters, code page 1251).
constexpr size_t kMaxNameLength = 100;
constexpr size_t kMaxPrefixLength = 101;

// Type from the descriptor's value (+656) and range (+664, +668), all multiplied by the
// divider (+737) when it is not 0: non-negative ones are unsigned, and 32-bit once the
// range leaves 0..65535 (unsigned) or -32767..32767 (signed).
uint8_t GetTagDataType(const CoreRecords::TVariableInfo& info);
// The divider when it is not 0, else the four bytes at +684 as a Single; 0 = no scaling.
float GetTagScale(const CoreRecords::TVariableInfo& info);
// The trimmed driver address text (UTF-8); a tag with an empty one is not mapped.
std::string GetDriverAddress(const CoreRecords::TVariableInfo& info);
// The driver address up to the first ":", trimmed (UTF-8).
std::string GetRoutingPrefix(const std::string& driverAddress);
// 2 registers for the 32-bit types, 1 for the others.
int32_t RegisterWidth(uint8_t dataType);
bool Is32Bit(uint8_t dataType);

// The register form of a value written to a tag: multiplied by the scale (when not 0),
// rounded to the nearest integer with halves to even, its low 32 bits. False for a value
// that has none (NaN, infinite, beyond 64 bits).
bool RegisterValue(float value, float scale, uint32_t& raw);
// The value a tag of this type and scale holds once a write of value has gone through its
// register: the register form cut to the register's width, read as the type reads it
// (signed or not) and divided by the scale. A 16-bit register with scale 1 holds 26 for
// 25.5. False when the value has no register form.
bool HeldValue(float value, uint8_t dataType, float scale, float& held);

// "Unsigned integer 16 bit" ... ; empty for an unknown type.
std::string GetTagDataTypeText(uint8_t dataType);
// "UInt16" ... ; empty for an unknown type.
std::string GetDataTypeName(uint8_t dataType);

// Order of two zero-terminated 1251 names: -1 when a is strictly shorter than b, else
// the plain byte comparison. It is not symmetric, so the order of a map is the one that
// inserting the tags one by one, in the directory's order, gives (TNameOrderedList).
int32_t CompareTagNames(const char* a, const char* b);

// The sort key of a map entry: the descriptor's own 1251 name bytes, at most
// kMaxNameLength of them, exactly as the other station sorts them. key is left as it is
// past the name, so it must come zero-filled.
void CopyNameKey(char (&key)[kMaxNameLength + 1], const CoreRecords::TVariableInfo& info);

// The order that adding the names one by one, in the given order, to a TNameOrderedList
// gives: the positions (in names) of the names kept, in list order. A name that the
// insertion's search finds equal to one present is left out, as Add leaves it out. Each
// insertion runs the same binary search, probe for probe, over a counted tree that
// reaches any rank in a few steps and inserts without moving the rest: O(n log n)
// comparisons, where the list's own insertions move O(n^2) slots.
std::vector<int32_t> InsertionOrder(const std::vector<const char*>& names);

// Register address -> list index, sorted by address.
class TAddressIndex {
public:
    void Clear();
    void Add(int32_t address, int32_t index);
    // List index of the entry that starts at the register, -1 when none.
    int32_t Find(int32_t address) const;
    // True when the pair at position (counted in address order) is the one for address:
    // where the index holds every entry in list order, a walk over consecutive entries
    // checks the next one with it instead of a search.
    bool StartsAt(int32_t position, int32_t address) const;
    // Highest start address, -1 when empty.
    int32_t LastAddress() const;
    int32_t Count() const { return static_cast<int32_t>(Pairs.size()); }

private:
    std::vector<std::pair<int32_t, int32_t>> Pairs;
};

// A sorted collection ordered by CompareTagNames. KeyOf of a descendant must answer a
// pointer to the item's zero-terminated 1251 name. Add inserts at the place the shared
// binary search finds and refuses a name that compares equal to one present.
class TNameOrderedList : public TArray::TSortedArray {
public:
    using TArray::TSortedArray::TSortedArray;
    int32_t Compare(const void* key1, const void* key2) const override;
};

// A TNameOrderedList that owns its entries, each a TEntry sorted by its NameKey.
template <typename TEntry>
class TEntryList : public TNameOrderedList {
public:
    TEntryList() : TNameOrderedList(1000) {}
    ~TEntryList() override { FreeAll(); }

    TEntry* Entry(int32_t index) const { return static_cast<TEntry*>(GetItem(index)); }

    // Takes the entries in the order that adding them one by one, in the order given,
    // would leave (found at once with InsertionOrder); the list only appends. Entries
    // such adding would refuse as equal names stay behind in entries.
    void AppendInInsertionOrder(std::vector<std::unique_ptr<TEntry>>& entries)
    {
        std::vector<const char*> names;
        names.reserve(entries.size());
        for (const auto& entry : entries)
            names.push_back(entry->NameKey);
        const std::vector<int32_t> order = InsertionOrder(names);
        SetDelta(std::max<int32_t>(static_cast<int32_t>(order.size()) + 1, 100));
        for (int32_t position : order)
            InsertAt(Count, entries[static_cast<size_t>(position)].release());
    }

    const void* KeyOf(void* item) const override { return static_cast<const TEntry*>(item)->NameKey; }
    void FreeItem(void* item) override { delete static_cast<TEntry*>(item); }
};

}  // namespace MapRule
