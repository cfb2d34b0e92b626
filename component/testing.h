// Hooks for the project's own tests; not installed, not part of the API.
#pragma once

#include <cstddef>

namespace glarion {

// When set, called before every block allocation; returning true makes that
// allocation fail with platform::EOutOfMemory.
using TAllocationFailureHook = bool (*)(size_t Size);
void SetAllocationFailureHook(TAllocationFailureHook Hook);

}  // namespace glarion
