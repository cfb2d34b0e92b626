// Morphology on colour pixels: every result pixel is a whole pixel of its
// 3 x 3 neighbourhood, picked by the majority comparison. The comparison is
// not transitive, so the result depends on the visiting order: the running
// value starts at the pixel itself and then meets the window row by row from
// the lowest buffer row up, each row from left to right, the pixel itself in
// its turn. At the edges the window is clipped to the picture.
#include <algorithm>

#include <glarion/glarion.h>
#include "majority.h"
#include "neighbourhood.h"

namespace glarion {

TRGBPixel MinPixel(TRGBPixel Current, TRGBPixel Candidate) {
    return MajorityGreater(Current, Candidate) ? Candidate : Current;
}

TRGBPixel MaxPixel(TRGBPixel Current, TRGBPixel Candidate) {
    return MajorityGreater(Candidate, Current) ? Candidate : Current;
}

namespace {

// The clipped step at row R, column Col of Src: the window rows in
// ascending order, each from left to right, clipped to the picture.
template <bool Max>
TRGBPixel ClippedStep(const TPassSource& Src, int32_t R, int32_t Col) {
    TRGBPixel v = Src.Pixel(R, Col);
    for (int32_t row = std::max(R - 1, 0); row <= std::min(R + 1, Src.Height() - 1); ++row)
        for (int32_t c = std::max(Col - 1, 0); c <= std::min(Col + 1, Src.Width() - 1); ++c)
            v = Max ? MaxPixel(v, Src.Pixel(row, c)) : MinPixel(v, Src.Pixel(row, c));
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
            const bool take = Max ? MajorityGreater(pb, pg, pr, vb, vg, vr) : MajorityGreater(vb, vg, vr, pb, pg, pr);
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

// The row and frame functions of one morphology pass.
template <bool Max>
struct TMorphologyRow {
    void operator()(const TPlaneRow& Lo, const TPlaneRow& Own, const TPlaneRow& Hi, const TPlaneOut& Out,
                    int32_t N) const {
        if (Fast)
            (Max ? Fast->Dilate : Fast->Erode)(Lo.B, Lo.G, Lo.R, Own.B, Own.G, Own.R, Hi.B, Hi.G, Hi.R, Out.B, Out.G,
                                               Out.R, N);
        else
            MorphologyPlanes<Max>(Lo.B, Lo.G, Lo.R, Own.B, Own.G, Own.R, Hi.B, Hi.G, Hi.R, Out.B, Out.G, Out.R, N);
    }
    // The vector kernels of this processor, or none for the plane loop.
    const TMajorityKernels* Fast = MajorityKernels();
};
template <bool Max>
struct TMorphologyEdge {
    TRGBPixel operator()(const TPassSource& Src, int32_t R, int32_t C) const { return ClippedStep<Max>(Src, R, C); }
};

}  // namespace

void TGlarion::Erode(int32_t Passes) { NeighbourhoodPasses(*this, Passes, TMorphologyRow<false>{}, TMorphologyEdge<false>{}); }

void TGlarion::Dilate(int32_t Passes) { NeighbourhoodPasses(*this, Passes, TMorphologyRow<true>{}, TMorphologyEdge<true>{}); }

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
