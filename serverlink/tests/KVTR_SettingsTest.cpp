#include "serverlink/KVTR_Settings.h"

#include <gtest/gtest.h>

#include "platform/text/Cp1251.h"
#include "testing/TempDir.h"

using KVTR_Settings::TLinkSettings;
using KVTR_Settings::TModuleSwitches;

namespace {

// Everything off its default, a Cyrillic tag name included.
TLinkSettings Changed()
{
    TLinkSettings s;
    s.DeviceAddress = 17;
    s.IpAddress = "10.1.2.3";
    s.IpPort = 5020;
    s.TimeOut = 750;
    s.MaxTryCounter = 9;
    s.IcmpEnabled = true;
    s.Synchronization = true;
    s.Interval = 1500;
    s.LinkStateVarName = "Связь_КП1";
    s.CtrlStateVarName = "Ctrl.State";
    return s;
}

TEST(KVTR_Settings, MissingFileGivesTheFileDefaults)
{
    TempDir::TTempDir dir;
    TLinkSettings s = Changed();
    TModuleSwitches w{false, false, true};
    EXPECT_TRUE(KVTR_Settings::LoadFromIni(dir.Root + "Brisvane.ini", s, w));
    EXPECT_EQ(s.DeviceAddress, 1);
    EXPECT_EQ(s.IpAddress, "127.0.0.1");
    EXPECT_EQ(s.IpPort, 502);
    EXPECT_EQ(s.TimeOut, 200);
    EXPECT_EQ(s.MaxTryCounter, 3);
    EXPECT_FALSE(s.IcmpEnabled);
    EXPECT_FALSE(s.Synchronization);
    EXPECT_EQ(s.Interval, 2000);
    EXPECT_EQ(s.LinkStateVarName, "");
    EXPECT_EQ(s.CtrlStateVarName, "");
    EXPECT_TRUE(w.CommonLogEnabled);
    EXPECT_TRUE(w.LogFileEnabled);
    EXPECT_FALSE(w.DemoMode);
}

TEST(KVTR_Settings, ConstructionValuesAreTheServerObjectsOwn)
{
    const TLinkSettings s;
    EXPECT_EQ(s.TimeOut, 500);
    EXPECT_EQ(s.Interval, 3000);
    EXPECT_EQ(s.DeviceAddress, 1);
    EXPECT_EQ(s.IpPort, 502);
}

TEST(KVTR_Settings, RoundTrip)
{
    TempDir::TTempDir dir;
    const std::string path = dir.Root + "Brisvane.ini";
    const TLinkSettings saved = Changed();
    const TModuleSwitches savedSwitches{false, true, true};
    ASSERT_TRUE(KVTR_Settings::SaveToIni(path, saved, savedSwitches));

    TLinkSettings loaded;
    TModuleSwitches loadedSwitches;
    ASSERT_TRUE(KVTR_Settings::LoadFromIni(path, loaded, loadedSwitches));
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(loadedSwitches, savedSwitches);
}

TEST(KVTR_Settings, FileTextHasEveryKeyInCodePage1251)
{
    TempDir::TTempDir dir;
    ASSERT_TRUE(KVTR_Settings::SaveToIni(dir.Root + "Brisvane.ini", Changed(), TModuleSwitches{true, false, false}));
    const std::string expected =
        "[Server Kovaltrima]\r\n"
        "Device Address=17\r\n"
        "IP Address=10.1.2.3\r\n"
        "IP Port=5020\r\n"
        "TimeOut=750\r\n"
        "Max Try Counter=9\r\n"
        "ICMP Enabled=1\r\n"
        "Sinhronization=1\r\n"
        "Interval=1500\r\n"
        "Link State Var Name=\xD1\xE2\xFF\xE7\xFC_\xCA\xCF\x31\r\n"
        "Ctrl State Var Name=Ctrl.State\r\n"
        "Common Log Enabled=1\r\n"
        "Log File Enabled=0\r\n"
        "Demo Mode=0\r\n"
        "\r\n";
    EXPECT_EQ(dir.Read("Brisvane.ini"), expected);
}

TEST(KVTR_Settings, MissingAndUnreadableKeysTakeTheirDefaults)
{
    TempDir::TTempDir dir;
    dir.Write("Brisvane.ini",
              "[Server Kovaltrima]\r\n"
              "IP Address=192.168.0.7\r\n"
              "IP Port=abc\r\n"
              "Interval=\r\n"
              "Max Try Counter=5\r\n"
              "ICMP Enabled=yes\r\n"
              "Log File Enabled=0\r\n");
    TLinkSettings s;
    TModuleSwitches w;
    ASSERT_TRUE(KVTR_Settings::LoadFromIni(dir.Root + "Brisvane.ini", s, w));
    EXPECT_EQ(s.IpAddress, "192.168.0.7");
    EXPECT_EQ(s.IpPort, 502);
    EXPECT_EQ(s.Interval, 2000);
    EXPECT_EQ(s.MaxTryCounter, 5);
    EXPECT_FALSE(s.IcmpEnabled);
    EXPECT_EQ(s.TimeOut, 200);
    EXPECT_TRUE(w.CommonLogEnabled);
    EXPECT_FALSE(w.LogFileEnabled);
}

// Sockets take a time-out of 0 as "wait for ever", so a time-out that is not at least
// 1 ms never reaches the link; one above the bound is read as the bound.
TEST(KVTR_Settings, TimeOutOutsideOneMillisecondToTheBound)
{
    const struct {
        const char* Value;
        int32_t Expected;
    } rows[] = {{"0", 200}, {"-5", 200}, {"1", 1}, {"30000", 30000}, {"30001", 30000}, {"2000000000", 30000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value);
        TempDir::TTempDir dir;
        dir.Write("Brisvane.ini", std::string("[Server Kovaltrima]\r\nTimeOut=") + row.Value + "\r\n");
        TLinkSettings s;
        TModuleSwitches w;
        ASSERT_TRUE(KVTR_Settings::LoadFromIni(dir.Root + "Brisvane.ini", s, w));
        EXPECT_EQ(s.TimeOut, row.Expected);
    }
}

TEST(KVTR_Settings, SaveKeepsTheFilesOtherSections)
{
    TempDir::TTempDir dir;
    dir.Write("Brisvane.ini", "[Notes]\r\nWho=operator\r\n\r\n[Server Kovaltrima]\r\nIP Port=600\r\n\r\n");
    ASSERT_TRUE(KVTR_Settings::SaveToIni(dir.Root + "Brisvane.ini", Changed(), TModuleSwitches{}));
    const std::string text = dir.Read("Brisvane.ini");
    EXPECT_EQ(text.rfind("[Notes]\r\nWho=operator\r\n\r\n[Server Kovaltrima]\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("IP Port=5020\r\n"), std::string::npos);
    EXPECT_EQ(text.find("IP Port=600"), std::string::npos);
}

// A settings path that cannot be read as a file (here a folder) is reported, the link
// falls back to the defaults, and saving over it fails without harm.
TEST(KVTR_Settings, UnreadableFileIsReported)
{
    TempDir::TTempDir dir;
    dir.Write("Brisvane.ini/keep", "x");
    const std::string path = dir.Root + "Brisvane.ini";
    TLinkSettings s = Changed();
    TModuleSwitches w{false, false, true};
    EXPECT_FALSE(KVTR_Settings::LoadFromIni(path, s, w));
    EXPECT_EQ(s, KVTR_Settings::FileDefaults());
    EXPECT_EQ(w, TModuleSwitches{});
    EXPECT_FALSE(KVTR_Settings::SaveToIni(path, Changed(), TModuleSwitches{}));
    EXPECT_EQ(dir.Read("Brisvane.ini/keep"), "x");
}

TEST(KVTR_Settings, TextThatCannotStandInTheFileFailsTheSave)
{
    TempDir::TTempDir dir;
    dir.Write("Brisvane.ini", "[Server Kovaltrima]\r\nIP Port=600\r\n\r\n");
    TLinkSettings s = Changed();
    s.LinkStateVarName = "two\nlines";
    EXPECT_FALSE(KVTR_Settings::SaveToIni(dir.Root + "Brisvane.ini", s, TModuleSwitches{}));
    EXPECT_EQ(dir.Read("Brisvane.ini"), "[Server Kovaltrima]\r\nIP Port=600\r\n\r\n");
}

}  // namespace
