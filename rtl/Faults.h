// A seam for tests: makes the k-th allocation or file operation of the run-time layer raise,
// so that a test can show what an exception in the middle of work leaves behind (failed
// reads and writes only return their result codes). Inert until armed, and inert again
// once it has raised. Not thread-safe: one test thread arms it and runs the work.
#pragma once

#include "rtl/SysUtils.h"

namespace rtl::faults {

enum class Site {
  Allocation,     // AllocateZeroed (Memory.h); raises EOutOfMemory
  FileOperation,  // the os seam's opening, creation, reading, writing, positioning,
                  // measuring, closing and erasing of files and the setting of their time;
                  // raises EInjectedFault
};

// What a file operation raises when the seam makes it fail.
class EInjectedFault : public Exception {
 public:
  EInjectedFault() : Exception("Injected fault") {}
};

// From now on the k-th operation (k >= 1) at site raises before it acts. Counts anew.
void RaiseAt(Site site, int k);
// Makes the seam inert and counts anew.
void Disarm();
// The operations at site since the last RaiseAt or Disarm.
int Count(Site site);

// A function that every operation at any site calls before it acts, after the seam's own
// count and raise, while one is set: a fuzzing process watches the extraction through it
// and aborts work that runs away. RaiseAt and Disarm leave it in place.
using Watcher = void (*)(Site site);
// nullptr: none.
void Watch(Watcher watcher);

// Called by every operation at site before it acts.
void Pass(Site site);

}  // namespace rtl::faults
