// The thread count that row bands use.
#include <atomic>
#include <cstdlib>

#include <glarion/glarion.h>
#include "operation.h"
#include "testing.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace glarion {

namespace {

// 0 until fixed by SetThreadCount or first read.
std::atomic<int32_t> gThreadCount{0};
std::atomic<int64_t> gBandThreshold{kBandThreshold};

int32_t DefaultThreadCount() {
    if (const char* env = std::getenv("GLARION_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && n >= 1) return n > 1024 ? 1024 : static_cast<int32_t>(n);
    }
#ifdef _OPENMP
    return omp_get_num_procs();
#else
    return 1;
#endif
}

}  // namespace

void SetThreadCount(int32_t Count) { gThreadCount = Count >= 1 ? Count : DefaultThreadCount(); }

int32_t ThreadCount() {
    int32_t n = gThreadCount;
    if (n == 0) {
        n = DefaultThreadCount();
        gThreadCount = n;
    }
    return n;
}

thread_local const TProgressEvent* gActiveProgress = nullptr;

int32_t BandThreadsFor(int64_t Pixels) {
    return Pixels < gBandThreshold.load(std::memory_order_relaxed) ? 1 : ThreadCount();
}

void SetBandThreshold(int64_t Pixels) { gBandThreshold = Pixels >= 1 ? Pixels : kBandThreshold; }

}  // namespace glarion
