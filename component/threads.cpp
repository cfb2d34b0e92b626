// The component's thread count and test hooks over the platform's row-band
// pool, and the progress event the bands report to.
#include <glarion/glarion.h>
#include "operation.h"
#include "testing.h"

namespace glarion {

void SetThreadCount(int32_t Count) { platform::SetBandThreadCount(Count); }

int32_t ThreadCount() { return platform::BandThreadCount(); }

thread_local const TProgressEvent* gActiveProgress = nullptr;

void SetBandThreshold(int64_t Pixels) { platform::SetBandThreshold(Pixels); }

int64_t PooledPasses() { return platform::PooledPasses(); }

int64_t PoolWakeups() { return platform::PoolWakeups(); }

}  // namespace glarion
