#pragma once
// The class library's string routines on UTF-8 texts. The "Ansi" routines follow the
// 1251 system code page: Cyrillic letters have cases and order by their 1251 bytes.
#include <string>
#include <string_view>

namespace StrUtils {

// Remove characters with codes up to 32 (blanks and control characters) at the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII letters only, as the class library's UpperCase/LowerCase.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Letters of code page 1251 too (Cyrillic). Characters outside the code page and
// malformed bytes are kept as they are; the byte length never changes.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// ASCII case-insensitive comparison in 1251 byte order: < 0, 0, > 0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Case-insensitive with Cyrillic, ordered by the upper-cased 1251 bytes; characters
// outside the code page order after all of them, by their code.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// Case-sensitive, ordered by the 1251 bytes.
int AnsiCompareStr(std::string_view a, std::string_view b);

enum TReplaceFlags : unsigned {
    ReplaceNone = 0,
    ReplaceAll = 1,  // every occurrence, not only the first
    IgnoreCase = 2,  // matched as AnsiUpperCase texts
};
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b)
{
    return TReplaceFlags(unsigned(a) | unsigned(b));
}

// Replaced text is not searched again. An empty pattern leaves s unchanged.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          TReplaceFlags flags = ReplaceNone);

// The first n characters (code points) of a UTF-8 text; the whole text when it is shorter.
// A character is never split.
std::string CutToChars(std::string_view s, size_t n);

}  // namespace StrUtils
