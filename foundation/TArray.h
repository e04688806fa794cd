#pragma once
// Pointer collections from which the lists of every module derive. A collection holds
// untyped item pointers in one contiguous array that grows linearly by a grow step; it
// owns its items only through FreeItem, which owners of records or objects override.
// Sorted collections keep their items in the order of Compare over KeyOf.
//
// Destruction: the base destructor cannot reach a descendant's FreeItem any more, so a
// descendant that overrides FreeItem calls FreeAll() in its own destructor.
#include <cstdint>
#include <vector>

namespace TArray {

class TKVCollection {
public:
    // Create: a grow step of 100.
    TKVCollection();
    // CreateWithDelta: capacity and grow step both set to the step. A step below 1 is
    // taken as 1: a collection that cannot grow would write past its array.
    explicit TKVCollection(int32_t delta);
    virtual ~TKVCollection();

    TKVCollection(const TKVCollection&) = delete;
    TKVCollection& operator=(const TKVCollection&) = delete;

    // The item at the index; nullptr outside 0..Count-1.
    virtual void* GetItem(int32_t index) const;
    // Takes the slot out without freeing the item; ignored outside 0..Count-1.
    virtual void DeleteAt(int32_t index);
    // Takes the item out and frees it with FreeItem; ignored outside 0..Count-1.
    virtual void FreeAt(int32_t index);
    // Inserts before the slot at the index (Count appends). Below 0 reports Error(-1, 0),
    // above Count Error(-2, 0), and nothing is inserted.
    virtual void InsertAt(int32_t index, void* item);
    // Takes the item out by pointer, without freeing it; nothing when absent.
    virtual void Remove(void* item);
    // Empties the collection and returns it to Delta slots; items are not freed.
    virtual void Clear();
    // Hook for out-of-range insertions; does nothing here.
    virtual void Error(int32_t code, int32_t info);
    // FreeItem on every item from the first to the last, then Clear.
    virtual void FreeAll();
    // Releases one item; the base only references its items, so does nothing.
    virtual void FreeItem(void* item);
    // Lowest index holding exactly this pointer; -1 for nullptr, an empty list or absence.
    virtual int32_t IndexOf(void* item) const;
    // InsertAt(Count, item).
    virtual void Add(void* item);
    // New grow step (below 1 taken as 1); the array is resized only at the next growth,
    // Clear or emptying.
    virtual void SetDelta(int32_t delta);

    // Read directly by users and descendants; only the operations above change them.
    std::vector<void*> Items;  // length is Capacity; slots at and above Count are nullptr
    int32_t Capacity = 0;
    int32_t Delta = 0;
    int32_t Count = 0;

protected:
    void Resize(int32_t capacity);
};

class TKVSortedCollection : public TKVCollection {
public:
    TKVSortedCollection();
    explicit TKVSortedCollection(int32_t delta);

    // Index of the first item whose key equals the item's key (not necessarily the same
    // pointer); -1 when no such key is present.
    int32_t IndexOf(void* item) const override;
    // Inserts at the key's place; when an equal key is present nothing happens and the
    // caller keeps (and still owns) the item.
    void Add(void* item) override;

    // Negative, 0 or positive for key1 below, equal to or above key2. The base answers 1,
    // so a collection without its own Compare never finds a key.
    virtual int32_t Compare(const void* key1, const void* key2) const;
    // A second ordering, used only by SearchAlt; the base uses Compare.
    virtual int32_t CompareAlt(const void* key1, const void* key2) const;
    // The key of an item; the base uses the item pointer itself.
    virtual const void* KeyOf(void* item) const;
    // Binary search: true and the leftmost index of an equal key, else false and the
    // position at which the key keeps the order.
    virtual bool Search(const void* key, int32_t& index) const;
    virtual bool SearchAlt(const void* key, int32_t& index) const;

private:
    template <typename Cmp>
    bool BinarySearch(const void* key, int32_t& index, Cmp cmp) const;
};

class TBaseArray : public TKVCollection {
public:
    using TKVCollection::TKVCollection;
};

class TSortedArray : public TKVSortedCollection {
public:
    using TKVSortedCollection::TKVSortedCollection;
};

}  // namespace TArray
