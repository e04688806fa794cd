#pragma once
// The machine-wide side of window handles: numbering, the per-handle entry that lets
// other processes test a window for life, and the datagram channel that carries posted
// messages between processes.
//
// Numbering: one counter file /dev/shm/<prefix>hwnd_counter, advanced under flock, so
// every process with the same prefix draws from one sequence and a handle is never
// handed out twice. Handles stay in 1..0x7FFFFFFF so code that keeps them in a signed
// 32-bit field sees them positive.
// Entry: /dev/shm/<prefix>hwnd_<handle> (decimal) holds a THandleEntry naming the owner
// process; it is created exclusively, so a handle whose entry still exists is skipped.
// A window is alive for other processes while its entry exists and its owner runs
// (ProcessId::IsAlive, which a reused pid does not pass).
// Channel: each process that owns windows listens on an abstract Unix datagram socket
// named "<prefix>wmsg_<pid>_<start ticks>"; only datagrams from processes of the same
// user are taken. The listener is a thread the registry owns; StopListener (or the
// process's end) wakes and joins it.
#include "platform/ipc/ProcessId.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace HandleRegistry {

constexpr uint32_t EntrySignature = 0x4E57484B;    // "KHWN"
constexpr uint32_t MessageSignature = 0x4D57484B;  // "KHWM"
constexpr uint32_t MaxHandle = 0x7FFFFFFF;

#pragma pack(push, 1)
struct THandleEntry {
    uint32_t Signature;
    uint32_t Handle;
    ProcessId::TProcessIdentity Owner;
};
struct TRemoteMessage {
    uint32_t Signature;
    uint32_t Handle;
    uint32_t Msg;
    uint32_t Reserved;
    uint64_t WParam;
    int64_t LParam;
};
#pragma pack(pop)
static_assert(sizeof(THandleEntry) == 20);
static_assert(offsetof(THandleEntry, Handle) == 4);
static_assert(offsetof(THandleEntry, Owner) == 8);
static_assert(sizeof(TRemoteMessage) == 32);
static_assert(offsetof(TRemoteMessage, Msg) == 8);
static_assert(offsetof(TRemoteMessage, WParam) == 16);
static_assert(offsetof(TRemoteMessage, LParam) == 24);

// Path of the entry of a handle (for tools and tests).
std::string EntryPath(uint32_t handle);

// Draws a new handle and publishes its entry for this process; 0 when the counter or
// the entry cannot be written (errno tells why).
uint32_t Allocate();

// Removes the entry of a handle this process published.
void Withdraw(uint32_t handle);

// The entry of a handle when it exists, is well formed and belongs to this user.
bool ReadEntry(uint32_t handle, THandleEntry& entry);

// As ReadEntry, but keeps the entry file open: the descriptor is answered (-1 on failure)
// and the caller closes it. Its link count drops to 0 once the entry is withdrawn.
int OpenEntry(uint32_t handle, THandleEntry& entry);

// True when the handle's entry exists and its owner process is running.
bool IsAlive(uint32_t handle);

// Starts this process's listener when it does not run; every accepted datagram is handed
// to deliver on the listener's thread. Answers whether the listener runs.
bool StartListener(std::function<void(const TRemoteMessage&)> deliver);
// Stops the listener and waits for its thread; datagrams sent meanwhile are lost. A
// program calls it before it takes down what deliver reaches (its event loop); the
// process's end does it anyway. A later StartListener starts it again.
void StopListener();

// Sends a posted message to the process that owns the handle; false when the handle
// is not alive or the owner's listener does not take it.
bool PostToOwner(uint32_t handle, uint32_t msg, uint64_t wParam, int64_t lParam);

}  // namespace HandleRegistry
