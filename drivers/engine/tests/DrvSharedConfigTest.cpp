// The device list in the driver's configuration file: the written form, reading it back,
// and the damaged files that must leave no half-read device list behind.
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvProperties.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/text/Cp1251.h"

using namespace DrvShared;

namespace {

// Each object makes its own directory under the system's temporary path and removes it, with
// everything in it, when it goes out of scope. Files written through File() therefore last only as
// long as the object.
class TTempDir {
public:
    TTempDir()
    {
        static int serial = 0;
        // The process id keeps test processes running side by side apart, and the counter keeps
        // directories made within one process apart.
        FPath = std::filesystem::temp_directory_path() /
                ("drvshared_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(FPath);
    }
    ~TTempDir() { std::filesystem::remove_all(FPath); }
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

// Binary mode brings back the line ends and the code page bytes just as they lie on disk. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a following LoadConfig opens the file. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A driver of its own kind: its devices carry one more property and say so.
class TTestProperties : public TDevicePropertyList {
public:
    std::vector<TPropertyKey> KeyTable() const override
    {
        auto keys = TDevicePropertyList::KeyTable();
        // Added after the base keys, so RequestType is the last property and the last attribute in
        // the written session.
        keys.push_back({"RequestType", pkChoice});
        return keys;
    }
    std::string GetDefaultValue(const std::string& key) const override
    {
        return key == "RequestType" ? "default" : TDevicePropertyList::GetDefaultValue(key);
    }
};

class TTestDevice : public TDevice {
public:
    TDevicePropertyList* CreatePropertyList() override
    {
        auto* list = new TTestProperties;
        // The defaults are filled in here, on the finished object, so that the overridden KeyTable
        // and GetDefaultValue can be reached. A call from a base constructor would see only the
        // base versions.
        list->SetDefaults();
        return list;
    }
    void ApplyProperties() override
    {
        // The base call fills the common fields first; the extra property is then read from the
        // same list. The second argument stands in when the list has no such key.
        TDevice::ApplyProperties();
        RequestType = Properties().ReadString("RequestType", "default");
    }
    std::string RequestType = "defailt";
};

class TTestDriver : public TDriver {
public:
    std::string ShortName() const override { return "MBUSTCP"; }
    // Devices that the driver makes itself, while loading or for a copied list, come from here.
    // The dynamic_cast checks below rely on that.
    TDevice* CreateDevice() override { return new TTestDevice; }
};

// One session element with the default values in key table order. It serves both as expected
// output and as input for the damaged files, so a changed default or key order shows up here. It
// has no line end, so its users add one.
const char* const DefaultSession =
    "      <session DeviceName=\"New device\" DeviceIPAddress=\"\" DeviceAddress=\"1\" IPPort=\"502\" "
    "TimeOut=\"100\" RetryCount=\"3\" Enabled=\"TRUE\" RoutingPrefix=\"KOVALTRIMA\" ReqwestInterval=\"2000\" "
    "PINGTimeOut=\"500\" ICMPOnConnect=\"TRUE\" VarConnectStateName=\"\" CommandStateName=\"\" "
    "RS232Port=\"COM1\" RS232BaudRate=\"9600\" RS232StopBits=\"0\" RS232ByteSize=\"8\" RS232Parity=\"0\" "
    "RequestType=\"default\" />";

}  // namespace

TEST(DrvSharedConfig, WrittenFormOfTheFile)
{
    TTempDir dir;
    TTestDriver driver;
    driver.Devices().AddDefault();
    // AutoRunServer is written as a number, so false becomes "0", while the other two switches in
    // the root element are written as "False".
    driver.Options.AutoRunServer = false;
    ASSERT_TRUE(driver.SaveConfig(dir.File("Veltmark.cfg")));
    const std::string expected =
        "<MBUSTCP ThreadOnPort=\"False\" ErrorMngrDisabled=\"False\" GeneralCommandInterval=\"6000\" "
        "AutoRunServer=\"0\" CheckServerInterval=\"60\" RAPEnabled=\"False\" RAPPort=\"6042\" >\r\n"
        "   <device>\r\n" +
        std::string(DefaultSession) +
        "\r\n"
        "   </device>\r\n"
        "</MBUSTCP>\r\n";
    // The comparison is byte for byte: the CR LF line ends, the indentation and the blank before
    // the closing bracket of the root element all count.
    EXPECT_EQ(ReadBytes(dir.File("Veltmark.cfg")), expected);
}

TEST(DrvSharedConfig, DevicesAndOptionsReadBack)
{
    TTempDir dir;
    TTestDriver driver;
    driver.Options.ThreadOnPort = true;
    driver.Options.GeneralCommandInterval = 1234;
    driver.Options.AutoRunServer = true;
    for (const char* name : {"Насос 1", "Насос 2"}) {
        driver.Devices().AddDefault();
        // AddDefault is followed by a lookup at Count - 1, which picks the device just appended.
        TDevice* device = driver.Devices().Device(driver.Devices().Count - 1);
        device->Properties().SetProperty("DeviceName", name, pkText);
        device->Properties().SetProperty("DeviceIPAddress", "127.0.0.1", pkText);
        device->Properties().SetProperty("RequestType", "Контроллер WAGO", pkChoice);
    }
    ASSERT_TRUE(driver.SaveConfig(dir.File("Veltmark.cfg")));
    // The file is code page 1251.
    EXPECT_NE(ReadBytes(dir.File("Veltmark.cfg")).find(Cp1251::FromUtf8("Насос 2")), std::string::npos);

    TTestDriver reader;
    // A value that is neither the default 6000 nor the saved 1234, so the check below can pass
    // only if loading really wrote the option.
    reader.Options.GeneralCommandInterval = 1;
    ASSERT_TRUE(reader.LoadConfig(dir.File("Veltmark.cfg")));
    EXPECT_TRUE(reader.Options.ThreadOnPort);
    EXPECT_EQ(reader.Options.GeneralCommandInterval, 1234);
    EXPECT_TRUE(reader.Options.AutoRunServer);
    ASSERT_EQ(reader.Devices().Count, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* device = dynamic_cast<TTestDevice*>(reader.Devices().Device(i));
        ASSERT_NE(device, nullptr);  // made by the driver's factory
        EXPECT_EQ(device->DeviceIndex, i);
        EXPECT_EQ(device->IPAddress, "127.0.0.1");
        EXPECT_EQ(device->RequestType, "Контроллер WAGO");
    }
    EXPECT_EQ(reader.Devices().Device(1)->Name, "Насос 2");

    // A copy for a polling thread: fresh devices of the driver's kind with the same settings.
    auto copy = reader.MakeDeviceList();
    // Assign has to build devices of the driver's own kind, not plain TDevice objects, or
    // RequestType would be lost in the copy.
    copy->Assign(reader.Devices());
    ASSERT_EQ(copy->Count, 2);
    EXPECT_NE(copy->Device(0), reader.Devices().Device(0));
    EXPECT_EQ(dynamic_cast<TTestDevice*>(copy->Device(1))->RequestType, "Контроллер WAGO");
    EXPECT_EQ(copy->Device(1)->DeviceIndex, 1);
    // Both devices kept the default prefix and address 1, so the search has two matches and
    // returns the first. Blanks around the prefix and its letter case make no difference.
    EXPECT_EQ(copy->FindDevice(" kovaltrima ", 1), copy->Device(0));
    EXPECT_EQ(copy->FindDevice("KOVALTRIMA", 2), nullptr);
}

TEST(DrvSharedConfig, DamagedFilesAreRefused)
{
    // The options are given in unusual forms on purpose: "-1" must read as true, and "soon" is no
    // number, so the interval falls back to its default.
    const std::string head =
        "<MBUSTCP ThreadOnPort=\"True\" AutoRunServer=\"-1\" GeneralCommandInterval=\"soon\" >\r\n";
    const std::string device = "   <device>\r\n" + std::string(DefaultSession) + "\r\n   </device>\r\n";
    const std::string tail = "</MBUSTCP>\r\n";
    struct TRow {
        const char* Name;
        std::string Text;
        bool Ok;
        // The number of devices left after loading, checked for refused files as well.
        int32_t Devices;
    };
    // A refused file does not always leave the list empty. With a foreign child element the device
    // read before it stays, giving 1, whereas a device element without a session gives 0 even when
    // good devices stand around it.
    const TRow rows[] = {
        {"whole", head + device + device + tail, true, 2},
        {"no devices", head + tail, true, 0},
        {"root in other letter case", "<mbustcp>" + device + "</mbustcp>", false, 0},
        {"second top-level element", head + device + tail + "<MBUSTCP></MBUSTCP>", false, 0},
        {"child that is no device", head + device + "<session />" + tail, false, 1},
        {"self-closed device", head + device + "<device />" + device + tail, false, 0},
        {"device with an empty body", head + device + "<device>  </device>" + tail, false, 0},
        {"no closing root tag", head + device, false, 0},
        {"empty file", "", false, 0},
        {"session short of attributes",
         head + "<device><session DeviceName=\"Only name\" Unknown=\"x\" /></device>" + tail, true, 1},
    };
    TTempDir dir;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        WriteBytes(dir.File("Veltmark.cfg"), row.Text);
        TTestDriver driver;
        // Without this device, the rows that expect 0 would pass even if loading never cleared the
        // list.
        driver.Devices().AddDefault();  // whatever was there goes first
        EXPECT_EQ(driver.LoadConfig(dir.File("Veltmark.cfg")), row.Ok);
        EXPECT_EQ(driver.Devices().Count, row.Devices);
    }

    // The row is picked by its position, so a row inserted ahead of it changes which file is
    // tested here.
    WriteBytes(dir.File("Veltmark.cfg"), rows[9].Text);
    TTestDriver driver;
    ASSERT_TRUE(driver.LoadConfig(dir.File("Veltmark.cfg")));
    EXPECT_TRUE(driver.Options.ThreadOnPort);
    EXPECT_TRUE(driver.Options.AutoRunServer);
    EXPECT_EQ(driver.Options.GeneralCommandInterval, 6000);  // unreadable: default
    const TDevice* only = driver.Devices().Device(0);
    EXPECT_EQ(only->Name, "Only name");
    // TimeOut and the poll interval are missing from this session, so they come from the property
    // defaults, 100 and 2000.
    EXPECT_EQ(only->TimeOut, 100);
    EXPECT_EQ(only->PollInterval, 2000);
    // An attribute outside the key table is skipped on loading, although SetProperty called
    // directly does add unknown names.
    EXPECT_EQ(driver.Devices().Device(0)->Properties().Find("Unknown"), nullptr);

    // The list still holds the device loaded above, so the count of 0 shows that a failed open
    // clears it too.
    EXPECT_FALSE(driver.LoadConfig(dir.File("missing.cfg")));
    EXPECT_EQ(driver.Devices().Count, 0);
}

TEST(DrvSharedConfig, ValueWithAQuoteIsNotWritten)
{
    TTempDir dir;
    TTestDriver driver;
    driver.Devices().AddDefault();
    // A quote ends an attribute value in this file format. The save is refused as a whole instead
    // of the character being escaped.
    driver.Devices().Device(0)->Properties().SetProperty("DeviceName", "Pump \"A\"", pkText);
    EXPECT_FALSE(driver.SaveConfig(dir.File("Veltmark.cfg")));
}

TEST(DrvSharedDriver, NamesAndDeviceInfo)
{
    TDriver driver;
    EXPECT_EQ(driver.ShortName(), "KVTRIM");
    // The file names are checked against BaseName() and not against a fixed text, so only the way
    // they are derived is tested.
    EXPECT_EQ(driver.ConfigFileName(), driver.BaseName() + ".cfg");
    EXPECT_EQ(driver.BlockName(), driver.BaseName() + ".dat");
    EXPECT_EQ(driver.SetupCaption(), "Свойства драйвера...");
    EXPECT_EQ(driver.DisplayName(), "Abstract device driver");
    driver.RoutingPrefixes = "A:B";
    HostRecords::TDlmDeviceInfo info;
    // Filling the record with a nonzero pattern makes a byte that GetDeviceInfo fails to set
    // visible.
    std::memset(&info, 0x55, sizeof(info));
    driver.GetDeviceInfo(info);
    EXPECT_EQ(std::string(info.Description), Cp1251::FromUtf8("Abstract device driver. Версия 1.0"));
    const int32_t expected[6] = {-1, -1, -1, -1, 100, 100};
    // The raw bytes are compared, so the six values must lie next to each other as 32-bit integers
    // in this order.
    EXPECT_EQ(std::memcmp(info.HostValues, expected, sizeof(expected)), 0);
    EXPECT_EQ(std::string(info.Prefixes), "A:B");
    // "A:B" and its terminator take up the first four bytes; index 1024 lies far behind them and
    // would still hold 0x55 if the record were not cleared.
    EXPECT_EQ(info.Prefixes[1024], 0);  // zero-filled first
}
