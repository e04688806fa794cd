#include "platform/ipc/Icmp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

bool CanOpen(int type)
{
    const int fd = socket(AF_INET, type, IPPROTO_ICMP);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool EchoPossible()
{
    return CanOpen(SOCK_RAW) || CanOpen(SOCK_DGRAM);
}

class IcmpTest : public ::testing::Test {
protected:
    void TearDown() override { Icmp::ResetPingFunction(); }
};

}  // namespace

TEST_F(IcmpTest, LoopbackAnswersFromItsOwnAddress)
{
    if (!EchoPossible())
        GTEST_SKIP() << "neither raw nor datagram ICMP sockets are permitted here";
    std::string reply = "stale";
    const int time = Icmp::Ping("127.0.0.1", 1000, reply);
    EXPECT_GE(time, 0);
    EXPECT_LT(time, 1000);
    EXPECT_EQ(reply, "127.0.0.1");
}

TEST_F(IcmpTest, AddressTextMustMatchTheReplyExactly)
{
    if (!EchoPossible())
        GTEST_SKIP() << "neither raw nor datagram ICMP sockets are permitted here";
    struct TRow {
        const char* Address;
        const char* Reply;
    };
    // Leading zeros and short forms reach 127.0.0.1, which then answers as "127.0.0.1".
    const TRow rows[] = {{"127.000.000.001", "127.0.0.1"}, {"127.1", "127.0.0.1"}, {"", ""},
                         {"not an address", ""},           {"127.0.0.1x", ""},     {"127.0.0.256", ""}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Address);
        std::string reply = "stale";
        EXPECT_EQ(Icmp::Ping(row.Address, 1000, reply), -1);
        EXPECT_EQ(reply, row.Reply);
    }
}

TEST_F(IcmpTest, EachSocketKindThatMayBeOpenedGetsItsOwnReply)
{
    int tried = 0;
    for (Icmp::TSocketKind kind : {Icmp::TSocketKind::Raw, Icmp::TSocketKind::Datagram}) {
        SCOPED_TRACE(kind == Icmp::TSocketKind::Raw ? "raw" : "datagram");
        std::string reply;
        const int time = Icmp::PingVia(kind, "127.0.0.1", 1000, reply);
        if (time == Icmp::kUnavailable)
            continue;
        ++tried;
        EXPECT_GE(time, 0);
        EXPECT_EQ(reply, "127.0.0.1");
    }
    if (tried == 0)
        GTEST_SKIP() << "neither raw nor datagram ICMP sockets are permitted here";
}

TEST_F(IcmpTest, ConcurrentPingsEachFindTheirOwnReply)
{
    // Raw sockets see every echo reply of the machine; a thread must not take another's.
    if (!EchoPossible())
        GTEST_SKIP() << "neither raw nor datagram ICMP sockets are permitted here";
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                std::string reply;
                if (Icmp::Ping("127.0.0.1", 2000, reply) >= 0 && reply == "127.0.0.1")
                    ++answered;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 80);
}

TEST_F(IcmpTest, TestsCanReplaceTheEcho)
{
    std::string askedAddress;
    int askedTimeout = 0;
    Icmp::SetPingFunction([&](const std::string& address, int timeoutMs, std::string& reply) {
        askedAddress = address;
        askedTimeout = timeoutMs;
        reply = "10.0.0.9";
        return 12;
    });
    std::string reply;
    EXPECT_EQ(Icmp::Ping("10.0.0.9", 500, reply), 12);
    EXPECT_EQ(reply, "10.0.0.9");
    EXPECT_EQ(askedAddress, "10.0.0.9");
    EXPECT_EQ(askedTimeout, 500);

    Icmp::ResetPingFunction();
    EXPECT_EQ(Icmp::Ping("", 500, reply), -1);
    EXPECT_EQ(reply, "");
}
