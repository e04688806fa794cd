#pragma once
// How a worker thread is scheduled. The workers that poll devices and links, run a
// driver module's cycle or commit the archive wake on their own timers or on the answer
// of another thread or process (often the GUI thread, which answers a Modbus request or
// takes a value hand-over and then goes back to waiting). Run as batch work, such a
// worker's wake-up does not take the processor from the thread that woke it: it runs
// when that thread waits again, at once on an idle processor, and keeps its full share of
// the processor; the GUI thread is not switched out and back in for it. Niceness stays
// as it is.
namespace ThreadPolicy {

// Marks the calling thread as batch work; false when the system refuses (nothing changes).
bool RunAsBackgroundWork();

}  // namespace ThreadPolicy
