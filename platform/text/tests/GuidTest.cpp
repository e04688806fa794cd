#include "platform/text/Guid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Guid, TextAndBytesOfAKnownIdentifier)
{
    // {BD303C28-52FD-4B46-89AA-216260877503}: Data1 0xBD303C28 little-endian gives 28 3C 30 BD,
    // Data2 0x52FD gives FD 52, Data3 0x4B46 gives 46 4B, then 89 AA 21 62 60 87 75 03.
    const uint8_t bytes[16] = {0x28, 0x3C, 0x30, 0xBD, 0xFD, 0x52, 0x46, 0x4B,
                               0x89, 0xAA, 0x21, 0x62, 0x60, 0x87, 0x75, 0x03};
    const auto g = Guid::FromString("{BD303C28-52FD-4B46-89AA-216260877503}");
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->Data1, 0xBD303C28u);
    EXPECT_EQ(g->Data2, 0x52FD);
    EXPECT_EQ(g->Data3, 0x4B46);
    uint8_t out[16];
    Guid::ToBytes(*g, out);
    EXPECT_EQ(std::memcmp(out, bytes, 16), 0);
    EXPECT_EQ(Guid::FromBytes(bytes), *g);
    EXPECT_EQ(Guid::ToString(Guid::FromBytes(bytes)), "{BD303C28-52FD-4B46-89AA-216260877503}");
    // On this little-endian machine the packed struct is the record form itself.
    EXPECT_EQ(std::memcmp(&*g, bytes, 16), 0);
}

TEST(Guid, LowerCaseHexIsReadAndWrittenUpper)
{
    const auto g = Guid::FromString("{8c235935-f7d2-42ec-8ad1-fca222c377e8}");
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(Guid::ToString(*g), "{8C235935-F7D2-42EC-8AD1-FCA222C377E8}");
}

TEST(Guid, MalformedTextIsRefused)
{
    const char* rows[] = {
        "",
        "BD93B4D0-7824-4D3B-830A-054FC52D8188",     // no braces
        "{BD93B4D0-7824-4D3B-830A-054FC52D8188",    // no closing brace
        " {BD93B4D0-7824-4D3B-830A-054FC52D8188}",  // blank
        "{BD93B4D0-7824-4D3B-830A-054FC52D818}",    // digit missing
        "{BD93B4D0-7824-4D3B-830A-054FC52D81888}",  // digit too many
        "{BD93B4D07824-4D3B-830A-054FC52D8188-}",   // dash moved
        "{BD93B4D0-7824-4D3B-830A-054FC52D818G}",   // not hex
        "{BD93B4D0-7824-4D3B-830A+054FC52D8188}",
        "{+D93B4D0-7824-4D3B-830A-054FC52D8188}",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Guid::FromString(text).has_value());
    }
}

}  // namespace
