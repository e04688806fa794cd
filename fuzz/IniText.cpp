// Ini text: parsed, every section and value read back in each form, written out and
// parsed again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniText::TIniText ini;
    try {
        ini.SetText(text);
    } catch (const IniText::EIniError&) {
        return 0;
    }
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            ini.ReadString(section, key, "");
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0);
            try {
                ini.ReadBinary(section, key);
            } catch (const IniText::EIniError&) {
                // not hex: the documented refusal
            }
        }
        ini.ReadSectionValues(section);
    }
    // What the text form wrote out reads back to the same text.
    const std::string written = ini.GetText();
    IniText::TIniText again;
    again.SetText(written);
    if (again.GetText() != written)
        __builtin_trap();
    return 0;
}
