#include "platform/win/Window.h"

#include "platform/ipc/ProcessId.h"
#include "platform/time/Clock.h"
#include "platform/win/HandleRegistry.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Win {
namespace {

struct TThreadQueue;

enum class TState { Pending, Done, Abandoned };

// One queued message, or a piece of work the owner thread must do itself (timers).
struct TItem {
    HWND Handle = 0;
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    std::function<void()> Task;
    std::shared_ptr<TThreadQueue> Sender;  // set for sends only
    TState State = TState::Pending;        // guarded by Sender->Mutex
    LRESULT Result = 0;                    // guarded by Sender->Mutex
};

struct TWindow {
    HWND Handle = 0;
    TMessageHandler Handler;
    std::shared_ptr<TThreadQueue> Owner;
    std::thread::id OwnerThread;
    bool Alive = true;  // guarded by Owner->Mutex
    std::atomic<bool> Destroying{false};
    std::map<uintptr_t, QTimer*> Timers;   // owner thread only
    std::function<TPoint()> ClientOrigin;  // owner thread only
};

// What waits for one thread: sends (served first, and also while the thread itself
// waits inside a send) and posts with internal tasks (served in order).
struct TThreadQueue {
    std::mutex Mutex;
    std::condition_variable Cv;
    std::deque<std::shared_ptr<TItem>> Sends;
    std::deque<std::shared_ptr<TItem>> Posts;
    QObject* Dispatcher = nullptr;  // lives in the owner thread; wakes its Qt loop
    bool WakePending = false;
    bool Dead = false;
    std::set<HWND> Windows;
    std::thread::id Thread;
};

struct TRegistry {
    std::mutex Lock;
    std::unordered_map<HWND, std::shared_ptr<TWindow>> Windows;
};

TRegistry& Registry()
{
    static auto* registry = new TRegistry;  // outlives threads that end during exit
    return *registry;
}

std::shared_ptr<TWindow> Find(HWND h)
{
    TRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    const auto it = r.Windows.find(h);
    return it == r.Windows.end() ? nullptr : it->second;
}

bool IsOwnerThread(const TWindow& w)
{
    return w.OwnerThread == std::this_thread::get_id();
}

void Complete(const std::shared_ptr<TItem>& item, TState state, LRESULT result)
{
    std::lock_guard lock(item->Sender->Mutex);
    item->State = state;
    item->Result = result;
    item->Sender->Cv.notify_all();
}

void ServeAll(const std::shared_ptr<TThreadQueue>& q);

// Caller holds q->Mutex. Threads without a Qt loop are woken through the condition only.
void Wake(const std::shared_ptr<TThreadQueue>& q)
{
    q->Cv.notify_all();
    if (q->Dispatcher && !q->WakePending) {
        q->WakePending = true;
        std::weak_ptr<TThreadQueue> weak = q;
        QMetaObject::invokeMethod(
            q->Dispatcher,
            [weak] {
                if (auto queue = weak.lock()) {
                    {
                        std::lock_guard lock(queue->Mutex);
                        queue->WakePending = false;
                    }
                    ServeAll(queue);
                }
            },
            Qt::QueuedConnection);
    }
}

// Owner thread only. Gives the thread a Qt event dispatcher (an adopted thread has none
// until an event loop object exists) and the object that queued wake-ups land on.
void EnsureDispatcher(const std::shared_ptr<TThreadQueue>& q)
{
    if (q->Dispatcher || !QCoreApplication::instance())
        return;
    {
        QEventLoop ensureEventDispatcher;
    }
    auto* dispatcher = new QObject;
    std::lock_guard lock(q->Mutex);
    q->Dispatcher = dispatcher;
    if (!q->Sends.empty() || !q->Posts.empty())
        Wake(q);
}

struct TThreadHolder {
    std::shared_ptr<TThreadQueue> Queue;
    ~TThreadHolder();
};
thread_local TThreadHolder tHolder;

std::shared_ptr<TThreadQueue> Own()
{
    if (!tHolder.Queue) {
        tHolder.Queue = std::make_shared<TThreadQueue>();
        tHolder.Queue->Thread = std::this_thread::get_id();
    }
    return tHolder.Queue;
}

void DeliverRemote(const HandleRegistry::TRemoteMessage& m);

void StopTimerObject(QTimer* timer)
{
    timer->stop();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    // The timer may be the one whose tick is running right now: delete it from the loop.
    QMetaObject::invokeMethod(
        timer->parent(), [timer] { delete timer; }, Qt::QueuedConnection);
}

void StopAllTimers(TWindow& w)
{
    for (auto& [id, timer] : w.Timers)
        StopTimerObject(timer);
    w.Timers.clear();
}

// Takes the window out of every table; waiting senders get 0 and posts are dropped.
void Unregister(const std::shared_ptr<TWindow>& w)
{
    {
        TRegistry& r = Registry();
        std::lock_guard lock(r.Lock);
        r.Windows.erase(w->Handle);
    }
    HandleRegistry::Withdraw(w->Handle);
    std::vector<std::shared_ptr<TItem>> abandoned;
    {
        std::lock_guard lock(w->Owner->Mutex);
        w->Alive = false;
        w->Owner->Windows.erase(w->Handle);
        auto drop = [&](std::deque<std::shared_ptr<TItem>>& items) {
            for (auto it = items.begin(); it != items.end();) {
                if ((*it)->Handle == w->Handle && !(*it)->Task) {
                    if ((*it)->Sender)
                        abandoned.push_back(*it);
                    it = items.erase(it);
                } else {
                    ++it;
                }
            }
        };
        drop(w->Owner->Sends);
        drop(w->Owner->Posts);
    }
    for (const auto& item : abandoned)
        Complete(item, TState::Abandoned, 0);
}

// Queues internal work for the window's owner thread; false when it can no longer run.
bool QueueTask(const std::shared_ptr<TWindow>& w, std::function<void()> task)
{
    auto item = std::make_shared<TItem>();
    item->Task = std::move(task);
    std::lock_guard lock(w->Owner->Mutex);
    if (w->Owner->Dead)
        return false;
    w->Owner->Posts.push_back(std::move(item));
    Wake(w->Owner);
    return true;
}

TThreadHolder::~TThreadHolder()
{
    const std::shared_ptr<TThreadQueue> q = Queue;
    if (!q)
        return;
    // A thread's windows end with it. Handlers are not called: what they refer to may
    // already be gone while the thread unwinds.
    std::vector<HWND> owned;
    {
        std::lock_guard lock(q->Mutex);
        owned.assign(q->Windows.begin(), q->Windows.end());
    }
    const bool qtAlive = QCoreApplication::instance() != nullptr;
    for (HWND h : owned) {
        if (auto w = Find(h)) {
            w->Destroying = true;
            Unregister(w);
            if (qtAlive)
                for (auto& [id, timer] : w->Timers)
                    delete timer;
            w->Timers.clear();
        }
    }
    std::vector<std::shared_ptr<TItem>> abandoned;
    QObject* dispatcher = nullptr;
    {
        std::lock_guard lock(q->Mutex);
        q->Dead = true;
        abandoned.assign(q->Sends.begin(), q->Sends.end());
        q->Sends.clear();
        q->Posts.clear();
        dispatcher = q->Dispatcher;
        q->Dispatcher = nullptr;
    }
    for (const auto& item : abandoned)
        Complete(item, TState::Abandoned, 0);
    // Without the application the event dispatcher may be gone; the process is ending.
    if (dispatcher && qtAlive)
        delete dispatcher;
}

void Handle(const std::shared_ptr<TThreadQueue>& q, const std::shared_ptr<TItem>& item)
{
    if (item->Task) {
        item->Task();
        return;
    }
    const auto w = Find(item->Handle);
    if (!w || w->Owner != q) {
        if (item->Sender)
            Complete(item, TState::Abandoned, 0);
        return;
    }
    if (!item->Sender) {
        w->Handler(item->Msg, item->WParam, item->LParam);
        return;
    }
    LRESULT result = 0;
    try {
        result = w->Handler(item->Msg, item->WParam, item->LParam);
    } catch (...) {
        // The sender must not wait for ever; the owner still sees its handler's exception.
        Complete(item, TState::Abandoned, 0);
        throw;
    }
    Complete(item, TState::Done, result);
}

std::shared_ptr<TItem> PopFront(const std::shared_ptr<TThreadQueue>& q, std::deque<std::shared_ptr<TItem>>& items)
{
    std::lock_guard lock(q->Mutex);
    if (items.empty())
        return nullptr;
    auto item = std::move(items.front());
    items.pop_front();
    return item;
}

void ServeSends(const std::shared_ptr<TThreadQueue>& q)
{
    while (auto item = PopFront(q, q->Sends))
        Handle(q, item);
}

void ServeAll(const std::shared_ptr<TThreadQueue>& q)
{
    ServeSends(q);
    size_t posts = 0;
    {
        std::lock_guard lock(q->Mutex);
        posts = q->Posts.size();
    }
    // Only what is queued now: a handler that posts to its own window must not spin here.
    for (; posts > 0; --posts) {
        auto item = PopFront(q, q->Posts);
        if (!item)
            break;
        Handle(q, item);
        ServeSends(q);
    }
}

bool PostLocal(const std::shared_ptr<TWindow>& w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto item = std::make_shared<TItem>();
    item->Handle = w->Handle;
    item->Msg = msg;
    item->WParam = wParam;
    item->LParam = lParam;
    std::lock_guard lock(w->Owner->Mutex);
    if (!w->Alive || w->Owner->Dead)
        return false;
    w->Owner->Posts.push_back(std::move(item));
    Wake(w->Owner);
    return true;
}

void DeliverRemote(const HandleRegistry::TRemoteMessage& m)
{
    // Only windows of this process: a datagram is never passed on.
    if (const auto w = Find(m.Handle))
        PostLocal(w, m.Msg, static_cast<WPARAM>(m.WParam), static_cast<LPARAM>(m.LParam));
}

void StartTimer(const std::shared_ptr<TWindow>& w, uintptr_t id, UINT ms)
{
    if (Find(w->Handle) != w)
        return;
    EnsureDispatcher(w->Owner);
    QObject* dispatcher = w->Owner->Dispatcher;
    if (!dispatcher)
        return;
    QTimer*& timer = w->Timers[id];
    if (!timer) {
        timer = new QTimer(dispatcher);
        std::weak_ptr<TWindow> weak = w;
        QObject::connect(timer, &QTimer::timeout, timer, [weak, id] {
            const auto window = weak.lock();
            if (window && Find(window->Handle) == window)
                window->Handler(WM_TIMER, id, 0);
        });
    }
    timer->start(static_cast<int>(std::min<UINT>(ms, 0x7FFFFFFF)));
}

bool StopTimer(const std::shared_ptr<TWindow>& w, uintptr_t id)
{
    const auto it = w->Timers.find(id);
    if (it == w->Timers.end())
        return false;
    StopTimerObject(it->second);
    w->Timers.erase(it);
    return true;
}

}  // namespace

HWND CreateWindowHandle(TMessageHandler handler)
{
    if (!handler)
        return 0;
    HandleRegistry::StartListener(DeliverRemote);
    const HWND h = HandleRegistry::Allocate();
    if (h == 0)
        return 0;
    auto w = std::make_shared<TWindow>();
    w->Handle = h;
    w->Handler = std::move(handler);
    w->Owner = Own();
    w->OwnerThread = std::this_thread::get_id();
    EnsureDispatcher(w->Owner);
    {
        std::lock_guard lock(w->Owner->Mutex);
        w->Owner->Windows.insert(h);
    }
    TRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    r.Windows.emplace(h, std::move(w));
    return h;
}

void DestroyWindowHandle(HWND h)
{
    const auto w = Find(h);
    if (!w || w->Destroying.exchange(true))
        return;
    const bool onOwner = IsOwnerThread(*w);
    if (onOwner) {
        try {
            w->Handler(WM_DESTROY, 0, 0);
        } catch (...) {
            Unregister(w);
            StopAllTimers(*w);
            throw;
        }
    }
    Unregister(w);
    if (onOwner)
        StopAllTimers(*w);
    else
        QueueTask(w, [w] { StopAllTimers(*w); });
}

void SetClientOrigin(HWND h, std::function<TPoint()> origin)
{
    const auto w = Find(h);
    if (!w)
        return;
    if (IsOwnerThread(*w))
        w->ClientOrigin = std::move(origin);
    else
        QueueTask(w, [w, origin = std::move(origin)]() mutable { w->ClientOrigin = std::move(origin); });
}

bool ClientToScreen(HWND h, TPoint* point)
{
    const auto w = Find(h);
    if (!w || !point || !IsOwnerThread(*w))
        return false;
    if (w->ClientOrigin) {
        const TPoint origin = w->ClientOrigin();
        point->X += origin.X;
        point->Y += origin.Y;
    }
    return true;
}

bool IsWindow(HWND h)
{
    if (h == 0)
        return false;
    if (Find(h))
        return true;
    HandleRegistry::THandleEntry entry{};
    if (!HandleRegistry::ReadEntry(h, entry))
        return false;
    const ProcessId::TProcessIdentity self = ProcessId::Self();
    if (entry.Owner.Pid == self.Pid && entry.Owner.StartTicks == self.StartTicks)
        return false;  // ours, but no longer in the registry
    return ProcessId::IsAlive(entry.Owner);
}

TWindowWatch::~TWindowWatch()
{
    Reset();
}

void TWindowWatch::Reset()
{
    if (FEntry >= 0)
        ::close(FEntry);
    FEntry = -1;
    if (FNotify >= 0)
        ::close(FNotify);
    FNotify = -1;
    FWithdrawn = false;
    FOwner.Reset();
    FLocal = false;
    FHandle = 0;
}

bool TWindowWatch::Watch(HWND h)
{
    Reset();
    if (h == 0)
        return false;
    if (Find(h)) {
        FLocal = true;
        FHandle = h;
        return true;
    }
    HandleRegistry::THandleEntry entry{};
    const int fd = HandleRegistry::OpenEntry(h, entry);
    if (fd < 0)
        return false;
    const ProcessId::TProcessIdentity self = ProcessId::Self();
    if ((entry.Owner.Pid == self.Pid && entry.Owner.StartTicks == self.StartTicks) || !FOwner.Watch(entry.Owner)) {
        ::close(fd);
        FOwner.Reset();
        return false;
    }
    FEntry = fd;
    FHandle = h;
    // The withdrawal of the entry (its unlink) changes its link count, which inotify
    // reports on the open file itself, so Alive need not look at the entry each time.
    // Without inotify Alive looks each time.
    FNotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (FNotify >= 0 && ::inotify_add_watch(FNotify, ("/proc/self/fd/" + std::to_string(FEntry)).c_str(),
                                            IN_ATTRIB | IN_DELETE_SELF) < 0) {
        ::close(FNotify);
        FNotify = -1;
    }
    // An entry withdrawn before the notice was in place reads gone now.
    if (EntryWithdrawn()) {
        Reset();
        return false;
    }
    return true;
}

bool TWindowWatch::EntryWithdrawn() const
{
    struct stat st {};
    FWithdrawn = ::fstat(FEntry, &st) != 0 || st.st_nlink == 0;
    return FWithdrawn;
}

ProcessId::TProcessIdentity TWindowWatch::Owner() const
{
    if (FHandle == 0)
        return {0, 0};
    return FLocal ? ProcessId::Self() : FOwner.Id();
}

bool TWindowWatch::Alive() const
{
    if (FHandle == 0)
        return false;
    if (FLocal)
        return Find(FHandle) != nullptr;
    // Handles are never reused, so the entry once read stays this window's until it is
    // withdrawn (unlinked) or its owner ends.
    if (FWithdrawn)
        return false;
    const int owner = FOwner.Descriptor();
    if (FNotify >= 0 && owner >= 0) {
        // One look at both: the owner's end and a change of the entry.
        pollfd fds[2]{{owner, POLLIN, 0}, {FNotify, POLLIN, 0}};
        int n;
        while ((n = ::poll(fds, 2, 0)) < 0 && errno == EINTR) {
        }
        if (n >= 0) {
            if (fds[0].revents != 0)
                return false;  // a process descriptor turns readable when its process has ended
            if (fds[1].revents == 0)
                return true;
            char events[4096];
            while (::read(FNotify, events, sizeof events) > 0) {
            }
            return !EntryWithdrawn();
        }
    }
    return !EntryWithdrawn() && FOwner.Running();
}

LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const auto w = Find(h);
    if (!w)
        return 0;
    if (IsOwnerThread(*w))
        return w->Handler(msg, wParam, lParam);

    const auto self = Own();
    auto item = std::make_shared<TItem>();
    item->Handle = h;
    item->Msg = msg;
    item->WParam = wParam;
    item->LParam = lParam;
    item->Sender = self;
    {
        std::lock_guard lock(w->Owner->Mutex);
        if (!w->Alive || w->Owner->Dead)
            return 0;
        w->Owner->Sends.push_back(item);
        Wake(w->Owner);
    }
    for (;;) {
        ServeSends(self);
        std::unique_lock lock(self->Mutex);
        self->Cv.wait(lock, [&] { return item->State != TState::Pending || !self->Sends.empty(); });
        if (item->State != TState::Pending)
            return item->State == TState::Done ? item->Result : 0;
    }
}

bool PostMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (h == 0)
        return false;
    if (const auto w = Find(h))
        return PostLocal(w, msg, wParam, lParam);
    return HandleRegistry::PostToOwner(h, msg, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam));
}

void ProcessMessages()
{
    const auto q = Own();
    EnsureDispatcher(q);
    ServeAll(q);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool WaitProcessing(const std::function<bool()>& done, uint32_t timeoutMs)
{
    // Qt events and the caller's condition do not signal us, so the wait is cut into
    // short slices; messages for this thread end a slice at once.
    constexpr uint64_t SliceMs = 5;
    const auto q = Own();
    EnsureDispatcher(q);
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        if (done())
            return true;
        ServeAll(q);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (done())
            return true;
        const uint64_t elapsed = Clock::TickCount64() - start;
        if (timeoutMs != INFINITE && elapsed >= timeoutMs)
            return false;
        const uint64_t slice = timeoutMs == INFINITE ? SliceMs : std::min<uint64_t>(SliceMs, timeoutMs - elapsed);
        std::unique_lock lock(q->Mutex);
        q->Cv.wait_for(lock, std::chrono::milliseconds(slice), [&] { return !q->Sends.empty() || !q->Posts.empty(); });
    }
}

uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms)
{
    const auto w = Find(h);
    if (!w || !QCoreApplication::instance())
        return 0;
    ms = std::max(ms, USER_TIMER_MINIMUM);
    if (IsOwnerThread(*w)) {
        StartTimer(w, id, ms);
        if (!w->Timers.count(id))
            return 0;
    } else if (!QueueTask(w, [w, id, ms] { StartTimer(w, id, ms); })) {
        return 0;
    }
    return id != 0 ? id : 1;
}

bool KillTimer(HWND h, uintptr_t id)
{
    const auto w = Find(h);
    if (!w)
        return false;
    if (IsOwnerThread(*w))
        return StopTimer(w, id);
    return QueueTask(w, [w, id] { StopTimer(w, id); });
}

size_t QueuedMessageCount(HWND h)
{
    const auto w = Find(h);
    if (!w)
        return 0;
    std::lock_guard lock(w->Owner->Mutex);
    auto count = [h](const std::deque<std::shared_ptr<TItem>>& items) {
        return static_cast<size_t>(std::count_if(items.begin(), items.end(),
                                                 [h](const auto& item) { return item->Handle == h && !item->Task; }));
    };
    return count(w->Owner->Sends) + count(w->Owner->Posts);
}

}  // namespace Win
