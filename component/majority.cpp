// Which majority kernels the processor runs.
#include <atomic>

#include "majority.h"

namespace glarion {

namespace {

// GLARION_NO_VECTOR_CLONES keeps the baseline loops alone.
TVectorLevel DetectLevel() {
#if defined(GLARION_X86_KERNELS) && !defined(GLARION_NO_VECTOR_CLONES)
    __builtin_cpu_init();
    // Widest first, since a processor with AVX-512 passes the AVX2 test as well.
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) return TVectorLevel::Avx512;
    if (__builtin_cpu_supports("avx2")) return TVectorLevel::Avx2;
#endif
    return TVectorLevel::Baseline;
}

// Starts at the highest level, so nothing is capped until LimitVectorLevel lowers it.
std::atomic<int32_t> gLimit{static_cast<int32_t>(TVectorLevel::Avx512)};

}  // namespace

TVectorLevel CpuVectorLevel() {
    // Detected once, on the first call; concurrent first callers wait for that result.
    static const TVectorLevel level = DetectLevel();
    return level;
}

void LimitVectorLevel(TVectorLevel Level) { gLimit = static_cast<int32_t>(Level); }

const TMajorityKernels* MajorityKernels() {
    const auto cpu = static_cast<int32_t>(CpuVectorLevel());
    const int32_t level = cpu < gLimit ? cpu : gLimit.load();
#if defined(GLARION_X86_KERNELS)
    // Tested from the top down, as level 2 also passes the Avx2 test; an Avx512 processor (2)
    // capped at Avx2 (1) gets kMajorityAvx2.
    if (level >= static_cast<int32_t>(TVectorLevel::Avx512)) return &kMajorityAvx512;
    if (level >= static_cast<int32_t>(TVectorLevel::Avx2)) return &kMajorityAvx2;
#endif
    (void)level;
    return nullptr;
}

}  // namespace glarion
