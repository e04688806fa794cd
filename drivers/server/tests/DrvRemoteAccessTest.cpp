// The remote-access channel with a driver that declares it: request reading over socket
// pairs, the ZPX text queries, and the server over loopback with polling threads whose
// devices requests are addressed to.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/tests/ModbusTestServer.h"
#include "drivers/server/DrvRemoteAccess.h"
#include "drivers/server/tests/ServerFixture.h"

using namespace SrvTest;
using namespace DrvRemoteAccess;

namespace {

const char* const ServiceName = "Драйвер протокола MODBUS TCP. Версия 4.0";

class TRemoteDriver : public Modbus_Protocol::TModbustcp_Driver {
public:
    bool SupportsRemoteAccess() const override { return true; }
};

// Both ends of a connected stream pair; the first is the server's peer.
struct TPair {
    TPair()
    {
        int ends[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        Peer = std::make_unique<TRemotePeer>(ends[0]);
        Client = ends[1];
    }
    ~TPair()
    {
        if (Client >= 0)
            close(Client);
    }
    void Send(const std::string& bytes) { ASSERT_EQ(write(Client, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    std::unique_ptr<TRemotePeer> Peer;
    int Client = -1;
};

std::string Request(const std::string& body, const std::string& domain = "", int32_t address = 0)
{
    return RequestBytes(RequestHeader(domain, address, TextQueryCode, body.size()), body);
}

}  // namespace

TEST(DrvRemoteAccessRead, CompleteRequestsComeOneByOneAndTheRestStaysBuffered)
{
    TPair pair;
    const std::string first = Request("<ZPX></ZPX>");
    const std::string second = Request("<ZPX><GET_SERVICE_NAME/></ZPX>");
    pair.Send(first + second);
    std::string stream;
    TRemoteRequestHeader header{};
    ASSERT_EQ(ReadRemoteRequest(*pair.Peer, 1000, stream, header), int32_t(first.size()));
    EXPECT_EQ(stream, first);
    EXPECT_EQ(pair.Peer->Buffer, second);
    ASSERT_EQ(ReadRemoteRequest(*pair.Peer, 1000, stream, header), int32_t(second.size()));
    EXPECT_EQ(stream, second);
    EXPECT_EQ(int32_t(header.BodyLength), 30);
    EXPECT_TRUE(pair.Peer->Buffer.empty());
}

TEST(DrvRemoteAccessRead, BodyArrivingInSegmentsIsAssembled)
{
    TPair pair;
    const std::string request = Request("<ZPX><GET_SERVICE_NAME/></ZPX>");
    const size_t cuts[] = {0, 100, 311, 320, request.size()};
    std::thread writer([&] {
        for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
            pair.Send(request.substr(cuts[i], cuts[i + 1] - cuts[i]));
            Clock::Sleep(20);  // separate segments
        }
    });
    std::string stream;
    TRemoteRequestHeader header{};
    EXPECT_EQ(ReadRemoteRequest(*pair.Peer, ReceiveTimeoutMs, stream, header), int32_t(request.size()));
    writer.join();
    EXPECT_EQ(stream, request);
}

TEST(DrvRemoteAccessRead, RefusedAndFailedReads)
{
    struct TRow {
        const char* Name;
        std::function<std::string()> Bytes;
        bool CloseAfter;
        int32_t Expected;
    };
    const TRow rows[] = {
        {"second signature letter not V",
         [] {
             auto h = RequestHeader("", 0, 1, 0);
             h.Signature[1] = 'W';
             return RequestBytes(h, "");
         },
         false, ReadRefused},
        {"size field not 311",
         [] {
             auto h = RequestHeader("", 0, 1, 0);
             h.Size = 310;
             return RequestBytes(h, "");
         },
         false, ReadRefused},
        {"negative body length",
         [] {
             auto h = RequestHeader("", 0, 1, 0);
             h.BodyLength = -20;
             return RequestBytes(h, "");
         },
         false, ReadRefused},
        {"body shorter than announced, time-out", [] { return Request("<ZPX></ZPX>").substr(0, 315); }, false,
         ReadFailed},
        {"connection closed before the header is whole", [] { return Request("").substr(0, 200); }, true, ReadRefused},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        pair.Send(row.Bytes());
        if (row.CloseAfter) {
            close(pair.Client);
            pair.Client = -1;
        }
        std::string stream;
        TRemoteRequestHeader header{};
        EXPECT_EQ(ReadRemoteRequest(*pair.Peer, 200, stream, header), row.Expected);
        EXPECT_TRUE(pair.Peer->Buffer.empty());  // the bytes of a failed read are dropped
    }
}

TEST(DrvRemoteAccessZpx, ReplyLines)
{
    const std::string service = "SVC";
    struct TRow {
        const char* Body;
        bool Valid;
        std::vector<std::string> Lines;
    };
    const TRow rows[] = {
        {"<ZPX><GET_SERVICE_NAME/><OTHER/></ZPX>",
         true,
         {"<ZPX>", "<GET_SERVICE_NAME name=\"SVC\"/>", "<ERROR Message=\"Unknoun command!\"/>", "</ZPX>"}},
        {"<ZPX><get_service_name /></ZPX>", true, {"<ZPX>", "<GET_SERVICE_NAME name=\"SVC\"/>", "</ZPX>"}},
        {"<ZPX></ZPX>", true, {"<ZPX>", "</ZPX>"}},
        {"<ZPX><GET_SERVICE_NAME/> loose text</ZPX>",
         true,
         {"<ZPX>", "<GET_SERVICE_NAME name=\"SVC\"/>", "<ERROR Message=\"Invalid expression!\"/>", "</ZPX>"}},
        {"<zpx><GET_SERVICE_NAME/></zpx>", false, {}},
        {"<ZPX></ZPX><ZPX></ZPX>", false, {}},
        {"no element", false, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Body);
        std::vector<std::string> lines;
        EXPECT_EQ(AnswerZpx(row.Body, service, lines), row.Valid);
        if (row.Valid) {
            EXPECT_EQ(lines, row.Lines);
        }
    }
}

namespace {

class DrvRemoteAccessServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDriver.LoadSpecificData(false, "/nonexistent/Veltmark.cfg");
        FDevices = FDriver.MakeDeviceList();
        AddPlc("PLC 5", 5, true);
        AddPlc("PLC 6", 6, false);
        FThreads.CreateThreads(*FDevices, false);
        FThreads.ResumeAll();
        ASSERT_TRUE(WaitUntil([&] { return FThreads.Thread(0)->Running(); }, 2000));
        FServer.SetThreads(&FThreads);
        FServer.Bind("127.0.0.1", 0);
        FServer.Activate();
        ASSERT_TRUE(FServer.Active());
    }
    void TearDown() override
    {
        FServer.Deactivate();
        FThreads.StopAll();
    }

    void AddPlc(const std::string& name, int address, bool enabled)
    {
        DrvTest::AddDevice(*FDevices, {.Name = name, .Port = FDevice.Port(), .Interval = 50, .Address = address});
        DrvShared::TDevice* device = FDevices->Device(FDevices->Count - 1);
        device->Properties().SetProperty("RoutingPrefix", "PLC", DrvShared::pkText);
        device->Properties().SetProperty("Enabled", enabled ? "TRUE" : "FALSE", DrvShared::pkBoolean);
        device->ApplyProperties();
    }

    TModbusTestServer FDevice;
    TRemoteDriver FDriver;
    std::unique_ptr<DrvShared::TDeviceList> FDevices;
    DrvThreads::TThreadsList FThreads;
    TRemoteAccessServer FServer{FDriver};
};

bool Has(const std::string& body, const std::string& line)
{
    return body.find(line + "\r\n") != std::string::npos;
}

}  // namespace

TEST_F(DrvRemoteAccessServerTest, TextQueryIsAnsweredAndASecondClientMeanwhileIsBusy)
{
    const std::string body = "<ZPX><GET_SERVICE_NAME/><OTHER/></ZPX>";
    const TReply reply = Exchange(FServer.Port(), Request(body));
    ASSERT_TRUE(reply.Complete);
    EXPECT_EQ(int32_t(reply.Header.Result), ResultDone);
    EXPECT_EQ(decltype(reply.Header.ErrorCode)(reply.Header.ErrorCode), 0);
    EXPECT_EQ(decltype(reply.Header.ReplyFlag)(reply.Header.ReplyFlag), 1);
    EXPECT_GT(decltype(reply.Header.Time)(reply.Header.Time), 0.0);
    EXPECT_EQ(decltype(reply.Header.BodyLength)(reply.Header.BodyLength), int32_t(Cp1251::FromUtf8(reply.Body).size()));
    EXPECT_EQ(reply.Body, std::string("<ZPX>\r\n<GET_SERVICE_NAME name=\"") + ServiceName +
                              "\"/>\r\n<ERROR Message=\"Unknoun command!\"/>\r\n</ZPX>");

    // The first client is held for a while after its reply: a second one is turned away.
    ASSERT_TRUE(FServer.Serving());
    const TReply busy = Exchange(FServer.Port(), Request(body));
    ASSERT_TRUE(busy.Complete);
    EXPECT_EQ(decltype(busy.Header.Result)(busy.Header.Result), ResultBusy);
    EXPECT_EQ(decltype(busy.Header.ReplyFlag)(busy.Header.ReplyFlag), 1);
    EXPECT_EQ(busy.Body, "Server busy!!!");

    const std::vector<std::string> log = FServer.Log().Lines();
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(log[0], "/------ Client and Server params -------/");
    EXPECT_EQ(log[2], "Remote client address: 127.0.0.1");
    EXPECT_EQ(log[4], "Server address: 127.0.0.1");
    EXPECT_EQ(log[5], "Server port: " + std::to_string(FServer.Port()));
    EXPECT_NE(std::find(log.begin(), log.end(), "Domen name: "), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), body), log.end());
}

TEST_F(DrvRemoteAccessServerTest, InvalidZpxHeaderGetsTheErrorBody)
{
    const TReply reply = Exchange(FServer.Port(), Request("<zpx><GET_SERVICE_NAME/></zpx>"));
    ASSERT_TRUE(reply.Complete);
    EXPECT_EQ(int32_t(reply.Header.Result), ResultError);
    EXPECT_EQ(decltype(reply.Header.ErrorCode)(reply.Header.ErrorCode), ErrorInvalidZpx);
    EXPECT_EQ(reply.Body, "<ZPX Message=\"Invalid ZPX header!\"/></ZPX>");
}

TEST_F(DrvRemoteAccessServerTest, BadSignatureIsAnsweredWithTheLogHoldingTheReadError)
{
    auto header = RequestHeader("", 0, 1, 0);
    header.Signature[1] = 'X';
    TRemoteClient client(FServer.Port());
    ASSERT_TRUE(client.Send(RequestBytes(header, "")));
    const TReply reply = client.Receive();
    ASSERT_TRUE(reply.Complete);
    EXPECT_EQ(int32_t(reply.Header.Result), ResultError);
    EXPECT_TRUE(Has(reply.Body, "Ошибка при чтении данных TCP/IP. Код=-100")) << reply.Body;
    EXPECT_TRUE(Has(reply.Body, "/------ Client and Server params -------/"));
}

TEST_F(DrvRemoteAccessServerTest, DeviceRequestPausesItsThreadAndReleasesItAfterwards)
{
    const std::string body = "raw device request";
    const TReply reply = Exchange(FServer.Port(), Request(body, "plc", 5));
    ASSERT_TRUE(reply.Complete);
    // The device class answers with the base text, which comes back inside the log.
    EXPECT_EQ(int32_t(reply.Header.Result), ResultError);
    EXPECT_TRUE(Has(reply.Body, "Domen name: plc"));
    EXPECT_TRUE(Has(reply.Body, "Device address: 5"));
    EXPECT_TRUE(Has(reply.Body, "THREADS_LIST:: Device found: PLC 5"));
    EXPECT_TRUE(Has(reply.Body, "THREADS_LIST:: DoExternalRequest finished."));
    EXPECT_TRUE(Has(reply.Body, "Внешний запрос не поддерживается драйвером.")) << reply.Body;
    // Polling goes on after the request.
    EXPECT_TRUE(WaitUntil([&] { return !FThreads.Thread(0)->Paused(); }, 2000));
}

TEST_F(DrvRemoteAccessServerTest, UnknownOrDisabledDeviceIsUnavailable)
{
    for (int32_t address : {9, 6}) {
        SCOPED_TRACE(address);
        TRemoteAccessServer server(FDriver);
        server.SetThreads(&FThreads);
        server.Bind("127.0.0.1", 0);
        server.Activate();
        const TReply reply = Exchange(server.Port(), Request("x", "PLC", address));
        ASSERT_TRUE(reply.Complete);
        EXPECT_EQ(int32_t(reply.Header.Result), ResultError);
        EXPECT_TRUE(Has(reply.Body, "Устройство не найдено или недоступно.")) << reply.Body;
        EXPECT_FALSE(FThreads.Thread(0)->Paused());
    }
}

TEST_F(DrvRemoteAccessServerTest, LockDeviceRules)
{
    EXPECT_FALSE(LockDevice(FThreads, "", 5, true));
    EXPECT_FALSE(LockDevice(FThreads, "PLC", -1, true));
    EXPECT_FALSE(LockDevice(FThreads, "PLC", 6, true));  // disabled
    EXPECT_FALSE(LockDevice(FThreads, "PLC", 7, true));  // none
    // Address 0: every thread by its first device, whatever the domain.
    EXPECT_TRUE(LockDevice(FThreads, "", 0, true));
    EXPECT_TRUE(FThreads.Thread(0)->Paused());
    EXPECT_TRUE(LockDevice(FThreads, "", 0, false));
    EXPECT_TRUE(WaitUntil([&] { return !FThreads.Thread(0)->Paused(); }, 2000));
    EXPECT_TRUE(LockDevice(FThreads, "plc", 5, true));
    EXPECT_TRUE(FThreads.Thread(0)->Paused());
    EXPECT_TRUE(LockDevice(FThreads, "PLC", 5, false));
}
