// The tag-to-register rule: data types, scale, routing prefix, texts and the order that
// inserting names one by one with the asymmetric name comparison gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/wire/MapRule.h"

using CoreRecords::TVariableInfo;

namespace {

TVariableInfo Info(float value, float lo, float hi, float divider, float scale = 0)
{
    TVariableInfo info;
    std::memset(&info, 0, sizeof info);
    info.Value = value;
    info.Min = lo;
    info.Max = hi;
    info.Divider = divider;
    info.Scale = scale;
    return info;
}

// Items are the names themselves.
class TNames : public MapRule::TNameOrderedList {
public:
    const void* KeyOf(void* item) const override { return item; }
    std::vector<std::string> Insert(const std::vector<std::string>& names)
    {
        Keep = names;
        for (std::string& name : Keep)
            Add(name.data());
        std::vector<std::string> order;
        for (int32_t i = 0; i < Count; ++i)
            order.emplace_back(static_cast<const char*>(GetItem(i)));
        return order;
    }
    std::vector<std::string> Keep;
};

using Names = std::vector<std::string>;

}  // namespace

TEST(MapRule, DataTypeFromValueRangeAndDivider)
{
    struct TRow {
        const char* name;
        TVariableInfo info;
        uint8_t type;
    } rows[] = {
        {"0..100 unsigned 16", Info(0, 0, 100, 0), MapRule::kUInt16},
        {"0..65535 still 16 bit", Info(0, 0, 65535, 0), MapRule::kUInt16},
        {"0..65536 unsigned 32", Info(0, 0, 65536, 0), MapRule::kUInt32},
        {"0..1000 divider 100 is 100000", Info(0, 0, 1000, 100), MapRule::kUInt32},
        {"-10..10 signed 16", Info(0, -10, 10, 0), MapRule::kSInt16},
        {"-32767..32767 still 16 bit", Info(0, -32767, 32767, 0), MapRule::kSInt16},
        {"-40000..0 signed 32", Info(0, -40000, 0, 0), MapRule::kSInt32},
        {"negative value makes it signed", Info(-1, 0, 100, 0), MapRule::kSInt16},
        {"negative divider makes it signed", Info(1, 0, 100, -1), MapRule::kSInt16},
        {"scale at +684 takes no part", Info(0, 0, 1000, 0, 100), MapRule::kUInt16},
        {"40000 with a negative minimum", Info(0, -1, 40000, 0), MapRule::kSInt32},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MapRule::GetTagDataType(row.info), row.type);
    }
}

TEST(MapRule, ScaleIsDividerElseTheScaleField)
{
    EXPECT_FLOAT_EQ(MapRule::GetTagScale(Info(0, 0, 1, 100, 2.5f)), 100);
    EXPECT_FLOAT_EQ(MapRule::GetTagScale(Info(0, 0, 1, 0, 2.5f)), 2.5f);
    EXPECT_FLOAT_EQ(MapRule::GetTagScale(Info(0, 0, 1, 0, 0)), 0);
}

// What a write leaves in the tag once it has been through its register.
TEST(MapRule, HeldValueIsTheRegisterReadBackAsTheTagReadsIt)
{
    const struct {
        const char* Name;
        float Value;
        uint8_t Type;
        float Scale;
        float Held;
    } rows[] = {
        {"16-bit, scale 1: halves to even up", 25.5f, MapRule::kUInt16, 1, 26},
        {"16-bit, scale 1: halves to even down", 24.5f, MapRule::kUInt16, 1, 24},
        {"no scale: as scale 1", 2.25f, MapRule::kUInt16, 0, 2},
        {"scale 10 keeps one decimal", 12.34f, MapRule::kSInt16, 10, 12.3f},
        {"signed 16-bit reads negative", -3.5f, MapRule::kSInt16, 10, -3.5f},
        {"unsigned 16-bit wraps", 70000, MapRule::kUInt16, 1, 4464},
        {"a negative value in an unsigned word", -1, MapRule::kUInt16, 1, 65535},
        {"32-bit keeps what 16 bits cannot", 70000, MapRule::kUInt32, 1, 70000},
        {"signed 32-bit", -100000.4f, MapRule::kSInt32, 1, -100000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        float held = 0;
        ASSERT_TRUE(MapRule::HeldValue(row.Value, row.Type, row.Scale, held));
        EXPECT_FLOAT_EQ(held, row.Held);
    }
    float held = 0;
    EXPECT_FALSE(MapRule::HeldValue(std::numeric_limits<float>::quiet_NaN(), MapRule::kUInt16, 1, held));
    EXPECT_FALSE(MapRule::HeldValue(std::numeric_limits<float>::infinity(), MapRule::kUInt32, 1, held));
}

TEST(MapRule, RoutingPrefixAndDriverAddress)
{
    EXPECT_EQ(MapRule::GetRoutingPrefix("P1:DEVICE=1"), "P1");
    EXPECT_EQ(MapRule::GetRoutingPrefix(" P1 : y"), "P1");
    EXPECT_EQ(MapRule::GetRoutingPrefix("P3"), "P3");
    EXPECT_EQ(MapRule::GetRoutingPrefix(":x"), "");
    TVariableInfo info = Info(0, 0, 1, 0);
    std::strcpy(info.Address, "  \t ");
    EXPECT_EQ(MapRule::GetDriverAddress(info), "");
    std::strcpy(info.Address, " MB1:5 ");
    EXPECT_EQ(MapRule::GetDriverAddress(info), "MB1:5");
}

TEST(MapRule, TypeTextsAndWidths)
{
    EXPECT_EQ(MapRule::GetTagDataTypeText(0), "Unsigned integer 16 bit");
    EXPECT_EQ(MapRule::GetTagDataTypeText(1), "Signed integer 16 bit");
    EXPECT_EQ(MapRule::GetTagDataTypeText(2), "Unsigned integer 32 bit");
    EXPECT_EQ(MapRule::GetTagDataTypeText(3), "Signed integer 32 bit");
    EXPECT_EQ(MapRule::GetTagDataTypeText(4), "");
    EXPECT_EQ(MapRule::GetDataTypeName(0), "UInt16");
    EXPECT_EQ(MapRule::GetDataTypeName(1), "SInt16");
    EXPECT_EQ(MapRule::GetDataTypeName(2), "UInt32");
    EXPECT_EQ(MapRule::GetDataTypeName(3), "SInt32");
    EXPECT_EQ(MapRule::GetDataTypeName(9), "");
    EXPECT_EQ(MapRule::RegisterWidth(0), 1);
    EXPECT_EQ(MapRule::RegisterWidth(1), 1);
    EXPECT_EQ(MapRule::RegisterWidth(2), 2);
    EXPECT_EQ(MapRule::RegisterWidth(3), 2);
}

TEST(MapRule, CompareIsShorterFirstOnlyFromTheLeft)
{
    EXPECT_EQ(MapRule::CompareTagNames("B", "AA"), -1);  // shorter
    EXPECT_EQ(MapRule::CompareTagNames("AA", "B"), -1);  // longer: bytes decide
    EXPECT_EQ(MapRule::CompareTagNames("AB", "AA"), 1);
    EXPECT_EQ(MapRule::CompareTagNames("AA", "AA"), 0);
    // Bytes compare unsigned: a 1251 letter (0xC0) sorts after Latin ones.
    EXPECT_EQ(MapRule::CompareTagNames("\xC0", "Z"), 1);
}

// Orders worked out by hand from the binary search of the shared sorted collection
// (probe the middle, compare the present name with the new one, go right on -1).
TEST(MapRule, OrderFollowsInsertionInDirectoryOrder)
{
    struct TRow {
        const char* name;
        Names input;
        Names order;
    } rows[] = {
        // Neither shorter-first ([B, C, AA]) nor plain bytes ([AA, B, C]).
        {"B AA C", {"B", "AA", "C"}, {"B", "AA", "C"}},
        {"AA B C", {"AA", "B", "C"}, {"AA", "B", "C"}},
        {"C B AA", {"C", "B", "AA"}, {"B", "C", "AA"}},
        {"duplicate refused", {"X1", "X1", "X0"}, {"X0", "X1"}},
        {"Alpha Beta Gam Ab Zeta", {"Alpha", "Beta", "Gam", "Ab", "Zeta"}, {"Ab", "Alpha", "Beta", "Gam", "Zeta"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TNames names;
        EXPECT_EQ(names.Insert(row.input), row.order);
    }
}

namespace {

// The names in the order InsertionOrder gives.
Names BulkOrder(const Names& input)
{
    std::vector<const char*> keys;
    for (const std::string& name : input)
        keys.push_back(name.c_str());
    Names order;
    for (int32_t position : MapRule::InsertionOrder(keys))
        order.push_back(input[static_cast<size_t>(position)]);
    return order;
}

// Random names of 1 to maxLength bytes drawn from the alphabet.
Names RandomNames(std::mt19937& random, size_t count, const std::string& alphabet, size_t maxLength)
{
    std::uniform_int_distribution<size_t> length(1, maxLength);
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    Names names(count);
    for (std::string& name : names) {
        name.resize(length(random));
        for (char& c : name)
            c = alphabet[letter(random)];
    }
    return names;
}

}  // namespace

TEST(MapRule, BulkOrderIsTheOrderOfInsertingOneByOne)
{
    // Hand-worked rows first: the bulk order must give them exactly.
    EXPECT_EQ(BulkOrder({"B", "AA", "C"}), (Names{"B", "AA", "C"}));
    EXPECT_EQ(BulkOrder({"C", "B", "AA"}), (Names{"B", "C", "AA"}));
    EXPECT_EQ(BulkOrder({"X1", "X1", "X0"}), (Names{"X0", "X1"}));
    EXPECT_EQ(BulkOrder({"AC", "B", "AB"}), (Names{"AB", "AC", "B"}));
    EXPECT_EQ(BulkOrder({}), Names{});

    std::mt19937 random(20240605);
    struct TRow {
        const char* name;
        Names input;
    } rows[] = {
        // Two letters and short names: most pairs are "tied" (each is below the other,
        // as B and AA), and many names repeat.
        {"two letters, ties and repeats", RandomNames(random, 3000, "AB", 4)},
        {"three letters up to 6", RandomNames(random, 5000, "ABC", 6)},
        {"1251 bytes above 0x7F", RandomNames(random, 4000,
                                              "A\xC0\xE0\xFF"
                                              "z",
                                              5)},
        // Enough names for a tree of several levels.
        {"many distinct names", RandomNames(random, 40000, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 12)},
        // Equal first eight bytes: the comparison goes on past them, and names of 8 and
        // of 9 or more bytes meet.
        {"a long common start",
         [&] {
             Names names = RandomNames(random, 5000, "AB\xC0", 6);
             for (std::string& name : names)
                 name = "Station." + name;
             Names more = {"Station.", "Station", "Station.A", "Station.\xC0", "StatioN.A"};
             names.insert(names.end(), more.begin(), more.end());
             return names;
         }()},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TNames oneByOne;
        EXPECT_EQ(BulkOrder(row.input), oneByOne.Insert(row.input));
    }

    // Orders that stress the search from the ends: sorted, reversed, by length only,
    // and long names first then short ones.
    Names sorted = RandomNames(random, 6000, "ABCD", 8);
    std::sort(sorted.begin(), sorted.end());
    Names reversed(sorted.rbegin(), sorted.rend());
    Names byLength = sorted;
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const Names* input : {&sorted, &reversed, &byLength}) {
        TNames oneByOne;
        EXPECT_EQ(BulkOrder(*input), oneByOne.Insert(*input));
    }
}
