#pragma once
// Machine-wide names (shared memory blocks, window registry, message sockets) all carry
// one prefix, so that parallel test runs on one machine never meet. The prefix comes
// from the environment variable KOV_IPC_PREFIX when set, otherwise "kov_".
#include <string>
#include <string_view>

namespace IpcNames {

std::string Prefix();
void SetPrefix(std::string_view prefix);

// A name from the modules (e.g. "Veltmark.dat", "Kovaltrima Kernel") made safe for
// /dev/shm and socket names: prefix + the name with '/' and blanks replaced.
std::string Qualified(std::string_view name);

}  // namespace IpcNames
