// Small pictures for the component's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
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
    const auto& s = B.ToSurface();
    for (int32_t r = 0; r < s.Height; ++r)
        for (int32_t c = 0; c < s.Width; ++c) {
            uint32_t p = s.At(c, s.Height - 1 - r);
            out.push_back({uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
    return out;
}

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

// The work buffer as a picture.
inline TPicture PictureOf(const TGlarion& G) {
    TPicture p;
    p.W = G.BitmapInfo().bmiHeader.biWidth;
    p.H = G.BitmapInfo().bmiHeader.biHeight;
    p.Px = PixelsOf(G);
    return p;
}

// The bitmap as a picture.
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
// larger odd ones: the one table of sizes of the component's tests.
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

// The filler bytes at the end of work-buffer row Row.
inline std::vector<uint8_t> RowPadding(const TGlarion& G, int32_t Row) {
    const ptrdiff_t stride = StrideOf(G.BitmapInfo());
    const uint8_t* row = G.Buffer() + Row * stride;
    return std::vector<uint8_t>(row + 3 * static_cast<ptrdiff_t>(G.BitmapInfo().bmiHeader.biWidth), row + stride);
}

// True when every filler byte at the row ends of the work buffer is 0.
inline bool PaddingIsZero(const TGlarion& G) {
    for (int32_t r = 0; r < G.BitmapInfo().bmiHeader.biHeight; ++r)
        for (const uint8_t b : RowPadding(G, r))
            if (b != 0) return false;
    return true;
}

}  // namespace glarion::test
