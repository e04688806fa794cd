#pragma once
// Text fields of packed records, files and wire blocks: 1251 bytes of a fixed size,
// either zero-terminated or length-prefixed (one length byte, up to 255 characters).
// The field size is always respected, whatever the bytes in it say.
#include <cstddef>
#include <string>
#include <string_view>

namespace FixedText {

// The text up to the first zero byte, or the whole field when it holds none; as UTF-8.
std::string ReadZ(const char* field, size_t size);
// Converts to 1251, keeps at most size-1 characters and zero-fills the rest of the field.
void WriteZ(char* field, size_t size, std::string_view utf8);

// The length byte is believed only up to fieldSize-1 characters.
std::string ReadShort(const void* field, size_t fieldSize);
// At most min(255, fieldSize-1) characters; the bytes after them are zero-filled.
void WriteShort(void* field, size_t fieldSize, std::string_view utf8);

template <size_t N>
std::string ReadZ(const char (&field)[N])
{
    return ReadZ(field, N);
}
template <size_t N>
void WriteZ(char (&field)[N], std::string_view utf8)
{
    WriteZ(field, N, utf8);
}
template <size_t N>
std::string ReadShort(const char (&field)[N])
{
    return ReadShort(field, N);
}
template <size_t N>
std::string ReadShort(const unsigned char (&field)[N])
{
    return ReadShort(field, N);
}
template <size_t N>
void WriteShort(char (&field)[N], std::string_view utf8)
{
    WriteShort(field, N, utf8);
}
template <size_t N>
void WriteShort(unsigned char (&field)[N], std::string_view utf8)
{
    WriteShort(field, N, utf8);
}

}  // namespace FixedText
