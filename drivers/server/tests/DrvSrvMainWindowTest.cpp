// The server window on the offscreen platform, in this process: its texts, the log memo,
// the terminal lock, the timer that follows the block, and the remote-access page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/tests/ModbusTestServer.h"
#include "drivers/server/DrvSrvMainWindow.h"
#include "drivers/server/tests/ServerFixture.h"

using namespace SrvTest;
using DrvSrvMainWindow::TServerWindow;

namespace {

class TRemoteDriver : public Modbus_Protocol::TModbustcp_Driver {
public:
    bool SupportsRemoteAccess() const override { return true; }
};

class DrvSrvMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FHost = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return Win::LRESULT(0); });
        static int serial = 0;
        FBlockName = "Window_" + std::to_string(++serial) + ".dat";
        ASSERT_TRUE(CreateModuleBlock(FBlock, FBlockName, FHost)) << FBlock.LastError();
        ASSERT_TRUE(FServerSide.OpenBlock(FBlockName)) << FServerSide.LastError();
        FOptions.Port = FDevice.Port();
    }
    void TearDown() override
    {
        FWindow.reset();
        FServerSide.Close();
        FBlock.Close();
        if (Win::IsWindow(FHost))
            Win::DestroyWindowHandle(FHost);
    }

    TServerWindow& Make(DrvShared::TDriver& driver)
    {
        WriteDriverFiles(FFolder, FOptions);
        FWindow = std::make_unique<TServerWindow>(
            driver, &FServerSide,
            DrvSrvMainWindow::TServerFiles{FFolder.File("Veltmark.cfg"), FFolder.File("Veltmark.ini"),
                                           FFolder.File("Veltmark.ico")});
        EXPECT_TRUE(FWindow->Create());
        return *FWindow;
    }

    template <class T>
    T* Child(const char* name)
    {
        T* child = FWindow->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* label) { return Child<QLabel>(label)->text(); }
    QStringList MemoLines(const char* memo)
    {
        const QString text = Child<QPlainTextEdit>(memo)->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    TDriverFolder FFolder;
    TModbusTestServer FDevice;
    TConfigOptions FOptions;
    std::string FBlockName;
    Intercom::TIntercomInterface FBlock;       // the module's side
    Intercom::TIntercomInterface FServerSide;  // the server's side
    Win::HWND FHost = 0;
    // The drivers outlive the window that uses one of them.
    Modbus_Protocol::TModbustcp_Driver FModbus;
    TRemoteDriver FRemoteDriver;
    std::unique_ptr<TServerWindow> FWindow;
};

}  // namespace

TEST_F(DrvSrvMainWindowTest, ShowsTheBlockAndTheServerAndRegistersItself)
{
    FBlock.Info.SetState(2);
    FBlock.Info.SetHeartbeat(41);
    TServerWindow& window = Make(FModbus);

    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Драйвер протоколоа MODBUS TCP"));
    EXPECT_EQ(Text("LogoLabel"), QString::fromUtf8("Драйвер протокола MODBUS TCP. Версия 4.0"));
    EXPECT_EQ(Text("DriverNameValue"), QString::fromUtf8("Драйвер протокола MODBUS TCP. Версия 4.0"));
    EXPECT_EQ(Text("DriverStateValue"), QString::fromUtf8("В работе"));
    EXPECT_EQ(Text("TagCountValue"), "3");
    EXPECT_EQ(Text("ModuleHeartbeatValue"), "41");
    EXPECT_EQ(Text("ConfigFileValue"), QString::fromStdString(FFolder.File("Veltmark.cfg")));
    EXPECT_EQ(Text("DeviceCountValue"), "1");
    EXPECT_EQ(Text("ThreadCountValue"), "1");
    EXPECT_EQ(Text("ProcessIdValue"), QString::number(getpid()));
    EXPECT_EQ(Text("WindowIdValue"), QString::number(window.Handle()));
    EXPECT_EQ(Text("DurationValue"), "-------");

    // Registered in slot 0 with the run flag set by the server itself.
    EXPECT_EQ(FBlock.Server.ProcessId(), getpid());
    EXPECT_EQ(FBlock.Server.Window(), window.Handle());
    EXPECT_EQ(FBlock.Server.RunFlag(), 1);

    auto* devices = Child<QComboBox>("DeviceCombo");
    ASSERT_EQ(devices->count(), 1);
    EXPECT_EQ(devices->itemText(0), "PLC 1");
    EXPECT_EQ(DrvThreads::ServerState().SelectedIndex, 0);

    // The offscreen platform has no tray: the error is reported and the window shows.
    EXPECT_FALSE(window.HasTrayIcon());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(MemoLines("LogMemo"), QStringList{QString::fromUtf8("(-16) Ошибка загрузки пиктограммы главного окна.")});
    EXPECT_EQ(FBlock.Errors.Count(), 1);

    // The Modbus driver declares no remote access: its page is not there.
    auto* pages = Child<QTabWidget>("Pages");
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QString::fromUtf8("Состояние"), QString::fromUtf8("Устройства"),
                                 QString::fromUtf8("Журнал")}));
}

TEST(DrvSrvMainWindow, StateTexts)
{
    const std::pair<uint8_t, const char*> rows[] = {
        {1, "Инициализация"}, {2, "В работе"}, {3, "Остановлен"}, {0, "Неизвестно"}, {4, "Неизвестно"}};
    for (const auto& [state, text] : rows)
        EXPECT_EQ(DrvSrvMainWindow::StateText(state), text) << int(state);
}

TEST(DrvSrvMainWindow, DelayOnStartSwitchesTheWaitOnForAnyPositiveValue)
{
    TDriverFolder folder;
    const std::string path = folder.File("Veltmark.ini");
    EXPECT_TRUE(DrvSrvMainWindow::DelayOnStart(path));  // no file: the default 3000
    const std::pair<const char*, bool> rows[] = {
        {"0", false}, {"1", true}, {"3000", true}, {"-5", false}, {"soon", true}};
    for (const auto& [value, delay] : rows) {
        WriteBytes(path, std::string("[server]\r\ndelay_on_start=") + value + "\r\n");
        EXPECT_EQ(DrvSrvMainWindow::DelayOnStart(path), delay) << value;
    }
    WriteBytes(path, "[other]\r\ndelay_on_start=0\r\n");
    EXPECT_TRUE(DrvSrvMainWindow::DelayOnStart(path));
}

TEST_F(DrvSrvMainWindowTest, LogMemoKeepsTheNewest501LinesAndClears)
{
    TServerWindow& window = Make(FModbus);
    Child<QPushButton>("ClearLogButton")->click();
    EXPECT_TRUE(MemoLines("LogMemo").isEmpty());

    for (int i = 1; i <= 600; ++i) {
        const std::string text = "строка " + std::to_string(i);
        Win::SendMessage(window.Handle(), DrvSrvMainWindow::LogMessage, Win::WPARAM(intptr_t(-i)),
                         reinterpret_cast<Win::LPARAM>(text.c_str()));
    }
    const QStringList lines = MemoLines("LogMemo");
    ASSERT_EQ(lines.size(), 501);
    EXPECT_EQ(lines.first(), QString::fromUtf8("(-100) строка 100"));
    EXPECT_EQ(lines.last(), QString::fromUtf8("(-600) строка 600"));
}

TEST_F(DrvSrvMainWindowTest, TerminalLockKeepsTheMemosAndStatisticsUnchanged)
{
    TServerWindow& window = Make(FModbus);
    DrvThreads::ServerState().SetPollTexts("(00)(01)\r\n", "250", "12", "True");
    DrvThreads::ServerState().SetCommandText("Запись команды....\r\n");

    Win::SendMessage(window.Handle(), DrvSrvMainWindow::TerminalMessage, 0, 0);
    Win::SendMessage(window.Handle(), DrvSrvMainWindow::TerminalMessage, 1, 0);
    EXPECT_TRUE(MemoLines("RequestMemo").isEmpty());
    EXPECT_TRUE(MemoLines("CommandMemo").isEmpty());
    EXPECT_EQ(Text("IntervalValue"), "-------");

    Child<QCheckBox>("TerminalLockCheck")->setChecked(false);
    Win::SendMessage(window.Handle(), DrvSrvMainWindow::TerminalMessage, 0, 0);
    EXPECT_EQ(Child<QPlainTextEdit>("RequestMemo")->toPlainText(), "(00)(01)\n");
    EXPECT_EQ(Text("IntervalValue"), "250");
    EXPECT_EQ(Text("DurationValue"), "12");
    EXPECT_EQ(Text("LinkValue"), "True");
    EXPECT_TRUE(MemoLines("CommandMemo").isEmpty());  // only message 1 refreshes it
    Win::SendMessage(window.Handle(), DrvSrvMainWindow::TerminalMessage, 1, 0);
    EXPECT_EQ(Child<QPlainTextEdit>("CommandMemo")->toPlainText(), QString::fromUtf8("Запись команды....\n"));
}

TEST_F(DrvSrvMainWindowTest, TimerStartsPollingAndTheUnloadButtonStopsTheServer)
{
    FDevice.WithMap([](modbus_mapping_t& map) { map.tab_registers[0] = 321; });
    TServerWindow& window = Make(FModbus);
    const Win::HWND handle = window.Handle();
    EXPECT_FALSE(window.Threads()->Running());  // not before the first tick

    ASSERT_TRUE(Win::WaitProcessing([&] { return RecordValue(FBlock, 0) == 321.0f; }, 10000));
    EXPECT_TRUE(window.Threads()->Running());
    EXPECT_GE(FBlock.Server.Heartbeat(), 1);

    Child<QPushButton>("UnloadButton")->click();
    EXPECT_TRUE(window.Closing());
    EXPECT_FALSE(Win::IsWindow(handle));
    EXPECT_EQ(FBlock.Server.RunFlag(), 0);
    EXPECT_EQ(window.Threads(), nullptr);
}

TEST_F(DrvSrvMainWindowTest, ClosesWhenTheHostWindowIsGone)
{
    TServerWindow& window = Make(FModbus);
    Win::DestroyWindowHandle(FHost);
    EXPECT_TRUE(Win::WaitProcessing([&] { return window.Closing(); }, 5000));
    EXPECT_EQ(FBlock.Server.RunFlag(), 0);
}

TEST_F(DrvSrvMainWindowTest, RemoteAccessPageAndChannelForADeclaringDriver)
{
    FOptions.RemoteEnabled = true;
    FOptions.RemotePort = 0;  // any free port
    TServerWindow& window = Make(FRemoteDriver);
    auto* pages = Child<QTabWidget>("Pages");
    EXPECT_EQ(pages->tabText(pages->count() - 1), QString::fromUtf8("Удаленный доступ"));

    // Switched on with polling at the first tick.
    ASSERT_TRUE(Win::WaitProcessing([&] { return window.RemoteServer()->Active(); }, 5000));
    const std::string body = "<ZPX><GET_SERVICE_NAME/></ZPX>";
    const TReply reply =
        Exchange(window.RemoteServer()->Port(), RequestBytes(RequestHeader("", 0, 1, body.size()), body));
    ASSERT_TRUE(reply.Complete);
    EXPECT_EQ(int32_t(reply.Header.Result), 0);
    EXPECT_EQ(reply.Body, "<ZPX>\r\n<GET_SERVICE_NAME name=\"Драйвер протокола MODBUS TCP. Версия 4.0\"/>\r\n</ZPX>");

    // The window copies the remote-access log on its timer.
    ASSERT_TRUE(Win::WaitProcessing([&] { return MemoLines("RemoteMemo").contains("ZPX Request:"); }, 5000));
    EXPECT_TRUE(MemoLines("RemoteMemo").contains(QString::fromStdString(body)));

    FBlock.Server.SetRunFlag(0);
    EXPECT_TRUE(Win::WaitProcessing([&] { return window.Closing(); }, 5000));
    EXPECT_FALSE(window.RemoteServer());
}
