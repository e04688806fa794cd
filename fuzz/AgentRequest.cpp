// The agent's request path: a client's byte stream cut into frames by the MBAP length,
// each frame parsed and answered by the protocol engine over an empty register map, the
// way the connection does it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/MBusData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const MBusVars::TAGENTVariableList map;
    MBusData::TMODBUS_TCP_Data engine;
    engine.Attach(&map, nullptr, nullptr);

    std::string_view stream(reinterpret_cast<const char*>(data), size);
    // The first byte picks the client's rights, as the connection sets them per request.
    const uint8_t rights = size > 0 ? data[0] : 0;
    while (!stream.empty()) {
        size_t frameSize = 0;
        const MBusData::TFrameCheck check = MBusData::CheckFrame(stream, frameSize);
        if (check != MBusData::TFrameCheck::Complete)
            break;  // incomplete waits for more, invalid drops the connection
        if (frameSize == 0 || frameSize > stream.size())
            __builtin_trap();  // the framing must always move on inside the buffer
        const std::string_view frame = stream.substr(0, frameSize);
        stream.remove_prefix(frameSize);
        if (!engine.ParseRequest(frame) || !engine.IsAuthorized())
            continue;
        engine.ReadOnly = (rights & 1) != 0;
        engine.FullAccess = (rights & 2) != 0;
        MBusData::TResponseState state;
        std::string answer;
        MBusVars::TVarBufferClass pairs;
        engine.BuildResponse(state, answer, pairs);
    }
    return 0;
}
