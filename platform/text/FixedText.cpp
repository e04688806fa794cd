#include "platform/text/FixedText.h"

#include <cstring>

#include "platform/text/Cp1251.h"

namespace FixedText {

std::string ReadZ(const char* field, size_t size)
{
    if (field == nullptr || size == 0)
        return {};
    const void* zero = std::memchr(field, 0, size);
    const size_t n = zero ? size_t(static_cast<const char*>(zero) - field) : size;
    return Cp1251::ToUtf8(std::string_view(field, n));
}

void WriteZ(char* field, size_t size, std::string_view utf8)
{
    if (field == nullptr || size == 0)
        return;
    const std::string bytes = Cp1251::FromUtf8(utf8);
    const size_t n = bytes.size() < size - 1 ? bytes.size() : size - 1;
    std::memcpy(field, bytes.data(), n);
    std::memset(field + n, 0, size - n);
}

std::string ReadShort(const void* field, size_t fieldSize)
{
    if (field == nullptr || fieldSize == 0)
        return {};
    const auto* p = static_cast<const unsigned char*>(field);
    size_t n = p[0];
    if (n > fieldSize - 1)
        n = fieldSize - 1;
    return Cp1251::ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), n));
}

void WriteShort(void* field, size_t fieldSize, std::string_view utf8)
{
    if (field == nullptr || fieldSize == 0)
        return;
    auto* p = static_cast<unsigned char*>(field);
    const std::string bytes = Cp1251::FromUtf8(utf8);
    size_t n = bytes.size();
    if (n > 255)
        n = 255;
    if (n > fieldSize - 1)
        n = fieldSize - 1;
    p[0] = static_cast<unsigned char>(n);
    std::memcpy(p + 1, bytes.data(), n);
    std::memset(p + 1 + n, 0, fieldSize - 1 - n);
}

}  // namespace FixedText
