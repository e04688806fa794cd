/*
 * Keeps lines of text, each with an object pointer, in a vector. Find's binary search depends on
 * the order of a sorted list, so setting or inserting a line at a chosen index throws there, new
 * lines find their place through AddObject, and a change of case sensitivity sorts again. Delete
 * and Clear hand the objects of removed lines to the deleter. Name=Value access works on the line
 * texts themselves, and file access goes through SetText and Text with a 1251 conversion.
 */
#include "platform/text/StringList.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"

namespace StringList {

TStringList::~TStringList()
{
    // The deleter can still be called here, since members are destroyed after the destructor's
    // body.
    Clear();
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::FreeObject(void* object)
{
    // The second test is needed because calling an empty std::function throws.
    if (object != nullptr && FObjectDeleter)
        FObjectDeleter(object);
}

const std::string& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FItems[size_t(index)].Text;
}

void TStringList::SetString(int index, std::string s)
{
    // A new text in the old place could break the order that Find searches by.
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    FItems[size_t(index)].Text = std::move(s);
}

void* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[size_t(index)].Object;
}

void TStringList::SetObject(int index, void* object)
{
    CheckIndex(index);
    // The former object is not passed to the deleter; the caller has to deal with it.
    FItems[size_t(index)].Object = object;
}

int TStringList::Add(std::string s)
{
    return AddObject(std::move(s), nullptr);
}

int TStringList::AddObject(std::string s, void* object)
{
    int index = Count();
    // Find sets index to the insertion place when the line is missing. An unsorted list skips the
    // call and keeps index at Count(), which appends.
    if (FSorted && Find(s, index)) {
        // The line already there keeps its object, and the one passed in is not stored.
        if (FDuplicates == TDuplicates::Ignore)
            return index;
        if (FDuplicates == TDuplicates::Error)
            throw EStringListError("String list does not allow duplicates");
    }
    // With Accept, index is that of the first equal line, so the new line goes in front of its
    // equals.
    InsertItem(index, std::move(s), object);
    return index;
}

void TStringList::Insert(int index, std::string s)
{
    InsertObject(index, std::move(s), nullptr);
}

void TStringList::InsertObject(int index, std::string s, void* object)
{
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    // Unlike CheckIndex this lets index equal Count(), which inserts at the end.
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    InsertItem(index, std::move(s), object);
}

void TStringList::InsertItem(int index, std::string s, void* object)
{
    FItems.insert(FItems.begin() + index, TItem{std::move(s), object});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    // Fetched before the erase, so that the deleter runs when the line has already left the list.
    void* object = FItems[size_t(index)].Object;
    FItems.erase(FItems.begin() + index);
    FreeObject(object);
}

void TStringList::Clear()
{
    // Taken out first so that a deleter that looks at the list sees it empty.
    std::vector<TItem> items;
    items.swap(FItems);
    for (auto& item : items)
        FreeObject(item.Object);
}

void TStringList::Assign(const TStringList& source)
{
    // Clear would otherwise empty the source before it is copied.
    if (&source == this)
        return;
    Clear();
    // The source may be in another order or hold duplicates, so a sorted list takes its lines one
    // by one by its own rules.
    if (FSorted) {
        for (const auto& item : source.FItems)
            AddObject(item.Text, item.Object);
    } else {
        FItems = source.FItems;
    }
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const
{
    return FCaseSensitive ? StrUtils::AnsiCompareStr(a, b) : StrUtils::AnsiCompareText(a, b);
}

bool TStringList::Find(std::string_view s, int& index) const
{
    if (!FSorted) {
        for (int i = 0; i < Count(); ++i) {
            if (CompareStrings(FItems[size_t(i)].Text, s) == 0) {
                index = i;
                return true;
            }
        }
        index = Count();
        return false;
    }
    // Leftmost match, so that with equal lines the first of them is found.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    // An equal line moves hi down too, so the search goes on to the left. In a, b, b, c the search
    // for b meets index 1, then 0, and ends with lo = 1.
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareStrings(FItems[size_t(mid)].Text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    // lo is now the first line not below s, which is also where s would be inserted.
    index = lo;
    return found;
}

int TStringList::IndexOf(std::string_view s) const
{
    int index;
    return Find(s, index) ? index : -1;
}

void TStringList::SetSorted(bool value)
{
    // A list that is already sorted is not sorted again, and switching sorting off leaves the
    // lines in their present order.
    if (value && !FSorted) {
        FSorted = true;
        Sort();
    }
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == FCaseSensitive)
        return;
    FCaseSensitive = value;
    // The old order does not hold under the new comparison, and Find would miss lines.
    if (FSorted)
        Sort();
}

void TStringList::Sort()
{
    // Stable, so lines that compare equal keep their relative order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem& a, const TItem& b) { return CompareStrings(a.Text, b.Text) < 0; });
}

std::string TStringList::Names(int index) const
{
    const std::string& s = Strings(index);
    // The first "=" divides the line: "a=b=c" has the name "a" and the value "b=c".
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string& s = Strings(index);
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const
{
    // Goes through the lines in turn even when sorted, because Find compares whole lines and not
    // names.
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = FItems[size_t(i)].Text;
        const size_t eq = s.find('=');
        if (eq != std::string::npos && CompareStrings(std::string_view(s).substr(0, eq), name) == 0)
            return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value)
{
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (i < 0) {
        Add(std::move(line));
    } else if (FSorted) {
        // A sorted list cannot change a line in place: the new line takes its own place.
        void* object = FItems[size_t(i)].Object;
        // Erased directly, because Delete would pass the object to the deleter before it is handed
        // on to the new line.
        FItems.erase(FItems.begin() + i);
        AddObject(std::move(line), object);
    } else {
        FItems[size_t(i)].Text = std::move(line);
    }
}

std::string TStringList::Text() const
{
    std::string out;
    for (const auto& item : FItems) {
        out += item.Text;
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(std::string_view text)
{
    Clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        Add(std::string(text.substr(pos, end - pos)));
        // CR and a following LF are skipped together as one line end, so "a\r\n\r\nb" gives "a",
        // an empty line and "b".
        if (end < text.size() && text[end] == '\r')
            ++end;
        if (end < text.size() && text[end] == '\n')
            ++end;
        pos = end;
    }
}

bool TStringList::LoadFromFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    // A directory opens but fails on reading; nothing is changed then.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return false;
    // The old lines are replaced only now, after the whole file has been read without error.
    SetText(Cp1251::ToUtf8(bytes));
    return true;
}

bool TStringList::SaveToFile(const std::string& path) const
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const std::string bytes = Cp1251::FromUtf8(Text());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so the result of fclose counts too. It
    // stands in its own statement so that the file is closed even after a short write.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace StringList
