/*
 * Checks the Modbus-TCP device classes without a network: requests and commands are built as byte
 * strings, and hand-written replies are fed back to the decoder. A description, either the
 * built-in example or XML added by a test, decides which frames a device sends and how its
 * registers become tag values. Building a frame advances the device's transaction counter, and a
 * reply is accepted only with the identifier of the last frame built, so tests build before they
 * decode. Driver() and Description() are shared state, loaded and freed around each fixture test.
 * The last tests cover properties, driver identity and description files.
 */
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/DrvValues.h"
#include "drivers/engine/Modbus_Protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/HostRecords.h"
#include "platform/format/Locale.h"
#include "platform/text/FixedText.h"
#include "testing/HexBytes.h"
#include "testing/TestPaths.h"

using namespace Modbus_Protocol;
using DrvShared::TReceiveVariables;
using StringList::TStringList;

namespace {

using HexBytes::Bytes;
using HexBytes::Hex;

const std::string Fixtures = TestPaths::Source("/drivers/engine/tests/fixtures");

// Copies the log into a vector so that a whole log can be compared in one EXPECT_EQ and a mismatch
// prints its lines.
std::vector<std::string> Lines(const TStringList& log)
{
    std::vector<std::string> v;
    for (int i = 0; i < log.Count(); ++i)
        v.push_back(log[i]);
    return v;
}

// A device of the given description entry, address and counter, its properties applied.
void Configure(TModbus_Device& device, const std::string& requestType, int address)
{
    // Both properties are set before the single ApplyProperties, which carries them over to the
    // device; a test that sets another property later has to apply again.
    device.Properties().SetProperty("RequestType", requestType, DrvShared::pkChoice);
    device.Properties().SetProperty("DeviceAddress", std::to_string(address), DrvShared::pkInteger);
    device.ApplyProperties();
}

// TagId 42 is there to be recognised in the command log. The memset leaves StrAddress and the
// other unset fields zero.
TCommandEntry Command(int32_t tagAddress, float value, int32_t deviceAddress = 1)
{
    TCommandEntry c;
    std::memset(&c, 0, sizeof c);
    c.TagId = 42;
    FixedText::WriteShort(c.Prefix, "MODBUS-TCP");
    c.DeviceAddress = deviceAddress;
    c.TagAddress = tagAddress;
    c.Value = value;
    return c;
}

// Loads the built-in example (no ".edd" beside the configuration path) and adds, through
// the description, whatever extra device entries a test needs.
class ModbusProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Driver().LoadSpecificData(false, "/nonexistent-dir/Veltmark.cfg"));
        ASSERT_NE(Description(), nullptr);
    }
    // Runs after a failed ASSERT as well, so entries added by one test do not reach the next.
    void TearDown() override { Driver().FreeSpecificData(); }

    // The text joins the entries already loaded, so the built-in example stays available. On
    // failure the parser's LastError is printed.
    void AddDescription(const std::string& text)
    {
        TStringList lines;
        lines.SetText(text);
        ASSERT_TRUE(Description()->LoadFromStrings(lines)) << Description()->LastError;
    }
};

}  // namespace

// A plain TEST without the fixture: these two functions need neither a driver nor a description.
TEST(ModbusFrame, MbapHeadAndReplyHeadCheck)
{
    // The length field is 6 because it counts the bytes that follow it: the unit address and the
    // five bytes of the request.
    EXPECT_EQ(Hex(MbapFrame(0x1234, Bytes({1, 3, 0, 0, 0, 5}))), "12 34 00 00 00 06 01 03 00 00 00 05");
    const std::string good = Bytes({0x12, 0x34, 0, 0, 0, 3, 1, 3, 0});
    EXPECT_TRUE(ReplyHeadValid(good, 0x1234));
    EXPECT_FALSE(ReplyHeadValid(good, 0x1233));
    EXPECT_FALSE(ReplyHeadValid(Bytes({0x12, 0x34, 0, 1, 0, 3, 1, 3, 0}), 0x1234));  // protocol 1
    EXPECT_FALSE(ReplyHeadValid(Bytes({0x12, 0x34, 0, 0, 0, 4, 1, 3, 0}), 0x1234));  // length too big
    EXPECT_FALSE(ReplyHeadValid(Bytes({0x12, 0x34, 0, 0, 0, 2, 1, 3, 0}), 0x1234));  // length too small
    // Here the length field agrees with the data, yet one byte after it is the unit alone, and a
    // reply must also hold a function code.
    EXPECT_FALSE(ReplyHeadValid(Bytes({0x12, 0x34, 0, 0, 0, 1, 1}), 0x1234));        // no function code
    // An identifier of 0 must not make an empty reply pass.
    EXPECT_FALSE(ReplyHeadValid("", 0));
}

TEST_F(ModbusProtocol, PollRequestsOfTheExampleByteForByte)
{
    TModbus_Device device;
    Configure(device, "Контроллер WAGO", 1);
    // Set after Configure and before the first build: the frame carries the current value, 7, and
    // the counter then moves to 8.
    device.TransactionCounter = 7;
    std::string frame;
    bool answer = false;
    device.BuildRequest(nullptr, 0, frame, nullptr, answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(Hex(frame), "00 07 00 00 00 06 01 03 00 00 00 05");
    device.BuildRequest(nullptr, 1, frame, nullptr, answer);
    // Start 02 00 is register 512.
    EXPECT_EQ(Hex(frame), "00 08 00 00 00 06 01 03 02 00 00 01");
    EXPECT_EQ(device.TransactionCounter, 9);
    // The example has two requests. An index past them or below 0 clears both the frame and the
    // answer flag and leaves the counter alone, so ending a poll cycle costs no identifier.
    device.BuildRequest(nullptr, 2, frame, nullptr, answer);
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(answer);
    device.BuildRequest(nullptr, -1, frame, nullptr, answer);
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(device.TransactionCounter, 9);
}

TEST_F(ModbusProtocol, DeviceWithoutDescriptionEntrySendsNothing)
{
    TModbus_Device device;
    device.ApplyProperties();
    EXPECT_EQ(device.RequestType, "default");
    TStringList log;
    // Frame and answer start with the opposite of what is expected, which proves that BuildRequest
    // resets them instead of leaving them untouched.
    std::string frame = "x";
    bool answer = true;
    device.BuildRequest(nullptr, 0, frame, &log, answer);
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(answer);
    EXPECT_EQ(Lines(log), std::vector<std::string>{"Список запросов к устройству не определен!"});
    TReceiveVariables values;
    // The reply is well formed and has identifier 0, so -1 comes from the absent request and not
    // from the head check.
    EXPECT_EQ(device.DecodeReply(nullptr, 0, &log, values, Bytes({0, 0, 0, 0, 0, 3, 1, 3, 0})), -1);
}

// The request type picks the protocol through the registry: the Modbus-TCP protocol serves
// the types the description names; another type gets the same refusal as a device whose
// type names no entry, until the description gains that entry.
TEST_F(ModbusProtocol, RequestTypePicksTheProtocolThroughTheRegistry)
{
    EXPECT_EQ(Protocols().Names(), std::vector<std::string>{ModbusTcpProtocolName});
    TModbus_Device device;
    Configure(device, "Pump", 1);
    // Create returns null for a type the description does not name, yet device.Protocol() below
    // still returns an object to call, one that logs a refusal.
    EXPECT_EQ(Protocols().Create("Pump", device), nullptr);
    EXPECT_NE(dynamic_cast<TModbusTcpProtocol*>(Protocols().Create("Контроллер WAGO", device).get()), nullptr);

    TStringList log;
    std::string frame;
    bool answer = false;
    device.Protocol().BuildRequest(0, frame, &log, answer);
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(answer);
    device.Protocol().BuildCommand(0, frame, &log, answer, 0, Command(200, 1));
    EXPECT_TRUE(frame.empty());
    // A refused command leaves answer true, while a refused poll request leaves it false; the
    // empty frame is the sign common to both.
    EXPECT_TRUE(answer);
    EXPECT_EQ(Lines(log), std::vector<std::string>(2, "Список запросов к устройству не определен!"));

    AddDescription(
        "<EDDV2_Kovaltrima><device name=\"Pump\"><requestlist>"
        "<reguest name=\"r\" address=\"4\" size=\"1\" function=\"3\"><datablock>"
        "<item name=\"v\" type=\"word\" proc=\"value\" tsaddress=\"1\"/>"
        "</datablock></reguest></requestlist></device></EDDV2_Kovaltrima>");
    // The same device finds the new entry without its properties being applied again, so the
    // earlier refusal is not remembered. Identifier 0 in the frame shows that the refused calls
    // did not move the counter, and the log gains no line.
    device.Protocol().BuildRequest(0, frame, &log, answer);
    EXPECT_EQ(Hex(frame), "00 00 00 00 00 06 01 03 00 04 00 01");
    EXPECT_EQ(log.Count(), 2);
}

TEST_F(ModbusProtocol, CounterWrapsAndTheReplyOfTheLastIdentifierIsAccepted)
{
    TModbus_Device device;
    Configure(device, "Контроллер WAGO", 1);
    // The highest 16-bit value: the frame gets FF FF and the counter continues at 0.
    device.TransactionCounter = 65535;
    std::string frame;
    bool answer;
    device.BuildRequest(nullptr, 1, frame, nullptr, answer);
    EXPECT_EQ(Hex(frame.substr(0, 2)), "FF FF");
    EXPECT_EQ(device.TransactionCounter, 0);
    TReceiveVariables values;
    // The counter is already 0 here, so the identifier expected, one before it, has to be worked
    // out modulo 65536; a plain 0 - 1 would be -1 and refuse this reply.
    EXPECT_EQ(device.DecodeReply(nullptr, 1, nullptr, values, Bytes({0xFF, 0xFF, 0, 0, 0, 5, 1, 3, 2, 0, 9})), 0);
    ASSERT_EQ(values.Count, 1);
    EXPECT_EQ(values.Item(0)->TagAddress, 1000);
    EXPECT_EQ(values.Item(0)->Value, 9.0f);
}

TEST_F(ModbusProtocol, PollReplyChecks)
{
    // Reply to the request with identifier 0x0010 of a device at address 1 (request 1 of the
    // example: one word for tag 1000).
    const struct {
        // Result codes for polls: 0 decoded, -1 no such request, -10 another unit, -11 an
        // exception reply, -12 a bad head or too little data. In "no data after the byte count"
        // the head is valid, since length 3 matches, and it is reading the word that fails.
        const char* Name;
        std::string Reply;
        int32_t Index;
        int32_t Expected;
    } rows[] = {
        {"good", Bytes({0, 0x10, 0, 0, 0, 5, 1, 3, 2, 0, 7}), 1, 0},
        {"other function code is decoded", Bytes({0, 0x10, 0, 0, 0, 5, 1, 4, 2, 0, 7}), 1, 0},
        {"exception of the request's function", Bytes({0, 0x10, 0, 0, 0, 3, 1, 0x83, 2}), 1, -11},
        {"older transaction", Bytes({0, 0x0F, 0, 0, 0, 5, 1, 3, 2, 0, 7}), 1, -12},
        {"protocol not 0", Bytes({0, 0x10, 0, 1, 0, 5, 1, 3, 2, 0, 7}), 1, -12},
        {"length field too short", Bytes({0, 0x10, 0, 0, 0, 4, 1, 3, 2, 0, 7}), 1, -12},
        {"cut after the head", Bytes({0, 0x10, 0, 0, 0, 5, 1}), 1, -12},
        {"only the head", Bytes({0, 0x10, 0, 0, 0, 1, 1}), 1, -12},
        {"other unit", Bytes({0, 0x10, 0, 0, 0, 5, 2, 3, 2, 0, 7}), 1, -10},
        {"no data after the byte count", Bytes({0, 0x10, 0, 0, 0, 3, 1, 3, 2}), 1, -12},
        {"index past the requests", Bytes({0, 0x10, 0, 0, 0, 5, 1, 3, 2, 0, 7}), 2, -1},
        {"negative index", Bytes({0, 0x10, 0, 0, 0, 5, 1, 3, 2, 0, 7}), -1, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TModbus_Device device;
        Configure(device, "Контроллер WAGO", 1);
        // The replies in the table carry identifier 0x10, so the counter must be set before the
        // build, which uses 0x10 and moves on to 0x11.
        device.TransactionCounter = 0x10;
        std::string frame;
        bool answer;
        device.BuildRequest(nullptr, 1, frame, nullptr, answer);
        TReceiveVariables values;
        // Request 1 is the one built in each row; the index given here only selects the items used
        // for decoding, which lets a wrong index be tried against a good reply.
        EXPECT_EQ(device.DecodeReply(nullptr, row.Index, nullptr, values, row.Reply), row.Expected);
        // A failed decoding must not leave a partial value in the list.
        EXPECT_EQ(values.Count, row.Expected == 0 ? 1 : 0);
    }
}

TEST_F(ModbusProtocol, ExampleInputImageDecodes)
{
    TModbus_Device device;
    Configure(device, "Контроллер WAGO", 3);
    device.Properties().SetProperty("RoutingPrefix", "PLANT", DrvShared::pkText);
    // RoutingPrefix was set after Configure had applied the properties, so they are applied a
    // second time; the prefix then appears in each decoded value.
    device.ApplyProperties();
    std::string frame;
    bool answer;
    device.BuildRequest(nullptr, 0, frame, nullptr, answer);
    // Five registers: 0x00FE, 0x0109, 0x8005, 0, 0.
    const std::string reply =
        frame.substr(0, 2) + Bytes({0, 0, 0, 13, 3, 3, 10, 0x00, 0xFE, 0x01, 0x09, 0x80, 0x05, 0, 0, 0, 0});
    TReceiveVariables values;
    ASSERT_EQ(device.DecodeReply(nullptr, 0, nullptr, values, reply), 0);
    std::vector<std::pair<int32_t, float>> got;
    for (int32_t i = 0; i < values.Count; ++i) {
        EXPECT_EQ(values.Item(i)->Prefix, "PLANT");
        EXPECT_EQ(values.Item(i)->DeviceAddress, 3);
        got.emplace_back(values.Item(i)->TagAddress, values.Item(i)->Value);
    }
    // The first two registers each give two values, which fit a division by 8: 0x00FE is 254 = 31
    // * 8 + 6 and 0x0109 is 265 = 33 * 8 + 1. Tag 10000 occurs twice and both entries are kept in
    // item order. The third register gives sixteen bits, lowest first, and the two zero registers
    // add nothing.
    std::vector<std::pair<int32_t, float>> expected = {{1000, 31}, {10000, 6}, {1001, 33}, {10000, 1}};
    for (int bit = 0; bit < 16; ++bit)
        expected.emplace_back(bit, (bit == 0 || bit == 2 || bit == 15) ? 1.0f : 0.0f);
    EXPECT_EQ(got, expected);
}

TEST_F(ModbusProtocol, UnknownBlockTypeAnswers31)
{
    AddDescription(
        "<EDDV2_Kovaltrima><device name=\"odd\"><requestlist>"
        "<reguest name=\"r\" address=\"0\" size=\"1\"><datablock type=\"events\"><item type=\"word\"/>"
        "</datablock></reguest></requestlist></device></EDDV2_Kovaltrima>");
    TModbus_Device device;
    Configure(device, "odd", 1);
    std::string frame;
    bool answer;
    device.BuildRequest(nullptr, 0, frame, nullptr, answer);
    TReceiveVariables values;
    // Head, unit and data are all in order, so the result depends on the block type "events"
    // alone.
    EXPECT_EQ(device.DecodeReply(nullptr, 0, nullptr, values, frame.substr(0, 2) + Bytes({0, 0, 0, 5, 1, 3, 2, 0, 1})),
              -31);
}

TEST_F(ModbusProtocol, AlarmCodesAreReportedWhileSeenThenOnceAsZero)
{
    // The block type is written "AlarmCode" here and "ALARMCODE" in the next test; both are
    // recognised, so case does not matter.
    AddDescription(
        "<EDDV2_Kovaltrima><device name=\"alarms\"><requestlist>"
        "<reguest name=\"r\" address=\"0\" size=\"4\"><datablock type=\"AlarmCode\">"
        "<item type=\"word\" proc=\"alarmcode\" tsaddress=\"100\"/>"
        "<item type=\"word\" proc=\"alarmcode\" tsaddress=\"200\" expression=\"%VALUE% / 4\"/>"
        "<item type=\"longint\" proc=\"value\" tsaddress=\"7\"/>"
        "</datablock></reguest></requestlist></device></EDDV2_Kovaltrima>");
    TModbus_Device device;
    Configure(device, "alarms", 1);
    // Takes the data bytes, two for each register with the high byte first. Each call builds a new
    // request, because the reply must carry its identifier, and uses a new value list; what is
    // remembered between calls sits in the device's AlarmTable.
    const auto poll = [&](std::initializer_list<int> registers) {
        std::string frame;
        bool answer;
        device.BuildRequest(nullptr, 0, frame, nullptr, answer);
        std::string data = Bytes(registers);
        // The first four bytes of the request are the identifier and protocol 0. For eight data
        // bytes the length is 3 + 8 = 11.
        std::string reply = frame.substr(0, 4) + Bytes({0, int(3 + data.size()), 1, 3, int(data.size())}) + data;
        TReceiveVariables values;
        EXPECT_EQ(device.DecodeReply(nullptr, 0, nullptr, values, reply), 0);
        std::vector<std::pair<int32_t, float>> got;
        for (int32_t i = 0; i < values.Count; ++i)
            got.emplace_back(values.Item(i)->TagAddress, values.Item(i)->Value);
        return got;
    };
    using V = std::vector<std::pair<int32_t, float>>;
    // Code 3 at 100 gives 103; 10 / 4 = 2.5 rounds to 2, at 200 gives 202. The 32-bit value
    // of an ALARMCODE block takes its first word as the high half: 0x00010002.
    EXPECT_EQ(poll({0, 3, 0, 10, 0, 1, 0, 2}), (V{{7, 65538.0f}, {103, 1}, {202, 1}}));
    // The second register is now 0, so code 202 was not seen in this poll and is reported once as
    // 0, while 103 is still present and reported as 1 again. Tag 7 comes first although its item
    // is the last, since alarms are added after the items have been decoded.
    EXPECT_EQ(poll({0, 3, 0, 0, 0, 0, 0, 0}), (V{{7, 0}, {103, 1}, {202, 0}}));
    EXPECT_EQ(poll({0, 0, 0, 0, 0, 0, 0, 0}), (V{{7, 0}, {103, 0}}));
    // Both codes have had their single 0, so nothing but the ordinary value is left.
    EXPECT_EQ(poll({0, 0, 0, 0, 0, 0, 0, 0}), (V{{7, 0}}));
    // A code leaves the table once its 0 has been reported; otherwise the 0 would be repeated at
    // each poll.
    EXPECT_EQ(device.AlarmTable.Count, 0);
}

TEST_F(ModbusProtocol, AlarmBlockRefusesBitStringsAndStillReportsAfterAFailure)
{
    AddDescription(
        "<EDDV2_Kovaltrima><device name=\"alarms\"><requestlist>"
        "<reguest name=\"r\" address=\"0\" size=\"4\"><datablock type=\"ALARMCODE\">"
        "<item type=\"word\" proc=\"bitstring\" tsaddress=\"0\"/>"
        "<item type=\"word\" proc=\"alarmcode\" tsaddress=\"0\"/>"
        "<item type=\"longword\" proc=\"value\" tsaddress=\"1\"/>"
        "</datablock></reguest></requestlist></device></EDDV2_Kovaltrima>");
    TModbus_Device device;
    Configure(device, "alarms", 1);
    // Stands for a code seen in an earlier poll and absent from this one.
    device.AlarmTable.Mark(55);
    std::string frame;
    bool answer;
    device.BuildRequest(nullptr, 0, frame, nullptr, answer);
    TReceiveVariables values;
    TStringList log;
    // Two words only: the longword read fails after code 9 was marked.
    const std::string reply = frame.substr(0, 4) + Bytes({0, 7, 1, 3, 4, 0xFF, 0xFF, 0, 9});
    EXPECT_EQ(device.DecodeReply(nullptr, 0, &log, values, reply), -12);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"BitString: Proc type not supported in ALARMCODE data block.",
                                                    "DecodeReceivedData: btLongWord Read buffer error."}));
    // Despite the -12 the alarm pass has run: code 9 is reported as present and 55 as gone. A
    // caller must therefore not take a negative result to mean an empty list.
    ASSERT_EQ(values.Count, 2);
    EXPECT_EQ(values.Item(0)->TagAddress, 9);
    EXPECT_EQ(values.Item(0)->Value, 1.0f);
    EXPECT_EQ(values.Item(1)->TagAddress, 55);
    EXPECT_EQ(values.Item(1)->Value, 0.0f);
    // 55 has been dropped after its 0, and 9 stays marked so that a later poll can report its end.
    ASSERT_EQ(device.AlarmTable.Count, 1);
    EXPECT_EQ(device.AlarmTable.Item(0)->Code, 9);
}

TEST_F(ModbusProtocol, CommandFramesByteForByte)
{
    AddDescription(
        "<EDDV2_Kovaltrima><device name=\"cmd\"><commands>"
        "<command name=\"coil\" type=\"word\" tsaddress=\"1\"><a address=\"3\" function=\"5\" sleep=\"25\"/></command>"
        "<command name=\"reg\" type=\"word\" tsaddress=\"2\"><a address=\"4\" function=\"6\"/></command>"
        "<command name=\"regs\" type=\"longint\" tsaddress=\"3\"><a address=\"10\" function=\"16\"/></command>"
        "<command name=\"scaled\" type=\"word\" tsaddress=\"4\"><a address=\"5\" function=\"6\" expression=\"%value% * "
        "10\"/></command>"
        "</commands></device></EDDV2_Kovaltrima>");
    // The coil rows show that the value is tested for being above zero and not rounded first: 0.5
    // switches on, -1 switches off. A single register takes the low 16 bits, so 70000, which is
    // 0x11170, is sent as 11 70. In the formula row 2.5 * 10 = 25 is 00 19, and the lower-case
    // %value% is accepted.
    const struct {
        const char* Name;
        int32_t Tag;
        float Value;
        const char* Frame;
    } rows[] = {
        {"function 5, 0.5", 1, 0.5f, "00 00 00 00 00 06 01 05 00 03 FF 00"},
        {"function 5, 0", 1, 0.0f, "00 00 00 00 00 06 01 05 00 03 00 00"},
        {"function 5, -1", 1, -1.0f, "00 00 00 00 00 06 01 05 00 03 00 00"},
        {"function 6, 1234.5 to even", 2, 1234.5f, "00 00 00 00 00 06 01 06 00 04 04 D2"},
        {"function 6, -1", 2, -1.0f, "00 00 00 00 00 06 01 06 00 04 FF FF"},
        {"function 6, 70000 low 16 bits", 2, 70000.0f, "00 00 00 00 00 06 01 06 00 04 11 70"},
        {"function 16, 65538", 3, 65538.0f, "00 00 00 00 00 0B 01 10 00 0A 00 02 04 00 02 00 01"},
        {"function 16, -2", 3, -2.0f, "00 00 00 00 00 0B 01 10 00 0A 00 02 04 FF FE FF FF"},
        {"formula", 4, 2.5f, "00 00 00 00 00 06 01 06 00 05 00 19"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new device for each row keeps the identifier at 0, as the expected frames require.
        TModbus_Device device;
        Configure(device, "cmd", 1);
        std::string frame;
        bool answer = false;
        device.BuildCommand(nullptr, 0, frame, nullptr, answer, 0, Command(row.Tag, row.Value));
        EXPECT_TRUE(answer);
        EXPECT_EQ(Hex(frame), row.Frame);
        EXPECT_EQ(device.TransactionCounter, 1);
        // Of the four commands only the one for tag 1 has a sleep attribute; the others must give
        // 0.
        EXPECT_EQ(device.SleepAfterCommand, row.Tag == 1 ? 25 : 0);
        device.BuildCommand(nullptr, 1, frame, nullptr, answer, 0, Command(row.Tag, row.Value));
        EXPECT_TRUE(frame.empty());  // one action: the command is complete
        // Asking for the action after the last one also clears the pause, so the 25 of the first
        // command does not linger.
        EXPECT_EQ(device.SleepAfterCommand, 0);
    }
}

TEST_F(ModbusProtocol, CommandLogAndWhatSendsNothing)
{
    // Three ways to send nothing: function 3, which is not accepted for commands, a formula that
    // breaks off after its operator, and a formula whose result is text instead of a number.
    AddDescription(
        "<EDDV2_Kovaltrima><device name=\"cmd\"><commands>"
        "<command name=\"read\" type=\"word\" tsaddress=\"1\"><a address=\"3\" function=\"3\"/></command>"
        "<command name=\"bad\" type=\"word\" tsaddress=\"2\"><a address=\"3\" function=\"6\" expression=\"%VALUE% "
        "+\"/></command>"
        "<command name=\"text\" type=\"word\" tsaddress=\"3\"><a address=\"3\" function=\"6\" "
        "expression=\"'on'\"/></command>"
        "</commands></device></EDDV2_Kovaltrima>");
    TModbus_Device device;
    Configure(device, "cmd", 1);
    std::string frame;
    bool answer;
    TStringList log;
    // Tag 9 has no command in the description. The value 0.25 has a fraction so that the decimal
    // separator shows up in the log.
    TCommandEntry command = Command(9, 0.25f);
    FixedText::WriteShort(command.StrAddress, "X1");
    device.BuildCommand(nullptr, 0, frame, &log, answer, 0, command);
    EXPECT_TRUE(frame.empty());
    // answer stays true although nothing is sent, so a caller has to look at the frame.
    EXPECT_TRUE(answer);
    // The log writes the value with the separator of the current locale, so the expected text
    // depends on where the test runs.
    const std::string value = Locale::DecimalSeparator() == ',' ? "0,25" : "0.25";
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"Tag ID=42", "Domen=MODBUS-TCP", "Device=1", "Tag Address=9",
                                                    "Tag String Address=X1", "Tag Value=" + value,
                                                    "ERROR:Command not supported!"}));

    // After the six head lines of action 0, the reason why nothing is sent.
    log.Clear();
    device.BuildCommand(nullptr, 0, frame, &log, answer, 0, Command(1, 1));
    EXPECT_TRUE(frame.empty());
    ASSERT_EQ(log.Count(), 7);
    EXPECT_EQ(log[6], "ERROR::Unsupported MODBUS function! (3)");

    log.Clear();
    device.BuildCommand(nullptr, 0, frame, &log, answer, 0, Command(2, 1));
    EXPECT_TRUE(frame.empty());
    ASSERT_EQ(log.Count(), 7);
    // Only the start of the line is compared, as the evaluator's own message follows it.
    EXPECT_EQ(log[6].rfind("EXPRESSION ERROR::TEvaluation:: ", 0), 0u) << log[6];

    log.Clear();
    device.BuildCommand(nullptr, 0, frame, &log, answer, 0, Command(3, 1));
    EXPECT_TRUE(frame.empty());
    ASSERT_EQ(log.Count(), 7);
    // The prefix is shorter than for the syntax error above: here only the common part "EXPRESSION
    // ERROR::" is required.
    EXPECT_EQ(log[6].rfind("EXPRESSION ERROR::", 0), 0u) << log[6];
    // None of the failed commands has taken a transaction identifier.
    EXPECT_EQ(device.TransactionCounter, 0);

    TModbus_Device stranger;
    Configure(stranger, "nobody", 1);
    log.Clear();
    stranger.BuildCommand(nullptr, 0, frame, &log, answer, 0, Command(1, 1));
    // Without a description entry the refusal is the only line; the six head lines are not
    // written.
    EXPECT_EQ(Lines(log), std::vector<std::string>{"Список запросов к устройству не определен!"});
}

TEST_F(ModbusProtocol, CommandFormulaArgumentKeepsItsPointUnderACommaLocale)
{
    // The formula passes the value as one of two arguments, so a decimal comma in it would be read
    // as an argument separator: Max(1,25, 0) instead of Max(1.25, 0).
    AddDescription(
        "<EDDV2_Kovaltrima><device name=\"cmd\"><commands>"
        "<command type=\"word\" tsaddress=\"4\"><a address=\"5\" function=\"6\" expression=\"Max(%VALUE%, 0) * "
        "4\"/></command>"
        "</commands></device></EDDV2_Kovaltrima>");
    const Locale::TFormatSettings saved = Locale::Get();
    Locale::TFormatSettings comma = saved;
    comma.DecimalSeparator = ',';
    Locale::Set(comma);
    TModbus_Device device;
    Configure(device, "cmd", 1);
    std::string frame;
    bool answer;
    device.BuildCommand(nullptr, 0, frame, nullptr, answer, 0, Command(4, 1.25f));
    // The format settings are global, so they are put back before anything is checked. The
    // expected word is Max(1.25, 0) * 4 = 5.
    Locale::Set(saved);
    EXPECT_EQ(Hex(frame), "00 00 00 00 00 06 01 06 00 05 00 05");
}

TEST_F(ModbusProtocol, CommandReplyChecks)
{
    AddDescription(
        "<EDDV2_Kovaltrima><device name=\"cmd\"><commands>"
        "<command type=\"word\" tsaddress=\"1\"><a address=\"3\" function=\"6\" sleep=\"1\"/>"
        "<a address=\"4\" function=\"6\"/><a address=\"5\" function=\"6\"/></command>"
        "</commands></device></EDDV2_Kovaltrima>");
    // Command replies use fewer codes than poll replies: a wrong length or a cut head gives -1
    // here, where a poll gives -12. The exception (-11) and the foreign unit (-10) are the same in
    // both.
    const struct {
        const char* Name;
        int32_t Index;
        std::string Reply;  // after the transaction identifier of the frame sent
        int32_t Expected;
    } rows[] = {
        {"echo", 0, Bytes({0, 0, 0, 6, 1, 6, 0, 3, 0, 7}), 0},
        {"second action", 1, Bytes({0, 0, 0, 6, 1, 6, 0, 4, 0, 7}), 0},
        {"third action is never accepted", 2, Bytes({0, 0, 0, 6, 1, 6, 0, 5, 0, 7}), -1},
        {"exception", 0, Bytes({0, 0, 0, 3, 1, 0x86, 2}), -11},
        {"other unit", 0, Bytes({0, 0, 0, 6, 9, 6, 0, 3, 0, 7}), -10},
        {"length wrong", 0, Bytes({0, 0, 0, 7, 1, 6, 0, 3, 0, 7}), -1},
        {"too short", 0, Bytes({0, 0}), -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TModbus_Device device;
        Configure(device, "cmd", 1);
        // Gives the first frame the identifier bytes 02 03, which the last check of the loop
        // reuses as an outdated identifier.
        device.TransactionCounter = 0x0203;
        std::string frame;
        bool answer;
        device.BuildCommand(nullptr, row.Index, frame, nullptr, answer, 0, Command(1, 7));
        ASSERT_FALSE(frame.empty());
        const TCommandEntry command = Command(1, 7);
        // The identifier is taken from the frame just built, so each row differs only in what
        // follows it.
        EXPECT_EQ(device.DecodeCommandReply(nullptr, row.Index, nullptr, 0, frame.substr(0, 2) + row.Reply, command),
                  row.Expected);
        // No pause is left after decoding, whether the reply was accepted or refused, even for
        // action 0, whose sleep attribute is 1.
        EXPECT_EQ(device.SleepAfterCommand, 0);
        // The identifier of an earlier frame is refused.
        device.BuildCommand(nullptr, row.Index, frame, nullptr, answer, 0, command);
        // The second build has moved on to 02 04. The result is -1 even for the exception and
        // foreign unit rows, so the identifier is checked before the unit and the function code.
        EXPECT_EQ(device.DecodeCommandReply(nullptr, row.Index, nullptr, 0, Bytes({2, 3}) + row.Reply, command), -1);
    }
}

TEST_F(ModbusProtocol, PropertyListOfTheModbusDevice)
{
    TModbus_Device device;
    DrvShared::TDevicePropertyList& p = device.Properties();
    std::vector<std::string> keys;
    // The order of the keys is part of the check: the property the Modbus device adds,
    // RequestType, stands last.
    for (int32_t i = 0; i < p.Count; ++i)
        keys.push_back(p.Item(i)->Name);
    EXPECT_EQ(keys, (std::vector<std::string>{"DeviceName", "DeviceIPAddress", "DeviceAddress", "IPPort", "TimeOut",
                                              "RetryCount", "Enabled", "RoutingPrefix", "ReqwestInterval",
                                              "PINGTimeOut", "ICMPOnConnect", "VarConnectStateName", "CommandStateName",
                                              "RS232Port", "RequestType"}));
    EXPECT_EQ(p.ReadString("RoutingPrefix", ""), "MODBUS-TCP");
    EXPECT_EQ(p.ReadString("DeviceName", ""), "Modbus TCP device");
    EXPECT_EQ(p.ReadString("RequestType", ""), "default");
    EXPECT_EQ(p.Find("RequestType")->Kind, DrvShared::pkChoice);
    EXPECT_EQ(device.RequestType, "defailt");  // until the properties are applied

    std::string text;
    // The lookup ignores case and surrounding spaces.
    EXPECT_TRUE(p.GetCaption(" requesttype ", text));
    EXPECT_EQ(text, "Обслуживаемое устройство:");
    EXPECT_TRUE(p.GetHint("RequestType", text));
    EXPECT_EQ(text.rfind("Драйвер способен поддержать", 0), 0u);

    // The entries are added as Б, then A, and the choices below come back sorted, together with
    // the built-in example.
    AddDescription("<EDDV2_Kovaltrima><device name=\"Б\"/><device name=\"A\"/></EDDV2_Kovaltrima>");
    TStringList choices;
    // The starting values lie outside the expected range, so the checks fail if GetEditInfo does
    // not write them. The maximum is the last index, 2 for three choices.
    int32_t minimum = -5, maximum = -5;
    uint8_t kind = 0;
    ASSERT_TRUE(p.GetEditInfo("RequestType", choices, minimum, maximum, kind));
    EXPECT_EQ(kind, DrvShared::pkChoice);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 2);
    ASSERT_EQ(choices.Count(), 3);
    EXPECT_EQ(choices[0], "A");
    EXPECT_EQ(choices[1], "Б");
    EXPECT_EQ(choices[2], "Контроллер WAGO");
    EXPECT_EQ(p.TextToValue("RequestType", choices, 2), "Контроллер WAGO");
}

TEST_F(ModbusProtocol, DriverNamesAndIdentity)
{
    TModbustcp_Driver& driver = Driver();
    EXPECT_EQ(driver.ConfigFileName(), "Veltmark.cfg");
    EXPECT_EQ(driver.BlockName(), "Veltmark.dat");
    EXPECT_EQ(driver.ShortName(), "MBUSTCP");
    EXPECT_EQ(driver.SetupCaption(), "Свойства драйвера MODBUS TCP...");
    EXPECT_EQ(driver.DisplayName(), "Драйвер протоколоа MODBUS TCP");
    // rfind with position 0 can match only at the start of the text, so what follows the version
    // line is left open.
    EXPECT_EQ(
        driver.AboutText().rfind("\r\nДрайвер обмена данными с периферийными устройствами по протоколу  MODBUS TCP "
                                 "(Master).\r\n\r\nВерсия 4.0\r\n\r\n",
                                 0),
        0u);
    EXPECT_FALSE(driver.SupportsRemoteAccess());
    EXPECT_FALSE(driver.SingleDevice());
    // The driver hands over ownership of the created device and list, hence the unique_ptr; the
    // casts check that the Modbus classes are created and not the general ones.
    std::unique_ptr<DrvShared::TDevice> device(driver.CreateDevice());
    EXPECT_NE(dynamic_cast<TModbus_Device*>(device.get()), nullptr);
    std::unique_ptr<DrvShared::TDeviceList> list(driver.CreateDeviceList());
    EXPECT_NE(dynamic_cast<TMyDeviceList*>(list.get()), nullptr);

    HostRecords::TDlmDeviceInfo info;
    driver.GetDeviceInfo(info);
    EXPECT_EQ(FixedText::ReadZ(info.Description), "Драйвер протокола MODBUS TCP. Версия 4.0");
    const uint8_t guid[16] = {0x63, 0x00, 0x81, 0x43, 0x5F, 0x0E, 0x46, 0x4B,
                              0xA1, 0xBE, 0xE5, 0xA5, 0x98, 0xDA, 0x61, 0xFE};
    // Compared as raw bytes, which fixes the order in which the identifier is stored in the
    // record.
    EXPECT_EQ(std::memcmp(info.Guid, guid, 16), 0);
    EXPECT_EQ(int32_t(info.HostValues[0]), -1);
    EXPECT_EQ(int32_t(info.HostValues[4]), 100);
}

TEST_F(ModbusProtocol, DescriptionFileBesideTheConfiguration)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "drv_protocol_edd";
    std::filesystem::create_directories(dir);
    // Only the path is needed: the configuration itself is never written here, and the description
    // is looked for under the same name with the extension .edd.
    const std::string cfg = (dir / "Veltmark.cfg").string();

    TStringList extra;
    extra.SetText("<EDDV2_Kovaltrima><device name=\"own\"/></EDDV2_Kovaltrima>");
    ASSERT_TRUE(extra.SaveToFile((dir / "Veltmark.edd").string()));
    // SetUp has already loaded the driver data; loading again without freeing first replaces the
    // description.
    ASSERT_TRUE(Driver().LoadSpecificData(false, cfg));
    ASSERT_EQ(Description()->Count, 1);  // the file replaces the built-in example
    EXPECT_NE(Description()->FindDevice("own"), nullptr);

    std::filesystem::copy_file(Fixtures + "/SizeZero.edd", dir / "Veltmark.edd",
                               std::filesystem::copy_options::overwrite_existing);
    // A damaged file makes loading fail, but a description object must still exist afterwards,
    // empty, so that later lookups do not meet a null pointer.
    EXPECT_FALSE(Driver().LoadSpecificData(false, cfg));
    ASSERT_NE(Description(), nullptr);
    EXPECT_EQ(Description()->Count, 0);  // neither the example nor half of the damaged file

    // TearDown calls FreeSpecificData once more after this, so a repeated call has to be harmless.
    EXPECT_TRUE(Driver().FreeSpecificData());
    EXPECT_EQ(Description(), nullptr);
    std::filesystem::remove_all(dir);
}
