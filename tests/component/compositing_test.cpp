/*
 * Checks AlphaBlend, which mixes the picture held by a TGlarion with a second bitmap by one of six
 * operators and two alphas. Grey rows with hand-worked results fix the rounding, the precision of
 * the factors and the limits, and random pictures are compared with a separate reference
 * calculation. Other tests hold the control to its rules on failure: pixels and direct access stay
 * as they were. The last test looks at BlendFactors alone, the pair of weights behind each
 * operator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "fixtures.h"
#include "reference.h"
#include "operation.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

// The callback receives row and column; with a single row, only the column selects a grey.
std::unique_ptr<TBitmap> GreyRow(const std::vector<uint8_t>& V) {
    return MakeBitmap(static_cast<int32_t>(V.size()), 1, [&](int32_t, int32_t c) { return Grey(V[static_cast<size_t>(c)]); });
}

// Blends a 1 x N grey picture A with B and returns the resulting greys.
std::vector<uint8_t> Blend(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, TAlphaBlendOp Op, float AlphaA,
                           float AlphaB, bool Pre = false) {
    TGlarion g(nullptr);
    auto a = GreyRow(A);
    auto b = GreyRow(B);
    g.SetBitmap(a.get());
    g.AlphaBlend(b.get(), Op, AlphaA, AlphaB, Pre);
    // AlphaBlend opens direct access for its own work and must close it again, which is also when
    // the bitmap receives the new pixels.
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap()), PixelsOf(g)) << "bitmap written back";
    std::vector<uint8_t> out;
    for (const TRGBPixel& p : PixelsOf(g)) {
        // The same two factors apply to the three channels, so grey input must stay grey. Only
        // then does the red value stand for the whole pixel.
        EXPECT_TRUE(p.Blue == p.Green && p.Green == p.Red);
        out.push_back(p.Red);
    }
    return out;
}

using V = std::vector<uint8_t>;

}  // namespace

TEST(AlphaBlend, OperatorExamples) {
    // Single precision has 24 significant bits, so 1 - 2^-30 rounds to 1 there but stays below 1
    // in double or extended precision. That makes a tie such as 127.5 show which precision was
    // used.
    const float tiny = std::ldexp(1.0f, -30);
    // Their exact product lies just above 0.5 and rounds to 0.5 in single
    // precision: a channel of 1 then gives 0 (a tie, to even), not 1.
    const float justBelow1 = std::nextafter(1.0f, 0.0f), justAboveHalf = std::nextafter(0.5f, 1.0f);
    // Ties go to the even neighbour. With IN and f = 0.5 * 1, the greys 1, 3, 5 and 255 become
    // 0.5, 1.5, 2.5 and 127.5, hence 0, 2, 2 and 128; rounding halves up would give 1, 2, 3 and
    // 128.
    const struct {
        const char* name;
        TAlphaBlendOp op;
        float aA, aB;
        bool pre;
        V a, b, expected;
    } cases[] = {
        {"IN halves to even", aoIn, 0.5f, 1, false, {1, 3, 5, 255}, {9, 9, 9, 9}, {0, 2, 2, 128}},
        {"IN premultiplied uses alphaB only", aoIn, 0.1f, 0.5f, true, {1, 3, 255}, {0, 0, 0}, {0, 2, 128}},
        {"IN's f in single precision", aoIn, justBelow1, justAboveHalf, false, {1, 3}, {0, 0}, {0, 2}},
        {"OUT with alphaB 1 is black", aoOut, 0.8f, 1, false, {255, 7}, {1, 1}, {0, 0}},
        {"OUT darkens by alphaA * (1 - alphaB)", aoOut, 1, 0.5f, false, {255, 100}, {0, 0}, {128, 50}},
        // 1 - 2^-30 is 1 in single precision: 255 * 0.5 = 127.5 -> 128
        // (the exact factor would give 127).
        {"OUT's 1 - alphaB in single precision", aoOut, 0.5f, tiny, false, {255}, {0}, {128}},
        {"PLUS limits at 255", aoPlus, 1, 1, false, {200, 100}, {100, 50}, {255, 150}},
        {"PLUS premultiplied", aoPlus, 0.1f, 0.1f, true, {200, 0}, {100, 3}, {255, 3}},
        {"XOR with both alphas 1 is black", aoXor, 1, 1, false, {200, 9}, {100, 250}, {0, 0}},
        {"XOR with both alphas 0 is black", aoXor, 0, 0, false, {200, 9}, {100, 250}, {0, 0}},
        {"XOR alphaB 1 gives (1 - alphaA) B", aoXor, 0.25f, 1, false, {200, 0}, {100, 4}, {75, 3}},
        {"OVER alphaA 1 keeps A", aoOver, 1, 1, false, {200, 9}, {100, 250}, {200, 9}},
        {"OVER alphaA 0 copies B", aoOver, 0, 1, false, {200, 9}, {100, 250}, {100, 250}},
        {"OVER cross-fade", aoOver, 0.5f, 1, false, {200, 1}, {100, 0}, {150, 0}},
        {"OVER premultiplied", aoOver, 0.5f, 0.1f, true, {200, 1}, {100, 3}, {250, 2}},
        // (1 - 2^-30) * 0.5 * 3 lies just below 1.5 in extended precision.
        {"OVER in extended precision", aoOver, tiny, 0.5f, false, {0}, {3}, {1}},
        // k2 = (1 - 2^-30) * 0.5 rounds to 0.5 in single precision: 1.5 -> 2.
        {"ATOP's k1, k2 in single precision", aoAtop, tiny, 0.5f, false, {0}, {3}, {2}},
        {"ATOP's k1 in single precision", aoAtop, justBelow1, justAboveHalf, false, {1}, {0}, {0}},
        {"ATOP alphaB 1 is the cross-fade", aoAtop, 0.25f, 1, false, {200, 0}, {100, 8}, {125, 6}},
        {"ATOP premultiplied", aoAtop, 0.5f, 0.5f, true, {200, 5}, {100, 0}, {150, 2}},
        {"alpha 1.7 acts as 1", aoOver, 1.7f, 1, false, {200}, {100}, {200}},
        {"alphaB -0.3 acts as 0", aoPlus, 1, -0.3f, false, {20}, {100}, {20}},
        {"NaN alpha acts as 0", aoPlus, std::numeric_limits<float>::quiet_NaN(), 1, false, {20}, {100}, {100}},
        {"infinite alphas are limited", aoPlus, INFINITY, -INFINITY, false, {20}, {100}, {20}},
    };
    for (const auto& c : cases) EXPECT_EQ(Blend(c.a, c.b, c.op, c.aA, c.aB, c.pre), c.expected) << c.name;
}

TEST(AlphaBlend, MatchesTheReferenceOnRandomPictures) {
    const float alphas[][2] = {{0.5f, 1}, {0.1f, 0.3f}, {1.0f / 3, 2.0f / 3}, {0.77f, 0.5f}, {0, 1}, {1.7f, -0.3f}};
    // The fixed seed gives the same pictures on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (const auto& s : TestSizes()) {
        auto a = RandomBitmap(s.W, s.H, rng());
        auto b = RandomBitmap(s.W, s.H, rng());
        TGlarion other(nullptr);
        other.SetBitmap(b.get());
        const TPicture pb = PictureOf(other);
        // Counting from aoOver to aoPlus reaches each operator only while their values stay
        // consecutive with these two at the ends.
        for (int op = aoOver; op <= aoPlus; ++op)
            for (const bool pre : {false, true})
                for (const auto& al : alphas) {
                    TGlarion g(nullptr);
                    g.SetBitmap(a.get());
                    // Starts as a copy of picture A, taken before the blend, and is then
                    // overwritten channel by channel with the reference result.
                    TPicture expected = PictureOf(g);
                    // The reference gets alphas already limited, while AlphaBlend below gets them
                    // raw. The pair 1.7 and -0.3 must therefore act as 1 and 0 inside AlphaBlend
                    // itself.
                    const float aA = RefLimitAlpha(al[0]), aB = RefLimitAlpha(al[1]);
                    for (size_t i = 0; i < expected.Px.size(); ++i)
                        for (int ch = 0; ch < 3; ++ch)
                            SetChannel(expected.Px[i], ch,
                                       RefBlendChannel(TAlphaBlendOp(op), pre, aA, aB, Channel(expected.Px[i], ch),
                                                       Channel(pb.Px[i], ch)));
                    g.AlphaBlend(b.get(), TAlphaBlendOp(op), al[0], al[1], pre);
                    EXPECT_EQ(PixelsOf(g), expected.Px)
                        << s.W << "x" << s.H << " op " << op << " pre " << pre << " alphas " << al[0] << "," << al[1];
                    // The pixel comparison cannot see the fill bytes at the end of a row, so they
                    // are checked separately.
                    EXPECT_TRUE(PaddingIsZero(g));
                }
    }
}

TEST(AlphaBlend, OperatorAboveFiveDoesNothingAtAll) {
    TGlarion empty(nullptr);
    // An empty control and a null bitmap would each raise an error with a valid operator; the
    // operator must be looked at before either.
    EXPECT_NO_THROW(empty.AlphaBlend(nullptr, TAlphaBlendOp(6), 0.5f, 0.5f, false));
    EXPECT_FALSE(empty.DirectAccess());

    TGlarion g(nullptr);
    auto a = RandomBitmap(5, 3, 1);
    // One column too narrow for A, so OVER, ATOP, XOR or PLUS would raise EGlarionBitmapSize with
    // it.
    auto narrow = RandomBitmap(4, 3, 2);
    g.SetBitmap(a.get());
    const auto before = PixelsOf(g);
    for (int op : {6, 7, 255}) {
        EXPECT_NO_THROW(g.AlphaBlend(narrow.get(), TAlphaBlendOp(op), 0, 1, false)) << op;
        EXPECT_EQ(PixelsOf(g), before) << op;
        EXPECT_FALSE(g.DirectAccess());
    }
}

// IN and OUT weight only A, so a bitmap that is null, empty or of another size must not matter to
// them.
TEST(AlphaBlend, InAndOutNeverReadTheBitmap) {
    TBitmap empty;
    auto big = RandomBitmap(9, 9, 3);
    for (const TAlphaBlendOp op : {aoIn, aoOut})
        for (const TBitmap* b : {static_cast<const TBitmap*>(nullptr), static_cast<const TBitmap*>(&empty),
                                 static_cast<const TBitmap*>(big.get())}) {
            TGlarion g(nullptr);
            auto a = UniformBitmap(3, 2, Grey(200));
            g.SetBitmap(a.get());
            g.AlphaBlend(b, op, 0.5f, 0, false);
            // With alphaB = 0, IN has the factor 0.5 * 0 = 0 and OUT has 0.5 * (1 - 0) = 0.5,
            // which turns 200 into 100. Row 1, column 2 is the far corner of the picture, so the
            // work must have covered the last row and column.
            EXPECT_EQ(g.Pixels(1, 2), Grey(op == aoIn ? 0 : 100));
        }
}

// One bitmap is wrong only in width and the other only in height, so each dimension needs its own
// check. IN and OUT are left out because they accept a bitmap of any size.
TEST(AlphaBlend, SizeCheckComesBeforeAnyPixelChanges) {
    auto a = RandomBitmap(5, 4, 4);
    auto narrower = RandomBitmap(4, 4, 5);
    auto lower = RandomBitmap(5, 3, 6);
    for (const bool callerOpened : {false, true})
        for (const TAlphaBlendOp op : {aoOver, aoAtop, aoXor, aoPlus})
            for (const TBitmap* b : {narrower.get(), lower.get()}) {
                TGlarion g(nullptr);
                g.SetBitmap(a.get());
                if (callerOpened) g.SetDirectAccess(true);
                const auto before = PixelsOf(g);
                try {
                    g.AlphaBlend(b, op, 0.5f, 1, false);
                    ADD_FAILURE() << "no exception for op " << int(op);
                } catch (const EGlarionBitmapSize& e) {
                    EXPECT_STREQ(e.what(), "Bitmap sizes are not the same.");
                }
                EXPECT_EQ(PixelsOf(g), before);
                // The error must restore the state it found: closed if AlphaBlend would have
                // opened access itself, still open if the caller had done so.
                EXPECT_EQ(g.DirectAccess(), callerOpened);
            }
}

TEST(AlphaBlend, FailuresBeforeTheWork) {
    auto b = RandomBitmap(3, 3, 7);
    TGlarion empty(nullptr);
    for (int op = aoOver; op <= aoPlus; ++op) {
        // The bitmap argument is good here, so the error can only come from the empty control. It
        // applies to IN and OUT too, although they ignore the bitmap.
        EXPECT_THROW(empty.AlphaBlend(b.get(), TAlphaBlendOp(op), 1, 1, false), EGlarionNoBitmap) << op;
        EXPECT_FALSE(empty.DirectAccess());
    }
    TGlarion g(nullptr);
    g.SetBitmap(b.get());
    const auto before = PixelsOf(g);
    TBitmap blank;
    // Null and a bitmap without a picture are reported alike, and ahead of any size comparison.
    for (const TBitmap* bad : {static_cast<const TBitmap*>(nullptr), static_cast<const TBitmap*>(&blank)}) {
        try {
            g.AlphaBlend(bad, aoOver, 0.5f, 1, false);
            ADD_FAILURE() << "no exception";
        } catch (const EGlarionBitmapConvert& e) {
            EXPECT_STREQ(e.what(), "Unable to get bitmap.");
        }
        EXPECT_EQ(PixelsOf(g), before);
        EXPECT_FALSE(g.DirectAccess());
    }
    // B's copy cannot be allocated: nothing changes.
    SetAllocationFailureHook([](size_t) { return true; });
    EXPECT_THROW(g.AlphaBlend(b.get(), aoPlus, 1, 1, false), platform::EOutOfMemory);
    // The hook outlives the test unless it is cleared, and later allocations would then fail as
    // well.
    SetAllocationFailureHook(nullptr);
    EXPECT_EQ(PixelsOf(g), before);
    EXPECT_FALSE(g.DirectAccess());
}

TEST(AlphaBlend, InsideCallersDirectAccessTheBitmapWaits) {
    for (const TAlphaBlendOp op : {aoIn, aoPlus}) {
        TGlarion g(nullptr);
        auto a = UniformBitmap(2, 2, Grey(100));
        g.SetBitmap(a.get());
        g.SetDirectAccess(true);
        g.AlphaBlend(a.get(), op, 0.5f, 1, false);
        EXPECT_TRUE(g.DirectAccess());
        // From 100, IN gives 0.5 * 1 * 100 = 50 and PLUS gives 0.5 * 100 + 1 * 100 = 150.
        const TRGBPixel want = Grey(op == aoIn ? 50 : 150);
        EXPECT_EQ(g.Pixels(0, 0), want);
        // While the caller holds direct access only the buffer changes. The bitmap keeps its old
        // 100 until the caller closes access.
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(100));
        g.SetDirectAccess(false);
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], want);
    }
}

TEST(AlphaBlend, FactorsOfEachOperator) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Non-premultiplied factors include the picture's own alpha. For OVER with 0.5 and 0.25 they
    // are 0.5 and (1 - 0.5) * 0.25 = 0.125; premultiplied, A counts fully and B has just 1 -
    // alphaA. The finite alphas are binary fractions, so exact comparison works.
    const struct {
        TAlphaBlendOp op;
        bool pre;
        float aA, aB;
        long double a, b;
    } cases[] = {
        {aoOver, false, 0.5f, 0.25f, 0.5L, 0.125L},
        {aoOver, true, 0.75f, 0.25f, 1, 0.25L},
        {aoIn, false, 0.5f, 0.25f, 0.125L, 0},
        {aoIn, true, 0.5f, 0.25f, 0.25L, 0},
        {aoOut, false, 0.5f, 0.25f, 0.375L, 0},
        {aoOut, true, 0.5f, 0.25f, 0.75L, 0},
        {aoAtop, false, 0.5f, 0.25f, 0.125L, 0.125L},
        {aoAtop, true, 0.5f, 0.25f, 0.25L, 0.5L},
        {aoXor, false, 0.5f, 0.25f, 0.375L, 0.125L},
        {aoXor, true, 0.5f, 0.25f, 0.75L, 0.5L},
        {aoPlus, false, 0.5f, 0.25f, 0.5L, 0.25L},
        {aoPlus, true, 0.5f, 0.25f, 1, 1},
        // Alphas are limited to 0..1 first; NaN counts as 0.
        {aoPlus, false, 2.0f, -1.0f, 1, 0},
        {aoOver, false, nan, 0.5f, 0, 0.5L},
        {aoXor, false, 1.5f, nan, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("op " + std::to_string(c.op) + (c.pre ? " premultiplied" : "") + " alphas " +
                     std::to_string(c.aA) + ", " + std::to_string(c.aB));
        const TBlendFactors f = BlendFactors(c.op, c.pre, c.aA, c.aB);
        EXPECT_EQ(f.A, c.a);
        EXPECT_EQ(f.B, c.b);
    }
    // IN's and non-premultiplied ATOP's factors are single precision: the
    // product of two thirds is rounded, not kept in extended precision.
    const float third = 1.0f / 3;
    // Two 24-bit significands multiply to at most 48 bits, which a long double holds without
    // rounding, so this really is the exact product.
    const long double exact = static_cast<long double>(third) * third;
    for (const TAlphaBlendOp op : {aoIn, aoAtop}) {
        const TBlendFactors f = BlendFactors(op, false, third, third);
        // Both checks are needed: the first shows that something was rounded off, the second that
        // it was one rounding to the nearest float.
        EXPECT_NE(f.A, exact);
        EXPECT_EQ(f.A, static_cast<long double>(static_cast<float>(exact)));
    }
}
