#include "platform/win/GlobalMemory.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace Win {

namespace {

struct TBlock {
    std::unique_ptr<unsigned char[]> Bytes;
    size_t Size = 0;
    int Locks = 0;
};

std::mutex Lock;
std::unordered_map<HGLOBAL, TBlock> Blocks;
HGLOBAL LastHandle = 0;

}  // namespace

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes)
{
    TBlock block;
    // A block of 0 bytes still has an address, as a lock of it must give one.
    block.Bytes.reset((flags & GMEM_ZEROINIT) ? new (std::nothrow) unsigned char[bytes ? bytes : 1]()
                                              : new (std::nothrow) unsigned char[bytes ? bytes : 1]);
    if (!block.Bytes)
        return 0;
    block.Size = bytes;
    std::lock_guard lock(Lock);
    if (LastHandle == UINT32_MAX)
        return 0;
    const HGLOBAL handle = ++LastHandle;
    Blocks.emplace(handle, std::move(block));
    return handle;
}

void* GlobalLock(HGLOBAL block)
{
    std::lock_guard lock(Lock);
    auto it = Blocks.find(block);
    if (it == Blocks.end())
        return nullptr;
    ++it->second.Locks;
    return it->second.Bytes.get();
}

bool GlobalUnlock(HGLOBAL block)
{
    std::lock_guard lock(Lock);
    auto it = Blocks.find(block);
    if (it == Blocks.end())
        return false;
    if (it->second.Locks > 0)
        --it->second.Locks;
    return it->second.Locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    std::unique_ptr<unsigned char[]> bytes;
    std::lock_guard lock(Lock);
    auto it = Blocks.find(block);
    if (it == Blocks.end())
        return block;
    bytes = std::move(it->second.Bytes);
    Blocks.erase(it);
    return 0;
}

size_t GlobalSize(HGLOBAL block)
{
    std::lock_guard lock(Lock);
    auto it = Blocks.find(block);
    return it == Blocks.end() ? 0 : it->second.Size;
}

}  // namespace Win
