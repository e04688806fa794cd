// The device engine's decoding of Modbus-TCP replies: the built-in example description
// (a device of two poll requests and a command), a poll request sent, then the input as
// the device's reply. The first byte picks the request the reply answers (bit 0) and
// whether it is taken as the reply to the command instead (bit 1).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/DrvValues.h"
#include "drivers/engine/Modbus_Protocol.h"
#include "platform/text/FixedText.h"

using namespace Modbus_Protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = Driver().LoadSpecificData(false, "/nonexistent-dir/Veltmark.cfg");
    if (!loaded || size == 0)
        return 0;
    TModbus_Device device;
    device.Properties().SetProperty("RequestType", "Контроллер WAGO", DrvShared::pkChoice);
    device.Properties().SetProperty("DeviceAddress", "1", DrvShared::pkInteger);
    device.ApplyProperties();

    const int32_t index = data[0] & 1;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string frame;
    bool answerExpected = false;
    StringList::TStringList log;
    DrvShared::TReceiveVariables values;
    if ((data[0] & 2) == 0) {
        device.TransactionCounter = 0;
        device.BuildRequest(nullptr, index, frame, &log, answerExpected);
        device.DecodeReply(nullptr, index, &log, values, reply);
    } else {
        DrvShared::TCommandEntry command;
        std::memset(&command, 0, sizeof command);
        command.TagId = 42;
        FixedText::WriteShort(command.Prefix, "MODBUS-TCP");
        command.DeviceAddress = 1;
        command.TagAddress = 200;
        command.Value = 1;
        device.TransactionCounter = 0;
        if (device.CheckCommand(command, &log)) {
            device.BuildCommand(nullptr, 0, frame, &log, answerExpected, 0, command);
            device.DecodeCommandReply(nullptr, 0, &log, 0, reply, command);
        }
    }
    return 0;
}
