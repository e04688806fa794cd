#pragma once
// Named shared memory with the lifetime rules of the original system's named mappings:
// a block lives while at least one user holds it, exclusive creation fails while a live
// user holds the name, a block left behind by a killed process counts as gone, and the
// last user to close removes it.
//
// A block is a file under /dev/shm named IpcNames::Qualified(name). Every user holds a
// shared flock on it for as long as it is open (the kernel drops the lock when a
// process dies), so a name whose file can be locked exclusively has no live user left.
// A new block is built under no name, sized and locked, and only then linked to its
// name, so nobody ever sees a half-made block.
#include <cstddef>
#include <string>
#include <string_view>

namespace SharedMemory {

enum class TAccess { ReadWrite, ReadOnly };

enum class TError {
    None,
    NotFound,       // no live block of that name
    AlreadyExists,  // exclusive creation while a live user holds the name
    TooSmall,       // the block is smaller than the size asked for
    InvalidArgument,
    SystemError,
};

const char* ErrorText(TError error);

class TSharedMemory {
public:
    TSharedMemory() = default;
    ~TSharedMemory();
    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;
    TSharedMemory(TSharedMemory&& other) noexcept;
    TSharedMemory& operator=(TSharedMemory&& other) noexcept;

    // Creates the block, or opens it when a live user already holds the name
    // (AlreadyExisted() then answers true). An existing block smaller than size is
    // refused with TooSmall rather than mapped short. New blocks are zero-filled.
    bool Create(std::string_view name, size_t size, TAccess access = TAccess::ReadWrite);
    // Like Create, but fails with AlreadyExists while a live user holds the name.
    bool CreateExclusive(std::string_view name, size_t size);
    // Opens an existing block; fails (NotFound, TooSmall) without mapping anything when
    // the block is missing or holds fewer than minimumSize bytes.
    bool Open(std::string_view name, size_t minimumSize, TAccess access = TAccess::ReadWrite);
    // Unmaps and lets go of the block; the last user removes it.
    void Close();

    bool IsOpen() const { return Base != nullptr; }
    void* Data() const { return Base; }
    size_t Size() const { return Length; }
    bool AlreadyExisted() const { return Existed; }
    TError LastError() const { return Error; }
    // The file that carries the block (for diagnostics and tests).
    static std::string PathOf(std::string_view name);

private:
    bool Acquire(std::string_view name, size_t size, TAccess access, bool create, bool exclusive);
    bool Fail(TError error);

    int Fd = -1;
    void* Base = nullptr;
    size_t Length = 0;
    std::string Path;
    bool Existed = false;
    TError Error = TError::None;
};

}  // namespace SharedMemory
