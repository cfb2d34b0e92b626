// Small pictures for the component's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <glarion/glarion.h>

namespace glarion::test {

// A 24-bit bitmap W x H whose pixel at work-buffer row r (0 = bottom),
// column c is Fn(r, c).
template <class F>
std::unique_ptr<TBitmap> MakeBitmap(int32_t W, int32_t H, F Fn) {
    auto b = std::make_unique<TBitmap>();
    platform::TSurface s;
    s.Width = W;
    s.Height = H;
    s.Pixels.resize(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (int32_t r = 0; r < H; ++r)
        for (int32_t c = 0; c < W; ++c) {
            TRGBPixel p = Fn(r, c);
            s.At(c, H - 1 - r) = 0xFF000000u | (uint32_t{p.Red} << 16) | (uint32_t{p.Green} << 8) | p.Blue;
        }
    b->SetImage(std::move(s), platform::pf24bit);
    return b;
}

inline std::unique_ptr<TBitmap> UniformBitmap(int32_t W, int32_t H, TRGBPixel P) {
    return MakeBitmap(W, H, [P](int32_t, int32_t) { return P; });
}

inline std::unique_ptr<TBitmap> RandomBitmap(int32_t W, int32_t H, uint32_t Seed) {
    std::mt19937 rng(Seed);
    return MakeBitmap(W, H, [&](int32_t, int32_t) {
        return TRGBPixel{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    });
}

inline TRGBPixel Grey(uint8_t V) { return {V, V, V}; }

// The work buffer's pixels, row 0 first, without the padding.
inline std::vector<TRGBPixel> PixelsOf(const TGlarion& G) {
    std::vector<TRGBPixel> out;
    const auto& h = G.BitmapInfo().bmiHeader;
    for (int32_t r = 0; r < h.biHeight; ++r)
        for (int32_t c = 0; c < h.biWidth; ++c) out.push_back(G.Pixels(r, c));
    return out;
}

// The bitmap's pixels read as a 24-bit buffer, in the same order.
inline std::vector<TRGBPixel> BitmapPixelsOf(const TBitmap& B) {
    std::vector<TRGBPixel> out;
    const auto& s = B.Surface();
    for (int32_t r = 0; r < s.Height; ++r)
        for (int32_t c = 0; c < s.Width; ++c) {
            uint32_t p = s.At(c, s.Height - 1 - r);
            out.push_back({uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
    return out;
}

}  // namespace glarion::test
