#include "kit/wire/MapRule.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/format/NumFmt.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace MapRule {

uint8_t GetTagDataType(const CoreRecords::TVariableInfo& info)
{
    double v = info.Value;
    double lo = info.Min;
    double hi = info.Max;
    if (info.Divider != 0) {
        v *= info.Divider;
        lo *= info.Divider;
        hi *= info.Divider;
    }
    if (lo >= 0 && hi >= 0 && v >= 0)
        return (std::fabs(lo) > 65535 || std::fabs(hi) > 65535) ? kUInt32 : kUInt16;
    return (std::fabs(lo) > 32767 || std::fabs(hi) > 32767) ? kSInt32 : kSInt16;
}

float GetTagScale(const CoreRecords::TVariableInfo& info)
{
    return info.Divider != 0 ? info.Divider : info.Scale;
}

std::string GetDriverAddress(const CoreRecords::TVariableInfo& info)
{
    return StrUtils::Trim(FixedText::ReadZ(info.Address));
}

std::string GetRoutingPrefix(const std::string& driverAddress)
{
    const size_t colon = driverAddress.find(':');
    return StrUtils::Trim(std::string_view(driverAddress).substr(0, colon));
}

bool Is32Bit(uint8_t dataType)
{
    return dataType == kUInt32 || dataType == kSInt32;
}

bool RegisterValue(float value, float scale, uint32_t& raw)
{
    const double scaled = scale != 0 ? double(value) * double(scale) : double(value);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return false;
    raw = static_cast<uint32_t>(static_cast<uint64_t>(NumFmt::Round(scaled)));
    return true;
}

bool HeldValue(float value, uint8_t dataType, float scale, float& held)
{
    uint32_t raw = 0;
    if (!RegisterValue(value, scale, raw))
        return false;
    double read = 0;
    switch (dataType) {
    case kUInt16:
        read = double(uint16_t(raw));
        break;
    case kSInt16:
        read = double(int16_t(uint16_t(raw)));
        break;
    case kUInt32:
        read = double(raw);
        break;
    default:
        read = double(int32_t(raw));
        break;
    }
    held = static_cast<float>(scale != 0 ? read / scale : read);
    return true;
}

int32_t RegisterWidth(uint8_t dataType)
{
    return Is32Bit(dataType) ? 2 : 1;
}

std::string GetTagDataTypeText(uint8_t dataType)
{
    switch (dataType) {
    case kUInt16:
        return "Unsigned integer 16 bit";
    case kSInt16:
        return "Signed integer 16 bit";
    case kUInt32:
        return "Unsigned integer 32 bit";
    case kSInt32:
        return "Signed integer 32 bit";
    }
    return {};
}

std::string GetDataTypeName(uint8_t dataType)
{
    switch (dataType) {
    case kUInt16:
        return "UInt16";
    case kSInt16:
        return "SInt16";
    case kUInt32:
        return "UInt32";
    case kSInt32:
        return "SInt32";
    }
    return {};
}

int32_t CompareTagNames(const char* a, const char* b)
{
    if (std::strlen(a) < std::strlen(b))
        return -1;
    const int c = std::strcmp(a, b);  // compares as unsigned char, as the byte order wants
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

// A name as a search compares it: its length and its first eight bytes as one number
// (most comparisons end there, without reaching the text), and its position.
struct TNameKey {
    uint64_t Prefix;  // the first eight bytes, big-endian, zero past the end
    uint32_t Length;
    int32_t Item;  // position in the caller's list
};

TNameKey NameKeyOf(const char* name, size_t length, int32_t item)
{
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < length ? static_cast<unsigned char>(name[i]) : 0u);
    return {prefix, static_cast<uint32_t>(length), item};
}

// CompareTagNames(present, key): -1, 0 or 1; the texts (text + offsets[item]) are read
// only when the first eight bytes do not decide.
int32_t CompareKeys(const TNameKey& present, const TNameKey& key, const char* text, const size_t* offsets)
{
    if (present.Length < key.Length)
        return -1;
    if (present.Prefix != key.Prefix)
        return present.Prefix < key.Prefix ? -1 : 1;
    // Equal first eight bytes: names no longer than that are equal (a shorter one has a
    // zero where the longer has a byte).
    if (present.Length <= 8 && key.Length <= 8)
        return 0;
    const int c = std::strcmp(text + offsets[present.Item] + 8, text + offsets[key.Item] + 8);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A sequence of names addressed by rank: a B+ tree whose inner nodes keep, for each
// child, the rank just past its last item, so reaching rank r or inserting before it
// walks one path and picks each child with a count of ends at or below r.
class TRankTree {
public:
    int32_t Size() const { return Total; }

    const TNameKey& At(int32_t rank)
    {
        // Successive probes of one search mostly fall into the leaf of the last one.
        if (LastStart >= 0 && rank >= LastStart && rank < LastStart + Leaves[LastLeaf].Count)
            return Leaves[LastLeaf].Items[rank - LastStart];
        int32_t node = Root;
        int32_t start = 0;
        for (int32_t level = Height; level > 0; --level) {
            const TInner& inner = Inners[node];
            const int32_t i = ChildOf(inner, rank - start);
            if (i > 0)
                start += inner.Ends[i - 1];
            node = inner.Children[i];
        }
        LastLeaf = node;
        LastStart = start;
        return Leaves[node].Items[rank - start];
    }

    // Inserts the item before the one at rank (rank Size() appends).
    void Insert(int32_t rank, const TNameKey& item)
    {
        LastStart = -1;  // the cached leaf may change
        if (Root < 0) {
            Root = NewLeaf();
            Height = 0;
        }
        ++Total;
        int32_t split = -1;
        int32_t splitSize = 0;
        InsertInto(Root, Height, rank, item, split, splitSize);
        if (split >= 0) {
            const int32_t root = NewInner();
            TInner& top = Inners[root];
            top.Count = 2;
            top.Children[0] = Root;
            top.Ends[0] = Total - splitSize;
            top.Children[1] = split;
            top.Ends[1] = Total;
            Root = root;
            ++Height;
        }
    }

    // Every item in rank order.
    void Collect(std::vector<int32_t>& out) const
    {
        if (Root >= 0)
            CollectFrom(Root, Height, out);
    }

private:
    static constexpr int32_t kLeafCapacity = 128;
    static constexpr int32_t kInnerCapacity = 64;
    static constexpr int32_t kUnused = INT32_MAX;

    struct TLeaf {
        int32_t Count = 0;
        TNameKey Items[kLeafCapacity];
    };
    struct TInner {
        TInner() { std::fill(Ends, Ends + kInnerCapacity, kUnused); }
        int32_t Count = 0;
        int32_t Children[kInnerCapacity];
        int32_t Ends[kInnerCapacity];  // rank past each child's last item; kUnused past Count
    };

    // The child that holds the rank (relative to the node): the number of children that
    // end at or before it. A fixed loop without branches, which the compiler vectorises.
    static int32_t ChildOf(const TInner& inner, int32_t rank)
    {
        int32_t i = 0;
        for (int32_t k = 0; k < kInnerCapacity; ++k)
            i += inner.Ends[k] <= rank ? 1 : 0;
        return i;
    }

    int32_t NewLeaf()
    {
        Leaves.emplace_back();
        return static_cast<int32_t>(Leaves.size() - 1);
    }
    int32_t NewInner()
    {
        Inners.emplace_back();
        return static_cast<int32_t>(Inners.size() - 1);
    }

    // Inserts below node; when the node had to split, split is its new right sibling
    // and splitSize the number of items under that sibling.
    void InsertInto(int32_t node, int32_t level, int32_t rank, const TNameKey& item, int32_t& split, int32_t& splitSize)
    {
        split = -1;
        if (level == 0) {
            TLeaf* leaf = &Leaves[node];
            std::copy_backward(leaf->Items + rank, leaf->Items + leaf->Count, leaf->Items + leaf->Count + 1);
            leaf->Items[rank] = item;
            if (++leaf->Count < kLeafCapacity)
                return;
            split = NewLeaf();  // may move the pool
            leaf = &Leaves[node];
            TLeaf& right = Leaves[split];
            const int32_t keep = leaf->Count / 2;
            right.Count = leaf->Count - keep;
            std::copy(leaf->Items + keep, leaf->Items + leaf->Count, right.Items);
            leaf->Count = keep;
            splitSize = right.Count;
            return;
        }
        // Rank r goes to the child that holds it; one past the end goes to the last child.
        int32_t i = 0;
        int32_t start = 0;
        {
            const TInner& inner = Inners[node];
            i = std::min(ChildOf(inner, rank), inner.Count - 1);
            start = i > 0 ? inner.Ends[i - 1] : 0;
        }
        int32_t childSplit = -1;
        int32_t childSplitSize = 0;
        InsertInto(Inners[node].Children[i], level - 1, rank - start, item, childSplit, childSplitSize);
        TInner* inner = &Inners[node];
        for (int32_t k = i; k < inner->Count; ++k)
            ++inner->Ends[k];
        if (childSplit < 0)
            return;
        std::copy_backward(inner->Children + i + 1, inner->Children + inner->Count, inner->Children + inner->Count + 1);
        std::copy_backward(inner->Ends + i + 1, inner->Ends + inner->Count, inner->Ends + inner->Count + 1);
        inner->Children[i + 1] = childSplit;
        inner->Ends[i + 1] = inner->Ends[i];
        inner->Ends[i] -= childSplitSize;
        if (++inner->Count < kInnerCapacity)
            return;
        split = NewInner();  // may move the pool
        inner = &Inners[node];
        TInner& right = Inners[split];
        const int32_t keep = inner->Count / 2;
        const int32_t base = inner->Ends[keep - 1];
        right.Count = inner->Count - keep;
        for (int32_t k = 0; k < right.Count; ++k) {
            right.Children[k] = inner->Children[keep + k];
            right.Ends[k] = inner->Ends[keep + k] - base;
            inner->Ends[keep + k] = kUnused;
        }
        inner->Count = keep;
        splitSize = right.Ends[right.Count - 1];
    }

    void CollectFrom(int32_t node, int32_t level, std::vector<int32_t>& out) const
    {
        if (level == 0) {
            const TLeaf& leaf = Leaves[node];
            for (int32_t i = 0; i < leaf.Count; ++i)
                out.push_back(leaf.Items[i].Item);
            return;
        }
        const TInner& inner = Inners[node];
        for (int32_t i = 0; i < inner.Count; ++i)
            CollectFrom(inner.Children[i], level - 1, out);
    }

    std::vector<TLeaf> Leaves;
    std::vector<TInner> Inners;
    int32_t Root = -1;
    int32_t Height = 0;  // inner levels above the leaves
    int32_t Total = 0;
    int32_t LastLeaf = 0;
    int32_t LastStart = -1;  // rank of the cached leaf's first item, -1 when none
};

}  // namespace

std::vector<int32_t> InsertionOrder(const std::vector<const char*>& names)
{
    // The names side by side in one block, for the comparisons their first eight bytes
    // do not decide.
    std::vector<size_t> offsets(names.size());
    std::vector<TNameKey> keys(names.size());
    size_t total = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t length = std::strlen(names[i]);
        keys[i] = NameKeyOf(names[i], length, static_cast<int32_t>(i));
        offsets[i] = total;
        total += length + 1;
    }
    std::vector<char> text(total);
    for (size_t i = 0; i < names.size(); ++i)
        std::memcpy(text.data() + offsets[i], names[i], keys[i].Length + 1);
    TRankTree list;
    for (int32_t k = 0; k < static_cast<int32_t>(names.size()); ++k) {
        const TNameKey& key = keys[static_cast<size_t>(k)];
        // The binary search of the shared sorted collection, probe for probe:
        // CompareTagNames(present, new), right on -1, else left (0 marks "found").
        int32_t lo = 0;
        int32_t hi = list.Size() - 1;
        bool found = false;
        while (lo <= hi) {
            const int32_t mid = static_cast<int32_t>((static_cast<uint32_t>(lo) + static_cast<uint32_t>(hi)) >> 1);
            const TNameKey& present = list.At(mid);
            const int32_t c = CompareKeys(present, key, text.data(), offsets.data());
            if (c < 0) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
                if (c == 0)
                    found = true;
            }
        }
        if (!found)
            list.Insert(lo, key);
    }
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(list.Size()));
    list.Collect(order);
    return order;
}

void TAddressIndex::Clear()
{
    Pairs.clear();
}

void TAddressIndex::Add(int32_t address, int32_t index)
{
    // Addresses are assigned in rising order, so this is nearly always an append.
    if (Pairs.empty() || address > Pairs.back().first) {
        Pairs.emplace_back(address, index);
        return;
    }
    auto at = std::upper_bound(Pairs.begin(), Pairs.end(), address,
                               [](int32_t a, const std::pair<int32_t, int32_t>& p) { return a < p.first; });
    if (at != Pairs.begin() && std::prev(at)->first == address)
        return;
    Pairs.insert(at, {address, index});
}

int32_t TAddressIndex::Find(int32_t address) const
{
    auto at = std::lower_bound(Pairs.begin(), Pairs.end(), address,
                               [](const std::pair<int32_t, int32_t>& p, int32_t a) { return p.first < a; });
    return (at != Pairs.end() && at->first == address) ? at->second : -1;
}

bool TAddressIndex::StartsAt(int32_t position, int32_t address) const
{
    return position >= 0 && static_cast<size_t>(position) < Pairs.size() &&
           Pairs[static_cast<size_t>(position)].first == address;
}

int32_t TAddressIndex::LastAddress() const
{
    return Pairs.empty() ? -1 : Pairs.back().first;
}

void CopyNameKey(char (&key)[kMaxNameLength + 1], const CoreRecords::TVariableInfo& info)
{
    const void* end = std::memchr(info.Name, 0, sizeof info.Name);
    const size_t length = end ? static_cast<const char*>(end) - info.Name : sizeof info.Name;
    std::memcpy(key, info.Name, std::min(length, kMaxNameLength));
}

int32_t TNameOrderedList::Compare(const void* key1, const void* key2) const
{
    return CompareTagNames(static_cast<const char*>(key1), static_cast<const char*>(key2));
}

}  // namespace MapRule
