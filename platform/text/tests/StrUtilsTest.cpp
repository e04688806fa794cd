#include "platform/text/StrUtils.h"

#include <gtest/gtest.h>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(StrUtils, TrimRemovesBlanksAndControlCharacters)
{
    struct {
        const char* name;
        std::string in, both, left, right;
    } rows[] = {
        {"empty", "", "", "", ""},
        {"only blanks", " \t\r\n", "", "", ""},
        {"blanks", "  ab c  ", "ab c", "ab c  ", "  ab c"},
        {"controls", std::string("\x01\x1F\0x\0", 5), "x", std::string("x\0", 2), std::string("\x01\x1F\0x", 4)},
        {"tab cr lf", "\tТег 1\r\n", "Тег 1", "Тег 1\r\n", "\tТег 1"},
        {"nbsp is not blank", "\u00A0a\u00A0", "\u00A0a\u00A0", "\u00A0a\u00A0", "\u00A0a\u00A0"},
        {"del is not blank",
         "\x7F"
         "a",
         "\x7F"
         "a",
         "\x7F"
         "a",
         "\x7F"
         "a"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(StrUtils::Trim(r.in), r.both);
        EXPECT_EQ(StrUtils::TrimLeft(r.in), r.left);
        EXPECT_EQ(StrUtils::TrimRight(r.in), r.right);
    }
}

TEST(StrUtils, CaseMapping)
{
    EXPECT_EQ(StrUtils::UpperCase("abc Тег ё"), "ABC Тег ё");
    EXPECT_EQ(StrUtils::LowerCase("ABC ТЕГ Ё"), "abc ТЕГ Ё");
    EXPECT_EQ(StrUtils::AnsiUpperCase("abc тег ёж ґєїі µ 中"), "ABC ТЕГ ЁЖ ҐЄЇІ µ 中");
    EXPECT_EQ(StrUtils::AnsiLowerCase("ABC ТЕГ ЁЖ ҐЄЇІ Σ"), "abc тег ёж ґєїі Σ");
    // Malformed bytes are kept, not replaced.
    EXPECT_EQ(StrUtils::AnsiUpperCase("a\xFF"
                                      "б"),
              "A\xFF"
              "Б");
}

TEST(StrUtils, Comparisons)
{
    struct {
        const char* a;
        const char* b;
        int text, ansiText, ansiStr;
    } rows[] = {
        {"abc", "ABC", 0, 0, 1},   {"abc", "abd", -1, -1, -1}, {"ab", "abc", -1, -1, -1},
        {"", "", 0, 0, 0},         {"тег", "ТЕГ", 1, 0, 1},  // ASCII-only folding leaves Cyrillic different
        {"ёлка", "ЁЛКА", 1, 0, 1}, {"Ё", "А", -1, -1, -1},   // 1251 order: Ё is 0xA8, А is 0xC0
        {"я", "Я", 1, 0, 1},       {"z", "а", -1, -1, -1},   // Latin before Cyrillic
        {"_", "a", 1, 1, -1},                                // '_' 0x5F after 'A' 0x41, before 'a' 0x61
        {"а", "中", -1, -1, -1},                             // outside the code page orders last
        {"ё", "а", -1, -1, -1},                              // 1251 order, not the UTF-8 byte order (ё is D1 91)
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        EXPECT_EQ(Sign(StrUtils::CompareText(r.a, r.b)), r.text);
        EXPECT_EQ(Sign(StrUtils::CompareText(r.b, r.a)), -r.text);
        EXPECT_EQ(Sign(StrUtils::AnsiCompareText(r.a, r.b)), r.ansiText);
        EXPECT_EQ(Sign(StrUtils::AnsiCompareText(r.b, r.a)), -r.ansiText);
        EXPECT_EQ(Sign(StrUtils::AnsiCompareStr(r.a, r.b)), r.ansiStr);
        EXPECT_EQ(StrUtils::SameText(r.a, r.b), r.text == 0);
        EXPECT_EQ(StrUtils::AnsiSameText(r.a, r.b), r.ansiText == 0);
    }
    EXPECT_FALSE(StrUtils::AnsiSameText("中", "国"));
}

TEST(StrUtils, StringReplace)
{
    using namespace StrUtils;
    struct {
        const char* name;
        const char* s;
        const char* from;
        const char* to;
        TReplaceFlags flags;
        const char* expected;
    } rows[] = {
        {"first only", "a-b-c", "-", "+", ReplaceNone, "a+b-c"},
        {"all", "a-b-c", "-", "+", ReplaceAll, "a+b+c"},
        {"case matters", "aXbxc", "x", "_", ReplaceAll, "aXb_c"},
        {"ignore case", "aXbxc", "x", "_", ReplaceAll | IgnoreCase, "a_b_c"},
        {"ignore case cyrillic", "Тег тег ТЕГ", "тЕг", "Tag", ReplaceAll | IgnoreCase, "Tag Tag Tag"},
        {"cr lf to blank", "a\r\nb\r\nc", "\r\n", " ", ReplaceAll, "a b c"},
        {"no rescan", "aaa", "a", "aa", ReplaceAll, "aaaaaa"},
        {"pairs of blanks", "a    b", "  ", " ", ReplaceAll, "a  b"},
        {"empty pattern", "abc", "", "x", ReplaceAll, "abc"},
        {"not found", "abc", "z", "x", ReplaceAll, "abc"},
        {"remove", "#13#10x#13#10", "#13#10", "", ReplaceAll, "x"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(StringReplace(r.s, r.from, r.to, r.flags), r.expected);
    }
}

TEST(StrUtils, CutToCharsCountsCharactersNotBytes)
{
    struct {
        const char* name;
        const char* s;
        size_t n;
        const char* expected;
    } rows[] = {
        {"ascii", "abcdef", 3, "abc"},
        {"shorter than n", "abc", 10, "abc"},
        {"exactly n", "abc", 3, "abc"},
        {"zero", "abc", 0, ""},
        {"empty", "", 5, ""},
        {"cyrillic", "Привет", 3, "При"},
        {"four-byte character kept whole", "a\U0001F600b", 2, "a\U0001F600"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(StrUtils::CutToChars(r.s, r.n), r.expected);
    }
}

}  // namespace
