#pragma once
// Base64 with the MIME alphabet (A-Z a-z 0-9 + /), "=" padding and no line breaks, the
// form in which pictures, fonts and tables are kept inside ini-text property sets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Base64 {

std::string Encode(const void* data, size_t size);
std::string Encode(std::string_view bytes);
std::string Encode(const std::vector<uint8_t>& bytes);

// Nothing is skipped: a character outside the alphabet (blanks and line breaks too), a
// length that is not a multiple of 4, misplaced padding or padding bits that are not zero
// make the whole text invalid, and the result is empty (std::nullopt). "" decodes to no bytes.
std::optional<std::vector<uint8_t>> Decode(std::string_view text);
std::optional<std::string> DecodeToString(std::string_view text);

}  // namespace Base64
