// Median and mosaic filters.
#include <cstdint>

#include "glarion.h"
#include "operation.h"

namespace glarion {

namespace {

// A pixel packed as Blue | Green << 8 | Red << 16.
inline uint32_t Pack(const uint8_t* P) { return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16; }

// P is majority-greater than Q (packed pixels).
inline bool Greater(uint32_t P, uint32_t Q) {
    const int n = int((P & 0xFF) > (Q & 0xFF)) + int((P & 0xFF00) > (Q & 0xFF00)) +
                  int((P & 0xFF0000) > (Q & 0xFF0000));
    return n >= 2;
}

// The median of one 3 x 3 window by the majority comparison. A holds the
// window from the lowest buffer row up, each row left to right. Five rounds
// of a selection sort put the fifth pixel in place; a pixel is exchanged
// unless it is majority-greater than the one in place, equal pixels
// included. For grey pixels this is the exact median; for colour pixels it
// is whichever window pixel the procedure leaves at position 4. The
// exchange is a masked XOR, so it compiles without branches.
inline uint32_t MedianOf(uint32_t (&A)[9]) {
    // Unrolled, the nine pixels stay in registers.
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i)
#pragma GCC unroll 8
        for (int j = i + 1; j < 9; ++j) {
            const uint32_t a = A[i], b = A[j];
            const uint32_t swap = (a ^ b) & (uint32_t{Greater(b, a)} - 1u);  // all ones to exchange
            A[i] = a ^ swap;
            A[j] = b ^ swap;
        }
    return A[4];
}

}  // namespace

void TGlarion::Median() {
    TDirectAccessScope scope(*this);
    const int32_t w = FBitmapInfo.bmiHeader.biWidth, h = FBitmapInfo.bmiHeader.biHeight;
    const ptrdiff_t stride = StrideOf(FBitmapInfo);
    // Cleared once: the frame and the row padding stay black.
    TPixelBlock block = TPixelBlock::Allocate(static_cast<size_t>(FBufferSize), true);
    const uint8_t* src = FBuffer.Data();
    uint8_t* dst = block.Data();
    for (int32_t r = 1; r < h - 1; ++r) {
        const uint8_t* below = src + (r - 1) * stride;
        const uint8_t* own = src + r * stride;
        const uint8_t* above = src + (r + 1) * stride;
        uint8_t* out = dst + r * stride;
        for (int32_t c = 1; c < w - 1; ++c) {
            const ptrdiff_t o = 3 * static_cast<ptrdiff_t>(c - 1);
            uint32_t a[9] = {Pack(below + o), Pack(below + o + 3), Pack(below + o + 6),
                             Pack(own + o),   Pack(own + o + 3),   Pack(own + o + 6),
                             Pack(above + o), Pack(above + o + 3), Pack(above + o + 6)};
            const uint32_t m = MedianOf(a);
            out[o + 3] = static_cast<uint8_t>(m);
            out[o + 4] = static_cast<uint8_t>(m >> 8);
            out[o + 5] = static_cast<uint8_t>(m >> 16);
        }
    }
    InstallBuffer(block);
    scope.Close();
}

void TGlarion::Mosaic(int32_t BlockShift) {
    TBitmapReplaceScope scope(*this);
    // Full is a copy: drawing on it leaves the control's bitmap alone.
    TBitmap full;
    full.Assign(FBitmap.get());
    if (BlockShift >= 0 && BlockShift < 32) {
        TBitmap small;
        small.SetHeight(full.Height() >> BlockShift);
        small.SetWidth(full.Width() >> BlockShift);
        // Both rectangles leave out their bitmap's last column and row. A
        // reduced picture under 2 pixels a side has an empty rectangle and
        // nothing to copy.
        if (small.Width() >= 2 && small.Height() >= 2) {
            const platform::TRect fullRect{0, 0, full.Width() - 1, full.Height() - 1};
            const platform::TRect smallRect{0, 0, small.Width() - 1, small.Height() - 1};
            small.Canvas().CopyRect(smallRect, full.Canvas(), fullRect);
            full.Canvas().CopyRect(fullRect, small.Canvas(), smallRect);
        }
    }
    SetBitmap(&full);
    scope.Close();
}

}  // namespace glarion
