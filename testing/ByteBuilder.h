#pragma once
// Builds the expected bytes of stream and file forms by hand, field by field, as the
// record layouts give them (little-endian numbers, code page 1251 texts).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Cp1251.h"

namespace FrameTest {

class TBytes {
public:
    TBytes& U8(uint8_t v)
    {
        FBytes.push_back(v);
        return *this;
    }
    TBytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            FBytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    TBytes& F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return I32(static_cast<int32_t>(bits));
    }
    TBytes& Zeros(size_t n)
    {
        FBytes.insert(FBytes.end(), n, 0);
        return *this;
    }
    // Raw characters as written (ASCII).
    TBytes& Chars(std::string_view s)
    {
        FBytes.insert(FBytes.end(), s.begin(), s.end());
        return *this;
    }
    // A UTF-8 text in code page 1251, no terminator.
    TBytes& Text(std::string_view utf8) { return Chars(Cp1251::FromUtf8(utf8)); }
    // ShortString[capacity]: length byte, the characters, zeros up to capacity.
    TBytes& Short(std::string_view utf8, size_t capacity = 255)
    {
        const std::string b = Cp1251::FromUtf8(utf8);
        U8(static_cast<uint8_t>(b.size()));
        Chars(b);
        return Zeros(capacity - b.size());
    }
    // The 20-byte DTAG header.
    TBytes& Header(uint8_t kind, int32_t length)
    {
        Chars(std::string_view("DTAG\0", 5)).U8(kind).Zeros(2).I32(length);
        return Chars(std::string_view("DTAG\0", 5)).Zeros(3);
    }
    TBytes& Append(const std::vector<uint8_t>& more)
    {
        FBytes.insert(FBytes.end(), more.begin(), more.end());
        return *this;
    }

    const std::vector<uint8_t>& Get() const { return FBytes; }
    size_t Size() const { return FBytes.size(); }

private:
    std::vector<uint8_t> FBytes;
};

}  // namespace FrameTest
