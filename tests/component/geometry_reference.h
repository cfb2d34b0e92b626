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
#include <glarion/glarion.h>

namespace glarion::test::shapes {

// A picture held as plain pixels, row 0 at the bottom as in the work buffer.
struct TPicture {
    int32_t W = 0, H = 0;
    std::vector<TRGBPixel> Px;

    TPicture() = default;
    TPicture(int32_t Width, int32_t Height, TRGBPixel Fill = {0, 0, 0})
        : W(Width), H(Height), Px(static_cast<size_t>(Width) * static_cast<size_t>(Height), Fill) {}
    TRGBPixel& At(int32_t R, int32_t C) { return Px[static_cast<size_t>(R) * static_cast<size_t>(W) + static_cast<size_t>(C)]; }
    TRGBPixel At(int32_t R, int32_t C) const { return Px[static_cast<size_t>(R) * static_cast<size_t>(W) + static_cast<size_t>(C)]; }
    friend bool operator==(const TPicture&, const TPicture&) = default;
};

inline TPicture PictureOf(const TGlarion& G) {
    TPicture p;
    p.W = G.BitmapInfo().bmiHeader.biWidth;
    p.H = G.BitmapInfo().bmiHeader.biHeight;
    p.Px = PixelsOf(G);
    return p;
}

inline TPicture BitmapPicture(const TBitmap& B) {
    TPicture p;
    p.W = B.Width();
    p.H = B.Height();
    p.Px = BitmapPixelsOf(B);
    return p;
}

inline std::unique_ptr<TBitmap> BitmapOf(const TPicture& P) {
    return MakeBitmap(P.W, P.H, [&](int32_t r, int32_t c) { return P.At(r, c); });
}

// Assigns the picture to the control (through a bitmap, as a caller would).
inline void Load(TGlarion& G, const TPicture& P) {
    auto b = BitmapOf(P);
    G.SetBitmap(b.get());
}

inline std::string SizeName(int32_t W, int32_t H) { return std::to_string(W) + "x" + std::to_string(H); }

constexpr TRGBPixel kBlack{0, 0, 0};
constexpr TRGBPixel kWhite{255, 255, 255};

// Random pixels; with Levels > 0 every channel is one of Levels values
// spread over 0..255, which gives many equal channels and equal pixels.
inline TPicture RandomPicture(int32_t W, int32_t H, uint32_t Seed, int Levels = 0) {
    std::mt19937 rng(Seed);
    auto channel = [&]() -> uint8_t {
        if (Levels <= 1) return static_cast<uint8_t>(rng());
        return static_cast<uint8_t>(static_cast<int>(rng() % static_cast<uint32_t>(Levels)) * 255 / (Levels - 1));
    };
    TPicture p(W, H);
    for (auto& px : p.Px) px = {channel(), channel(), channel()};
    return p;
}

// Every small size (1 x 1 to 5 x 5, 1 x N and N x 1 up to 9) and a few
// larger odd ones.
struct TSizeCase {
    int32_t W, H;
};
inline std::vector<TSizeCase> TestSizes() {
    std::vector<TSizeCase> sizes;
    for (int32_t h = 1; h <= 5; ++h)
        for (int32_t w = 1; w <= 5; ++w) sizes.push_back({w, h});
    for (int32_t n = 6; n <= 9; ++n) {
        sizes.push_back({1, n});
        sizes.push_back({n, 1});
    }
    for (TSizeCase s : {TSizeCase{7, 5}, {13, 11}, {31, 17}, {3, 29}, {65, 7}}) sizes.push_back(s);
    return sizes;
}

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

inline TPicture RefMosaic(const TPicture& In, int Shift) {
    TPicture small(In.W >> Shift, In.H >> Shift, TRGBPixel{255, 255, 255});
    if (small.W < 2 || small.H < 2) return In;
    TPicture out = In;
    RefStretch(small, small.W - 1, small.H - 1, In, In.W - 1, In.H - 1);
    RefStretch(out, In.W - 1, In.H - 1, small, small.W - 1, small.H - 1);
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

}  // namespace glarion::test::shapes
