/*
 * Runs the neighbourhood filters of TGlarion on small pictures and compares the resulting work
 * buffer with hand-worked examples and with plain reference loops. Most checks go through one
 * helper, which loads a picture into a fresh control, runs a filter on it, checks the state left
 * behind and returns the pixels. Kernels and examples are written in screen order, top row first,
 * while pictures keep row 0 at the bottom, so conversions sit between the two. The last tests
 * cover directions out of range, failures that must leave the control unchanged, and filters run
 * while the caller already holds direct access.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "fixtures.h"
#include "reference.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

// Loop order only: the tables of eight entries further down are indexed by the enum value of a
// direction, not by its position here.
const TDirection kDirections[] = {dirTop,         dirBottom,     dirRight,     dirLeft,
                                  dirTopRight, dirBottomRight, dirBottomLeft, dirTopLeft};


using TOp = std::function<void(TGlarion&)>;

// The 3 x 3 kernels in screen order (top row first), with their divisors.
struct TFilterCase {
    std::string name;
    TOp op;
    // Weights by screen position, so rows[0] applies to the pixels above the centre. They pass
    // through FromScreenRows before the reference uses them, as pictures count rows from the
    // bottom.
    int32_t rows[3][3];
    // Divides the weighted sum, which lets integer weights stand for fractions: the isotropic 1414
    // over 1000 acts as 1.414.
    int32_t divisor;
};

// Pairs each filter call with the kernel it is expected to apply. The fixed filters are listed
// outright and the eight compass directions are appended from a table. The failure test reuses the
// list for its names and calls alone.
std::vector<TFilterCase> KernelFilters() {
    std::vector<TFilterCase> f = {
        {"Blur", [](TGlarion& g) { g.Blur(); }, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9},
        {"Smooth vertical", [](TGlarion& g) { g.Smooth(true); }, {{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}}, 1},
        {"Smooth horizontal", [](TGlarion& g) { g.Smooth(false); }, {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}}, 1},
        {"Sobel vertical", [](TGlarion& g) { g.Sobel(true); }, {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}, 1},
        {"Sobel horizontal", [](TGlarion& g) { g.Sobel(false); }, {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}, 1},
        {"Isotropic vertical", [](TGlarion& g) { g.Isotropic(true); },
         {{1000, 1414, 1000}, {0, 0, 0}, {-1000, -1414, -1000}}, 1000},
        {"Isotropic horizontal", [](TGlarion& g) { g.Isotropic(false); },
         {{-1000, 0, 1000}, {-1414, 0, 1414}, {-1000, 0, 1000}}, 1000},
    };
    // Indexed by the enum value of the direction, so the order of entries must follow the enum.
    // Entry dirTop weights the left column +1 and the right column -1, and so responds to
    // brightness on the left; entry dirRight responds to brightness above.
    const int32_t compass[8][3][3] = {
        {{1, 0, -1}, {1, 0, -1}, {1, 0, -1}},    {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}},
        {{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}},    {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}},
        {{1, 1, 0}, {1, 0, -1}, {0, -1, -1}},    {{0, 1, 1}, {-1, 0, 1}, {-1, -1, 0}},
        {{-1, -1, 0}, {-1, 0, 1}, {0, 1, 1}},    {{0, -1, -1}, {1, 0, -1}, {1, 1, 0}},
    };
    for (const TDirection d : kDirections) {
        // The direction is captured by value because the stored call runs long after this loop
        // variable is gone. The rows start as zeros and are filled in below.
        TFilterCase c{"Compass " + std::to_string(int(d)), [d](TGlarion& g) { g.Compass(d); }, {}, 1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) c.rows[i][j] = compass[d][i][j];
        f.push_back(c);
    }
    return f;
}

// Runs one operation on a new control and returns the work buffer. The checks are EXPECT rather
// than ASSERT because a function that returns a value cannot use the fatal kind; a failed check is
// reported and the picture still comes back for comparison.
TPicture Apply(const TPicture& In, const TOp& Op) {
    TGlarion g(nullptr);
    auto b = BitmapOf(In);
    g.SetBitmap(b.get());
    Op(g);
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_TRUE(PaddingIsZero(g));
    // Both sides list the bottom row first, so equality means the bitmap already shows the result
    // once the operation returns.
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap()), PixelsOf(g)) << "bitmap written back";
    EXPECT_EQ(g.ComponentCount(), 0) << "no kernel left behind";
    return PictureOf(g);
}

// A picture of greys given in screen order: the first row is the top one.
TPicture Screen(const std::vector<std::vector<uint8_t>>& Rows) {
    // Needs at least one row, and every row at least as long as the first, since the first alone
    // sets the width.
    TPicture p(static_cast<int32_t>(Rows[0].size()), static_cast<int32_t>(Rows.size()));
    // Turns the rows upside down: with three rows, picture row 0 is read from Rows[2].
    for (int32_t r = 0; r < p.H; ++r)
        for (int32_t c = 0; c < p.W; ++c) p.At(r, c) = Grey(Rows[static_cast<size_t>(p.H - 1 - r)][static_cast<size_t>(c)]);
    return p;
}

// The greys of a picture in screen order.
std::vector<std::vector<uint8_t>> ScreenGreys(const TPicture& P) {
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t r = P.H - 1; r >= 0; --r) {
        rows.emplace_back();
        for (int32_t c = 0; c < P.W; ++c) {
            const TRGBPixel p = P.At(r, c);
            // Grey input has to give grey output, so a single channel can then stand for the
            // pixel.
            EXPECT_TRUE(p.Blue == p.Green && p.Green == p.Red);
            rows.back().push_back(p.Red);
        }
    }
    return rows;
}

using G = std::vector<std::vector<uint8_t>>;

}  // namespace

// Covers every filter at every test size, including pictures too small to have an inside pixel.
// The seed grows with each picture, so the pictures differ but are the same on every run.
TEST(KernelFilters, MatchTheirKernelsOnRandomPictures) {
    uint32_t seed = 100;
    for (const auto& f : KernelFilters())
        for (const auto& s : TestSizes()) {
            const TPicture in = RandomPicture(s.W, s.H, ++seed);
            TRefKernel k{3, 3, 1, 1, 1, f.divisor, 0, FromScreenRows(f.rows)};
            EXPECT_EQ(Apply(in, f.op).Px, RefCorrelate(in, k).Px) << f.name << " " << s.W << "x" << s.H;
        }
}

// Hand-worked results that do not depend on the reference code. Blur gives 255 / 9 = 28.3, stored
// as 28; the compass cases give 3 * (9 - 1) = 24, and the reversed ramp gives -24, limited to 0.
// The outermost pixels are black in every expected picture.
TEST(KernelFilters, Examples) {
    const struct {
        const char* name;
        TOp op;
        G in, expected;
    } cases[] = {
        {"Blur spreads a white pixel into a 3 x 3 block of 28",
         [](TGlarion& g) { g.Blur(); },
         {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 255, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
         {{0, 0, 0, 0, 0}, {0, 28, 28, 28, 0}, {0, 28, 28, 28, 0}, {0, 28, 28, 28, 0}, {0, 0, 0, 0, 0}}},
        {"Blur keeps a uniform inside",
         [](TGlarion& g) { g.Blur(); },
         {{77, 77, 77}, {77, 77, 77}, {77, 77, 77}},
         {{0, 0, 0}, {0, 77, 0}, {0, 0, 0}}},
        {"Smooth vertical: white above black gives a white band",
         [](TGlarion& g) { g.Smooth(true); },
         {{255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}},
         {{0, 0, 0}, {0, 255, 0}, {0, 255, 0}, {0, 0, 0}}},
        {"Smooth vertical: upside down gives black",
         [](TGlarion& g) { g.Smooth(true); },
         {{0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"Sobel horizontal: 400 at a step of 100 limited to 255",
         [](TGlarion& g) { g.Sobel(false); },
         {{0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}},
         {{0, 0, 0, 0}, {0, 255, 255, 0}, {0, 0, 0, 0}}},
        {"Isotropic vertical: 3414 * 10 / 1000 = 34",
         [](TGlarion& g) { g.Isotropic(true); },
         {{60, 60, 60}, {60, 60, 60}, {50, 50, 50}, {50, 50, 50}},
         {{0, 0, 0}, {0, 34, 0}, {0, 34, 0}, {0, 0, 0}}},
        {"Compass dirRight: brighter upwards",
         [](TGlarion& g) { g.Compass(dirRight); },
         {{9, 9, 9}, {5, 5, 5}, {1, 1, 1}},
         {{0, 0, 0}, {0, 24, 0}, {0, 0, 0}}},
        {"Compass dirRight: brighter downwards gives black",
         [](TGlarion& g) { g.Compass(dirRight); },
         {{1, 1, 1}, {5, 5, 5}, {9, 9, 9}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"Compass dirTop: brighter to the left",
         [](TGlarion& g) { g.Compass(dirTop); },
         {{9, 5, 1}, {9, 5, 1}, {9, 5, 1}},
         {{0, 0, 0}, {0, 24, 0}, {0, 0, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreenGreys(Apply(Screen(c.in), c.op)), c.expected) << c.name;
}

// D is the pixel minus its neighbour in the given direction, summed over the three channels, and
// the result is (D + 765) / 6 with halves rounded up. A uniform picture gives 765 / 6 = 127.5,
// hence 128. In the extremes case D is 765 and then -765, which map to 255 and 0, so the formula
// spans the whole range.
TEST(Emboss, Examples) {
    const struct {
        const char* name;
        TDirection d;
        G in, expected;
    } cases[] = {
        {"uniform: grey 128 inside", dirLeft, {{40, 40, 40}, {40, 40, 40}, {40, 40, 40}}, {{0, 0, 0}, {0, 128, 0}, {0, 0, 0}}},
        // D = 90: (90 + 765) / 6 = 142.5, rounded up.
        {"30 brighter than the pixel above", dirTop, {{0, 100, 0}, {0, 130, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 143, 0}, {0, 0, 0}}},
        {"the pixel below is the neighbour for dirBottom", dirBottom, {{0, 100, 0}, {0, 130, 0}, {0, 255, 0}},
         {{0, 0, 0}, {0, 65, 0}, {0, 0, 0}}},  // (-375 + 765) / 6 = 65
        {"extremes", dirRight, {{0, 0, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 0}}, {{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}}},
        {"two rows high: all black", dirTop, {{90, 90, 90}, {20, 20, 20}}, {{0, 0, 0}, {0, 0, 0}}},
        {"two columns wide: all black", dirLeft, {{90, 9}, {20, 2}, {7, 7}}, {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenGreys(Apply(Screen(c.in), [d = c.d](TGlarion& g) { g.Emboss(d); })), c.expected) << c.name;
}

// Random pixels have unequal channels, which the grey examples cannot exercise.
TEST(Emboss, MatchesTheReferenceOnRandomPictures) {
    uint32_t seed = 200;
    for (const TDirection d : kDirections)
        for (const auto& s : TestSizes()) {
            const TPicture in = RandomPicture(s.W, s.H, ++seed);
            EXPECT_EQ(Apply(in, [d](TGlarion& g) { g.Emboss(d); }).Px, RefEmboss(in, d).Px)
                << int(d) << " " << s.W << "x" << s.H;
        }
}

// Each pass replaces an inside pixel with the mean of three pixels on a line through it, rounded
// down: 0, 1, 1 gives 2 / 3 = 0, and the diagonal 90, 30, 0 gives 40. In the two-pass case the
// first pass leaves 0, 90, 90, 90, 0, so the second gives (0 + 90 + 90) / 3 = 60 beside the frame.
// With no passes even the frame keeps its pixels.
TEST(MotionBlur, Examples) {
    const struct {
        const char* name;
        TDirection d;
        int32_t passes;
        G in, expected;
    } cases[] = {
        {"0, 1, 1 along the line gives 0", dirRight, 1, {{9, 9, 9}, {0, 1, 1}, {9, 9, 9}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"vertical line", dirTop, 1, {{0, 9, 0}, {0, 3, 0}, {0, 3, 0}}, {{0, 0, 0}, {0, 5, 0}, {0, 0, 0}}},
        {"diagonal line", dirTopRight, 1, {{0, 0, 90}, {0, 30, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 40, 0}, {0, 0, 0}}},
        {"no passes leave the picture", dirTop, 0, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
        {"negative passes leave the picture", dirTop, -3, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
        // The second pass averages the first pass's black frame in.
        {"second pass reads the first", dirRight, 2, {{0, 0, 0, 0, 0}, {90, 90, 90, 90, 90}, {0, 0, 0, 0, 0}},
         {{0, 0, 0, 0, 0}, {0, 60, 90, 60, 0}, {0, 0, 0, 0, 0}}},
        {"two rows high: all black", dirRight, 1, {{90, 90, 90}, {20, 20, 20}}, {{0, 0, 0}, {0, 0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenGreys(Apply(Screen(c.in), [&c](TGlarion& g) { g.MotionBlur(c.d, c.passes); })), c.expected)
            << c.name;
}

TEST(MotionBlur, MatchesTheReferenceAndOppositeDirectionsAgree) {
    // Indexed by the enum value of a direction. Opposite directions name the same line through a
    // pixel, and a mean of three does not depend on their order, so both must give identical
    // pictures.
    const TDirection opposite[8] = {dirBottom, dirTop, dirLeft, dirRight, dirBottomLeft, dirTopLeft, dirTopRight, dirBottomRight};
    uint32_t seed = 300;
    for (const TDirection d : kDirections)
        for (const auto& s : TestSizes())
            for (const int32_t passes : {1, 3}) {
                const TPicture in = RandomPicture(s.W, s.H, ++seed);
                const TPicture out = Apply(in, [d, passes](TGlarion& g) { g.MotionBlur(d, passes); });
                EXPECT_EQ(out.Px, RefMotionBlur(in, d, passes).Px) << int(d) << " " << s.W << "x" << s.H;
                EXPECT_EQ(out.Px, Apply(in, [&](TGlarion& g) { g.MotionBlur(opposite[d], passes); }).Px) << int(d);
            }
}

// Every picture blurs to black in the end; the passes stop at the first one
// that changes nothing, with the result of every pass asked for.
TEST(MotionBlur, PassesStopOnceThePictureSettles) {
    uint32_t seed = 900;
    for (const TDirection d : {dirRight, dirTop, dirTopRight, dirBottomRight})
        for (const TSizeCase s : {TSizeCase{7, 5}, {12, 9}, {3, 3}}) {
            const TPicture in = RandomPicture(s.W, s.H, ++seed);
            // after[n] is the reference picture after n passes, with the input at index 0.
            // Rounding down makes the sequence end: in a 3 x 3 picture with a black frame, a
            // centre of 90 goes 30, 10, 3, 1, 0.
            std::vector<TPicture> after{in};
            for (TPicture next = RefMotionBlur(in, d, 1); next.Px != after.back().Px; next = RefMotionBlur(next, d, 1)) {
                after.push_back(next);
                ASSERT_LT(after.size(), 2000u) << "the reference picture does not settle";
            }
            // The number of passes that change something. It must be at least 1, because changing
            // - 1 is used as an index below.
            const int32_t changing = static_cast<int32_t>(after.size()) - 1;
            // One pass short of settling, exactly settled, and a count that could not finish in
            // reasonable time unless the passes stop early. The last two both expect the settled
            // picture.
            for (const int32_t passes : {changing - 1, changing, INT32_MAX})
                EXPECT_EQ(Apply(in, [d, passes](TGlarion& g) { g.MotionBlur(d, passes); }).Px,
                          after[static_cast<size_t>(std::min(passes, changing))].Px)
                    << int(d) << " " << SizeName(s.W, s.H) << " passes " << passes;
        }
}

// An empty control does not throw here, although the same filters throw EGlarionNoBitmap for a
// valid direction, so the direction has to be checked before the bitmap.
TEST(Filters, DirectionOutsideTheEightChangesNothing) {
    const TOp ops[] = {[](TGlarion& g) { g.Compass(TDirection(8)); }, [](TGlarion& g) { g.Emboss(TDirection(9)); },
                       [](TGlarion& g) { g.MotionBlur(TDirection(255), 2); }};
    for (const auto& op : ops) {
        TGlarion empty(nullptr);
        EXPECT_NO_THROW(op(empty));
        EXPECT_FALSE(empty.DirectAccess());
        const TPicture in = RandomPicture(5, 4, 9);
        EXPECT_EQ(Apply(in, op).Px, in.Px);
    }
}

// Each filter fails in two ways, first with no bitmap and then with every allocation refused. In
// both cases direct access must be off again and no component may remain owned by the control; in
// the second the pixels must also be untouched.
TEST(Filters, FailuresLeaveDirectAccessAndFreeTheKernel) {
    std::vector<std::pair<std::string, TOp>> ops;
    for (const auto& f : KernelFilters()) ops.emplace_back(f.name, f.op);
    ops.emplace_back("Emboss", [](TGlarion& g) { g.Emboss(dirTop); });
    ops.emplace_back("MotionBlur", [](TGlarion& g) { g.MotionBlur(dirTop, 2); });
    auto b = RandomBitmap(4, 4, 10);
    for (const auto& [name, op] : ops) {
        TGlarion empty(nullptr);
        EXPECT_THROW(op(empty), EGlarionNoBitmap) << name;
        EXPECT_FALSE(empty.DirectAccess()) << name;
        EXPECT_EQ(empty.ComponentCount(), 0) << name << ": kernel freed";

        TGlarion g(nullptr);
        g.SetBitmap(b.get());
        const auto before = PixelsOf(g);
        SetAllocationFailureHook([](size_t) { return true; });
        EXPECT_THROW(op(g), platform::EOutOfMemory) << name;
        // The hook outlasts the control, so it is removed before the checks and before the next
        // filter runs. EXPECT_THROW does not end the test on failure, so this line is still
        // reached.
        SetAllocationFailureHook(nullptr);
        EXPECT_FALSE(g.DirectAccess()) << name;
        EXPECT_EQ(PixelsOf(g), before) << name;
        EXPECT_EQ(g.ComponentCount(), 0) << name << ": kernel freed";
    }
}

// When the caller already holds direct access, a filter changes only the work buffer and leaves
// access on. The corner pixel shows this: it belongs to the black frame, so the buffer reads 0
// while the bitmap still reads 90, until the caller releases access and the bitmap follows.
TEST(Filters, InsideCallersDirectAccessTheBitmapWaits) {
    const TOp ops[] = {[](TGlarion& g) { g.Blur(); }, [](TGlarion& g) { g.Emboss(dirLeft); },
                       [](TGlarion& g) { g.MotionBlur(dirLeft, 1); }};
    for (const auto& op : ops) {
        TGlarion g(nullptr);
        auto b = UniformBitmap(3, 3, Grey(90));
        g.SetBitmap(b.get());
        g.SetDirectAccess(true);
        op(g);
        EXPECT_TRUE(g.DirectAccess());
        EXPECT_EQ(g.Pixels(0, 0), Grey(0));
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(90));
        g.SetDirectAccess(false);
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(0));
    }
}
