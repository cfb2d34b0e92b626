// The majority loops with AVX-512 (BW, VL): 64 lanes in 32 registers, so
// the median's 27 live vectors stay in registers; compares give mask
// registers and selects are masked blends.
#include <immintrin.h>

#include "majority.h"
#include "majority_kernels.h"

namespace glarion {

namespace {

struct TAvx512 {
    using Vec = __m512i;
    using Mask = __mmask64;
    static constexpr int kLanes = 64;
    static Vec Load(const uint8_t* P) { return _mm512_xor_si512(_mm512_loadu_si512(P), _mm512_set1_epi8(-128)); }
    static void Store(uint8_t* P, Vec V) { _mm512_storeu_si512(P, _mm512_xor_si512(V, _mm512_set1_epi8(-128))); }
    static Mask Greater(Vec A, Vec B) { return _mm512_cmpgt_epi8_mask(A, B); }
    static Mask Majority(Mask A, Mask B, Mask C) { return (A & B) | (C & (A | B)); }
    static Vec Select(Mask M, Vec A, Vec B) { return _mm512_mask_blend_epi8(M, B, A); }
};

}  // namespace

const TMajorityKernels kMajorityAvx512 = {majority::MorphologyPlanes<TAvx512, false>,
                                          majority::MorphologyPlanes<TAvx512, true>, majority::MedianPlanes<TAvx512>};

}  // namespace glarion
