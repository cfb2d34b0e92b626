// Median and mosaic filters.
#include <glarion/glarion.h>
#include "majority.h"
#include "neighbourhood.h"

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
