// Median and mosaic filters.
#include <algorithm>
#include <utility>

#include "glarion.h"
#include "operation.h"

namespace glarion {

namespace {

// The median of one 3 x 3 window by the majority comparison. A holds the
// window from the lowest buffer row up, each row left to right. Five rounds
// of a selection sort put the fifth pixel in place; a pixel is exchanged
// unless it is majority-greater than the one in place, equal pixels
// included. For grey pixels this is the exact median; for colour pixels it
// is whichever window pixel the procedure leaves at position 4.
inline TRGBPixel MedianOf(TRGBPixel (&A)[9]) {
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 9; ++j)
            if (!MajorityGreater(A[j], A[i])) std::swap(A[i], A[j]);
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
            TRGBPixel a[9] = {LoadPixel(below + o), LoadPixel(below + o + 3), LoadPixel(below + o + 6),
                              LoadPixel(own + o),   LoadPixel(own + o + 3),   LoadPixel(own + o + 6),
                              LoadPixel(above + o), LoadPixel(above + o + 3), LoadPixel(above + o + 6)};
            StorePixel(out + o + 3, MedianOf(a));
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
