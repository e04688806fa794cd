// The link's decoding of the agent's answers: a block read over a small map of 16- and
// 32-bit tags and the status object with the remote clock. The clock is replaced, so
// nothing here reads or sets the machine's clock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/format/DateTime.h"
#include "platform/time/LocalClock.h"
#include "serverlink/KVTR_BaseClasses.h"
#include "serverlink/KVTR_Communication.h"
#include "serverlink/tests/LinkFixtures.h"

using namespace KVTR_BaseClasses;
using namespace KVTR_Communication;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool hooked = [] {
        LocalClock::SetHooks([] { return DateTime::EncodeDateTime(2009, 3, 15, 10, 20, 0, 0); },
                             [](DateTime::TDateTime, std::string*) { return true; });
        return true;
    }();
    (void)hooked;

    TProjectVariableList map;
    map.AddTag(LinkTest::MakeInfo({1, "A", "S:1", 0, 100}));
    map.AddTag(LinkTest::MakeInfo({2, "B", "S:1", -100, 100}));
    map.AddTag(LinkTest::MakeInfo({3, "C", "S:1", 0, 100000}));
    map.AddTag(LinkTest::MakeInfo({4, "D", "S:1", -100000, 100000}));
    map.AssignAddresses();
    map.BuildIdIndex();
    TFailureManagerClass errors{""};
    TServer server;
    server.Context.Map = &map;
    server.Context.Errors = &errors;

    // The first byte picks the request the answer belongs to: the block read or the status.
    const bool status = size > 0 && (data[0] & 1) != 0;
    const TBytes answer(size > 0 ? data + 1 : data, data + size);
    TReqwestParams params;
    params.Start = 0;
    params.Count = status ? 1 : 6;
    TReceivedBuffer received;
    server.ParseReadResponse(status ? 13 : 14, answer, received, params);

    const std::string text(answer.begin(), answer.end());
    TKernelStatusInfo info;
    ParseServerStatus(text, info);
    DateTime::TDateTime when = 0;
    DecodeServerTime(text, when);
    return 0;
}
