// The majority loops with AVX-512 (BW, VL): 64 lanes in 32 registers, so
// the median's 27 live vectors stay in registers; unsigned compares give
// mask registers, the third one masked by the first two, and selects are
// masked blends.
#include <immintrin.h>

#include "majority.h"
#include "majority_kernels.h"

namespace glarion {

namespace {

struct TAvx512 {
    using Vec = __m512i;
    using Mask = __mmask64;
    static constexpr int kLanes = 64;
    static Vec Load(const uint8_t* P) { return _mm512_loadu_si512(P); }
    static void Store(uint8_t* P, Vec V) { _mm512_storeu_si512(P, V); }
    // Both of the first two, or the third where either of them holds.
    static Mask MajorityGreater(Vec A0, Vec B0, Vec A1, Vec B1, Vec A2, Vec B2) {
        const Mask x = _mm512_cmpgt_epu8_mask(A0, B0), y = _mm512_cmpgt_epu8_mask(A1, B1);
        return _kor_mask64(_kand_mask64(x, y), _mm512_mask_cmpgt_epu8_mask(_kor_mask64(x, y), A2, B2));
    }
    static Vec Select(Mask M, Vec A, Vec B) { return _mm512_mask_blend_epi8(M, B, A); }
};

}  // namespace

const TMajorityKernels kMajorityAvx512 = {majority::MorphologyPlanes<TAvx512, false>,
                                          majority::MorphologyPlanes<TAvx512, true>, majority::MedianPlanes<TAvx512>};

}  // namespace glarion
