#pragma once
// Movable memory blocks, as libraries of the core hand them out: a block is known by a
// handle, not by its address. GlobalLock gives the address and counts one lock,
// GlobalUnlock takes one back, GlobalFree releases the block (locked or not). Handles
// are numbers of this process, never addresses, and never reused; a handle that names
// no live block is refused by every call. Any thread may call.
#include <cstddef>
#include <cstdint>

namespace Win {

using HGLOBAL = uint32_t;

constexpr uint32_t GMEM_MOVEABLE = 0x0002;
constexpr uint32_t GMEM_ZEROINIT = 0x0040;

// A block of bytes (zero-filled with GMEM_ZEROINIT); 0 when it cannot be had.
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);
// The block's address; nullptr for a handle of no block.
void* GlobalLock(HGLOBAL block);
// True while the block stays locked after this call.
bool GlobalUnlock(HGLOBAL block);
// 0 when released; the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL block);
// The block's size in bytes; 0 for a handle of no block.
size_t GlobalSize(HGLOBAL block);

}  // namespace Win
