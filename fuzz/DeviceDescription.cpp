// The device engine's description reader and its decoding of device replies: the input is
// a description text, then a NUL byte, then the register bytes of a reply. Every request
// of every device the text describes decodes those bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/engine/DrvValues.h"
#include "drivers/engine/DrvXmlTools.h"
#include "platform/text/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string_view text = input.substr(0, cut);
    const std::string_view reply = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    DrvXmlTools::TEDDV2File file;
    StringList::TStringList lines;
    lines.SetText(text);
    if (!file.LoadFromStrings(lines))
        return 0;
    for (int32_t d = 0; d < file.Count; ++d) {
        DrvXmlTools::TDeviceEntry* entry = file.Item(d);
        for (int32_t r = 0; r < entry->Requests.Count; ++r) {
            DrvShared::TReceiveVariables values;
            StringList::TStringList log;
            file.DecodeDataBlock(reply, "MODBUS-TCP", &log, values, *entry->Requests.Item(r), 1);
        }
    }
    return 0;
}
