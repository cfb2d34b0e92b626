// Median and mosaic filters.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "glarion.h"
#include "operation.h"

namespace glarion {

namespace {

// Windows are sorted a block of columns at a time: A[p][k] is window
// position p of the k-th pixel of the block, so every step of the sort is
// one loop over the block with no branches, which the compiler vectorises.
constexpr int kBlock = 64;

// The median of each window by the majority comparison. Position p holds
// the window from the lowest buffer row up, each row left to right. Five
// rounds of a selection sort put the fifth pixel in place: a pixel is
// exchanged unless it is majority-greater than the one in place, equal
// pixels included. For grey pixels this is the exact median; for colour
// pixels it is whichever window pixel the procedure leaves at position 4.
GLARION_VECTOR_CLONES void SortBlock(uint32_t (&A)[9][kBlock], int N) {
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 9; ++j) {
            uint32_t* __restrict x = A[i];
            uint32_t* __restrict y = A[j];
            for (int k = 0; k < N; ++k) {
                const uint32_t a = x[k], b = y[k];
                const uint32_t swap = (a ^ b) & ~MajorityGreaterMask(b, a);
                x[k] = a ^ swap;
                y[k] = b ^ swap;
            }
        }
}

}  // namespace

void TGlarion::Median() {
    TDirectAccessScope scope(*this);
    const int32_t w = FBitmapInfo.bmiHeader.biWidth, h = FBitmapInfo.bmiHeader.biHeight;
    const ptrdiff_t stride = StrideOf(FBitmapInfo);
    // Cleared once: the frame and the row padding stay black.
    TPixelBlock block = TPixelBlock::Allocate(static_cast<size_t>(FBufferSize), true);
    if (w >= 3 && h >= 3) {
        const uint8_t* src = FBuffer.Data();
        uint8_t* dst = block.Data();
        // Three packed rows, reused as the window moves up.
        std::vector<uint32_t> packed = WorkingRows<uint32_t>(3 * static_cast<size_t>(w));
        uint32_t* rows[3] = {packed.data(), packed.data() + w, packed.data() + 2 * static_cast<ptrdiff_t>(w)};
        PackRow(src, w, rows[0]);
        PackRow(src + stride, w, rows[1]);
        uint32_t a[9][kBlock];
        for (int32_t r = 1; r < h - 1; ++r) {
            PackRow(src + (r + 1) * stride, w, rows[2]);
            uint8_t* out = dst + r * stride;
            for (int32_t c0 = 1; c0 < w - 1; c0 += kBlock) {
                const int n = static_cast<int>(std::min<int32_t>(kBlock, w - 1 - c0));
                for (int p = 0; p < 9; ++p) {
                    const uint32_t* from = rows[p / 3] + c0 - 1 + p % 3;
                    for (int k = 0; k < n; ++k) a[p][k] = from[k];
                }
                SortBlock(a, n);
                for (int k = 0; k < n; ++k) UnpackPixel(out + 3 * static_cast<ptrdiff_t>(c0 + k), a[4][k]);
            }
            std::swap(rows[0], rows[1]);
            std::swap(rows[1], rows[2]);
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
