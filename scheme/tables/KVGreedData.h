#pragma once
// The rows of the table element: per row a tag, its caption, how its value becomes the
// text of the value column, the colours and font styles of the two cells, a lower and an
// upper threshold with their colours, and an optional action. The list turns live values
// into texts, binds the rows' tags to the element and persists itself as one text block of
// markup lines, one line per row:
//
//   <TagName=...//TagName><comment=.../comment>...<Action=base64/Action>
//
// Values are written without quoting, so a caption holding "/comment>" breaks its line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/model/VarBase.h"

namespace KVGreedData {

inline constexpr const char* kNoValueText = "####";
inline constexpr const char* kEmptyTagNameText = "Имя тега не может быть пустым.";

struct TGreedItem {
    std::string TagName;
    int64_t TagId = -1;
    std::string comment;
    std::string Format;
    int32_t Digital = 0;
    float Delimiter = 0;
    Canvas::TColor TagNameTextColor = 0;
    uint8_t TagNameFontStyle = 0;
    Canvas::TColor TagValueTextColor = 0;
    uint8_t TagValueFontStyle = 0;
    float LoRange = 0;
    float HiRange = 0;
    Canvas::TColor LoRangeBkGndColor = 0x00FFFF;
    Canvas::TColor HiRangeBkGndColor = 0x0000FF;
    Canvas::TColor LoRangeFontColor = 0;
    Canvas::TColor HiRangeFontColor = 0xFFFFFF;
    bool OnlyForDataColumn = true;
    bool RangeCheckEnabled = false;
    bool ActionEnabled = false;
    ActnData::TActionRecord Action;
    float LastValue = 0;
    std::string ValueText = kNoValueText;
};

// Applies a row's format text to a value: each "%" followed by d, x, u, p, e, f, g, n, m
// or s takes one argument (the rounded value, the value, or the numeric text t); anything
// else gives t.
std::string FormatTagValue(const std::string& format, const std::string& t, double x);

class TGreedItemsList {
public:
    TGreedItemsList() = default;
    TGreedItemsList(const TGreedItemsList&) = delete;
    TGreedItemsList& operator=(const TGreedItemsList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(FRows.size()); }
    // nullptr outside 0..Count-1.
    TGreedItem* Row(int32_t index) const;
    TGreedItem& Add(std::unique_ptr<TGreedItem> row);
    void Delete(int32_t index);
    void Clear() { FRows.clear(); }

    static void InitRow(TGreedItem& row);
    // The markup line of a row; empty outside the list.
    std::string FormatRow(int32_t index) const;
    // Appends the row of a line; false for an empty or malformed line.
    bool ParseRow(const std::string& line);
    // One DTAG text block of lines.
    bool SaveToStream(Stream::TStream* stream) const;
    // Clears and reads one block. False when the block cannot be read (the caller takes
    // the record for damaged) or a line is malformed (the rows before it stay).
    bool LoadFromStream(Stream::TStream* stream);
    // Clears and parses the lines of a block's text; false at the first malformed line.
    bool LoadFromText(const std::string& text);
    // A copy of another list through the markup (run-time state starts afresh).
    void Assign(const TGreedItemsList* source);
    static std::string ValidateRow(const TGreedItem& row);
    // Binds the rows' tags through the element's tag list; unknown names are journalled.
    bool BindRows(VarBase::TBaseVarList* tags, const std::string& invalidText);
    // A new value of a tag: true when it differs from the last one of its last row.
    bool UpdateValue(float value, int64_t id);
    Canvas::TColor RangeBkColor(int32_t index, Canvas::TColor def) const;
    Canvas::TColor RangeFontColor(int32_t index, Canvas::TColor def) const;

private:
    std::vector<std::unique_ptr<TGreedItem>> FRows;
};

}  // namespace KVGreedData
