// The Modbus device classes against an independent field device: a libmodbus server on
// loopback. Frames built by the device go out as they are; what libmodbus received, what it
// answered and what it stored are compared with hand-computed values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/DrvValues.h"
#include "drivers/engine/Modbus_Protocol.h"
#include "drivers/engine/tests/ModbusTestServer.h"
#include "platform/text/FixedText.h"
#include "testing/HexBytes.h"

using namespace Modbus_Protocol;
using DrvShared::TReceiveVariables;
using StringList::TStringList;

namespace {

using HexBytes::Hex;

// The sizes must agree with the items: in "holding" word, smallint, longword, longint, single and
// word take 1+1+2+2+2+1 = 9 registers, the size asked for. Changing an item means changing size,
// the register array in SetUp and the expected values. The "beyond" request names no function and
// goes out as function 3.
const char* const FieldDescription =
    "<EDDV2_Kovaltrima><device name=\"field\"><requestlist>"
    "<reguest name=\"holding\" address=\"0\" size=\"9\" function=\"3\"><datablock>"
    "<item type=\"word\" proc=\"value\" tsaddress=\"1\"/>"
    "<item type=\"smallint\" proc=\"value\" tsaddress=\"2\"/>"
    "<item type=\"longword\" proc=\"value\" tsaddress=\"3\"/>"
    "<item type=\"longint\" proc=\"value\" tsaddress=\"4\"/>"
    "<item type=\"single\" proc=\"value\" tsaddress=\"5\"/>"
    "<item type=\"word\" proc=\"bitstring\" tsaddress=\"100\"/>"
    "</datablock></reguest>"
    "<reguest name=\"input\" address=\"10\" size=\"1\" function=\"4\"><datablock>"
    "<item type=\"word\" proc=\"value\" tsaddress=\"6\" expression=\"%VALUE% / 10\"/>"
    "</datablock></reguest>"
    "<reguest name=\"coils\" address=\"0\" size=\"8\" function=\"1\"><datablock>"
    "<item type=\"byte\" proc=\"bitstring\" tsaddress=\"200\"/>"
    "</datablock></reguest>"
    "</requestlist><commands>"
    "<command type=\"word\" tsaddress=\"300\"><a address=\"5\" function=\"5\"/></command>"
    "<command type=\"word\" tsaddress=\"301\"><a address=\"20\" function=\"6\"/></command>"
    "<command type=\"longint\" tsaddress=\"302\"><a address=\"30\" function=\"16\"/></command>"
    "<command type=\"word\" tsaddress=\"303\"><a address=\"2000\" function=\"6\"/></command>"
    "</commands></device>"
    "<device name=\"beyond\"><requestlist>"
    "<reguest name=\"r\" address=\"1020\" size=\"10\"><datablock><item type=\"word\"/></datablock></reguest>"
    "</requestlist></device></EDDV2_Kovaltrima>";

// The memset comes first so that fields not set here, such as TagId, hold zero instead of stack
// garbage. DeviceAddress 1 is the unit byte expected in the frames below.
TCommandEntry Command(int32_t tagAddress, float value)
{
    TCommandEntry c;
    std::memset(&c, 0, sizeof c);
    FixedText::WriteShort(c.Prefix, "MODBUS-TCP");
    c.DeviceAddress = 1;
    c.TagAddress = tagAddress;
    c.Value = value;
    return c;
}

// gtest builds a new fixture object for each test, so the server's request list and the device's
// transaction counter start afresh, while Driver() and Description() are shared by the tests and
// have to be loaded and freed around each one.
class ModbusLibmodbus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Driver().LoadSpecificData(false, "/nonexistent-dir/Veltmark.cfg"));
        TStringList lines;
        lines.SetText(FieldDescription);
        // Needs the description that LoadSpecificData has just created; the entries are added to
        // the ones already there.
        ASSERT_TRUE(Description()->LoadFromStrings(lines)) << Description()->LastError;
        Device.Properties().SetProperty("RequestType", "field", DrvShared::pkChoice);
        // SetProperty alone does not change what the device polls; the request type takes effect
        // here.
        Device.ApplyProperties();
        Server.WithMap([](modbus_mapping_t& m) {
            // 32-bit items are stored low word first: 0x1234, 0x5678 reads as 0x56781234, 0xFFFE,
            // 0xFFFF as -2, and 0x0000, 0xC146 as 0xC1460000, the single -12.375. 0xFF38 stands
            // twice to show the same bits as word 65336 and as smallint -200.
            const uint16_t holding[9] = {0xFF38, 0xFF38, 0x1234, 0x5678, 0xFFFE, 0xFFFF, 0x0000, 0xC146, 0x8005};
            std::memcpy(m.tab_registers, holding, sizeof holding);
            m.tab_input_registers[10] = 1234;
            m.tab_bits[1] = 1;
            m.tab_bits[3] = 1;
        });
    }
    void TearDown() override { Driver().FreeSpecificData(); }

    // One request or command frame to the server and its reply back.
    std::string Exchange(const std::string& frame) { return ExchangeFrame(Server.Port(), frame); }

    TModbusTestServer Server;
    TModbus_Device Device;
};

}  // namespace

TEST_F(ModbusLibmodbus, PollOfEveryRequestSendsExactBytesAndDecodesTheAnswers)
{
    TReceiveVariables values;
    std::vector<std::string> sent;
    // The loop has no count of its own: an empty frame is the device's sign that the index is past
    // its last request, here at index 3.
    for (int32_t index = 0;; ++index) {
        std::string frame;
        bool answer = false;
        Device.BuildRequest(nullptr, index, frame, nullptr, answer);
        if (frame.empty())
            break;
        sent.push_back(frame);
        const std::string reply = Exchange(frame);
        // Decoded values are appended to the same list, so after the loop it holds the results of
        // the three replies in request order.
        ASSERT_EQ(Device.DecodeReply(nullptr, index, nullptr, values, reply), 0) << index << ": " << Hex(reply);
    }
    ASSERT_EQ(sent.size(), 3u);
    const std::vector<std::string> requests = Server.Requests();
    // Compares what libmodbus received with what was built; being an ASSERT together with the size
    // check, it also guards the indexing below.
    ASSERT_EQ(requests, sent);
    // Transaction 0, protocol 0, length 6, unit 1, function 3, start 0, count 9. The later frames
    // differ in the counter, the function, the start (10 is 00 0A) and the count.
    EXPECT_EQ(Hex(requests[0]), "00 00 00 00 00 06 01 03 00 00 00 09");
    EXPECT_EQ(Hex(requests[1]), "00 01 00 00 00 06 01 04 00 0A 00 01");
    EXPECT_EQ(Hex(requests[2]), "00 02 00 00 00 06 01 01 00 00 00 08");

    std::vector<std::pair<int32_t, float>> got;
    for (int32_t i = 0; i < values.Count; ++i)
        got.emplace_back(values.Item(i)->TagAddress, values.Item(i)->Value);
    // A float keeps 24 significant bits, so 0x56781234 (1450709556) becomes 1450709504; the
    // expected side goes through the same conversion and an exact comparison holds.
    std::vector<std::pair<int32_t, float>> expected = {
        {1, 65336.0f}, {2, -200.0f}, {3, float(0x56781234u)}, {4, -2.0f}, {5, -12.375f}};
    for (int bit = 0; bit < 16; ++bit)  // 0x8005
        expected.emplace_back(100 + bit, (bit == 0 || bit == 2 || bit == 15) ? 1.0f : 0.0f);
    expected.emplace_back(6, 123.0f);  // 1234 / 10 as a word
    for (int bit = 0; bit < 8; ++bit)  // coils 1 and 3
        expected.emplace_back(200 + bit, (bit == 1 || bit == 3) ? 1.0f : 0.0f);
    EXPECT_EQ(got, expected);
}

TEST_F(ModbusLibmodbus, ExceptionAnswersAreFailures)
{
    // Registers past the device's map: libmodbus answers exception 2 to function 3.
    TModbus_Device beyond;
    beyond.Properties().SetProperty("RequestType", "beyond", DrvShared::pkChoice);
    beyond.ApplyProperties();
    std::string frame;
    bool answer;
    beyond.BuildRequest(nullptr, 0, frame, nullptr, answer);
    TReceiveVariables values;
    std::string reply = Exchange(frame);
    // The reply carries the request's function with the high bit set, 0x03 | 0x80 = 0x83, then the
    // exception code; length 3 counts unit, function and code.
    EXPECT_EQ(Hex(reply), "00 00 00 00 00 03 01 83 02");
    EXPECT_EQ(beyond.DecodeReply(nullptr, 0, nullptr, values, reply), -11);

    // A device that refuses input registers.
    Server.FailFunction(4, 4);
    // Index 1 is the "input" request, the one with function 4. It can be built without request 0
    // having been sent.
    Device.BuildRequest(nullptr, 1, frame, nullptr, answer);
    reply = Exchange(frame);
    EXPECT_EQ(Device.DecodeReply(nullptr, 1, nullptr, values, reply), -11);
    // The list was also passed to the decoding for "beyond", so this shows that neither exception
    // left a value behind.
    EXPECT_EQ(values.Count, 0);

    // A write past the map.
    const TCommandEntry command = Command(303, 5);
    // Tag 303 writes register 2000. The device builds the frame without knowing the map's size;
    // the refusal comes from the server.
    Device.BuildCommand(nullptr, 0, frame, nullptr, answer, 0, command);
    reply = Exchange(frame);
    EXPECT_EQ(Device.DecodeCommandReply(nullptr, 0, nullptr, 0, reply, command), -11);
}

TEST_F(ModbusLibmodbus, CommandsLandInCoilsAndHoldingRegisters)
{
    // 65538 is 0x00010002, so register 30 receives 2 and register 31 receives 1.
    const struct {
        const char* Name;
        int32_t Tag;
        float Value;
    } rows[] = {
        {"coil on", 300, 1.0f},
        {"single register", 301, 1234.0f},
        {"two registers, low word first", 302, 65538.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TCommandEntry command = Command(row.Tag, row.Value);
        std::string frame;
        bool answer = false;
        Device.BuildCommand(nullptr, 0, frame, nullptr, answer, 0, command);
        ASSERT_FALSE(frame.empty());
        const std::string reply = Exchange(frame);
        EXPECT_EQ(Device.DecodeCommandReply(nullptr, 0, nullptr, 0, reply, command), 0) << Hex(reply);
        // Each command has one action, so action 1 yields an empty frame, which means the command
        // is complete. It uses up no transaction identifier, as the consecutive counters checked
        // at the end show.
        Device.BuildCommand(nullptr, 1, frame, nullptr, answer, 0, command);
        EXPECT_TRUE(frame.empty());
    }
    Server.WithMap([](modbus_mapping_t& m) {
        EXPECT_EQ(m.tab_bits[5], 1);
        EXPECT_EQ(m.tab_registers[20], 1234);
        EXPECT_EQ(m.tab_registers[30], 2);
        EXPECT_EQ(m.tab_registers[31], 1);
    });

    // The coil goes off again with a value of 0.
    const TCommandEntry off = Command(300, 0.0f);
    std::string frame;
    bool answer;
    Device.BuildCommand(nullptr, 0, frame, nullptr, answer, 0, off);
    EXPECT_EQ(Device.DecodeCommandReply(nullptr, 0, nullptr, 0, Exchange(frame), off), 0);
    Server.WithMap([](modbus_mapping_t& m) { EXPECT_EQ(m.tab_bits[5], 0); });

    const std::vector<std::string> requests = Server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // A coil is switched on with FF 00 and off with 00 00.
    EXPECT_EQ(Hex(requests[0]), "00 00 00 00 00 06 01 05 00 05 FF 00");
    EXPECT_EQ(Hex(requests[1]), "00 01 00 00 00 06 01 06 00 14 04 D2");
    // Length 0x0B is 11: unit, function, two bytes of address, two of count, the byte count 4 and
    // four data bytes.
    EXPECT_EQ(Hex(requests[2]), "00 02 00 00 00 0B 01 10 00 1E 00 02 04 00 02 00 01");
    EXPECT_EQ(Hex(requests[3]), "00 03 00 00 00 06 01 05 00 05 00 00");
}
