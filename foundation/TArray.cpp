#include "foundation/TArray.h"

#include <algorithm>
#include <cstring>

namespace TArray {

namespace {
constexpr int32_t DefaultDelta = 100;

int32_t ValidDelta(int32_t delta)
{
    return delta < 1 ? 1 : delta;
}
}  // namespace

TKVCollection::TKVCollection() : TKVCollection(DefaultDelta) {}

TKVCollection::TKVCollection(int32_t delta)
{
    Delta = ValidDelta(delta);
    Resize(Delta);
}

TKVCollection::~TKVCollection()
{
    FreeAll();
}

void TKVCollection::Resize(int32_t capacity)
{
    Items.resize(static_cast<size_t>(capacity), nullptr);
    Capacity = capacity;
}

void* TKVCollection::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count)
        return nullptr;
    return Items[static_cast<size_t>(index)];
}

void TKVCollection::DeleteAt(int32_t index)
{
    if (index < 0 || index >= Count)
        return;
    void** slots = Items.data();
    slots[index] = nullptr;
    const int32_t above = Count - 1 - index;
    if (above > 0)
        std::memmove(slots + index, slots + index + 1, static_cast<size_t>(above) * sizeof(void*));
    --Count;
    if (Count == 0 && Capacity > Delta)
        Resize(Delta);
    Items[static_cast<size_t>(Count)] = nullptr;
}

void TKVCollection::FreeAt(int32_t index)
{
    if (index < 0 || index >= Count)
        return;
    void* item = GetItem(index);
    DeleteAt(index);
    FreeItem(item);
}

void TKVCollection::InsertAt(int32_t index, void* item)
{
    if (index < 0) {
        Error(-1, 0);
        return;
    }
    if (index > Count) {
        Error(-2, 0);
        return;
    }
    // Grow before the array is full, so one spare slot always remains.
    if (Count + 1 >= Capacity)
        Resize(Capacity + Delta);
    void** slots = Items.data();
    const int32_t above = Count - index;
    if (above > 0)
        std::memmove(slots + index + 1, slots + index, static_cast<size_t>(above) * sizeof(void*));
    slots[index] = item;
    ++Count;
}

void TKVCollection::Remove(void* item)
{
    DeleteAt(IndexOf(item));
}

void TKVCollection::Clear()
{
    Count = 0;
    std::fill(Items.begin(), Items.end(), nullptr);
    Resize(Delta);
}

void TKVCollection::Error(int32_t, int32_t) {}

void TKVCollection::FreeAll()
{
    if (Count == 0)
        return;
    for (int32_t i = 0; i < Count; ++i)
        FreeItem(GetItem(i));
    Clear();
}

void TKVCollection::FreeItem(void*) {}

int32_t TKVCollection::IndexOf(void* item) const
{
    if (Count == 0 || item == nullptr)
        return -1;
    for (int32_t i = 0; i < Count; ++i)
        if (GetItem(i) == item)
            return i;
    return -1;
}

void TKVCollection::Add(void* item)
{
    InsertAt(Count, item);
}

void TKVCollection::SetDelta(int32_t delta)
{
    Delta = ValidDelta(delta);
}

TKVSortedCollection::TKVSortedCollection() : TKVCollection() {}

TKVSortedCollection::TKVSortedCollection(int32_t delta) : TKVCollection(delta) {}

int32_t TKVSortedCollection::IndexOf(void* item) const
{
    int32_t index = 0;
    return Search(KeyOf(item), index) ? index : -1;
}

void TKVSortedCollection::Add(void* item)
{
    int32_t index = 0;
    if (!Search(KeyOf(item), index))
        InsertAt(index, item);
}

int32_t TKVSortedCollection::Compare(const void*, const void*) const
{
    return 1;
}

int32_t TKVSortedCollection::CompareAlt(const void* key1, const void* key2) const
{
    return Compare(key1, key2);
}

const void* TKVSortedCollection::KeyOf(void* item) const
{
    return item;
}

// The item's key is always the first argument of the comparison. An equal key does not
// end the search: it goes on to the left, so the leftmost of several equal keys is found.
template <typename Cmp>
bool TKVSortedCollection::BinarySearch(const void* key, int32_t& index, Cmp cmp) const
{
    int32_t lo = 0;
    int32_t hi = Count - 1;
    bool found = false;
    while (lo <= hi) {
        const int32_t mid = static_cast<int32_t>((static_cast<uint32_t>(lo) + static_cast<uint32_t>(hi)) >> 1);
        const int32_t c = cmp(KeyOf(Items[static_cast<size_t>(mid)]), key);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    index = lo;
    return found;
}

bool TKVSortedCollection::Search(const void* key, int32_t& index) const
{
    return BinarySearch(key, index, [this](const void* a, const void* b) { return Compare(a, b); });
}

bool TKVSortedCollection::SearchAlt(const void* key, int32_t& index) const
{
    return BinarySearch(key, index, [this](const void* a, const void* b) { return CompareAlt(a, b); });
}

}  // namespace TArray
