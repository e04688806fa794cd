#include "drivers/master/VeltDriver.h"

namespace VeltDriver {

bool QuoteAttribute(const std::string& name, const std::string& value, std::string& out)
{
    const bool hasDouble = value.find('"') != std::string::npos;
    if (hasDouble && value.find('\'') != std::string::npos)
        return false;
    const char quote = hasDouble ? '\'' : '"';
    out = name + "=" + quote + value + quote;
    return true;
}

bool TVeltmarkDevice::SaveXML(int32_t indent, StringList::TStringList& lines)
{
    DrvShared::TDevicePropertyList& properties = Properties();
    std::string line(size_t(indent > 0 ? indent : 0), ' ');
    line += "<session ";
    for (int32_t i = 0; i < properties.Count; ++i) {
        const DrvShared::TDevicePropertyItem* item = properties.Item(i);
        std::string attribute;
        if (!QuoteAttribute(item->Name, item->Value, attribute))
            return false;
        line += attribute + " ";
    }
    line += "/>";
    lines.Add(line);
    return true;
}

DrvShared::TDevice* TVeltmarkDriver::CreateDevice()
{
    return new TVeltmarkDevice;
}

}  // namespace VeltDriver
