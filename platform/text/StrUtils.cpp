/*
 * Trims, changes case, compares, replaces and cuts UTF-8 texts. The plain case routines work byte
 * by byte on ASCII letters, while the Ansi ones decode each character and go through its 1251
 * byte. All comparisons end in AnsiCompare, which walks two texts by the keys AnsiKey gives and
 * differs only in the folding asked for. StringReplace builds on AnsiUpperCase for matching
 * without case and depends on it keeping byte offsets.
 */
#include "platform/text/StrUtils.h"

#include <cstdint>

#include "platform/text/Cp1251.h"

namespace StrUtils {
namespace {

bool IsBlank(char c)
{
    // Without the cast, bytes of Cyrillic letters would be negative where char is signed and would
    // count as blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Maps every character of the code page through a 1251 byte table; 1251 letters and
// their case partners have UTF-8 forms of the same length, so byte offsets stay valid.
std::string MapAnsi(std::string_view s, unsigned char (*map)(unsigned char))
{
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t start = pos;
        char32_t cp;
        // The loop relies on DecodeUtf8 moving pos on even when it fails; the bytes it passed over
        // are copied unchanged.
        if (!Cp1251::DecodeUtf8(s, pos, cp)) {
            out.append(s.substr(start, pos - start));
            continue;
        }
        const int b = Cp1251::FromUnicode(cp);
        if (b < 0) {
            out.append(s.substr(start, pos - start));
            continue;
        }
        Cp1251::AppendUtf8(out, Cp1251::ToUnicode(map(static_cast<unsigned char>(b))));
    }
    return out;
}

enum class TFold { None, Ascii, Ansi };

// Sort key of one character: its 1251 byte (case-folded as asked), or above all bytes
// for a character outside the code page; a malformed byte keys after every character.
uint32_t AnsiKey(std::string_view s, size_t& pos, TFold fold)
{
    const size_t start = pos;
    char32_t cp;
    // Character keys end at 0x100 + 0x10FFFF, so 0x200000 lies above them all.
    if (!Cp1251::DecodeUtf8(s, pos, cp))
        return 0x200000u + static_cast<unsigned char>(s[start]);
    const int b = Cp1251::FromUnicode(cp);
    if (b < 0)
        return 0x100u + cp;
    switch (fold) {
    case TFold::None:
        return uint32_t(b);
    case TFold::Ascii:
        // AsciiUpper changes a..z alone, so a Cyrillic byte keeps its case here. The cast stops
        // 0xE0 from widening to 0xFFFFFFE0 where char is signed.
        return static_cast<unsigned char>(AsciiUpper(char(b)));
    case TFold::Ansi:
        break;
    }
    return Cp1251::UpperByte(static_cast<unsigned char>(b));
}

int AnsiCompare(std::string_view a, std::string_view b, TFold fold)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t ka = AnsiKey(a, i, fold), kb = AnsiKey(b, j, fold);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    // All keys were equal up to the end of one text, so the longer one orders later: "abc" after
    // "ab".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}  // namespace

std::string Trim(std::string_view s)
{
    // The temporary from TrimLeft lives until TrimRight has made its own copy.
    return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s)
{
    // Bytes of multi-byte characters are 0x80 and above, so working byte by byte cannot damage
    // them.
    std::string out(s);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

std::string LowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

std::string AnsiUpperCase(std::string_view s)
{
    return MapAnsi(s, Cp1251::UpperByte);
}
std::string AnsiLowerCase(std::string_view s)
{
    return MapAnsi(s, Cp1251::LowerByte);
}

int CompareText(std::string_view a, std::string_view b)
{
    return AnsiCompare(a, b, TFold::Ascii);
}
bool SameText(std::string_view a, std::string_view b)
{
    return AnsiCompare(a, b, TFold::Ascii) == 0;
}
int AnsiCompareText(std::string_view a, std::string_view b)
{
    return AnsiCompare(a, b, TFold::Ansi);
}
bool AnsiSameText(std::string_view a, std::string_view b)
{
    return AnsiCompare(a, b, TFold::Ansi) == 0;
}
int AnsiCompareStr(std::string_view a, std::string_view b)
{
    return AnsiCompare(a, b, TFold::None);
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, TReplaceFlags flags)
{
    // An empty pattern would be found at pos again and again without moving it on, and ReplaceAll
    // would not end.
    if (from.empty())
        return std::string(s);
    const bool ignoreCase = (flags & IgnoreCase) != 0;
    // Upper-casing keeps byte offsets, so matches in the folded copy are matches in s.
    const std::string foldedText = ignoreCase ? AnsiUpperCase(s) : std::string();
    const std::string foldedFrom = ignoreCase ? AnsiUpperCase(from) : std::string();
    // These views may point into foldedText and foldedFrom, so both strings must outlive the loop.
    const std::string_view hay = ignoreCase ? std::string_view(foldedText) : s;
    const std::string_view needle = ignoreCase ? std::string_view(foldedFrom) : from;

    std::string out;
    size_t pos = 0;
    while (pos <= s.size()) {
        const size_t hit = hay.find(needle, pos);
        if (hit == std::string_view::npos)
            break;
        // Output is cut from s, not from the folded copy, so text between matches keeps its case.
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // Continues behind the match: replacing "aa" by "b" in "aaa" gives "ba". pos stays within
        // s.size(), which the final substr needs.
        pos = hit + needle.size();
        if ((flags & ReplaceAll) == 0)
            break;
    }
    out.append(s.substr(pos));
    return out;
}

std::string CutToChars(std::string_view s, size_t n)
{
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. For "Да" and n = 1
        // the cut falls at offset 2, where the second character starts.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n)
                return std::string(s.substr(0, i));
            ++chars;
        }
    }
    return std::string(s);
}

}  // namespace StrUtils
