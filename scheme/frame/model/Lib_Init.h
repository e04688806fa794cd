#pragma once
// Readers of one value of a service's parameter text (ini text the host keeps and passes
// in on every call). The text is read in memory, never as a file; section and key names
// are found without regard to case. A missing key or an unreadable text gives the default.
#include <cstdint>
#include <string>
#include <string_view>

namespace Lib_Init {

std::string ReadIniTextString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view def);
// "0" is False, any other number True; the default for anything else.
bool ReadIniTextBool(std::string_view text, std::string_view section, std::string_view key, bool def);
// The default when the value is not an Integer.
int32_t ReadIniTextInteger(std::string_view text, std::string_view section, std::string_view key, int32_t def);

}  // namespace Lib_Init
