#pragma once
// The value-to-text table: ranges of a tag value mapped to texts. Elements that show a
// text chosen by their value own one each and keep it in their stream record or, as
// Base64 text, in their property set. Also the pair of next-range counters that every
// table editor of the library shares.
//
// Rows keep insertion order; ranges may overlap, the first row with lo <= value <= hi
// wins (a row with lo > hi never matches).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/TArray.h"
#include "platform/data/Stream.h"

namespace DLinkLst {

#pragma pack(push, 1)

// One row, also its stream form. Text is ShortString[255] in code page 1251; bytes past
// its length carry no meaning and are kept as read.
struct TDataToStrItem {
    float lo;
    float hi;
    uint8_t Text[256];
};
static_assert(sizeof(TDataToStrItem) == 264);
static_assert(offsetof(TDataToStrItem, hi) == 4);
static_assert(offsetof(TDataToStrItem, Text) == 8);

#pragma pack(pop)

// The row's text as UTF-8.
std::string ItemText(const TDataToStrItem& item);
// Sets the text, cut to 255 characters of code page 1251; the bytes past it become zero.
void SetItemText(TDataToStrItem& item, std::string_view text);
// A zero-filled row.
TDataToStrItem MakeItem(float lo, float hi, std::string_view text);

// The most rows a stream may claim; a larger count is a damaged record.
constexpr int32_t kMaxRows = 1000000;

class TDataToStrList : public TArray::TBaseArray {
public:
    TDataToStrList() = default;
    ~TDataToStrList() override;
    void FreeItem(void* item) override;

    TDataToStrItem* Item(int32_t index) const { return static_cast<TDataToStrItem*>(GetItem(index)); }
    void AddItem(const TDataToStrItem& item);

    // Appends copies of every row of source (nullptr: nothing).
    void AppendFrom(const TDataToStrList* source);
    // Integer count, then the 264-byte rows. False for no stream or a write error.
    bool SaveToStream(Stream::TStream* stream) const;
    // Appends the rows of the stream form, row by row. False for no stream, a count below
    // 0 or above kMaxRows, or a stream that ends inside a row; the whole rows read until
    // then stay in the table.
    bool LoadFromStream(Stream::TStream* stream);
    // The first row with lo <= value <= hi gives its text; False and an empty text when
    // none does (NaN never matches).
    bool Lookup(float value, std::string& text) const;
    // The text exchange file: "lo<TAB>hi<TAB>text" lines ending in CR LF, code page 1251.
    bool ExportToFile(const std::string& fileName) const;
    // Appends the file's rows; False for an empty name, a missing file or a line that is
    // not a row, the rows before it staying.
    bool ImportFromFile(const std::string& fileName);
    // The stream form as Base64; False (text empty) when saving fails.
    bool ToBase64Text(std::string& text) const;
    // Frees all rows first; an empty text gives an empty table and True.
    bool FromBase64Text(std::string_view text);
};

// The bounds proposed for the next new row by the table editors; both 0 at load.
extern int32_t NextRangeFrom;
extern int32_t NextRangeTo;

// A bound rounded to the nearest integer (halves to even) plus 1: what the counters
// become after a row. A bound that is not finite gives 1; one beyond the Integer range
// stays at its edge.
int32_t NextRangeAfter(float bound);
// Both counters from a row's bounds.
void SetNextRange(float lo, float hi);
// The counters for an editor just opened on a table: from the bounds of its last row, or
// both 0 when it has no row.
void StartNextRange(bool anyRow, float lastLo, float lastHi);

}  // namespace DLinkLst
