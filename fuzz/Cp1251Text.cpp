// Code page 1251 text: any bytes to UTF-8 and back must come out as they went in, and any
// bytes taken as UTF-8 must convert without reading past their end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/Cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = Cp1251::ToUtf8(bytes);
    const std::string back = Cp1251::FromUtf8(utf8);
    if (back != bytes)
        __builtin_trap();
    Cp1251::FromUtf8(bytes);
    Cp1251::UpperBytes(bytes);
    Cp1251::LowerBytes(bytes);
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < bytes.size()) {
        const size_t before = pos;
        Cp1251::DecodeUtf8(bytes, pos, cp);
        if (pos <= before)
            pos = before + 1;
    }
    return 0;
}
