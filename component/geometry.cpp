// Geometric transforms: flips in place, enlargement by a whole factor with
// an interpolation kernel, and reduction by a power of two through the
// platform's stretching copy.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <glarion/glarion.h>
#include "operation.h"

namespace glarion {

namespace {

// Fast flips. A row is reversed from a copy: five pixels (15 bytes) at a
// time are loaded as 16 bytes from the far end of the copy, put in reverse
// order by one byte shuffle and stored as 16 bytes; the sixteenth byte is
// rewritten by the next step, and the last pixels go one by one. Copies
// carry 16 bytes of slack, so no load leaves them.
using TBytes16 = uint8_t __attribute__((vector_size(16)));

GLARION_VECTOR_CLONES void ReverseCopy(uint8_t* __restrict Dst, const uint8_t* __restrict Src, int32_t W) {
    const TBytes16 order = {12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, 15};
    int32_t c = 0;
    for (; c + 6 <= W; c += 5) {
        TBytes16 v;
        std::memcpy(&v, Src + 3 * static_cast<ptrdiff_t>(W - 5 - c), sizeof v);
#if defined(__clang__)
        v = __builtin_shufflevector(v, v, 12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, 15);
        (void)order;
#else
        v = __builtin_shuffle(v, order);
#endif
        std::memcpy(Dst + 3 * static_cast<ptrdiff_t>(c), &v, sizeof v);
    }
    for (; c < W; ++c) std::memcpy(Dst + 3 * static_cast<ptrdiff_t>(c), Src + 3 * static_cast<ptrdiff_t>(W - 1 - c), 3);
}

void FlipRows(uint8_t* Base, int32_t W, int32_t H, ptrdiff_t Stride, TFlipMode Mode) {
    const size_t bytes = 3 * static_cast<size_t>(W);
    if (Mode == fmHorizontal) {
        ForEachRowBand(H, W, [&](int32_t First, int32_t Last) {
            std::vector<uint8_t> copy(bytes + 16);
            for (int32_t r = First; r < Last; ++r) {
                uint8_t* row = Base + r * Stride;
                std::memcpy(copy.data(), row, bytes);
                ReverseCopy(row, copy.data(), W);
            }
        });
        return;
    }
    // Pairs of rows r and H - 1 - r; an odd height's middle row stays
    // (vertical) or is reversed in place (both).
    const int32_t pairs = H / 2;
    ForEachRowBand(pairs + H % 2, int64_t{W} * 2, [&](int32_t First, int32_t Last) {
        std::vector<uint8_t> a(bytes + 16), b(bytes + 16);
        for (int32_t r = First; r < Last; ++r) {
            uint8_t* p = Base + r * Stride;
            if (r == pairs) {  // the middle row
                if (Mode != fmVertical) {
                    std::memcpy(a.data(), p, bytes);
                    ReverseCopy(p, a.data(), W);
                }
                continue;
            }
            uint8_t* q = Base + (H - 1 - r) * Stride;
            if (Mode == fmVertical) {
                std::swap_ranges(p, p + bytes, q);
            } else {
                std::memcpy(a.data(), p, bytes);
                std::memcpy(b.data(), q, bytes);
                ReverseCopy(p, b.data(), W);
                ReverseCopy(q, a.data(), W);
            }
        }
    });
}

}  // namespace

void TGlarion::Flip(TFlipMode Mode) {
    TDirectAccessScope scope(*this);
    // fmBoth and any other value: a half turn.
    const TFlipMode mode = Mode == fmVertical || Mode == fmHorizontal ? Mode : fmBoth;
    FlipRows(FWork.Data(), FWork.Width(), FWork.Height(), FWork.Stride(), mode);
    scope.Close();
}

void TGlarion::ZoomIn(int32_t Order) {
    if (Order <= 1) return;
    if (FBitmap->Empty()) throw EGlarionNoBitmap("No bitmap loaded.");
    const int32_t oldW = FWork.Width(), oldH = FWork.Height();
    // Every size must fit 32 bits, and so must the enlarged buffer of
    // BufferSize * Order^2 bytes; refused before anything changes.
    constexpr int64_t kMax = INT32_MAX;
    const int64_t w = int64_t{oldW} * Order, ht = int64_t{oldH} * Order;
    const int64_t once = static_cast<int64_t>(FWork.Size()) * Order;
    int64_t needed = 0;
    if (w > kMax || ht > kMax || once > kMax || once * Order > kMax || !platform::Dib24Size(w, ht, needed))
        throw platform::EOutOfMemory();

    BITMAPINFO info = FWork.Info();  // biSizeImage stays as it was
    info.bmiHeader.biWidth = static_cast<int32_t>(w);
    info.bmiHeader.biHeight = static_cast<int32_t>(ht);
    TWorkBuffer zoomed = TWorkBuffer::Allocate(info, static_cast<size_t>(once * Order), true);

    // The old pixels become samples at multiples of Order, from the
    // bottom-left corner; every other pixel starts black.
    const ptrdiff_t step = 3 * static_cast<ptrdiff_t>(Order);
    for (int32_t r = 0; r < oldH; ++r) {
        const uint8_t* src = FWork.Row(r);
        uint8_t* dst = zoomed.Row(r * Order);
        for (int32_t c = 0; c < oldW; ++c) StorePixel(dst + c * step, LoadPixel(src + 3 * static_cast<ptrdiff_t>(c)));
    }

    // 1 2 1 / 2 4 2 / 1 2 1 over 4: exact bilinear for Order 2.
    static constexpr TScreenRows kWeights = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    const auto kernel = MakeKernel3(this, kWeights, 4);

    ResizeInstalling(static_cast<int32_t>(w), static_cast<int32_t>(ht), zoomed);
    TDirectAccessScope scope(*this);
    // The passes stop at the first one that changes nothing.
    bool changed = true;
    for (int32_t pass = 1; pass < Order && changed; ++pass)
        ApplyKernelPass(kernel.get(), pass + 1 < Order ? &changed : nullptr);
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
