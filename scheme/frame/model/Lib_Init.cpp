/*
 * Reads single values out of ini text held in memory. Each reader parses the whole text into its
 * own temporary object, so nothing is kept between calls and a change in the text shows at once.
 */
#include "scheme/frame/model/Lib_Init.h"

#include "platform/data/IniText.h"

namespace Lib_Init {

namespace {

bool Parse(std::string_view text, IniText::TIniText& ini)
{
    // Exceptions stop here; the False answer makes each reader return its default instead of
    // failing the service call.
    try {
        ini.SetText(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string ReadIniTextString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view def)
{
    IniText::TIniText ini;
    if (!Parse(text, ini))
        return std::string(def);
    return ini.ReadString(section, key, def);
}

bool ReadIniTextBool(std::string_view text, std::string_view section, std::string_view key, bool def)
{
    IniText::TIniText ini;
    if (!Parse(text, ini))
        return def;
    return ini.ReadBool(section, key, def);
}

int32_t ReadIniTextInteger(std::string_view text, std::string_view section, std::string_view key, int32_t def)
{
    IniText::TIniText ini;
    if (!Parse(text, ini))
        return def;
    return ini.ReadInteger(section, key, def);
}

}  // namespace Lib_Init
