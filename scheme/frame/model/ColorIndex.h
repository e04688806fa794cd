#pragma once
// Value-range tables through which elements turn the value of their first tag into a
// look: TColorIndexList gives two colours and a display kind, TElementStateList a state
// number with a fallback entry. The library keeps one global table of each kind, filled
// in run mode from the project's "DATA\ColorIndex.dat" and "DATA\StateIndex.dat".
// TActivePointList holds an element's points.
//
// Tables are searched in table order; the first row with low <= value <= high wins (both
// bounds included; rows are not sorted and may overlap). Every list owns its records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/TArray.h"
#include "platform/data/Stream.h"

namespace ColorIndex {

#pragma pack(push, 1)

// One row of a colour table, also its file and stream form.
struct TColorIndexEntry {
    float Low;
    float High;
    int32_t Color1;  // $00BBGGRR
    int32_t Color2;
    uint8_t Kind;  // display kind
    uint8_t Zero[3];
};
static_assert(sizeof(TColorIndexEntry) == 20);
static_assert(offsetof(TColorIndexEntry, High) == 4);
static_assert(offsetof(TColorIndexEntry, Color1) == 8);
static_assert(offsetof(TColorIndexEntry, Color2) == 12);
static_assert(offsetof(TColorIndexEntry, Kind) == 16);

// One row of a state table: the element decides what the state and the second value mean.
struct TElementStateEntry {
    float Low;
    float High;
    int32_t State;
    int32_t Value2;
    uint8_t Kind;
    uint8_t Zero[3];
};
static_assert(sizeof(TElementStateEntry) == 20);
static_assert(offsetof(TElementStateEntry, State) == 8);
static_assert(offsetof(TElementStateEntry, Value2) == 12);
static_assert(offsetof(TElementStateEntry, Kind) == 16);

struct TActivePoint {
    int32_t X;
    int32_t Y;
};
static_assert(sizeof(TActivePoint) == 8);

#pragma pack(pop)

// What an element draws with: kinds 0 normal, 1 hidden, 2 hidden blinking, 3 blinking,
// 4 transparent, 5 transparent blinking, 6 transparent hidden (7 and above: gradients).
struct TElementDisplayState {
    int32_t Color1 = 0;
    int32_t Color2 = 0;
    uint8_t Kind = 0;
    uint8_t Phase = 0;  // blink phase, 0 or 1
    friend bool operator==(const TElementDisplayState&, const TElementDisplayState&) = default;
};

// The most rows a table file or stream may claim; a larger count is a damaged record.
constexpr int32_t kMaxEntries = 1000000;

class TColorIndexList : public TArray::TBaseArray {
public:
    TColorIndexList() = default;
    ~TColorIndexList() override;
    void FreeItem(void* item) override;

    TColorIndexEntry* Entry(int32_t index) const { return static_cast<TColorIndexEntry*>(GetItem(index)); }
    void AddEntry(const TColorIndexEntry& entry);
    void AddEntry(float low, float high, int32_t color1, int32_t color2, uint8_t kind);

    // Appends copies of the other table's rows.
    void AppendFrom(const TColorIndexList& other);
    // Integer count, then the rows. False for no stream or a write error.
    bool SaveToStream(Stream::TStream* stream) const;
    // Appends the rows of the stream form; nothing is appended unless all are read.
    bool LoadFromStream(Stream::TStream* stream);
    bool SaveToFile(const std::string& fileName) const;
    // Appends the rows of the file; False for an empty name, a missing file or a fault.
    bool LoadFromFile(const std::string& fileName);
    // The stream form as Base64 text.
    bool ToBase64Text(std::string& text) const;
    // Clears, then loads the Base64 text; an empty text leaves the table empty (True).
    bool FromBase64Text(std::string_view text);
    // Black, green, red and silver for the values 0..3.
    void SetDefaults();
    // The first matching row gives {colour1, colour2, kind, phase 0}; False (state
    // untouched) when none matches.
    bool Lookup(float value, TElementDisplayState& state) const;
};

class TElementStateList : public TArray::TBaseArray {
public:
    TElementStateList() = default;
    ~TElementStateList() override;
    void FreeItem(void* item) override;

    TElementStateEntry* Entry(int32_t index) const { return static_cast<TElementStateEntry*>(GetItem(index)); }
    void AddEntry(const TElementStateEntry& entry);
    void AddEntry(float low, float high, int32_t state, int32_t value2, uint8_t kind);

    // The row used when no range matches; -1 when there is none.
    int32_t DefaultIndex = -1;

    // Appends copies of the other's rows and takes its default index.
    void AppendFrom(const TElementStateList& other);
    // Integer default index, Integer count, then the rows.
    bool SaveToStream(Stream::TStream* stream) const;
    // Overwrites the default index and appends the rows; no row is appended unless all
    // are read.
    bool LoadFromStream(Stream::TStream* stream);
    bool SaveToFile(const std::string& fileName) const;
    bool LoadFromFile(const std::string& fileName);
    // The 16 rows i..i -> state i, second value i, kind 0; the default index stays.
    void SetDefaults();
    // The first matching row, else the row at the default index.
    bool Lookup(float value, TElementStateEntry& entry) const;
    // The row at the default index; a zero-filled row and False when it is not valid.
    bool GetDefault(TElementStateEntry& entry) const;
};

class TActivePointList : public TArray::TBaseArray {
public:
    TActivePointList() = default;
    ~TActivePointList() override;
    void FreeItem(void* item) override;

    TActivePoint* Point(int32_t index) const { return static_cast<TActivePoint*>(GetItem(index)); }
    void AddPoint(int32_t x, int32_t y);
};

// ---- the library's global tables ----------------------------------------------------

// The global tables; nullptr while there are none (after the library was freed).
TColorIndexList* GlobalColorTable();
TElementStateList* GlobalStateTable();
// New empty global tables in place of the old ones (the library's initialisation).
void CreateGlobalTables();
void FreeGlobalTables();

// Both global tables get their built-in rows; with a project known, each is then loaded
// from its project file instead (the built-in rows again when that fails).
void LoadDefaultStateTables();
// Red, kind 0, then the global table's row for the value; False without a global table
// or a matching row.
bool DefaultColorLookup(float value, TElementDisplayState& state);
// Clears the table and appends the global rows; False for no table or no global table.
bool CopyDefaultColorTable(TColorIndexList* table);
// Appends the global rows and default index (16 built-in rows when that leaves the table
// empty), then keeps at most n rows; without a global table the built-in rows and False.
bool CopyDefaultStateTable(int32_t n, TElementStateList* table);
// Swaps the colours unless the kind is 5 and toggles the blink phase.
void ToggleBlinkState(TElementDisplayState& state);

}  // namespace ColorIndex
