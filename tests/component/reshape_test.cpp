// Crop, Rotate, Resize and Grey: against plain loops where the result is
// exact, by invariants where it is not (the comparison with other libraries
// is in reference_test.cpp); the same bytes on one thread and on several;
// refused arguments that change nothing.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

// Screen coordinates (row 0 at the top) of a bottom-up picture.
TRGBPixel ScreenAt(const TPicture& P, int32_t X, int32_t Y) { return P.At(P.H - 1 - Y, X); }

TPicture RefCrop(const TPicture& In, int32_t X, int32_t Y, int32_t W, int32_t H) {
    TPicture out(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) out.At(H - 1 - y, x) = ScreenAt(In, X + x, Y + y);
    return out;
}

// One quarter turn clockwise, on screen: the top row becomes the right column.
TPicture RefTurn(const TPicture& In) {
    TPicture out(In.H, In.W);
    for (int32_t y = 0; y < out.H; ++y)
        for (int32_t x = 0; x < out.W; ++x) out.At(out.H - 1 - y, x) = ScreenAt(In, y, In.H - 1 - x);
    return out;
}

TPicture RefRotate(TPicture In, int32_t Quarters) {
    for (int32_t q = ((Quarters % 4) + 4) % 4; q > 0; --q) In = RefTurn(In);
    return In;
}

// Every operation leaves bitmap and buffer in step, the padding zeroed.
void ExpectInStep(const TGlarion& G, const std::string& Where) {
    EXPECT_EQ(BitmapPicture(*G.Bitmap()), PictureOf(G)) << Where;
    EXPECT_EQ(G.Bitmap()->Width(), G.BitmapInfo().bmiHeader.biWidth) << Where;
    EXPECT_TRUE(PaddingIsZero(G)) << Where;
}

class Reshape : public ::testing::Test {
protected:
    void TearDown() override {
        SetThreadCount(0);
        SetBandThreshold(0);
    }
    // Runs Op on In with 1 thread and with 5 threads over small bands;
    // expects the same result and returns it.
    static TPicture OnThreads(const TPicture& In, const std::function<void(TGlarion&)>& Op, const std::string& Where) {
        TPicture first;
        for (const int threads : {1, 5}) {
            SetThreadCount(threads);
            SetBandThreshold(threads == 1 ? 0 : 16);
            TGlarion g(nullptr);
            Load(g, In);
            Op(g);
            ExpectInStep(g, Where);
            if (threads == 1) first = PictureOf(g);
            else EXPECT_EQ(PictureOf(g), first) << Where << ": threads change the result";
        }
        return first;
    }
};

}  // namespace

TEST_F(Reshape, CropMatchesThePlainLoop) {
    const TPicture in = RandomPicture(7, 5, 3);
    const struct {
        int32_t X, Y, W, H;
    } cases[] = {{0, 0, 7, 5}, {0, 0, 1, 1}, {6, 4, 1, 1}, {6, 0, 1, 5}, {0, 4, 7, 1}, {2, 1, 3, 2}, {1, 3, 6, 2}};
    for (const auto& c : cases) {
        const std::string where = "crop " + std::to_string(c.X) + "," + std::to_string(c.Y) + " " + SizeName(c.W, c.H);
        EXPECT_EQ(OnThreads(in, [&](TGlarion& g) { g.Crop(c.X, c.Y, c.W, c.H); }, where),
                  RefCrop(in, c.X, c.Y, c.W, c.H))
            << where;
    }
    // A picture large enough for the bands.
    const TPicture big = RandomPicture(97, 61, 4);
    EXPECT_EQ(OnThreads(big, [](TGlarion& g) { g.Crop(5, 9, 90, 50); }, "97x61"), RefCrop(big, 5, 9, 90, 50));
}

TEST_F(Reshape, RotateMatchesThePlainLoopAndFourTurnsRestore) {
    for (const auto& s : TestSizes())
        for (const int32_t q : {1, 2, 3, -1, 0, 5}) {
            const TPicture in = RandomPicture(s.W, s.H, uint32_t(s.W * 31 + s.H));
            const std::string where = SizeName(s.W, s.H) + " quarters " + std::to_string(q);
            TGlarion g(nullptr);
            Load(g, in);
            g.Rotate(q);
            ASSERT_EQ(PictureOf(g), RefRotate(in, q)) << where;
            ExpectInStep(g, where);
        }
    // Larger than one tile of the turn, odd sides, on several threads.
    const TPicture big = RandomPicture(75, 41, 9);
    for (const int32_t q : {1, 3}) {
        const TPicture turned = OnThreads(big, [q](TGlarion& g) { g.Rotate(q); }, "75x41");
        EXPECT_EQ(turned, RefRotate(big, q));
        EXPECT_EQ(OnThreads(turned, [q](TGlarion& g) { g.Rotate(4 - q); }, "back"), big);
    }
}

TEST_F(Reshape, ResizeKeepsFlatPicturesFlatAndSameSizesExact) {
    // Weights that do not add up to one show on a flat picture, at every
    // filter and every pair of sizes.
    const TRGBPixel flat{201, 3, 255};
    const int32_t sizes[][4] = {{5, 3, 17, 11}, {17, 11, 5, 3}, {1, 1, 9, 2}, {9, 2, 1, 1}, {13, 7, 13, 20}, {64, 1, 3, 1}};
    for (const int filter : {rfNearest, rfLinear, rfArea, rfLanczos3})
        for (const auto& s : sizes) {
            const std::string where = "filter " + std::to_string(filter) + " " + SizeName(s[0], s[1]) + " to " +
                                      SizeName(s[2], s[3]);
            TGlarion g(nullptr);
            Load(g, TPicture(s[0], s[1], flat));
            g.Resize(s[2], s[3], static_cast<TResizeFilter>(filter));
            EXPECT_EQ(PictureOf(g), TPicture(s[2], s[3], flat)) << where;
            ExpectInStep(g, where);
            // The same size gives the picture back, whatever the filter.
            const TPicture in = RandomPicture(s[0], s[1], 5);
            Load(g, in);
            g.Resize(s[0], s[1], static_cast<TResizeFilter>(filter));
            EXPECT_EQ(PictureOf(g), in) << where;
        }
}

TEST_F(Reshape, ResizeIsTheSameOnEveryThreadCount) {
    const TPicture in = RandomPicture(83, 67, 6);
    const int32_t sizes[][2] = {{41, 33}, {200, 150}, {83, 20}, {7, 67}, {1, 301}};
    for (const int filter : {rfNearest, rfLinear, rfArea, rfLanczos3})
        for (const auto& s : sizes)
            OnThreads(in, [&](TGlarion& g) { g.Resize(s[0], s[1], static_cast<TResizeFilter>(filter)); },
                      "filter " + std::to_string(filter) + " to " + SizeName(s[0], s[1]));
}

// Nearest picks whole pixels: an enlargement by a whole factor repeats each
// pixel in a block, and the bottom-up rows follow the top-down picture.
TEST_F(Reshape, NearestEnlargementRepeatsPixelsFromTheTopLeft) {
    const TPicture in = RandomPicture(3, 2, 8);
    TGlarion g(nullptr);
    Load(g, in);
    g.Resize(6, 6, rfNearest);
    const TPicture out = PictureOf(g);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(ScreenAt(out, x, y), ScreenAt(in, x / 2, y / 3)) << x << "," << y;
    // 3 rows to 2: on screen rows 0 and 1 (floor(0 * 3/2), floor(1 * 3/2)).
    const TPicture tall = RandomPicture(1, 3, 9);
    Load(g, tall);
    g.Resize(1, 2, rfNearest);
    EXPECT_EQ(ScreenAt(PictureOf(g), 0, 0), ScreenAt(tall, 0, 0));
    EXPECT_EQ(ScreenAt(PictureOf(g), 0, 1), ScreenAt(tall, 0, 1));
}

// A plane beside the picture is resampled as the picture's channels are:
// a grey picture made of the plane comes out as the resampled plane.
TEST_F(Reshape, PlanesFollowThePicture) {
    const int32_t w = 23, h = 14;
    const TPicture in = RandomPicture(w, h, 10);
    std::vector<uint8_t> plane(static_cast<size_t>(w * h));
    TPicture grey(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = ScreenAt(in, x, y).Green;
            plane[static_cast<size_t>(y * w + x)] = v;
            grey.At(h - 1 - y, x) = Grey(v);
        }
    for (const int filter : {rfNearest, rfLinear, rfArea, rfLanczos3})
        for (const auto& s : {std::pair{9, 31}, std::pair{40, 5}, std::pair{1, 1}}) {
            const auto f = static_cast<TResizeFilter>(filter);
            const std::vector<uint8_t> out = ResizePlane(plane.data(), w, h, s.first, s.second, f);
            TGlarion g(nullptr);
            Load(g, grey);
            g.Resize(s.first, s.second, f);
            const TPicture p = PictureOf(g);
            for (int32_t y = 0; y < s.second; ++y)
                for (int32_t x = 0; x < s.first; ++x)
                    ASSERT_EQ(out[static_cast<size_t>(y * s.first + x)], ScreenAt(p, x, y).Red)
                        << "filter " << filter << " at " << x << "," << y;
        }
}

TEST_F(Reshape, GreyIsTheSameOnEveryThreadCountAndKeepsGreys) {
    const TPicture in = RandomPicture(67, 31, 11);
    const TPicture out = OnThreads(in, [](TGlarion& g) { g.Grey(); }, "grey");
    for (const TRGBPixel p : out.Px) ASSERT_TRUE(p.Red == p.Green && p.Green == p.Blue);
    // A grey picture is its own luma: the weights add up to one.
    TPicture greys(256, 1);
    for (int32_t c = 0; c < 256; ++c) greys.At(0, c) = Grey(static_cast<uint8_t>(c));
    EXPECT_EQ(OnThreads(greys, [](TGlarion& g) { g.Grey(); }, "greys"), greys);
}

TEST_F(Reshape, RefusedArgumentsChangeNothing) {
    const TPicture in = RandomPicture(6, 4, 12);
    const struct {
        std::string Name;
        std::function<void(TGlarion&)> Op;
        std::string Message;
    } cases[] = {
        {"crop left of the picture", [](TGlarion& g) { g.Crop(-1, 0, 2, 2); }, "Crop rectangle outside the picture."},
        {"crop above the picture", [](TGlarion& g) { g.Crop(0, -1, 2, 2); }, "Crop rectangle outside the picture."},
        {"crop past the right edge", [](TGlarion& g) { g.Crop(5, 0, 2, 1); }, "Crop rectangle outside the picture."},
        {"crop past the bottom", [](TGlarion& g) { g.Crop(0, 1, 1, 4); }, "Crop rectangle outside the picture."},
        {"crop of width 0", [](TGlarion& g) { g.Crop(0, 0, 0, 1); }, "Crop rectangle outside the picture."},
        {"crop of height -3", [](TGlarion& g) { g.Crop(0, 0, 1, -3); }, "Crop rectangle outside the picture."},
        {"crop whose end overflows", [](TGlarion& g) { g.Crop(INT32_MAX, 0, INT32_MAX, 1); },
         "Crop rectangle outside the picture."},
        {"resize to width 0", [](TGlarion& g) { g.Resize(0, 5, rfLinear); }, "Resize size out of range."},
        {"resize to height -1", [](TGlarion& g) { g.Resize(5, -1, rfArea); }, "Resize size out of range."},
        {"resize with filter 4", [](TGlarion& g) { g.Resize(5, 5, static_cast<TResizeFilter>(4)); },
         "Resize filter out of range."},
    };
    for (const bool direct : {false, true})
        for (const auto& c : cases) {
            TGlarion g(nullptr);
            Load(g, in);
            if (direct) g.SetDirectAccess(true);
            try {
                c.Op(g);
                ADD_FAILURE() << c.Name << ": no exception";
            } catch (const EGlarionRange& e) {
                EXPECT_EQ(std::string(e.what()), c.Message) << c.Name;
            }
            EXPECT_EQ(g.DirectAccess(), direct) << c.Name;
            EXPECT_EQ(PictureOf(g), in) << c.Name;
            EXPECT_EQ(BitmapPicture(*g.Bitmap()), in) << c.Name;
        }
    // A result too large for a 24-bit buffer is refused before anything changes.
    TGlarion g(nullptr);
    Load(g, in);
    EXPECT_THROW(g.Resize(INT32_MAX, 2, rfNearest), platform::EOutOfMemory);
    EXPECT_EQ(PictureOf(g), in);
    EXPECT_THROW(ResizePlane(nullptr, 0, 3, 2, 2, rfLinear), EGlarionRange);
    // Without a picture.
    TGlarion empty(nullptr);
    for (const auto& op : std::vector<std::function<void(TGlarion&)>>{
             [](TGlarion& e) { e.Crop(0, 0, 1, 1); }, [](TGlarion& e) { e.Rotate(1); },
             [](TGlarion& e) { e.Resize(2, 2, rfLinear); }, [](TGlarion& e) { e.Grey(); }})
        EXPECT_THROW(op(empty), EGlarionNoBitmap);
}

// In direct access the result stays in the buffer, the bitmap already has
// the new size, and leaving writes the pixels; pending edits are carried.
TEST_F(Reshape, DirectAccessIsKeptAndPendingEditsCarried) {
    const TPicture in = RandomPicture(5, 3, 13);
    TGlarion g(nullptr);
    Load(g, in);
    g.SetDirectAccess(true);
    g.SetPixels(2, 0, kWhite);  // top-left on screen
    TPicture edited = in;
    edited.At(2, 0) = kWhite;
    g.Rotate(1);
    g.Crop(1, 0, 2, 4);
    EXPECT_TRUE(g.DirectAccess());
    EXPECT_EQ(g.Bitmap()->Width(), 2);
    EXPECT_EQ(g.Bitmap()->Height(), 4);
    g.SetDirectAccess(false);
    const TPicture want = RefCrop(RefRotate(edited, 1), 1, 0, 2, 4);
    EXPECT_EQ(PictureOf(g), want);
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), want);
    EXPECT_EQ(ScreenAt(want, 1, 0), kWhite);  // the old top-left is now at the top right
}
