// The protocol engine byte in, byte out: MBAP framing, unit ids, register reads and
// writes with their exceptions, device identification with object 128.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "agent/MBusData.h"
#include "agent/tests/AgentProject.h"
#include "core/KernelBlock.h"
#include "core/VLApi.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/time/LocalClock.h"
#include "testing/HexBytes.h"
#include "testing/TestPaths.h"

using MBusData::TFrameCheck;
using MBusData::TResponseState;
using MBusVars::TVarBufferClass;

namespace {

using HexBytes::Hex;

// Each Cyrillic letter becomes one Windows-1251 byte before the hex is made, so the length bytes
// in the expected frames count characters: "Завод" takes 5 bytes, where UTF-8 would give 10.
std::string HexText(const std::string& text)
{
    return Hex(Cp1251::FromUtf8(text));
}

using TPairs = std::vector<std::pair<int32_t, float>>;

class THost : public MBusData::TEngineHost {
public:
    const MBusData::TEngineSettings& GetSettings() const override { return Settings; }
    void ReportError(int32_t code, const std::string& text) override { Reports.emplace_back(code, text); }
    // Clearing the buffer after the copy keeps a pair from being delivered twice. Written itself
    // only grows, so whoever compares it has to empty it first.
    void HandOverWrites(TVarBufferClass& pairs) override
    {
        for (const MBusVars::TVarPair& p : pairs.Pairs)
            Written.emplace_back(p.Address, p.Value);
        pairs.Clear();
    }
    MBusData::TEngineSettings Settings;
    std::vector<std::pair<int32_t, std::string>> Reports;
    TPairs Written;
};

// A request through an engine of its own with full access: the answer in hex, or "nothing".
std::string ServeWithFullAccess(MBusData::TMODBUS_TCP_Data& data, const std::string& request)
{
    TResponseState state;
    std::string answer;
    TVarBufferClass pairs;
    // A refused request is recorded as a failure but does not stop the helper, because the fatal
    // ASSERT form cannot be used in a function that returns a value.
    EXPECT_TRUE(data.ParseRequest(HexBytes::FromHex(request)));
    data.FullAccess = true;
    return data.BuildResponse(state, answer, pairs) ? Hex(answer) : "nothing";
}

// The connection's steps around the engine, as far as they decide what is answered.
struct TOutcome {
    std::string Answer;  // hex; "not modbus", "not authorised", "nothing" otherwise
    // Stays at its defaults when the request is turned away before BuildResponse, which is why
    // such rows expect error 0.
    TResponseState State;
};

// The defaults describe a writable client with full access, no writes and no error. Rows are
// filled by position, so one that needs readOnly or fullAccess must also spell out the written
// pairs and the error before it.
struct TRow {
    const char* name;
    const char* request;
    std::string answer;
    TPairs written = {};
    int32_t error = 0;
    bool readOnly = false;
    bool fullAccess = true;
};

class Engine : public ::testing::Test {
protected:
    // The order matters: the project is loaded before the map is read from it, and Extend gets the
    // map before it loads the file whose registers refer to the map's tags. The tag values are set
    // last, and the reads are expected to return them.
    void SetUp() override
    {
        Dir.Load();
        ASSERT_TRUE(Map.LoadFromProject());
        Extend.SetVariableList(&Map);
        ASSERT_TRUE(Extend.LoadFromFile(TestPaths::Source("/agent/tests/fixtures/Pelistor.edd")));
        Data.Attach(&Map, &Extend, &Host);
        Dir.Set("Ab", -40000);   // 0xFFFF63C0 at 0-1
        Dir.Set("Alpha", 3);     // 3 at 2
        // A register carries the value multiplied by the tag's scale: Beta is 1000 * 100 = 100000,
        // and Gam is -2 * 2.5 = -5, sent as FF FB. Writes divide by the same scale.
        Dir.Set("Beta", 1000);   // 100000 = 0x000186A0 at 3-4
        Dir.Set("Gam", -2);      // -5 at 5
        Dir.Set("Zeta", 65536);  // 0x00010000 at 6-7
    }
    // The clock hooks are shared by the whole process, so a fixed time set by one test would
    // otherwise leak into the next.
    void TearDown() override { LocalClock::ResetHooks(); }

    // Follows the order framing, unit id, access rights, answer. A bad frame or a foreign unit id
    // ends the request before BuildResponse, so neither can produce an exception reply.
    TOutcome Serve(const std::string& request, bool readOnly = false, bool fullAccess = true)
    {
        TOutcome outcome;
        if (!Data.ParseRequest(HexBytes::FromHex(request))) {
            outcome.Answer = "not modbus";
            return outcome;
        }
        if (!Data.IsAuthorized()) {
            outcome.Answer = "not authorised";
            return outcome;
        }
        // Data lives for the whole test, so both flags are set for each request; otherwise the
        // rights of one row would carry over to the next.
        Data.ReadOnly = readOnly;
        Data.FullAccess = fullAccess;
        std::string answer;
        TVarBufferClass pairs;
        outcome.Answer = Data.BuildResponse(outcome.State, answer, pairs) ? Hex(answer) : "nothing";
        return outcome;
    }

    // Written is emptied before each row, so a row sees its own writes alone. Host.Reports is left
    // to accumulate, and OtherFunctions counts it over all its rows. The checks are non-fatal, so
    // one bad row does not hide the others.
    void Run(const std::vector<TRow>& rows)
    {
        for (const TRow& row : rows) {
            SCOPED_TRACE(row.name);
            Host.Written.clear();
            const TOutcome outcome = Serve(row.request, row.readOnly, row.fullAccess);
            EXPECT_EQ(outcome.Answer, row.answer);
            EXPECT_EQ(Host.Written, row.written);
            EXPECT_EQ(outcome.State.ErrorCode, row.error);
        }
    }

    // Members are destroyed in reverse order: Data goes before the Host, Extend and Map whose
    // addresses it was given, and Extend goes before Map. Keep that order when adding members.
    AgentTest::TTempProject Dir;
    MBusVars::TAGENTVariableList Map;
    MBusExtend::TAdditionalDriverProc Extend;
    THost Host;
    MBusData::TMODBUS_TCP_Data Data;
};

// 120 registers from 0: the eight of the map, then the default value.
std::string Read120(const char* fill)
{
    // The byte count F0 is 120 * 2 = 240, and the MBAP length F3 is 243: those bytes plus unit id,
    // function and count. The transaction id 00 07 is fixed, so callers must send the same one.
    std::string answer = "00 07 00 00 00 F3 01 03 F0 63 C0 FF FF 00 03 86 A0 00 01 FF FB 00 00 00 01";
    for (int i = 8; i < 120; ++i)
        answer += std::string(" ") + fill;
    return answer;
}

}  // namespace

TEST_F(Engine, RegisterReads)
{
    // Word order depends on the source: 100000 (0x000186A0) reads as 86 A0 00 01 from the map but
    // as 00 01 86 A0 from the extended block at 1000 (03 E8). The map lets a read start on the
    // second half of a 32-bit tag, the block refuses it. Register 1002 (03 EA) reads 7 because its
    // three tags are all non-zero, one bit each. An exception sets the top bit of the function
    // code, 03 to 83, and the error in the state equals the code sent.
    std::vector<TRow> rows = {
        {"whole map, 32-bit tags low word first", "00 01 00 00 00 06 01 03 00 00 00 08",
         "00 01 00 00 00 13 01 03 10 63 C0 FF FF 00 03 86 A0 00 01 FF FB 00 00 00 01"},
        {"function 4 reads the same registers", "12 34 00 00 00 06 01 04 00 02 00 01",
         "12 34 00 00 00 05 01 04 02 00 03"},
        {"high word alone", "00 02 00 00 00 06 01 03 00 04 00 01", "00 02 00 00 00 05 01 03 02 00 01"},
        {"quantity 0 inside the map", "00 03 00 00 00 06 01 03 00 02 00 00", "00 03 00 00 00 03 01 03 00"},
        {"quantity 121", "00 04 00 00 00 06 01 03 00 00 00 79", "00 04 00 00 00 03 01 83 03", {}, 3},
        {"starting on a high word", "00 05 00 00 00 06 01 03 00 01 00 01", "00 05 00 00 00 05 01 03 02 FF FF"},
        {"no full access to the map",
         "00 06 00 00 00 06 01 03 00 00 00 01",
         "00 06 00 00 00 03 01 83 02",
         {},
         2,
         false,
         false},
        {"quantity 120 fills with the default value", "00 07 00 00 00 06 01 03 00 00 00 78", Read120("00 00")},
        {"extended block, high word first", "00 08 00 00 00 06 01 03 03 E8 00 02",
         "00 08 00 00 00 07 01 03 04 00 01 86 A0"},
        {"extended block needs no full access",
         "00 09 00 00 00 06 01 03 03 EA 00 01",
         "00 09 00 00 00 05 01 03 02 00 07",
         {},
         0,
         true,
         false},
        {"extended block refuses a split register",
         "00 0A 00 00 00 06 01 03 03 E9 00 01",
         "00 0A 00 00 00 03 01 83 02",
         {},
         2},
        {"above the map without a block", "00 0B 00 00 00 06 01 03 00 07 00 01", "00 0B 00 00 00 03 01 83 02", {}, 2},
    };
    Run(rows);
}

TEST_F(Engine, StrictCheckAndDefaultValue)
{
    // The strict check turns padding past the map into exception 2, while a read of exactly the
    // eight mapped registers still succeeds.
    Host.Settings.StrictAddressCheck = true;
    EXPECT_EQ(Serve("00 01 00 00 00 06 01 03 00 00 00 78").Answer, "00 01 00 00 00 03 01 83 02");
    EXPECT_EQ(Serve("00 01 00 00 00 06 01 03 00 00 00 08").State.ErrorCode, 0);
    // Padding has to be allowed again, or the read would be refused before the default value is
    // used.
    Host.Settings.StrictAddressCheck = false;
    Host.Settings.DefaultValue = 0x12345;  // low 16 bits go on the wire
    EXPECT_EQ(Serve("00 07 00 00 00 06 01 03 00 00 00 78").Answer, Read120("23 45"));
}

TEST(EngineSmallMap, ThirdRegisterAfterTwo16BitTags)
{
    AgentTest::TTempProject dir;
    // Two 16-bit tags take registers 0 and 1, so a read of three goes one past the end: it returns
    // 4, 9 and the default 0, or exception 2 once the check is strict.
    dir.Load("id;name;address;max;value\n1;A;x;10;4\n2;B;x;10;9\n");
    MBusVars::TAGENTVariableList map;
    ASSERT_TRUE(map.LoadFromProject());
    THost host;
    MBusData::TMODBUS_TCP_Data data;
    data.Attach(&map, nullptr, &host);
    data.FullAccess = true;
    auto serve = [&](const std::string& request) { return ServeWithFullAccess(data, request); };
    EXPECT_EQ(serve("00 01 00 00 00 06 01 03 00 00 00 03"), "00 01 00 00 00 09 01 03 06 00 04 00 09 00 00");
    host.Settings.StrictAddressCheck = true;
    EXPECT_EQ(serve("00 01 00 00 00 06 01 03 00 00 00 03"), "00 01 00 00 00 03 01 83 02");
    // Neither the map nor the blocks: registers above the map have nowhere to come from.
    EXPECT_EQ(serve("00 01 00 00 00 06 01 03 00 05 00 01"), "00 01 00 00 00 03 01 83 02");
}

TEST(EngineSmallMap, EmptyMapAnswersExceptions)
{
    MBusVars::TAGENTVariableList map;
    MBusData::TMODBUS_TCP_Data data;
    // The engine must cope without extended blocks and without a host. With no tags loaded a read
    // gets exception 1, while both write functions get exception 2.
    data.Attach(&map, nullptr, nullptr);
    auto serve = [&](const std::string& request) { return ServeWithFullAccess(data, request); };
    EXPECT_EQ(serve("00 01 00 00 00 06 01 03 00 00 00 01"), "00 01 00 00 00 03 01 83 01");
    EXPECT_EQ(serve("00 01 00 00 00 06 01 06 00 00 00 01"), "00 01 00 00 00 03 01 86 02");
    EXPECT_EQ(serve("00 01 00 00 00 0B 01 10 00 00 00 02 04 00 00 00 01"), "00 01 00 00 00 03 01 90 02");
}

TEST_F(Engine, Writes)
{
    // Scaled writes are divided: FF FB is -5, and -5 / 2.5 = -2; 00 01 00 00 is 65536, and 65536 /
    // 100 = 655.36. Function 16 takes the high word first even for the map, the opposite of how
    // the map is read. Writing 5 (binary 101) to the bit register at 1002 sets its first and third
    // tags, at addresses 2 and 0, and clears the second, at 5. Function 6 answers with an echo,
    // function 16 with address and quantity. Refused rows leave written empty, so nothing may
    // reach the host.
    std::vector<TRow> rows = {
        {"function 6 to a 16-bit tag",
         "00 01 00 00 00 06 01 06 00 02 00 07",
         "00 01 00 00 00 06 01 06 00 02 00 07",
         {{2, 7}}},
        {"function 6 signed, divided by the scale",
         "00 02 00 00 00 06 01 06 00 05 FF FB",
         "00 02 00 00 00 06 01 06 00 05 FF FB",
         {{5, -2}}},
        {"function 6 to a 32-bit tag", "00 03 00 00 00 06 01 06 00 00 00 01", "00 03 00 00 00 03 01 86 02", {}, 2},
        {"function 6 where no tag starts", "00 04 00 00 00 06 01 06 00 01 00 01", "00 04 00 00 00 03 01 86 02", {}, 2},
        {"function 6 read-only client",
         "00 05 00 00 00 06 01 06 00 02 00 07",
         "00 05 00 00 00 03 01 86 01",
         {},
         1,
         true},
        {"function 6 without full access",
         "00 06 00 00 00 06 01 06 00 02 00 07",
         "00 06 00 00 00 03 01 86 02",
         {},
         2,
         false,
         false},
        {"function 6 to an extended bit register",
         "00 07 00 00 00 06 01 06 03 EA 00 05",
         "00 07 00 00 00 06 01 06 03 EA 00 05",
         {{2, 1}, {5, 0}, {0, 1}},
         0,
         false,
         false},
        {"function 6 to a read-only extended register",
         "00 08 00 00 00 06 01 06 03 EE 00 01",
         "00 08 00 00 00 03 01 86 02",
         {},
         2},
        {"function 16 high word first, no scale",
         "00 09 00 00 00 0B 01 10 00 06 00 02 04 00 01 00 00",
         "00 09 00 00 00 06 01 10 00 06 00 02",
         {{6, 65536}}},
        {"function 16 divided by the scale",
         "00 0A 00 00 00 0B 01 10 00 03 00 02 04 00 01 00 00",
         "00 0A 00 00 00 06 01 10 00 03 00 02",
         {{3, 655.36f}}},
        {"function 16 signed 32",
         "00 0B 00 00 00 0B 01 10 00 00 00 02 04 FF FF 63 C0",
         "00 0B 00 00 00 06 01 10 00 00 00 02",
         {{0, -40000}}},
        {"function 16 on a 16-bit tag",
         "00 0C 00 00 00 0B 01 10 00 02 00 02 04 00 00 00 01",
         "00 0C 00 00 00 03 01 90 07",
         {},
         7},
        {"function 16 quantity 1", "00 0D 00 00 00 09 01 10 00 02 00 01 02 00 01", "00 0D 00 00 00 03 01 90 03", {}, 3},
        {"function 16 fewer bytes than counted",
         "00 0E 00 00 00 0A 01 10 00 06 00 02 04 00 01 00",
         "00 0E 00 00 00 03 01 90 03",
         {},
         3},
        {"function 16 read-only client",
         "00 0F 00 00 00 0B 01 10 00 06 00 02 04 00 01 00 00",
         "00 0F 00 00 00 03 01 90 01",
         {},
         1,
         true},
        {"function 16 where no tag starts",
         "00 10 00 00 00 0B 01 10 00 01 00 02 04 00 01 00 00",
         "00 10 00 00 00 03 01 90 02",
         {},
         2},
        {"function 16 to an extended 32-bit register",
         "00 11 00 00 00 0B 01 10 03 E8 00 02 04 00 01 00 00",
         "00 11 00 00 00 06 01 10 03 E8 00 02",
         {{3, 655.36f}}},
    };
    Run(rows);
}

TEST_F(Engine, OtherFunctions)
{
    std::vector<TRow> rows = {
        {"function 1", "00 01 00 00 00 06 01 01 00 00 00 01", "00 01 00 00 00 03 01 81 01", {}, 1},
        {"function 2", "00 02 00 00 00 06 01 02 00 00 00 01", "00 02 00 00 00 03 01 82 01", {}, 1},
        {"function 5", "00 03 00 00 00 06 01 05 00 02 FF 00", "00 03 00 00 00 03 01 85 01", {}, 1},
        {"function 15", "00 04 00 00 00 08 01 0F 00 02 00 01 01 01", "00 04 00 00 00 03 01 8F 01", {}, 1},
        {"function 7", "00 05 00 00 00 03 01 07 00", "00 05 00 00 00 03 01 07 00"},
        {"function 8 echoes", "00 06 00 00 00 06 01 08 00 00 12 34", "00 06 00 00 00 06 01 08 00 00 12 34"},
        {"unsupported function 9", "00 07 00 00 00 04 01 09 AA BB", "00 07 00 00 00 03 01 89 01", {}, 1},
        {"truncated read: fields read so far", "00 08 00 00 00 04 01 03 00 02", "00 08 00 00 00 03 01 03 00"},
    };
    Run(rows);
    // Reports come from the whole table: five rows end in error 1, yet only two reports are
    // expected, so an exception reply does not by itself mean a report.
    ASSERT_EQ(Host.Reports.size(), 2u);
    EXPECT_EQ(Host.Reports[0].first, -12);
    EXPECT_EQ(Host.Reports[1].first, -8);
    EXPECT_FALSE(Host.Reports[1].second.empty());
}

TEST_F(Engine, FramesThatAreNotModbus)
{
    // The length field counts what follows it, unit id included, and must match exactly: 12 bytes
    // in all means 6. Two requests received together therefore have to be split before parsing. A
    // function code with no data is refused here although its length of 2 is right; CheckFrame
    // accepts that same length as a complete frame.
    std::vector<TRow> rows = {
        {"six bytes", "00 01 00 00 00 06 01", "not modbus"},
        {"protocol id 1", "00 01 00 01 00 06 01 03 00 00 00 01", "not modbus"},
        {"length one too large", "00 01 00 00 00 07 01 03 00 00 00 01", "not modbus"},
        {"length one too small", "00 01 00 00 00 05 01 03 00 00 00 01", "not modbus"},
        {"two requests in one frame", "00 01 00 00 00 06 01 03 00 00 00 01 00 02 00 00 00 06 01 03 00 00 00 01",
         "not modbus"},
        {"unit id alone", "00 01 00 00 00 01 01", "not modbus"},
        {"function code alone", "00 28 00 00 00 02 01 03", "not modbus"},
        {"unsupported function code alone", "00 29 00 00 00 02 01 09", "not modbus"},
    };
    Run(rows);
}

TEST_F(Engine, UnitIds)
{
    const char* read = "00 01 00 00 00 06 %02X 03 00 02 00 01";
    auto request = [&](int unit) {
        char text[64];
        std::snprintf(text, sizeof text, read, unit);
        return std::string(text);
    };
    // Unit 0 is refused even while other ids are ignored, and also further down when 0 is the
    // configured address. Replies repeat the id from the request, so 255 comes back as FF.
    EXPECT_EQ(Serve(request(0)).Answer, "not authorised");
    EXPECT_EQ(Serve(request(1)).Answer, "00 01 00 00 00 05 01 03 02 00 03");
    EXPECT_EQ(Serve(request(255)).Answer, "00 01 00 00 00 05 FF 03 02 00 03");
    Host.Settings.IgnoreAddress = false;
    Host.Settings.Address = 17;
    EXPECT_EQ(Serve(request(17)).Answer, "00 01 00 00 00 05 11 03 02 00 03");
    EXPECT_EQ(Serve(request(18)).Answer, "not authorised");
    EXPECT_EQ(Serve(request(0)).Answer, "not authorised");
    Host.Settings.Address = 0;
    EXPECT_EQ(Serve(request(0)).Answer, "not authorised");
}

TEST_F(Engine, DeviceIdentification)
{
    Host.Settings.Manufacturer = "Завод";
    Host.Settings.DeviceName = "Станция 1";
    const std::string vendor = HexText("Drevon Software House");
    const std::string product = HexText("Kovaltrima");
    // After the MEI type come the request code, the conformity level, two zero bytes, the object
    // count, then id, length and text for each object. Starting from object 1, the length is 8 +
    // (2 + 10) + (2 + 3) = 25, or 19 in hex. Unknown objects give a count of 0 rather than an
    // exception, and the level follows the range: 82 for object 7, 83 for object 200. Code 5 does
    // raise one, which also carries the MEI type and so has length 4. Object 3 has no setting here
    // and reads "unknown".
    std::vector<TRow> rows = {
        {"basic from object 1", "00 01 00 00 00 05 01 2B 0E 01 01",
         "00 01 00 00 00 19 01 2B 0E 01 81 00 00 02 01 0A " + product + " 02 03 " + HexText("4.1")},
        {"basic from object 0", "00 02 00 00 00 05 01 2B 0E 01 00",
         "00 02 00 00 00 30 01 2B 0E 01 81 00 00 03 00 15 " + vendor + " 01 0A " + product + " 02 03 " +
             HexText("4.1")},
        {"regular from settings", "00 03 00 00 00 05 01 2B 0E 02 00",
         "00 03 00 00 00 23 01 2B 0E 02 82 00 00 03 03 07 " + HexText("unknown") + " 04 05 " + HexText("Завод") +
             " 05 09 " + HexText("Станция 1")},
        {"regular from object 5", "00 04 00 00 00 05 01 2B 0E 02 05",
         "00 04 00 00 00 13 01 2B 0E 02 82 00 00 01 05 09 " + HexText("Станция 1")},
        {"one object 0", "00 05 00 00 00 05 01 2B 0E 04 00",
         "00 05 00 00 00 1F 01 2B 0E 04 81 00 00 01 00 15 " + vendor},
        {"one object 4", "00 06 00 00 00 05 01 2B 0E 04 04",
         "00 06 00 00 00 0F 01 2B 0E 04 82 00 00 01 04 05 " + HexText("Завод")},
        {"one unknown object 7", "00 07 00 00 00 05 01 2B 0E 04 07", "00 07 00 00 00 08 01 2B 0E 04 82 00 00 00"},
        {"one unknown object 200", "00 08 00 00 00 05 01 2B 0E 04 C8", "00 08 00 00 00 08 01 2B 0E 04 83 00 00 00"},
        {"extended above 128", "00 09 00 00 00 05 01 2B 0E 03 81", "00 09 00 00 00 08 01 2B 0E 03 83 00 00 00"},
        {"code 5", "00 0A 00 00 00 05 01 2B 0E 05 00", "00 0A 00 00 00 04 01 AB 0E 03", {}, 3},
        {"MEI type 13", "00 0B 00 00 00 05 01 2B 0D 01 00", "nothing"},
    };
    Run(rows);
}

TEST_F(Engine, Object128CarriesKernelStateClockAndTagCount)
{
    // A fixed time makes the text exact, and its single-digit fields show that nothing is padded
    // with zeros.
    LocalClock::SetHooks([] { return DateTime::EncodeDateTime(2024, 3, 5, 7, 8, 9, 10); }, nullptr);
    std::string error;
    ASSERT_TRUE(KernelBlock::Open(&error)) << error;
    // The text joins state, clock and tag count. Kernel bytes 0 and 2 appear as 1 and 3, while 7
    // appears as 0.
    struct TState {
        uint8_t kernel;
        const char* text;
    } states[] = {{0, "1|5-3-2024 7:8:9:10|5"}, {2, "3|5-3-2024 7:8:9:10|5"}, {7, "0|5-3-2024 7:8:9:10|5"}};
    auto expected = [](int code, const std::string& text) {
        // Ten bytes stand between the MBAP length and the text, so a text of 21 characters gives
        // length 31 (1F) and object length 15 in hex.
        char head[96];
        std::snprintf(head, sizeof head, "00 01 00 00 00 %02X 01 2B 0E %02X 83 00 00 01 80 %02X ",
                      unsigned(10 + text.size()), unsigned(code), unsigned(text.size()));
        return head + HexText(text);
    };
    for (const TState& s : states) {
        SCOPED_TRACE(s.text);
        ASSERT_TRUE(KernelBlock::SetState(s.kernel));
        EXPECT_EQ(Serve("00 01 00 00 00 05 01 2B 0E 04 80").Answer, expected(4, s.text));
        EXPECT_EQ(Serve("00 01 00 00 00 05 01 2B 0E 03 00").Answer, expected(3, s.text));
    }
    // The engine holds a mapping apart from the one KernelBlock opened, so both are released
    // before the state is expected to fall back to 0.
    MBusData::UnmapKernelBlock();
    KernelBlock::Close();
    EXPECT_FALSE(MBusData::IsKernelBlockMapped());
    EXPECT_EQ(MBusData::GetKernelState(), 0);
    // The state passed in is printed as it stands: 0 gives "0|", although kernel byte 0 gave "1|"
    // above, so the shift by one happens before this call.
    EXPECT_EQ(MBusData::BuildKernelStatusText(0, 12), "0|5-3-2024 7:8:9:10|12");
}

TEST(EngineFraming, CheckFrameByTheMbapLength)
{
    // The size is 6 + length: 6 + 6 = 12, 6 + 2 = 8. Lengths from 2 to 254 are accepted, and a
    // wrong protocol id is reported as soon as four bytes are in, without waiting for the rest.
    struct TRow {
        const char* name;
        const char* bytes;
        TFrameCheck check;
        size_t size;
    } rows[] = {
        {"nothing yet", "", TFrameCheck::Incomplete, 0},
        {"header cut", "00 01 00 00 00", TFrameCheck::Incomplete, 0},
        {"body cut", "00 01 00 00 00 06 01 03 00", TFrameCheck::Incomplete, 0},
        {"one whole request", "00 01 00 00 00 06 01 03 00 00 00 01", TFrameCheck::Complete, 12},
        {"a request and the next one's start", "00 01 00 00 00 06 01 03 00 00 00 01 00 02 00", TFrameCheck::Complete,
         12},
        {"protocol id 1", "00 01 00 01 00 06 01 03 00 00 00 01", TFrameCheck::Invalid, 0},
        {"protocol id known bad before the length", "00 01 00 01", TFrameCheck::Invalid, 0},
        {"length 1", "00 01 00 00 00 01 01", TFrameCheck::Invalid, 0},
        {"length 255", "00 01 00 00 00 FF 01", TFrameCheck::Invalid, 0},
        {"length 254 waits for its bytes", "00 01 00 00 00 FE 01", TFrameCheck::Incomplete, 0},
        {"length 2", "00 01 00 00 00 02 01 07", TFrameCheck::Complete, 8},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from 99 shows that CheckFrame itself writes 0 when the frame is incomplete or
        // invalid.
        size_t size = 99;
        EXPECT_EQ(MBusData::CheckFrame(HexBytes::FromHex(row.bytes), size), row.check);
        EXPECT_EQ(size, row.size);
    }
}

TEST(EngineFraming, ByteOrderHelpers)
{
    std::string bytes;
    MBusData::AppendWordBE(bytes, 0x1234);
    MBusData::AppendDWordBE(bytes, 0xA1B2C3D4u);
    EXPECT_EQ(Hex(bytes), "12 34 A1 B2 C3 D4");
    size_t pos = 4;
    uint16_t value = 0;
    ASSERT_TRUE(MBusData::ReadWordBE(bytes, pos, value));
    EXPECT_EQ(value, 0xC3D4);
    // The first read moved pos from 4 to 6, the end of the bytes. A read without two bytes left
    // fails and leaves pos where it was.
    EXPECT_FALSE(MBusData::ReadWordBE(bytes, pos, value));
    EXPECT_EQ(pos, 6u);
    EXPECT_TRUE(MBusData::IsSupportedFunctionCode(43));
    EXPECT_FALSE(MBusData::IsSupportedFunctionCode(9));
    EXPECT_FALSE(MBusData::IsSupportedFunctionCode(0));
}
