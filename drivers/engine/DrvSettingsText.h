#pragma once
// How the driver framework reads setting texts: trimmed upper case, ShortString cuts in code
// page 1251, Booleans and Integers with a default. Private to the framework's sources.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"

namespace DrvSettingsText {

inline std::string Upper(const std::string& text)
{
    return StrUtils::AnsiUpperCase(StrUtils::Trim(text));
}

// A ShortString field: at most 255 characters of code page 1251.
inline std::string Short255(const std::string& text)
{
    std::string bytes = Cp1251::FromUtf8(text);
    if (bytes.size() <= 255)
        return text;
    bytes.resize(255);
    return Cp1251::ToUtf8(bytes);
}

inline std::string CutChars(const std::string& text, size_t chars)
{
    std::string bytes = Cp1251::FromUtf8(text);
    if (bytes.size() <= chars)
        return text;
    bytes.resize(chars);
    return Cp1251::ToUtf8(bytes);
}

// "TRUE" and "FALSE" in any case, or a number (not 0 = true); else the default.
inline bool TextToBool(const std::string& text, bool def)
{
    const std::string upper = Upper(text);
    if (upper == "TRUE")
        return true;
    if (upper == "FALSE")
        return false;
    int32_t number;
    if (NumFmt::TryStrToInt(upper, number))
        return number != 0;
    double real;
    if (NumFmt::TryStrToFloat(upper, real))
        return real != 0;
    return def;
}

inline int32_t TextToInt(const std::string& text, int32_t def)
{
    return NumFmt::StrToIntDef(StrUtils::Trim(text), def);
}

}  // namespace DrvSettingsText
