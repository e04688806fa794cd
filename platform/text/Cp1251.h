#pragma once
// Code page 1251, the 8-bit Cyrillic code page of every record, file and wire text.
// Inside the program texts are UTF-8; these helpers convert at the byte boundary.
#include <string>
#include <string_view>

namespace Cp1251 {

// Every byte has a character (0x98, unassigned in the code page, maps to U+0098),
// so 1251 -> UTF-8 -> 1251 gives back the same bytes.
std::string ToUtf8(std::string_view cp1251);

// A character without a 1251 form, and every malformed UTF-8 sequence, becomes '?'.
std::string FromUtf8(std::string_view utf8);

// The Unicode character of one 1251 byte.
char32_t ToUnicode(unsigned char b);

// The 1251 byte of a Unicode character, or -1 when the code page has none.
int FromUnicode(char32_t cp);

// Case of one 1251 byte: Latin a-z, Cyrillic а-я, ё/Ё and the other Cyrillic letters of
// the code page (ђ ѓ љ њ ќ ћ џ ў ј ґ є ї і ѕ). Bytes without a case pair stay as they are.
unsigned char UpperByte(unsigned char b);
unsigned char LowerByte(unsigned char b);
std::string UpperBytes(std::string_view cp1251);
std::string LowerBytes(std::string_view cp1251);

// UTF-8 reading and writing shared by the text helpers.
// Reads one character at pos and moves pos past it. On a malformed sequence (stray
// continuation, overlong form, surrogate, beyond U+10FFFF, cut short) returns false and
// moves pos past the longest malformed prefix (at least one byte). pos must be < s.size().
bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& cp);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace Cp1251
