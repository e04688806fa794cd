// The settings file "Pelistor.ini": defaults, the low 8 bits of the address, round trip
// and a file that cannot be read.
#include <gtest/gtest.h>

#include "agent/MBusConf.h"
#include "platform/text/Cp1251.h"
#include "testing/TempDir.h"

using MBusConf::TAgentSettings;

TEST(AgentSettings, MissingFileGivesTheDefaults)
{
    TempDir::TTempDir dir;
    TAgentSettings s;
    s.Port = 1;
    s.DeviceName = "x";
    bool log = false, logFile = false;
    EXPECT_TRUE(MBusConf::LoadAgentSettings(dir.Root + "Pelistor.ini", s, log, logFile));
    EXPECT_EQ(s.StationAddress, 255);
    EXPECT_TRUE(s.IgnoreAddress);
    EXPECT_EQ(s.Port, 502);
    EXPECT_EQ(s.DeviceName, "Kovaltrima");
    EXPECT_EQ(s.Manufacturer, "Drevon Software House");
    EXPECT_FALSE(s.StrictAddressCheck);
    EXPECT_EQ(s.DefaultValue, 0);
    EXPECT_EQ(s.MaxClients, 256);
    EXPECT_EQ(s.IdleTimeoutMs, 60000);
    EXPECT_TRUE(log);
    EXPECT_TRUE(logFile);
}

TEST(AgentSettings, FileValuesAndTheLowEightBitsOfTheAddress)
{
    TempDir::TTempDir dir;
    dir.Write("Pelistor.ini", Cp1251::FromUtf8("[MODBUS TCP Agent]\r\nAddress=300\r\nIgnore Address=0\r\nPort=1502\r\n"
                                               "DeviceName=Станция 1\r\nStrict Address Check=1\r\nDefault Value=7\r\n"
                                               "LOG Enabled=0\r\n"));
    TAgentSettings s;
    bool log = true, logFile = false;
    ASSERT_TRUE(MBusConf::LoadAgentSettings(dir.Root + "Pelistor.ini", s, log, logFile));
    EXPECT_EQ(s.StationAddress, 44);  // 300 & 0xFF
    EXPECT_FALSE(s.IgnoreAddress);
    EXPECT_EQ(s.Port, 1502);
    EXPECT_EQ(s.DeviceName, "Станция 1");
    EXPECT_EQ(s.Manufacturer, "Drevon Software House");  // absent key
    EXPECT_TRUE(s.StrictAddressCheck);
    EXPECT_EQ(s.DefaultValue, 7);
    EXPECT_FALSE(log);
    EXPECT_TRUE(logFile);  // absent key
}

TEST(AgentSettings, SaveWritesEveryKeyAndReadsBack)
{
    TempDir::TTempDir dir;
    const std::string path = dir.Root + "Pelistor.ini";
    dir.Write("Pelistor.ini", "[Other]\r\nKeep=1\r\n");
    TAgentSettings s;
    s.StationAddress = 17;
    s.IgnoreAddress = false;
    s.DeviceName = "Котельная";
    s.Manufacturer = "ООО Тест";
    s.Port = 1502;
    s.StrictAddressCheck = true;
    s.DefaultValue = 254;
    s.FrameGapMs = 250;
    s.MaxClients = 8;
    s.IdleTimeoutMs = 30000;
    ASSERT_TRUE(MBusConf::SaveAgentSettings(path, s, true, false));

    const std::string text = Cp1251::ToUtf8(dir.Read("Pelistor.ini"));
    EXPECT_NE(text.find("[Other]\r\nKeep=1\r\n"), std::string::npos) << text;
    for (const char* line :
         {"Address=17\r\n", "Ignore Address=0\r\n", "Port=1502\r\n", "DeviceName=Котельная\r\n",
          "Manufacturer=ООО Тест\r\n", "Strict Address Check=1\r\n", "Default Value=254\r\n", "Frame Gap=250\r\n",
          "Max Clients=8\r\n", "Idle Timeout=30000\r\n", "LOG Enabled=1\r\n", "LOG File Enabled=0\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    TAgentSettings back;
    bool log = false, logFile = true;
    ASSERT_TRUE(MBusConf::LoadAgentSettings(path, back, log, logFile));
    EXPECT_EQ(back.StationAddress, 17);
    EXPECT_FALSE(back.IgnoreAddress);
    EXPECT_EQ(back.DeviceName, "Котельная");
    EXPECT_EQ(back.Manufacturer, "ООО Тест");
    EXPECT_EQ(back.Port, 1502);
    EXPECT_TRUE(back.StrictAddressCheck);
    EXPECT_EQ(back.DefaultValue, 254);
    EXPECT_EQ(back.FrameGapMs, 250);
    EXPECT_EQ(back.MaxClients, 8);
    EXPECT_EQ(back.IdleTimeoutMs, 30000);
    EXPECT_TRUE(log);
    EXPECT_FALSE(logFile);
}

TEST(AgentSettings, UnreadableFileGivesTheDefaultsAndFalse)
{
    TempDir::TTempDir dir;
    dir.MakeDir("Pelistor.ini");  // a folder where the file should be
    TAgentSettings s;
    s.Port = 9;
    bool log = false, logFile = false;
    EXPECT_FALSE(MBusConf::LoadAgentSettings(dir.Root + "Pelistor.ini", s, log, logFile));
    EXPECT_EQ(s.Port, 502);
    EXPECT_EQ(s.StationAddress, 255);
    EXPECT_FALSE(log);  // the switches are not defaults of the record
    EXPECT_FALSE(MBusConf::SaveAgentSettings(dir.Root + "Pelistor.ini", s, true, true));
}

TEST(AgentSettings, ConnectionLimitsWithinTheirRangesElseTheDefault)
{
    using MBusConf::kDefaultFrameGapMs;
    using MBusConf::kDefaultIdleTimeoutMs;
    using MBusConf::kDefaultMaxClients;
    struct TRow {
        const char* line;
        int32_t gap;
        int32_t clients;
        int32_t idle;
    } rows[] = {
        {"", kDefaultFrameGapMs, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Frame Gap=50\r\n", 50, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Frame Gap=60000\r\n", 60000, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Frame Gap=0\r\n", kDefaultFrameGapMs, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Frame Gap=-5\r\n", kDefaultFrameGapMs, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Frame Gap=60001\r\n", kDefaultFrameGapMs, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Max Clients=1\r\n", kDefaultFrameGapMs, 1, kDefaultIdleTimeoutMs},
        {"Max Clients=10000\r\n", kDefaultFrameGapMs, 10000, kDefaultIdleTimeoutMs},
        {"Max Clients=0\r\n", kDefaultFrameGapMs, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Max Clients=10001\r\n", kDefaultFrameGapMs, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Idle Timeout=1000\r\n", kDefaultFrameGapMs, kDefaultMaxClients, 1000},
        {"Idle Timeout=86400000\r\n", kDefaultFrameGapMs, kDefaultMaxClients, 86400000},
        {"Idle Timeout=999\r\n", kDefaultFrameGapMs, kDefaultMaxClients, kDefaultIdleTimeoutMs},
        {"Idle Timeout=86400001\r\n", kDefaultFrameGapMs, kDefaultMaxClients, kDefaultIdleTimeoutMs},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.line);
        TempDir::TTempDir dir;
        dir.Write("Pelistor.ini", std::string("[MODBUS TCP Agent]\r\n") + row.line);
        TAgentSettings s;
        bool log = true, logFile = true;
        ASSERT_TRUE(MBusConf::LoadAgentSettings(dir.Root + "Pelistor.ini", s, log, logFile));
        EXPECT_EQ(s.FrameGapMs, row.gap);
        EXPECT_EQ(s.MaxClients, row.clients);
        EXPECT_EQ(s.IdleTimeoutMs, row.idle);
    }
}
