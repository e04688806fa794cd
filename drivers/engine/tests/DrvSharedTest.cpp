// The driver framework: property list, device settings, link supervision, the tag
// address parser, the error reporters and the tag value index over a real block.
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/DrvProtocol.h"
#include "drivers/engine/DrvValues.h"
#include "drivers/engine/DrvVariableIndex.h"

#include <atomic>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/text/FixedText.h"

using namespace DrvShared;

namespace {

std::string BlockName(const char* what)
{
    // The counter goes up before use, so names start at 1, as in "DrvShared_link_1.dat". Each
    // block gets a name of its own, and no test opens a block left by another in the same process.
    static std::atomic<int> serial{0};
    return std::string("DrvShared_") + what + "_" + std::to_string(++serial) + ".dat";
}

// Installs a reporter and a block for one test and takes them away again.
struct TProcessParts {
    // The reporter and the block are stored as process-wide pointers. Declare this object after
    // both of them, so that it is destroyed first and the pointers are reset while their targets
    // still exist.
    TProcessParts(TDriverErrorClass* reporter, Intercom::TIntercomInterface* block)
    {
        SetErrorReporter(reporter);
        SetServerBlock(block);
    }
    ~TProcessParts()
    {
        SetErrorReporter(nullptr);
        SetServerBlock(nullptr);
        // The constructor does not set the index. A test that installs one with SetVariableIndex
        // still gets it removed here, so that it does not reach the next test.
        SetVariableIndex(nullptr);
    }
};

}  // namespace

TEST(DrvSharedProperties, DefaultsInListOrder)
{
    TDevicePropertyList list;
    list.SetDefaults();
    struct TRow {
        const char* Name;
        const char* Value;
        uint8_t Kind;
    };
    // The order is part of the check, since session attributes are written in the same order.
    // Kinds are given as plain numbers, so renumbering the property kinds fails here.
    const TRow rows[] = {
        {"DeviceName", "New device", 0}, {"DeviceIPAddress", "", 0},
        {"DeviceAddress", "1", 1},       {"IPPort", "502", 1},
        {"TimeOut", "100", 1},           {"RetryCount", "3", 1},
        {"Enabled", "TRUE", 2},          {"RoutingPrefix", "KOVALTRIMA", 0},
        {"ReqwestInterval", "2000", 1},  {"PINGTimeOut", "500", 1},
        {"ICMPOnConnect", "TRUE", 2},    {"VarConnectStateName", "", 5},
        {"CommandStateName", "", 5},     {"RS232Port", "COM1", 4},
        {"RS232BaudRate", "9600", 4},    {"RS232StopBits", "0", 4},
        {"RS232ByteSize", "8", 4},       {"RS232Parity", "0", 4},
    };
    // This must stop the test on a mismatch, because the loop runs to list.Count and would read
    // past the end of rows.
    ASSERT_EQ(list.Count, int32_t(std::size(rows)));
    for (int i = 0; i < list.Count; ++i) {
        SCOPED_TRACE(rows[i].Name);
        EXPECT_EQ(list.Item(i)->Name, rows[i].Name);
        EXPECT_EQ(list.Item(i)->Value, rows[i].Value);
        EXPECT_EQ(list.Item(i)->Kind, rows[i].Kind);
    }
    EXPECT_EQ(list.GetDefaultValue("deviceName"), "");  // exact keys only
}

TEST(DrvSharedProperties, FindReadSetDelete)
{
    TDevicePropertyList list;
    list.SetDefaults();
    // Find trims blanks around the name but compares letter case exactly, as the next check shows.
    EXPECT_NE(list.Find("  IPPort "), nullptr);
    EXPECT_EQ(list.Find("ipport"), nullptr);
    EXPECT_EQ(list.ReadInteger("IPPort", 0), 502);
    // Text that is not a number gives the caller's default, just as a missing key does. The return
    // value alone does not tell the two cases apart.
    EXPECT_EQ(list.ReadInteger("DeviceName", -5), -5);
    EXPECT_EQ(list.ReadInteger("Missing", 7), 7);
    EXPECT_TRUE(list.ReadBool("Enabled", false));
    EXPECT_EQ(list.ReadString("Missing", "def"), "def");

    EXPECT_FALSE(list.SetProperty("  ", "x", 0));
    // An existing name has its value replaced, while a new name is appended, as "Extra" shows by
    // raising the count by one.
    EXPECT_TRUE(list.SetProperty("IPPort", "1502", 1));
    EXPECT_EQ(list.ReadInteger("IPPort", 0), 1502);
    const int32_t before = list.Count;
    EXPECT_TRUE(list.SetProperty("Extra", "v", 0));
    EXPECT_EQ(list.Count, before + 1);
    EXPECT_TRUE(list.DeleteProperty("Extra"));
    // Deleting a name that is no longer there returns false and leaves the count alone.
    EXPECT_FALSE(list.DeleteProperty("Extra"));
    EXPECT_EQ(list.Count, before);

    TDevicePropertyList copy;
    copy.Assign(list);
    EXPECT_EQ(copy.ReadString("IPPort", ""), "1502");
    // The source is changed after Assign; if the two lists shared their items, the copy would now
    // read "1".
    list.SetProperty("IPPort", "1", 1);
    EXPECT_EQ(copy.ReadString("IPPort", ""), "1502");  // a deep copy
}

TEST(DrvSharedProperties, EditInfoChoicesAndStoredValues)
{
    TDevicePropertyList list;
    list.SetDefaults();
    // One list serves all the calls. The counts of 255 ports and then 15 baud rates show that
    // GetEditInfo replaces earlier entries and does not add to them.
    TStringList choices;
    int32_t minimum, maximum;
    uint8_t kind;

    // An unknown name returns false but still fills in the kind and the upper limit.
    EXPECT_FALSE(list.GetEditInfo("Unknown", choices, minimum, maximum, kind));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(maximum, INT32_MAX);

    ASSERT_TRUE(list.GetEditInfo("Enabled", choices, minimum, maximum, kind));
    EXPECT_EQ(kind, 2);
    // For a property with choices the maximum is the last valid index, not the count: 1 for two
    // entries here, and 254 for the 255 ports below.
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(choices.Text(), "FALSE\r\nTRUE\r\n");

    ASSERT_TRUE(list.GetEditInfo("IPPort", choices, minimum, maximum, kind));
    EXPECT_EQ(minimum, 1);
    // For a number typed in by hand, the limits are those of the value itself.
    EXPECT_EQ(maximum, 65535);
    ASSERT_TRUE(list.GetEditInfo("DeviceAddress", choices, minimum, maximum, kind));
    EXPECT_EQ(maximum, 255);

    ASSERT_TRUE(list.GetEditInfo("RS232Port", choices, minimum, maximum, kind));
    EXPECT_EQ(choices.Count(), 255);
    EXPECT_EQ(choices[254], "COM255");
    EXPECT_EQ(maximum, 254);

    ASSERT_TRUE(list.GetEditInfo("RS232BaudRate", choices, minimum, maximum, kind));
    EXPECT_EQ(choices.Count(), 15);
    EXPECT_EQ(list.TextToValue("RS232BaudRate", choices, 12), "115200");
    // Index 15 is one past the last of the 15 choices. TextToValue answers it with an empty
    // string.
    EXPECT_EQ(list.TextToValue("RS232BaudRate", choices, 15), "");

    struct TRow {
        const char* Key;
        int32_t Index;
        const char* Stored;
    };
    // The stored text is not always the index: for RS232ByteSize, index 0 is stored as "8" and
    // index 1 as "4". Storing the index itself would give a wrong byte size.
    for (const TRow row : {TRow{"RS232StopBits", 0, "0"}, TRow{"RS232StopBits", 1, "1"}, TRow{"RS232StopBits", 2, "2"},
                           TRow{"RS232ByteSize", 0, "8"}, TRow{"RS232ByteSize", 1, "4"}, TRow{"RS232Parity", 0, "0"},
                           TRow{"RS232Parity", 4, "4"}}) {
        SCOPED_TRACE(std::string(row.Key) + " " + std::to_string(row.Index));
        ASSERT_TRUE(list.GetEditInfo(row.Key, choices, minimum, maximum, kind));
        const std::string stored = list.TextToValue(row.Key, choices, row.Index);
        EXPECT_EQ(stored, row.Stored);
        // The way back must lead to the same choice, or an editor would show another entry than
        // the one that was picked.
        EXPECT_EQ(list.ValueToText(row.Key, stored), choices[row.Index]);
    }
    // Stored values that match no choice are treated differently by key: an unknown parity is
    // shown as "None", while an unknown stop bit value is shown as it stands.
    EXPECT_EQ(list.ValueToText("RS232Parity", "9"), "None");
    EXPECT_EQ(list.ValueToText("RS232StopBits", "7"), "7");

    std::string text;
    // Unlike Find, the caption lookup ignores letter case as well as the blanks around the name.
    EXPECT_TRUE(list.GetCaption(" reqwestinterval ", text));
    EXPECT_EQ(text, "Частота опроса устройства:");
    EXPECT_FALSE(list.GetCaption("Nope", text));
    EXPECT_EQ(text, "???");
    // Walks the whole default list, so a property added to the key table without a hint text fails
    // here.
    for (int i = 0; i < list.Count; ++i) {
        SCOPED_TRACE(list.Item(i)->Name);
        EXPECT_TRUE(list.GetHint(list.Item(i)->Name, text));
        EXPECT_FALSE(text.empty());
    }
    EXPECT_FALSE(list.GetHint("Nope", text));
    EXPECT_EQ(text, "");
}

TEST(DrvSharedDevice, ApplyPropertiesWithConversionDefaults)
{
    TDevice device;
    EXPECT_EQ(device.DeviceIndex, -1);
    EXPECT_EQ(device.ReReadCount, 1);
    // ApplyProperties carries the property texts over into the typed fields. The list still holds
    // its defaults here, so this covers the plain case before the unreadable ones.
    device.ApplyProperties();
    EXPECT_EQ(device.Name, "New device");
    EXPECT_EQ(device.TimeOut, 100);
    EXPECT_EQ(device.PollInterval, 2000);
    EXPECT_EQ(device.IPPort, 502);
    EXPECT_TRUE(device.Enabled);
    EXPECT_EQ(device.RoutingPrefix, "KOVALTRIMA");
    EXPECT_EQ(device.LogicalPort, "COM1");

    TDevicePropertyList& list = device.Properties();
    // Unreadable text does not bring back the property default. The conversion has its own
    // fallback: TimeOut becomes 1000, not 100, and the poll interval 1000, not 2000.
    list.SetProperty("TimeOut", "soon", 1);
    list.SetProperty("ReqwestInterval", "", 1);
    list.SetProperty("Enabled", "maybe", 2);
    list.SetProperty("DeviceAddress", "x", 1);
    list.DeleteProperty("IPPort");
    // The field is given a value that differs from the default 502, so the check below can tell a
    // field left alone from one that was reset.
    device.IPPort = 777;
    device.ApplyProperties();
    EXPECT_EQ(device.TimeOut, 1000);
    EXPECT_EQ(device.PollInterval, 1000);
    EXPECT_FALSE(device.Enabled);
    EXPECT_EQ(device.DeviceAddress, -1);
    EXPECT_EQ(device.IPPort, 777);  // a missing key keeps the field

    // Keys in another letter case are accepted; Booleans take numbers too.
    list.SetProperty("enabled", "2", 2);
    list.SetProperty("ROUTINGPREFIX", "plc", 0);
    device.ApplyProperties();
    EXPECT_TRUE(device.Enabled);
    EXPECT_EQ(device.RoutingPrefix, "plc");

    TDevice copy;
    device.DeviceIndex = 4;
    // Assign carries over the list position and the typed fields as well as the properties: the
    // copy already knows the prefix "plc" without a call to ApplyProperties.
    copy.Assign(device);
    EXPECT_EQ(copy.DeviceIndex, 4);
    EXPECT_EQ(copy.RoutingPrefix, "plc");
    EXPECT_EQ(copy.Properties().Count, device.Properties().Count);
}

TEST(DrvSharedDevice, LinkSupervisionDeclaresLossOnceAfterRetries)
{
    Intercom::TIntercomInterface block;
    ASSERT_TRUE(block.CreateBlock(BlockName("link"), 0));
    // The tag starts at -1, a value that link supervision does not write in this test, so "not
    // written yet" can be told from 0 and 1.
    ASSERT_TRUE(block.Dynamic.SetDynamicTagValue("PLC.LINK", false, -1));
    TDriverErrorClass reporter;
    TProcessParts parts(&reporter, &block);
    auto linkValue = [&] {
        Intercom::TDynamicEntry entry;
        // Entry 0 is the tag declared above, the first in this new block.
        EXPECT_TRUE(block.Dynamic.Read(0, entry));
        return entry.Value;
    };

    TDevice device;
    device.ApplyProperties();
    device.Name = "PLC";
    // Written in lower case on purpose: the name must still reach the tag PLC.LINK.
    device.LinkStateName = "plc.link";
    // With two retries, failures one and two are tolerated. The third exceeds the limit, writes 1
    // to the tag and reports the loss.
    device.RetryCount = 2;
    // A device that never answered is declared lost at the third failure, once.
    device.UpdateLinkState(false);
    device.UpdateLinkState(false);
    EXPECT_EQ(linkValue(), -1.0f);
    EXPECT_TRUE(reporter.Lines().empty());
    device.UpdateLinkState(false);
    EXPECT_EQ(linkValue(), 1.0f);
    ASSERT_EQ(reporter.Lines().size(), 1u);
    EXPECT_EQ(reporter.Lines()[0], "-1: PLC: Потеря связи с устройством.");
    // A fourth failure adds no second line, so a device that stays silent does not flood the list.
    device.UpdateLinkState(false);
    EXPECT_EQ(reporter.Lines().size(), 1u);
    EXPECT_FALSE(device.LinkFlag);

    device.UpdateLinkState(true);
    // The tag runs opposite to LinkFlag: 0 means the link is up, and 1 means it is lost.
    EXPECT_EQ(linkValue(), 0.0f);
    EXPECT_TRUE(device.LinkFlag);
    // The counter has to return to 0 on success, or failures from different outages would add up
    // to a false loss.
    EXPECT_EQ(device.FailureCount, 0);

    // With no retries the first failure after a success declares the loss.
    device.RetryCount = 0;
    device.UpdateLinkState(false);
    EXPECT_EQ(linkValue(), 1.0f);
    // The success in between makes a new loss reportable, which is why there is a second line now.
    EXPECT_EQ(reporter.Lines().size(), 2u);
}

TEST(DrvSharedDevice, LogDataWritesHexBytes)
{
    TDevice device;
    // The length is passed because the data starts with a zero byte; without it the string would
    // end up empty. Bytes are logged as two upper-case hex digits in brackets.
    device.LogData(0, 0, &device.RequestLog, std::string("\x00\x07\xff", 3), "Write to device: ");
    // A null log is allowed and drops the line. The count of 1 below shows that it did not go into
    // RequestLog instead.
    device.LogData(0, 0, nullptr, "x", "ignored");
    ASSERT_EQ(device.RequestLog.Count(), 1);
    EXPECT_EQ(device.RequestLog[0], "Write to device: (00)(07)(FF)");
    EXPECT_EQ(device.DoExternalRequest("x"), "Внешний запрос не поддерживается драйвером.");
}

TEST(DrvSharedAddress, ParseTagAddress)
{
    struct TRow {
        const char* Text;
        bool Ok;
        const char* Prefix;
        int32_t Device;
        const char* StrAddress;
        int32_t Tag;
    };
    // Pairs are separated by semicolons and only known names are taken. Without an equals sign,
    // the whole rest after the colon is a string address and keeps its letter case, while the
    // prefix is upper-cased. A blank between pairs in place of the semicolon refuses the text, and
    // so does a lone "5" after a pair.
    const TRow rows[] = {
        {"MODBUS-TCP: DEVICE=3; ADDRESS=40001", true, "MODBUS-TCP", 3, "", 40001},
        {"  modbus-tcp:device = 7 ;address= 12 ", true, "MODBUS-TCP", 7, "", 12},
        {"X:", true, "X", -1, "", -1},
        {"x: routing=Abc", true, "X", -1, "Abc", -1},
        {"plc: Motor.Speed", true, "PLC", -1, "Motor.Speed", -1},
        {"X: DEVICE=2 ADDRESS=5", false, "", -1, "", -1},
        {"X: DEVICE=2; PORT=5", false, "", -1, "", -1},
        {"X: DEVICE=2; 5", false, "", -1, "", -1},
        {"X: SLOT=2; ADDRESS=5", false, "", -1, "", -1},
        {"X: DEVICE=two; ADDRESS=five", true, "X", -1, "", -1},
        {"no colon here", false, "", -1, "", -1},
        {"   ", false, "", -1, "", -1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Text);
        // A new object for each row, so no field can keep a value from the row before. A field the
        // text does not set must read -1 or empty.
        TTagAddress address;
        ASSERT_EQ(ParseTagAddress(row.Text, address), row.Ok);
        if (!row.Ok)
            continue;
        EXPECT_EQ(address.Prefix, row.Prefix);
        EXPECT_EQ(address.DeviceAddress, row.Device);
        EXPECT_EQ(address.StrAddress, row.StrAddress);
        // A result of true does not promise usable numbers: "DEVICE=two; ADDRESS=five" is accepted
        // with both left at -1, so callers must check the fields.
        EXPECT_EQ(address.TagAddress, row.Tag);
    }
}

TEST(DrvSharedErrors, CodeTextsAndTheLineList)
{
    TDriverErrorClass reporter;
    // The second argument goes into some texts, in brackets or as a panel number, while others,
    // such as the one for -12, ignore it.
    EXPECT_EQ(reporter.CodeText(-8, -1), "Ошибка обработки команды (Адрес=-1).");
    EXPECT_EQ(reporter.CodeText(-13, 5), "Панель 5 не отвечает");
    EXPECT_EQ(reporter.CodeText(-12, 0), "Ошибка длины блока данных.");
    EXPECT_EQ(reporter.CodeText(-99, 0), "Общая незарегистрированная ошибка драйвера.");
    // Code -1 has no text of its own and gets the same general message as an unknown code. A loss
    // of link uses it with a text passed in by the caller.
    EXPECT_EQ(reporter.CodeText(-1, 0), "Общая незарегистрированная ошибка драйвера.");

    reporter.Report(0, 0, nullptr);
    EXPECT_TRUE(reporter.Lines().empty());  // success without an exception is no error
    const std::runtime_error error("boom");
    // With an exception its own message is recorded, even when the code is 0.
    reporter.Report(0, 0, &error);
    reporter.Report(-9, 17, nullptr);
    ASSERT_EQ(reporter.Lines().size(), 2u);
    EXPECT_EQ(reporter.Lines()[0], "0: boom");
    EXPECT_EQ(reporter.Lines()[1], "-9: Ошибка CRC в ответе устройства 17.");

    // The switch stops both ways in, Report and ReportText, and keeps the lines already collected.
    reporter.Enabled = false;
    reporter.Report(-9, 1, nullptr);
    reporter.ReportText(-1, "off");
    EXPECT_EQ(reporter.Lines().size(), 2u);
    reporter.Enabled = true;

    for (int i = 0; i < 150; ++i)
        reporter.ReportText(-1, "line " + std::to_string(i));
    const auto lines = reporter.Lines();
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines.front(), "-1: line 49");
    EXPECT_EQ(lines.back(), "-1: line 149");
}

TEST(DrvSharedErrors, LogWindowReceivesTheRecord)
{
    TDriverErrorClass reporter;
    TLogRecord received{};
    int calls = 0;
    const Win::HWND window = Win::CreateWindowHandle([&](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) {
        // Both the message and its parameter must match, so other messages that reach the window
        // are not counted as records.
        if (msg == LogWindowMessage && w == LogWindowParam) {
            // The record is copied inside the handler because the test reads it after ReportText
            // has returned, when the sender's memory need not exist.
            std::memcpy(&received, reinterpret_cast<const void*>(l), sizeof(received));
            ++calls;
        }
        return Win::LRESULT(0);
    });
    ASSERT_NE(window, 0u);
    reporter.LogWindow = window;
    reporter.ReportText(-21, std::string(1500, 'z'));
    Win::DestroyWindowHandle(window);
    ASSERT_EQ(calls, 1);
    // A fixed size in bytes: changing the layout of TLogRecord breaks this check, and with it the
    // receivers built for the old layout.
    EXPECT_EQ(received.Size, 1048);
    EXPECT_EQ(received.Code, -21);
    EXPECT_EQ(std::strlen(received.Text), 1024u);  // cut to 1024 characters
    EXPECT_GT(received.Time, 40000.0);
    // The line kept in the list is cut as well: "-21: " takes 5 characters and the text 1024,
    // which makes 1029.
    EXPECT_EQ(reporter.Lines()[0].size(), 5u + 1024u);
}

TEST(DrvSharedErrors, ServerReporterStoresIntoTheBlockAndTellsTheWindow)
{
    Intercom::TIntercomInterface block;
    ASSERT_TRUE(block.CreateBlock(BlockName("reporter"), 0));
    TServerErrorClass reporter;
    std::vector<std::pair<int32_t, std::string>> shown;
    const Win::HWND window = Win::CreateWindowHandle([&](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) {
        // The code travels in the first parameter and a pointer to the text in the second. The
        // text is copied into shown at once.
        if (msg == ServerLogMessage)
            shown.emplace_back(int32_t(intptr_t(w)), reinterpret_cast<const char*>(l));
        return Win::LRESULT(0);
    });
    reporter.ServerWindow = window;

    // The server block is not installed yet, and in that case nothing reaches the window either.
    reporter.Report(-12, 0, nullptr);  // block closed: dropped
    EXPECT_TRUE(shown.empty());
    {
        // Only the block is needed here, since the test calls its reporter directly. The inner
        // scope takes the block away again before the results are read.
        TProcessParts parts(nullptr, &block);
        // The base reporter ignores code 0 without an exception; this one stores it with a success
        // text.
        reporter.Report(0, 0, nullptr);  // code 0 is stored and shown here
        reporter.ReportText(-1, "Ошибка установки соединения с устройством.");
    }
    Win::DestroyWindowHandle(window);
    // This reporter puts nothing in the base class's line list; its records go to the block.
    EXPECT_TRUE(reporter.Lines().empty());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, 0);
    EXPECT_EQ(shown[0].second, "Успешное выполнение операции.");
    EXPECT_EQ(shown[1].first, -1);
    Intercom::TErrorSection errors;
    // The scope above only reset the process-wide pointer. The block itself is still open, so its
    // stored errors can be taken out.
    ASSERT_TRUE(block.Errors.TakeAll(errors));
    ASSERT_EQ(errors.Count, 2);
    EXPECT_EQ(errors.Entries[1].Code, -1);
    EXPECT_EQ(Intercom::TServerErrorList::EntryText(errors.Entries[1]), "Ошибка установки соединения с устройством.");
}

TEST(DrvSharedReceived, AddAndTrim)
{
    TReceiveVariables values;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(values.AddValue("P", 1, float(i), "", i));
    // True means that nothing had to go. Trimming five values to two returns false and drops the
    // oldest, which leaves 3 and 4 in their order.
    EXPECT_TRUE(values.TrimTo(5));
    EXPECT_FALSE(values.TrimTo(2));
    ASSERT_EQ(values.Count, 2);
    EXPECT_EQ(values.Item(0)->Value, 3.0f);
    EXPECT_EQ(values.Item(1)->TagAddress, 4);
}

namespace {

CoreRecords::TVariableInfo Tag(int32_t id, const char* address, float scale = 0, int32_t inversion = 0,
                               float minimum = 0)
{
    // The record starts zero-filled and at most one byte less than the field is copied, so Address
    // is always terminated and a longer text is cut.
    CoreRecords::TVariableInfo info{};
    info.Id = id;
    std::strncpy(info.Address, address, sizeof(info.Address) - 1);
    info.Scale = scale;
    info.Inversion = inversion;
    info.Min = minimum;
    info.Max = 100;
    return info;
}

}  // namespace

TEST(DrvSharedIndex, DecodedValuesLandInTheirTagRecords)
{
    // Tags are appended in this order, so a tag's record number is its id minus one. The calls to
    // valueOf below use record numbers.
    const CoreRecords::TVariableInfo tags[] = {
        Tag(1, "MODBUS-TCP: DEVICE=1; ADDRESS=10"),
        Tag(2, "MODBUS-TCP: DEVICE=1; ADDRESS=11", 10),
        Tag(3, "MODBUS-TCP: DEVICE=1; ADDRESS=12", 0, 1),
        Tag(4, "MODBUS-TCP: DEVICE=1; ADDRESS=13", 10, 1, -5),
        Tag(5, "no address text"),
        Tag(6, "modbus-tcp: DEVICE=1; ADDRESS=10"),  // same key as tag 1 once upper-cased
        Tag(7, "PLC: Motor"),
        Tag(8, "PLC: MOTOR"),  // string addresses keep their letter case
    };
    // Two objects work on one block: module creates and fills it, and server opens it by name.
    // Values are written through server and read back through module, so the test covers the
    // shared data and not a private copy.
    Intercom::TIntercomInterface module;
    Intercom::TIntercomInterface server;
    const std::string name = BlockName("index");
    ASSERT_TRUE(module.CreateBlock(name, int32_t(std::size(tags))));
    for (const auto& tag : tags)
        ASSERT_TRUE(module.Tags.Append(tag));
    ASSERT_TRUE(server.OpenBlock(name));

    TDriverErrorClass reporter;
    TProcessParts parts(&reporter, &server);
    TVariableIndex index;
    // Build reads the tags already in the block, so it has to come after they have been appended.
    ASSERT_TRUE(index.Build(server));
    // FlushValues takes no index as an argument; it finds the one installed here.
    SetVariableIndex(&index);
    EXPECT_EQ(index.Count, 6);  // tags 5 and 6 are not indexed
    // Searching backwards from position 0 can match only at the start, so this is a test of how
    // the key begins.
    EXPECT_EQ(index.Entry(0)->Key.rfind("PREFIX=MODBUS-TCP DEVICE=1 ADDRESS=10 STRADDRESS=", 0), 0u);

    TReceiveVariables values;
    values.AddValue("MODBUS-TCP", 1, 7.0f, "", 10);
    // The lower-case prefix still finds its tag, and the scale of 10 turns 2.5 into 0.25. Tag 1
    // has a scale of 0 and keeps its 7 unchanged.
    values.AddValue("modbus-tcp", 1, 2.5f, "", 11);  // divided by 10
    values.AddValue("MODBUS-TCP", 1, 0.0f, "", 12);  // inverted: 0 -> 1
    // The result of 0 / 10 is 0, which the inversion turns into 1.
    values.AddValue("MODBUS-TCP", 1, 0.0f, "", 13);  // divided, then inverted
    values.AddValue("MODBUS-TCP", 1, 9.0f, "", 99);  // no such tag: ignored
    values.AddValue("PLC", -1, 4.0f, "Motor", -1);
    values.AddValue("PLC", -1, 5.0f, "MOTOR", -1);
    FlushValues(values);
    // The list is emptied in full, including the value for address 99 that found no tag. That
    // value leaves no error line either.
    EXPECT_EQ(values.Count, 0);
    EXPECT_TRUE(reporter.Lines().empty());

    auto valueOf = [&](int32_t record) {
        Intercom::TTagRecord read;
        EXPECT_TRUE(module.Tags.ReadRecord(record, read));
        return read.Value;
    };
    EXPECT_EQ(valueOf(0), 7.0f);
    EXPECT_EQ(valueOf(1), 0.25f);
    EXPECT_EQ(valueOf(2), 1.0f);
    EXPECT_EQ(valueOf(3), 1.0f);
    // Of two tags with one key, the first in the block gets the value.
    EXPECT_EQ(valueOf(5), 0.0f);  // the duplicate was dropped, its record untouched
    EXPECT_EQ(valueOf(6), 4.0f);
    EXPECT_EQ(valueOf(7), 5.0f);

    EXPECT_TRUE(index.SetValue("MODBUS-TCP", 1, 3.0f, "", 12));
    // Inversion works on zero and nonzero, not by arithmetic: 3 becomes 0. A direct SetValue
    // applies it just as a flush does.
    EXPECT_EQ(valueOf(2), 0.0f);  // inverted: 3 -> 0
}

TEST(DrvSharedIndex, FlushWithoutBlockReportsAndDrops)
{
    TDriverErrorClass reporter;
    TProcessParts parts(&reporter, nullptr);
    TReceiveVariables values;
    values.AddValue("X", 1, 1.0f, "", 1);
    FlushValues(values);
    // The values are gone although they could not be stored, so a caller cannot repeat the flush
    // with the same list. The error line is the only trace.
    EXPECT_EQ(values.Count, 0);
    ASSERT_EQ(reporter.Lines().size(), 1u);
    EXPECT_EQ(reporter.Lines()[0], "-20: Ошибка при инициализации данных сервера доступа к устройству.");
}

namespace {

// A protocol that only says which registration made it.
class TNamedProtocol : public DrvProtocol::TSilentProtocol {
public:
    explicit TNamedProtocol(std::string name) : Name(std::move(name)) {}
    std::string Name;
};

// Returns the name of the registration that served the request type, or "none" when Create gives
// back a null pointer.
std::string MadeBy(const DrvProtocol::TProtocolRegistry<TDevice>& registry, const std::string& requestType)
{
    TDevice device;
    const std::unique_ptr<DrvProtocol::TProtocol> protocol = registry.Create(requestType, device);
    // The unchecked cast holds only because the makers registered in this test build nothing but
    // TNamedProtocol.
    return protocol ? static_cast<TNamedProtocol&>(*protocol).Name : "none";
}

}  // namespace

TEST(DrvSharedProtocol, FirstServingRegistrationMakesTheProtocol)
{
    DrvProtocol::TProtocolRegistry<TDevice> registry;
    const auto maker = [](const char* name) {
        // The inner function captures only the pointer to the name, which is enough because the
        // callers pass string literals.
        return [name](TDevice&) { return std::make_unique<TNamedProtocol>(name); };
    };
    registry.Register(
        "A", [](const std::string& type) { return type.starts_with("a"); }, maker("A"));
    // Both conditions accept types that begin with "a", so the order of registration decides: "a1"
    // goes to A, while "b1" passes A by and reaches AB.
    registry.Register(
        "AB", [](const std::string& type) { return type.starts_with("a") || type.starts_with("b"); }, maker("AB"));
    EXPECT_EQ(MadeBy(registry, "a1"), "A");
    EXPECT_EQ(MadeBy(registry, "b1"), "AB");
    EXPECT_EQ(MadeBy(registry, "c1"), "none");
    // A second registration of a name replaces the first in its place.
    registry.Register(
        "A", [](const std::string& type) { return type == "c1"; }, maker("A2"));
    // The replaced A no longer accepts "a1", so the request falls through to AB.
    EXPECT_EQ(MadeBy(registry, "a1"), "AB");
    EXPECT_EQ(MadeBy(registry, "c1"), "A2");
    // A second entry for A, or one moved to the end, would show up in this list.
    EXPECT_EQ(registry.Names(), (std::vector<std::string>{"A", "AB"}));
}

TEST(DrvSharedProtocol, DeviceWithoutProtocolCompletesWithNothingSent)
{
    TDevice device;
    TStringList log;
    // The frame and the answer flag start with the opposite of the expected results, so the checks
    // prove that BuildRequest sets both and does not merely leave them alone.
    std::string frame = "x";
    bool answer = true;
    device.BuildRequest(nullptr, 0, frame, &log, answer);
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(answer);
    TReceiveVariables values;
    EXPECT_EQ(device.DecodeReply(nullptr, 0, &log, values, "reply"), 0);
    TCommandEntry command{};
    // A command passes the check even though no protocol will send it; BuildCommand below then
    // gives an empty frame.
    EXPECT_TRUE(device.CheckCommand(command, &log));
    frame = "x";
    device.BuildCommand(nullptr, 0, frame, &log, answer, 0, command);
    EXPECT_TRUE(frame.empty());
    // Four calls were given this log and none of them wrote to it.
    EXPECT_EQ(log.Count(), 0);
}
