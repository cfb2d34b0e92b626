// The majority loops with AVX2: 32 lanes, the majority of three masks as
// one blend.
#include <immintrin.h>

#include "majority.h"
#include "majority_kernels.h"

namespace glarion {

namespace {

struct TAvx2 {
    using Vec = __m256i;
    using Mask = __m256i;
    static constexpr int kLanes = 32;
    static Vec Load(const uint8_t* P) {
        return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)), _mm256_set1_epi8(-128));
    }
    static void Store(uint8_t* P, Vec V) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), _mm256_xor_si256(V, _mm256_set1_epi8(-128)));
    }
    static Mask Greater(Vec A, Vec B) { return _mm256_cmpgt_epi8(A, B); }
    // Both of A and B, or either of them where C is set.
    static Mask Majority(Mask A, Mask B, Mask C) {
        return _mm256_blendv_epi8(_mm256_and_si256(A, B), _mm256_or_si256(A, B), C);
    }
    static Vec Select(Mask M, Vec A, Vec B) { return _mm256_blendv_epi8(B, A, M); }
};

}  // namespace

const TMajorityKernels kMajorityAvx2 = {majority::MorphologyPlanes<TAvx2, false>,
                                        majority::MorphologyPlanes<TAvx2, true>, majority::MedianPlanes<TAvx2>};

}  // namespace glarion
