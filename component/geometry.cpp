// Geometric transforms: flips in place, enlargement by a whole factor with
// an interpolation kernel, and reduction by a power of two through the
// platform's stretching copy.
#include <algorithm>
#include <utility>

#include "glarion.h"
#include "operation.h"

namespace glarion {

namespace {

inline void SwapPixels(uint8_t* P, uint8_t* Q) {
    std::swap(P[0], Q[0]);
    std::swap(P[1], Q[1]);
    std::swap(P[2], Q[2]);
}

// Reverses the W pixels of one row in place.
void ReverseRow(uint8_t* Row, int32_t W) {
    for (int32_t c = 0, d = W - 1; c < d; ++c, --d)
        SwapPixels(Row + 3 * static_cast<ptrdiff_t>(c), Row + 3 * static_cast<ptrdiff_t>(d));
}

// Exchanges pixel c of row P with pixel W - 1 - c of row Q, for every c.
void SwapRowsReversed(uint8_t* P, uint8_t* Q, int32_t W) {
    for (int32_t c = 0; c < W; ++c)
        SwapPixels(P + 3 * static_cast<ptrdiff_t>(c), Q + 3 * static_cast<ptrdiff_t>(W - 1 - c));
}

}  // namespace

void TGlarion::Flip(TFlipMode Mode) {
    TDirectAccessScope scope(*this);
    const int32_t w = FBitmapInfo.bmiHeader.biWidth, h = FBitmapInfo.bmiHeader.biHeight;
    const ptrdiff_t stride = StrideOf(FBitmapInfo);
    const ptrdiff_t bytes = 3 * static_cast<ptrdiff_t>(w);
    uint8_t* base = FBuffer.Data();
    switch (static_cast<uint8_t>(Mode)) {
        case fmVertical:
            // With an odd height the middle row stays.
            for (int32_t r = 0, s = h - 1; r < s; ++r, --s)
                std::swap_ranges(base + r * stride, base + r * stride + bytes, base + s * stride);
            break;
        case fmHorizontal:
            for (int32_t r = 0; r < h; ++r) ReverseRow(base + r * stride, w);
            break;
        default:
            // fmBoth and any other value: a half turn. Pairs of rows swap
            // crosswise; an odd height's middle row is reversed in place.
            for (int32_t r = 0, s = h - 1; r < s; ++r, --s) SwapRowsReversed(base + r * stride, base + s * stride, w);
            if (h % 2 == 1) ReverseRow(base + (h / 2) * stride, w);
            break;
    }
    scope.Close();
}

void TGlarion::ZoomOut(int32_t Order) {
    if (Order < 1) return;
    // 2^(Order - 1) times smaller; from Order 32 on every size becomes 0,
    // so the shift never needs to pass 31.
    const int shift = std::min(Order - 1, 31);
    TBitmapReplaceScope scope(*this);
    TBitmap source;
    source.Assign(FBitmap.get());
    TBitmap target;
    target.SetHeight(source.Height() >> shift);
    target.SetWidth(source.Width() >> shift);
    // Both rectangles leave out their bitmap's last column and row: the
    // target's stay white, as a newly sized bitmap starts.
    target.Canvas().CopyRect(platform::TRect{0, 0, target.Width() - 1, target.Height() - 1}, source.Canvas(),
                             platform::TRect{0, 0, source.Width() - 1, source.Height() - 1});
    SetBitmap(&target);
    scope.Close();
}

}  // namespace glarion
