/*
 * Checks the 1251 conversion in both directions, from single letters and known words to all 256
 * byte values, and then the byte-wise case mapping. Conversion to UTF-8 and back must lose nothing
 * for any byte, while the way from UTF-8 to 1251 may lose characters and marks each loss with
 * question marks. The number of marks is part of what is tested.
 */
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include "testing/HexBytes.h"

namespace {

using HexBytes::Bytes;

TEST(Cp1251, CyrillicBlockMapsToUnicodeBlock)
{
    // 0xC0..0xFF are А..я in order, U+0410..U+044F.
    for (int b = 0xC0; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const char32_t cp = 0x0410 + (b - 0xC0);
        EXPECT_EQ(Cp1251::ToUnicode(static_cast<unsigned char>(b)), cp);
        EXPECT_EQ(Cp1251::FromUnicode(cp), b);
        std::string utf8;
        // Builds the two-byte UTF-8 form by hand, so the expected text does not come from the code
        // under test. U+0410 gives 0xD0 0x90.
        utf8 += char(0xC0 | (cp >> 6));
        utf8 += char(0x80 | (cp & 0x3F));
        EXPECT_EQ(Cp1251::ToUtf8(std::string(1, char(b))), utf8);
        EXPECT_EQ(Cp1251::FromUtf8(utf8), std::string(1, char(b)));
    }
}

TEST(Cp1251, KnownTexts)
{
    // Texts are std::string and not const char*, because one row holds a zero byte that would end
    // a C string.
    struct {
        const char* name;
        std::string cp1251;
        std::string utf8;
    } rows[] = {
        {"ascii", "Kovaltrima 1.0", "Kovaltrima 1.0"},
        {"yo small and capital", Bytes({0xB8, 0xA8}), "ёЁ"},
        {"word", Bytes({0xC4, 0xE0}), "Да"},
        {"euro, numero, nbsp", Bytes({0x88, 0xB9, 0xA0}), "€№\u00A0"},
        {"ukrainian", Bytes({0xAA, 0xBA, 0xAF, 0xBF, 0xB2, 0xB3, 0xA5, 0xB4}), "ЄєЇїІіҐґ"},
        {"serbian", Bytes({0x80, 0x90, 0x8A, 0x9A, 0xA3, 0xBC}), "ЂђЉљЈј"},
        {"quotes and dashes", Bytes({0xAB, 0xBB, 0x96, 0x97, 0x85}), "«»–—…"},
        {"zero byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Cp1251::ToUtf8(r.cp1251), r.utf8);
        EXPECT_EQ(Cp1251::FromUtf8(r.utf8), r.cp1251);
    }
}

TEST(Cp1251, EveryByteRoundTrips)
{
    // This takes in 0x98, which code page 1251 leaves unassigned: it too must get a code point
    // that maps back to it.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(Cp1251::FromUtf8(Cp1251::ToUtf8(all)), all);
}

TEST(Cp1251, UnmappableAndMalformedBecomeQuestionMarks)
{
    // A well-formed character outside the page gives one mark however long it is, so the four-byte
    // emoji becomes "?". A sequence that starts well and is cut short, 0xE2 0x82, also gives one.
    // Where the second byte cannot follow the first, as in overlong forms and surrogates, each
    // byte gives its own mark.
    struct {
        const char* name;
        std::string utf8;
        std::string cp1251;
    } rows[] = {
        {"chinese", "a中b", "a?b"},
        {"emoji (4 bytes)", "x\xF0\x9F\x98\x80y", "x?y"},
        {"greek", "αβ", "??"},
        {"stray continuation", "a\x80z", "a?z"},
        {"lone lead byte at end", "a\xD0", "a?"},
        {"cut three-byte sequence", "\xE2\x82z", "?z"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"overlong three-byte", "\xE0\x80\xAF", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"invalid lead 0xFF", "\xFF", "?"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Cp1251::FromUtf8(r.utf8), r.cp1251);
    }
}

TEST(Cp1251, ByteCase)
{
    // lower, upper
    const unsigned char pairs[][2] = {
        {'a', 'A'},   {'z', 'Z'},   {0xE0, 0xC0}, {0xFF, 0xDF}, {0xB8, 0xA8}, {0x90, 0x80}, {0x83, 0x81},
        {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1}, {0xBC, 0xA3},
        {0xB4, 0xA5}, {0xBA, 0xAA}, {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(int(p[0]));
        EXPECT_EQ(Cp1251::UpperByte(p[0]), p[1]);
        EXPECT_EQ(Cp1251::LowerByte(p[1]), p[0]);
        // A byte already in the wanted case must stay as it is.
        EXPECT_EQ(Cp1251::UpperByte(p[1]), p[1]);
        EXPECT_EQ(Cp1251::LowerByte(p[0]), p[0]);
    }
    // No case partner in the code page: micro sign, digits, signs.
    for (unsigned char b : {0xB5, 0x31, 0x40, 0xB9, 0x88}) {
        EXPECT_EQ(Cp1251::UpperByte(b), b);
        EXPECT_EQ(Cp1251::LowerByte(b), b);
    }
    // The string forms must treat Latin and Cyrillic bytes in the same pass.
    EXPECT_EQ(Cp1251::UpperBytes(Bytes({0xE0, 'b', 0xB8})), Bytes({0xC0, 'B', 0xA8}));
    EXPECT_EQ(Cp1251::LowerBytes(Bytes({0xC0, 'B', 0xA8})), Bytes({0xE0, 'b', 0xB8}));
}

}  // namespace
