/*
 * Keeps tables that map value ranges to texts and moves them between memory, a binary stream,
 * Base64 text and a tab-separated file. The list owns its rows as heap copies; their texts stay in
 * code page 1251 and change to or from UTF-8 in ItemText and SetItemText. The Base64 methods wrap
 * the stream methods. Stream and file loading append and keep the rows read before a failure,
 * whereas FromBase64Text clears the table first. The next-range counters are global state apart
 * from the lists: StartNextRange sets them when an editor opens, SetNextRange after a row is
 * added.
 */
#include "scheme/frame/valuetables/DLinkLst.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/format/Locale.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/model/Streamer.h"

namespace DLinkLst {

int32_t NextRangeFrom = 0;
int32_t NextRangeTo = 0;

namespace {

// A bound of the exchange file; a value that a single cannot hold is no number either.
bool ParseBound(const std::string& text, float& value)
{
    double d = 0;
    if (!NumFmt::TryStrToFloat(text, d, Locale::DecimalSeparator()))
        return false;
    // The test must precede the cast, since converting an out-of-range double to float is
    // undefined. 1e39 is a finite double but exceeds FLT_MAX, about 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return false;
    value = static_cast<float>(d);
    return true;
}

// Cuts the part before the first TAB off the line, which is then trimmed again.
bool CutField(std::string& line, std::string& field)
{
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
        return false;
    // The field is copied out before the line is overwritten. From "1<TAB>5<TAB>abc" the first
    // call yields "1" and leaves "5<TAB>abc" for the next.
    field = line.substr(0, tab);
    line = StrUtils::Trim(std::string_view(line).substr(tab + 1));
    return true;
}

}  // namespace

std::string ItemText(const TDataToStrItem& item)
{
    // Text[0] is the length and the characters start at Text[1]. A length byte is at most 255, so
    // the view ends within the 256-byte array.
    return Cp1251::ToUtf8(std::string_view(reinterpret_cast<const char*>(item.Text + 1), item.Text[0]));
}

void SetItemText(TDataToStrItem& item, std::string_view text)
{
    std::string bytes = Cp1251::FromUtf8(text);
    // Cutting after the conversion counts code page bytes, one per character, so no character is
    // split and the length fits its byte.
    if (bytes.size() > 255)
        bytes.resize(255);
    // Clears what a longer earlier text left behind; the whole array goes into the stream, not
    // just the used part.
    std::memset(item.Text, 0, sizeof item.Text);
    item.Text[0] = static_cast<uint8_t>(bytes.size());
    std::memcpy(item.Text + 1, bytes.data(), bytes.size());
}

TDataToStrItem MakeItem(float lo, float hi, std::string_view text)
{
    TDataToStrItem item{};
    item.lo = lo;
    item.hi = hi;
    SetItemText(item, text);
    return item;
}

TDataToStrList::~TDataToStrList()
{
    // Must run in this destructor: once the base destructor starts, the FreeItem override of this
    // class is no longer reached.
    FreeAll();
}

void TDataToStrList::FreeItem(void* item)
{
    // The cast restores the real type, because deleting through a void pointer is undefined.
    delete static_cast<TDataToStrItem*>(item);
}

void TDataToStrList::AddItem(const TDataToStrItem& item)
{
    Add(new TDataToStrItem(item));
}

void TDataToStrList::AppendFrom(const TDataToStrList* source)
{
    if (!source)
        return;
    for (int32_t i = 0; i < source->Count; ++i)
        AddItem(*source->Item(i));
}

bool TDataToStrList::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        // Ten rows take 4 + 10 * 264 = 2644 bytes.
        Stream::WriteInt32(*stream, Count);
        for (int32_t i = 0; i < Count; ++i)
            stream->WriteBuffer(Item(i), sizeof(TDataToStrItem));
        return true;
    } catch (const Stream::EWriteError&) {
        return false;
    }
}

bool TDataToStrList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        const int32_t count = Stream::ReadInt32(*stream);
        if (count < 0 || count > kMaxRows)
            return false;
        // Row by row: a count larger than the data ends at the first row cut short.
        for (int32_t i = 0; i < count; ++i) {
            TDataToStrItem item;
            // A short read throws before AddItem, so a partly read row never enters the table.
            stream->ReadBuffer(&item, sizeof item);
            AddItem(item);
        }
        return true;
    } catch (const Stream::EReadError&) {
        return false;
    }
}

bool TDataToStrList::Lookup(float value, std::string& text) const
{
    text.clear();
    for (int32_t i = 0; i < Count; ++i) {
        const TDataToStrItem& item = *Item(i);
        // Both ends are inclusive: with rows 0 to 10 and 10 to 20, the value 10 gets the text of
        // whichever row comes first.
        if (item.lo <= value && value <= item.hi) {
            text = ItemText(item);
            return true;
        }
    }
    return false;
}

bool TDataToStrList::ExportToFile(const std::string& fileName) const
{
    const std::string name = StrUtils::Trim(fileName);
    if (name.empty())
        return false;
    try {
        // Binary mode keeps the CR LF written below from being translated again.
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        for (int32_t i = 0; i < Count; ++i) {
            const TDataToStrItem& item = *Item(i);
            out << NumFmt::FloatToStr(static_cast<double>(item.lo)) << '\t'
                << NumFmt::FloatToStr(static_cast<double>(item.hi)) << '\t'
                << std::string_view(reinterpret_cast<const char*>(item.Text + 1), item.Text[0]) << "\r\n";
            if (!out)
                return false;
        }
        // Buffered data may reach the file as late as this close, so the result is tested after
        // it.
        out.close();
        return !out.fail();
    } catch (const std::exception&) {
        return false;
    }
}

bool TDataToStrList::ImportFromFile(const std::string& fileName)
{
    const std::string name = StrUtils::Trim(fileName);
    if (name.empty())
        return false;
    std::error_code ec;
    // The error_code overload answers false where the other would throw; a directory is turned
    // away here too.
    if (!std::filesystem::is_regular_file(name, ec))
        return false;
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    // getline removes the LF and the trim below removes the CR. Blank lines are skipped.
    for (std::string raw; std::getline(in, raw);) {
        // Code page 1251 bytes: every byte is one character, and trimming only takes
        // bytes up to the blank.
        std::string line = StrUtils::Trim(raw);
        if (line.empty())
            continue;
        std::string loText, hiText;
        float lo = 0, hi = 0;
        // The order matters: each CutField shortens the line, so the second call finds the upper
        // bound and what is left at the end is the text.
        if (!CutField(line, loText) || !ParseBound(loText, lo))
            return false;
        if (!CutField(line, hiText) || !ParseBound(hiText, hi))
            return false;
        if (line.size() > 255)
            line.resize(255);
        TDataToStrItem item{};
        item.lo = lo;
        item.hi = hi;
        item.Text[0] = static_cast<uint8_t>(line.size());
        std::memcpy(item.Text + 1, line.data(), line.size());
        AddItem(item);
    }
    // Reaching the end of the file also sets the fail bit, so bad() is what tells a read error
    // from a normal end.
    return !in.bad();
}

bool TDataToStrList::ToBase64Text(std::string& text) const
{
    text.clear();
    return Streamer::SavedAsBase64([this](Stream::TStream* m) { return SaveToStream(m); }, text);
}

bool TDataToStrList::FromBase64Text(std::string_view text)
{
    // LoadFromStream appends, so old rows would otherwise stay in front of the loaded ones.
    FreeAll();
    return Streamer::LoadFromBase64(text, [this](Stream::TStream* m) { return LoadFromStream(m); });
}

int32_t NextRangeAfter(float bound)
{
    if (!std::isfinite(bound))
        return 1;
    const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
    // Clamped as a double, which holds each 32-bit integer exactly, before rounding to an integer.
    const double clamped = std::clamp(static_cast<double>(bound), -limit - 1, limit);
    // Rounding halves to even, 2.5 gives 3 and 3.5 gives 5. The sum is 64-bit so that 2147483647 +
    // 1 does not overflow before the next line cuts it back.
    const int64_t next = NumFmt::Round(clamped) + 1;
    return static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()));
}

void SetNextRange(float lo, float hi)
{
    NextRangeFrom = NextRangeAfter(lo);
    NextRangeTo = NextRangeAfter(hi);
}

void StartNextRange(bool anyRow, float lastLo, float lastHi)
{
    if (anyRow) {
        SetNextRange(lastLo, lastHi);
    } else {
        NextRangeFrom = 0;
        NextRangeTo = 0;
    }
}

}  // namespace DLinkLst
