#include "platform/text/Base64.h"

namespace Base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

template <typename TOut>
bool DecodeInto(std::string_view text, TOut& out)
{
    if (text.size() % 4 != 0)
        return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        if (last && text[i + 3] == '=')
            pad = text[i + 2] == '=' ? 2 : 1;
        int v[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4 - pad; ++k) {
            v[k] = Value(text[i + k]);
            if (v[k] < 0)
                return false;
        }
        const uint32_t group = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        // Bits below the last full byte must be zero, or two texts would give one result.
        if (pad == 2 && (group & 0xFFFF) != 0)
            return false;
        if (pad == 1 && (group & 0xFF) != 0)
            return false;
        out.push_back(static_cast<typename TOut::value_type>(group >> 16));
        if (pad < 2)
            out.push_back(static_cast<typename TOut::value_type>((group >> 8) & 0xFF));
        if (pad < 1)
            out.push_back(static_cast<typename TOut::value_type>(group & 0xFF));
    }
    return true;
}

}  // namespace

std::string Encode(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t g = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        out += kAlphabet[g >> 18];
        out += kAlphabet[(g >> 12) & 63];
        out += kAlphabet[(g >> 6) & 63];
        out += kAlphabet[g & 63];
    }
    if (size - i == 1) {
        const uint32_t g = uint32_t(p[i]) << 16;
        out += kAlphabet[g >> 18];
        out += kAlphabet[(g >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        const uint32_t g = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
        out += kAlphabet[g >> 18];
        out += kAlphabet[(g >> 12) & 63];
        out += kAlphabet[(g >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Encode(std::string_view bytes)
{
    return Encode(bytes.data(), bytes.size());
}
std::string Encode(const std::vector<uint8_t>& bytes)
{
    return Encode(bytes.data(), bytes.size());
}

std::optional<std::vector<uint8_t>> Decode(std::string_view text)
{
    std::vector<uint8_t> out;
    if (!DecodeInto(text, out))
        return std::nullopt;
    return out;
}

std::optional<std::string> DecodeToString(std::string_view text)
{
    std::string out;
    if (!DecodeInto(text, out))
        return std::nullopt;
    return out;
}

}  // namespace Base64
