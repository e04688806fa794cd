#pragma once
// The heap in huge pages for a program that builds large tables at its start.
//
// A host with a large project allocates tens of megabytes in its first second: the core's
// tag descriptors, the drivers' register maps and the directory's list blocks. Fresh
// memory touched page by page costs one fault per 4 KB, and on a virtual machine a fault
// is expensive: for 50k tags the faults took about as long as the maps' own work. The C
// library can take its heap in transparent huge pages (a fault per 2 MB), but reads that
// setting only when a program starts (GLIBC_TUNABLES).

namespace HugePageHeap {

// Re-executes the running program once with the C library's huge-page setting added to
// GLIBC_TUNABLES, with the same arguments and environment otherwise. Returns, and the
// program goes on as it is, when the setting is present already, when the system gives
// no transparent huge pages, or when the program cannot be executed again. Call it first
// in main, before any thread or open file that must not be inherited.
void Restart(char** argv);

}  // namespace HugePageHeap
