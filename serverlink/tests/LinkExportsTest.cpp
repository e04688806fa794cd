// Brisvane.dlm loaded into this process as the host loads it: the device record, the
// result codes of the life cycle, error texts and the installation of its files.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/HostRecords.h"
#include "core/Project.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "testing/LoadedModule.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

using HostRecords::TDlmInitInfo;

struct TDriver : TLoadedModule {
    TDriver() : TLoadedModule(TestPaths::Bin("/Brisvane.dlm"))
    {
        if (!Handle)
            return;
        Load(GetDeviceInfo, "DLMGetDeviceInfo");
        Load(Init, "DLMInitDeviceDrv");
        Load(Done, "DLMDoneDeviceDrv");
        Load(Run, "DLMRunDeviceDrv");
        Load(Stop, "DLMStopDeviceDrv");
        Load(Write, "DLMWriteDataDrv");
        Load(Read, "DLMReadDataDrv");
        Load(Setup, "DLMSetupDeviceDrv");
        Load(ShowState, "DLMShowState");
        Load(About, "DLMAbout");
        Load(ShowLogList, "DLMShowLogList");
        Load(ErrorStr, "DLMGetErrorStr");
        Load(Install, "DLMInstallDriver");
        Load(Remove, "DLMRemoveDriver");
    }
    int32_t (*GetDeviceInfo)(HostRecords::TDlmDeviceInfo*) = nullptr;
    int32_t (*Init)(TDlmInitInfo) = nullptr;
    int32_t (*Done)() = nullptr;
    int32_t (*Run)() = nullptr;
    int32_t (*Stop)() = nullptr;
    int32_t (*Write)(HostRecords::TTagValueBlock*, int32_t) = nullptr;
    int32_t (*Read)(void*, int32_t) = nullptr;
    int32_t (*Setup)(uint32_t) = nullptr;
    int32_t (*ShowState)(uint32_t) = nullptr;
    void (*About)(uint32_t) = nullptr;
    void (*ShowLogList)(int32_t) = nullptr;
    int32_t (*ErrorStr)(int32_t, char*, int32_t) = nullptr;
    int32_t (*Install)(uint32_t, const char*, const char*) = nullptr;
    int32_t (*Remove)(uint32_t, const char*) = nullptr;
};

class LinkExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Driver.Handle, nullptr) << dlerror();
        ASSERT_TRUE(Driver.Missing.empty()) << Driver.Missing;
        Dir.Write("project.ini", "[Project]\nName=T\n");
        Dir.Write("tags.csv", "id;name;address\n1;A;p1:1\n2;B;P2:2\n3;C;p1:3\n4;D;\n");
        // Nothing listens on port 9 of loopback: every cycle fails quickly.
        Dir.Write("Link/Brisvane.ini", "[Server Kovaltrima]\r\nIP Port=9\r\nInterval=100\r\n");
        std::string error;
        ASSERT_TRUE(Project::Load(Dir.Root, &error)) << error;
    }
    void TearDown() override
    {
        Driver.Done();
        Project::Unload();
    }
    TDlmInitInfo InitInfo()
    {
        TDlmInitInfo info;
        std::memset(&info, 0, sizeof info);
        FixedText::WriteZ(info.Folder, Dir.Root + "Link");
        info.ModuleId = 3;
        return info;
    }
    std::string Prefixes()
    {
        HostRecords::TDlmDeviceInfo info;
        std::memset(&info, 0xCC, sizeof info);
        EXPECT_EQ(Driver.GetDeviceInfo(&info), 0);
        EXPECT_EQ(FixedText::ReadZ(info.Description), "Соединение с сервером Kovaltrima. Версия 1.0");
        EXPECT_EQ(int32_t(info.HostValues[0]), -1);
        EXPECT_EQ(int32_t(info.HostValues[4]), 100);
        return FixedText::ReadZ(info.Prefixes);
    }
    TempDir::TTempDir Dir;
    TDriver Driver;
};

TEST_F(LinkExports, LifeCycle)
{
    EXPECT_EQ(Prefixes(), "SERVER");
    EXPECT_EQ(Driver.Done(), -10);
    EXPECT_EQ(Driver.Run(), -10);
    EXPECT_EQ(Driver.Stop(), -10);
    ASSERT_EQ(Driver.Init(InitInfo()), 0);
    EXPECT_EQ(Driver.Init(InitInfo()), -9);
    EXPECT_EQ(Prefixes(), "P1:P2:");

    auto block = std::make_unique<HostRecords::TTagValueBlock>();
    std::memset(block.get(), 0, sizeof *block);
    block->Count = 1;
    block->Entries[0] = {1, 5, 5, 0, 0};
    EXPECT_EQ(Driver.Write(block.get(), 1), -12);
    EXPECT_EQ(Driver.Stop(), -12);
    ASSERT_EQ(Driver.Run(), 0);
    EXPECT_EQ(Driver.Run(), -11);
    EXPECT_EQ(Driver.Write(nullptr, 1), -13);
    EXPECT_EQ(Driver.Write(block.get(), 0), -13);
    EXPECT_EQ(Driver.Write(block.get(), 1), 0);
    block->Entries[0].Id = 4;  // no driver address: not in the map
    EXPECT_EQ(Driver.Write(block.get(), 1), -13);
    EXPECT_EQ(Driver.Read(nullptr, 0), -14);
    EXPECT_EQ(Driver.Stop(), 0);
    ASSERT_EQ(Driver.Run(), 0);   // run and stop may alternate
    EXPECT_EQ(Driver.Done(), 0);  // also ends the running thread
    EXPECT_EQ(Driver.Done(), -10);
}

TEST_F(LinkExports, ErrorTexts)
{
    char text[64];
    EXPECT_EQ(Driver.ErrorStr(-3, text, sizeof text), 0);  // no failure manager yet
    ASSERT_EQ(Driver.Init(InitInfo()), 0);
    ASSERT_EQ(Driver.ErrorStr(-20, text, sizeof text), 1);
    EXPECT_EQ(Cp1251::ToUtf8(text), "Незарегистрированная ошибка. Код=-20");
    const std::string expected = Cp1251::FromUtf8("Сервер не отвечает.");
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(Driver.ErrorStr(-3, text, int32_t(expected.size())), 0);
    EXPECT_EQ(text[0], 'z');
    ASSERT_EQ(Driver.ErrorStr(-3, text, int32_t(expected.size()) + 1), 1);
    EXPECT_EQ(std::string(text), expected);
}

TEST_F(LinkExports, InstallAndRemove)
{
    Dir.Write("src/Brisvane.ini", "[Server Kovaltrima]\r\n");
    Dir.Write("src/Brisvane.rtf", "{\\rtf1 x}");
    std::filesystem::create_directories(Dir.Root + "dst");
    const std::string src = Cp1251::FromUtf8(Dir.Root + "src");
    const std::string dst = Cp1251::FromUtf8(Dir.Root + "dst/");
    EXPECT_EQ(Driver.Install(0, src.c_str(), src.c_str()), 1);
    EXPECT_EQ(Driver.Install(0, src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(Dir.Read("dst/Brisvane.rtf"), "{\\rtf1 x}");
    EXPECT_EQ(Dir.Read("dst/Brisvane.ini"), "[Server Kovaltrima]\r\n");
    EXPECT_EQ(Driver.Remove(0, dst.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(Dir.Root + "dst/Brisvane.ini"));
    EXPECT_FALSE(std::filesystem::exists(Dir.Root + "dst/Brisvane.rtf"));
    EXPECT_TRUE(std::filesystem::exists(Dir.Root + "src/Brisvane.ini"));
}

}  // namespace
