// The value buffer between the GUI thread (adds) and the agent thread (flushes): the
// host's answer, the overflow rule, and a hand-over that neither loses nor doubles.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "agent/MBusBuffer.h"
#include "agent/MBusThrd.h"
#include "platform/win/Window.h"

namespace {

constexpr Win::UINT kMessage = Win::WM_USER + 1000;

// A host window in the test thread that records the ids of the blocks it takes.
struct THostWindow {
    explicit THostWindow(std::function<bool()> takes = [] { return true; }) : Takes(std::move(takes))
    {
        Handle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) -> Win::LRESULT {
            if (msg != kMessage || w != 2002)
                return 0;
            ++Calls;
            if (!Takes())
                return 0;
            const auto* block = reinterpret_cast<const HostRecords::TTagValueBlock*>(l);
            ModuleIds.push_back(block->ModuleId);
            for (int32_t i = 0; i < block->Count; ++i)
                Ids.push_back(block->Entries[i].Id);
            return 2002;
        });
    }
    ~THostWindow() { Win::DestroyWindowHandle(Handle); }
    std::function<bool()> Takes;
    Win::HWND Handle = 0;
    int Calls = 0;
    std::vector<int32_t> Ids;
    std::vector<int32_t> ModuleIds;
};

// Runs one Flush on another thread, as the agent thread does, serving the host window
// here meanwhile.
void FlushFromAgentThread(MBusBuffer::TReceivedBuffer& buffer)
{
    std::atomic<bool> done{false};
    std::thread agent([&] {
        buffer.Flush();
        done = true;
    });
    EXPECT_TRUE(Win::WaitProcessing([&] { return done.load(); }, 10000));
    agent.join();
}

}  // namespace

TEST(ValueBuffer, EntriesCarryIdValueAndTimeAndReachTheHostOnFlush)
{
    THostWindow host;
    MBusBuffer::TReceivedBuffer buffer(host.Handle, kMessage, 7);
    ASSERT_TRUE(buffer.AddValue(42, 2.5f));
    const auto pending = buffer.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].Id, 42);
    EXPECT_EQ(pending[0].Value, 2.5f);
    EXPECT_EQ(pending[0].OldValue, 2.5f);
    EXPECT_GT(pending[0].Date, 700000);

    FlushFromAgentThread(buffer);
    EXPECT_EQ(host.Ids, std::vector<int32_t>{42});
    EXPECT_EQ(host.ModuleIds, std::vector<int32_t>{7});
    EXPECT_EQ(buffer.Count(), 0);

    FlushFromAgentThread(buffer);  // empty: no call
    EXPECT_EQ(host.Calls, 1);
}

TEST(ValueBuffer, RefusedBlockStaysAndAFullBufferDropsTheHundredOldest)
{
    THostWindow host([] { return false; });
    MBusBuffer::TReceivedBuffer buffer(host.Handle, kMessage, 1);
    for (int32_t id = 1; id <= 1204; ++id)
        ASSERT_TRUE(buffer.AddValue(id, 0));
    FlushFromAgentThread(buffer);
    EXPECT_EQ(host.Calls, 1);
    ASSERT_EQ(buffer.Count(), 1204);
    EXPECT_EQ(buffer.Pending().front().Id, 1);

    // The 1205th add tries the host once more, then drops the 100 oldest.
    ASSERT_TRUE(buffer.AddValue(1205, 0));
    EXPECT_EQ(host.Calls, 2);
    const auto pending = buffer.Pending();
    ASSERT_EQ(pending.size(), 1105u);
    EXPECT_EQ(pending.front().Id, 101);
    EXPECT_EQ(pending[1103].Id, 1204);
    EXPECT_EQ(pending[1104].Id, 1205);
}

TEST(ValueBuffer, WithoutHostWindowOrMessageTheFlushDiscards)
{
    for (const auto& [window, message] : {std::pair<Win::HWND, int32_t>{0, kMessage}, {12345, 0}, {12345, -1}}) {
        MBusBuffer::TReceivedBuffer buffer(window, message, 1);
        buffer.AddValue(1, 1);
        buffer.AddValue(2, 2);
        buffer.Flush();
        EXPECT_EQ(buffer.Count(), 0);
    }
}

CoreRecords::TVariableInfo MapTag(int32_t id, const char* name, float max)
{
    CoreRecords::TVariableInfo info{};
    info.Id = id;
    std::strcpy(info.Name, name);
    std::strcpy(info.Address, "MB:1");
    info.Max = max;
    return info;
}

TEST(ValueBuffer, FromVarBufferOnlyPairsThatStartATag)
{
    MBusVars::TAGENTVariableList map;
    const auto tag = MapTag;
    ASSERT_TRUE(map.AddTag(tag(10, "A", 100)));     // 16-bit: register 0
    ASSERT_TRUE(map.AddTag(tag(20, "B", 100000)));  // 32-bit: registers 1 and 2
    map.AssignAddresses();
    MBusBuffer::TReceivedBuffer buffer(0, 0, 1);
    MBusVars::TVarBufferClass pairs;
    pairs.Add(1, 5.5f);
    pairs.Add(2, 6);  // the second register of B starts no tag
    pairs.Add(0, -1);
    buffer.AddFromVarBuffer(map, pairs);
    EXPECT_EQ(pairs.Count(), 0);
    const auto pending = buffer.Pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].Id, 20);
    EXPECT_EQ(pending[0].Value, 5.5f);
    EXPECT_EQ(pending[1].Id, 10);
    EXPECT_EQ(pending[1].Value, -1);
}

// The agent thread flushes without pause while this thread adds and serves the host
// window, which refuses every third block: every id arrives exactly once, in order.
// The adds pause for the event loop as socket events do, so the overflow rule (tested
// above) never applies.
TEST(ValueBuffer, ConcurrentAddsAndFlushesNeitherLoseNorDouble)
{
    int call = 0;
    THostWindow host([&] { return ++call % 3 != 0; });
    MBusBuffer::TReceivedBuffer buffer(host.Handle, kMessage, 1);
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::thread agent([&] {
        while (!stop)
            buffer.Flush();
        ended = true;
    });
    constexpr int32_t kCount = 20000;
    for (int32_t id = 1; id <= kCount; ++id) {
        ASSERT_TRUE(buffer.AddValue(id, 0));
        if (id % 50 == 0) {
            Win::ProcessMessages();
            ASSERT_TRUE(Win::WaitProcessing([&] { return buffer.Held() < 1000; }, 10000));
        }
    }
    EXPECT_TRUE(Win::WaitProcessing([&] { return buffer.Count() == 0 && host.Ids.size() >= size_t(kCount); }, 10000));
    stop = true;
    EXPECT_TRUE(Win::WaitProcessing([&] { return ended.load(); }, 10000));
    agent.join();
    ASSERT_EQ(host.Ids.size(), size_t(kCount));
    for (int32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(host.Ids[i], i + 1) << "at " << i;
}

// The agent thread sleeps until a write request left values: it hands them over in one
// block as soon as the request's last value is in, and tries a refused block again by
// itself, with no further write to wake it.
TEST(AgentThread, HandsOverAWriteRequestInOneBlockAndRetriesARefusal)
{
    MBusVars::TAGENTVariableList map;
    for (int32_t id = 1; id <= 3; ++id)
        ASSERT_TRUE(map.AddTag(MapTag(id, ("T" + std::to_string(id)).c_str(), 100)));
    map.AssignAddresses();
    int call = 0;
    THostWindow host([&] { return ++call > 1; });
    MBusBuffer::TReceivedBuffer buffer(host.Handle, kMessage, 1);
    {
        MBusThrd::TAgentThread thread(nullptr, &buffer, nullptr);
        thread.Resume();
        MBusVars::TVarBufferClass pairs;
        pairs.Add(2, 1);
        pairs.Add(0, 2);
        pairs.Add(1, 3);
        buffer.AddFromVarBuffer(map, pairs);
        ASSERT_TRUE(Win::WaitProcessing([&] { return host.Ids.size() >= 3 && buffer.Held() == 0; }, 10000));
        EXPECT_EQ(host.Ids, (std::vector<int32_t>{3, 1, 2}));
        EXPECT_EQ(host.Calls, 2);  // the refused block and the same three again
        thread.Terminate();
        ASSERT_TRUE(Win::WaitProcessing([] { return MBusThrd::GetRunningAgentThreads() == 0; }, 10000));
    }
    EXPECT_EQ(host.Calls, 2);
}
