// One device's poll and command cycles against an independent Modbus-TCP server
// (libmodbus) and against scripted loopback peers that misbehave in chosen ways.
#include <gtest/gtest.h>

#include <cmath>

#include "drivers/engine/DrvCycles.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/DrvValues.h"
#include "drivers/engine/tests/DrvCyclesFixture.h"
#include "drivers/engine/tests/ModbusTestServer.h"
#include "platform/ipc/Icmp.h"
#include "platform/text/FixedText.h"
#include "platform/time/Clock.h"
#include "testing/HexBytes.h"

using namespace DrvTest;
using DrvShared::TReceiveVariables;

namespace {

using HexBytes::Bytes;

// Value of the first received entry with this tag address; NaN when none.
float ValueOf(const TReceiveVariables& values, int tagAddress)
{
    for (int32_t i = 0; i < values.Count; ++i)
        if (values.Item(i)->TagAddress == tagAddress)
            return values.Item(i)->Value;
    // NaN equals nothing, so a missing tag fails every float comparison instead of passing for a
    // real 0.
    return std::nanf("");
}

DrvShared::TCommandEntry Command(int tagAddress, float value, const std::string& prefix = "MODBUS-TCP", int device = 1)
{
    DrvShared::TCommandEntry c{};
    // The tag ID is kept apart from the tag address: reports name the ID, while the address
    // selects the command.
    c.TagId = 77;
    FixedText::WriteShort(c.Prefix, sizeof c.Prefix, prefix);
    c.DeviceAddress = device;
    c.TagAddress = tagAddress;
    c.Value = value;
    c.OldValue = -5;
    return c;
}

// Answers every read request with zero registers, the reply cut in two with a gap.
void SplitReply(int s, const std::string& request)
{
    if (request.size() < 12)
        return;
    // The register count is sent high byte first, so bytes 0 and 6 give 6. The casts keep bytes
    // above 127 from turning negative.
    const int quantity = uint8_t(request[10]) << 8 | uint8_t(request[11]);
    std::string reply = request.substr(0, 4);
    // Counts unit, function and byte count plus two bytes per register. Six registers give 15, and
    // 21 bytes for the whole reply.
    const int length = 3 + 2 * quantity;
    reply += char(length >> 8);
    reply += char(length & 0xFF);
    reply += request[6];
    reply += request[7];
    reply += char(2 * quantity);
    reply += std::string(size_t(2 * quantity), '\0');
    // Five bytes end in the middle of the length field, so the first part cannot even tell how
    // long the reply will be.
    SendAll(s, reply.substr(0, 5));
    Clock::Sleep(100);
    SendAll(s, reply.substr(5));
}

class DrvCyclesTest : public ::testing::Test {
protected:
    // The driver and its description are loaded once per process, but the device list is new for
    // each test, so link state and failure counts do not carry over.
    void SetUp() override
    {
        Driver();
        FList = Driver().MakeDeviceList();
    }
    std::unique_ptr<DrvShared::TDeviceList> FList;
    TReceiveVariables FValues;
    TCapturingReporter FReporter;
};

}  // namespace

TEST_F(DrvCyclesTest, PollReadsAndDecodesValuesOneConnectionPerCycle)
{
    TModbusTestServer server;
    server.WithMap([](modbus_mapping_t& m) {
        // 0x1234 is 4660 as a word; 0xFFFE in the next register is -2 as a smallint and would read
        // 65534 if the sign were lost.
        m.tab_registers[0] = 0x1234;
        m.tab_registers[1] = 0xFFFE;
        m.tab_registers[2] = 0x5678;  // longword, low word first
        m.tab_registers[3] = 0x1234;
        m.tab_registers[4] = 0x0000;  // single 1.5 = 0x3FC00000, low word first
        m.tab_registers[5] = 0x3FC0;
        // 0x8005 has bits 0, 2 and 15 set, which land in tags 100, 102 and 115.
        m.tab_registers[10] = 0x8005;
    });
    TWiredDevice& device = AddDevice(*FList, {.Port = server.Port()});

    ASSERT_TRUE(device.RequestCycle(*FList, FValues));
    EXPECT_FLOAT_EQ(ValueOf(FValues, 1), 4660.0f);
    EXPECT_FLOAT_EQ(ValueOf(FValues, 2), -2.0f);
    // A float cannot hold 305419896 exactly; the nearest is 305419904. The expected literal rounds
    // the same way, so the comparison still holds.
    EXPECT_FLOAT_EQ(ValueOf(FValues, 3), 305419896.0f);
    EXPECT_FLOAT_EQ(ValueOf(FValues, 4), 1.5f);
    for (int bit = 0; bit < 16; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_FLOAT_EQ(ValueOf(FValues, 100 + bit), (bit == 0 || bit == 2 || bit == 15) ? 1.0f : 0.0f);
    }
    EXPECT_EQ(FValues.Item(0)->Prefix, "MODBUS-TCP");
    EXPECT_EQ(FValues.Item(0)->DeviceAddress, 1);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // After the transaction number come protocol 0, length 6, unit 1 and function 3, then start
    // address and register count. The second request differs in its number, start 10 and count 1.
    EXPECT_EQ(requests[0], Bytes({0, 0, 0, 0, 0, 6, 1, 3, 0, 0, 0, 6}));
    EXPECT_EQ(requests[1], Bytes({0, 1, 0, 0, 0, 6, 1, 3, 0, 10, 0, 1}));
    ASSERT_NE(FList->Connection, nullptr);
    // The list keeps the connection object after the cycle, but the socket behind it is closed.
    EXPECT_FALSE(FList->Connection->Connected());
    EXPECT_TRUE(device.LinkFlag);
    EXPECT_TRUE(device.LastCycleResult);

    const StringList::TStringList& log = device.RequestLog;
    EXPECT_EQ(log[0], "---- START DATA READING.... ----");
    EXPECT_EQ(log[1], "Опрашивается устройство: plc");
    EXPECT_TRUE(LogHas(log, "Write to device: Index=0 (00)(00)(00)(00)(00)(06)(01)(03)(00)(00)(00)(06)"));
    EXPECT_TRUE(LogHas(log, "READING OK --------------"));
    EXPECT_TRUE(LogHas(log, "DICSONNECTING -----------"));
    EXPECT_TRUE(LogHas(log, "Запрос обработан. Время обработки: "));
    EXPECT_EQ(log[log.Count() - 1], "---- END DATA READING.... ----");

    // A second cycle opens a second connection, yet the transaction number goes on to 2: it does
    // not restart with the connection.
    ASSERT_TRUE(device.RequestCycle(*FList, FValues));
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(server.Requests()[2].substr(0, 2), Bytes({0, 2}));
}

TEST_F(DrvCyclesTest, ExceptionReplyFailsTheCycle)
{
    TModbusTestServer server;
    server.FailFunction(3, 2);
    // The failed decode leads to a re-read that waits for bytes that never come, so a short
    // time-out keeps the test quick.
    TWiredDevice& device = AddDevice(*FList, {.Port = server.Port(), .TimeOut = 200});
    EXPECT_FALSE(device.RequestCycle(*FList, FValues));
    // The exception reply does not decode (-11); the re-read finds nothing more (-12).
    EXPECT_TRUE(LogHas(device.RequestLog, "Read from device: Length=9 (00)(00)(00)(00)(00)(03)(01)(83)(02)"));
    // The length is still 9 after the empty re-read: seven header bytes, the function with its
    // high bit set (83) and the exception code.
    EXPECT_TRUE(LogHas(device.RequestLog, "!!!Invalid received data!. Index = 0 Code = -12 Length = 9"));
    EXPECT_TRUE(LogHas(device.RequestLog, "Ошибка доступа к устройству. Время обработки: "));
    EXPECT_EQ(device.FailureCount, 1);
    EXPECT_FALSE(device.LastCycleResult);
    // The first failed request ends the cycle; the request for the bits is not sent.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(FList->Connection->Connected());
}

TEST_F(DrvCyclesTest, LinkIsDeclaredLostOnceAfterRetryCountPlusOneFailures)
{
    TWiredDevice& device = AddDevice(*FList, {.Port = DeadPort(), .RetryCount = 2});
    const std::string lost = "plc: Потеря связи с устройством.";
    for (int cycle = 1; cycle <= 4; ++cycle) {
        SCOPED_TRACE(cycle);
        EXPECT_FALSE(device.RequestCycle(*FList, FValues));
        EXPECT_TRUE(LogHas(device.RequestLog, "Ошибка установки соединения с устройством."));
        // With a RetryCount of 2, failures one and two are tolerated, the third reports the loss,
        // and the fourth must not report it again.
        EXPECT_EQ(FReporter.CountOf(lost), cycle >= 3 ? 1 : 0);
    }
    EXPECT_FALSE(device.LinkFlag);
    EXPECT_TRUE(FReporter.Has("Ошибка установки соединения с устройством."));

    // The device comes back: the link is up again at the first good cycle.
    TModbusTestServer server;
    // The same device is pointed at a live server, so the failures it has collected are still
    // there for the good cycle to clear.
    device.Properties().SetProperty("IPPort", std::to_string(server.Port()), DrvShared::pkInteger);
    device.ApplyProperties();
    EXPECT_TRUE(device.RequestCycle(*FList, FValues));
    EXPECT_TRUE(device.LinkFlag);
    EXPECT_EQ(device.FailureCount, 0);
}

TEST_F(DrvCyclesTest, SilentDeviceIsNotRespondedAndTheConnectionCloses)
{
    // The empty script accepts and reads but never answers, unlike a dead port, where connecting
    // already fails.
    TScriptedPeer peer([](int, const std::string&) {});
    TWiredDevice& device = AddDevice(*FList, {.Port = peer.Port(), .TimeOut = 200});
    EXPECT_FALSE(device.RequestCycle(*FList, FValues));
    EXPECT_TRUE(LogHas(device.RequestLog, "Device not responded."));
    const auto received = peer.Received();
    // One chunk means that the request was neither repeated nor followed by the second one after
    // the time-out.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], Bytes({0, 0, 0, 0, 0, 6, 1, 3, 0, 0, 0, 6}));
    const uint64_t start = Clock::TickCount64();
    // The peer notices the close in its own thread, after a poll of up to 20 ms, so the test waits
    // for it instead of checking at once.
    while (peer.ClientOpen() && Clock::TickCount64() - start < 2000)
        Clock::Sleep(5);
    EXPECT_FALSE(peer.ClientOpen());
    EXPECT_EQ(peer.Connections(), 1);
}

TEST_F(DrvCyclesTest, ReplyInTwoPartsIsReread)
{
    TScriptedPeer peer(SplitReply);
    // The default time-out of 1000 ms is well above the 100 ms gap, so the rest of each reply
    // arrives during the re-read.
    TWiredDevice& device = AddDevice(*FList, {.Port = peer.Port()});
    EXPECT_TRUE(device.RequestCycle(*FList, FValues));
    EXPECT_TRUE(LogHas(device.RequestLog, "Read from device: Length=5 "));
    EXPECT_TRUE(LogHas(device.RequestLog, "----- End of rereading data. -----"));
    // The registers are all zero, but a tag that was not decoded would give NaN here, so this
    // still proves decoding.
    EXPECT_FLOAT_EQ(ValueOf(FValues, 1), 0.0f);
    // Four values from the first request and one entry for each of the 16 bits from the second.
    EXPECT_EQ(FValues.Count, 4 + 16);
}

TEST_F(DrvCyclesTest, DeviceWithoutRequestsSucceedsWithNothingSent)
{
    TModbusTestServer server;
    // No device of this name is in the description, so there are no requests, and a cycle without
    // requests counts as a success.
    TWiredDevice& device = AddDevice(*FList, {.Port = server.Port(), .RequestType = "No such device"});
    EXPECT_TRUE(device.RequestCycle(*FList, FValues));
    EXPECT_TRUE(LogHas(device.RequestLog, "READING OK --------------"));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(FValues.Count, 0);
}

TEST_F(DrvCyclesTest, FailedEchoSkipsTheConnection)
{
    // The fake echo stays until the reset below. Only EXPECT may stand between the two, since a
    // failed ASSERT would return and leave it for later tests.
    Icmp::SetPingFunction([](const std::string&, int, std::string&) { return -1; });
    TModbusTestServer server;
    TWiredDevice& device = AddDevice(*FList, {.Port = server.Port(), .Icmp = true});
    EXPECT_FALSE(device.RequestCycle(*FList, FValues));
    Icmp::ResetPingFunction();
    EXPECT_TRUE(
        LogHas(device.RequestLog, "127.0.0.1: Ошибка контроля связи по протоколу ICMP. Устройство не доступно."));
    EXPECT_TRUE(LogHas(device.RequestLog, "Ошибка установки соединения с устройством."));
    // The server is listening, so zero connections shows that the failed echo stopped the cycle
    // before the connect.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(device.FailureCount, 1);
}

TEST_F(DrvCyclesTest, CommandsLandInCoilAndHoldingRegisters)
{
    TModbusTestServer server;
    TWiredDevice& device = AddDevice(*FList, {.Port = server.Port()});
    struct TRow {
        const char* name;
        int tag;
        float value;
        std::string pdu;
    };
    // The bytes start at the unit number. A coil is switched on with FF 00, 1234 is 0x04D2, and
    // 65538 is 0x00010002, sent low word first as 0, 2 and then 0, 1.
    const TRow rows[] = {
        {"function 5", 200, 1.0f, Bytes({1, 5, 0, 7, 0xFF, 0})},
        {"function 6", 300, 1234.0f, Bytes({1, 6, 0, 10, 0x04, 0xD2})},
        {"function 16", 400, 65538.0f, Bytes({1, 16, 0, 20, 0, 2, 4, 0, 2, 0, 1})},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        uint8_t state = 0;
        EXPECT_TRUE(device.ExecuteCommand(*FList, Command(row.tag, row.value), state, FValues));
        EXPECT_EQ(state, 1);
        // Skips the first six bytes, transaction, protocol and length, because the transaction
        // number changes from command to command.
        EXPECT_EQ(server.Requests().back().substr(6), row.pdu);
        EXPECT_TRUE(LogHas(device.CommandLog, "Команда успешно обработана."));
        EXPECT_FALSE(FList->Connection->Connected());
    }
    // Reads the server's own memory, so the writes are checked independently of the frames
    // compared above.
    server.WithMap([](modbus_mapping_t& m) {
        EXPECT_EQ(m.tab_bits[7], 1);
        EXPECT_EQ(m.tab_registers[10], 1234);
        EXPECT_EQ(m.tab_registers[20], 2);
        EXPECT_EQ(m.tab_registers[21], 1);
    });
    EXPECT_EQ(server.Connections(), 3);
}

TEST_F(DrvCyclesTest, CommandOutcomes)
{
    TModbusTestServer server;
    // Tag 300 is written with function 6, so its command reaches the device and comes back as an
    // exception.
    server.FailFunction(6, 1);
    TWiredDevice& live = AddDevice(*FList, {.Name = "live", .Port = server.Port()});
    TWiredDevice& dead = AddDevice(*FList, {.Name = "dead", .Port = DeadPort()});

    uint8_t state = 0;
    // Rejected by the device: state 2.
    EXPECT_FALSE(live.ExecuteCommand(*FList, Command(300, 5), state, FValues));
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(LogHas(live.CommandLog, "Команда устройством не обработана."));
    // A tag without a command sends nothing and still succeeds.
    const size_t sent = server.Requests().size();
    EXPECT_TRUE(live.ExecuteCommand(*FList, Command(999, 5), state, FValues));
    EXPECT_EQ(server.Requests().size(), sent);
    EXPECT_TRUE(LogHas(live.CommandLog, "ERROR:Command not supported!"));
    // No connection: state 1.
    state = 0;
    EXPECT_FALSE(dead.ExecuteCommand(*FList, Command(200, 1), state, FValues));
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(LogHas(dead.CommandLog, "Ошибка установки соединения с устройством."));
    // A command that cannot connect counts as a failure of the device, just as a failed poll does.
    EXPECT_EQ(dead.FailureCount, 1);
}

TEST_F(DrvCyclesTest, ValueItsTargetCannotHoldIsRefusedUnsent)
{
    // Tag 200: a word written to a coil; 300: a word to one register; 400: a longint to two.
    TModbusTestServer server;
    TWiredDevice& device = AddDevice(*FList, {.Port = server.Port()});
    // The refused rows lie just or far outside the command's type: 65535.6 would round to 65536,
    // and 3e9 exceeds 2147483647. The accepted ones sit on the limits; -2147483648 is 0x80000000,
    // so its low word 0, 0 goes out first.
    const struct {
        const char* Name;
        int Tag;
        float Value;
        std::string Pdu;  // what goes out; empty: refused, nothing sent
    } rows[] = {
        {"word above 65535 (would be 34464)", 300, 100000.0f, ""},
        {"word below 0 (would be 65535)", 300, -1.0f, ""},
        {"word that rounds above 65535", 300, 65535.6f, ""},
        {"highest word", 300, 65535.0f, Bytes({1, 6, 0, 10, 0xFF, 0xFF})},
        {"lowest word", 300, 0.0f, Bytes({1, 6, 0, 10, 0, 0})},
        {"longint above 2^31 - 1", 400, 3e9f, ""},
        {"lowest longint", 400, -2147483648.0f, Bytes({1, 16, 0, 20, 0, 2, 4, 0, 0, 0x80, 0})},
        {"word type of a coil", 200, 70000.0f, ""},
        {"not a number", 300, std::nanf(""), ""},
        {"infinity", 400, INFINITY, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The server's counts grow over the whole table, so each row is measured against what was
        // there before it.
        const size_t sent = server.Requests().size();
        const int connections = server.Connections();
        uint8_t state = 0;
        const bool ok = device.ExecuteCommand(*FList, Command(row.Tag, row.Value), state, FValues);
        if (row.Pdu.empty()) {
            EXPECT_FALSE(ok);
            // The same state as a rejection by the device; the unchanged counts below show that
            // this one was decided before any traffic.
            EXPECT_EQ(state, 2);
            EXPECT_EQ(server.Requests().size(), sent);
            // Not even a connection is opened, so the range is checked before connecting.
            EXPECT_EQ(server.Connections(), connections);
            EXPECT_TRUE(LogHas(device.CommandLog, "ERROR::Value out of range! Tag=ID 77 Value="));
        } else {
            EXPECT_TRUE(ok);
            // An ASSERT, because without a new request the next line would compare the frame of an
            // earlier row.
            ASSERT_EQ(server.Requests().size(), sent + 1);
            EXPECT_EQ(server.Requests().back().substr(6), row.Pdu);
        }
    }
    // The log line and the report name the tag and the value as the host wrote it.
    EXPECT_TRUE(FReporter.Has("Значение команды вне диапазона типа: тег ID 77, значение 100000."));
    // Three refusals follow the last accepted row, so a count of 0 shows that a refused value is
    // not held against the link.
    EXPECT_EQ(device.FailureCount, 0);
}
