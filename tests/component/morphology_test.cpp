#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "block_count.h"
#include "fixtures.h"
#include "geometry_reference.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

struct TNamedOp {
    const char* Name;
    std::function<void(TGlarion&)> Op;
};

// Loads P into G.
// The row padding of the work buffer is all zero.
void ExpectZeroPadding(const TGlarion& G) {
    const auto& h = G.BitmapInfo().bmiHeader;
    const ptrdiff_t stride = StrideOf(G.BitmapInfo());
    for (int32_t r = 0; r < h.biHeight; ++r)
        for (ptrdiff_t i = 3 * ptrdiff_t{h.biWidth}; i < stride; ++i) ASSERT_EQ(G.Buffer()[r * stride + i], 0) << r;
}

int gAllocations = 0;
bool FailFirst(size_t) { return ++gAllocations == 1; }

}  // namespace

TEST(MinMaxPixel, MajorityOfChannels) {
    // (Blue, Green, Red) throughout.
    const struct {
        TRGBPixel current, candidate, min, max;
    } cases[] = {
        // Darker in two channels: taken by MinPixel; MaxPixel keeps current.
        {{100, 100, 100}, {50, 50, 200}, {50, 50, 200}, {100, 100, 100}},
        // Darker in one channel only (the others equal or brighter): neither wins.
        {{100, 100, 100}, {50, 100, 100}, {100, 100, 100}, {100, 100, 100}},
        {{100, 100, 100}, {50, 100, 200}, {100, 100, 100}, {100, 100, 100}},
        // Brighter in two: taken by MaxPixel.
        {{100, 100, 100}, {150, 100, 150}, {100, 100, 100}, {150, 100, 150}},
        // All three.
        {{10, 20, 30}, {0, 0, 0}, {0, 0, 0}, {10, 20, 30}},
        {{10, 20, 30}, {255, 255, 255}, {10, 20, 30}, {255, 255, 255}},
        // Equal pixels: the running value stays.
        {{7, 8, 9}, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}},
        // Unsigned bytes: 255 is the largest.
        {{255, 255, 0}, {0, 0, 255}, {0, 0, 255}, {255, 255, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MinPixel(c.current, c.candidate), c.min);
        EXPECT_EQ(MaxPixel(c.current, c.candidate), c.max);
    }
    // Not symmetric: with no majority the first argument is returned.
    EXPECT_EQ(MinPixel({50, 100, 200}, {100, 100, 100}), (TRGBPixel{50, 100, 200}));
}

TEST(MinMaxPixel, VisitingOrderDecides) {
    const TRGBPixel start{1, 2, 3}, a{2, 3, 1}, b{3, 1, 2};
    EXPECT_EQ(MinPixel(MinPixel(start, a), b), b);
    EXPECT_EQ(MinPixel(MinPixel(start, b), a), a);
}

TEST(Morphology, TwoByTwoVisitsBottomRowFirstFromThePixelItself) {
    // A = (1,2,3), B = (2,3,1), C = (3,1,2) form a cycle: A > C > B > A by
    // majority; D is brighter than all. Erosion of each pixel, visiting
    // bottom-left A, bottom-right B, top-left C, top-right D:
    //   A: A, B keeps A, C takes C, D keeps C  -> C
    //   B: A takes A, B keeps A, C takes C      -> C
    //   C: A keeps C, B takes B, C keeps B      -> B
    //   D: A takes A, B keeps A, C takes C      -> C
    // Visiting the top row first would give B at the bottom-left.
    const TRGBPixel A{1, 2, 3}, B{2, 3, 1}, C{3, 1, 2}, D{9, 9, 9};
    TPicture in(2, 2);
    in.At(0, 0) = A;
    in.At(0, 1) = B;
    in.At(1, 0) = C;
    in.At(1, 1) = D;
    TGlarion g(nullptr);
    Load(g, in);
    g.Erode(1);
    TPicture want(2, 2);
    want.At(0, 0) = C;
    want.At(0, 1) = C;
    want.At(1, 0) = B;
    want.At(1, 1) = C;
    EXPECT_EQ(PictureOf(g), want);
}

TEST(Morphology, MatchesReferenceOnEverySmallSize) {
    for (const auto& s : TestSizes())
        for (int levels : {0, 3}) {
            const TPicture in = RandomPicture(s.W, s.H, uint32_t(s.W * 100 + s.H + levels), levels);
            const std::string where = std::to_string(s.W) + "x" + std::to_string(s.H) + " levels " +
                                      std::to_string(levels);
            TGlarion g(nullptr);
            Load(g, in);
            g.Erode(1);
            const TPicture eroded = RefMorphology(in, false);
            ASSERT_EQ(PictureOf(g), eroded) << "erode " << where;
            EXPECT_EQ(BitmapPicture(*g.Bitmap()), eroded) << "written back " << where;
            ExpectZeroPadding(g);
            Load(g, in);
            g.Dilate(2);
            ASSERT_EQ(PictureOf(g), RefMorphology(in, true, 2)) << "dilate " << where;
            Load(g, in);
            g.Opening(1);
            ASSERT_EQ(PictureOf(g), RefMorphology(RefMorphology(in, false), true)) << "opening " << where;
            Load(g, in);
            g.Closing(2);
            ASSERT_EQ(PictureOf(g), RefMorphology(RefMorphology(in, true, 2), false, 2)) << "closing " << where;
        }
}

TEST(Morphology, RepeatedPassesEqualRepeatedCalls) {
    const TPicture in = RandomPicture(23, 19, 5, 4);
    TGlarion once(nullptr), twice(nullptr);
    Load(once, in);
    Load(twice, in);
    once.Erode(2);
    twice.Erode(1);
    twice.Erode(1);
    EXPECT_EQ(PictureOf(once), PictureOf(twice));
    Load(once, in);
    Load(twice, in);
    once.Opening(1);
    twice.Erode(1);
    twice.Dilate(1);
    EXPECT_EQ(PictureOf(once), PictureOf(twice));
}

// Passes stop at the first one that changes nothing, with the result of
// every pass asked for: one progress round per pass run, the settling one
// included. Only the first pass takes a block, since the buffer shares the
// bitmap's; the others rewrite that block in place.
TEST(Morphology, PassesStopOnceThePictureSettles) {
    const TPicture pictures[] = {RandomPicture(13, 11, 21, 4), RandomPicture(9, 1, 22), RandomPicture(17, 6, 23, 3),
                                 TPicture(4, 3, {9, 8, 7})};
    for (const bool dilate : {false, true})
        for (const TPicture& in : pictures) {
            // Passes that change something, by the reference.
            std::vector<TPicture> after{in};
            for (TPicture next = RefMorphology(in, dilate); !(next == after.back()); next = RefMorphology(next, dilate)) {
                after.push_back(next);
                ASSERT_LT(after.size(), 200u) << "the reference picture does not settle";
            }
            const int changing = static_cast<int>(after.size()) - 1;
            TGlarion g(nullptr);
            for (const int32_t passes : {changing - 1, changing, changing + 1, INT32_MAX}) {
                if (passes < 1) continue;
                Load(g, in);
                int blocks = 0, rounds = 0;
                g.SetOnProgress([&rounds](int32_t Done, int32_t) { rounds += Done == 0; });
                {
                    const TBlockCount count;
                    dilate ? g.Dilate(passes) : g.Erode(passes);
                    blocks = count.Blocks();
                }
                g.SetOnProgress(nullptr);
                const std::string what = std::string(dilate ? "dilate " : "erode ") + SizeName(in.W, in.H) +
                                         " passes " + std::to_string(passes);
                EXPECT_EQ(PictureOf(g), after[static_cast<size_t>(std::min(passes, changing))]) << what;
                EXPECT_EQ(rounds, std::min(passes, changing + 1)) << what;
                EXPECT_EQ(blocks, 1) << what;
                ExpectZeroPadding(g);
            }
        }
    // Opening and Closing settle in each half.
    const TPicture in = pictures[0];
    TGlarion g(nullptr);
    Load(g, in);
    g.Opening(INT32_MAX);
    EXPECT_EQ(PictureOf(g), RefMorphology(RefMorphology(in, false, 200), true, 200));
    Load(g, in);
    g.Closing(INT32_MAX);
    EXPECT_EQ(PictureOf(g), RefMorphology(RefMorphology(in, true, 200), false, 200));
}

TEST(Morphology, SingleWhitePixel) {
    const struct {
        int32_t row, col;
        int32_t r0, r1, c0, c1;  // the white square after Dilate(1)
    } cases[] = {
        {3, 4, 2, 4, 3, 5},  // inside: 3 x 3
        {0, 0, 0, 1, 0, 1},  // corner: 2 x 2
        {6, 8, 5, 6, 7, 8},  // opposite corner
        {0, 4, 0, 1, 3, 5},  // edge: 2 x 3
    };
    for (const auto& c : cases) {
        TPicture in(9, 7, kBlack);
        in.At(c.row, c.col) = kWhite;
        TGlarion g(nullptr);
        Load(g, in);
        g.Erode(1);
        EXPECT_EQ(PictureOf(g), TPicture(9, 7, kBlack)) << c.row << "," << c.col;
        Load(g, in);
        g.Dilate(1);
        TPicture want(9, 7, kBlack);
        for (int32_t r = c.r0; r <= c.r1; ++r)
            for (int32_t col = c.c0; col <= c.c1; ++col) want.At(r, col) = kWhite;
        EXPECT_EQ(PictureOf(g), want) << c.row << "," << c.col;
    }
}

TEST(Morphology, UniformPicturesAndNoPassesChangeNothing) {
    const TNamedOp ops[] = {
        {"Erode", [](TGlarion& g) { g.Erode(3); }},
        {"Dilate", [](TGlarion& g) { g.Dilate(3); }},
        {"Opening", [](TGlarion& g) { g.Opening(2); }},
        {"Closing", [](TGlarion& g) { g.Closing(2); }},
    };
    for (const auto& op : ops) {
        TGlarion g(nullptr);
        const TPicture uniform(6, 5, TRGBPixel{10, 200, 90});
        Load(g, uniform);
        op.Op(g);
        EXPECT_EQ(PictureOf(g), uniform) << op.Name;
    }
    const TNamedOp none[] = {
        {"Erode(0)", [](TGlarion& g) { g.Erode(0); }},
        {"Dilate(-4)", [](TGlarion& g) { g.Dilate(-4); }},
        {"Opening(0)", [](TGlarion& g) { g.Opening(0); }},
        {"Closing(-1)", [](TGlarion& g) { g.Closing(-1); }},
    };
    for (const auto& op : none) {
        TGlarion g(nullptr);
        const TPicture in = RandomPicture(5, 4, 9);
        Load(g, in);
        // An edit outside direct access reaches only the buffer; the
        // operation's own bracket writes it into the bitmap.
        g.SetPixels(1, 1, kWhite);
        TPicture edited = in;
        edited.At(1, 1) = kWhite;
        op.Op(g);
        EXPECT_EQ(PictureOf(g), edited) << op.Name;
        EXPECT_EQ(BitmapPicture(*g.Bitmap()), edited) << op.Name;
        EXPECT_FALSE(g.DirectAccess());
    }
}

TEST(Morphology, DirectAccessAndFailures) {
    const TNamedOp ops[] = {
        {"Erode", [](TGlarion& g) { g.Erode(1); }},
        {"Dilate", [](TGlarion& g) { g.Dilate(1); }},
        {"Opening", [](TGlarion& g) { g.Opening(1); }},
        {"Closing", [](TGlarion& g) { g.Closing(1); }},
    };
    for (const auto& op : ops) {
        TGlarion empty(nullptr);
        EXPECT_THROW(op.Op(empty), EGlarionNoBitmap) << op.Name;
        EXPECT_FALSE(empty.DirectAccess());
    }

    // In the caller's direct access the bitmap keeps the old picture.
    const TPicture in = RandomPicture(8, 6, 11);
    TGlarion g(nullptr);
    Load(g, in);
    g.SetDirectAccess(true);
    g.Dilate(1);
    EXPECT_TRUE(g.DirectAccess());
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), in);
    EXPECT_EQ(PictureOf(g), RefMorphology(in, true));
    g.SetDirectAccess(false);
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), RefMorphology(in, true));

    // A result block that cannot be had: the picture stays as it was, and
    // the bracket the operation opened is closed again.
    Load(g, in);
    gAllocations = 0;
    SetAllocationFailureHook(FailFirst);
    EXPECT_THROW(g.Erode(3), platform::EOutOfMemory);
    SetAllocationFailureHook(nullptr);
    EXPECT_EQ(gAllocations, 1);
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_EQ(PictureOf(g), in);
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), in);
}
