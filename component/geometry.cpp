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
#include "stretch.h"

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

// Mirrors From into To, a picture of the same layout, row by row: the
// padding goes along unchanged, as in place.
void FlipInto(TConstView From, TView To, TFlipMode Mode) {
    const int32_t W = From.Width(), H = From.Height();
    const size_t bytes = From.RowBytes(), stride = static_cast<size_t>(From.Stride());
    ForEachRowBand(H, W, [&](int32_t First, int32_t Last) {
        std::vector<uint8_t> copy(bytes + 16);
        for (int32_t r = First; r < Last; ++r) {
            const uint8_t* src = From.Row(Mode == fmHorizontal ? r : H - 1 - r);
            uint8_t* dst = To.Row(r);
            if (Mode == fmVertical) {
                std::memcpy(dst, src, bytes);
            } else {
                std::memcpy(copy.data(), src, bytes);
                ReverseCopy(dst, copy.data(), W);
            }
            std::memcpy(dst + bytes, From.Row(r) + bytes, stride - bytes);
        }
    });
}

void FlipRows(TView Picture, TFlipMode Mode) {
    const int32_t W = Picture.Width(), H = Picture.Height();
    const size_t bytes = Picture.RowBytes();
    if (Mode == fmHorizontal) {
        ForEachRowBand(H, W, [&](int32_t First, int32_t Last) {
            std::vector<uint8_t> copy(bytes + 16);
            for (int32_t r = First; r < Last; ++r) {
                uint8_t* row = Picture.Row(r);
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
            uint8_t* p = Picture.Row(r);
            if (r == pairs) {  // the middle row
                if (Mode != fmVertical) {
                    std::memcpy(a.data(), p, bytes);
                    ReverseCopy(p, a.data(), W);
                }
                continue;
            }
            uint8_t* q = Picture.Row(H - 1 - r);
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

// The kernel pass of an enlargement by 2, computed straight from the source:
// a sample keeps its value, a pixel between two samples gets their mean and
// one between four samples the mean of the four, rounded halves up (the
// kernel's rounding of positive sums); the one-pixel frame, the row padding
// and the bytes past the last row are 0, as the pass leaves them. After the
// rows of each band, Done(First, Last) is called on the band's thread.
template <class FDone>
void ZoomTwice(TConstView Src, TView Dst, size_t DstSize, FDone&& Done) {
    const int32_t w = Src.Width(), h = Src.Height();
    const int32_t ow = 2 * w, oh = 2 * h;
    const ptrdiff_t stride = Dst.Stride();
    const size_t used = static_cast<size_t>(oh) * static_cast<size_t>(stride);
    std::memset(Dst.Data() + used, 0, DstSize - used);
    ForEachRowBand(oh, ow, [&](int32_t First, int32_t Last) {
        for (int32_t r = First; r < Last; ++r) {
            uint8_t* out = Dst.Row(r);
            if (r == 0 || r == oh - 1) {
                std::memset(out, 0, static_cast<size_t>(stride));
                continue;
            }
            // Left frame pixel, then pairs (sample column, column between)
            // for source columns 1 .. w - 2 after the first between column.
            std::memset(out, 0, 3);
            const uint8_t* a = Src.Row(r / 2);
            if (r % 2 == 0) {
                for (int32_t c = 0; c + 1 < w; ++c) {
                    const uint8_t* p = a + 3 * static_cast<ptrdiff_t>(c);
                    uint8_t* o = out + 6 * static_cast<ptrdiff_t>(c);
                    for (int k = 0; k < 3; ++k) {
                        if (c > 0) o[k] = p[k];
                        o[3 + k] = static_cast<uint8_t>((p[k] + p[3 + k] + 1) >> 1);
                    }
                }
            } else {
                const uint8_t* b = Src.Row(r / 2 + 1);
                for (int32_t c = 0; c + 1 < w; ++c) {
                    const uint8_t* p = a + 3 * static_cast<ptrdiff_t>(c);
                    const uint8_t* q = b + 3 * static_cast<ptrdiff_t>(c);
                    uint8_t* o = out + 6 * static_cast<ptrdiff_t>(c);
                    for (int k = 0; k < 3; ++k) {
                        if (c > 0) o[k] = static_cast<uint8_t>((p[k] + q[k] + 1) >> 1);
                        o[3 + k] = static_cast<uint8_t>((p[k] + p[3 + k] + q[k] + q[3 + k] + 2) >> 2);
                    }
                }
            }
            // The last sample column (an interior pixel when w > 1), the
            // right frame pixel and the padding.
            const ptrdiff_t tail = w > 1 ? 3 * static_cast<ptrdiff_t>(ow - 2) : 3;
            if (w > 1) {
                const uint8_t* p = a + 3 * static_cast<ptrdiff_t>(w - 1);
                if (r % 2 == 0) {
                    std::memcpy(out + tail, p, 3);
                } else {
                    const uint8_t* q = Src.Row(r / 2 + 1) + 3 * static_cast<ptrdiff_t>(w - 1);
                    for (int k = 0; k < 3; ++k) out[tail + k] = static_cast<uint8_t>((p[k] + q[k] + 1) >> 1);
                }
                std::memset(out + tail + 3, 0, static_cast<size_t>(stride - tail - 3));
            } else {
                std::memset(out + tail, 0, static_cast<size_t>(stride - tail));
            }
        }
        Done(First, Last);
    });
}

// The white a newly sized bitmap has, on the pixels of a reduced picture
// that the stretching copy leaves: the last column of picture rows [First,
// Last) (the whole row for the last row), with zero padding. The other
// pixels of those rows are the copy's.
struct TWhiteEdges {
    uint8_t* Block;
    ptrdiff_t Stride;
    int32_t Width, Height;

    void Rows(int32_t First, int32_t Last) const {
        const auto used = 3 * static_cast<size_t>(Width);
        for (int32_t y = First; y < Last; ++y) {
            uint8_t* row = Block + static_cast<ptrdiff_t>(Height - 1 - y) * Stride;
            const size_t from = y == Height - 1 ? 0 : used - 3;
            std::memset(row + from, 0xFF, used - from);
            std::memset(row + used, 0, static_cast<size_t>(Stride) - used);
        }
    }
    static void Done(void* Context, int32_t First, int32_t Last) {
        static_cast<const TWhiteEdges*>(Context)->Rows(First, Last);
    }
};

}  // namespace

void TGlarion::Flip(TFlipMode Mode) {
    TDirectAccessScope scope(*this);
    // fmBoth and any other value: a half turn.
    const TFlipMode mode = Mode == fmVertical || Mode == fmHorizontal ? Mode : fmBoth;
    // In place, or straight into a block of the buffer's own while the
    // bitmap shares it (see Rewrite).
    Rewrite(FWork, [mode](TConstView From, TView To) {
        if (From.Data() == To.Data()) FlipRows(To, mode);
        else FlipInto(From, To, mode);
    });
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
    const auto size = static_cast<size_t>(once * Order);
    if (Order == 2) {
        // One pass of the kernel below over the samples, straight from the
        // source; every byte of the new buffer is written.
        TWorkBuffer zoomed = TWorkBuffer::Allocate(info, size, false);
        if (!FDirectAccess) {
            ZoomTwiceInstalling(zoomed);
            return;
        }
        {
            // The pass reports to the progress event as the kernel pass does.
            const TProgressScope progress(*this);
            ZoomTwice(TConstView(FWork), TView(zoomed), size, [](int32_t, int32_t) {});
        }
        ResizeInstalling(static_cast<int32_t>(w), static_cast<int32_t>(ht), zoomed);
        TDirectAccessScope scope(*this);
        scope.Close();
        return;
    }
    TWorkBuffer zoomed = TWorkBuffer::Allocate(info, size, true);

    // The old pixels become samples at multiples of Order, from the
    // bottom-left corner; every other pixel starts black.
    const TConstView in(FWork);
    const TView out(zoomed);
    ForEachRowBand(oldH, oldW, [&](int32_t First, int32_t Last) {
        for (int32_t r = First; r < Last; ++r)
            for (int32_t c = 0; c < oldW; ++c) StorePixel(out.At(r * Order, c * Order), in.Pixel(r, c));
    });

    // 1 2 1 / 2 4 2 / 1 2 1 over 4: exact bilinear for Order 2.
    static constexpr TScreenRows kWeights = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    const auto kernel = MakeKernel3(kWeights, 4);

    ResizeInstalling(static_cast<int32_t>(w), static_cast<int32_t>(ht), zoomed);
    TDirectAccessScope scope(*this);
    KernelPasses(*this, *kernel, Order - 1);
    scope.Close();
}

void TGlarion::ZoomTwiceInstalling(TWorkBuffer& Zoomed) {
    // Outside direct access the bitmap's new picture is the enlarged buffer
    // itself: the bitmap shares its block (every pixel opaque, as writing
    // back the buffer leaves it), the buffer is installed beside it, and the
    // control repaints once, as writing back the buffer would have.
    {
        const TProgressScope progress(*this);
        ZoomTwice(TConstView(FWork), TView(Zoomed), Zoomed.Size(), [](int32_t, int32_t) {});
    }
    std::vector<platform::TColor> palette = FBitmap->Palette();
    // The notification would re-read what Zoomed holds already.
    FBitmap->OnChange = nullptr;
    FBitmap->SetImage(Zoomed.Block(), Zoomed.Width(), Zoomed.Height(), FBitmap->PixelFormat(), std::move(palette));
    BindBitmap();
    InstallBuffer(Zoomed);
    Invalidate();
}

void TGlarion::ZoomOut(int32_t Order) {
    if (Order < 1) return;
    // 2^(Order - 1) times smaller; from Order 32 on every size becomes 0,
    // so the shift never needs to pass 31.
    const int shift = std::min(Order - 1, 31);
    TBitmapReplaceScope scope(*this);
    // The copy reads the control's bitmap straight: a private copy of it
    // would have the same pixels and nothing observes it.
    const TBitmap& source = *FBitmap;
    // The target is white, as a newly sized bitmap is, where the copy
    // below leaves it (TWhiteEdges); the copy writes every other pixel. Its
    // block is an allocation of the component, made before anything
    // changes.
    const int32_t tw = source.Width() >> shift, th = source.Height() >> shift;
    int64_t bytes = 0;
    if (!platform::Dib24Size(tw, th, bytes)) throw platform::EOutOfMemory();
    TBitmap target;
    if (tw > 0 && th > 0) target.SetImage(TPixelBlock::Allocate(static_cast<size_t>(bytes), false), tw, th, platform::pf32bit);
    else target.SetSize(tw, th);
    // Both rectangles leave out their bitmap's last column and row.
    if (!ZoomOutInstalling(target)) {
        if (tw > 0 && th > 0) {
            const TWhiteEdges white{target.RowForWrite(th - 1), target.Stride(), tw, th};
            ForEachRowBand(th, tw, [&](int32_t First, int32_t Last) { white.Rows(First, Last); });
        }
        target.Canvas().CopyRect(platform::TRect{0, 0, target.Width() - 1, target.Height() - 1}, source.Canvas(),
                                 platform::TRect{0, 0, source.Width() - 1, source.Height() - 1});
        SetBitmap(&target);
    }
    scope.Close();
}

bool TGlarion::ZoomOutInstalling(TBitmap& Target) {
    const int32_t w = Target.Width(), h = Target.Height();
    if (w < 2 || h < 2 || !HearsOwnBitmap()) return false;
    BITMAPINFO info = BufferHeader(Target);
    // A buffer of the old size would be the old block re-read in place.
    if (info.bmiHeader.biSizeImage == FWork.Size() && FWork) return false;
    // The reduction writes Target's 24-bit rows, which are the new buffer:
    // bitmap and buffer share Target's block. Each band of rows gets its
    // white last pixel and padding as the band ends, while the rows are in
    // cache; the last row, which the copy leaves, is all white.
    const TBitmap& source = *FBitmap;
    TWhiteEdges white{Target.RowForWrite(h - 1), Target.Stride(), w, h};
    platform::StretchAnd(&Target, platform::TRect{0, 0, w - 1, h - 1}, &source,
                         platform::TRect{0, 0, source.Width() - 1, source.Height() - 1}, TWhiteEdges::Done, &white);
    white.Rows(h - 1, h);
    TWorkBuffer reduced(info, TPixelBlock(Target.Pixels()));
    // What assigning Target gives: its pixels, format and palette, one
    // notification (whose re-read the buffer already holds), one repaint.
    FBitmap->OnChange = nullptr;
    FBitmap->SetImage(Target.Pixels(), w, h, Target.PixelFormat(), Target.Palette());
    BindBitmap();
    InstallBuffer(reduced);
    Invalidate();
    return true;
}

}  // namespace glarion
