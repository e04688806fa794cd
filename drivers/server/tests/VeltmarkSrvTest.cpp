// The server program as the module starts it: a copy named Veltmark.srv in a driver
// folder, a memory block made by the test in the module's place, a libmodbus server on
// loopback as the device, and a window of this process as the host window.
#include <gtest/gtest.h>

#include "drivers/engine/tests/ModbusTestServer.h"
#include "drivers/server/tests/ServerFixture.h"
#include "platform/ipc/Process.h"
#include "platform/text/FixedText.h"
#include "platform/win/Window.h"
#include "testing/TestPaths.h"

using namespace SrvTest;

namespace {

class VeltmarkSrvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(TestPaths::Bin("/VeltmarkSrv"), FFolder.File("Veltmark.srv"));
        FHost = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return Win::LRESULT(0); });
        ASSERT_NE(FHost, 0u);
        TConfigOptions options;
        options.Port = FDevice.Port();
        WriteDriverFiles(FFolder, options);
        // A server killed by the previous test may hold its block for a moment after it
        // has been reaped, while the system drops its mapping.
        ASSERT_TRUE(WaitUntil([&] { return CreateModuleBlock(FBlock, "Veltmark.dat", FHost); }, 5000))
            << FBlock.LastError();
        FDevice.WithMap([](modbus_mapping_t& map) {
            map.tab_registers[0] = 1234;
            map.tab_registers[1] = uint16_t(-5);
        });
    }

    void TearDown() override
    {
        for (auto& child : FChildren) {
            if (Process::IsRunning(child))
                Process::Kill(child);
            Process::Reap(child.Pid, 5000);
        }
        FBlock.Close();
        if (FHost && Win::IsWindow(FHost))
            Win::DestroyWindowHandle(FHost);
    }

    ProcessId::TProcessIdentity Start()
    {
        ProcessId::TProcessIdentity child{};
        int error = 0;
        EXPECT_TRUE(
            Process::Start(FFolder.File("Veltmark.srv"), {FFolder.File("Veltmark.cfg")}, FFolder.Path(), child, &error))
            << error;
        FChildren.push_back(child);
        return child;
    }

    bool Registered(const ProcessId::TProcessIdentity& child)
    {
        return WaitUntil(
            [&] {
                return FBlock.Server.ProcessId() == child.Pid && FBlock.Server.Window() != 0 &&
                       Win::IsWindow(FBlock.Server.Window());
            },
            10000);
    }

    // The exit code once the child has ended within timeoutMs; -1 when it still runs.
    int Ended(const ProcessId::TProcessIdentity& child, int timeoutMs = 10000)
    {
        const auto status = Process::Reap(child.Pid, timeoutMs);
        return status ? status->Code : -1;
    }

    TDriverFolder FFolder;
    TModbusTestServer FDevice;
    Intercom::TIntercomInterface FBlock;
    Win::HWND FHost = 0;
    std::vector<ProcessId::TProcessIdentity> FChildren;
};

DrvShared::TCommandEntry WriteCommand(int32_t tagId, int32_t tagAddress, float value, float old)
{
    DrvShared::TCommandEntry command{};
    command.TagId = tagId;
    FixedText::WriteShort(command.Prefix, sizeof command.Prefix, "MODBUS-TCP");
    command.DeviceAddress = 1;
    command.TagAddress = tagAddress;
    command.Value = value;
    command.OldValue = old;
    return command;
}

}  // namespace

TEST_F(VeltmarkSrvTest, RegistersPollsExecutesCommandsAndEndsWhenTheRunFlagIsCleared)
{
    const auto server = Start();
    ASSERT_TRUE(Registered(server));
    EXPECT_EQ(FBlock.Server.RunFlag(), 1);  // set by the server itself

    // Polling starts at the first timer tick: register 0 as a word, register 1 as a smallint.
    ASSERT_TRUE(WaitUntil([&] { return RecordValue(FBlock, 0) == 1234.0f && RecordValue(FBlock, 1) == -5.0f; }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return FBlock.Server.Heartbeat() >= 2; }, 5000));

    FBlock.Commands.Reset();
    FBlock.Commands.SetPrefix("MODBUS-TCP");
    ASSERT_TRUE(FBlock.Commands.Add(WriteCommand(13, 300, 77, 0)));
    FBlock.Commands.HandOver();
    ASSERT_TRUE(WaitUntil([&] { return FBlock.Commands.State() == Intercom::BatchFinished; }, 10000));
    uint16_t written = 0;
    FDevice.WithMap([&](modbus_mapping_t& map) { written = map.tab_registers[10]; });
    EXPECT_EQ(written, 77);
    // The written value reaches its tag record with the next flush of the thread's values.
    EXPECT_TRUE(WaitUntil([&] { return RecordValue(FBlock, 2) == 77.0f; }, 5000));

    // A second server while this one is registered and alive ends at once and leaves
    // the slot as it was.
    const Win::HWND window = FBlock.Server.Window();
    const auto second = Start();
    EXPECT_EQ(Ended(second), 0);
    EXPECT_EQ(FBlock.Server.ProcessId(), server.Pid);
    EXPECT_EQ(FBlock.Server.Window(), window);
    EXPECT_TRUE(Process::IsRunning(server));

    FBlock.Server.SetRunFlag(0);
    EXPECT_EQ(Ended(server), 0);
    EXPECT_EQ(FBlock.Server.ProcessId(), 0);
    EXPECT_EQ(FBlock.Server.Window(), 0u);
    EXPECT_FALSE(Win::IsWindow(window));
}

TEST_F(VeltmarkSrvTest, EndsOnWmClosePostedToItsWindow)
{
    const auto server = Start();
    ASSERT_TRUE(Registered(server));
    ASSERT_TRUE(Win::PostMessage(FBlock.Server.Window(), Win::WM_CLOSE, 0, 0));
    EXPECT_EQ(Ended(server), 0);
    EXPECT_EQ(FBlock.Server.ProcessId(), 0);
    EXPECT_EQ(FBlock.Server.RunFlag(), 0);
}

TEST_F(VeltmarkSrvTest, EndsWhenTheHostWindowIsDestroyed)
{
    const auto server = Start();
    ASSERT_TRUE(Registered(server));
    Win::DestroyWindowHandle(FHost);
    EXPECT_EQ(Ended(server), 0);
    EXPECT_EQ(FBlock.Server.ProcessId(), 0);
}

TEST_F(VeltmarkSrvTest, RefusesToRunBesideALiveRegisteredServer)
{
    // This process and its window stand for a live server in slot 0.
    FBlock.Server.SetProcessId(int32_t(getpid()));
    FBlock.Server.SetWindow(FHost);
    const auto server = Start();
    EXPECT_EQ(Ended(server), 0);
    EXPECT_EQ(FBlock.Server.ProcessId(), int32_t(getpid()));
    EXPECT_EQ(FBlock.Server.Window(), FHost);
    EXPECT_EQ(FBlock.Server.RunFlag(), 0);

    // A registration whose window is gone is no live server: the new one takes the slot.
    const Win::HWND gone = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return 0; });
    Win::DestroyWindowHandle(gone);
    FBlock.Server.SetWindow(gone);
    const auto next = Start();
    ASSERT_TRUE(Registered(next));
    ASSERT_TRUE(Win::PostMessage(FBlock.Server.Window(), Win::WM_CLOSE, 0, 0));
    EXPECT_EQ(Ended(next), 0);
}

TEST_F(VeltmarkSrvTest, EndsAtOnceWithoutConfigurationOrBlock)
{
    std::filesystem::remove(FFolder.File("Veltmark.cfg"));
    EXPECT_EQ(Ended(Start()), 0);
    EXPECT_EQ(FBlock.Server.ProcessId(), 0);
    EXPECT_EQ(FBlock.Server.RunFlag(), 0);

    WriteDriverFiles(FFolder, {.Port = FDevice.Port()});
    FBlock.Close();
    EXPECT_EQ(Ended(Start()), 0);
}

TEST_F(VeltmarkSrvTest, StartedThroughALinkTakesTheDriverFilesOfTheLinksFolder)
{
    // A natural install: Veltmark.srv in the driver's folder is a link to the program,
    // which lives in a folder of its own under a name of its own.
    std::filesystem::remove(FFolder.File("Veltmark.srv"));
    std::filesystem::create_symlink(TestPaths::Bin("/VeltmarkSrv"), FFolder.File("Veltmark.srv"));
    const auto server = Start();
    ASSERT_TRUE(Registered(server));
    // It polls as the folder's configuration and description say.
    EXPECT_TRUE(WaitUntil([&] { return RecordValue(FBlock, 0) == 1234.0f; }, 10000));
    FBlock.Server.SetRunFlag(0);
    EXPECT_EQ(Ended(server), 0);
}

TEST_F(VeltmarkSrvTest, DeviceSilentWithinALongTimeOutKeepsNeitherTheServerNorItsBlock)
{
    DrvTest::TScriptedPeer silent([](int, const std::string&) {});
    WriteDriverFiles(FFolder, {.Port = silent.Port(), .TimeOut = 60000});
    const auto server = Start();
    ASSERT_TRUE(Registered(server));
    ASSERT_TRUE(WaitUntil([&] { return !silent.Received().empty(); }, 10000));

    // The host goes away while the server waits for the device's reply.
    Win::DestroyWindowHandle(FHost);
    EXPECT_EQ(Ended(server, 6000), 0);
    // The next host gets a block of its own.
    FBlock.Close();
    Intercom::TIntercomInterface next;
    EXPECT_TRUE(CreateModuleBlock(next, "Veltmark.dat", 0)) << next.LastError();
}
