#pragma once
// The value of one hexadecimal digit, as the text readers (ini binary values, GUIDs) take
// them.

namespace HexDigit {

// 0..15 for a digit of either case, -1 for any other character.
constexpr int Value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace HexDigit
