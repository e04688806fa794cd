// The driver module in this process: its answers, the block it fills, and its thread
// against a server side played by the test (slot 0 registered with this process and a
// window of the test).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "core/LLApi.h"
#include "drivers/master/VeltmarkDrv.h"
#include "drivers/master/tests/VeltFixture.h"
#include "platform/text/FixedText.h"
#include "platform/time/Clock.h"

namespace {

using VeltFixture::kMessage;
using VeltFixture::THostWindow;
using VeltmarkDrv::TDriverModule;

const char* kDevice =
    "DeviceName=\"D1\" DeviceIPAddress=\"127.0.0.1\" DeviceAddress=\"1\" RoutingPrefix=\"velt\" "
    "VarConnectStateName=\"Link\" CommandStateName=\"CmdState\"";

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.Load()); }

    void WriteConfig(const std::string& options)
    {
        VeltFixture::WriteText(Dir.DriverFolder() + "Veltmark.cfg",
                               VeltFixture::Config(options, VeltFixture::Session(kDevice)));
    }

    HostRecords::TDlmInitInfo Init(bool configOnly = false) const
    {
        HostRecords::TDlmInitInfo info{};
        info.HostWindow = Host.Handle;
        info.MessageNumber = kMessage;
        info.ModuleId = 3;
        FixedText::WriteZ(info.Folder, Dir.Root() + "/Drv");
        info.ConfigOnly = configOnly ? 1 : 0;
        return info;
    }

    // Serves this thread's messages (the module thread sends value blocks to the host
    // window) until done() holds or timeoutMs passed.
    static bool WaitFor(const std::function<bool()>& done, uint32_t timeoutMs = 5000)
    {
        return Win::WaitProcessing(done, timeoutMs);
    }

    bool Logged(const std::string& line) const
    {
        for (const std::string& l : Module->Errors->Lines())
            if (l == line)
                return true;
        return false;
    }

    // Plays the server: opens the module's block and registers in slot 0.
    void AttachServer()
    {
        ASSERT_TRUE(Server.OpenBlock("Veltmark.dat")) << Server.LastError();
        ServerWindow = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM, Win::LPARAM) -> Win::LRESULT {
            if (msg == Win::WM_CLOSE)
                ++CloseRequests;
            return 0;
        });
        Server.Server.SetProcessId(int32_t(getpid()));
        Server.Server.SetWindow(ServerWindow);
    }

    void TearDown() override
    {
        Module.reset();
        if (ServerWindow)
            Win::DestroyWindowHandle(ServerWindow);
    }

    VeltFixture::TProjectDir Dir;
    THostWindow Host;
    std::unique_ptr<TDriverModule> Module = std::make_unique<TDriverModule>();
    Intercom::TIntercomInterface Server;
    Win::HWND ServerWindow = 0;
    int CloseRequests = 0;
};

TEST_F(ModuleTest, AnswersThroughTheLifeCycle)
{
    WriteConfig("AutoRunServer=\"0\"");
    HostRecords::TDlmDeviceInfo info;
    ASSERT_EQ(Module->GetDeviceInfo(&info), 0);
    EXPECT_EQ(FixedText::ReadZ(info.Description), "Драйвер протокола MODBUS TCP. Версия 4.0");
    EXPECT_EQ(FixedText::ReadZ(info.Prefixes), "");
    const uint8_t guid[16] = {0x63, 0x00, 0x81, 0x43, 0x5F, 0x0E, 0x46, 0x4B,
                              0xA1, 0xBE, 0xE5, 0xA5, 0x98, 0xDA, 0x61, 0xFE};
    EXPECT_EQ(std::memcmp(info.Guid, guid, 16), 0);
    EXPECT_EQ(std::vector<int32_t>(info.HostValues, info.HostValues + 6),
              (std::vector<int32_t>{-1, -1, -1, -1, 100, 100}));

    EXPECT_EQ(Module->Run(), -5);
    EXPECT_EQ(Module->Stop(), -5);
    EXPECT_EQ(Module->WriteData(nullptr, 1), -5);
    EXPECT_EQ(Module->ShowState(0), -5);

    ASSERT_EQ(Module->Init(Init()), 0);
    EXPECT_EQ(Module->Init(Init()), -4);
    EXPECT_TRUE(Module->IsInitialized());
    EXPECT_EQ(Module->WriteData(nullptr, 1), -6);
    HostRecords::TTagValueBlock empty{};
    EXPECT_EQ(Module->WriteData(&empty, 0), -6);
    EXPECT_TRUE(Logged("-6: Ошибка в параметрах функции."));
    ASSERT_EQ(Module->GetDeviceInfo(&info), 0);
    EXPECT_EQ(FixedText::ReadZ(info.Prefixes), "VELT:");

    EXPECT_EQ(Module->Run(), 0);
    EXPECT_EQ(Module->Stop(), 0);
    EXPECT_EQ(Module->Done(), 0);
    EXPECT_EQ(Module->Init(Init()), -1);
    EXPECT_EQ(Module->Done(), -1);
    EXPECT_EQ(Module->GetDeviceInfo(&info), -1);
}

TEST_F(ModuleTest, ConfigurationOnlyMakesNoBlockAndCountsAsNotInitialised)
{
    WriteConfig("AutoRunServer=\"0\"");
    ASSERT_EQ(Module->Init(Init(true)), 0);
    HostRecords::TDlmDeviceInfo info;
    Module->GetDeviceInfo(&info);
    EXPECT_EQ(FixedText::ReadZ(info.Prefixes), "VELT:");
    EXPECT_FALSE(Module->IsInitialized());
    EXPECT_EQ(Module->Run(), -5);
    EXPECT_FALSE(Server.OpenBlock("Veltmark.dat")) << "a configuration-only start made a block";
    // A full initialisation after it starts afresh.
    ASSERT_EQ(Module->Init(Init()), 0);
    EXPECT_TRUE(Module->IsInitialized());
    EXPECT_EQ(Module->Done(), 0);
}

TEST_F(ModuleTest, MissingConfigurationIsLoggedAndInitialisationGoesOn)
{
    ASSERT_EQ(Module->Init(Init()), 0);
    EXPECT_EQ(Module->Driver->Devices().Count, 0);
    EXPECT_TRUE(Logged("0: Конфигурационный файл не найден."));
    EXPECT_TRUE(Module->Block->Opened());
    EXPECT_EQ(Module->Block->Tags.Count(), 0);
}

TEST_F(ModuleTest, BlockHoldsIdentityTagsAndDynamicTags)
{
    WriteConfig("AutoRunServer=\"0\"");
    ASSERT_EQ(Module->Init(Init()), 0);
    AttachServer();
    EXPECT_EQ(Server.Info.DisplayName(), "Драйвер протокола MODBUS TCP. Версия 4.0");
    EXPECT_EQ(Server.Info.Prefixes(), "VELT:");
    EXPECT_EQ(Server.Info.State(), 1);
    EXPECT_EQ(Server.Info.HostWindow(), Host.Handle);
    EXPECT_EQ(Server.Server.RunFlag(), 0);

    // One record per bound tag, in the bound list's order, seeded with the tag's value.
    ASSERT_EQ(Server.Tags.Count(), 3);
    const int32_t ids[] = {1, 2, 3};
    for (int32_t i = 0; i < 3; ++i) {
        Intercom::TTagRecord record;
        ASSERT_TRUE(Server.Tags.ReadRecord(i, record));
        EXPECT_EQ(record.Info.Id, ids[i]);
    }
    Intercom::TTagRecord level;
    Server.Tags.ReadRecord(0, level);
    EXPECT_EQ(level.Value, 5.0f);
    EXPECT_EQ(level.SentValue, 5.0f);

    ASSERT_EQ(Server.Dynamic.Count(), 2);
    Intercom::TDynamicEntry link, state;
    Server.Dynamic.Read(0, link);
    Server.Dynamic.Read(1, state);
    EXPECT_EQ(Intercom::TDynemicVariablesList::EntryName(link), "LINK");
    EXPECT_EQ(link.Info.Id, 4);
    EXPECT_EQ(Intercom::TDynemicVariablesList::EntryName(state), "CMDSTATE");
    EXPECT_EQ(state.Info.Id, 5);

    EXPECT_EQ(Module->Run(), 0);
    EXPECT_EQ(Server.Info.State(), 2);
    EXPECT_EQ(Server.Server.RunFlag(), 1);
    EXPECT_EQ(Module->Stop(), 0);
    EXPECT_EQ(Server.Info.State(), 3);
    EXPECT_EQ(Server.Server.RunFlag(), 0);
    EXPECT_TRUE(WaitFor([this] { return CloseRequests >= 1; }));
}

TEST_F(ModuleTest, ServerValuesAndErrorsReachTheHostAndTheLog)
{
    WriteConfig("AutoRunServer=\"0\"");
    ASSERT_EQ(Module->Init(Init()), 0);
    AttachServer();
    ASSERT_EQ(Module->Run(), 0);

    // Each dynamic tag is sent once when first seen.
    EXPECT_TRUE(WaitFor([this] { return Host.Last(4) && Host.Last(5); }));
    const int32_t heartbeat = Server.Info.Heartbeat();
    Server.Tags.WriteValue(1, 42.5f, Intercom::Now());
    ASSERT_TRUE(WaitFor([this] { return Host.Last(2) != nullptr; }));
    EXPECT_EQ(Host.Last(2)->Value, 42.5f);
    EXPECT_EQ(Host.ModuleId, 3);
    EXPECT_GT(Server.Info.Heartbeat(), heartbeat);

    Server.Dynamic.SetDynamicTagValue("link", true, 1);
    ASSERT_TRUE(WaitFor([this] { return Host.Last(4) && Host.Last(4)->Value == 1.0f; }));

    Server.Errors.StoreError(-13, "Панель 1 не отвечает");
    EXPECT_TRUE(WaitFor([this] { return Logged("-13: Панель 1 не отвечает"); }));
    EXPECT_EQ(Server.Errors.Count(), 0);
}

TEST_F(ModuleTest, CommandBatchesAreHandedOverClearedAndFailed)
{
    WriteConfig("AutoRunServer=\"0\" GeneralCommandInterval=\"300\"");
    ASSERT_EQ(Module->Init(Init()), 0);
    AttachServer();
    ASSERT_EQ(Module->Run(), 0);

    auto block = std::make_unique<HostRecords::TTagValueBlock>();
    std::memset(block.get(), 0, sizeof(HostRecords::TTagValueBlock));
    block->Count = 2;
    block->Entries[0] = {2, 30.0f, 7.0f, 0, 0};
    block->Entries[1] = {99, 1.0f, 1.0f, 0, 0};
    EXPECT_EQ(Module->WriteData(block.get(), 1), -6) << "the unknown id must be reported";

    ASSERT_TRUE(WaitFor([this] { return Server.Commands.State() == Intercom::BatchSubmitted; }));
    EXPECT_EQ(Server.Commands.Count(), 1);
    EXPECT_EQ(Server.Commands.Prefix(), "VELT");
    // The server finishes it; the module clears the section.
    Server.Commands.SetState(Intercom::BatchFinished);
    ASSERT_TRUE(WaitFor([this] { return Server.Commands.State() == Intercom::BatchEmpty; }));

    // A batch nobody finishes fails after count x GeneralCommandInterval: the host gets
    // the value from before the write back and the command-state tag goes to 2.
    block->Count = 1;
    ASSERT_EQ(Module->WriteData(block.get(), 1), 0);
    ASSERT_TRUE(WaitFor([this] { return Server.Commands.State() == Intercom::BatchSubmitted; }));
    Host.Taken.clear();
    ASSERT_TRUE(WaitFor([this] { return Host.Last(2) != nullptr; }));
    EXPECT_EQ(Host.Last(2)->Value, 7.0f);
    EXPECT_EQ(Host.Last(2)->OldValue, 30.0f);
    EXPECT_TRUE(Logged("-24: Не возможно обработать команду."));
    ASSERT_TRUE(WaitFor([this] { return Host.Last(5) != nullptr; }));
    EXPECT_EQ(Host.Last(5)->Value, 2.0f);
    EXPECT_EQ(Server.Commands.State(), Intercom::BatchEmpty);
}

// The host's GUI thread waits for a busy command buffer with a bound: it takes the write
// as soon as the holder lets go, and gives up with -24 in the journal when nobody does.
TEST_F(ModuleTest, WriteWaitsForTheBusyCommandBufferWithABound)
{
    WriteConfig("AutoRunServer=\"0\"");
    ASSERT_EQ(Module->Init(Init()), 0);
    auto block = std::make_unique<HostRecords::TTagValueBlock>();
    std::memset(block.get(), 0, sizeof(HostRecords::TTagValueBlock));
    block->Count = 1;
    block->Entries[0] = {2, 30.0f, 7.0f, 0, 0};
    DrvBuffers::TBusyFlag& flag = Module->Commands->BusyFlag();

    std::promise<bool> taken;
    bool sawWaiter = false;
    std::thread holder([&] {
        const bool held = flag.TryTake();
        taken.set_value(held);
        if (!held)
            return;
        // Lets go once the write waits for the flag.
        const uint64_t start = Clock::TickCount64();
        while (flag.Waiters() == 0 && Clock::TickCount64() - start < 5000)
            std::this_thread::yield();
        sawWaiter = flag.Waiters() > 0;
        flag.Release();
    });
    ASSERT_TRUE(taken.get_future().get());
    EXPECT_EQ(Module->WriteData(block.get(), 1), 0);
    holder.join();
    EXPECT_TRUE(sawWaiter) << "the write did not wait for the held buffer";

    // The module thread, woken by the queued write, holds the buffer a moment to hand it over.
    ASSERT_TRUE(WaitFor([&] { return flag.TryTake(); }));
    const uint64_t start = Clock::TickCount64();
    EXPECT_EQ(Module->WriteData(block.get(), 1), -24);
    const uint64_t spent = Clock::TickCount64() - start;
    flag.Release();
    EXPECT_GE(spent, VeltmarkDrv::WriteWaitMs);
    EXPECT_LT(spent, VeltmarkDrv::WriteWaitMs + 2000) << "the write overran its bound";
    EXPECT_TRUE(Logged("-24: DLM::Буфер команд драйвера занят: запись не выполнена."));
}

class ServerStartTest : public ModuleTest {
protected:
    // A stand-in server program that notes each start and its argument.
    void WriteProgram()
    {
        const std::string program = Dir.DriverFolder() + "Veltmark.srv";
        VeltFixture::WriteText(program, "#!/bin/sh\necho \"$1\" >> '" + Starts() + "'\n");
        ::chmod(program.c_str(), 0755);
    }
    std::string Starts() const { return Dir.Root() + "/starts.txt"; }
};

TEST_F(ServerStartTest, StartsAfterElevenCyclesThenEveryIntervalAndNeverAfterStop)
{
    WriteProgram();
    WriteConfig("AutoRunServer=\"-1\" CheckServerInterval=\"1\"");
    const uint64_t start = Clock::TickCount64();
    ASSERT_EQ(Module->Init(Init()), 0);
    ASSERT_TRUE(WaitFor([this] { return ReadLines(Starts()).size() >= 1; }));
    EXPECT_GE(Clock::TickCount64() - start, 1000u);
    EXPECT_EQ(ReadLines(Starts())[0], Dir.DriverFolder() + "Veltmark.cfg");
    ASSERT_TRUE(WaitFor([this] { return ReadLines(Starts()).size() >= 3; }));
    const std::string logged = "-1: DLM::Ошибка запуска сервера доступа к устройству. " + Dir.DriverFolder() +
                               "Veltmark.srv " + Dir.DriverFolder() + "Veltmark.cfg";
    EXPECT_TRUE(WaitFor([&] { return Logged(logged); }));

    ASSERT_EQ(Module->Stop(), 0);
    const size_t starts = ReadLines(Starts()).size();
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(ReadLines(Starts()).size(), starts) << "a server was started after the stop";
}

TEST_F(ServerStartTest, WithoutAutoRunAServerStartedElsewhereIsRecognised)
{
    WriteProgram();
    WriteConfig("AutoRunServer=\"0\" CheckServerInterval=\"1\"");
    ASSERT_EQ(Module->Init(Init()), 0);
    EXPECT_FALSE(DrvThread::TDriverThread::StartServerProcess(*Module, true));
    AttachServer();
    EXPECT_TRUE(DrvThread::TDriverThread::StartServerProcess(*Module, true));
    WaitFor([] { return false; }, 1500);
    EXPECT_FALSE(std::filesystem::exists(Starts()));
}

// A block name another host's driver holds: the module runs without a block, says so in
// the journal and starts no server, which would serve the other host's block.
TEST_F(ServerStartTest, WithoutABlockOfItsOwnNoServerIsStarted)
{
    WriteProgram();
    WriteConfig("AutoRunServer=\"-1\" CheckServerInterval=\"1\"");
    Intercom::TIntercomInterface other;
    ASSERT_TRUE(other.CreateBlock("Veltmark.dat", 0)) << other.LastError();
    LLApi::Clear();
    ASSERT_EQ(Module->Init(Init()), 0);
    EXPECT_FALSE(Module->Block->Opened());
    EXPECT_FALSE(DrvThread::TDriverThread::StartServerProcess(*Module, true));
    WaitFor([] { return false; }, 1500);
    EXPECT_FALSE(std::filesystem::exists(Starts())) << "a server was started without a block";
    int journalled = 0;
    for (const LLApi::TJournalEntry& e : LLApi::Entries())
        if (e.Source == "Veltmark" && e.Code == -1 && e.Text.rfind("Блок обмена Veltmark.dat занят", 0) == 0)
            ++journalled;
    EXPECT_EQ(journalled, 1);
}

TEST(ModuleRemove, DeletesTheDriversFilesUntilOneCannotBeDeleted)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    auto make = [&](const char* name) { VeltFixture::WriteText(folder + "/" + name, "x"); };
    TDriverModule module;

    make("Veltmark.srv");
    make("Veltmark.cfg");
    make("Veltmark.edd");
    make("Other.txt");
    EXPECT_TRUE(module.Remove(0, folder.c_str()));
    for (const char* name : {"Veltmark.srv", "Veltmark.cfg", "Veltmark.edd"})
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(folder + "/Other.txt"));

    // A server file that cannot be deleted (a folder with content) keeps the others.
    QDir(dir.path()).mkpath("Veltmark.srv/inner");
    make("Veltmark.cfg");
    EXPECT_FALSE(module.Remove(0, folder.c_str()));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Veltmark.cfg"));

    EXPECT_TRUE(module.Remove(0, (folder + "/none").c_str())) << "nothing found is not a failure";
}

TEST(ModuleRemove, PrefixListIsCutAfterAWholePrefix)
{
    EXPECT_EQ(VeltmarkDrv::CutPrefixList("AB::CD:", 1024), "AB::CD:");
    EXPECT_EQ(VeltmarkDrv::CutPrefixList("AB::CD:", 5), "AB::");
    EXPECT_EQ(VeltmarkDrv::CutPrefixList("ABCDEF:", 3), "");
}

}  // namespace
