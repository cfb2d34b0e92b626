// Morphology on colour pixels: every result pixel is a whole pixel of its
// 3 x 3 neighbourhood, picked by the majority comparison. The comparison is
// not transitive, so the result depends on the visiting order: the running
// value starts at the pixel itself and then meets the window row by row from
// the lowest buffer row up, each row from left to right, the pixel itself in
// its turn. At the edges the window is clipped to the picture.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include <glarion/glarion.h>
#include "operation.h"

namespace glarion {

TRGBPixel MinPixel(TRGBPixel Current, TRGBPixel Candidate) {
    return MajorityGreater(Current, Candidate) ? Candidate : Current;
}

TRGBPixel MaxPixel(TRGBPixel Current, TRGBPixel Candidate) {
    return MajorityGreater(Candidate, Current) ? Candidate : Current;
}

namespace {

struct TPickMin {
    TRGBPixel operator()(TRGBPixel V, TRGBPixel P) const { return MajorityGreater(V, P) ? P : V; }
};
struct TPickMax {
    TRGBPixel operator()(TRGBPixel V, TRGBPixel P) const { return MajorityGreater(P, V) ? P : V; }
};

// A scratch block for one pass: not cleared, since every pixel is written;
// only the row padding and any bytes past the last row are zeroed, so that
// the block holds no stale bytes.
TPixelBlock ScratchBlock(int32_t Size, const BITMAPINFO& Info) {
    TPixelBlock block = TPixelBlock::Allocate(static_cast<size_t>(Size), false);
    const ptrdiff_t stride = StrideOf(Info);
    const ptrdiff_t bytes = 3 * static_cast<ptrdiff_t>(Info.bmiHeader.biWidth);
    const int32_t h = Info.bmiHeader.biHeight;
    uint8_t* p = block.Data();
    if (stride > bytes)
        for (int32_t r = 0; r < h; ++r) std::memset(p + r * stride + bytes, 0, static_cast<size_t>(stride - bytes));
    const ptrdiff_t used = std::min<ptrdiff_t>(stride * h, Size);
    std::memset(p + used, 0, static_cast<size_t>(Size - used));
    return block;
}

// The clipped step at column Col: Rows holds the N window rows in ascending
// order, Own the pixel's own row, Lo..Hi the window's columns.
template <class Pick>
inline TRGBPixel ClippedStep(const uint8_t* const* Rows, int N, const uint8_t* Own, int32_t Col, int32_t Lo,
                             int32_t Hi, Pick P) {
    TRGBPixel v = LoadPixel(Own + 3 * static_cast<ptrdiff_t>(Col));
    for (int i = 0; i < N; ++i)
        for (int32_t c = Lo; c <= Hi; ++c) v = P(v, LoadPixel(Rows[i] + 3 * static_cast<ptrdiff_t>(c)));
    return v;
}

// The full-window step for the columns 1 .. N of one row, on channel
// planes of the rows below (B0, G0, R0), own (B1 ...) and above (B2 ...),
// indexed by column; results go to the planes OB, OG, OR from column 1 on.
// Every lane runs the same sequence of majority steps as the pixel loop.
template <bool Max>
GLARION_VECTOR_CLONES void MorphologyPlanes(const uint8_t* __restrict B0, const uint8_t* __restrict G0,
                                            const uint8_t* __restrict R0, const uint8_t* __restrict B1,
                                            const uint8_t* __restrict G1, const uint8_t* __restrict R1,
                                            const uint8_t* __restrict B2, const uint8_t* __restrict G2,
                                            const uint8_t* __restrict R2, uint8_t* __restrict OB,
                                            uint8_t* __restrict OG, uint8_t* __restrict OR, int32_t N) {
    for (int32_t c = 1; c <= N; ++c) {
        uint8_t vb = B1[c], vg = G1[c], vr = R1[c];
        const auto step = [&](uint8_t pb, uint8_t pg, uint8_t pr) {
            const auto count = static_cast<uint8_t>(Max ? (pb > vb) + (pg > vg) + (pr > vr)
                                                        : (vb > pb) + (vg > pg) + (vr > pr));
            const bool take = count >= 2;
            vb = take ? pb : vb;
            vg = take ? pg : vg;
            vr = take ? pr : vr;
        };
        step(B0[c - 1], G0[c - 1], R0[c - 1]);
        step(B0[c], G0[c], R0[c]);
        step(B0[c + 1], G0[c + 1], R0[c + 1]);
        step(B1[c - 1], G1[c - 1], R1[c - 1]);
        step(B1[c], G1[c], R1[c]);
        step(B1[c + 1], G1[c + 1], R1[c + 1]);
        step(B2[c - 1], G2[c - 1], R2[c - 1]);
        step(B2[c], G2[c], R2[c]);
        step(B2[c + 1], G2[c + 1], R2[c + 1]);
        OB[c] = vb;
        OG[c] = vg;
        OR[c] = vr;
    }
}

template <class Pick>
constexpr bool kPicksMax = std::is_same_v<Pick, TPickMax>;

// One pass of the 3 x 3 step from Src into Dst (both described by Info).
template <class Pick>
void MorphologyPass(const uint8_t* Src, uint8_t* Dst, const BITMAPINFO& Info, Pick P) {
    const int32_t w = Info.bmiHeader.biWidth, h = Info.bmiHeader.biHeight;
    const ptrdiff_t stride = StrideOf(Info);
    const int32_t lastCol = w - 1, lastRow = h - 1;
    ForEachRowBand(h, w, [&](int32_t First, int32_t Last) {
    TPlanarRows planes(Src, stride, w);
    std::vector<uint8_t> result(3 * static_cast<size_t>(w));
    for (int32_t r = First; r < Last; ++r) {
        const uint8_t* rows[3];
        int n = 0;
        if (r > 0) rows[n++] = Src + (r - 1) * stride;
        const uint8_t* own = Src + r * stride;
        rows[n++] = own;
        if (r < lastRow) rows[n++] = Src + (r + 1) * stride;
        uint8_t* out = Dst + r * stride;

        // The first and last columns (one column when the picture is one
        // pixel wide), with their clipped windows.
        StorePixel(out, ClippedStep(rows, n, own, 0, 0, std::min(1, lastCol), P));
        if (lastCol > 0)
            StorePixel(out + 3 * static_cast<ptrdiff_t>(lastCol),
                       ClippedStep(rows, n, own, lastCol, lastCol - 1, lastCol, P));

        if (n == 3) {
            // Full window: three rows, three columns, many pixels at once.
            if (lastCol > 1) {
                const uint8_t* const* p0 = planes.Row(r - 1);
                const uint8_t* const* p1 = planes.Row(r);
                const uint8_t* const* p2 = planes.Row(r + 1);
                uint8_t* ob = result.data();
                uint8_t* og = ob + w;
                uint8_t* orr = og + w;
                MorphologyPlanes<kPicksMax<Pick>>(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], ob,
                                                  og, orr, lastCol - 1);
                JoinChannels(ob + 1, og + 1, orr + 1, lastCol - 1, out + 3);
            }
        } else {
            // First or last row: the window lacks one row (or two).
            for (int32_t c = 1; c < lastCol; ++c)
                StorePixel(out + 3 * static_cast<ptrdiff_t>(c), ClippedStep(rows, n, own, c, c - 1, c + 1, P));
        }
    }
    });
}

}  // namespace

// Erode and Dilate stop at the first pass that changes nothing: the rest
// could change nothing either.
void TGlarion::Erode(int32_t Passes) {
    TDirectAccessScope scope(*this);
    for (int32_t i = 0; i < Passes; ++i) {
        TPixelBlock block = ScratchBlock(FBufferSize, FBitmapInfo);
        MorphologyPass(FBuffer.Data(), block.Data(), FBitmapInfo, TPickMin{});
        const bool settled = SameBytes(block, FBuffer);
        InstallBuffer(block);
        if (settled) break;
    }
    scope.Close();
}

void TGlarion::Dilate(int32_t Passes) {
    TDirectAccessScope scope(*this);
    for (int32_t i = 0; i < Passes; ++i) {
        TPixelBlock block = ScratchBlock(FBufferSize, FBitmapInfo);
        MorphologyPass(FBuffer.Data(), block.Data(), FBitmapInfo, TPickMax{});
        const bool settled = SameBytes(block, FBuffer);
        InstallBuffer(block);
        if (settled) break;
    }
    scope.Close();
}

void TGlarion::Opening(int32_t Passes) {
    TDirectAccessScope scope(*this);
    Erode(Passes);
    Dilate(Passes);
    scope.Close();
}

void TGlarion::Closing(int32_t Passes) {
    TDirectAccessScope scope(*this);
    Dilate(Passes);
    Erode(Passes);
    scope.Close();
}

}  // namespace glarion
