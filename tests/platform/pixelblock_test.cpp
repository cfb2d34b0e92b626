// The shared pixel block, and the bitmap's 24-bit rows and alpha plane
// built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include <glarion/platform/dib.h>
#include <glarion/platform/graphics.h>
#include <glarion/platform/pixelmemory.h>
#include <glarion/platform/sysutils.h>
#include "stretch.h"

using namespace platform;

namespace {

TEST(PixelBlock, CopiesShareAndUnshareCopiesEveryByte) {
    // Past a few row bands, with a tail shorter than a band's chunk.
    const size_t size = (size_t{4} << 20) + 7;
    TPixelBlock a = TPixelBlock::Allocate(size, false);
    std::mt19937 rng(3);
    for (size_t i = 0; i < size; ++i) a.Data()[i] = static_cast<uint8_t>(rng());
    const std::vector<uint8_t> bytes(a.Data(), a.Data() + size);
    EXPECT_TRUE(a.Unique());

    TPixelBlock b = a;
    EXPECT_EQ(b.Data(), a.Data());
    EXPECT_EQ(a.Owners(), 2);
    EXPECT_FALSE(a.Unique());

    b.Unshare();
    ASSERT_NE(b.Data(), a.Data());
    EXPECT_TRUE(a.Unique());
    EXPECT_TRUE(b.Unique());
    ASSERT_EQ(b.Size(), size);
    EXPECT_EQ(std::memcmp(b.Data(), bytes.data(), size), 0);
    b.Data()[size - 1] ^= 0xFF;
    EXPECT_EQ(a.Data()[size - 1], bytes[size - 1]);

    // A block of one owner is already its own.
    const uint8_t* own = b.Data();
    b.Unshare();
    EXPECT_EQ(b.Data(), own);

    TPixelBlock moved = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(a.Owners(), 0);
    EXPECT_TRUE(moved.Unique());
    a.Unshare();  // an empty block has nothing to copy
    EXPECT_FALSE(a);
}

// A surface of words with the given alpha at every pixel but the first,
// which stays opaque.
TSurface Words(int32_t W, int32_t H, uint32_t Seed, bool Translucent) {
    std::mt19937 rng(Seed);
    TSurface s;
    s.Width = W;
    s.Height = H;
    s.Pixels.resize(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (auto& p : s.Pixels) p = Translucent ? static_cast<uint32_t>(rng()) : (rng() | 0xFF000000u);
    s.Pixels[0] |= 0xFF000000u;
    return s;
}

TEST(BitmapRows, WordsGoInAndComeOutAsTheyWere) {
    for (const int32_t w : {1, 2, 3, 5, 8, 13})
        for (const bool translucent : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + (translucent ? " with alpha" : " opaque"));
            const TSurface s = Words(w, 4, uint32_t(w), translucent);
            TBitmap b;
            b.SetImage(s, pf32bit);
            EXPECT_EQ(b.Alpha() != nullptr, translucent);
            EXPECT_EQ(b.ToSurface().Pixels, s.Pixels);
            EXPECT_EQ(b.Stride(), (3 * w + 3) / 4 * 4);
            for (int32_t y = 0; y < 4; ++y) {
                const uint8_t* row = b.Row(y);
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t p = s.At(x, y);
                    ASSERT_EQ(b.Argb(x, y), p);
                    ASSERT_EQ(row[3 * x], uint8_t(p));
                    ASSERT_EQ(row[3 * x + 2], uint8_t(p >> 16));
                }
                // The padding is zero, as a DIB's.
                for (ptrdiff_t i = 3 * w; i < b.Stride(); ++i) ASSERT_EQ(row[i], 0);
            }
            // Row 0 from the top is the last row of the block.
            EXPECT_EQ(b.Row(0), b.Pixels().Data() + 3 * b.Stride());
        }
}

// What makes a pixel opaque today keeps doing so, on a bitmap whose other
// pixels keep their alpha.
TEST(BitmapRows, OpaqueWritesKeepTheOtherPixelsAlpha) {
    const TSurface s = Words(6, 5, 9, true);
    const auto word = [&](int32_t X, int32_t Y) { return s.At(X, Y); };
    {
        TBitmap b;
        b.SetImage(s, pf32bit);
        b.Canvas().SetPixels(2, 1, RGB(10, 20, 30));
        EXPECT_EQ(b.Argb(2, 1), 0xFF0A141Eu);
        EXPECT_EQ(b.Argb(3, 1), word(3, 1));
    }
    {
        // Resizing: kept pixels keep their words, new ones are white.
        TBitmap b;
        b.SetImage(s, pf32bit);
        b.SetSize(8, 3);
        EXPECT_EQ(b.Argb(5, 2), word(5, 2));
        EXPECT_EQ(b.Argb(6, 0), 0xFFFFFFFFu);
    }
    {
        // SetDIBits over some rows: those become opaque, the rest keep theirs.
        TBitmap b;
        b.SetImage(s, pf32bit);
        BITMAPINFO info{};
        FillDib24Header(info.bmiHeader, 6, 5);
        std::vector<uint8_t> bits(static_cast<size_t>(DibStride(info.bmiHeader)) * 5, 0x40);
        ASSERT_EQ(SetDIBits(&b, 1, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
        EXPECT_EQ(b.Argb(0, 3), 0xFF404040u);  // bottom-up row 1 is row 3 from the top
        EXPECT_EQ(b.Argb(5, 2), 0xFF404040u);
        EXPECT_EQ(b.Argb(1, 1), word(1, 1));
        EXPECT_NE(b.Alpha(), nullptr);
        // Every row: nothing is left to be translucent.
        ASSERT_EQ(SetDIBits(&b, 0, 5, bits.data(), &info, DIB_RGB_COLORS), 5);
        EXPECT_EQ(b.Alpha(), nullptr);
        EXPECT_EQ(b.Argb(1, 1), 0xFF404040u);
    }
}

TEST(BitmapRows, BlocksAreSharedNotCopied) {
    const TSurface s = Words(5, 3, 4, true);
    TBitmap a;
    a.SetImage(s, pf24bit);
    TBitmap b;
    b.SetImage(a.Pixels(), 5, 3, pf8bit, {clRed}, a.AlphaBlock());
    EXPECT_EQ(b.Pixels().Data(), a.Pixels().Data());
    EXPECT_EQ(b.ToSurface().Pixels, s.Pixels);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    // Writing through either side's writing row leaves the other as it was.
    b.RowForWrite(0)[0] = 0x99;
    EXPECT_EQ(a.ToSurface().Pixels, s.Pixels);
    EXPECT_EQ(b.Argb(0, 0), (s.At(0, 0) & 0xFFFFFF00u) | 0x99u);

    // Adopting a block: every pixel opaque, no notification.
    int notified = 0;
    b.OnChange = [&](TObject*) { ++notified; };
    b.AdoptPixels(a.Pixels(), 5, 3);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(b.Alpha(), nullptr);
    EXPECT_EQ(b.Argb(4, 2), s.At(4, 2) | 0xFF000000u);

    // A block too small for the size is refused, with nothing changed.
    EXPECT_THROW(b.AdoptPixels(TPixelBlock::Allocate(10, true), 5, 3), Exception);
    EXPECT_THROW(b.SetImage(TPixelBlock::Allocate(10, true), 5, 3, pf24bit), Exception);
    EXPECT_THROW(b.SetAlpha(TPixelBlock::Allocate(14, true)), Exception);
    EXPECT_EQ(b.Pixels().Data(), a.Pixels().Data());
    EXPECT_EQ(notified, 0);
}

// CopyRect between surfaces and bitmaps in every combination, also onto
// itself, against the words of the surface-to-surface copy.
TEST(BitmapRows, CopyRectBetweenSurfacesAndBitmaps) {
    const struct {
        int SrcW, SrcH, DstW, DstH;
        TRect Dest, Source;
    } cases[] = {
        {64, 48, 16, 12, Rect(0, 0, 15, 11), Rect(0, 0, 63, 47)},
        {33, 17, 16, 8, Rect(0, 0, 16, 8), Rect(0, 0, 33, 17)},
        {7, 5, 40, 23, Rect(0, 0, 40, 23), Rect(0, 0, 7, 5)},
        {20, 20, 20, 20, Rect(-3, 2, 25, 14), Rect(-4, -1, 30, 9)},
        {21, 9, 17, 9, Rect(2, 0, 19, 9), Rect(0, 0, 17, 9)},  // 1:1, shifted
    };
    uint32_t seed = 50;
    for (const auto& c : cases)
        for (const bool fromBitmap : {false, true})
            for (const bool toBitmap : {false, true}) {
                SCOPED_TRACE(std::to_string(c.SrcW) + "x" + std::to_string(c.SrcH) + (fromBitmap ? " bitmap" : " surface") +
                             " onto" + (toBitmap ? " bitmap" : " surface"));
                TSurface src = Words(c.SrcW, c.SrcH, seed++, true), dst = Words(c.DstW, c.DstH, seed++, true);
                TSurface want = dst;
                TCanvas(&want).CopyRect(c.Dest, TCanvas(&src), c.Source);
                TBitmap srcBitmap, dstBitmap;
                srcBitmap.SetImage(src, pf32bit);
                dstBitmap.SetImage(dst, pf32bit);
                TCanvas srcSurfaceCanvas(&src), dstSurfaceCanvas(&dst);
                TCanvas& to = toBitmap ? dstBitmap.Canvas() : dstSurfaceCanvas;
                to.CopyRect(c.Dest, fromBitmap ? srcBitmap.Canvas() : srcSurfaceCanvas, c.Source);
                EXPECT_TRUE((toBitmap ? dstBitmap.ToSurface() : dst).Pixels == want.Pixels);
            }
    // A bitmap copied onto itself reads the picture as it was before the copy.
    TSurface s = Words(12, 10, 99, true);
    TSurface want = s;
    TCanvas(&want).CopyRect(Rect(2, 1, 12, 10), TCanvas(&want), Rect(0, 0, 20, 18));
    TBitmap b;
    b.SetImage(s, pf32bit);
    TBitmap holder;
    holder.Assign(&b);
    b.Canvas().CopyRect(Rect(2, 1, 12, 10), b.Canvas(), Rect(0, 0, 20, 18));
    EXPECT_TRUE(b.ToSurface().Pixels == want.Pixels);
    EXPECT_TRUE(holder.ToSurface().Pixels == s.Pixels);
}

// The reductions between bitmaps by 2 and a little more (spans of 2 and 3
// pixels, taken straight from the source rows) against the copy between
// surfaces, which ANDs an accumulated row span by span: every width from 1
// to 300, heights 1 to 50, with and without alpha. The block is compared
// byte for byte, so the padding and the pixels outside the rectangle count,
// and the words with their alpha.
TEST(BitmapRows, ReductionsByAboutTwoMatchTheCopyBetweenSurfaces) {
    const struct {
        const char* Name;
        // Target size from the source's, and the rectangles.
        int32_t (*Size)(int32_t);
        TRect (*Dest)(int32_t TW, int32_t TH);
        TRect (*Source)(int32_t W, int32_t H);
    } shapes[] = {
        // ZoomOut's: both last columns and rows left out.
        {"halved", [](int32_t S) { return std::max(1, S / 2); }, [](int32_t TW, int32_t TH) { return Rect(0, 0, TW - 1, TH - 1); },
         [](int32_t W, int32_t H) { return Rect(0, 0, W - 1, H - 1); }},
        // Spans of 2 and 3 reaching the source's last column.
        {"by 2.5", [](int32_t S) { return std::max(1, S * 2 / 5); }, [](int32_t TW, int32_t TH) { return Rect(0, 0, TW, TH); },
         [](int32_t W, int32_t H) { return Rect(0, 0, W, H); }},
        // Both rectangles shifted and clipped by their bitmaps.
        {"shifted", [](int32_t S) { return std::max(1, S / 2); }, [](int32_t TW, int32_t TH) { return Rect(1, -1, TW + 2, TH); },
         [](int32_t W, int32_t H) { return Rect(-2, 1, W + 3, H + 2); }},
    };
    // Large pictures' result rows go out past the cache; on the second
    // round every size here does.
    struct TRestore {
        ~TRestore() { SetStretchStreamBytes(0); }
    } restore;
    uint32_t seed = 700;
    for (const bool streamed : {false, true}) {
        SetStretchStreamBytes(streamed ? 1 : 0);
        for (const auto& shape : shapes)
            for (int32_t w = 1; w <= 300; ++w)
                for (const bool translucent : {false, true}) {
                    // Heights 1 to 50 in turn, and with them row spans of 1
                    // to 3 rows (and more, where a short target meets a tall
                    // source).
                    const int32_t h = 1 + (w * 7 + (translucent ? 3 : 0)) % 50;
                    const int32_t tw = shape.Size(w);
                    const int32_t th = std::max(1, shape.Size(h) / (w % 5 == 0 ? 2 : 1) + (w % 7 == 0 ? 1 : 0));
                    SCOPED_TRACE(std::string(streamed ? "streamed " : "") + shape.Name + " " + std::to_string(w) + "x" +
                                 std::to_string(h) + " onto " + std::to_string(tw) + "x" + std::to_string(th) +
                                 (translucent ? " with alpha" : ""));
                    TSurface src = Words(w, h, seed++, translucent);
                    const TSurface dst = Words(tw, th, seed++, translucent);
                    const TRect d = shape.Dest(tw, th), sr = shape.Source(w, h);
                    TSurface want = dst;
                    TCanvas(&want).CopyRect(d, TCanvas(&src), sr);
                    TBitmap from, to, expected;
                    from.SetImage(src, pf32bit);
                    to.SetImage(dst, pf32bit);
                    expected.SetImage(want, pf32bit);
                    to.Canvas().CopyRect(d, from.Canvas(), sr);
                    ASSERT_EQ(to.Pixels().Size(), expected.Pixels().Size());
                    ASSERT_EQ(std::memcmp(to.Pixels().Data(), expected.Pixels().Data(), to.Pixels().Size()), 0);
                    // The words carry the alpha plane: 0xFF where a pixel was
                    // written.
                    ASSERT_TRUE(to.ToSurface().Pixels == want.Pixels);
                }
    }
}

}  // namespace
