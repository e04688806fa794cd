// The agent's request path: a client's byte stream cut into frames by the MBAP length,
// each frame parsed and answered by the protocol engine the way the connection does it,
// over a register map of 16- and 32-bit tags of a small temporary project and the
// extended register blocks of the agent's test description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "agent/MBusData.h"
#include "agent/MBusExtend.h"
#include "agent/MBusVars.h"
#include "fuzz/AgentFixture.h"
#include "testing/TestPaths.h"

namespace {

using AgentFixture::THost;

struct TSetup {
    MBusVars::TAGENTVariableList Map;
    MBusExtend::TAdditionalDriverProc Extend;
    THost Host;
};

TSetup& Setup()
{
    static TSetup* setup = [] {
        AgentFixture::LoadProject("kov-fuzz-agent-",
                                  "id;name;address;description;value;min;max;scale;units;divider\n"
                                  "1;Alpha;P1:x;;3;0;100;1;;0\n"
                                  "65538;Beta;P2:x;;1000;0;1000;0;;100\n"
                                  "4;Gam;P1:y;;-2;-10;10;2.5;;0\n"
                                  "5;Ab;P3;;-40000;-40000;0;0;;0\n"
                                  "6;Zeta;P3:z;;65536;0;70000;0;;0\n");
        auto* s = new TSetup;
        s->Extend.SetVariableList(&s->Map);
        if (!s->Map.LoadFromProject() ||
            !s->Extend.LoadFromFile(TestPaths::Source("/agent/tests/fixtures/Pelistor.edd")))
            __builtin_trap();  // the map and the blocks must load
        return s;
    }();
    return *setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSetup& setup = Setup();
    MBusData::TMODBUS_TCP_Data engine;
    engine.Attach(&setup.Map, &setup.Extend, &setup.Host);

    std::string_view stream(reinterpret_cast<const char*>(data), size);
    // The first byte also picks the client's rights and the station's address checks.
    const uint8_t flags = size > 0 ? data[0] : 0;
    setup.Host.Settings.IgnoreAddress = (flags & 4) == 0;
    setup.Host.Settings.StrictAddressCheck = (flags & 8) != 0;
    while (!stream.empty()) {
        size_t frameSize = 0;
        const MBusData::TFrameCheck check = MBusData::CheckFrame(stream, frameSize);
        if (check != MBusData::TFrameCheck::Complete)
            break;  // incomplete waits for more, invalid drops the buffered bytes
        if (frameSize == 0 || frameSize > stream.size())
            __builtin_trap();  // the framing must always move on inside the buffer
        const std::string_view frame = stream.substr(0, frameSize);
        stream.remove_prefix(frameSize);
        if (!engine.ParseRequest(frame) || !engine.IsAuthorized())
            continue;
        engine.ReadOnly = (flags & 1) != 0;
        engine.FullAccess = (flags & 2) != 0;
        MBusData::TResponseState state;
        std::string answer;
        MBusVars::TVarBufferClass pairs;
        engine.BuildResponse(state, answer, pairs);
    }
    return 0;
}
