// The link's requests byte for byte, the checks and decoding of the agent's answers, the
// clock taken from object 128 and the supervision of the link.
#include <gtest/gtest.h>

#include <cmath>

#include "core/LLApi.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"
#include "platform/time/LocalClock.h"
#include "serverlink/KVTR_BaseClasses.h"
#include "serverlink/KVTR_Communication.h"
#include "serverlink/tests/LinkFixtures.h"
#include "testing/TempDir.h"

namespace {

using namespace KVTR_BaseClasses;
using namespace KVTR_Communication;
using namespace MapRule;
using LinkTest::MakeInfo;
using LinkTest::TTagSpec;

// A map of n tags T000.. (names of one length keep the byte order), all 16-bit, or all
// 32-bit when wide.
void FillMap(TProjectVariableList& map, int n, bool wide = false)
{
    char name[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "T%03d", i);
        map.AddTag(MakeInfo({100 + i, name, "SRV:1", 0, wide ? 100000.0f : 100.0f}));
    }
    map.AssignAddresses();
    map.BuildIdIndex();
}

struct TLink {
    TLink()
    {
        Server.Context.Map = &Map;
        Server.Context.Errors = &Errors;
    }
    TProjectVariableList Map;
    TFailureManagerClass Errors{""};
    TServer Server;
    TReqwestParams Params;
    TReceivedBuffer Received;
};

TBytes Frame(uint16_t tid, const TBytes& pdu)
{
    TBytes f(6 + pdu.size());
    f[0] = uint8_t(tid >> 8);
    f[1] = uint8_t(tid);
    f[4] = uint8_t(pdu.size() >> 8);
    f[5] = uint8_t(pdu.size());
    std::copy(pdu.begin(), pdu.end(), f.begin() + 6);
    return f;
}

TEST(LinkRequests, BlockReadCarriesTheCrcInsideTheFrame)
{
    TLink link;
    FillMap(link.Map, 10);
    TBytes request;
    ASSERT_TRUE(link.Server.BuildReadRequest(0, link.Params, request));
    // 01 03 00 00 00 0A gets C5 CD; the length counts the CRC.
    EXPECT_EQ(request, (TBytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
    EXPECT_EQ(link.Params.Start, 0);
    EXPECT_EQ(link.Params.Count, 10);
    EXPECT_FALSE(link.Server.BuildReadRequest(1, link.Params, request));
    EXPECT_TRUE(request.empty());
}

TEST(LinkRequests, BlocksHoldWholeTagsAndAtMost102Registers)
{
    struct TRow {
        const char* name;
        int tags;
        bool wide;
        std::vector<std::pair<int, int>> blocks;  // (start, count)
    };
    const TRow rows[] = {
        {"120 16-bit tags", 120, false, {{0, 101}, {101, 19}}},
        {"60 32-bit tags", 60, true, {{0, 102}, {102, 18}}},
        {"one tag", 1, false, {{0, 1}}},
        {"no tags", 0, false, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TProjectVariableList map;
        FillMap(map, row.tags, row.wide);
        std::vector<std::pair<int, int>> blocks;
        int32_t start = 0, count = 0;
        while (map.NextReadBlock(start, count) > 0)
            blocks.emplace_back(start, count);
        EXPECT_EQ(blocks, row.blocks);
    }
}

TEST(LinkRequests, SecondBlockOfAMapOfTwo)
{
    TLink link;
    link.Server.Settings.DeviceAddress = 1;
    FillMap(link.Map, 120);
    TBytes request;
    ASSERT_TRUE(link.Server.BuildReadRequest(0, link.Params, request));
    ASSERT_TRUE(link.Server.BuildReadRequest(1, link.Params, request));
    // start 101 = 0x65, count 19 = 0x13: CRC 14 18
    EXPECT_EQ(request, (TBytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x01, 0x03, 0x00, 0x65, 0x00, 0x13, 0x14, 0x18}));
}

TEST(LinkRequests, StatusRequestAfterTheBlocksWhenSynchronising)
{
    TLink link;
    link.Server.Settings.Synchronization = true;
    FillMap(link.Map, 2);
    TBytes request;
    ASSERT_TRUE(link.Server.BuildReadRequest(0, link.Params, request));
    ASSERT_TRUE(link.Server.BuildReadRequest(1, link.Params, request));
    EXPECT_EQ(request, (TBytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x07, 0x01, 0x2B, 0x0E, 0x04, 0x80, 0x72, 0x87}));
    EXPECT_EQ(link.Params.Count, 1);
    EXPECT_FALSE(link.Server.BuildReadRequest(2, link.Params, request));
}

TEST(LinkRequests, WithoutTagsTheStatusIsAskedInTheFirstCycleOnly)
{
    TLink link;
    link.Server.Settings.Synchronization = true;
    TBytes request;
    EXPECT_TRUE(link.Server.BuildReadRequest(0, link.Params, request));
    EXPECT_FALSE(link.Server.BuildReadRequest(1, link.Params, request));
    EXPECT_FALSE(link.Server.BuildReadRequest(0, link.Params, request));
}

TEST(LinkRequests, TransactionIdWrapsAfter32564)
{
    TLink link;
    FillMap(link.Map, 1);
    TBytes request;
    link.Server.TransactionId = 32563;
    link.Server.BuildReadRequest(0, link.Params, request);
    EXPECT_EQ(request[0] << 8 | request[1], 32564);
    link.Server.BuildReadRequest(0, link.Params, request);
    EXPECT_EQ(request[0] << 8 | request[1], 1);
}

TEST(LinkRequests, Writes)
{
    struct TRow {
        const char* name;
        uint8_t type;
        float scale;
        float value;
        TBytes pdu;
    };
    const TRow rows[] = {
        // 12.5 x 10 = 125 = 0x7D
        {"16-bit scaled", kUInt16, 10, 12.5f, {0x01, 0x06, 0x00, 0x05, 0x00, 0x7D}},
        // -3 as a signed register
        {"16-bit negative", kSInt16, 0, -3, {0x01, 0x06, 0x00, 0x05, 0xFF, 0xFD}},
        // halves to even: 2.5 -> 2
        {"16-bit half to even", kUInt16, 0, 2.5f, {0x01, 0x06, 0x00, 0x05, 0x00, 0x02}},
        // 70000 = 0x00011170, HIGH word first
        {"32-bit", kUInt32, 0, 70000, {0x01, 0x10, 0x00, 0x05, 0x00, 0x02, 0x04, 0x00, 0x01, 0x11, 0x70}},
        // -100000 x 1 = 0xFFFE7960
        {"32-bit signed", kSInt32, 1, -100000, {0x01, 0x10, 0x00, 0x05, 0x00, 0x02, 0x04, 0xFF, 0xFE, 0x79, 0x60}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TLink link;
        TWriteCommand c;
        c.Address = 5;
        c.DataType = row.type;
        c.Scale = row.scale;
        c.NewValue = row.value;
        TBytes request;
        ASSERT_TRUE(link.Server.BuildWriteRequest(0, c, request, link.Params));
        EXPECT_EQ(request, Frame(1, row.pdu));
        EXPECT_FALSE(link.Server.BuildWriteRequest(1, c, request, link.Params));
        EXPECT_TRUE(request.empty());
    }
}

TEST(LinkRequests, AValueWithoutRegisterFormIsNotSent)
{
    TLink link;
    TWriteCommand c;
    c.NewValue = NAN;
    TBytes request;
    EXPECT_FALSE(link.Server.BuildWriteRequest(0, c, request, link.Params));
    EXPECT_TRUE(request.empty());
}

// Tags: A (UInt16) 0, B (SInt16) 1, C (UInt32) 2-3, D (SInt32) 4-5.
struct TDecodeLink : TLink {
    TDecodeLink()
    {
        Map.AddTag(MakeInfo({1, "A", "S:1", 0, 100}));
        Map.AddTag(MakeInfo({2, "B", "S:1", -100, 100}));
        Map.AddTag(MakeInfo({3, "C", "S:1", 0, 100000}));
        Map.AddTag(MakeInfo({4, "D", "S:1", -100000, 100000}));
        Map.AssignAddresses();
        Map.BuildIdIndex();
        Params.Start = 0;
        Params.Count = 6;
    }
};

TEST(LinkAnswers, BlockReadDecodesSignAndLowWordFirst)
{
    TDecodeLink link;
    // A 7, B -2, C 0x00011170 = 70000 (low word first), D 0xFFFE7960 = -100000
    const TBytes answer =
        Frame(9, {0x01, 0x03, 12, 0x00, 0x07, 0xFF, 0xFE, 0x11, 0x70, 0x00, 0x01, 0x79, 0x60, 0xFF, 0xFE});
    ASSERT_EQ(link.Server.ParseReadResponse(14, answer, link.Received, link.Params), 0);
    EXPECT_EQ(link.Server.TransactionId, 9);
    ASSERT_EQ(link.Received.size(), 4u);
    const std::pair<int, float> expected[] = {{0, 7}, {1, -2}, {2, 70000}, {4, -100000}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(link.Received[i].Address, expected[i].first);
        EXPECT_EQ(link.Received[i].Value, expected[i].second);
        EXPECT_EQ(link.Received[i].Origin, kOriginPoll);
    }
    EXPECT_EQ(link.Server.ValuesInCycle, 4);
}

TEST(LinkAnswers, Faults)
{
    struct TRow {
        const char* name;
        int32_t sent;
        TBytes answer;
        int32_t code;
    };
    const TBytes ok = {0x01, 0x03, 12, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TBytes wrongLength = Frame(1, ok);
    wrongLength[5] += 1;
    TBytes protocol1 = Frame(1, ok);
    protocol1[3] = 1;
    const TRow rows[] = {
        {"nothing sent", -2, Frame(1, ok), -4},
        {"six bytes", 14, {0, 1, 0, 0, 0, 0}, -5},
        {"length one too large", 14, wrongLength, -5},
        {"protocol id 1", 14, protocol1, -5},
        {"other unit", 14, Frame(1, {0x02, 0x03, 12, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), -6},
        {"exception 0x83", 14, Frame(1, {0x01, 0x83, 0x02}), -7},
        {"exception 0xAB", 14, Frame(1, {0x01, 0xAB, 0x0E, 0x03}), -7},
        {"function 4", 14, Frame(1, {0x01, 0x04, 12, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), -8},
        {"one register short", 14, Frame(1, {0x01, 0x03, 10, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}), -5},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TDecodeLink link;
        EXPECT_EQ(link.Server.ParseReadResponse(row.sent, row.answer, link.Received, link.Params), row.code);
        EXPECT_TRUE(link.Received.empty());
    }
}

TEST(LinkAnswers, WriteAnswers)
{
    TDecodeLink link;
    TWriteCommand c16;
    c16.Address = 1;
    c16.DataType = kSInt16;
    c16.Signed = true;
    EXPECT_EQ(
        link.Server.ParseWriteResponse(0, c16, link.Received, link.Params, Frame(1, {0x01, 0x06, 0, 1, 0xFF, 0xFE})),
        0);
    ASSERT_EQ(link.Received.size(), 1u);
    EXPECT_EQ(link.Received[0].Value, -2);
    EXPECT_EQ(link.Received[0].Origin, kOriginWrite);
    EXPECT_FALSE(link.Received[0].HostValue);
    link.Received.clear();

    EXPECT_EQ(link.Server.ParseWriteResponse(0, c16, link.Received, link.Params, Frame(1, {0x01, 0x86, 0x02})), -7);
    EXPECT_EQ(link.Server.LastException, 2);
    EXPECT_EQ(link.Server.ParseWriteResponse(0, c16, link.Received, link.Params, Frame(1, {0x01, 0x06, 0, 2, 0, 1})),
              -5);
    EXPECT_EQ(link.Server.ParseWriteResponse(1, c16, link.Received, link.Params, Frame(1, {0x01, 0x06, 0, 1, 0, 1})),
              -4);
    EXPECT_TRUE(link.Received.empty());

    // A 32-bit write is confirmed with the host's own values: new on success, the
    // previous one on a refusal.
    TWriteCommand c32;
    c32.Address = 2;
    c32.DataType = kUInt32;
    c32.Scale = 10;
    c32.NewValue = 12.5f;
    c32.OldValue = 3;
    EXPECT_EQ(link.Server.ParseWriteResponse(0, c32, link.Received, link.Params, Frame(1, {0x01, 0x10, 0, 2, 0, 2})),
              0);
    EXPECT_EQ(link.Server.ParseWriteResponse(0, c32, link.Received, link.Params, Frame(1, {0x01, 0x90, 0x07})), -7);
    EXPECT_EQ(link.Server.LastException, 7);
    ASSERT_EQ(link.Received.size(), 2u);
    EXPECT_EQ(link.Received[0].Value, 12.5f);
    EXPECT_EQ(link.Received[1].Value, 3);
    EXPECT_TRUE(link.Received[0].HostValue && link.Received[1].HostValue);
}

// The status answer of object 128 with the given text.
TBytes StatusAnswer(const std::string& text)
{
    TBytes pdu = {0x01, 43, 14, 4, 0x83, 0, 0, 1, 0x80, uint8_t(text.size())};
    pdu.insert(pdu.end(), text.begin(), text.end());
    return Frame(1, pdu);
}

class LinkClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalClock::SetHooks([this] { return Local; },
                             [this](DateTime::TDateTime value, std::string*) {
                                 Set.push_back(value);
                                 return Allowed;
                             });
        LLApi::Clear();
    }
    void TearDown() override { LocalClock::ResetHooks(); }

    int32_t Answer(const std::string& text)
    {
        TLink link;
        link.Params.Count = 1;
        return link.Server.ParseReadResponse(13, StatusAnswer(text), link.Received, link.Params);
    }

    const DateTime::TDateTime Remote = DateTime::EncodeDateTime(2009, 3, 15, 10, 20, 30, 400);
    DateTime::TDateTime Local = 0;
    bool Allowed = true;
    std::vector<DateTime::TDateTime> Set;
};

TEST_F(LinkClock, FollowsTheRemoteClockFrom10SecondsOn)
{
    struct TRow {
        const char* name;
        double offsetS;  // local minus remote
        bool set;
    };
    const TRow rows[] = {
        {"10 s behind", -10, true},    {"10 s ahead", 10, true}, {"9 s behind", -9, false},
        {"9.9 s behind", -9.9, false}, {"in step", 0, false},    {"an hour ahead", 3600, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        Set.clear();
        Local = Remote + row.offsetS / 86400.0;
        EXPECT_EQ(Answer("1|15-3-2009 10:20:30:400|57"), 0);
        ASSERT_EQ(Set.size(), row.set ? 1u : 0u);
        if (row.set) {
            EXPECT_NEAR(Set[0], Remote, 0.5 / 86400000.0);
        }
    }
}

TEST_F(LinkClock, MalformedStatusNeverTouchesTheClock)
{
    Local = Remote + 1;
    const char* texts[] = {"4|15-3-2009 10:20:30:400|57", "|15-3-2009 10:20:30:400|57", "1||57",
                           "1|15-3-2009 10:20:30:400|-1", "1|15-3-2009 10:20:30:400",   "1|15-3-2009 10:20:30|57",
                           "1|32-3-2009 10:20:30:400|57", "1|15-3-2009 25:20:30:400|57"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Answer(text), -5);
    }
    EXPECT_TRUE(Set.empty());
    // The undecodable times are journalled with their own message.
    EXPECT_EQ(LinkTest::JournalCount(0, "Ошибка декодировки времени на сервере."), 3);
}

TEST_F(LinkClock, ARefusedSettingIsJournalled)
{
    Local = Remote + 1;
    Allowed = false;
    EXPECT_EQ(Answer("2|15-3-2009 10:20:30:400|57"), 0);
    EXPECT_EQ(LinkTest::JournalCount(0, "Нет прав на изменение времени на рабочей станции."), 1);
}

TEST(LinkStatus, ObjectFraming)
{
    const std::string text = "1|15-3-2009 10:20:30:400|57";
    TBytes data = {14, 4, 0x83, 0, 0, 1, 0x80, uint8_t(text.size())};
    data.insert(data.end(), text.begin(), text.end());
    LocalClock::SetHooks([] { return DateTime::EncodeDateTime(2009, 3, 15, 10, 20, 30, 400); },
                         [](DateTime::TDateTime, std::string*) { return true; });
    TServer server;
    EXPECT_EQ(server.ProcessServerStatus(data), 0);
    TBytes twoObjects = data;
    twoObjects[5] = 2;
    TBytes otherObject = data;
    otherObject[6] = 0x05;
    TBytes longer = data;
    longer.push_back('x');
    TBytes code1 = data;
    code1[1] = 1;
    for (const TBytes& bad : {twoObjects, otherObject, longer, code1, TBytes{14, 4, 0x83, 0, 0}})
        EXPECT_EQ(server.ProcessServerStatus(bad), -5);
    LocalClock::ResetHooks();
}

// The link state tag "Link" and the journal through a run of failures and a success.
TEST(LinkSupervision, LostOnceAtMaxTryPlusTwoAndRestoredAtTheNextSuccess)
{
    TempDir::TTempDir dir;
    dir.Write("project.ini", "[Project]\nName=T\n");
    dir.Write("tags.csv", "id;name;type;address\n7;Link;discrete;\n");
    std::string error;
    ASSERT_TRUE(Project::Load(dir.Root, &error)) << error;
    LLApi::Clear();

    LinkTest::THostWindow host;
    TFailureManagerClass errors("");
    TKernelBuffer kernel(host.Handle, LinkTest::THostWindow::kMessage, 3, &errors);
    TServer server;
    server.Context.Kernel = &kernel;
    server.Context.Errors = &errors;
    server.Settings.MaxTryCounter = 3;
    server.Settings.LinkStateVarName = "link";

    for (int failure = 1; failure <= 4; ++failure) {
        server.UpdateLinkState(false);
        kernel.Flush();
        EXPECT_TRUE(host.Entries.empty()) << failure;
        EXPECT_EQ(LinkTest::JournalCount(-15), 0) << failure;
    }
    server.UpdateLinkState(false);
    kernel.Flush();
    EXPECT_EQ(host.ValuesOf(7), std::vector<float>{1});
    EXPECT_EQ(LinkTest::JournalCount(-15, "Потеря связи с сервером Kovaltrima."), 1);
    for (int more = 0; more < 5; ++more)
        server.UpdateLinkState(false);
    kernel.Flush();
    EXPECT_EQ(LinkTest::JournalCount(-15), 1);

    server.UpdateLinkState(true);
    server.UpdateLinkState(true);
    kernel.Flush();
    EXPECT_EQ(host.ValuesOf(7), (std::vector<float>{1, 0}));
    EXPECT_EQ(server.FailureCount, 0);
    Project::Unload();
}

TEST(LinkSupervision, WithoutATagTheLossIsOnlyJournalled)
{
    LLApi::Clear();
    TFailureManagerClass errors("");
    TServer server;
    server.Context.Errors = &errors;
    server.Settings.MaxTryCounter = 0;
    server.UpdateLinkState(false);
    server.UpdateLinkState(false);
    EXPECT_EQ(LinkTest::JournalCount(-15), 1);
    EXPECT_EQ(server.LinkTagId, -1);
}

}  // namespace
