// The vectorised and banded loops against plain per-pixel reference loops,
// byte for byte, on random pictures of many sizes (odd widths leave padding
// at row ends, which must stay as it was), on one thread and on several.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fixtures.h"
#include "majority.h"
#include "operation.h"
#include "geometry_reference.h"
#include "reference.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

struct TSize {
    int32_t W, H;
};
// The last two are above the band threshold, so they split into bands.
const TSize kSizes[] = {{1, 1}, {2, 3}, {3, 1}, {5, 7}, {13, 4}, {32, 3}, {67, 9}, {241, 11}, {613, 431}, {640, 420}};

// Fills the work buffer's padding with a pattern, so that a loop writing
// into it shows.
void MarkPadding(TGlarion& G) {
    const auto& h = G.BitmapInfo().bmiHeader;
    const ptrdiff_t stride = StrideOf(G.BitmapInfo());
    for (int32_t r = 0; r < h.biHeight; ++r) {
        uint8_t* row = G.ScanLine(r).Row();
        for (ptrdiff_t i = 3 * ptrdiff_t{h.biWidth}; i < stride; ++i) row[i] = static_cast<uint8_t>(0xA5 ^ i);
    }
}

// The whole work buffer, padding included.
std::vector<uint8_t> BufferOf(const TGlarion& G) {
    return std::vector<uint8_t>(G.Buffer(), G.Buffer() + G.BufferSize());
}

// The reference: Rule applied to each channel of each pixel, padding kept
// (Rule is tabulated first; a channel has 256 values).
std::vector<uint8_t> MapReference(const TGlarion& G, const std::function<uint8_t(uint8_t)>& Rule) {
    uint8_t table[256];
    for (int c = 0; c < 256; ++c) table[c] = Rule(static_cast<uint8_t>(c));
    std::vector<uint8_t> out = BufferOf(G);
    const auto& h = G.BitmapInfo().bmiHeader;
    const ptrdiff_t stride = StrideOf(G.BitmapInfo());
    for (int32_t r = 0; r < h.biHeight; ++r)
        for (int32_t i = 0; i < 3 * h.biWidth; ++i) {
            uint8_t& c = out[static_cast<size_t>(r * stride + i)];
            c = table[c];
        }
    return out;
}

uint8_t Limit(int32_t V) { return static_cast<uint8_t>(V < 0 ? 0 : (V > 255 ? 255 : V)); }

// c * Factor exactly (in long double), limited, rounded halves to even.
uint8_t MultiplyReference(uint8_t c, float Factor) {
    const long double p = static_cast<long double>(c) * static_cast<long double>(Factor);
    if (std::isnan(p) || p < 0) return 0;
    if (p > 255) return 255;
    const long double fl = std::floor(p);
    const long double frac = p - fl;
    long double r = fl;
    if (frac > 0.5L || (frac == 0.5L && std::fmod(fl, 2.0L) != 0)) r = fl + 1;
    return static_cast<uint8_t>(r);
}

struct TPointCase {
    const char* Name;
    std::function<void(TGlarion&)> Op;
    std::function<uint8_t(uint8_t)> Rule;
};

std::vector<TPointCase> PointCases() {
    std::vector<TPointCase> cases;
    for (int v : {0, 1, 5, 100, 254, 255, 256, 1000, 32767, -1, -5, -254, -255, -256, -32768}) {
        const auto s = static_cast<int16_t>(v);
        cases.push_back({"Add", [s](TGlarion& g) { g.Add(s); }, [v](uint8_t c) { return Limit(c + v); }});
        cases.push_back({"Subtract", [s](TGlarion& g) { g.Subtract(s, false); },
                         [v](uint8_t c) { return Limit(c - v); }});
        cases.push_back({"Subtract reverse", [s](TGlarion& g) { g.Subtract(s, true); },
                         [v](uint8_t c) { return Limit(v - c); }});
    }
    for (int m : {0, 1, 0x0F, 0x5A, 0x80, 0xFF}) {
        const auto b = static_cast<uint8_t>(m);
        cases.push_back({"And", [b](TGlarion& g) { g.LogicalAnd(b); }, [b](uint8_t c) { return uint8_t(c & b); }});
        cases.push_back({"Or", [b](TGlarion& g) { g.LogicalOr(b); }, [b](uint8_t c) { return uint8_t(c | b); }});
        cases.push_back({"Xor", [b](TGlarion& g) { g.LogicalXor(b); }, [b](uint8_t c) { return uint8_t(c ^ b); }});
    }
    for (int n : {0, 1, 3, 7, 8, 9, 31, 32, 33, 39, 255}) {
        const auto b = static_cast<uint8_t>(n);
        cases.push_back({"ShiftLeft", [b](TGlarion& g) { g.ShiftLeft(b); },
                         [n](uint8_t c) { return uint8_t((uint32_t{c} << (n % 32)) & 0xFF); }});
        cases.push_back({"ShiftRight", [b](TGlarion& g) { g.ShiftRight(b); },
                         [n](uint8_t c) { return uint8_t((uint32_t{c} >> (n % 32)) & 0xFF); }});
    }
    cases.push_back({"Square", [](TGlarion& g) { g.Square(); },
                     [](uint8_t c) { return Limit(int32_t{c} * int32_t{c}); }});
    cases.push_back({"Invert", [](TGlarion& g) { g.Invert(); }, [](uint8_t c) { return uint8_t(255 - c); }});
    for (float f : {0.5f, 0.9f, 1.1f, 10.0f / 9.0f, 2.5f, 0.1f, 1.0f / 3.0f, 0.75f, 1.5f, 255.5f, 3.0f}) {
        cases.push_back({"Multiply", [f](TGlarion& g) { g.Multiply(f); },
                         [f](uint8_t c) { return MultiplyReference(c, f); }});
    }
    return cases;
}

class FastPaths : public ::testing::Test {
protected:
    void TearDown() override {
        SetThreadCount(0);
        LimitVectorLevel(CpuVectorLevel());
    }
};

}  // namespace

TEST_F(FastPaths, PointOperationsMatchTheReferenceLoop) {
    const auto cases = PointCases();
    uint32_t seed = 1;
    for (const TSize size : kSizes) {
        auto b = RandomBitmap(size.W, size.H, seed++);
        for (const int threads : {1, 4}) {
            SetThreadCount(threads);
            for (const auto& pc : cases) {
                TGlarion g(nullptr);
                g.SetBitmap(b.get());
                g.SetDirectAccess(true);
                MarkPadding(g);
                const auto expected = MapReference(g, pc.Rule);
                pc.Op(g);
                ASSERT_EQ(BufferOf(g), expected) << pc.Name << " on " << size.W << "x" << size.H << ", " << threads
                                                 << " threads";
            }
        }
    }
}

// Every input byte with many factors, the awkward ones included: near
// halves, tiny, huge, negative, infinite, not a number, subnormal.
TEST_F(FastPaths, MultiplyMatchesTheExactProductForEveryByte) {
    std::vector<float> factors = {0.0f,    -0.0f,   -1.0f,   1.0f,     0.999999f, 1.000001f, 0.001f,
                                  1e-3f,   0.01f,   0.0039f, 0.00196f, 1e-10f,    1e-40f,    127.5f,
                                  128.0f,  255.0f,  256.0f,  257.0f,   1e30f,     INFINITY,  -INFINITY,
                                  std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> wide(0.0f, 3.0f);
    for (int i = 0; i < 200; ++i) factors.push_back(wide(rng));
    for (int i = 0; i < 64; ++i) factors.push_back(static_cast<float>(i) / 64.0f + 0.5f / 256.0f);
    for (int k = 1; k <= 255; k += 2) factors.push_back((static_cast<float>(k) + 0.5f) / 255.0f);

    TGlarion g(nullptr);
    auto b = MakeBitmap(256, 1, [](int32_t, int32_t c) { return Grey(static_cast<uint8_t>(c)); });
    for (const float f : factors) {
        g.SetBitmap(b.get());
        g.Multiply(f);
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(g.Pixels(0, c).Red, MultiplyReference(static_cast<uint8_t>(c), f)) << "c=" << c << " f=" << f;
    }
}

TEST_F(FastPaths, RowBandsCoverEveryRowOnceAndPassOnFailures) {
    for (const int threads : {1, 2, 3, 8, 15}) {
        SetThreadCount(threads);
        for (const int32_t rows : {1, 2, 7, 64, 1000}) {
            // Wide enough rows that the bands really run on several threads.
            std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
            ForEachRowBand(rows, kBandThreshold, [&](int32_t first, int32_t last) {
                EXPECT_LT(first, last);
                for (int32_t r = first; r < last; ++r) ++seen[static_cast<size_t>(r)];
            });
            for (int32_t r = 0; r < rows; ++r) ASSERT_EQ(seen[static_cast<size_t>(r)], 1) << rows << " rows";
        }
        EXPECT_THROW(ForEachRowBand(100, kBandThreshold,
                                    [](int32_t, int32_t last) {
                                        if (last == 100) throw std::runtime_error("band failed");
                                    }),
                     std::runtime_error);
    }
}

// The pool runs one job at a time: callers on other threads meanwhile, and
// calls from inside a band, run their bands on their own thread; every row
// is still visited once, and the thread count may change between jobs.
TEST_F(FastPaths, RowBandsFromSeveralThreadsAndFromInsideABand) {
    constexpr int32_t kRows = 500, kInner = 7;
    for (const int threads : {4, 15, 2}) {
        SetThreadCount(threads);
        std::vector<std::vector<std::atomic<int>>> seen(4);
        for (auto& s : seen) s = std::vector<std::atomic<int>>(static_cast<size_t>(kRows * kInner));
        std::vector<std::thread> callers;
        for (size_t t = 0; t < seen.size(); ++t)
            callers.emplace_back([&, t] {
                for (int round = 0; round < 5; ++round)
                    ForEachRowBand(kRows, kBandThreshold, [&](int32_t first, int32_t last) {
                        for (int32_t r = first; r < last; ++r)
                            ForEachRowBand(kInner, kBandThreshold, [&](int32_t f, int32_t l) {
                                for (int32_t i = f; i < l; ++i) ++seen[t][static_cast<size_t>(r * kInner + i)];
                            });
                    });
            });
        for (auto& c : callers) c.join();
        for (const auto& s : seen)
            for (const auto& n : s) ASSERT_EQ(n, 5) << threads << " threads";
    }
}

TEST_F(FastPaths, ThreadCountSetting) {
    SetThreadCount(3);
    EXPECT_EQ(ThreadCount(), 3);
    EXPECT_EQ(BandThreadsFor(kBandThreshold), 3);
    EXPECT_EQ(BandThreadsFor(kBandThreshold - 1), 1);  // small pictures stay on the caller's thread
    // The test hook lowers the threshold, and 0 restores it.
    SetBandThreshold(64);
    EXPECT_EQ(BandThreadsFor(64), 3);
    EXPECT_EQ(BandThreadsFor(63), 1);
    SetBandThreshold(0);
    EXPECT_EQ(BandThreadsFor(kBandThreshold - 1), 1);
    EXPECT_EQ(BandThreadsFor(kBandThreshold), 3);
    SetThreadCount(1);
    EXPECT_EQ(BandThreadsFor(int64_t{1} << 30), 1);
    // Capped as GLARION_THREADS and --threads are: no thousands of threads.
    SetThreadCount(3000);
    EXPECT_EQ(ThreadCount(), 1024);
    SetThreadCount(INT32_MAX);
    EXPECT_EQ(ThreadCount(), 1024);
    SetThreadCount(0);
    EXPECT_GE(ThreadCount(), 1);
}

// The conversions between the bitmap (full-colour pixels, top row first) and
// the bottom-up 24-bit buffer, against the pixel-by-pixel definition.
TEST_F(FastPaths, DibConversionsMatchThePixelDefinition) {
    uint32_t seed = 100;
    for (const int32_t w : {1, 2, 3, 4, 7, 8, 10, 11, 12, 13, 16, 19, 24, 31, 33, 64, 101}) {
        const int32_t h = 3;
        auto b = RandomBitmap(w, h, seed++);
        BITMAPINFO info{};
        auto& hd = info.bmiHeader;
        platform::FillDib24Header(hd, w, h);
        const auto stride = static_cast<size_t>(platform::DibStride(hd));
        std::vector<uint8_t> buf(stride * h + 16, 0x5C);  // guard bytes after the image
        ASSERT_EQ(platform::GetDIBits(b.get(), 0, h, buf.data(), &info, platform::DIB_RGB_COLORS), h);
        const auto& s = b->ToSurface();
        for (int32_t r = 0; r < h; ++r) {
            for (int32_t c = 0; c < w; ++c) {
                const uint32_t p = s.At(c, h - 1 - r);
                const uint8_t* q = &buf[r * stride + 3 * static_cast<size_t>(c)];
                ASSERT_EQ(q[0], uint8_t(p)) << w;
                ASSERT_EQ(q[1], uint8_t(p >> 8)) << w;
                ASSERT_EQ(q[2], uint8_t(p >> 16)) << w;
            }
            for (size_t i = 3 * static_cast<size_t>(w); i < stride; ++i) ASSERT_EQ(buf[r * stride + i], 0x5C) << w;
        }
        for (size_t i = stride * h; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0x5C) << w;

        // Back into a bitmap: every pixel opaque with the buffer's colours.
        std::mt19937 rng(seed);
        for (size_t i = 0; i < stride * h; ++i) buf[i] = static_cast<uint8_t>(rng());
        ASSERT_EQ(platform::SetDIBits(b.get(), 0, h, buf.data(), &info, platform::DIB_RGB_COLORS), h);
        const auto& written = b->ToSurface();
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) {
                const uint8_t* q = &buf[r * stride + 3 * static_cast<size_t>(c)];
                ASSERT_EQ(written.At(c, h - 1 - r), 0xFF000000u | uint32_t{q[2]} << 16 | uint32_t{q[1]} << 8 | q[0]) << w;
            }
    }
}

// Kernels the narrow-lane path takes (Multiplier 1, a positive Divisor, sums
// within 16 or 32 bits) and some it refuses, against the reference
// correlation, including the component's own filters' kernels.
TEST_F(FastPaths, KernelsMatchTheReferenceCorrelation) {
    std::mt19937 rng(11);
    std::vector<TRefKernel> kernels = {
        {3, 3, 1, 1, 1, 9, 0, std::vector<int32_t>(9, 1)},                       // Blur
        {3, 3, 1, 1, 1, 1, 0, {-1, 0, 1, -2, 0, 2, -1, 0, 1}},                   // Sobel
        {3, 3, 1, 1, 1, 1000, 0, {-1000, 0, 1000, -1414, 0, 1414, -1000, 0, 1000}},  // Isotropic
        {3, 3, 1, 1, 1, 1, 0, {-1, -2, -1, 0, 0, 0, 1, 2, 1}},                   // middle row of zeros
        {3, 3, 1, 1, 1, 3, 7, {2, 0, 3, 0, 0, 0, -1, 0, 5}},                     // middle row and column
        {3, 3, 1, 1, 1, 1000, 0, {1000, 1414, 1000, 0, 0, 0, -1000, -1414, -1000}},
        {3, 3, 1, 1, 1, 4, 0, {1, 2, 1, 2, 4, 2, 1, 2, 1}},                      // ZoomIn's
        {3, 3, 1, 1, 1, 3, 64, {-1, 0, 1, 2, 3, -1, 0, 1, 2}},
        {3, 3, 0, 2, 1, 2, -300, {5, 5, 5, 5, 5, 5, 5, 5, 5}},                   // halves, large bias
        {3, 3, 1, 1, 1, 1, 100000, std::vector<int32_t>(9, 1)},                  // every result 255
        {1, 1, 0, 0, 1, 1, 0, {1}},
        {2, 3, 1, 0, 1, 7, 5, {3, -4, 5, 6, -2, 1}},
        {5, 5, 2, 2, 1, 25, 0, std::vector<int32_t>(25, 1)},
        {4, 2, 3, 1, 2, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8}},                         // Multiplier 2: general path
    };
    for (int i = 0; i < 12; ++i) {
        TRefKernel k;
        k.KW = 1 + int32_t(rng() % 5);
        k.KH = 1 + int32_t(rng() % 5);
        k.CX = int32_t(rng() % uint32_t(k.KW));
        k.CY = int32_t(rng() % uint32_t(k.KH));
        k.Divisor = 1 + int32_t(rng() % (i < 6 ? 12 : 3000));
        k.Bias = int32_t(rng() % 301) - 150;
        const int32_t range = i % 3 == 0 ? 3000 : 9;
        for (int32_t j = 0; j < k.KW * k.KH; ++j) k.Weights.push_back(int32_t(rng() % uint32_t(2 * range + 1)) - range);
        kernels.push_back(k);
    }
    const TSize sizes[] = {{1, 1}, {3, 3}, {5, 4}, {17, 9}, {64, 3}, {613, 431}};
    uint32_t seed = 200;
    for (const TSize size : sizes) {
        auto b = RandomBitmap(size.W, size.H, seed++);
        for (const int threads : {1, 4}) {
            SetThreadCount(threads);
            for (const auto& k : kernels) {
                TGlarion g(nullptr);
                g.SetBitmap(b.get());
                const TPicture in = PictureOf(g);
                g.ApplyKernel(MakeKernel(k).get());
                ASSERT_EQ(PixelsOf(g), RefCorrelate(in, k).Px)
                    << size.W << "x" << size.H << " kernel " << k.KW << "x" << k.KH << " divisor " << k.Divisor
                    << " bias " << k.Bias << ", " << threads << " threads";
                ASSERT_TRUE(PaddingIsZero(g));
            }
        }
    }
}

// The one-pass rows (3 x 3 gradients from two differences, 5 x 5 windows
// summed in registers), in 16- and 32-bit sums, with and without a
// division and with sums of either sign, at every row length from 1 to 71
// windows: 3 to 213 bytes, every remainder of the widest vector's 64 bytes.
TEST_F(FastPaths, OnePassKernelRowsMatchTheReferenceAtEveryWidth) {
    std::mt19937 rng(17);
    std::vector<int32_t> wide(25), small(25);
    for (auto& w : wide) w = int32_t(rng() % 6001) - 3000;
    for (size_t i = 0; i < small.size(); ++i) small[i] = int32_t(i % 5) - 1;
    const TRefKernel kernels[] = {
        {3, 3, 1, 1, 1, 1000, 0, {-1000, -1414, -1000, 0, 0, 0, 1000, 1414, 1000}},  // 32 bits, sums of 0 or more
        {3, 3, 1, 1, 1, 1000, 128, {-1000, 0, 1000, -1414, 0, 1414, -1000, 0, 1000}},  // 32 bits, either sign
        {3, 3, 1, 1, 1, 1, 0, {-1, 0, 1, -2, 0, 2, -1, 0, 1}},                        // 16 bits
        {3, 3, 1, 1, 1, 4, 128, {-1, -2, -1, 0, 0, 0, 1, 2, 1}},                      // 16 bits, divided
        {5, 5, 2, 2, 1, 1, 64, small},
        {5, 5, 2, 2, 1, 5, 64, small},
        {5, 5, 1, 3, 1, 1000, -20, wide},
    };
    SetThreadCount(1);
    uint32_t seed = 300;
    for (const auto& k : kernels)
        for (int32_t windows = 1; windows <= 71; ++windows) {
            auto b = RandomBitmap(k.KW + windows - 1, k.KH + 1, seed++);
            TGlarion g(nullptr);
            g.SetBitmap(b.get());
            const TPicture in = PictureOf(g);
            g.ApplyKernel(MakeKernel(k).get());
            ASSERT_EQ(PixelsOf(g), RefCorrelate(in, k).Px)
                << "kernel " << k.KW << "x" << k.KH << " divisor " << k.Divisor << " bias " << k.Bias << ", "
                << windows << " windows";
        }
}

// Large blocks come from the system's mappings: zeroed when asked, and as
// usable as small ones.
TEST_F(FastPaths, LargeBlocksAreZeroedAndWritable) {
    for (const size_t size : {size_t{1} << 20, (size_t{3} << 20) + 5}) {
        TPixelBlock b = TPixelBlock::Allocate(size, true);
        ASSERT_EQ(b.Size(), size);
        for (size_t i = 0; i < size; i += 4093) ASSERT_EQ(b.Data()[i], 0);
        ASSERT_EQ(b.Data()[size - 1], 0);
        b.Data()[size - 1] = 7;
        TPixelBlock c = TPixelBlock::Allocate(16, false);
        c.Swap(b);
        EXPECT_EQ(c.Data()[size - 1], 7);
        b.Reset();
        EXPECT_FALSE(b);
        // A move leaves the source empty, its size with it.
        TPixelBlock d = std::move(c);
        EXPECT_EQ(d.Size(), size);
        EXPECT_FALSE(c);
        EXPECT_EQ(c.Size(), 0u);
        c = std::move(d);
        EXPECT_EQ(c.Size(), size);
        EXPECT_EQ(d.Size(), 0u);
    }
}

// Passes write into blocks left as allocated, a recycled block holding the
// last picture's bytes: every byte they do not compute (frame, padding) must
// still come out 0.
TEST_F(FastPaths, PassesClearTheBytesTheyDoNotWrite) {
    TGlarionKernel corner(nullptr);
    corner.SetWidth(5);
    corner.SetHeight(2);
    for (int32_t i = 0; i < 10; ++i) corner.SetValues(i % 5, i / 5, i + 1);
    corner.SetDivisor(11);
    corner.SetCenterX(4);  // the frame lies left and below
    const std::vector<std::tuple<std::string, std::function<void(TGlarion&)>, int32_t, int32_t, int32_t, int32_t>> ops = {
        // name, operation, frame columns left and right, rows below and above
        {"Blur", [](TGlarion& G) { G.Blur(); }, 1, 1, 1, 1},
        {"ApplyKernel 5 x 2", [&](TGlarion& G) { G.ApplyKernel(&corner); }, 4, 0, 0, 1},
        {"Median", [](TGlarion& G) { G.Median(); }, 1, 1, 1, 1},
        {"Emboss", [](TGlarion& G) { G.Emboss(dirLeft); }, 1, 1, 1, 1},
        {"Erode", [](TGlarion& G) { G.Erode(1); }, 0, 0, 0, 0},
    };
    constexpr int32_t kW = 601, kH = 600;  // blocks above 1 MiB, rows padded
    for (const auto& [name, op, left, right, below, above] : ops) {
        SCOPED_TRACE(name);
        TGlarion g(nullptr);
        const auto picture = MakeBitmap(kW, kH, [](int32_t, int32_t) { return TRGBPixel{255, 255, 255}; });
        g.SetBitmap(picture.get());
        g.SetDirectAccess(true);
        g.Erode(1);  // the block this pass releases is white, and the next pass recycles it
        op(g);
        const auto stride = static_cast<size_t>(StrideOf(g.BitmapInfo()));
        size_t nonzero = 0;
        for (int32_t r = 0; r < kH; ++r) {
            const uint8_t* row = g.Buffer() + static_cast<size_t>(r) * stride;
            for (size_t i = 3 * kW; i < stride; ++i) nonzero += row[i] != 0;
            for (int32_t c = 0; c < kW; ++c) {
                const bool frame = c < left || c >= kW - right || r < below || r >= kH - above;
                if (frame) nonzero += g.Pixels(r, c) != TRGBPixel{0, 0, 0};
            }
        }
        EXPECT_EQ(nonzero, 0u);
    }
}

// Flips against the pixel-by-pixel definition, on widths around the five-
// pixel steps of the row reversal, odd and even heights, padding kept.
TEST_F(FastPaths, FlipsMatchThePixelDefinition) {
    const TSize sizes[] = {{1, 1}, {2, 1}, {5, 2}, {6, 3}, {7, 4}, {10, 5}, {11, 1}, {16, 7}, {31, 2}, {613, 431}, {640, 421}};
    uint32_t seed = 300;
    for (const TSize size : sizes) {
        auto b = RandomBitmap(size.W, size.H, seed++);
        for (const int threads : {1, 4})
            for (const int mode : {0, 1, 2, 9}) {
                SetThreadCount(threads);
                TGlarion g(nullptr);
                g.SetBitmap(b.get());
                g.SetDirectAccess(true);
                MarkPadding(g);
                std::vector<uint8_t> expected = BufferOf(g);
                const ptrdiff_t stride = StrideOf(g.BitmapInfo());
                for (int32_t r = 0; r < size.H; ++r)
                    for (int32_t c = 0; c < size.W; ++c) {
                        const int32_t rr = mode == fmHorizontal ? r : size.H - 1 - r;
                        const int32_t cc = mode == fmVertical ? c : size.W - 1 - c;
                        const TRGBPixel p = g.Pixels(r, c);
                        uint8_t* q = &expected[static_cast<size_t>(rr * stride + 3 * cc)];
                        q[0] = p.Blue;
                        q[1] = p.Green;
                        q[2] = p.Red;
                    }
                g.Flip(static_cast<TFlipMode>(mode));
                ASSERT_EQ(BufferOf(g), expected) << size.W << "x" << size.H << " mode " << mode << ", " << threads
                                                 << " threads";
            }
    }
}

// Morphology and median run many pixels of a row at once on channel planes,
// in the plane loop and in the vector kernels of every level the processor
// has; against the pixel-by-pixel reference on pictures with few channel
// levels (many equal channels, where the majority rule's ties matter) and
// on random ones, for widths around the vector lengths (rows narrower than
// a vector, rows of whole vectors, rows ending in a part vector) and on
// several threads.
TEST_F(FastPaths, MorphologyAndMedianMatchTheReference) {
    const TSize sizes[] = {{3, 3},  {4, 5},  {17, 4}, {33, 3},  {34, 6},  {35, 3},
                           {65, 5}, {66, 4}, {97, 4}, {130, 3}, {131, 4}, {613, 431}};
    const struct {
        const char* Name;
        std::function<void(TGlarion&)> Op;
        std::function<TPicture(const TPicture&)> Ref;
    } ops[] = {
        {"Erode", [](TGlarion& g) { g.Erode(1); }, [](const TPicture& p) { return RefMorphology(p, false); }},
        {"Dilate", [](TGlarion& g) { g.Dilate(2); }, [](const TPicture& p) { return RefMorphology(p, true, 2); }},
        {"Opening", [](TGlarion& g) { g.Opening(1); },
         [](const TPicture& p) { return RefMorphology(RefMorphology(p, false), true); }},
        {"Median", [](TGlarion& g) { g.Median(); }, [](const TPicture& p) { return RefMedian(p); }},
    };
    uint32_t seed = 400;
    for (const TSize size : sizes)
        for (const int levels : {0, 3}) {
            const TPicture in = RandomPicture(size.W, size.H, seed++, levels);
            auto b = BitmapOf(in);
            for (const auto& op : ops) {
                const TPicture expected = op.Ref(in);
                for (int32_t level = 0; level <= static_cast<int32_t>(CpuVectorLevel()); ++level)
                    for (const int threads : {1, 4}) {
                        LimitVectorLevel(static_cast<TVectorLevel>(level));
                        SetThreadCount(threads);
                        TGlarion g(nullptr);
                        g.SetBitmap(b.get());
                        op.Op(g);
                        ASSERT_TRUE(PictureOf(g) == expected)
                            << op.Name << " on " << size.W << "x" << size.H << " levels " << levels << ", vector level "
                            << level << ", " << threads << " threads";
                    }
            }
        }
}

// The majority vector kernels run two vectors of columns at a time, one
// vector on rows narrower than that, and a padded copy below one vector:
// every row width from 1 to 256 interior columns, which gives every tail
// length of both chunk sizes of AVX2 (32 lanes) and AVX-512 (64), against
// the plane loop, on random channels, on three levels (ties) and on 0 and
// 255 alone (extremes).
TEST_F(FastPaths, MajorityKernelsMatchThePlaneLoopAtEveryWidth) {
    if (CpuVectorLevel() == TVectorLevel::Baseline) GTEST_SKIP() << "no vector kernels on this processor";
    SetThreadCount(1);
    uint32_t seed = 900;
    for (int32_t w = 3; w <= 258; ++w)
        for (const int levels : {0, 3, 2}) {
            auto b = BitmapOf(RandomPicture(w, 4, seed++, levels));
            for (const auto& [name, op] : {std::pair<const char*, void (*)(TGlarion&)>{"Median", [](TGlarion& g) { g.Median(); }},
                                           {"Erode", [](TGlarion& g) { g.Erode(1); }},
                                           {"Dilate", [](TGlarion& g) { g.Dilate(1); }}}) {
                const auto run = [&b, op = op](TVectorLevel Level) {
                    LimitVectorLevel(Level);
                    TGlarion g(nullptr);
                    g.SetBitmap(b.get());
                    op(g);
                    return PictureOf(g);
                };
                const TPicture plain = run(TVectorLevel::Baseline);
                for (int32_t level = 1; level <= static_cast<int32_t>(CpuVectorLevel()); ++level)
                    ASSERT_TRUE(run(static_cast<TVectorLevel>(level)) == plain)
                        << name << " width " << w << " levels " << levels << ", vector level " << level;
            }
        }
}

// The enlargement by 2 computed straight from the source, in row bands, and
// the reductions through the row-wise stretching copy, against the plain
// loops (the kernel pass over the samples, the pixel-by-pixel copy), with
// the buffer compared whole so that the frame, padding and tail show.
TEST_F(FastPaths, ZoomAndMosaicMatchTheReference) {
    const TSize sizes[] = {{1, 3}, {2, 2}, {3, 1}, {5, 4}, {34, 7}, {613, 431}};
    uint32_t seed = 450;
    for (const TSize size : sizes) {
        const TPicture in = RandomPicture(size.W, size.H, seed++);
        auto b = BitmapOf(in);
        const struct {
            const char* Name;
            std::function<void(TGlarion&)> Op;
            TPicture Expected;
        } ops[] = {
            {"ZoomIn(2)", [](TGlarion& g) { g.ZoomIn(2); }, RefZoomIn(in, 2)},
            {"ZoomOut(2)", [](TGlarion& g) { g.ZoomOut(2); }, RefZoomOut(in, 2)},
            {"Mosaic(1)", [](TGlarion& g) { g.Mosaic(1); }, RefMosaic(in, 1)},
        };
        for (const auto& op : ops)
            for (const int threads : {1, 4}) {
                SetThreadCount(threads);
                TGlarion g(nullptr);
                g.SetBitmap(b.get());
                op.Op(g);
                const std::string where = std::string(op.Name) + " on " + std::to_string(size.W) + "x" +
                                          std::to_string(size.H) + ", " + std::to_string(threads) + " threads";
                if (g.Bitmap()->Empty()) {
                    EXPECT_EQ(op.Expected.Px.size(), 0u) << where;
                    continue;
                }
                ASSERT_TRUE(PictureOf(g) == op.Expected) << where;
                // Past the pixels every byte of the buffer is 0.
                const auto& h = g.BitmapInfo().bmiHeader;
                const ptrdiff_t stride = StrideOf(g.BitmapInfo());
                std::vector<uint8_t> outside;
                for (int32_t r = 0; r < h.biHeight; ++r)
                    for (ptrdiff_t i = 3 * ptrdiff_t{h.biWidth}; i < stride; ++i) outside.push_back(g.Buffer()[r * stride + i]);
                for (int64_t i = stride * h.biHeight; i < g.BufferSize(); ++i) outside.push_back(g.Buffer()[i]);
                EXPECT_EQ(std::count(outside.begin(), outside.end(), 0), static_cast<ptrdiff_t>(outside.size())) << where;
            }
    }
}

// The two-picture operators with factors that the integer loop takes
// (single-precision alphas with B opaque, halves included; sums in 16-bit
// lanes such as 0.5 and in 32-bit ones such as 0.7) and ones that go
// through the table, against the channel formula.
TEST_F(FastPaths, AlphaBlendMatchesTheChannelFormula) {
    const float alphas[][2] = {{0.5f, 1},        {0.7f, 1},  {0.3f, 1},        {1, 1},          {0, 1},
                               {0.75f, 0.5f},    {0.7f, 0.3f}, {0.25f, 0.25f}, {1.0f / 3, 1}};
    const TAlphaBlendOp ops[] = {aoOver, aoAtop, aoXor, aoPlus};
    const TSize sizes[] = {{1, 1}, {7, 3}, {33, 5}, {613, 431}};
    uint32_t seed = 500;
    for (const TSize size : sizes) {
        auto a = RandomBitmap(size.W, size.H, seed++);
        auto b = RandomBitmap(size.W, size.H, seed++);
        TGlarion other(nullptr);
        other.SetBitmap(b.get());
        const auto bPixels = PixelsOf(other);
        for (const int threads : {1, 4})
            for (const TAlphaBlendOp op : ops)
                for (const bool pre : {false, true})
                    for (const auto& al : alphas) {
                        // The large picture checks the bands with a few cases.
                        if (size.W > 100 && (pre || op == aoXor || op == aoPlus || &al - alphas > 3)) continue;
                        SetThreadCount(threads);
                        TGlarion g(nullptr);
                        g.SetBitmap(a.get());
                        const auto aPixels = PixelsOf(g);
                        g.AlphaBlend(b.get(), op, al[0], al[1], pre);
                        const auto got = PixelsOf(g);
                        for (size_t i = 0; i < got.size(); ++i)
                            for (int ch = 0; ch < 3; ++ch)
                                ASSERT_EQ(Channel(got[i], ch), RefBlendChannel(op, pre, al[0], al[1], Channel(aPixels[i], ch),
                                                                               Channel(bPixels[i], ch)))
                                    << "op " << int(op) << " pre " << pre << " alphas " << al[0] << "," << al[1] << " on "
                                    << size.W << "x" << size.H;
                    }
    }
}

// Emboss on channel planes and MotionBlur in bands, every direction, against
// the reference, on widths around the vector lengths and on several threads.
TEST_F(FastPaths, EmbossAndMotionBlurMatchTheReference) {
    const TSize sizes[] = {{3, 3}, {5, 4}, {34, 5}, {67, 6}, {613, 431}};
    uint32_t seed = 600;
    for (const TSize size : sizes) {
        auto b = RandomBitmap(size.W, size.H, seed++);
        for (int d = 0; d < 8; ++d) {
            const auto dir = static_cast<TDirection>(d);
            for (const int threads : {1, 4}) {
                SetThreadCount(threads);
                TGlarion g(nullptr);
                g.SetBitmap(b.get());
                const TPicture in = PictureOf(g);
                g.Emboss(dir);
                ASSERT_EQ(PixelsOf(g), RefEmboss(in, dir).Px) << "emboss " << d << " on " << size.W << "x" << size.H;
                ASSERT_TRUE(PaddingIsZero(g));
                g.SetBitmap(b.get());
                g.MotionBlur(dir, 2);
                ASSERT_EQ(PixelsOf(g), RefMotionBlur(in, dir, 2).Px) << "motion blur " << d << " on " << size.W << "x"
                                                                     << size.H;
            }
        }
    }
}
