#pragma once
// The core's memory block of kernel state, "Kovaltrima Kernel": 66264 bytes that the
// host keeps and the data agent maps read-only. The byte at kStateOffset holds the
// kernel state (0 stopped, 1 starting, 2 running, ...), set by the host. A second host
// on the same machine opens the block the first one made instead of making its own.
#include <cstddef>
#include <cstdint>
#include <string>

namespace KernelBlock {

constexpr const char* kName = "Kovaltrima Kernel";
constexpr size_t kSize = 66264;
constexpr size_t kStateOffset = 1053;

// Creates the block or opens the one that exists. False with a reason in error.
bool Open(std::string* error);
// True when this process found the block made by another one.
bool OpenedExisting();
void Close();
bool IsOpen();

// The state byte; false when the block is not open.
bool SetState(uint8_t state);
bool GetState(uint8_t* state);

}  // namespace KernelBlock
