#pragma once
// The driver object of the module: the Modbus-TCP driver whose devices write their
// session line so that every value the reader can take comes back as it was saved.
//
// The session line quotes values with double quotes. A value that holds a double quote is
// written between single quotes instead, which the element reader of the module and of the
// device server reads back unchanged; only a value holding both kinds of quote cannot be
// carried, and then the file is not written.
#include <cstdint>
#include <string>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/Modbus_Protocol.h"

namespace VeltDriver {

class TVeltmarkDevice : public Modbus_Protocol::TModbus_Device {
public:
    bool SaveXML(int32_t indent, StringList::TStringList& lines) override;
};

class TVeltmarkDriver : public Modbus_Protocol::TModbustcp_Driver {
public:
    DrvShared::TDevice* CreateDevice() override;
};

// name="value", or name='value' when the value holds a double quote; false when it holds
// both kinds of quote.
bool QuoteAttribute(const std::string& name, const std::string& value, std::string& out);

}  // namespace VeltDriver
