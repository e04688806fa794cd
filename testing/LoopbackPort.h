#pragma once
// A loopback TCP port for a server a test or a benchmark starts.

namespace LoopbackPort {

// A port nobody listens on right now (the system's pick); 0 when none could be had.
int Free();

}  // namespace LoopbackPort
