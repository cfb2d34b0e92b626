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
    // Bytes are biased by 0x80 as they are loaded, so that the signed
    // compare orders them as unsigned.
    static Vec Load(const uint8_t* P) {
        return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)), _mm256_set1_epi8(-128));
    }
    static void Store(uint8_t* P, Vec V) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), _mm256_xor_si256(V, _mm256_set1_epi8(-128)));
    }
    // The majority of three masks is one blend: both of the first two, or
    // either where the third is set.
    static Mask MajorityGreater(Vec A0, Vec B0, Vec A1, Vec B1, Vec A2, Vec B2) {
        const Mask x = _mm256_cmpgt_epi8(A0, B0), y = _mm256_cmpgt_epi8(A1, B1);
        return _mm256_blendv_epi8(_mm256_and_si256(x, y), _mm256_or_si256(x, y), _mm256_cmpgt_epi8(A2, B2));
    }
    static Vec Select(Mask M, Vec A, Vec B) { return _mm256_blendv_epi8(B, A, M); }
};

}  // namespace

const TMajorityKernels kMajorityAvx2 = {majority::MorphologyPlanes<TAvx2, false>,
                                        majority::MorphologyPlanes<TAvx2, true>, majority::MedianPlanes<TAvx2>};

}  // namespace glarion
