/*
 * Checks reading and writing of text in fixed-size 1251 fields, both zero-terminated and with a
 * leading length byte. Writes go into memory filled with 0x55 beforehand, which shows whether the
 * rest of the field is cleared and whether the bytes next to it stay untouched. Reads are given
 * fields without a terminator and lengths larger than the field, and must stop at its end.
 */
#include "platform/text/FixedText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

#pragma pack(push, 1)
// Packed, so the two text fields lie directly between the numbers and a write one byte too long
// would change a neighbour.
struct TTestRecord {
    int32_t Size;
    char Name[11];
    unsigned char Short[8];
    int32_t After;
};
#pragma pack(pop)
static_assert(sizeof(TTestRecord) == 27);
static_assert(offsetof(TTestRecord, Name) == 4);
static_assert(offsetof(TTestRecord, Short) == 15);
static_assert(offsetof(TTestRecord, After) == 23);

TEST(FixedText, ZeroTerminatedRead)
{
    const char withZero[6] = {'a', 'b', 0, 'x', 'y', 'z'};
    EXPECT_EQ(FixedText::ReadZ(withZero, 6), "ab");
    // No terminator: the whole field and not a byte past it.
    const char full[8] = {'1', '2', '3', '4', '\xC4', '\xE0', '!', '!'};
    EXPECT_EQ(FixedText::ReadZ(full, 6), "1234Да");
    EXPECT_EQ(FixedText::ReadZ(full), "1234Да!!");
    // A size of 0 must give an empty text although the memory holds characters.
    EXPECT_EQ(FixedText::ReadZ(full, 0), "");
}

TEST(FixedText, ZeroTerminatedWriteTruncatesAndZeroFills)
{
    TTestRecord r;
    std::memset(&r, 0x55, sizeof r);
    FixedText::WriteZ(r.Name, "Тег");
    EXPECT_EQ(std::memcmp(r.Name, "\xD2\xE5\xE3\0\0\0\0\0\0\0\0", 11), 0);
    EXPECT_EQ(FixedText::ReadZ(r.Name), "Тег");

    FixedText::WriteZ(r.Name, "Описание длинное");
    // The 11-byte field keeps ten characters, as the last byte is kept for the zero.
    EXPECT_EQ(r.Name[10], '\0');
    EXPECT_EQ(FixedText::ReadZ(r.Name), "Описание д");  // 10 characters
    EXPECT_EQ(r.Short[0], 0x55);                        // neighbour untouched
    EXPECT_EQ(r.Size, 0x55555555);

    FixedText::WriteZ(r.Name, "");
    for (char c : r.Name)
        EXPECT_EQ(c, '\0');

    char one[1] = {'x'};
    // A field of one byte has room for the terminator alone.
    FixedText::WriteZ(one, "abc");
    EXPECT_EQ(one[0], '\0');
}

TEST(FixedText, LengthPrefixedRead)
{
    // Explicit lengths keep zero bytes in the fields. Literals are split after the length byte
    // because "\x02abcd" would be read as one long hex escape.
    struct {
        const char* name;
        std::string field;
        std::string expected;
    } rows[] = {
        {"signature", std::string("\x0AKovaltrima", 11), "Kovaltrima"},
        {"empty", std::string("\0abc", 4), ""},
        {"bytes past the length ignored",
         std::string("\x02"
                     "abcd",
                     5),
         "ab"},
        {"length larger than the field",
         std::string("\xFF"
                     "abc",
                     4),
         "abc"},
        {"length one more than fits",
         std::string("\x04"
                     "abc",
                     4),
         "abc"},
        {"cyrillic", std::string("\x02\xC4\xE0", 3), "Да"},
        {"length byte only", std::string("\x05", 1), ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FixedText::ReadShort(r.field.data(), r.field.size()), r.expected);
    }
    // With size 0 there is not even a length byte, so the null pointer must not be read.
    EXPECT_EQ(FixedText::ReadShort(nullptr, 0), "");
}

TEST(FixedText, LengthPrefixedWrite)
{
    TTestRecord r;
    std::memset(&r, 0x55, sizeof r);
    FixedText::WriteShort(r.Short, "Да");
    const unsigned char expected[8] = {2, 0xC4, 0xE0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(r.Short, expected, 8), 0);
    EXPECT_EQ(FixedText::ReadShort(r.Short), "Да");

    FixedText::WriteShort(r.Short, "abcdefghij");
    // Eight bytes less the length byte leave room for seven characters.
    EXPECT_EQ(r.Short[0], 7);
    EXPECT_EQ(FixedText::ReadShort(r.Short), "abcdefg");
    // After lies at the odd offset 23, and EXPECT_EQ takes references, which should not bind to a
    // misaligned packed field. The cast makes a copy first.
    EXPECT_EQ(decltype(r.After)(r.After), 0x55555555);

    // A 256-byte ShortString field holds at most 255 characters.
    unsigned char big[300];
    std::memset(big, 0x55, sizeof big);
    // The size is passed because the array is larger than the field: byte 256 lies just behind it
    // and must keep its 0x55.
    FixedText::WriteShort(big, 256, std::string(400, 'q'));
    EXPECT_EQ(big[0], 255);
    EXPECT_EQ(big[255], 'q');
    EXPECT_EQ(big[256], 0x55);
    EXPECT_EQ(FixedText::ReadShort(big, 256), std::string(255, 'q'));
}

}  // namespace
