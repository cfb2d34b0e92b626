// Hooks for the project's own tests; not installed, not part of the API.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glarion {

// When set, called before every block allocation; returning true makes that
// allocation fail with platform::EOutOfMemory.
using TAllocationFailureHook = bool (*)(size_t Size);
void SetAllocationFailureHook(TAllocationFailureHook Hook);

// Pictures of at least Pixels pixels split their passes into row bands on
// several threads; 0 or less restores the default threshold. Lets tests and
// fuzzers reach the bands with small pictures.
void SetBandThreshold(int64_t Pixels);

// Passes the row-band driver has handed to the pool as several bands for
// several threads, since the program started.
int64_t PooledPasses();

// Times a worker of the pool has woken from its sleep, since the program
// started.
int64_t PoolWakeups();

}  // namespace glarion
