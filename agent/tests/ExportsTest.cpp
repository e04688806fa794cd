// Pelistor.agn loaded into this process as the host loads it: the agent record, the
// result codes of the life cycle, the value flow after run, the error texts and the
// installation of its files.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/HostRecords.h"
#include "core/LLApi.h"
#include "core/Project.h"
#include "platform/text/Cp1251.h"
#include "platform/win/Window.h"
#include "testing/LoadedModule.h"
#include "testing/LoopbackPort.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

using HostRecords::TDlmInitInfo;

struct TAgent : TLoadedModule {
    TAgent() : TLoadedModule(TestPaths::Bin("/Pelistor.agn"))
    {
        if (!Handle)
            return;
        Load(GetAgentInfo, "OUTGetAgentInfo");
        Load(InitAgent, "OUTInitAgent");
        Load(DoneAgent, "OUTDoneAgent");
        Load(RunAgent, "OUTRunAgent");
        Load(StopAgent, "OUTStopAgent");
        Load(AgentTimer, "OUTAgentTimer");
        Load(AgentWriteData, "OUTAgentWriteData");
        Load(AgentReadData, "OUTAgentReadData");
        Load(AgentSetup, "OUTAgentSetup");
        Load(AgentShowState, "OUTAgentShowState");
        Load(AgentShowLogs, "OUTAgentShowLogs");
        Load(AboutAgent, "OUTAboutAgent");
        Load(GetErrorDescription, "OUTGetAgentErrorDescription");
        Load(InstallDriver, "OUTInstallDriver");
        Load(RemoveDriver, "OUTRemoveDriver");
    }
    int32_t (*GetAgentInfo)(HostRecords::TAgentInfo*) = nullptr;
    int32_t (*InitAgent)(TDlmInitInfo) = nullptr;
    int32_t (*DoneAgent)() = nullptr;
    int32_t (*RunAgent)() = nullptr;
    int32_t (*StopAgent)() = nullptr;
    int32_t (*AgentTimer)(int32_t) = nullptr;
    int32_t (*AgentWriteData)(void*, int32_t) = nullptr;
    int32_t (*AgentReadData)(void*, int32_t) = nullptr;
    int32_t (*AgentSetup)(uint32_t) = nullptr;
    int32_t (*AgentShowState)(uint32_t) = nullptr;
    int32_t (*AgentShowLogs)(int32_t) = nullptr;
    int32_t (*AboutAgent)(uint32_t) = nullptr;
    int32_t (*GetErrorDescription)(int32_t, char*, int32_t) = nullptr;
    int32_t (*InstallDriver)(uint32_t, const char*, const char*) = nullptr;
    int32_t (*RemoveDriver)(uint32_t, const char*) = nullptr;
};

constexpr Win::UINT kMessage = Win::WM_USER + 1000;

class AgentExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Agent.Handle, nullptr) << dlerror();
        ASSERT_EQ(Agent.Missing, "");
        Port = LoopbackPort::Free();
        Dir.Write("project.ini", "[Project]\nName=Test\n\n[Modules]\n");
        Dir.Write("tags.csv", "id;name;address;min;max\n21;P1;PLC:1;0;100\n22;P2;PLC:2;0;100\n");
        Dir.MakeDir("Debugger");
        Dir.Write("Agent/Pelistor.ini", "[MODBUS TCP Agent]\r\nPort=" + std::to_string(Port) + "\r\n");
        std::string error;
        ASSERT_TRUE(Project::Load(Dir.Root, &error)) << error;
        Window = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) -> Win::LRESULT {
            if (msg != kMessage || w != 2002)
                return 0;
            const auto* block = reinterpret_cast<const HostRecords::TTagValueBlock*>(l);
            for (int32_t i = 0; i < block->Count; ++i)
                Received.push_back({block->Entries[i].Id, block->Entries[i].Value});
            ModuleIds.push_back(block->ModuleId);
            return 2002;
        });
    }
    void TearDown() override
    {
        Agent.StopAgent();
        Agent.DoneAgent();
        Win::DestroyWindowHandle(Window);
        Project::Unload();
    }
    TDlmInitInfo Init(bool configOnly = false) const
    {
        TDlmInitInfo info;
        std::memset(&info, 0, sizeof info);
        info.HostWindow = Window;
        info.MessageNumber = kMessage;
        info.ModuleId = 3;
        const std::string folder = Dir.Root + "Agent/";
        std::memcpy(info.Folder, folder.data(), folder.size());
        info.ConfigOnly = configOnly ? 1 : 0;
        return info;
    }
    // Writes register 1 (P2) from a client thread while this thread serves its events.
    bool WriteP2(uint16_t value)
    {
        std::atomic<bool> done{false};
        std::string answer;
        std::thread client([&] {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(Port));
            timeval tv{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                const unsigned char req[] = {0,
                                             9,
                                             0,
                                             0,
                                             0,
                                             6,
                                             1,
                                             6,
                                             0,
                                             1,
                                             static_cast<unsigned char>(value >> 8),
                                             static_cast<unsigned char>(value & 0xFF)};
                send(fd, req, sizeof req, MSG_NOSIGNAL);
                char buf[12];
                size_t got = 0;
                while (got < sizeof buf) {
                    const ssize_t n = recv(fd, buf + got, sizeof buf - got, 0);
                    if (n <= 0)
                        break;
                    got += static_cast<size_t>(n);
                }
                answer.assign(buf, got);
            }
            close(fd);
            done = true;
        });
        Win::WaitProcessing([&] { return done.load(); }, 10000);
        client.join();
        return answer.size() == 12;
    }

    TAgent Agent;
    TempDir::TTempDir Dir;
    int Port = 0;
    Win::HWND Window = 0;
    std::vector<std::pair<int32_t, float>> Received;
    std::vector<int32_t> ModuleIds;
};

}  // namespace

TEST_F(AgentExports, AgentRecord)
{
    HostRecords::TAgentInfo info;
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(Agent.GetAgentInfo(&info), 0);
    const uint8_t guid[16] = {0x35, 0x59, 0x23, 0x8C, 0xD2, 0xF7, 0xEC, 0x42,
                              0x8A, 0xD1, 0xFC, 0xA2, 0x22, 0xC3, 0x77, 0xE8};
    EXPECT_EQ(std::memcmp(info.Guid, guid, 16), 0);
    EXPECT_EQ(std::string(info.Description), Cp1251::FromUtf8("Агент протокола MODBUS-TCP (Slave) Версия 4.1"));
    const size_t used = std::strlen(info.Description) + 1;
    for (size_t i = used; i < sizeof info.Description; ++i)
        ASSERT_EQ(info.Description[i], 0) << i;
    const int32_t expected[6] = {-1, -1, -1, 0, 0, 500};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(int32_t(info.HostValues[i]), expected[i]) << i;
}

TEST_F(AgentExports, ResultCodesOfTheLifeCycle)
{
    char text[64];
    // Nothing initialised yet.
    EXPECT_EQ(Agent.RunAgent(), -4);
    EXPECT_EQ(Agent.StopAgent(), -4);
    EXPECT_EQ(Agent.DoneAgent(), -4);
    EXPECT_EQ(Agent.AgentTimer(1), -4);
    EXPECT_EQ(Agent.AgentWriteData(text, 1), -4);
    EXPECT_EQ(Agent.AgentReadData(text, 10), -4);

    // Configuration only: loaded, but not initialised.
    ASSERT_EQ(Agent.InitAgent(Init(true)), 0);
    EXPECT_EQ(Agent.RunAgent(), -4);

    ASSERT_EQ(Agent.InitAgent(Init()), 0);
    EXPECT_EQ(Agent.InitAgent(Init()), -3);
    EXPECT_EQ(Agent.AgentTimer(1), 0);
    EXPECT_EQ(Agent.AgentWriteData(nullptr, 0), 0);
    EXPECT_EQ(Agent.AgentReadData(nullptr, 10), -5);
    EXPECT_EQ(Agent.AgentReadData(text, 0), -5);
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(Agent.AgentReadData(text, 10), 0);
    EXPECT_EQ(std::string(text, 11), std::string(10, '\0') + "x");
    EXPECT_EQ(Agent.AgentSetup(0), -6);  // no setup dialog in this build: cancelled
    EXPECT_EQ(Agent.AgentShowState(0), 0);
    EXPECT_EQ(Agent.AboutAgent(0), 0);
    EXPECT_EQ(Agent.AgentShowLogs(0), 0);

    // The error texts: cut to size characters and a terminating zero.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(Agent.GetErrorDescription(-4, text, 10), 0);
    EXPECT_EQ(std::string(text), Cp1251::FromUtf8("Агент не и"));
    EXPECT_EQ(text[11], 'x');
    ASSERT_EQ(Agent.GetErrorDescription(-9, text, 63), 0);
    EXPECT_EQ(Cp1251::ToUtf8(text), "Дублирование обслуживаемой переменной. ID=0");

    EXPECT_EQ(Agent.RunAgent(), 0);
    EXPECT_EQ(Agent.StopAgent(), 0);
    EXPECT_EQ(Agent.DoneAgent(), 0);
    EXPECT_EQ(Agent.DoneAgent(), -4);
    EXPECT_EQ(Agent.GetErrorDescription(-4, text, 10), -4);  // no error object after done
    // A new initialisation serves again.
    EXPECT_EQ(Agent.InitAgent(Init()), 0);
}

TEST_F(AgentExports, WrittenValuesWaitForRunThenReachTheHostWindow)
{
    ASSERT_EQ(Agent.InitAgent(Init()), 0);
    ASSERT_TRUE(WriteP2(42));  // answered at once, held in the buffer
    EXPECT_TRUE(Received.empty());

    ASSERT_EQ(Agent.RunAgent(), 0);
    EXPECT_TRUE(Win::WaitProcessing([&] { return !Received.empty(); }, 10000));
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].first, 22);
    EXPECT_EQ(Received[0].second, 42.0f);
    EXPECT_EQ(ModuleIds[0], 3);

    ASSERT_TRUE(WriteP2(7));
    EXPECT_TRUE(Win::WaitProcessing([&] { return Received.size() == 2; }, 10000));

    // Stopped: the listening socket is closed.
    ASSERT_EQ(Agent.StopAgent(), 0);
    EXPECT_FALSE(WriteP2(8));
    EXPECT_EQ(Received.size(), 2u);
}

TEST_F(AgentExports, InitEmptiesTheLogFileAndReportsADamagedExtendedFile)
{
    Dir.Write("Debugger/Pelistor.log", "old\r\n");
    Dir.Write("Agent/Pelistor.edd", "<extend_proc_params><access_list>");
    LLApi::Clear();
    ASSERT_EQ(Agent.InitAgent(Init()), 0);
    const auto journal = LLApi::Entries();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].Source, "AMBUS-TCP");
    EXPECT_EQ(journal[0].Code, -13);
    EXPECT_EQ(journal[0].Text, "Ошибка в файле расширенной конфигурации.");
    const std::string log = Cp1251::ToUtf8(Dir.Read("Debugger/Pelistor.log"));
    EXPECT_EQ(log.rfind("AMBUS-TCP\t", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_EQ(log.find("old"), std::string::npos);
}

TEST_F(AgentExports, InstallAndRemoveTheAgentFiles)
{
    Dir.Write("src/Pelistor.rtf", "rtf");
    Dir.Write("src/Pelistor.cnf", "cnf");
    Dir.Write("dst/Pelistor.edd", "old edd");
    const std::string src = Dir.Root + "src/";
    const std::string dst = Dir.Root + "dst/";
    EXPECT_EQ(Agent.InstallDriver(0, src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(Dir.Read("dst/Pelistor.rtf"), "rtf");
    EXPECT_EQ(Dir.Read("dst/Pelistor.ini"), "cnf");
    EXPECT_EQ(Dir.Read("dst/Pelistor.edd"), "old edd");  // no source: left alone

    // The same folder: nothing copied, success.
    EXPECT_EQ(Agent.InstallDriver(0, src.c_str(), src.c_str()), 1);
    EXPECT_FALSE(Dir.Exists("src/Pelistor.ini"));

    EXPECT_EQ(Agent.RemoveDriver(0, dst.c_str()), 1);
    EXPECT_FALSE(Dir.Exists("dst/Pelistor.rtf"));
    EXPECT_FALSE(Dir.Exists("dst/Pelistor.ini"));
    EXPECT_FALSE(Dir.Exists("dst/Pelistor.edd"));
    EXPECT_EQ(Agent.RemoveDriver(0, dst.c_str()), 1);  // nothing left: still true
}
