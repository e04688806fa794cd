#pragma once
// Big-endian (network order) words and double words as Modbus puts them on the wire, for
// the agent, the link and the device engine. Readers check what remains before they read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ByteOrder {

inline void AppendWordBE(std::string& bytes, uint16_t value)
{
    bytes += static_cast<char>(value >> 8);
    bytes += static_cast<char>(value & 0xFF);
}

inline void AppendWordBE(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

// High word first.
inline void AppendDWordBE(std::string& bytes, uint32_t value)
{
    AppendWordBE(bytes, static_cast<uint16_t>(value >> 16));
    AppendWordBE(bytes, static_cast<uint16_t>(value & 0xFFFF));
}

// The word at pos; the caller has checked that two bytes are there.
inline uint16_t WordBE(const uint8_t* at)
{
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

inline uint16_t WordBE(std::string_view bytes, size_t pos)
{
    return WordBE(reinterpret_cast<const uint8_t*>(bytes.data()) + pos);
}

// Reads the word at pos and moves pos past it; false (pos unchanged) when fewer than two
// bytes remain.
inline bool ReadWordBE(std::string_view bytes, size_t& pos, uint16_t& value)
{
    if (pos > bytes.size() || bytes.size() - pos < 2)
        return false;
    value = WordBE(bytes, pos);
    pos += 2;
    return true;
}

}  // namespace ByteOrder
