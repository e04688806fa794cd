#pragma once
// Window handles and messages. A window is a message handler registered under a 32-bit
// handle and owned by the thread that created it. The owner thread runs the handler:
// from its Qt event loop, or, on a thread without one, whenever it calls
// ProcessMessages or WaitProcessing.
//
// SendMessage from the owner thread calls the handler at once. From another thread it
// queues the message and waits until the owner has handled it; while it waits it
// serves messages sent to its own windows, so two threads sending to each other do not
// lock up. It gives up (answers 0) when the window is destroyed or its owner thread
// ends. PostMessage queues and returns; posts of one thread arrive in order.
//
// Handles are unique on the machine (for one IpcNames prefix) and never reused.
// IsWindow and PostMessage also reach windows of other processes; SendMessage does not
// cross processes (it answers 0 for a foreign handle).
//
// A window dies with DestroyWindowHandle or when its owner thread ends; its timers stop,
// messages still queued for it are dropped and waiting senders get 0.
#include "platform/ipc/ProcessId.h"

#include <cstdint>
#include <functional>

namespace Win {

using HWND = uint32_t;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_USER = 0x0400;

// Timeout of WaitProcessing that never runs out.
constexpr uint32_t INFINITE = 0xFFFFFFFF;
// Shortest timer period; shorter requests are raised to it.
constexpr UINT USER_TIMER_MINIMUM = 10;

using TMessageHandler = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

// Creates a window owned by the calling thread; 0 when no handle could be drawn
// (the machine-wide counter or registry entry could not be written) or handler is empty.
HWND CreateWindowHandle(TMessageHandler handler);

// Destroys a window of this process from any thread. On the owner thread the handler
// first receives WM_DESTROY. Senders waiting on it get 0; queued posts are dropped.
void DestroyWindowHandle(HWND h);

// True while the window exists: in this process, or in another process that still runs.
bool IsWindow(HWND h);

// Answers IsWindow for one handle again and again cheaply: Watch does the full check
// once and keeps what tells the window's end (for a foreign window its open registry
// entry, a notice of the entry's withdrawal and a descriptor of its owner process), so
// Alive costs one poll, with no path lookup and no /proc read. One thread uses an object
// at a time.
class TWindowWatch {
public:
    TWindowWatch() = default;
    ~TWindowWatch();
    TWindowWatch(const TWindowWatch&) = delete;
    TWindowWatch& operator=(const TWindowWatch&) = delete;

    // IsWindow(h); while it holds, later Alive calls answer for h.
    bool Watch(HWND h);
    void Reset();
    HWND Handle() const { return FHandle; }
    // The process that owns the watched window; {0, 0} when none is watched.
    ProcessId::TProcessIdentity Owner() const;
    // True while the watched window exists; false when none is watched.
    bool Alive() const;

private:
    // Looks at the entry's link count; a withdrawn entry is remembered as such.
    bool EntryWithdrawn() const;

    HWND FHandle = 0;
    bool FLocal = false;
    int FEntry = -1;
    int FNotify = -1;  // inotify on the entry: its withdrawal
    mutable bool FWithdrawn = false;
    ProcessId::TProcessWatch FOwner;
};

LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// Queues a message for the window's owner thread. For a window of another process only
// the integer values of the parameters travel. False when the window does not exist or
// the message could not be queued.
bool PostMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// Serves what is pending for the calling thread: messages sent or posted to its windows
// and its Qt events (timers, sockets, queued calls). Messages that arrive while it runs
// wait for the next call.
void ProcessMessages();

// Keeps serving the calling thread's messages and Qt events until done() answers true
// or timeoutMs (INFINITE: no limit) has passed; answers done()'s last answer. This is how
// an owner waits for a worker that may be inside a SendMessage to one of its windows.
bool WaitProcessing(const std::function<bool()>& done, uint32_t timeoutMs);

// A Qt timer in the window's owner thread that delivers WM_TIMER (wParam = id, lParam 0)
// to the handler every ms milliseconds. Setting an id again restarts it with the new
// period. Answers id (1 for id 0) or 0 when the window does not exist or the thread has
// no Qt application. Called from another thread, the timer is set up by the owner thread
// the next time it serves its messages.
uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms);
bool KillTimer(HWND h, uintptr_t id);

// Where a window's client area lies on the screen. A window that shows on the screen
// tells it through SetClientOrigin (a function called on the owner thread); a window that
// never told it has its client area at the screen's origin.
struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
};
void SetClientOrigin(HWND h, std::function<TPoint()> origin);
// Converts a point from the client coordinates of a window of this process to screen
// coordinates. False, the point unchanged, for an unknown window or off its owner thread.
bool ClientToScreen(HWND h, TPoint* point);

// Messages queued for a window and not yet handled (diagnostics).
size_t QueuedMessageCount(HWND h);

}  // namespace Win
