#include "platform/win/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

using namespace Win;

namespace {

constexpr uint32_t Bound = 10000;  // no test waits longer for anything

// Spins (without serving messages) until a send or post is queued for the window.
bool WaitQueued(HWND h, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Bound);
    while (QueuedMessageCount(h) < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs the calling thread's Qt loop until quit() or the bound.
void RunLoop(QEventLoop& loop)
{
    QTimer::singleShot(Bound, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(WindowSend, SameThreadSendRunsTheHandlerAtOnce)
{
    std::vector<UINT> seen;
    std::thread::id ranOn;
    const HWND h = CreateWindowHandle([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back(msg);
        ranOn = std::this_thread::get_id();
        return static_cast<LRESULT>(w) * 100 + l;
    });
    ASSERT_NE(h, 0u);
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 3, -4), 296);
    ASSERT_EQ(seen, std::vector<UINT>{WM_USER + 1});
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    DestroyWindowHandle(h);
}

TEST(WindowSend, CrossThreadSendWaitsUntilTheOwnerHandledIt)
{
    std::atomic<bool> senderReturned{false};
    std::atomic<bool> returnedBeforeHandled{false};
    std::thread::id ranOn;
    const HWND h = CreateWindowHandle([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        ranOn = std::this_thread::get_id();
        returnedBeforeHandled = senderReturned.load();
        return msg == 1246 ? static_cast<LRESULT>(w) * 2 + 1 : 0;
    });
    ASSERT_NE(h, 0u);
    LRESULT result = -1;
    std::thread sender([&] {
        result = SendMessage(h, 1246, 20, 0);
        senderReturned = true;
    });
    EXPECT_TRUE(WaitProcessing([&] { return senderReturned.load(); }, Bound));
    sender.join();
    EXPECT_EQ(result, 41);
    EXPECT_FALSE(returnedBeforeHandled);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    DestroyWindowHandle(h);
}

TEST(WindowSend, SendsAreServedByTheOwnersQtLoop)
{
    QEventLoop loop;
    const HWND h = CreateWindowHandle([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_USER + 200)
            loop.quit();
        return 2002;
    });
    ASSERT_NE(h, 0u);
    auto sent = std::async(std::launch::async, [h] { return SendMessage(h, WM_USER + 200, 2002, 0); });
    RunLoop(loop);
    ASSERT_EQ(sent.wait_for(std::chrono::milliseconds(Bound)), std::future_status::ready);
    EXPECT_EQ(sent.get(), 2002);
    DestroyWindowHandle(h);
}

// A sender waiting on a window that dies gets 0 and the message is never handled.
TEST(WindowSend, PendingSendGivesUpWhenTheWindowDies)
{
    enum class TDeath { DestroyedByOwner, DestroyedFromAnotherThread, OwnerThreadEnds };
    for (TDeath death : {TDeath::DestroyedByOwner, TDeath::DestroyedFromAnotherThread, TDeath::OwnerThreadEnds}) {
        SCOPED_TRACE(static_cast<int>(death));
        std::atomic<int> userMessages{0};
        auto handler = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg >= WM_USER)
                ++userMessages;
            return 77;
        };
        std::promise<HWND> created;
        std::latch release(1);
        std::thread owner;
        HWND h = 0;
        if (death == TDeath::DestroyedByOwner) {
            h = CreateWindowHandle(handler);
        } else {
            // An owner that never serves its messages.
            owner = std::thread([&] {
                created.set_value(CreateWindowHandle(handler));
                release.wait();
            });
            h = created.get_future().get();
        }
        ASSERT_NE(h, 0u);

        auto sent = std::async(std::launch::async, [h] { return SendMessage(h, WM_USER + 1, 0, 0); });
        ASSERT_TRUE(WaitQueued(h, 1));
        if (death == TDeath::OwnerThreadEnds) {
            release.count_down();
            owner.join();
        } else {
            DestroyWindowHandle(h);
        }
        ASSERT_EQ(sent.wait_for(std::chrono::milliseconds(Bound)), std::future_status::ready);
        EXPECT_EQ(sent.get(), 0);
        EXPECT_FALSE(IsWindow(h));
        if (owner.joinable()) {
            release.count_down();
            owner.join();
        }
        EXPECT_EQ(userMessages, 0);
    }
}

// The owner stops a worker that sits in a SendMessage to the owner's window: waiting
// with WaitProcessing serves that send, so the worker can see the stop and end.
TEST(WindowSend, OwnerStopsAWorkerThatIsInsideASend)
{
    std::atomic<int> handled{0};
    const HWND h = CreateWindowHandle([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; });
    ASSERT_NE(h, 0u);
    std::atomic<bool> finished{false};
    std::jthread worker([&](std::stop_token stop) {
        while (!stop.stop_requested())
            SendMessage(h, WM_USER + 200, 2002, 0);
        finished = true;
    });
    ASSERT_TRUE(WaitProcessing([&] { return handled >= 3; }, Bound));
    ASSERT_TRUE(WaitQueued(h, 1));  // the worker is blocked in its next send now
    worker.request_stop();
    EXPECT_TRUE(WaitProcessing([&] { return finished.load(); }, Bound));
    worker.join();
    DestroyWindowHandle(h);
}

// A thread waiting in a send serves sends to its own windows: A sends to B's window,
// whose handler sends back to A's window while A still waits.
TEST(WindowSend, NestedSendBackToAWaitingSenderCompletes)
{
    std::promise<HWND> bCreated;
    std::atomic<bool> aDone{false};
    std::thread::id aHandlerThread, aThread;
    LRESULT aResult = 0;
    std::thread b([&] {
        HWND aWindow = 0;
        const HWND hb = CreateWindowHandle([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
            aWindow = static_cast<HWND>(w);
            return SendMessage(aWindow, WM_USER + 2, 0, 0) + 1;
        });
        bCreated.set_value(hb);
        WaitProcessing([&] { return aDone.load(); }, Bound);
        DestroyWindowHandle(hb);
    });
    const HWND hb = bCreated.get_future().get();
    ASSERT_NE(hb, 0u);
    std::thread a([&] {
        aThread = std::this_thread::get_id();
        const HWND ha = CreateWindowHandle([&](UINT, WPARAM, LPARAM) -> LRESULT {
            aHandlerThread = std::this_thread::get_id();
            return 10;
        });
        aResult = SendMessage(hb, WM_USER + 1, ha, 0);
        aDone = true;
        DestroyWindowHandle(ha);
    });
    a.join();
    b.join();
    EXPECT_EQ(aResult, 11);
    EXPECT_EQ(aHandlerThread, aThread);
}

TEST(WindowPost, PostsArriveInOrderAndOnlyWhenTheOwnerServes)
{
    std::vector<WPARAM> got;
    const HWND h = CreateWindowHandle([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_USER + 5)
            got.push_back(w);
        return 0;
    });
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(PostMessage(h, WM_USER + 5, 0, 0));
    EXPECT_TRUE(got.empty());  // a post never runs inside PostMessage
    std::thread poster([h] {
        for (WPARAM i = 1; i < 200; ++i)
            PostMessage(h, WM_USER + 5, i, 0);
    });
    poster.join();
    EXPECT_TRUE(WaitProcessing([&] { return got.size() == 200; }, Bound));
    std::vector<WPARAM> expected(200);
    for (WPARAM i = 0; i < 200; ++i)
        expected[i] = i;
    EXPECT_EQ(got, expected);
    DestroyWindowHandle(h);
}

TEST(WindowPost, ThreadWithoutQtLoopGetsPostsOnProcessMessages)
{
    std::promise<HWND> created;
    std::atomic<int> got{0};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        const HWND h = CreateWindowHandle([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_CLOSE)
                stop = true;
            else if (msg >= WM_USER)
                ++got;
            return 0;
        });
        created.set_value(h);
        while (!stop) {
            ProcessMessages();
            std::this_thread::yield();
        }
        DestroyWindowHandle(h);
    });
    const HWND h = created.get_future().get();
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostMessage(h, WM_USER + 2, 0, 0));
    EXPECT_TRUE(PostMessage(h, WM_CLOSE, 0, 0));
    owner.join();
    EXPECT_EQ(got, 2);
    EXPECT_FALSE(IsWindow(h));
}

TEST(WindowLife, DestroyOnTheOwnerSendsWmDestroyAndDropsQueuedPosts)
{
    std::vector<UINT> seen;
    const HWND h = CreateWindowHandle([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(msg);
        return 0;
    });
    ASSERT_NE(h, 0u);
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    EXPECT_EQ(QueuedMessageCount(h), 2u);
    DestroyWindowHandle(h);
    ProcessMessages();
    EXPECT_EQ(seen, std::vector<UINT>{WM_DESTROY});
    DestroyWindowHandle(h);  // a second destroy is harmless
    EXPECT_EQ(seen.size(), 1u);
}

TEST(WindowLife, HandlesAreNeverReusedAndDeadHandlesAnswerNothing)
{
    std::set<HWND> handles;
    HWND previous = 0;
    for (int i = 0; i < 50; ++i) {
        const HWND h = CreateWindowHandle([](UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
        ASSERT_NE(h, 0u);
        EXPECT_GT(h, previous);
        EXPECT_LE(h, 0x7FFFFFFFu);
        previous = h;
        EXPECT_TRUE(handles.insert(h).second);
        EXPECT_TRUE(IsWindow(h));
        DestroyWindowHandle(h);
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
        EXPECT_EQ(SetTimer(h, 1, 10), 0u);
    }
    EXPECT_FALSE(IsWindow(0));
    EXPECT_FALSE(PostMessage(0, WM_CLOSE, 0, 0));
    EXPECT_EQ(SendMessage(0, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(CreateWindowHandle(nullptr), 0u);
}

TEST(WindowLife, WindowsEndWithTheirThread)
{
    HWND h = 0;
    std::thread owner([&] { h = CreateWindowHandle([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }); });
    owner.join();
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
}

TEST(WindowTimer, TimerTicksInTheOwnerThreadUntilKilled)
{
    std::thread::id ownerThread;
    std::vector<std::thread::id> tickThreads;
    std::vector<WPARAM> ids;
    bool killed = false, killedAgain = true;
    size_t ticksAtKill = 0, ticksLater = 0;
    std::thread owner([&] {
        ownerThread = std::this_thread::get_id();
        const HWND h = CreateWindowHandle([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg == WM_TIMER) {
                tickThreads.push_back(std::this_thread::get_id());
                ids.push_back(w);
            }
            return 0;
        });
        if (SetTimer(h, 7, 10) != 7)
            return;
        WaitProcessing([&] { return ids.size() >= 3; }, Bound);
        killed = KillTimer(h, 7);
        killedAgain = KillTimer(h, 7);
        ticksAtKill = ids.size();
        WaitProcessing([] { return false; }, 60);
        ticksLater = ids.size();
        DestroyWindowHandle(h);
    });
    owner.join();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids, std::vector<WPARAM>(ids.size(), 7));
    EXPECT_EQ(tickThreads, std::vector<std::thread::id>(ids.size(), ownerThread));
    EXPECT_TRUE(killed);
    EXPECT_FALSE(killedAgain);
    EXPECT_EQ(ticksLater, ticksAtKill);
}

TEST(WindowTimer, TimerSetFromAnotherThreadTicksInTheOwnersLoop)
{
    QEventLoop loop;
    int ticks = 0;
    bool onOwner = true;
    const auto self = std::this_thread::get_id();
    HWND h = 0;
    h = CreateWindowHandle([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && w == 3) {
            onOwner = onOwner && std::this_thread::get_id() == self;
            if (++ticks == 2) {
                KillTimer(h, 3);  // from inside its own tick
                loop.quit();
            }
        }
        return 0;
    });
    ASSERT_NE(h, 0u);
    uintptr_t set = 0;
    std::thread([&] { set = SetTimer(h, 3, 10); }).join();
    EXPECT_EQ(set, 3u);
    RunLoop(loop);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(onOwner);
    DestroyWindowHandle(h);
}

TEST(WindowTimer, DestroyingTheWindowStopsItsTimers)
{
    int ticks = 0;
    HWND h = 0;
    h = CreateWindowHandle([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && ++ticks == 1)
            DestroyWindowHandle(h);  // from inside a tick, as a window that closes itself
        return 0;
    });
    ASSERT_NE(h, 0u);
    ASSERT_EQ(SetTimer(h, 1, 10), 1u);
    ASSERT_EQ(SetTimer(h, 2, 10), 2u);
    EXPECT_TRUE(WaitProcessing([&] { return ticks >= 1; }, Bound));
    WaitProcessing([] { return false; }, 60);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(IsWindow(h));
}
