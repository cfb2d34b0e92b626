// Channel planes of rows, and the result blocks of neighbourhood passes.
#include <algorithm>
#include <cstring>

#include "neighbourhood.h"

namespace glarion {

GLARION_VECTOR_CLONES void SplitChannels(const uint8_t* __restrict Row, int32_t N, uint8_t* __restrict B,
                                         uint8_t* __restrict G, uint8_t* __restrict R) {
    for (int32_t i = 0; i < N; ++i) {
        B[i] = Row[3 * i];
        G[i] = Row[3 * i + 1];
        R[i] = Row[3 * i + 2];
    }
}

GLARION_VECTOR_CLONES void JoinChannels(const uint8_t* __restrict B, const uint8_t* __restrict G,
                                        const uint8_t* __restrict R, int32_t N, uint8_t* __restrict Row) {
    for (int32_t i = 0; i < N; ++i) {
        Row[3 * i] = B[i];
        Row[3 * i + 1] = G[i];
        Row[3 * i + 2] = R[i];
    }
}

TWorkBuffer PassBuffer(const TWorkBuffer& Source, bool Zeroed) {
    TWorkBuffer result = TWorkBuffer::Allocate(Source.Info(), Source.Size(), Zeroed);
    if (Zeroed) return result;
    const ptrdiff_t stride = result.Stride();
    const ptrdiff_t bytes = 3 * static_cast<ptrdiff_t>(result.Width());
    const int32_t h = result.Height();
    if (stride > bytes)
        for (int32_t r = 0; r < h; ++r) std::memset(result.Row(r) + bytes, 0, static_cast<size_t>(stride - bytes));
    const auto size = static_cast<ptrdiff_t>(result.Size());
    const ptrdiff_t used = std::min<ptrdiff_t>(stride * h, size);
    std::memset(result.Data() + used, 0, static_cast<size_t>(size - used));
    return result;
}

}  // namespace glarion
