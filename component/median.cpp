// Median and mosaic filters.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <glarion/glarion.h>
#include "majority.h"
#include "neighbourhood.h"
#include "wide_clones.h"

namespace glarion {

namespace {

// The median of one 3 x 3 window by the majority comparison. The window is
// taken from the lowest buffer row up, each row left to right. Five rounds
// of a selection sort put the fifth pixel in place; a pixel is exchanged
// unless it is majority-greater than the one in place, equal pixels
// included. For grey pixels this is the exact median; for colour pixels it
// is whichever window pixel the procedure leaves at position 4.
//
// It runs on channel planes, for the columns 1 .. N of one row:
// every lane runs the window of one pixel through the same exchanges.
// Planes are indexed by column: below (B0, G0, R0), own (B1 ...), above
// (B2 ...); results go to OB, OG, OR from column 1 on.
GLARION_VECTOR_CLONES void MedianPlanes(const uint8_t* __restrict B0, const uint8_t* __restrict G0,
                                        const uint8_t* __restrict R0, const uint8_t* __restrict B1,
                                        const uint8_t* __restrict G1, const uint8_t* __restrict R1,
                                        const uint8_t* __restrict B2, const uint8_t* __restrict G2,
                                        const uint8_t* __restrict R2, uint8_t* __restrict OB, uint8_t* __restrict OG,
                                        uint8_t* __restrict OR, int32_t N) {
    for (int32_t c = 1; c <= N; ++c) {
        uint8_t b[9] = {B0[c - 1], B0[c], B0[c + 1], B1[c - 1], B1[c], B1[c + 1], B2[c - 1], B2[c], B2[c + 1]};
        uint8_t g[9] = {G0[c - 1], G0[c], G0[c + 1], G1[c - 1], G1[c], G1[c + 1], G2[c - 1], G2[c], G2[c + 1]};
        uint8_t r[9] = {R0[c - 1], R0[c], R0[c + 1], R1[c - 1], R1[c], R1[c + 1], R2[c - 1], R2[c], R2[c + 1]};
#pragma GCC unroll 5
        for (int i = 0; i < 5; ++i) {
#pragma GCC unroll 8
            for (int j = i + 1; j < 9; ++j) {
                // Exchange unless j is majority-greater than i.
                const bool swap = !MajorityGreater(b[j], g[j], r[j], b[i], g[i], r[i]);
                const uint8_t bi = b[i], gi = g[i], ri = r[i];
                b[i] = swap ? b[j] : bi;
                g[i] = swap ? g[j] : gi;
                r[i] = swap ? r[j] : ri;
                b[j] = swap ? bi : b[j];
                g[j] = swap ? gi : g[j];
                r[j] = swap ? ri : r[j];
            }
        }
        OB[c] = b[4];
        OG[c] = g[4];
        OR[c] = r[4];
    }
}

// The AND of Row into A, N bytes.
GLARION_WIDE_CLONES void AndRow(uint8_t* __restrict A, const uint8_t* __restrict Row, size_t N) {
    for (size_t x = 0; x < N; ++x) A[x] &= Row[x];
}

inline uint64_t Load64(const uint8_t* P) {
    uint64_t v;
    std::memcpy(&v, P, 8);
    return v;
}

// Every block of the partition of the top-left Cols x Rows pixels of a
// bitmap's rows into BlocksX x BlocksY blocks (block b of n covering
// [b * s / n, (b + 1) * s / n) of the s pixels of its axis) becomes the AND
// of its own pixels, opaque (Alpha, when given, gets 0xFF there). The rows
// are read from From and written to To, top rows Step bytes apart (negative:
// bottom-up), rows of blocks in row bands. To may be From: each block reads
// only itself, so the blocks are rewritten in place. Otherwise To is a block
// of the same layout, and the pixels outside the blocks (the last column and
// the rows from Rows to Height) and the padding are copied into it too.
void MosaicBlocks(const uint8_t* From, uint8_t* To, ptrdiff_t Step, int32_t Height, size_t Width, uint8_t* Alpha,
                  int32_t Cols, int32_t Rows, int32_t BlocksX, int32_t BlocksY) {
    const auto edge = [](int32_t B, int32_t N, int32_t Size) { return static_cast<int32_t>(int64_t{B} * Size / N); };
    const auto bytes = 3 * static_cast<size_t>(Cols);
    const auto stride = static_cast<size_t>(Step < 0 ? -Step : Step);
    const bool apart = To != From;
    // The blocks' column edges, the same for every row of blocks.
    std::vector<int32_t> xs(static_cast<size_t>(BlocksX) + 1);
    for (int32_t bx = 0; bx <= BlocksX; ++bx) xs[static_cast<size_t>(bx)] = edge(bx, BlocksX, Cols);
    ForEachRowBand(BlocksY, int64_t{Cols} * (Rows / BlocksY + 1), [&](int32_t First, int32_t Last) {
        // The AND of a row of blocks' rows, then each block's value across
        // its columns. Eight bytes of slack: pixels are read as 8-byte and
        // written as 4-byte words.
        std::vector<uint8_t> acc(bytes + 8);
        uint8_t* a = acc.data();
        for (int32_t by = First; by < Last; ++by) {
            const int32_t y0 = edge(by, BlocksY, Rows), y1 = edge(by + 1, BlocksY, Rows);
            std::memcpy(a, From + y0 * Step, bytes);
            for (int32_t y = y0 + 1; y < y1; ++y) AndRow(a, From + y * Step, bytes);
            for (int32_t bx = 0; bx < BlocksX; ++bx) {
                const auto x0 = static_cast<size_t>(xs[static_cast<size_t>(bx)]);
                const auto x1 = static_cast<size_t>(xs[static_cast<size_t>(bx) + 1]);
                uint8_t* p = a + 3 * x0;
                uint32_t v = 0xFFFFFFFFu;
                size_t x = x0;
                // Two pixels a word: bytes 0-2 of u and of u >> 24.
                for (; x + 2 <= x1; x += 2, p += 6) {
                    const uint64_t u = Load64(p);
                    v &= static_cast<uint32_t>(u & (u >> 24));
                }
                if (x < x1) v &= static_cast<uint32_t>(Load64(p));
                // Each word's last byte is the next pixel's first, which
                // the block's last pixel keeps: the next block is still to
                // be read.
                p = a + 3 * x0;
                for (x = x0; x + 1 < x1; ++x, p += 3) std::memcpy(p, &v, 4);
                if (x < x1) std::memcpy(p, &v, 3);
            }
            for (int32_t y = y0; y < y1; ++y) {
                std::memcpy(To + y * Step, a, bytes);
                if (apart) std::memcpy(To + y * Step + bytes, From + y * Step + bytes, stride - bytes);
                if (Alpha) std::memset(Alpha + static_cast<size_t>(y) * Width, 0xFF, static_cast<size_t>(Cols));
            }
        }
    });
    if (apart)
        for (int32_t y = Rows; y < Height; ++y) std::memcpy(To + y * Step, From + y * Step, stride);
}

}  // namespace

void TGlarion::Median() {
    // The vector kernel of this processor, or the plane loop.
    const TMajorityKernels* fast = MajorityKernels();
    const TPlaneKernel planes = fast ? fast->Median : MedianPlanes;
    NeighbourhoodPasses(
        *this, 1,
        [planes](const TPlaneRow& Lo, const TPlaneRow& Own, const TPlaneRow& Hi, const TPlaneOut& Out, int32_t N) {
            planes(Lo.B, Lo.G, Lo.R, Own.B, Own.G, Own.R, Hi.B, Hi.G, Hi.R, Out.B, Out.G, Out.R, N);
        },
        TBlackFrame{});
}

void TGlarion::Mosaic(int32_t BlockShift) {
    TBitmapReplaceScope scope(*this);
    // The blocks are those of the stretching copy's reduction to a picture
    // 2^BlockShift times smaller, both pictures' last column and row left
    // out; a reduced picture under 2 pixels a side has no blocks.
    const int32_t w = FBitmap->Width(), h = FBitmap->Height();
    const int32_t blocksX = BlockShift >= 0 && BlockShift < 32 ? (w >> BlockShift) - 1 : 0;
    const int32_t blocksY = BlockShift >= 0 && BlockShift < 32 ? (h >> BlockShift) - 1 : 0;
    // The bitmap gets the blocks and is then handed back whole, as one new
    // image: one change notification re-reads the buffer, also when a
    // failure stopped the blocks part way.
    const auto replace = [this] {
        std::vector<platform::TColor> palette = FBitmap->Palette();
        FBitmap->SetImage(FBitmap->Pixels(), FBitmap->Width(), FBitmap->Height(), FBitmap->PixelFormat(),
                          std::move(palette), FBitmap->AlphaBlock());
        Invalidate();
    };
    if (blocksX >= 1 && blocksY >= 1) {
        const ptrdiff_t step = -FBitmap->Stride();
        const auto width = static_cast<size_t>(w);
        if (FBitmap->Pixels().Unique()) {
            // Nobody else holds the pixels: the blocks are rewritten in place.
            uint8_t* top = FBitmap->RowForWrite(0);
            uint8_t* alpha = FBitmap->Alpha() ? FBitmap->AlphaForWrite() : nullptr;
            try {
                MosaicBlocks(top, top, step, h, width, alpha, w - 1, h - 1, blocksX, blocksY);
            } catch (...) {
                replace();
                throw;
            }
        } else {
            // The buffer (or another bitmap) shares the pixels: the result
            // goes into a new block, and an alpha plane into a copy, both
            // allocations of the component made before anything changes;
            // the bitmap takes them when every block is done, so a failure
            // part way leaves its picture as it was.
            int64_t bytes = 0;
            platform::Dib24Size(w, h, bytes);
            TPixelBlock result = TPixelBlock::Allocate(static_cast<size_t>(bytes), false);
            TPixelBlock alpha(FBitmap->AlphaBlock());
            alpha.Unshare();
            uint8_t* to = result.Data() + static_cast<ptrdiff_t>(h - 1) * FBitmap->Stride();
            try {
                MosaicBlocks(FBitmap->Row(0), to, step, h, width, alpha ? alpha.Data() : nullptr, w - 1, h - 1, blocksX,
                             blocksY);
            } catch (...) {
                replace();
                throw;
            }
            FBitmap->AdoptPixels(std::move(result), w, h);
            FBitmap->SetAlpha(std::move(alpha));
        }
    }
    replace();
    scope.Close();
}

}  // namespace glarion
