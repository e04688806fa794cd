/*
 * Converts a 16-byte identifier between its struct, its 38-character braced text and its stored
 * bytes. Reading text checks the length, braces and dashes first, so ReadHex can then take each
 * digit group at a fixed position without bounds checks of its own. The byte routines shift the
 * numbers instead of copying the struct, which keeps the result the same on hosts of either byte
 * order.
 */
#include "platform/text/Guid.h"

#include <cstdio>

#include "platform/text/HexDigit.h"

namespace Guid {
namespace {

// Reads `digits` hex digits at pos; false when one of them is not a hex digit.
bool ReadHex(std::string_view s, size_t pos, int digits, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexDigit::Value(s[pos + i]);
        if (v < 0)
            return false;
        value = value << 4 | uint64_t(v);
    }
    return true;
}

}  // namespace

std::string ToString(const TGuid& g)
{
    // Holds 38 characters and the zero that snprintf adds; the returned string leaves the zero
    // out.
    char buf[39];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return std::string(buf, 38);
}

std::optional<TGuid> FromString(std::string_view s)
{
    // The length test has to come first: the indexed reads after it rely on 38 characters being
    // there.
    if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-')
        return std::nullopt;
    TGuid g{};
    uint64_t v;
    if (!ReadHex(s, 1, 8, v))
        return std::nullopt;
    g.Data1 = uint32_t(v);
    if (!ReadHex(s, 10, 4, v))
        return std::nullopt;
    g.Data2 = uint16_t(v);
    if (!ReadHex(s, 15, 4, v))
        return std::nullopt;
    g.Data3 = uint16_t(v);
    // Text positions of the eight digit pairs; the dash at 24 makes the step from 22 to 25.
    static constexpr size_t kData4At[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(s, kData4At[i], 2, v))
            return std::nullopt;
        g.Data4[i] = uint8_t(v);
    }
    return g;
}

void ToBytes(const TGuid& g, uint8_t (&b)[16])
{
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(g.Data1 >> (8 * i));
    b[4] = uint8_t(g.Data2);
    b[5] = uint8_t(g.Data2 >> 8);
    b[6] = uint8_t(g.Data3);
    b[7] = uint8_t(g.Data3 >> 8);
    for (int i = 0; i < 8; ++i)
        b[8 + i] = g.Data4[i];
}

TGuid FromBytes(const uint8_t* b)
{
    TGuid g{};
    g.Data1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    g.Data2 = uint16_t(b[4] | b[5] << 8);
    g.Data3 = uint16_t(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = b[8 + i];
    return g;
}

}  // namespace Guid
