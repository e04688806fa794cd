// The state window: what it shows of the records it receives through message 2024, from
// its own thread, from another thread and from a real connection on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "agent/MBusComm.h"
#include "agent/MBusConf.h"
#include "agent/MBusStat.h"
#include "agent/MBusVars.h"
#include "agent/tests/AgentProject.h"
#include "core/HostUi.h"
#include "platform/format/DateTime.h"
#include "testing/ScriptedUi.h"

namespace {

using MBusComm::TAGENTThreadDataState;
using MBusStat::TTCPAgentState;

// QString::toStdString returns UTF-8, so the text can be compared directly with the Cyrillic
// literals used as expectations below.
std::string Text(const QLabel* label)
{
    return label->text().toStdString();
}

std::string Text(const QPlainTextEdit* memo)
{
    return memo->toPlainText().toStdString();
}

// One consistent exchange: the fields repeat what the packet bytes say (function 3, start 2,
// quantity 1), and the answer carries the value 0x002A. Received and ErrorCode keep their
// defaults, which the window shows as an error-free packet. Tests change single fields of the copy
// they get.
TAGENTThreadDataState ReadRecord()
{
    TAGENTThreadDataState s;
    s.Time = DateTime::EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    s.RemoteHost = "127.0.0.1";
    s.FunctionCode = 3;
    s.StartAddress = 2;
    s.Quantity = 1;
    // The explicit length is required: the packet starts with a zero byte, so a string built from
    // the bare pointer would be empty. The header's length field counts the bytes after it, 6 here
    // and 5 in the answer, which gives 12 and 11 bytes in total.
    s.Request = std::string("\x00\x01\x00\x00\x00\x06\xFF\x03\x00\x02\x00\x01", 12);
    s.Answer = std::string("\x00\x01\x00\x00\x00\x05\xFF\x03\x02\x00\x2A", 11);
    s.ActiveConnections = 2;
    s.ProcessingTime = 3;
    s.TimingText = "1/0/2";
    return s;
}

// The memo text for the packets of ReadRecord. It depends on Request and Answer alone, so tests
// that change other fields can still compare with it.
const char* kReadExchange =
    "Remote Host->Modbus TCP Agent: \n"
    "(00)(01)(00)(00)(00)(06)(FF)(03)(00)(02)(00)(01)\n"
    "Modbus TCP Agent->Remote Host: \n"
    "(00)(01)(00)(00)(00)(05)(FF)(03)(02)(00)(2A)\n";

TEST(MBusStat, DataToHexWritesEachByteInParentheses)
{
    EXPECT_EQ(MBusStat::DataToHex(""), "");
    // The leading zero byte needs the explicit length 4. Digits are upper case and padded to two,
    // so 0x0a becomes (0A).
    EXPECT_EQ(MBusStat::DataToHex(std::string("\x00\x0a\xff\x7f", 4)), "(00)(0A)(FF)(7F)");
}

TEST(MBusStat, WindowRegistersItsHandleForItsLifetime)
{
    MBusConf::AgentSettings().DeviceName = "Узел 7";
    MBusConf::AgentSettings().Manufacturer = "Завод";
    // A handle left registered by an earlier test would show up here.
    EXPECT_EQ(MBusStat::StateWindowHandle(), 0u);
    {
        // The inner block ends the window's life before the last handle check, so that check sees
        // the effect of the destructor.
        TTCPAgentState window(nullptr, nullptr);
        ASSERT_NE(window.Handle(), 0u);
        EXPECT_EQ(MBusStat::StateWindowHandle(), window.Handle());
        EXPECT_EQ(window.windowTitle().toStdString(), "Состояние MODBUS-TCP агента");
        EXPECT_EQ(Text(window.NodeName), "Узел 7");
        EXPECT_EQ(Text(window.Manufacturer), "Завод");
    }
    EXPECT_EQ(MBusStat::StateWindowHandle(), 0u);
    // The settings object is shared by the whole process, so the names set above are replaced by
    // the defaults before other tests read them.
    MBusConf::SetDefaultAgentSettings(MBusConf::AgentSettings());
}

TEST(MBusStat, ReadRequestFillsFieldsAndReadingMemo)
{
    AgentTest::TTempProject project;
    project.Load();
    MBusVars::TAGENTVariableList map;
    ASSERT_TRUE(map.LoadFromProject());

    // The map serves the TagCount field: the default project maps five tags.
    TTCPAgentState window(nullptr, &map);
    TAGENTThreadDataState s = ReadRecord();
    // The message carries a pointer to a local record. That works because SendMessage returns
    // after the window has handled the message, so the record outlives its use and the fields can
    // be checked at once.
    Win::SendMessage(window.Handle(), MBusComm::kStateMessage, 0, reinterpret_cast<Win::LPARAM>(&s));

    // Milliseconds are padded to three digits, so 45 appears as 045.
    EXPECT_EQ(Text(window.LastTime), "05-мар-2024 : 07-08-09-045");
    EXPECT_EQ(Text(window.ReceivedSize), "12");
    EXPECT_EQ(Text(window.PacketSize), "12");
    // This one label joins three things: the 11 bytes of the answer, ProcessingTime and
    // TimingText.
    EXPECT_EQ(Text(window.SentSize), "11 Time = 3 1/0/2");
    EXPECT_EQ(Text(window.ActiveConnections), "2");
    EXPECT_EQ(Text(window.RemoteHost), "127.0.0.1");
    EXPECT_EQ(Text(window.FunctionCode), "3");
    EXPECT_EQ(Text(window.StartAddress), "2");
    EXPECT_EQ(Text(window.Quantity), "1");
    EXPECT_EQ(Text(window.PacketBytes), "(00)(01)(00)(00)(00)(06)(FF)(03)(00)(02)(00)(01)");
    EXPECT_EQ(Text(window.TagCount), "5");
    EXPECT_EQ(Text(window.PacketState), "Без ошибок");
    EXPECT_EQ(Text(window.ErrorCode), "0");
    EXPECT_EQ(Text(window.ReadMemo), kReadExchange);
    EXPECT_EQ(Text(window.WriteMemo), "");

    window.ClearButton->click();
    EXPECT_EQ(Text(window.ReadMemo), "");
}

TEST(MBusStat, WriteFunctionsGoToTheWritingMemo)
{
    TTCPAgentState window(nullptr, nullptr);
    // Codes 5, 6, 15 and 16 belong to the writing memo, the remaining ones to the reading memo.
    // The packet bytes still say function 3, so the choice has to follow the FunctionCode field
    // and not the request itself.
    for (int32_t code : {5, 6, 15, 16, 1, 4, 43}) {
        SCOPED_TRACE(code);
        // One window serves the whole loop, so both memos start empty for the next code.
        window.ClearMemos();
        TAGENTThreadDataState s = ReadRecord();
        s.FunctionCode = code;
        s.Received = false;
        s.ErrorCode = 2;
        // Calls the handler directly, without message dispatch. A failed packet still has its
        // exchange written to the memo.
        window.WMAgentState(reinterpret_cast<Win::LPARAM>(&s));
        const bool write = code == 5 || code == 6 || code == 15 || code == 16;
        EXPECT_EQ(Text(write ? window.WriteMemo : window.ReadMemo), kReadExchange);
        EXPECT_EQ(Text(write ? window.ReadMemo : window.WriteMemo), "");
        EXPECT_EQ(Text(window.PacketState), "Ошибка в пакете");
        EXPECT_EQ(Text(window.ErrorCode), "2");
    }
}

TEST(MBusStat, NoticeAndEmptyRecord)
{
    TTCPAgentState window(nullptr, nullptr);
    TAGENTThreadDataState notice;
    notice.RemoteHost = "10.0.0.9";
    notice.FunctionCode = 1;
    notice.Quantity = -1;
    // A notice carries readable text in Request, which must appear as it is and not as hex bytes,
    // both in the reading memo and in the error field.
    notice.Request = "10.0.0.9: отказано в доступе.";
    Win::SendMessage(window.Handle(), MBusComm::kStateMessage, 0, reinterpret_cast<Win::LPARAM>(&notice));
    EXPECT_EQ(Text(window.ReadMemo), "10.0.0.9: отказано в доступе.");
    EXPECT_EQ(Text(window.ErrorCode), "10.0.0.9: отказано в доступе.");
    EXPECT_EQ(Text(window.WriteMemo), "");

    // Function 16 first puts an exchange into the writing memo, so the empty memos checked below
    // show that the null record cleared them.
    TAGENTThreadDataState s = ReadRecord();
    s.FunctionCode = 16;
    window.WMAgentState(reinterpret_cast<Win::LPARAM>(&s));
    Win::SendMessage(window.Handle(), MBusComm::kStateMessage, 0, 0);
    for (QLabel* field : {window.LastTime, window.ReceivedSize, window.SentSize, window.RemoteHost, window.ErrorCode,
                          window.TagCount, window.FunctionCode, window.PacketBytes, window.PacketState})
        EXPECT_EQ(Text(field), "??????");
    EXPECT_EQ(Text(window.ReadMemo), "");
    EXPECT_EQ(Text(window.WriteMemo), "");
    // The node name comes from the settings and not from a record, so the empty record leaves it
    // in place.
    EXPECT_EQ(Text(window.NodeName), MBusConf::AgentSettings().DeviceName);
}

TEST(MBusStat, RecordSentFromAnotherThreadIsShownBeforeTheSendReturns)
{
    TTCPAgentState window(nullptr, nullptr);
    std::atomic<bool> done{false};
    std::string seenAfterSend;
    std::thread sender([&] {
        TAGENTThreadDataState s = ReadRecord();
        s.RemoteHost = "127.0.0.2";
        // The sender is blocked here until the window's thread has handled the message, which
        // keeps its stack record alive for the handler.
        Win::SendMessage(MBusStat::StateWindowHandle(), MBusComm::kStateMessage, 0, reinterpret_cast<Win::LPARAM>(&s));
        done = true;
    });
    // This thread owns the window and must process messages while it waits. Joining first would
    // deadlock, with the sender waiting for the window and the window's thread waiting for the
    // sender. Once done is set, the record has already been shown.
    EXPECT_TRUE(Win::WaitProcessing([&] { return done.load(); }, 5000));
    sender.join();
    EXPECT_EQ(Text(window.RemoteHost), "127.0.0.2");
    EXPECT_EQ(Text(window.ReadMemo), kReadExchange);
}

// The stand-in for the module's engine host: default settings, nothing to hand over.
class TQuietHost : public MBusData::TEngineHost {
public:
    const MBusData::TEngineSettings& GetSettings() const override { return Settings; }
    // GetSettings returns a reference to this member, so the host has to outlive its users.
    MBusData::TEngineSettings Settings;
    void ReportError(int32_t, const std::string&) override {}
    // Discards written values by emptying the caller's buffer.
    void HandOverWrites(MBusVars::TVarBufferClass& pairs) override { pairs.Clear(); }
};

TEST(MBusStat, RequestOnARealConnectionReachesTheWindow)
{
    AgentTest::TTempProject project;
    project.Load();
    // 42 is 0x2A, the data word expected at the end of the answer.
    project.Set("Alpha", 42);
    MBusVars::TAGENTVariableList map;
    ASSERT_TRUE(map.LoadFromProject());
    TQuietHost host;
    MBusComm::TTCPConnection connection(&host, &map, nullptr, nullptr);
    // Port 0 lets the system choose a free port, and BoundPort tells the client which one it was.
    connection.SetPort(0);
    // The handle is looked up through a callback, so the connection can be opened before the
    // window exists.
    connection.SetStateWindow([] { return MBusStat::StateWindowHandle(); });
    ASSERT_EQ(connection.Open(), 0);

    TTCPAgentState window(nullptr, &map);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(connection.BoundPort()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Function 3, register 2 (Alpha), one register.
    const std::string request("\x00\x07\x00\x00\x00\x06\x01\x03\x00\x02\x00\x01", 12);
    // MSG_NOSIGNAL turns a broken connection into an error result instead of a SIGPIPE that would
    // end the test program.
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), 12);

    EXPECT_TRUE(Win::WaitProcessing([&] { return !window.ReadMemo->toPlainText().isEmpty(); }, 5000));
    // The answer repeats transaction 7 and unit 1 of the request, then gives byte count 2 and
    // 0x002A.
    EXPECT_EQ(Text(window.ReadMemo),
              "Remote Host->Modbus TCP Agent: \n"
              "(00)(07)(00)(00)(00)(06)(01)(03)(00)(02)(00)(01)\n"
              "Modbus TCP Agent->Remote Host: \n"
              "(00)(07)(00)(00)(00)(05)(01)(03)(02)(00)(2A)\n");
    EXPECT_EQ(Text(window.RemoteHost), "127.0.0.1");
    EXPECT_EQ(Text(window.FunctionCode), "3");
    EXPECT_EQ(Text(window.ActiveConnections), "1");
    close(fd);
    // The window is declared after the connection and would be destroyed first, so the connection
    // is closed explicitly while the window still exists.
    connection.Close();
}

TEST(MBusStat, ModalWindowClosesWithDa)
{
    Win::HWND seen = 0;
    ScriptedUi::TScript ui;
    // The callback runs while the dialog is modal. It records the registered handle for the
    // comparison after RunDialog and presses the button that ends the dialog with true.
    ui.Drive([&](QWidget* modal) {
        seen = MBusStat::StateWindowHandle();
        auto* window = dynamic_cast<TTCPAgentState*>(modal);
        ASSERT_NE(window, nullptr);
        window->OkButton->click();
    });
    {
        TTCPAgentState window(nullptr, nullptr);
        EXPECT_TRUE(HostUi::Ui().RunDialog(window));
        EXPECT_EQ(seen, window.Handle());
    }
    EXPECT_EQ(MBusStat::StateWindowHandle(), 0u);
}

TEST(MBusStat, HeadlessRunShowsNothingAndReturns)
{
    // No script is installed here, so the call has to return by itself and leave no handle
    // registered.
    MBusStat::ShowAgentStateWindow(0, nullptr);
    EXPECT_EQ(MBusStat::StateWindowHandle(), 0u);
}

}  // namespace
