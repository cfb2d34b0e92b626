// Plain reference versions of the geometry, morphology, median and mosaic
// operations, written as straightforward loops over whole pictures. The
// tests check the real operations against them on random pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"

namespace glarion::test {

// Majority comparison, counted out.
inline bool RefGreater(TRGBPixel P, TRGBPixel Q) {
    int n = 0;
    if (P.Blue > Q.Blue) ++n;
    if (P.Green > Q.Green) ++n;
    if (P.Red > Q.Red) ++n;
    return n >= 2;
}

// The 3 x 3 step at every pixel, the window clipped to the picture: the
// running value starts at the pixel, then meets the window's rows from the
// lowest up, each from left to right.
inline TPicture RefMorphology(const TPicture& In, bool Dilate) {
    TPicture out(In.W, In.H);
    for (int32_t r = 0; r < In.H; ++r)
        for (int32_t c = 0; c < In.W; ++c) {
            TRGBPixel v = In.At(r, c);
            for (int32_t rr = std::max(r - 1, 0); rr <= std::min(r + 1, In.H - 1); ++rr)
                for (int32_t cc = std::max(c - 1, 0); cc <= std::min(c + 1, In.W - 1); ++cc) {
                    const TRGBPixel p = In.At(rr, cc);
                    if (Dilate ? RefGreater(p, v) : RefGreater(v, p)) v = p;
                }
            out.At(r, c) = v;
        }
    return out;
}

inline TPicture RefMorphology(TPicture In, bool Dilate, int Passes) {
    for (int i = 0; i < Passes; ++i) In = RefMorphology(In, Dilate);
    return In;
}

// Interior pixels: the window from the lowest row up, selection-sorted with
// the exchange rule (exchange unless the later pixel is majority-greater);
// position 4 is the result. The frame is black.
inline TPicture RefMedian(const TPicture& In) {
    TPicture out(In.W, In.H);
    for (int32_t r = 1; r + 1 < In.H; ++r)
        for (int32_t c = 1; c + 1 < In.W; ++c) {
            std::vector<TRGBPixel> a;
            for (int32_t rr = r - 1; rr <= r + 1; ++rr)
                for (int32_t cc = c - 1; cc <= c + 1; ++cc) a.push_back(In.At(rr, cc));
            for (size_t i = 0; i < a.size(); ++i)
                for (size_t j = i + 1; j < a.size(); ++j)
                    if (!RefGreater(a[j], a[i])) std::swap(a[i], a[j]);
            out.At(r, c) = a[4];
        }
    return out;
}

// Mode 0: rows reversed; 1: columns reversed; anything else: both.
inline TPicture RefFlip(const TPicture& In, int Mode) {
    TPicture out(In.W, In.H);
    for (int32_t r = 0; r < In.H; ++r)
        for (int32_t c = 0; c < In.W; ++c) {
            const int32_t rr = Mode == 1 ? r : In.H - 1 - r;
            const int32_t cc = Mode == 0 ? c : In.W - 1 - c;
            out.At(rr, cc) = In.At(r, c);
        }
    return out;
}

// The platform's stretching copy as documented in platform/graphics.h, in
// canvas coordinates (y = 0 at the top): destination pixel d of n on each
// axis takes the source span [d*s/n, (d+1)*s/n), at least one pixel wide,
// combined by bitwise AND. Rectangles start at (0, 0) and lie inside both
// pictures.
inline void RefStretch(TPicture& Dst, int32_t DW, int32_t DH, const TPicture& Src, int32_t SW, int32_t SH) {
    if (DW <= 0 || DH <= 0 || SW <= 0 || SH <= 0) return;
    auto canvas = [](const TPicture& P, int32_t X, int32_t Y) { return P.At(P.H - 1 - Y, X); };
    for (int32_t y = 0; y < DH; ++y)
        for (int32_t x = 0; x < DW; ++x) {
            const int64_t y0 = int64_t{y} * SH / DH, y1 = std::max(int64_t{y + 1} * SH / DH, y0 + 1);
            const int64_t x0 = int64_t{x} * SW / DW, x1 = std::max(int64_t{x + 1} * SW / DW, x0 + 1);
            TRGBPixel v{255, 255, 255};
            for (int64_t sy = y0; sy < y1; ++sy)
                for (int64_t sx = x0; sx < x1; ++sx) {
                    const TRGBPixel p = canvas(Src, int32_t(sx), int32_t(sy));
                    v = {uint8_t(v.Blue & p.Blue), uint8_t(v.Green & p.Green), uint8_t(v.Red & p.Red)};
                }
            Dst.At(Dst.H - 1 - y, x) = v;
        }
}

// Reduction by 2^(Order - 1) onto a white picture, last column and row
// left out on both sides.
inline TPicture RefZoomOut(const TPicture& In, int Order) {
    TPicture out(In.W >> (Order - 1), In.H >> (Order - 1), TRGBPixel{255, 255, 255});
    RefStretch(out, out.W - 1, out.H - 1, In, In.W - 1, In.H - 1);
    return out;
}

// The picture less its last column and row, cut into the blocks of the
// reduction to (W >> Shift) - 1 x (H >> Shift) - 1 pixels (RefStretch's
// spans); every pixel of a block shows the AND of the block's pixels.
inline TPicture RefMosaic(const TPicture& In, int Shift) {
    const int32_t nx = (In.W >> Shift) - 1, ny = (In.H >> Shift) - 1;
    if (nx < 1 || ny < 1) return In;
    TPicture out = In;
    const int32_t sw = In.W - 1, sh = In.H - 1;
    auto canvas = [&](int32_t X, int32_t Y) -> TRGBPixel& { return out.At(In.H - 1 - Y, X); };
    for (int32_t by = 0; by < ny; ++by)
        for (int32_t bx = 0; bx < nx; ++bx) {
            const int64_t y0 = int64_t{by} * sh / ny, y1 = int64_t{by + 1} * sh / ny;
            const int64_t x0 = int64_t{bx} * sw / nx, x1 = int64_t{bx + 1} * sw / nx;
            TRGBPixel v{255, 255, 255};
            for (int64_t y = y0; y < y1; ++y)
                for (int64_t x = x0; x < x1; ++x) {
                    const TRGBPixel p = canvas(int32_t(x), int32_t(y));
                    v = {uint8_t(v.Blue & p.Blue), uint8_t(v.Green & p.Green), uint8_t(v.Red & p.Red)};
                }
            for (int64_t y = y0; y < y1; ++y)
                for (int64_t x = x0; x < x1; ++x) canvas(int32_t(x), int32_t(y)) = v;
        }
    return out;
}

// Samples at multiples of Order, then Order - 1 passes (or Passes) of the
// 1-2-1 kernel divided by 4 (halves rounded up, the sums being positive),
// limited to 255, each pass leaving its one-pixel frame black.
inline TPicture RefZoomIn(const TPicture& In, int32_t Order, int32_t Passes = -1) {
    if (Passes < 0) Passes = Order - 1;
    TPicture cur(In.W * Order, In.H * Order);
    for (int32_t r = 0; r < In.H; ++r)
        for (int32_t c = 0; c < In.W; ++c) cur.At(r * Order, c * Order) = In.At(r, c);
    static const int kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int32_t pass = 0; pass < Passes; ++pass) {
        TPicture next(cur.W, cur.H);
        for (int32_t r = 1; r + 1 < cur.H; ++r)
            for (int32_t c = 1; c + 1 < cur.W; ++c) {
                int sb = 0, sg = 0, sr = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const TRGBPixel p = cur.At(r + dr, c + dc);
                        const int k = kWeights[dr + 1][dc + 1];
                        sb += k * p.Blue;
                        sg += k * p.Green;
                        sr += k * p.Red;
                    }
                auto scale = [](int s) { return uint8_t(std::min((s + 2) / 4, 255)); };
                next.At(r, c) = {scale(sb), scale(sg), scale(sr)};
            }
        cur = next;
    }
    return cur;
}

}  // namespace glarion::test
