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

// The vectors of columns a chunk runs side by side: for the median two
// measured fastest with both AVX2 (16 registers) and AVX-512 (32), against
// one, three and four; for Erode and Dilate two gain about a tenth.
constexpr int kChunkVectors = 2;

struct TPlanes {
    const uint8_t* In[3][3];  // [row below, own, above][Blue, Green, Red]
    uint8_t* Out[3];
};

// Erode (Max false) or Dilate (Max true) for K vectors of columns side by
// side (C .. C + K * kLanes - 1): the running value starts at the pixel and
// meets the window from the row below up, each row left to right. Each
// step waits for the one before, so the K independent vectors fill the
// gaps, as in the median.
template <class V, bool Max, int K>
inline void MorphologyChunk(const TPlanes& P, int32_t C) {
    using Vec = typename V::Vec;
    Vec v[static_cast<size_t>(K)][3];
    for (int k = 0; k < K; ++k)
        for (int ch = 0; ch < 3; ++ch) v[k][ch] = V::Load(P.In[1][ch] + C + k * V::kLanes);
    for (int row = 0; row < 3; ++row)
        for (int dx = -1; dx <= 1; ++dx)
            for (int k = 0; k < K; ++k) {
                const int32_t c = C + k * V::kLanes + dx;
                const Vec pb = V::Load(P.In[row][0] + c), pg = V::Load(P.In[row][1] + c), pr = V::Load(P.In[row][2] + c);
                const auto take = Max ? V::MajorityGreater(pb, v[k][0], pg, v[k][1], pr, v[k][2])
                                      : V::MajorityGreater(v[k][0], pb, v[k][1], pg, v[k][2], pr);
                v[k][0] = V::Select(take, pb, v[k][0]);
                v[k][1] = V::Select(take, pg, v[k][1]);
                v[k][2] = V::Select(take, pr, v[k][2]);
            }
    for (int k = 0; k < K; ++k)
        for (int ch = 0; ch < 3; ++ch) V::Store(P.Out[ch] + C + k * V::kLanes, v[k][ch]);
}

// Five rounds of the selection sort of the window, for K vectors of
// columns side by side (C .. C + K * kLanes - 1); a pixel is exchanged
// unless it is majority-greater than the one in place. Only position 4 is
// stored.
//
// The exchanges run column-wise: the step of pixel j against the places
// 0 .. min(j - 1, 4) in turn, for j from 1 to 8, instead of round by round.
// Both orders give every place the same steps in the same order (the step
// (i, j) follows (i - 1, j) and (i, j - 1), and nothing between them
// touches place i or j), so the bytes are the same; but here places 5 .. 8
// live only while their pixel is the one in hand, so 18 vectors are live
// instead of 27, and each pixel is loaded when it is first needed. A step
// skips what no later step reads: place i < 4 after its step with pixel 8,
// and the pixel in hand after place 4 (or, from j = 5 on, after its last
// place).
//
// Each step waits for the one before it on the same place, so one vector
// of columns leaves the processor idle between steps; the K vectors are
// independent and fill those gaps.
template <class V, int K>
inline void MedianChunk(const TPlanes& P, int32_t C) {
    using Vec = typename V::Vec;
    Vec x[static_cast<size_t>(K)][5][3];
    for (int k = 0; k < K; ++k)
        for (int ch = 0; ch < 3; ++ch) x[k][0][ch] = V::Load(P.In[0][ch] + C + k * V::kLanes - 1);
#pragma GCC unroll 8
    for (int j = 1; j < 9; ++j) {
        Vec c[static_cast<size_t>(K)][3];
        for (int k = 0; k < K; ++k)
            for (int ch = 0; ch < 3; ++ch) c[k][ch] = V::Load(P.In[j / 3][ch] + C + k * V::kLanes + j % 3 - 1);
        const int last = j - 1 < 4 ? j - 1 : 4;
#pragma GCC unroll 5
        for (int i = 0; i <= last; ++i) {
            const bool placeRead = j < 8 || i == 4;
            const bool handRead = i < last || j <= 4;
            for (int k = 0; k < K; ++k) {
                const auto keep = V::MajorityGreater(c[k][0], x[k][i][0], c[k][1], x[k][i][1], c[k][2], x[k][i][2]);
                for (int ch = 0; ch < 3; ++ch) {
                    const Vec xi = x[k][i][ch];
                    if (placeRead) x[k][i][ch] = V::Select(keep, xi, c[k][ch]);
                    if (handRead) c[k][ch] = V::Select(keep, c[k][ch], xi);
                }
            }
        }
        if (j <= 4)
            for (int k = 0; k < K; ++k)
                for (int ch = 0; ch < 3; ++ch) x[k][j][ch] = c[k][ch];
    }
    for (int k = 0; k < K; ++k)
        for (int ch = 0; ch < 3; ++ch) V::Store(P.Out[ch] + C + k * V::kLanes, x[k][4][ch]);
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
            // The row, then zeros in the lanes past it (their results are
            // dropped).
            std::memcpy(in[row][ch], P.In[row][ch], static_cast<size_t>(N) + 2);
            std::memset(in[row][ch] + N + 2, 0, sizeof in[row][ch] - static_cast<size_t>(N) - 2);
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
    // Rows narrower than a chunk of several vectors run one vector at a
    // time, without the padded copy of a whole chunk.
    constexpr int wide = V::kLanes * kChunkVectors;
    if (N >= wide) RunColumns<wide>(p, N, [](const TPlanes& q, int32_t c) { MorphologyChunk<V, Max, kChunkVectors>(q, c); });
    else RunColumns<V::kLanes>(p, N, [](const TPlanes& q, int32_t c) { MorphologyChunk<V, Max, 1>(q, c); });
}

template <class V>
void MedianPlanes(const uint8_t* B0, const uint8_t* G0, const uint8_t* R0, const uint8_t* B1, const uint8_t* G1,
                  const uint8_t* R1, const uint8_t* B2, const uint8_t* G2, const uint8_t* R2, uint8_t* OB, uint8_t* OG,
                  uint8_t* OR, int32_t N) {
    const TPlanes p{{{B0, G0, R0}, {B1, G1, R1}, {B2, G2, R2}}, {OB, OG, OR}};
    // As the morphology's rows.
    constexpr int wide = V::kLanes * kChunkVectors;
    if (N >= wide) RunColumns<wide>(p, N, [](const TPlanes& q, int32_t c) { MedianChunk<V, kChunkVectors>(q, c); });
    else RunColumns<V::kLanes>(p, N, [](const TPlanes& q, int32_t c) { MedianChunk<V, 1>(q, c); });
}

}  // namespace glarion::majority
