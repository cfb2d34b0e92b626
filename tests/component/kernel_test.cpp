/*
 * Checks the kernel filter from its setters through to the pixels it writes. Most picture tests
 * describe a kernel as a plain TRefKernel, turn it into a real one with MakeKernel, apply it to a
 * control and compare the buffer with hand-worked values or with RefCorrelate. Others call
 * ScaleSum directly to pin its rounding and its overflow result, or provoke failures and check
 * that the pixels and the direct-access state are as before. The allocation failure hook is set
 * outside any control, so a test that installs it must also remove it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "fixtures.h"
#include "kernel_scale.h"
#include "reference.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A 3 x 3 kernel with one weight w at (Col, Row).
TRefKernel Single(int32_t Col, int32_t Row, int32_t CX, int32_t CY) {
    // Multiplier 1, divisor 1 and bias 0 make the scaling neutral, so an output pixel is exactly
    // the input pixel under the weight.
    TRefKernel k{3, 3, CX, CY, 1, 1, 0, std::vector<int32_t>(9, 0)};
    k.Weights[static_cast<size_t>(Col + Row * 3)] = 1;
    return k;
}

// Runs K on In and returns the result; checks the write-back and padding.
TPicture RunKernel(const TPicture& In, const TRefKernel& K) {
    TGlarion g(nullptr);
    auto b = MakeBitmap(In.W, In.H, [&](int32_t r, int32_t c) { return In.At(r, c); });
    g.SetBitmap(b.get());
    auto k = MakeKernel(K);
    g.ApplyKernel(k.get());
    // Direct access was closed before the call, so ApplyKernel has to close what it opened itself;
    // that closing is also what brings the bitmap in line with the buffer below.
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_TRUE(PaddingIsZero(g));
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap()), PixelsOf(g)) << "bitmap written back";
    return PictureOf(g);
}

// The second channel holds the column and the third the row, so a pixel taken from the wrong place
// shows where it came from: (2, 3) is {23, 3, 102}. Coordinates must stay small enough for the
// bytes not to wrap.
TPicture Numbered(int32_t W, int32_t H) {
    TPicture p(W, H);
    for (int32_t r = 0; r < H; ++r)
        for (int32_t c = 0; c < W; ++c) p.At(r, c) = {uint8_t(10 * r + c), uint8_t(c), uint8_t(100 + r)};
    return p;
}

}  // namespace

TEST(Kernel, CreationDefaultsAndSetters) {
    TGlarionKernel k(nullptr);
    EXPECT_EQ(k.Width(), 3);
    EXPECT_EQ(k.Height(), 3);
    EXPECT_EQ(k.Multiplier(), 1);
    EXPECT_EQ(k.Divisor(), 1);
    EXPECT_EQ(k.Bias(), 0);
    EXPECT_EQ(k.CenterX(), 0);
    EXPECT_EQ(k.CenterY(), 0);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(k.Values(i % 3, i / 3), 0);

    // Anchors outside the kernel are ignored.
    for (int32_t v : {3, -1, kMax, kMin}) {
        k.SetCenterX(v);
        k.SetCenterY(v);
        EXPECT_EQ(k.CenterX(), 0) << v;
        EXPECT_EQ(k.CenterY(), 0) << v;
    }
    // 2 is the highest index a width of 3 allows, so this is the upper edge of the accepted range.
    k.SetCenterX(2);
    k.SetCenterY(1);
    EXPECT_EQ(k.CenterX(), 2);
    EXPECT_EQ(k.CenterY(), 1);

    // The same size keeps the weights; a new one clears them, anchor kept.
    k.SetValues(2, 1, 7);
    k.SetWidth(3);
    k.SetHeight(3);
    EXPECT_EQ(k.Values(2, 1), 7);
    k.SetWidth(4);
    EXPECT_EQ(k.Width(), 4);
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(k.Weights()[i], 0);
    k.SetValues(3, 2, 5);
    EXPECT_EQ(k.Weights()[3 + 2 * 4], 5) << "element Col + Row * Width";
    k.SetHeight(2);
    EXPECT_EQ(k.Values(3, 1), 0);
    EXPECT_EQ(k.CenterX(), 2);
    EXPECT_EQ(k.CenterY(), 1);
    // With height 2 only rows 0 and 1 are valid, so the 2 that was still possible at height 3 is
    // ignored.
    k.SetCenterY(2);
    EXPECT_EQ(k.CenterY(), 1) << "checked against the new height";
}

TEST(Kernel, OwnedByItsOwnerUnlessFreedFirst) {
    // The counter is held by reference and must outlive each instance, which is why alive is
    // declared outside the block in which the owner dies.
    struct TCounted : TGlarionKernel {
        explicit TCounted(TComponent* O, int& Alive) : TGlarionKernel(O), FAlive(Alive) { ++FAlive; }
        ~TCounted() override { --FAlive; }
        int& FAlive;
    };
    int alive = 0;
    {
        TGlarion owner(nullptr);
        // Deliberately not deleted here: the owner has to destroy it at the end of the block.
        new TCounted(&owner, alive);
        auto early = std::make_unique<TCounted>(&owner, alive);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(owner.ComponentCount(), 2);
        early.reset();
        EXPECT_EQ(owner.ComponentCount(), 1) << "freeing removes it from the owner";
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0) << "the owner destroyed the one left";
}

TEST(Kernel, EngineExamples) {
    const TPicture in = Numbered(5, 4);
    // Expected result: Fn(r, c) of the input, or black.
    auto expect = [&](auto Fn) {
        TPicture e = TPicture(in.W, in.H);
        for (int32_t r = 0; r < in.H; ++r)
            for (int32_t c = 0; c < in.W; ++c) e.At(r, c) = Fn(r, c);
        return e;
    };
    const TRGBPixel black{0, 0, 0};

    // Identity anchored in the middle: inside unchanged, 1-pixel black frame.
    EXPECT_EQ(RunKernel(in, Single(1, 1, 1, 1)).Px, expect([&](int32_t r, int32_t c) {
                  return r == 0 || c == 0 || r == in.H - 1 || c == in.W - 1 ? black : in.At(r, c);
              }).Px);
    // Same weights anchored at (0, 0): output (r, c) takes input (r + 1, c + 1),
    // so the picture moves left and down on screen; two columns right and two
    // rows at the top on screen (the highest buffer rows) are black.
    EXPECT_EQ(RunKernel(in, Single(1, 1, 0, 0)).Px, expect([&](int32_t r, int32_t c) {
                  // Anchored at (0, 0), the kernel covers rows r to r + 2 and columns c to c + 2,
                  // so on 5 x 4 only rows 0 and 1 and columns 0 to 2 are computed. Output (0, 0)
                  // becomes input (1, 1), {11, 1, 101}.
                  return r >= in.H - 2 || c >= in.W - 2 ? black : in.At(r + 1, c + 1);
              }).Px);
    // Unmirrored: the weight at (2, 0) anchored at (1, 1) reads one column to
    // the right and one buffer row lower.
    EXPECT_EQ(RunKernel(in, Single(2, 0, 1, 1)).Px, expect([&](int32_t r, int32_t c) {
                  // The offset is the weight's position minus the anchor: column 2 - 1 = +1, row 0
                  // - 1 = -1. A mirrored kernel would read (r + 1, c - 1) instead.
                  return r == 0 || c == 0 || r == in.H - 1 || c == in.W - 1 ? black : in.At(r - 1, c + 1);
              }).Px);
}

TEST(Kernel, ScalingBiasAndLimits) {
    // On 3 x 3 with a centred anchor the kernel fits at one position only, so each case yields one
    // computed pixel with three channel values to check.
    const TPicture flat(3, 3, TRGBPixel{5, 100, 255});
    const struct {
        const char* name;
        int32_t centre, multiplier, divisor, bias;
        // The bias is added to the rounded quotient before the limit to 0..255. With centre -1,
        // divisor 2 and bias 10, the 5 gives -2.5, rounded to -3, then 7; limiting first would
        // give 10.
        TRGBPixel expected;  // the middle pixel; the frame stays black
    } cases[] = {
        {"bias 128, all weights 0", 0, 1, 1, 128, {128, 128, 128}},
        {"divisor 2: 5 -> 3, halves away from zero", 1, 1, 2, 0, {3, 50, 128}},
        {"divisor -2: negative quotients limited to 0", 1, 1, -2, 0, {0, 0, 0}},
        {"negative sum 5 * -1 / 2 = -3 limited, bias 10", -1, 1, 2, 10, {7, 0, 0}},
        {"divisor 0: -1 everywhere, bias 0 black", 1, 1, 0, 0, {0, 0, 0}},
        {"divisor 0 with bias 5 gives 4", 1, 1, 0, 5, {4, 4, 4}},
        {"above 255 limited", 2, 1, 1, 0, {10, 200, 255}},
        {"multiplier 3 / 2", 1, 3, 2, 0, {8, 150, 255}},  // 7.5 -> 8
        {"huge bias does not wrap", 1, 1, 1, kMax, {255, 255, 255}},
        {"lowest bias does not wrap", 1, 1, 1, kMin, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        TRefKernel k{3, 3, 1, 1, c.multiplier, c.divisor, c.bias, std::vector<int32_t>(9, 0)};
        k.Weights[4] = c.centre;
        const TPicture out = RunKernel(flat, k);
        for (int32_t i = 0; i < 9; ++i) {
            const TRGBPixel want = i == 4 ? c.expected : TRGBPixel{0, 0, 0};
            EXPECT_EQ(out.Px[static_cast<size_t>(i)], want) << c.name << " at " << i;
        }
    }
}

TEST(Kernel, KernelLargerThanThePictureBlackensIt) {
    // Weights of 1 and bias 100 would make any computed pixel at least 100, so black proves that
    // nothing was computed.
    TRefKernel big{5, 5, 2, 2, 1, 1, 100, std::vector<int32_t>(25, 1)};
    EXPECT_EQ(RunKernel(Numbered(4, 4), big).Px, TPicture(4, 4).Px);
    // Fits in width but not in height (5 rows against 4), so one dimension is enough to rule out
    // every position.
    TRefKernel tall{1, 5, 0, 0, 1, 1, 100, std::vector<int32_t>(5, 1)};
    EXPECT_EQ(RunKernel(Numbered(7, 4), tall).Px, TPicture(7, 4).Px);
}

TEST(Kernel, MatchesTheReferenceOnRandomPictures) {
    // The fixed seed repeats the same kernels and pictures on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(42);
    for (const auto& s : TestSizes()) {
        for (int trial = 0; trial < 8; ++trial) {
            TRefKernel k;
            k.KW = 1 + int32_t(rng() % 5);
            k.KH = 1 + int32_t(rng() % 5);
            // Taken modulo the size just drawn, so the anchor is inside the kernel and ApplyKernel
            // does not refuse it.
            k.CX = int32_t(rng() % uint32_t(k.KW));
            k.CY = int32_t(rng() % uint32_t(k.KH));
            k.Multiplier = int32_t(rng() % 7) - 2;
            // Runs from -3 to 5 and so includes 0, which brings the -1 result of a zero divisor
            // into the comparison.
            k.Divisor = int32_t(rng() % 9) - 3;
            k.Bias = int32_t(rng() % 301) - 150;
            for (int32_t i = 0; i < k.KW * k.KH; ++i) k.Weights.push_back(int32_t(rng() % 41) - 20);
            TGlarion g(nullptr);
            auto b = RandomBitmap(s.W, s.H, rng());
            g.SetBitmap(b.get());
            // Read before ApplyKernel, which replaces the buffer the reference needs as its input.
            const TPicture in = PictureOf(g);
            auto kernel = MakeKernel(k);
            g.ApplyKernel(kernel.get());
            EXPECT_EQ(PixelsOf(g), RefCorrelate(in, k).Px) << s.W << "x" << s.H << " kernel " << k.KW << "x" << k.KH;
            EXPECT_TRUE(PaddingIsZero(g));
        }
    }
}

TEST(Kernel, SumsBeyond32BitsAreExact) {
    // 200 * max - 100 * max = 100 * max: far beyond 32 bits before scaling.
    TPicture in(2, 1);
    in.Px = {Grey(200), Grey(100)};
    const struct {
        int32_t multiplier, divisor, bias;
        uint8_t expected;
    } cases[] = {
        {1, kMax, 0, 100},
        {kMax, kMax, 129, 128},  // quotient 100 * max does not fit: -1, + 129
        {-1, -kMax, 0, 100},
        {1, 100000, 0, 255},  // 100 * max / 100000 = 2147483.6, limited
    };
    for (const auto& c : cases) {
        // The two weights lie side by side with the anchor on the left one, so only pixel 0 has
        // both neighbours it needs; pixel 1 would read past the right edge and stays black.
        TRefKernel k{2, 1, 0, 0, c.multiplier, c.divisor, c.bias, {kMax, -kMax}};
        const TPicture out = RunKernel(in, k);
        EXPECT_EQ(out.Px[0], Grey(c.expected)) << c.multiplier << "/" << c.divisor;
        EXPECT_EQ(out.Px[1], Grey(0));
    }
}

TEST(Kernel, ScaleSumFollowsMulDiv) {
    // Within 32 bits the scaling is the platform's MulDiv exactly.
    const int32_t values[] = {0, 1, -1, 2, -2, 5, -5, 7, 1000, -1000, 46341, -46341, 65536, kMax, kMin, kMax - 1, kMin + 1};
    // Zero divisors are included. 46341 is there because its square, 2147488281, is just above the
    // 32-bit maximum.
    for (int32_t s : values)
        for (int32_t m : values)
            for (int32_t d : values)
                ASSERT_EQ(ScaleSum(int64_t{s}, m, d), platform::MulDiv(s, m, d)) << s << " * " << m << " / " << d;
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // The random right shift spreads m and d over all magnitudes, down to 0 and -1; unshifted
        // values would almost never be small.
        const int32_t s = int32_t(rng()), m = int32_t(rng()) >> (rng() % 32), d = int32_t(rng()) >> (rng() % 32);
        ASSERT_EQ(ScaleSum(int64_t{s}, m, d), platform::MulDiv(s, m, d)) << s << " * " << m << " / " << d;
    }
    // Wider sums: the same rule on the exact product.
    const int64_t big = int64_t{1} << 33;
    const struct {
        int64_t s;
        int32_t m, d, expected;
    } wide[] = {
        {big + 1, 1, 8, 1 << 30},           // 2^30 + 1/8
        {-big - 4, 1, 8, -(1 << 30) - 1},   // -2^30 - 1/2: away from zero
        {big * 256, 1, 1, -1},              // out of 32 bits
        {big * 256, kMax, kMax, -1},        // product beyond 64 bits
        {big * 256, 1, 1 << 10, -1},        // 2^31: one too many
        {-big * 256, 1, 1 << 10, kMin},     // -2^31 fits
        {big * 255, -1, kMin, 1020},
    };
    for (const auto& w : wide) EXPECT_EQ(ScaleSum(w.s, w.m, w.d), w.expected) << w.s << " * " << w.m << " / " << w.d;
    // Sums wider than 64 bits: 2^66 / (2^31 - 1) is about 2^35, which does not fit 32 bits and
    // gives -1. The last line shows one that does fit, 3 * 2^40 / 2^12 = 3 * 2^28.
    EXPECT_EQ(ScaleSum(int128{big} * big, 1, kMax), -1);
    EXPECT_EQ(ScaleSum(int128{big} * big, 1, 0), -1);
    EXPECT_EQ(ScaleSum(-(int128{big} * big), -1, kMin), -1);
    EXPECT_EQ(ScaleSum(int128{3} << 40, 1, 1 << 12), 3 << 28);
}

TEST(Kernel, RefusedKernelsChangeNothing) {
    auto b = RandomBitmap(6, 5, 3);
    const struct {
        const char* name;
        void (*setup)(TGlarionKernel&);
    } cases[] = {
        {"width 0", [](TGlarionKernel& k) { k.SetWidth(0); }},
        {"height -2", [](TGlarionKernel& k) { k.SetHeight(-2); }},
        {"anchor x outside after resize",
         [](TGlarionKernel& k) {
             // The order matters: 2 is accepted while the width is 3, and shrinking keeps the
             // anchor, which leaves it outside. After SetWidth(2) the setter would ignore it.
             k.SetCenterX(2);
             k.SetWidth(2);
         }},
        {"anchor y outside after resize",
         [](TGlarionKernel& k) {
             k.SetCenterY(2);
             k.SetHeight(1);
         }},
    };
    for (const bool callerOpened : {false, true}) {
        for (const auto& c : cases) {
            TGlarion g(nullptr);
            g.SetBitmap(b.get());
            if (callerOpened) g.SetDirectAccess(true);
            const auto before = PixelsOf(g);
            // Declared after its owner g, so it is destroyed first and takes itself off the
            // owner's list; in the opposite order g would try to destroy an object on the stack.
            TGlarionKernel k(&g);
            c.setup(k);
            try {
                g.ApplyKernel(&k);
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const EGlarionKernel& e) {
                EXPECT_STREQ(e.what(), "Kernel size or anchor out of range.") << c.name;
            }
            EXPECT_EQ(PixelsOf(g), before) << c.name;
            EXPECT_EQ(g.DirectAccess(), callerOpened) << c.name;
        }
    }
    TGlarion g(nullptr);
    g.SetBitmap(b.get());
    // A missing kernel raises the same exception type as one with a bad size or anchor.
    EXPECT_THROW(g.ApplyKernel(nullptr), EGlarionKernel);
}

TEST(Kernel, FailuresLeaveDirectAccessAgain) {
    TGlarion empty(nullptr);
    TGlarionKernel k(&empty);
    // The kernel has its valid default size and anchor, so the missing bitmap is the only reason
    // to raise.
    EXPECT_THROW(empty.ApplyKernel(&k), EGlarionNoBitmap);
    EXPECT_FALSE(empty.DirectAccess());

    TGlarion g(nullptr);
    auto b = RandomBitmap(6, 5, 4);
    g.SetBitmap(b.get());
    const auto before = PixelsOf(g);
    // With the anchor at (0, 0) this weight would shift the picture, so a pass that ran despite
    // the failed allocation would show in the pixels.
    k.SetValues(1, 1, 1);
    SetAllocationFailureHook([](size_t) { return true; });
    EXPECT_THROW(g.ApplyKernel(&k), platform::EOutOfMemory);
    SetAllocationFailureHook(nullptr);
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_EQ(PixelsOf(g), before);
}

TEST(Kernel, InsideCallersDirectAccessTheBitmapWaits) {
    TGlarion g(nullptr);
    auto b = UniformBitmap(4, 4, Grey(90));
    g.SetBitmap(b.get());
    g.SetDirectAccess(true);
    TGlarionKernel k(&g);
    k.SetBias(7);  // all weights 0: computed pixels become 7
    g.ApplyKernel(&k);
    EXPECT_TRUE(g.DirectAccess());
    // The anchor is (0, 0), so the 3 x 3 kernel fits at this pixel and it is computed: sum 0 plus
    // bias 7.
    EXPECT_EQ(g.Pixels(0, 0), Grey(7));
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(90));
    g.SetDirectAccess(false);
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(7));
}
