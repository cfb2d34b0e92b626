/*
 * Checks the median filter and the mosaic of the control against reference implementations and
 * against results worked out by hand. Each test loads a TPicture into a TGlarion, runs the
 * operation and reads the outcome through PictureOf for the work buffer and BitmapPicture for the
 * bitmap. Outside direct access both must show the result; inside it Median changes the buffer
 * alone, while Mosaic updates the two together. Rows count from the bottom of the screen, so row 0
 * is the lowest one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "fixtures.h"
#include "geometry_reference.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

TEST(Median, MatchesReferenceAndPicksAWindowPixel) {
    for (const auto& s : TestSizes())
        for (int levels : {0, 2, 3}) {
            const TPicture in = RandomPicture(s.W, s.H, uint32_t(s.W * 31 + s.H * 7 + levels), levels);
            TGlarion g(nullptr);
            Load(g, in);
            g.Median();
            const TPicture out = PictureOf(g);
            ASSERT_EQ(out, RefMedian(in)) << SizeName(s.W, s.H) << " levels " << levels;
            EXPECT_EQ(BitmapPicture(*g.Bitmap()), out);
            for (int32_t r = 0; r < s.H; ++r)
                for (int32_t c = 0; c < s.W; ++c) {
                    // A frame pixel has no complete 3 x 3 window and must come out black. In
                    // pictures narrower or lower than 3 every pixel is frame.
                    const bool frame = r == 0 || c == 0 || r == s.H - 1 || c == s.W - 1;
                    if (frame) {
                        EXPECT_EQ(out.At(r, c), kBlack);
                        continue;
                    }
                    // The result has to equal one of the nine source pixels in all channels at
                    // once; a median taken per channel could mix a colour that none of them has.
                    bool found = false;
                    for (int32_t rr = r - 1; rr <= r + 1; ++rr)
                        for (int32_t cc = c - 1; cc <= c + 1; ++cc) found = found || in.At(rr, cc) == out.At(r, c);
                    EXPECT_TRUE(found) << SizeName(s.W, s.H) << " at " << r << "," << c;
                }
            // The block was cleared: the padding is zero too.
            const ptrdiff_t stride = StrideOf(g.BitmapInfo());
            // A row uses 3 bytes per pixel and the rest up to the stride is padding: a width of 5
            // uses 15 bytes, which leaves one byte when rows are rounded up to four.
            for (int32_t r = 0; r < s.H; ++r)
                for (ptrdiff_t i = 3 * ptrdiff_t{s.W}; i < stride; ++i) ASSERT_EQ(g.Buffer()[r * stride + i], 0);
        }
}

TEST(Median, GreyPicturesGetTheExactMedian) {
    TPicture in = RandomPicture(12, 9, 3);
    // With equal channels the pixels have one natural order, so the expected median is a plain
    // number and needs no rule for ranking colours.
    for (auto& p : in.Px) p = Grey(p.Green);
    TGlarion g(nullptr);
    Load(g, in);
    g.Median();
    for (int32_t r = 1; r + 1 < in.H; ++r)
        for (int32_t c = 1; c + 1 < in.W; ++c) {
            std::vector<uint8_t> v;
            for (int32_t rr = r - 1; rr <= r + 1; ++rr)
                for (int32_t cc = c - 1; cc <= c + 1; ++cc) v.push_back(in.At(rr, cc).Green);
            // Puts the fifth smallest of the nine values at index 4, with four values on either
            // side of it in rank.
            std::nth_element(v.begin(), v.begin() + 4, v.end());
            EXPECT_EQ(g.Pixels(r, c), Grey(v[4])) << r << "," << c;
        }
}

TEST(Median, SpecksDisappearAndSmallPicturesKeepOnlyTheirCentre) {
    // A lone speck is at most one of the nine pixels in a window, so the middle rank is still
    // background. The frame turns black for either background, which leaves rows 1 to 4 and
    // columns 1 to 5 of the 7 x 6 picture.
    for (const auto& [background, speck] : {std::pair{kBlack, kWhite}, std::pair{kWhite, kBlack}}) {
        TPicture in(7, 6, background);
        in.At(3, 3) = speck;
        TGlarion g(nullptr);
        Load(g, in);
        g.Median();
        TPicture want(7, 6, kBlack);
        for (int32_t r = 1; r < 5; ++r)
            for (int32_t c = 1; c < 6; ++c) want.At(r, c) = background;
        EXPECT_EQ(PictureOf(g), want);
    }
    // 3 x 3 keeps only its centre: the median of all nine.
    TPicture in(3, 3);
    // Since 4 and 9 share no factor, this shuffles 0 to 80 in steps of ten: 0, 40, 80, 30, 70, 20,
    // 60, 10, 50. The centre itself holds 70, so the expected 40 cannot come from a pixel that was
    // merely left alone.
    for (int i = 0; i < 9; ++i) in.Px[size_t(i)] = Grey(uint8_t(10 * ((i * 4) % 9)));
    TGlarion g(nullptr);
    Load(g, in);
    g.Median();
    TPicture want(3, 3, kBlack);
    want.At(1, 1) = Grey(40);
    EXPECT_EQ(PictureOf(g), want);
    // Narrower or lower than 3 pixels: all black.
    for (const auto& [w, h] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
        Load(g, TPicture(w, h, kWhite));
        g.Median();
        EXPECT_EQ(PictureOf(g), TPicture(w, h, kBlack)) << SizeName(w, h);
    }
}

TEST(Median, DirectAccessAndFailures) {
    TGlarion empty(nullptr);
    EXPECT_THROW(empty.Median(), EGlarionNoBitmap);

    const TPicture in = RandomPicture(6, 5, 8);
    TGlarion g(nullptr);
    Load(g, in);
    g.SetDirectAccess(true);
    g.Median();
    EXPECT_TRUE(g.DirectAccess());
    // Inside the caller's direct access the bitmap still holds the source; the median is in the
    // buffer only.
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), in);
    EXPECT_EQ(PictureOf(g), RefMedian(in));
    g.SetDirectAccess(false);

    Load(g, in);
    // Refuses every allocation, so Median cannot get its result block. It must throw, leave direct
    // access again and keep the picture.
    SetAllocationFailureHook([](size_t) { return true; });
    EXPECT_THROW(g.Median(), platform::EOutOfMemory);
    // The hook is not tied to g, so it has to be cleared before later code allocates.
    SetAllocationFailureHook(nullptr);
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_EQ(PictureOf(g), in);
}

TEST(Mosaic, MatchesReferenceWithTheLastRowAndColumnKept) {
    const struct {
        int32_t w, h, shift;
    } cases[] = {
        {240, 180, 1}, {240, 180, 2}, {37, 23, 1}, {37, 23, 3}, {9, 4, 1}, {4, 4, 1}, {17, 9, 0},
    };
    for (const auto& c : cases) {
        const TPicture in = RandomPicture(c.w, c.h, uint32_t(c.w + c.shift), 4);
        TGlarion g(nullptr);
        Load(g, in);
        g.Mosaic(c.shift);
        const TPicture out = PictureOf(g);
        const std::string where = SizeName(c.w, c.h) + " shift " + std::to_string(c.shift);
        ASSERT_EQ(out.W, c.w) << where;
        ASSERT_EQ(out.H, c.h) << where;
        EXPECT_EQ(out, RefMosaic(in, c.shift)) << where;
        EXPECT_EQ(BitmapPicture(*g.Bitmap()), out) << where;
        // The last column and the bottom row on screen (buffer row 0).
        for (int32_t r = 0; r < c.h; ++r) EXPECT_EQ(out.At(r, c.w - 1), in.At(r, c.w - 1)) << where;
        for (int32_t col = 0; col < c.w; ++col) EXPECT_EQ(out.At(0, col), in.At(0, col)) << where;
    }
}

// Every width from 1 to 300 with heights 1 to 50, block shifts 1 to 3
// (blocks of 2 to 11 pixels a side, odd ones among them), in place and into
// a new block, with an alpha plane: the reference's pixels, zero padding,
// and alpha 0xFF on the blocks alone.
TEST(Mosaic, MatchesReferenceOverManySizesInPlaceAndIntoANewBlock) {
    for (int32_t w = 1; w <= 300; ++w)
        for (const int shift : {1, 2, 3}) {
            // Spreads the heights over 1 to 50 and varies them with the shift: width 1 gives 19
            // for shift 1 and 41 for shift 3.
            const int32_t h = 1 + (w * 7 + shift * 11) % 50;
            const uint32_t seed = uint32_t(w * 3 + shift);
            const TPicture in = RandomPicture(w, h, seed);
            platform::TSurface s = BitmapOf(in)->ToSurface();
            // The remainder runs from 0 to 254, so no source pixel has alpha 0xFF and finding it
            // afterwards proves that the mosaic wrote there.
            for (size_t i = 0; i < s.Pixels.size(); ++i) s.Pixels[i] = (s.Pixels[i] & 0xFFFFFFu) | uint32_t(i * 37 % 255) << 24;
            // Blocks are drawn only if both reduced sides are at least 2: with shift 3 that takes
            // 16 x 16 pixels, with shift 1 only 4 x 4.
            const bool blocks = (w >> shift) >= 2 && (h >> shift) >= 2;
            for (const bool shared : {false, true}) {
                SCOPED_TRACE(SizeName(w, h) + " shift " + std::to_string(shift) + (shared ? " shared" : " unique"));
                TGlarion g(nullptr);
                g.Bitmap()->SetImage(s, platform::pf32bit);
                // Writing a pixel's own value back keeps the picture but separates the buffer from
                // the bitmap's block, which then has a single owner. This selects the in-place
                // path.
                if (!shared) g.SetPixels(0, 0, in.At(0, 0));
                ASSERT_EQ(g.Bitmap()->Pixels().Unique(), !shared);
                g.Mosaic(shift);
                ASSERT_EQ(BitmapPicture(*g.Bitmap()), RefMosaic(in, shift));
                ASSERT_EQ(PictureOf(g), RefMosaic(in, shift));
                ASSERT_TRUE(PaddingIsZero(g));
                const platform::TSurface out = g.Bitmap()->ToSurface();
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        // Surface rows count from the top, so y = h - 1 is the kept bottom row; it
                        // and the last column retain their source alpha.
                        const uint32_t alpha = blocks && x < w - 1 && y < h - 1 ? 0xFFu : s.At(x, y) >> 24;
                        ASSERT_EQ(out.At(x, y) >> 24, alpha) << x << "," << y;
                    }
            }
        }
}

// One source column (or row) cleared at a time on a white picture: the
// result columns it darkens are its own block, which holds the column
// itself, and every block is one run of at most three columns.
TEST(Mosaic, EveryBlockShowsThePixelsUnderIt) {
    constexpr int32_t kW = 240, kH = 180;
    for (const bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "rows");
        const int32_t lines = columns ? kW - 1 : kH - 1;  // the last is kept as it is
        for (int32_t k = 0; k < lines; ++k) {
            // Screen coordinates: line k counts from the left or the top.
            const auto at = [](TPicture& P, bool Column, int32_t Line, int32_t I) -> TRGBPixel& {
                return Column ? P.At(kH - 1 - I, Line) : P.At(kH - 1 - Line, I);
            };
            TPicture in(kW, kH, kWhite);
            for (int32_t i = 0; i < (columns ? kH : kW); ++i) at(in, columns, k, i) = kBlack;
            TGlarion g(nullptr);
            Load(g, in);
            g.Mosaic(1);
            TPicture out = PictureOf(g);
            // Read across the first pixel of the other axis.
            const auto dark = [&](int32_t j) { return at(out, columns, j, 0) == kBlack; };
            // The match is with pure black for every k, so one cleared line must blacken its block
            // wherever it lies inside; averaging or sampling a single line would fail.
            ASSERT_TRUE(dark(k)) << "line " << k << " takes its value from a block without itself";
            int32_t first = k, last = k;
            while (first > 0 && dark(first - 1)) --first;
            while (last + 1 < lines && dark(last + 1)) ++last;
            EXPECT_LE(last - first + 1, 3) << "line " << k;
            // Nothing outside the run may be dark, so a line influences no second block.
            for (int32_t j = 0; j < lines; ++j) EXPECT_EQ(dark(j), j >= first && j <= last) << "line " << k << ", " << j;
        }
    }
}

// Negative shifts and shifts of 32 or more must be ignored, as must those that leave a reduced
// side below 2: 240 x 180 with shift 7 gives 1 x 1, and 3 x 9 with shift 1 gives 1 x 4.
TEST(Mosaic, ArgumentsWithNothingToCopyKeepThePicture) {
    const struct {
        int32_t w, h, shift;
    } cases[] = {
        {240, 180, -1}, {240, 180, INT_MIN}, {240, 180, 32}, {240, 180, INT_MAX},
        {240, 180, 7},  // reduced to 1 x 1
        {3, 9, 1},      // reduced picture 1 wide
        {9, 3, 1},      // 1 high
        {1, 1, 0},
    };
    for (const auto& c : cases) {
        const TPicture in = RandomPicture(c.w, c.h, 17);
        TGlarion g(nullptr);
        Load(g, in);
        g.Mosaic(c.shift);
        EXPECT_EQ(PictureOf(g), in) << SizeName(c.w, c.h) << " shift " << c.shift;
        EXPECT_FALSE(g.DirectAccess());
    }
    TGlarion empty(nullptr);
    // Unlike Median, which throws EGlarionNoBitmap here, Mosaic accepts an empty control and does
    // nothing.
    EXPECT_NO_THROW(empty.Mosaic(1));
    EXPECT_TRUE(empty.Bitmap()->Empty());
}

TEST(Mosaic, InDirectAccessKeepsTheUnsavedEdits) {
    TPicture in(16, 12, Grey(200));
    TGlarion g(nullptr);
    Load(g, in);
    g.SetDirectAccess(true);
    // Unsaved edit: a black 4 x 4 square at the bottom left.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c) g.SetPixels(r, c, kBlack);
    TPicture edited = in;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c) edited.At(r, c) = kBlack;
    g.Mosaic(1);
    EXPECT_TRUE(g.DirectAccess());
    EXPECT_EQ(PictureOf(g), RefMosaic(edited, 1));
    // The bitmap has the result before direct access ends, and it includes the square that until
    // then was only in the buffer.
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), RefMosaic(edited, 1));
    // Were the edit lost, this pixel would be the original Grey(200).
    EXPECT_EQ(g.Pixels(1, 1), kBlack);
    // The buffer was re-read: a further edit reaches the bitmap on leaving.
    g.SetPixels(11, 15, kWhite);
    g.SetDirectAccess(false);
    EXPECT_EQ(BitmapPicture(*g.Bitmap()).At(11, 15), kWhite);
}
