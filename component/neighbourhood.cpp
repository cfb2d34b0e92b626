// Channel planes of rows, and the result blocks of neighbourhood passes.
#include <algorithm>
#include <cstring>

#include "neighbourhood.h"
#include "wide_clones.h"

namespace glarion {

// Converts rows between interleaved three-byte pixels and separate channel planes, and prepares
// the block a pass writes into. PassBuffer allocates that block uncleared and has ClearOutside
// zero the bytes the pass leaves alone.
GLARION_WIDE_CLONES void SplitChannels(const uint8_t* __restrict Row, int32_t N, uint8_t* __restrict B,
                                         uint8_t* __restrict G, uint8_t* __restrict R) {
    for (int32_t i = 0; i < N; ++i) {
        B[i] = Row[3 * i];
        G[i] = Row[3 * i + 1];
        R[i] = Row[3 * i + 2];
    }
}

// Row must not overlap the planes. NeighbourhoodPass starts both at column 1, so the frame pixels
// stay untouched.
GLARION_WIDE_CLONES void JoinChannels(const uint8_t* __restrict B, const uint8_t* __restrict G,
                                        const uint8_t* __restrict R, int32_t N, uint8_t* __restrict Row) {
    for (int32_t i = 0; i < N; ++i) {
        Row[3 * i] = B[i];
        Row[3 * i + 1] = G[i];
        Row[3 * i + 2] = R[i];
    }
}

void ClearOutside(TView Picture, size_t Size, int32_t Left, int32_t Bottom, int32_t Cols, int32_t Rows) {
    const size_t stride = static_cast<size_t>(Picture.Stride());
    const bool none = Cols <= 0 || Rows <= 0;
    // Byte range kept in each row: Left 1 and Cols 4 give 3 to 15, so a 20-byte stride loses bytes
    // 0-2 and 15-19.
    const size_t from = none ? 0 : 3 * static_cast<size_t>(Left), to = none ? 0 : from + 3 * static_cast<size_t>(Cols);
    // Plain bands: the clearing is part of a pass, not a pass to report.
    platform::ForEachBand(Picture.Height(), int64_t{Picture.Width()} / 8 + 1, [&](int32_t First, int32_t Last) {
        for (int32_t r = First; r < Last; ++r) {
            uint8_t* row = Picture.Row(r);
            if (none || r < Bottom || r >= Bottom + Rows) {
                std::memset(row, 0, stride);
                continue;
            }
            std::memset(row, 0, from);
            std::memset(row + to, 0, stride - to);
        }
    });
    // The minimum keeps the unsigned Size - used from wrapping.
    const size_t used = std::min(stride * static_cast<size_t>(Picture.Height()), Size);
    std::memset(Picture.Data() + used, 0, Size - used);
}

TWorkBuffer PassBuffer(const TWorkBuffer& Source) {
    TWorkBuffer result = TWorkBuffer::Allocate(Source.Info(), Source.Size(), false);
    // The window is the whole picture, so only padding and tail are zeroed; pixels stay
    // indeterminate until the pass writes them.
    ClearOutside(TView(result), result.Size(), 0, 0, result.Width(), result.Height());
    return result;
}

}  // namespace glarion
