// Morphology on colour pixels: every result pixel is a whole pixel of its
// 3 x 3 neighbourhood, picked by the majority comparison. The comparison is
// not transitive, so the result depends on the visiting order: the running
// value starts at the pixel itself and then meets the window row by row from
// the lowest buffer row up, each row from left to right, the pixel itself in
// its turn. At the edges the window is clipped to the picture.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "glarion.h"
#include "operation.h"

namespace glarion {

TRGBPixel MinPixel(TRGBPixel Current, TRGBPixel Candidate) {
    return MajorityGreater(Current, Candidate) ? Candidate : Current;
}

TRGBPixel MaxPixel(TRGBPixel Current, TRGBPixel Candidate) {
    return MajorityGreater(Candidate, Current) ? Candidate : Current;
}

namespace {

// The picks on packed pixels, without branches.
struct TPickMin {
    static uint32_t Pick(uint32_t V, uint32_t P) { return V ^ ((V ^ P) & MajorityGreaterMask(V, P)); }
};
struct TPickMax {
    static uint32_t Pick(uint32_t V, uint32_t P) { return V ^ ((V ^ P) & MajorityGreaterMask(P, V)); }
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

// One step of the visiting order for M lanes: V[k] = pick(V[k], P[k]).
GLARION_VECTOR_CLONES void PickRow(TPickMin, uint32_t* __restrict V, const uint32_t* __restrict P, int32_t M) {
    for (int32_t k = 0; k < M; ++k) V[k] = TPickMin::Pick(V[k], P[k]);
}
GLARION_VECTOR_CLONES void PickRow(TPickMax, uint32_t* __restrict V, const uint32_t* __restrict P, int32_t M) {
    for (int32_t k = 0; k < M; ++k) V[k] = TPickMax::Pick(V[k], P[k]);
}

// Interior columns are computed a block at a time: every step of the
// visiting order is one loop over the block, each lane carrying the running
// value of one pixel, which the compiler vectorises.
constexpr int32_t kBlock = 256;

// The clipped step at column Col: Rows holds the N window rows in ascending
// order (packed), Own the pixel's own row, Lo..Hi the window's columns.
template <class Pick>
inline uint32_t ClippedStep(const uint32_t* const* Rows, int N, const uint32_t* Own, int32_t Col, int32_t Lo,
                            int32_t Hi) {
    uint32_t v = Own[Col];
    for (int i = 0; i < N; ++i)
        for (int32_t c = Lo; c <= Hi; ++c) v = Pick::Pick(v, Rows[i][c]);
    return v;
}

// One pass of the 3 x 3 step from Src into Dst (both described by Info).
template <class Pick>
void MorphologyPass(const uint8_t* Src, uint8_t* Dst, const BITMAPINFO& Info) {
    const int32_t w = Info.bmiHeader.biWidth, h = Info.bmiHeader.biHeight;
    const ptrdiff_t stride = StrideOf(Info);
    const int32_t lastCol = w - 1, lastRow = h - 1;
    // Packed rows r - 1, r and r + 1, reused as the window moves up.
    std::vector<uint32_t> packed = WorkingRows<uint32_t>(3 * static_cast<size_t>(w));
    uint32_t* ring[3] = {packed.data(), packed.data() + w, packed.data() + 2 * static_cast<ptrdiff_t>(w)};
    PackRow(Src, w, ring[1]);
    if (h > 1) PackRow(Src + stride, w, ring[2]);
    uint32_t v[kBlock];
    for (int32_t r = 0; r < h; ++r) {
        // The window's rows, clipped at the bottom and the top.
        const uint32_t* rows[3];
        int n = 0;
        if (r > 0) rows[n++] = ring[0];
        const uint32_t* own = ring[1];
        rows[n++] = own;
        if (r < lastRow) rows[n++] = ring[2];
        uint8_t* out = Dst + r * stride;

        // The first and last columns (one column when the picture is one
        // pixel wide), with their clipped windows.
        UnpackPixel(out, ClippedStep<Pick>(rows, n, own, 0, 0, std::min(1, lastCol)));
        if (lastCol > 0)
            UnpackPixel(out + 3 * static_cast<ptrdiff_t>(lastCol),
                        ClippedStep<Pick>(rows, n, own, lastCol, lastCol - 1, lastCol));

        // Columns 1 .. lastCol - 1: three columns in every window row.
        for (int32_t c0 = 1; c0 < lastCol; c0 += kBlock) {
            const int32_t m = std::min(kBlock, lastCol - c0);
            for (int32_t k = 0; k < m; ++k) v[k] = own[c0 + k];
            for (int i = 0; i < n; ++i)
                for (int32_t d = -1; d <= 1; ++d) PickRow(Pick{}, v, rows[i] + c0 + d, m);
            for (int32_t k = 0; k < m; ++k) UnpackPixel(out + 3 * static_cast<ptrdiff_t>(c0 + k), v[k]);
        }

        std::swap(ring[0], ring[1]);
        std::swap(ring[1], ring[2]);
        if (r + 2 < h) PackRow(Src + (r + 2) * stride, w, ring[2]);
    }
}

}  // namespace

void TGlarion::Erode(int32_t Passes) {
    TDirectAccessScope scope(*this);
    for (int32_t i = 0; i < Passes; ++i) {
        TPixelBlock block = ScratchBlock(FBufferSize, FBitmapInfo);
        MorphologyPass<TPickMin>(FBuffer.Data(), block.Data(), FBitmapInfo);
        InstallBuffer(block);
    }
    scope.Close();
}

void TGlarion::Dilate(int32_t Passes) {
    TDirectAccessScope scope(*this);
    for (int32_t i = 0; i < Passes; ++i) {
        TPixelBlock block = ScratchBlock(FBufferSize, FBitmapInfo);
        MorphologyPass<TPickMax>(FBuffer.Data(), block.Data(), FBitmapInfo);
        InstallBuffer(block);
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
