/*
 * Keeps a tree as a flat list in which leading tabs give the depth, and edits, saves and loads it
 * in that form. Structure is never stored separately: GetLevel counts tabs, and FirstChild and
 * SubtreeEnd derive the rest from neighbouring levels. Edits therefore have to keep each subtree
 * in one unbroken run. Item data is left to virtual hooks, which a descendant overrides and the
 * save, load, insert and free paths call.
 */
#include "scheme/frame/actions/TTrees.h"

#include <cstring>

#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"

namespace TTrees {

namespace {

// At most 255 characters, as the record's short string holds.
std::string Fit(const std::string& utf8)
{
    // The limit counts code page 1251 bytes, not UTF-8 ones, and includes the tabs: at depth 3 a
    // caption has room for 252 characters.
    const std::string bytes = Cp1251::FromUtf8(utf8);
    return bytes.size() <= 255 ? utf8 : Cp1251::ToUtf8(bytes.substr(0, 255));
}

}  // namespace

TTreeList::~TTreeList()
{
    FreeAll();
}

void TTreeList::FreeItem(void* item)
{
    auto* record = static_cast<TTreeItem*>(item);
    FreeItemData(*record);
    delete record;
}

// Returns -1 when there is no such item, which is lower than the level of a real one.
int32_t TTreeList::GetLevel(int32_t index) const
{
    const TTreeItem* item = GetItemRecord(index);
    if (!item)
        return -1;
    int32_t n = 0;
    while (n < static_cast<int32_t>(item->Text.size()) && item->Text[n] == '\t')
        ++n;
    return n;
}

std::string TTreeList::GetCaption(int32_t index) const
{
    const TTreeItem* item = GetItemRecord(index);
    return item ? item->Text.substr(GetLevel(index)) : std::string();
}

int32_t TTreeList::FirstChild(int32_t index) const
{
    if (index < 0 || index + 1 >= Count)
        return -1;
    // Only the next item can be the first child, and only if it is exactly one level deeper; a
    // level 0 item followed by level 2 has none.
    return GetLevel(index + 1) == GetLevel(index) + 1 ? index + 1 : -1;
}

// For levels 0, 1, 2, 1, 0 the subtree of item 0 ends at 4 and that of item 1 at 3.
int32_t TTreeList::SubtreeEnd(int32_t index) const
{
    const int32_t depth = GetLevel(index);
    int32_t end = index + 1;
    while (end < Count && GetLevel(end) > depth)
        ++end;
    return end;
}

// Callers pass a position at the end of a subtree, so that no run is split. The list owns the new
// item and deletes it through FreeItem.
int32_t TTreeList::Insert(int32_t position, int32_t depth, const std::string& caption)
{
    auto* item = new TTreeItem;
    item->Text = Fit(std::string(depth, '\t') + caption);
    CreateItemData(*item);
    item->Expanded = 0;
    InsertAt(position, item);
    return 1;
}

int32_t TTreeList::AddItem(int32_t index, const std::string& caption)
{
    if (index >= Count && Count > 0)
        return 0;
    if (Count == 0)
        return Insert(0, 0, caption);
    if (index < 0)
        index = 0;
    // The sibling goes behind the whole subtree, since placing it at index + 1 would take over the
    // item's children. For levels 0, 1, 0, adding at 0 inserts at position 2 with level 0.
    return Insert(SubtreeEnd(index), GetLevel(index), caption);
}

int32_t TTreeList::AddChild(int32_t index, const std::string& caption)
{
    if (index < 0 || index >= Count)
        return 0;
    // The new item becomes the last child, behind existing children and their subtrees.
    return Insert(SubtreeEnd(index), GetLevel(index) + 1, caption);
}

bool TTreeList::DeleteItem(int32_t index)
{
    if (index < 0 || index >= Count)
        return false;
    // The subtree's length is taken before anything is removed. Each removal moves the next item
    // down to index, so the index stays fixed.
    for (int32_t n = SubtreeEnd(index) - index; n > 0; --n)
        FreeAt(index);
    return true;
}

bool TTreeList::SetText(int32_t index, const std::string& caption)
{
    TTreeItem* item = GetItemRecord(index);
    if (!item)
        return false;
    // Puts the old number of tabs back in front, so a plain caption keeps the item at its depth;
    // its data and expansion are untouched.
    item->Text = Fit(std::string(GetLevel(index), '\t') + caption);
    return true;
}

bool TTreeList::CopyTo(TTreeList* other) const
{
    if (!other)
        return false;
    Stream::TMemoryStream stream;
    if (!SaveToStream(&stream))
        return false;
    // Writing left the position at the end. Loading appends to the other tree, so a caller wanting
    // an exact copy empties it first.
    stream.SetPosition(0);
    return other->LoadFromStream(&stream);
}

bool TTreeList::SaveAsText(Stream::TMemoryStream* stream) const
{
    if (!stream)
        return false;
    try {
        for (int32_t i = 0; i < Count; ++i) {
            const std::string line = Cp1251::FromUtf8(GetItemRecord(i)->Text) + "\r\n";
            stream->WriteBuffer(line.data(), line.size());
        }
    } catch (const Stream::EStreamError&) {
        return false;
    }
    return true;
}

void TTreeList::CreateItemData(TTreeItem& item)
{
    item.Data.reset();
    item.DataSize = 0;
}

void TTreeList::FreeItemData(TTreeItem& item)
{
    item.Data.reset();
    item.DataSize = 0;
}

bool TTreeList::WriteItemData(const TTreeItem&, Stream::TStream*) const
{
    return true;
}

bool TTreeList::ReadItemData(TTreeItem& item, Stream::TStream*)
{
    // No item data follows the record in this base form, so the size read from the record is reset
    // to 0.
    CreateItemData(item);
    return true;
}

bool TTreeList::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        const int32_t count = Count;
        stream->WriteBuffer(&count, 4);
        for (int32_t i = 0; i < Count; ++i) {
            const TTreeItem* item = GetItemRecord(i);
            TTreeItemRecord record;
            // Clears the reference, the padding and the unused text bytes, so equal trees give
            // equal streams.
            std::memset(&record, 0, sizeof record);
            FixedText::WriteShort(record.Text, item->Text);
            record.DataSize = item->DataSize;
            record.Expanded = item->Expanded;
            stream->WriteBuffer(&record, sizeof record);
            // A failure here leaves the count and earlier items already written to the stream.
            if (!WriteItemData(*item, stream))
                return false;
        }
    } catch (const Stream::EStreamError&) {
        return false;
    }
    return true;
}

bool TTreeList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        int32_t count = 0;
        stream->ReadBuffer(&count, 4);
        if (count < 0)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            TTreeItemRecord record;
            stream->ReadBuffer(&record, sizeof record);
            // Held by unique_ptr until Add, so a stream error thrown midway frees the unfinished
            // item; items added before it stay in the list.
            auto item = std::make_unique<TTreeItem>();
            item->Text = FixedText::ReadShort(record.Text);
            item->DataSize = record.DataSize;
            item->Expanded = record.Expanded;
            if (!ReadItemData(*item, stream)) {
                FreeItemData(*item);
                return false;
            }
            Add(item.release());
        }
    } catch (const Stream::EStreamError&) {
        return false;
    }
    return true;
}

}  // namespace TTrees
