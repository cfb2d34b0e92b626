// The majority loops written once over a set of vector operations (V), for
// the files that build them with one instruction set each.
//
// V provides: Vec, Mask, kLanes; Load(p) and Store(p, v), which may keep
// bytes in a form of their own in between (a bias that lets a signed
// compare order them as unsigned); MajorityGreater(a0, b0, a1, b1, a2, b2),
// the lanes where ai > bi for at least two of the three channels i;
// Select(m, a, b), a where m is set, else b.
#pragma once

#include <cstdint>
#include <cstring>

namespace glarion::majority {

struct TPlanes {
    const uint8_t* In[3][3];  // [row below, own, above][Blue, Green, Red]
    uint8_t* Out[3];
};

// Erode (Max false) or Dilate (Max true) for the lanes of columns
// C .. C + kLanes - 1: the running value starts at the pixel and meets the
// window from the row below up, each row left to right.
template <class V, bool Max>
inline void MorphologyChunk(const TPlanes& P, int32_t C) {
    using Vec = typename V::Vec;
    Vec vb = V::Load(P.In[1][0] + C), vg = V::Load(P.In[1][1] + C), vr = V::Load(P.In[1][2] + C);
    for (int row = 0; row < 3; ++row)
        for (int dx = -1; dx <= 1; ++dx) {
            const Vec pb = V::Load(P.In[row][0] + C + dx);
            const Vec pg = V::Load(P.In[row][1] + C + dx);
            const Vec pr = V::Load(P.In[row][2] + C + dx);
            const auto take = Max ? V::MajorityGreater(pb, vb, pg, vg, pr, vr) : V::MajorityGreater(vb, pb, vg, pg, vr, pr);
            vb = V::Select(take, pb, vb);
            vg = V::Select(take, pg, vg);
            vr = V::Select(take, pr, vr);
        }
    V::Store(P.Out[0] + C, vb);
    V::Store(P.Out[1] + C, vg);
    V::Store(P.Out[2] + C, vr);
}

// Five rounds of the selection sort of the window, in the same visiting
// order; a pixel is exchanged unless it is majority-greater than the one
// in place. Only position 4 is stored, and a round's last exchange skips
// what no later round reads.
template <class V>
inline void MedianChunk(const TPlanes& P, int32_t C) {
    using Vec = typename V::Vec;
    Vec x[9][3];
    for (int row = 0; row < 3; ++row)
        for (int dx = -1; dx <= 1; ++dx)
            for (int ch = 0; ch < 3; ++ch) x[3 * row + dx + 1][ch] = V::Load(P.In[row][ch] + C + dx);
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) {
#pragma GCC unroll 8
        for (int j = i + 1; j < 9; ++j) {
            const auto keep = V::MajorityGreater(x[j][0], x[i][0], x[j][1], x[i][1], x[j][2], x[i][2]);
            for (int ch = 0; ch < 3; ++ch) {
                const Vec xi = x[i][ch];
                // Position i after its round is read by nothing but the
                // result (i == 4); position j is read by later rounds.
                if (j < 8 || i == 4) x[i][ch] = V::Select(keep, xi, x[j][ch]);
                if (i < 4) x[j][ch] = V::Select(keep, x[j][ch], xi);
            }
        }
    }
    for (int ch = 0; ch < 3; ++ch) V::Store(P.Out[ch] + C, x[4][ch]);
}

// Runs Chunk over columns 1 .. N. The last chunk overlaps the one before it
// when N is not a multiple of the lanes (the outputs are apart from the
// inputs, so lanes computed twice get the same bytes); a row narrower than
// the lanes goes through a copy padded to full width.
template <int kLanes, class Chunk>
inline void RunColumns(const TPlanes& P, int32_t N, Chunk Fn) {
    if (N >= kLanes) {
        int32_t c = 1;
        for (; c + kLanes - 1 <= N; c += kLanes) Fn(P, c);
        if (c <= N) Fn(P, N - kLanes + 1);
        return;
    }
    uint8_t in[3][3][static_cast<size_t>(kLanes) + 2];
    uint8_t out[3][static_cast<size_t>(kLanes) + 2];
    TPlanes padded;
    for (int row = 0; row < 3; ++row)
        for (int ch = 0; ch < 3; ++ch) {
            std::memset(in[row][ch], 0, sizeof in[row][ch]);
            std::memcpy(in[row][ch], P.In[row][ch], static_cast<size_t>(N) + 2);
            padded.In[row][ch] = in[row][ch];
        }
    for (int ch = 0; ch < 3; ++ch) padded.Out[ch] = out[ch];
    Fn(padded, 1);
    for (int ch = 0; ch < 3; ++ch) std::memcpy(P.Out[ch] + 1, out[ch] + 1, static_cast<size_t>(N));
}

template <class V, bool Max>
void MorphologyPlanes(const uint8_t* B0, const uint8_t* G0, const uint8_t* R0, const uint8_t* B1, const uint8_t* G1,
                      const uint8_t* R1, const uint8_t* B2, const uint8_t* G2, const uint8_t* R2, uint8_t* OB,
                      uint8_t* OG, uint8_t* OR, int32_t N) {
    const TPlanes p{{{B0, G0, R0}, {B1, G1, R1}, {B2, G2, R2}}, {OB, OG, OR}};
    RunColumns<V::kLanes>(p, N, [](const TPlanes& q, int32_t c) { MorphologyChunk<V, Max>(q, c); });
}

template <class V>
void MedianPlanes(const uint8_t* B0, const uint8_t* G0, const uint8_t* R0, const uint8_t* B1, const uint8_t* G1,
                  const uint8_t* R1, const uint8_t* B2, const uint8_t* G2, const uint8_t* R2, uint8_t* OB, uint8_t* OG,
                  uint8_t* OR, int32_t N) {
    const TPlanes p{{{B0, G0, R0}, {B1, G1, R1}, {B2, G2, R2}}, {OB, OG, OR}};
    RunColumns<V::kLanes>(p, N, [](const TPlanes& q, int32_t c) { MedianChunk<V>(q, c); });
}

}  // namespace glarion::majority
