// The configuration file as the module writes it and the device server reads it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "drivers/master/VeltDriver.h"
#include "drivers/master/tests/VeltFixture.h"
#include "platform/text/Cp1251.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(VeltDriver, ValueWithAQuoteSurvivesSavingAndTheServersReading)
{
    VeltFixture::TProjectDir dir;
    const std::string path = dir.DriverFolder() + "Veltmark.cfg";

    VeltDriver::TVeltmarkDriver module;
    module.Devices().AddDefault();
    module.Devices().AddDefault();
    module.Devices().Device(0)->Properties().SetProperty("DeviceName", "Насос \"Север\"", DrvShared::pkText);
    module.Devices().Device(1)->Properties().SetProperty("DeviceName", "It's plain", DrvShared::pkText);
    module.Options.AutoRunServer = false;
    ASSERT_TRUE(module.SaveConfig(path));

    const std::string text = ReadAll(path);
    EXPECT_NE(text.find(Cp1251::FromUtf8("DeviceName='Насос \"Север\"' ")), std::string::npos) << text;
    EXPECT_NE(text.find("DeviceName=\"It's plain\" "), std::string::npos) << text;

    // The device server reads the file with the engine's own driver.
    Modbus_Protocol::TModbustcp_Driver server;
    ASSERT_TRUE(server.LoadConfig(path));
    ASSERT_EQ(server.Devices().Count, 2);
    EXPECT_EQ(server.Devices().Device(0)->Properties().ReadString("DeviceName", ""), "Насос \"Север\"");
    EXPECT_EQ(server.Devices().Device(1)->Properties().ReadString("DeviceName", ""), "It's plain");
    EXPECT_FALSE(server.Options.AutoRunServer);

    VeltDriver::TVeltmarkDriver again;
    ASSERT_TRUE(again.LoadConfig(path));
    EXPECT_EQ(again.Devices().Device(0)->Name, "Насос \"Север\"");
}

TEST(VeltDriver, ValueWithBothKindsOfQuoteIsRefused)
{
    VeltFixture::TProjectDir dir;
    const std::string path = dir.DriverFolder() + "Veltmark.cfg";
    VeltDriver::TVeltmarkDriver module;
    module.Devices().AddDefault();
    module.Devices().Device(0)->Properties().SetProperty("DeviceName", "a\"b'c", DrvShared::pkText);
    EXPECT_FALSE(module.SaveConfig(path));
}

TEST(VeltDriver, QuoteAttributeTable)
{
    struct Row {
        const char* value;
        bool ok;
        const char* written;
    };
    const Row rows[] = {
        {"plain", true, "K=\"plain\""}, {"", true, "K=\"\""}, {"say \"hi\"", true, "K='say \"hi\"'"},
        {"it's", true, "K=\"it's\""},   {"\"'", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        std::string out;
        EXPECT_EQ(VeltDriver::QuoteAttribute("K", row.value, out), row.ok);
        if (row.ok) {
            EXPECT_EQ(out, row.written);
        }
    }
}

}  // namespace
