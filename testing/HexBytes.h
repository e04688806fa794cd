#pragma once
// Bytes in tests: shown as hex text ("12 34 AB": capitals, one blank between bytes) and
// made from hex text or from a list of numbers.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace HexBytes {

inline std::string Hex(std::string_view bytes)
{
    std::string text;
    char buffer[4];
    for (const unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, text.empty() ? "%02X" : " %02X", c);
        text += buffer;
    }
    return text;
}

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    return Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The bytes of a hex text; blanks between the bytes are skipped.
inline std::string FromHex(std::string_view hex)
{
    std::string bytes;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return bytes;
}

// The bytes of a list of numbers from 0 to 255.
inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

}  // namespace HexBytes
