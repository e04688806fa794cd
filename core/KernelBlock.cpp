#include "core/KernelBlock.h"

#include <atomic>
#include <mutex>

#include "platform/ipc/SharedMemory.h"

namespace KernelBlock {

namespace {

std::mutex Lock;
SharedMemory::TSharedMemory Block;

}  // namespace

bool Open(std::string* error)
{
    std::lock_guard<std::mutex> lock(Lock);
    if (Block.IsOpen())
        return true;
    if (!Block.Create(kName, kSize)) {
        if (error)
            *error = std::string("kernel block: ") + SharedMemory::ErrorText(Block.LastError());
        return false;
    }
    return true;
}

bool OpenedExisting()
{
    std::lock_guard<std::mutex> lock(Lock);
    return Block.IsOpen() && Block.AlreadyExisted();
}

void Close()
{
    std::lock_guard<std::mutex> lock(Lock);
    Block.Close();
}

bool IsOpen()
{
    std::lock_guard<std::mutex> lock(Lock);
    return Block.IsOpen();
}

bool SetState(uint8_t state)
{
    std::lock_guard<std::mutex> lock(Lock);
    if (!Block.IsOpen())
        return false;
    // Readers in other processes poll the byte; an atomic store keeps it whole.
    std::atomic_ref<uint8_t>(static_cast<uint8_t*>(Block.Data())[kStateOffset]).store(state);
    return true;
}

bool GetState(uint8_t* state)
{
    std::lock_guard<std::mutex> lock(Lock);
    if (!Block.IsOpen() || !state)
        return false;
    *state = std::atomic_ref<uint8_t>(static_cast<uint8_t*>(Block.Data())[kStateOffset]).load();
    return true;
}

}  // namespace KernelBlock
