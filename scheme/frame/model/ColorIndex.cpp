/*
 * Maps numeric values to colours or states through tables of inclusive ranges, searched in order
 * so that the first matching row wins. In a stream a table is a count followed by its raw rows,
 * and the state table puts its default index in front. Loading appends to a list, so callers that
 * want a replacement free the rows first. Two global tables hold the project's defaults; they can
 * be absent after FreeGlobalTables, and the lookup and copy functions check for that.
 */
#include "scheme/frame/model/ColorIndex.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/Project.h"
#include "kit/base/ProjectFolder.h"
#include "platform/text/Base64.h"
#include "scheme/frame/model/Streamer.h"

namespace ColorIndex {

namespace {

std::unique_ptr<TColorIndexList> gColorTable = std::make_unique<TColorIndexList>();
std::unique_ptr<TElementStateList> gStateTable = std::make_unique<TElementStateList>();

// Reads the Integer count and its rows in one piece; the count is believed only when the
// stream holds that many rows and it is within the bound.
template <typename TEntry>
bool ReadRows(Stream::TStream& s, std::vector<TEntry>& rows)
{
    const int32_t count = Stream::ReadInt32(s);
    if (count < 0 || count > kMaxEntries)
        return false;
    // The product is taken in 64 bits and compared with what remains after the current position,
    // before any memory is reserved for the rows.
    const int64_t need = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(TEntry));
    if (need > s.Size() - s.Position())
        return false;
    rows.resize(static_cast<size_t>(count));
    if (count > 0)
        s.ReadBuffer(rows.data(), static_cast<size_t>(need));
    // Padding bytes from the stream are dropped, so they don't travel on into a later save.
    for (TEntry& row : rows)
        std::memset(row.Zero, 0, sizeof row.Zero);
    return true;
}

template <typename TList, typename TEntry>
bool WriteRows(const TList& list, Stream::TStream& s)
{
    // The list holds separately allocated rows, so they are gathered into one contiguous block
    // that can be written in a single call.
    std::vector<TEntry> rows;
    rows.reserve(static_cast<size_t>(list.Count));
    for (int32_t i = 0; i < list.Count; ++i)
        rows.push_back(*list.Entry(i));
    Stream::WriteInt32(s, list.Count);
    if (!rows.empty())
        s.WriteBuffer(rows.data(), rows.size() * sizeof(TEntry));
    return true;
}

// Appends the stream's count and rows to the list; no row unless all are read.
template <typename TEntry, typename TList>
bool AppendRows(TList& list, Stream::TStream& s)
{
    std::vector<TEntry> rows;
    if (!ReadRows(s, rows))
        return false;
    for (const auto& row : rows)
        list.AddEntry(row);
    return true;
}

// A stream fault or no stream at all is a False result.
template <typename TBody>
bool OnStream(Stream::TStream* stream, TBody body)
{
    if (!stream)
        return false;
    try {
        return body(*stream);
    } catch (const std::exception&) {
        return false;
    }
}

// An owned copy of the row with its padding zeroed.
template <typename TEntry>
TEntry* CleanCopy(const TEntry& entry)
{
    // The caller hands the copy to a list's Add, and the list's FreeItem deletes it later.
    auto* copy = new TEntry(entry);
    std::memset(copy->Zero, 0, sizeof copy->Zero);
    return copy;
}

template <typename TList>
bool SaveFile(const TList& list, const std::string& fileName)
{
    if (fileName.empty())
        return false;
    try {
        Stream::TFileStream f(fileName, Stream::TFileMode::Create);
        return list.SaveToStream(&f);
    } catch (const std::exception&) {
        return false;
    }
}

template <typename TList>
bool LoadFile(TList& list, const std::string& fileName)
{
    if (fileName.empty())
        return false;
    try {
        Stream::TFileStream f(fileName, Stream::TFileMode::OpenRead);
        return list.LoadFromStream(&f);
    } catch (const std::exception&) {
        return false;
    }
}

// Both ends count, so a row with Low equal to High matches exactly one value. NaN, or a row with
// Low above High, matches nothing.
template <typename TEntry>
bool Matches(const TEntry& e, float value)
{
    return e.Low <= value && value <= e.High;
}

}  // namespace

// ---- TColorIndexList -------------------------------------------------------------------

TColorIndexList::~TColorIndexList()
{
    // The rows are freed while this class still exists, because a base destructor could no longer
    // reach its FreeItem.
    FreeAll();
}

void TColorIndexList::FreeItem(void* item)
{
    // The list stores untyped pointers, and delete needs the real type.
    delete static_cast<TColorIndexEntry*>(item);
}

void TColorIndexList::AddEntry(const TColorIndexEntry& entry)
{
    Add(CleanCopy(entry));
}

void TColorIndexList::AddEntry(float low, float high, int32_t color1, int32_t color2, uint8_t kind)
{
    AddEntry(TColorIndexEntry{low, high, color1, color2, kind, {0, 0, 0}});
}

// The other list must be a separate one, since its Count is read again on each pass while rows are
// being added here.
void TColorIndexList::AppendFrom(const TColorIndexList& other)
{
    for (int32_t i = 0; i < other.Count; ++i)
        AddEntry(*other.Entry(i));
}

bool TColorIndexList::SaveToStream(Stream::TStream* stream) const
{
    return OnStream(stream,
                    [this](Stream::TStream& s) { return WriteRows<TColorIndexList, TColorIndexEntry>(*this, s); });
}

bool TColorIndexList::LoadFromStream(Stream::TStream* stream)
{
    return OnStream(stream, [this](Stream::TStream& s) {
        if (s.Size() < 4)
            return false;
        return AppendRows<TColorIndexEntry>(*this, s);
    });
}

bool TColorIndexList::SaveToFile(const std::string& fileName) const
{
    return SaveFile(*this, fileName);
}

bool TColorIndexList::LoadFromFile(const std::string& fileName)
{
    return LoadFile(*this, fileName);
}

bool TColorIndexList::ToBase64Text(std::string& text) const
{
    return Streamer::SavedAsBase64([this](Stream::TStream* m) { return SaveToStream(m); }, text);
}

bool TColorIndexList::FromBase64Text(std::string_view text)
{
    // Loading appends, so the old rows go first; they are gone even if the text turns out to be
    // unreadable.
    FreeAll();
    return Streamer::LoadFromBase64(text, [this](Stream::TStream* m) { return LoadFromStream(m); });
}

// Each row covers a single whole value: 1 finds 0x00FF00, while 1.5 or 4 finds no row.
void TColorIndexList::SetDefaults()
{
    FreeAll();
    AddEntry(0, 0, 0x000000, 0x000000, 0);
    AddEntry(1, 1, 0x00FF00, 0x00FF00, 0);
    AddEntry(2, 2, 0x0000FF, 0x0000FF, 0);
    AddEntry(3, 3, 0xC0C0C0, 0xC0C0C0, 0);
}

// When no row matches, state is left as the caller set it, and DefaultColorLookup relies on this
// to keep its preset colour.
bool TColorIndexList::Lookup(float value, TElementDisplayState& state) const
{
    for (int32_t i = 0; i < Count; ++i) {
        const TColorIndexEntry& e = *Entry(i);
        if (Matches(e, value)) {
            state = TElementDisplayState{e.Color1, e.Color2, e.Kind, 0};
            return true;
        }
    }
    return false;
}

// ---- TElementStateList -----------------------------------------------------------------

TElementStateList::~TElementStateList()
{
    FreeAll();
}

void TElementStateList::FreeItem(void* item)
{
    delete static_cast<TElementStateEntry*>(item);
}

void TElementStateList::AddEntry(const TElementStateEntry& entry)
{
    Add(CleanCopy(entry));
}

void TElementStateList::AddEntry(float low, float high, int32_t state, int32_t value2, uint8_t kind)
{
    AddEntry(TElementStateEntry{low, high, state, value2, kind, {0, 0, 0}});
}

void TElementStateList::AppendFrom(const TElementStateList& other)
{
    for (int32_t i = 0; i < other.Count; ++i)
        AddEntry(*other.Entry(i));
    // The index is copied as a plain number, so it points at the same row as in the other list
    // only if this list was empty before.
    DefaultIndex = other.DefaultIndex;
}

bool TElementStateList::SaveToStream(Stream::TStream* stream) const
{
    return OnStream(stream, [this](Stream::TStream& s) {
        // The index precedes the count, and LoadFromStream must read them in the same order.
        Stream::WriteInt32(s, DefaultIndex);
        return WriteRows<TElementStateList, TElementStateEntry>(*this, s);
    });
}

bool TElementStateList::LoadFromStream(Stream::TStream* stream)
{
    return OnStream(stream, [this](Stream::TStream& s) {
        // The index is taken over before the rows are checked, so it changes even when the rows
        // are then refused.
        DefaultIndex = Stream::ReadInt32(s);
        return AppendRows<TElementStateEntry>(*this, s);
    });
}

bool TElementStateList::SaveToFile(const std::string& fileName) const
{
    return SaveFile(*this, fileName);
}

bool TElementStateList::LoadFromFile(const std::string& fileName)
{
    return LoadFile(*this, fileName);
}

// Sixteen rows map each whole value from 0 to 15 to the state of the same number; DefaultIndex is
// not touched.
void TElementStateList::SetDefaults()
{
    FreeAll();
    for (int32_t i = 0; i < 16; ++i)
        AddEntry(static_cast<float>(i), static_cast<float>(i), i, i, 0);
}

bool TElementStateList::Lookup(float value, TElementStateEntry& entry) const
{
    for (int32_t i = 0; i < Count; ++i) {
        if (Matches(*Entry(i), value)) {
            entry = *Entry(i);
            return true;
        }
    }
    // A value outside every range, such as 2.5 with the default rows, gets the row at
    // DefaultIndex. A true result therefore doesn't tell a match from the fallback.
    if (const TElementStateEntry* def = Entry(DefaultIndex)) {
        entry = *def;
        return true;
    }
    return false;
}

bool TElementStateList::GetDefault(TElementStateEntry& entry) const
{
    if (const TElementStateEntry* def = Entry(DefaultIndex)) {
        entry = *def;
        return true;
    }
    // Unlike Lookup, which leaves entry alone on failure, this clears it.
    std::memset(&entry, 0, sizeof entry);
    return false;
}

// ---- TActivePointList ------------------------------------------------------------------

TActivePointList::~TActivePointList()
{
    FreeAll();
}

void TActivePointList::FreeItem(void* item)
{
    delete static_cast<TActivePoint*>(item);
}

void TActivePointList::AddPoint(int32_t x, int32_t y)
{
    Add(new TActivePoint{x, y});
}

// ---- global tables ---------------------------------------------------------------------

TColorIndexList* GlobalColorTable()
{
    return gColorTable.get();
}

TElementStateList* GlobalStateTable()
{
    return gStateTable.get();
}

// Assigning new tables destroys the old ones, so pointers obtained earlier from GlobalColorTable
// or GlobalStateTable become invalid.
void CreateGlobalTables()
{
    gColorTable = std::make_unique<TColorIndexList>();
    gStateTable = std::make_unique<TElementStateList>();
}

void FreeGlobalTables()
{
    gColorTable.reset();
    gStateTable.reset();
}

void LoadDefaultStateTables()
{
    if (!gColorTable || !gStateTable)
        CreateGlobalTables();
    // Built-in rows go in first, so the tables are usable even when there is no project folder and
    // the function returns early.
    gColorTable->SetDefaults();
    gStateTable->SetDefaults();
    if (ProjectFolder::GetProjectFolder().empty())
        return;

    // Without this the file's rows would be appended behind the built-in ones, which would win
    // every lookup for the values they cover.
    gColorTable->FreeAll();
    const auto colorFile = Project::ResolvePath("DATA\\ColorIndex.dat");
    // Each table falls back to its built-in rows on its own, so one bad file doesn't affect the
    // other table. A file with a count of zero loads successfully and leaves the table empty.
    if (!colorFile || !gColorTable->LoadFromFile(*colorFile))
        gColorTable->SetDefaults();

    gStateTable->FreeAll();
    const auto stateFile = Project::ResolvePath("DATA\\StateIndex.dat");
    if (!stateFile || !gStateTable->LoadFromFile(*stateFile))
        gStateTable->SetDefaults();
}

bool DefaultColorLookup(float value, TElementDisplayState& state)
{
    // Set before the table is consulted, so the caller has a colour to draw with even when the
    // answer is false.
    state = TElementDisplayState{0x0000FF, 0x0000FF, 0, 0};
    if (!gColorTable)
        return false;
    return gColorTable->Lookup(value, state);
}

bool CopyDefaultColorTable(TColorIndexList* table)
{
    if (!table || !gColorTable)
        return false;
    // The table must not be the global one itself, as its rows would be freed before they could be
    // copied.
    table->FreeAll();
    table->AppendFrom(*gColorTable);
    return true;
}

bool CopyDefaultStateTable(int32_t n, TElementStateList* table)
{
    if (!table || n <= 0)
        return false;
    // Without a global table the caller still gets the sixteen built-in rows, not cut to n,
    // together with a false result.
    if (!gStateTable) {
        table->SetDefaults();
        return false;
    }
    // Rows already in the table stay in front and count towards n.
    table->AppendFrom(*gStateTable);
    if (table->Count == 0)
        table->SetDefaults();
    // Rows are removed from the end, so the remaining ones keep their indexes. An empty table
    // given 16 global rows and n = 4 ends up with rows 0 to 3.
    while (table->Count > n)
        table->FreeAt(table->Count - 1);
    return true;
}

void ToggleBlinkState(TElementDisplayState& state)
{
    // For Kind 5 the colours stay put and only Phase changes; for other kinds a second call swaps
    // them back.
    if (state.Kind != 5)
        std::swap(state.Color1, state.Color2);
    state.Phase = state.Phase == 0 ? 1 : 0;
}

}  // namespace ColorIndex
