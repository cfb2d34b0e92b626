#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "block_count.h"
#include "fixtures.h"
#include "geometry_reference.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

// Pixel i of the picture gets grey level i + 1, so every pixel is distinct.
TPicture Numbered(int32_t W, int32_t H) {
    TPicture p(W, H);
    for (size_t i = 0; i < p.Px.size(); ++i) p.Px[i] = Grey(uint8_t(i + 1));
    return p;
}

}  // namespace

TEST(Flip, ThreeRowsAndThreeByThree) {
    // Vertical on three rows: rows 0 and 2 exchange, row 1 stays.
    const TPicture rows = Numbered(4, 3);
    TGlarion g(nullptr);
    Load(g, rows);
    g.Flip(fmVertical);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(g.Pixels(0, c), rows.At(2, c));
        EXPECT_EQ(g.Pixels(1, c), rows.At(1, c));
        EXPECT_EQ(g.Pixels(2, c), rows.At(0, c));
    }
    // Both on 3 x 3: only the centre stays; the middle row is reversed too.
    const TPicture square = Numbered(3, 3);
    Load(g, square);
    g.Flip(fmBoth);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(g.Pixels(r, c), square.At(2 - r, 2 - c)) << r << "," << c;
    EXPECT_EQ(g.Pixels(1, 1), square.At(1, 1));
    EXPECT_EQ(g.Pixels(1, 0), square.At(1, 2));
}

TEST(Flip, MatchesReferenceAndTwiceRestores) {
    for (const auto& s : TestSizes())
        for (int mode : {0, 1, 2, 7, 255}) {
            const TPicture in = RandomPicture(s.W, s.H, uint32_t(s.W * 13 + s.H));
            const std::string where = SizeName(s.W, s.H) + " mode " + std::to_string(mode);
            TGlarion g(nullptr);
            Load(g, in);
            g.Flip(static_cast<TFlipMode>(mode));
            ASSERT_EQ(PictureOf(g), RefFlip(in, mode)) << where;
            EXPECT_EQ(BitmapPicture(*g.Bitmap()), PictureOf(g)) << where;
            g.Flip(static_cast<TFlipMode>(mode));
            EXPECT_EQ(PictureOf(g), in) << where;
        }
}

TEST(Flip, DirectAccessAndNoPicture) {
    TGlarion empty(nullptr);
    EXPECT_THROW(empty.Flip(fmHorizontal), EGlarionNoBitmap);
    EXPECT_FALSE(empty.DirectAccess());

    const TPicture in = RandomPicture(5, 4, 2);
    TGlarion g(nullptr);
    Load(g, in);
    g.SetDirectAccess(true);
    g.Flip(fmHorizontal);
    EXPECT_TRUE(g.DirectAccess());
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), in);
    g.SetDirectAccess(false);
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), RefFlip(in, 1));
}

TEST(ZoomOut, SizesAndContent) {
    const struct {
        int32_t w, h, order, wantW, wantH;
    } cases[] = {
        {240, 180, 2, 120, 90}, {240, 180, 3, 60, 45}, {241, 181, 2, 120, 90}, {240, 180, 1, 240, 180},
        {7, 5, 2, 3, 2},        {9, 9, 4, 1, 1},
    };
    for (const auto& c : cases) {
        const TPicture in = RandomPicture(c.w, c.h, uint32_t(c.order), 4);
        TGlarion g(nullptr);
        Load(g, in);
        g.ZoomOut(c.order);
        const std::string where = SizeName(c.w, c.h) + " order " + std::to_string(c.order);
        ASSERT_EQ(g.Bitmap()->Width(), c.wantW) << where;
        ASSERT_EQ(g.Bitmap()->Height(), c.wantH) << where;
        const TPicture out = PictureOf(g);
        EXPECT_EQ(out, RefZoomOut(in, c.order)) << where;
        // The last column and the bottom row on screen stay white.
        for (int32_t r = 0; r < c.wantH; ++r) EXPECT_EQ(out.At(r, c.wantW - 1), kWhite) << where;
        for (int32_t col = 0; col < c.wantW; ++col) EXPECT_EQ(out.At(0, col), kWhite) << where;
        EXPECT_FALSE(g.DirectAccess());
    }
    // Order 1 copies 1:1: only the last column and the bottom row change.
    const TPicture in = RandomPicture(6, 4, 1);
    TGlarion g(nullptr);
    Load(g, in);
    g.ZoomOut(1);
    TPicture want = in;
    for (int32_t r = 0; r < 4; ++r) want.At(r, 5) = kWhite;
    for (int32_t c = 0; c < 6; ++c) want.At(0, c) = kWhite;
    EXPECT_EQ(PictureOf(g), want);
}

TEST(ZoomOut, OutOfRangeOrdersAndEmptyResults) {
    // Below 1: nothing happens at all.
    for (int32_t order : {0, -5, INT_MIN}) {
        const TPicture in = RandomPicture(6, 4, 3);
        TGlarion g(nullptr);
        Load(g, in);
        g.SetPixels(0, 0, kWhite);  // buffer only: no bracket writes it
        g.ZoomOut(order);
        EXPECT_EQ(BitmapPicture(*g.Bitmap()), in) << order;
        EXPECT_EQ(g.Pixels(0, 0), kWhite) << order;
    }
    // Reduced to nothing: the bitmap becomes empty; 32 and more act as 32.
    for (int32_t order : {9, 32, 33, INT_MAX}) {
        TGlarion g(nullptr);
        Load(g, RandomPicture(240, 180, 3));
        g.ZoomOut(order);
        EXPECT_TRUE(g.Bitmap()->Empty()) << order;
        EXPECT_EQ(g.BufferSize(), 0) << order;
        EXPECT_THROW(g.Invert(), EGlarionNoBitmap) << order;
    }
    // In direct access, entering it again on the empty result raises.
    TGlarion g(nullptr);
    Load(g, RandomPicture(240, 180, 3));
    g.SetDirectAccess(true);
    EXPECT_THROW(g.ZoomOut(9), EGlarionNoBitmap);
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_TRUE(g.Bitmap()->Empty());
    // Without a picture: nothing raised, still without one.
    TGlarion empty(nullptr);
    EXPECT_NO_THROW(empty.ZoomOut(2));
    EXPECT_TRUE(empty.Bitmap()->Empty());
}

TEST(ZoomOut, InDirectAccessReducesTheUnsavedEdits) {
    TPicture in(8, 6, Grey(100));
    TGlarion g(nullptr);
    Load(g, in);
    g.SetDirectAccess(true);
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t c = 0; c < 8; ++c) g.SetPixels(r, c, Grey(40));
    g.ZoomOut(2);
    EXPECT_TRUE(g.DirectAccess());
    ASSERT_EQ(g.BitmapInfo().bmiHeader.biWidth, 4);
    EXPECT_EQ(g.Pixels(2, 1), Grey(40));
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), PictureOf(g));
}

// ZoomOut writes its reduction straight into the new buffer while the
// control hears its own bitmap; a handler of the caller's own on the bitmap
// (here one that passes every notification on to the control's) takes the
// plain assignment instead. Both give the same buffer bytes, padding
// included, the same header, bitmap words, format, direct-access state,
// repaint count, and one notification, in direct access with an edit or
// outside it with one drawn on the bitmap, on one thread and in bands.
TEST(ZoomOut, DirectReductionMatchesTheAssignment) {
    for (const int32_t threads : {1, 4}) {
        SetThreadCount(threads);
        SetBandThreshold(threads > 1 ? 16 : 0);
        for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{4, 4}, {5, 7}, {37, 23}, {130, 67}})
            for (const int32_t order : {2, 3})
                for (const bool open : {false, true}) {
                    SCOPED_TRACE(SizeName(w, h) + " order " + std::to_string(order) + (open ? " in direct access" : "") +
                                 ", " + std::to_string(threads) + " threads");
                    auto bitmap = BitmapOf(RandomPicture(w, h, uint32_t(w * 7 + h)));
                    TGlarion direct(nullptr), plain(nullptr);
                    int heard = 0;
                    for (TGlarion* g : {&direct, &plain}) {
                        g->SetBitmap(bitmap.get());
                        if (open) {
                            g->SetDirectAccess(true);
                            g->SetPixels(1, 2, kWhite);
                        } else {
                            g->Bitmap()->Canvas().SetPixels(2, 1, platform::clBlue);
                        }
                    }
                    auto own = plain.Bitmap()->OnChange;
                    plain.Bitmap()->OnChange = [&heard, own](platform::TObject* Sender) {
                        ++heard;
                        own(Sender);
                    };
                    const int repaints = direct.InvalidateCount();
                    ASSERT_EQ(plain.InvalidateCount(), repaints);
                    direct.ZoomOut(order);
                    plain.ZoomOut(order);
                    EXPECT_EQ(heard, 1);
                    EXPECT_EQ(direct.InvalidateCount(), plain.InvalidateCount());
                    EXPECT_EQ(direct.DirectAccess(), open);
                    EXPECT_EQ(plain.DirectAccess(), open);
                    EXPECT_EQ(std::memcmp(&direct.BitmapInfo(), &plain.BitmapInfo(), sizeof(BITMAPINFO)), 0);
                    ASSERT_EQ(direct.BufferSize(), plain.BufferSize());
                    EXPECT_EQ(std::vector<uint8_t>(direct.Buffer(), direct.Buffer() + direct.BufferSize()),
                              std::vector<uint8_t>(plain.Buffer(), plain.Buffer() + plain.BufferSize()));
                    EXPECT_EQ(direct.Bitmap()->PixelFormat(), plain.Bitmap()->PixelFormat());
                    EXPECT_EQ(direct.Bitmap()->Width(), plain.Bitmap()->Width());
                    EXPECT_EQ(direct.Bitmap()->Height(), plain.Bitmap()->Height());
                    EXPECT_TRUE(direct.Bitmap()->ToSurface().Pixels == plain.Bitmap()->ToSurface().Pixels);
                }
    }
    SetThreadCount(0);
    SetBandThreshold(0);
}

namespace {

int gAllocations = 0, gFailAt = 0;
bool FailNth(size_t) { return ++gAllocations == gFailAt; }

// Everything ZoomIn may change, to compare before and after.
struct TState {
    int32_t Width, Height, BufferSize, InfoWidth, InfoHeight;
    bool DirectAccess;
    TPicture Bitmap, Buffer;
    int Components;
    friend bool operator==(const TState&, const TState&) = default;
};
TState StateOf(const TGlarion& G) {
    return {G.Bitmap()->Width(), G.Bitmap()->Height(), G.BufferSize(), G.BitmapInfo().bmiHeader.biWidth,
            G.BitmapInfo().bmiHeader.biHeight, G.DirectAccess(), BitmapPicture(*G.Bitmap()), PictureOf(G),
            G.ComponentCount()};
}

}  // namespace

TEST(ZoomIn, OrdersUpToOneDoNothing) {
    for (int32_t order : {1, 0, -5, INT_MIN}) {
        const TPicture in = RandomPicture(6, 4, 3);
        TGlarion g(nullptr);
        Load(g, in);
        g.SetPixels(0, 0, kWhite);  // buffer only: no bracket writes it
        g.ZoomIn(order);
        EXPECT_EQ(BitmapPicture(*g.Bitmap()), in) << order;
        EXPECT_EQ(g.Pixels(0, 0), kWhite) << order;
        EXPECT_EQ(g.BufferSize(), StrideOf(g.BitmapInfo()) * 4) << order;
        TGlarion empty(nullptr);
        EXPECT_NO_THROW(empty.ZoomIn(order));
    }
    TGlarion empty(nullptr);
    EXPECT_THROW(empty.ZoomIn(2), EGlarionNoBitmap);
    EXPECT_TRUE(empty.Bitmap()->Empty());
}

TEST(ZoomIn, OrderTwoIsBilinear) {
    TGlarion g(nullptr);
    Load(g, TPicture(240, 180, Grey(100)));
    g.ZoomIn(2);
    EXPECT_EQ(g.Bitmap()->Width(), 480);
    EXPECT_EQ(g.Bitmap()->Height(), 360);
    EXPECT_EQ(g.BufferSize(), 518400);
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_EQ(g.ComponentCount(), 0);  // the kernel is gone
    const TPicture out = PictureOf(g);
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), out);
    for (int32_t r = 0; r < 360; ++r)
        for (int32_t c = 0; c < 480; ++c) {
            const bool frame = r == 0 || c == 0 || r == 359 || c == 479;
            ASSERT_EQ(out.At(r, c), frame ? Grey(0) : Grey(100)) << r << "," << c;
        }
    // Between 10 and 21: 15.5, rounded away from zero.
    TPicture pair(2, 2, Grey(10));
    pair.At(1, 1) = Grey(21);
    Load(g, pair);
    g.ZoomIn(2);
    EXPECT_EQ(g.Pixels(2, 1), Grey(16));
}

TEST(ZoomIn, OrderThreeComesOutBrighter) {
    TGlarion g(nullptr);
    Load(g, TPicture(6, 6, Grey(100)));
    g.ZoomIn(3);
    ASSERT_EQ(g.BitmapInfo().bmiHeader.biWidth, 18);
    for (int32_t r = 3; r <= 12; ++r)
        for (int32_t c = 3; c <= 12; ++c) {
            const int samples = (r % 3 == 0) + (c % 3 == 0);
            EXPECT_EQ(g.Pixels(r, c), Grey(samples == 2 ? 225 : samples == 1 ? 188 : 156)) << r << "," << c;
        }
}

TEST(ZoomIn, MatchesReference) {
    for (const auto& s : TestSizes())
        for (int32_t order : {2, 3, 4}) {
            if (s.W * s.H > 100 && order > 2) continue;
            const TPicture in = RandomPicture(s.W, s.H, uint32_t(s.W * 7 + s.H + order));
            TGlarion g(nullptr);
            Load(g, in);
            g.ZoomIn(order);
            ASSERT_EQ(PictureOf(g), RefZoomIn(in, order)) << SizeName(s.W, s.H) << " order " << order;
            EXPECT_EQ(BitmapPicture(*g.Bitmap()), PictureOf(g));
        }
}

TEST(ZoomIn, TooLargeIsRefusedBeforeAnythingChanges) {
    const struct {
        int32_t w, h, order;
    } cases[] = {
        {240, 180, 129},    // buffer of 129,600 * 129^2 bytes: over 2^31 - 1
        {240, 180, INT_MAX},
        {1, 1, 46341},      // 4 * 46341^2 bytes
        {2, 1, 1 << 30},    // nor would the width fit 32 bits
    };
    for (const auto& c : cases)
        for (bool open : {false, true}) {
            TGlarion g(nullptr);
            Load(g, RandomPicture(c.w, c.h, 4));
            if (open) {
                g.SetDirectAccess(true);
                g.SetPixels(0, 0, kWhite);
            }
            const TState before = StateOf(g);
            EXPECT_THROW(g.ZoomIn(c.order), platform::EOutOfMemory) << c.order;
            EXPECT_TRUE(StateOf(g) == before) << SizeName(c.w, c.h) << " order " << c.order;
        }
}

// A kernel pass that changes nothing ends the passes: same picture, fewer
// scratch blocks (the four other blocks are the new buffer, the backup and
// one re-read per resize). A black picture settles at once; the others here
// keep changing to the last pass.
TEST(ZoomIn, PassesStopOnceThePictureSettles) {
    const TPicture pictures[] = {RandomPicture(4, 3, 40), TPicture(3, 2, Grey(0)), RandomPicture(9, 1, 41)};
    for (const TPicture& in : pictures)
        for (const int32_t order : {2, 9, 24}) {
            // The passes that change something, by the reference.
            int32_t changing = 0;
            while (changing < order && !(RefZoomIn(in, order, changing) == RefZoomIn(in, order, changing + 1))) ++changing;
            TGlarion g(nullptr);
            Load(g, in);
            int blocks = 0;
            {
                const TBlockCount count;
                g.ZoomIn(order);
                blocks = count.Blocks();
            }
            const std::string what = SizeName(in.W, in.H) + " order " + std::to_string(order);
            EXPECT_EQ(PictureOf(g), RefZoomIn(in, order)) << what;
            EXPECT_EQ(BitmapPicture(*g.Bitmap()), PictureOf(g)) << what;
            // The new buffer, then one scratch block per pass run; order 2 is
            // computed straight from the source, without passes.
            const int32_t passes = order == 2 ? 0 : std::min(order - 1, changing + 1);
            EXPECT_EQ(blocks, 1 + passes) << what;
        }
}

TEST(ZoomIn, DirectAccessAndFailures) {
    const TPicture in = RandomPicture(5, 4, 6);
    TGlarion g(nullptr);
    Load(g, in);
    g.SetDirectAccess(true);
    g.ZoomIn(2);
    EXPECT_TRUE(g.DirectAccess());
    EXPECT_EQ(g.Bitmap()->Width(), 10);
    EXPECT_EQ(PictureOf(g), RefZoomIn(in, 2));
    EXPECT_NE(BitmapPicture(*g.Bitmap()), PictureOf(g));  // not written yet
    g.SetDirectAccess(false);
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), RefZoomIn(in, 2));

    // Allocations: the new buffer, then (from Order 3 on) one scratch block
    // per kernel pass. A failure of the first changes nothing; one in a pass
    // leaves the bracket it opened.
    for (const int32_t order : {2, 3})
        for (bool open : {false, true}) {
            Load(g, in);
            if (open) {
                g.SetDirectAccess(true);
                g.SetPixels(1, 1, kWhite);
            }
            const TState before = StateOf(g);
            gAllocations = 0;
            gFailAt = 1;
            SetAllocationFailureHook(FailNth);
            EXPECT_THROW(g.ZoomIn(order), platform::EOutOfMemory);
            SetAllocationFailureHook(nullptr);
            EXPECT_TRUE(StateOf(g) == before) << "order " << order << (open ? " in direct access" : "");
            g.SetDirectAccess(false);
        }
    Load(g, in);
    gAllocations = 0;
    gFailAt = 2;
    SetAllocationFailureHook(FailNth);
    EXPECT_THROW(g.ZoomIn(3), platform::EOutOfMemory);
    SetAllocationFailureHook(nullptr);
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_EQ(g.ComponentCount(), 0);
    EXPECT_EQ(g.Bitmap()->Width(), 15);
    EXPECT_EQ(BitmapPicture(*g.Bitmap()), PictureOf(g));
}

// In direct access the two resizes' change notifications write the buffer
// back: the first the buffer of the call into the bottom rows of the taller
// bitmap, the second the bitmap's own colours over the old width, which
// makes them opaque; each repaints. The result stays in the buffer.
TEST(ZoomIn, DirectAccessWritesBackAsTheResizesNotify) {
    const int32_t w = 5, h = 4;
    const TPicture in = RandomPicture(w, h, 9);
    auto bitmap = BitmapOf(in);
    // One pixel of the original picture transparent.
    platform::TSurface surface = bitmap->ToSurface();
    surface.At(1, 0) &= 0x00FFFFFFu;
    bitmap->SetImage(std::move(surface), platform::pf24bit);
    for (const int32_t order : {2, 3}) {
        TGlarion g(nullptr);
        g.SetBitmap(bitmap.get());
        g.SetDirectAccess(true);
        g.SetPixels(0, 0, kWhite);
        g.SetPixels(3, 4, kBlack);
        const TPicture edited = PictureOf(g);
        const int repaints = g.InvalidateCount();
        g.ZoomIn(order);
        EXPECT_TRUE(g.DirectAccess());
        EXPECT_EQ(g.InvalidateCount() - repaints, 2) << order;
        EXPECT_EQ(PictureOf(g), RefZoomIn(edited, order)) << order;
        const platform::TSurface& s = g.Bitmap()->ToSurface();
        ASSERT_EQ(s.Width, order * w);
        ASSERT_EQ(s.Height, order * h);
        for (int32_t y = 0; y < s.Height; ++y)
            for (int32_t x = 0; x < s.Width; ++x) {
                uint32_t want = 0xFFFFFFFFu;  // the white of a newly sized bitmap
                if (x < w && y < h) want = bitmap->Argb(x, y) | 0xFF000000u;
                if (x < w && y >= s.Height - h) {
                    const TRGBPixel p = edited.At(s.Height - 1 - y, x);
                    want = 0xFF000000u | uint32_t{p.Red} << 16 | uint32_t{p.Green} << 8 | p.Blue;
                }
                ASSERT_EQ(s.At(x, y), want) << "order " << order << " at " << x << "," << y;
            }
    }
}

TEST(ZoomIn, ChainsWithTheOtherOperations) {
    // After ZoomIn the buffer is larger than the picture needs (BufferSize
    // times Order^2); the operations that follow must cope with that.
    for (const auto& s : {TSizeCase{3, 1}, TSizeCase{5, 3}, TSizeCase{1, 4}})
        for (bool open : {false, true}) {
            const TPicture in = RandomPicture(s.W, s.H, 21, 3);
            TGlarion g(nullptr);
            Load(g, in);
            if (open) g.SetDirectAccess(true);
            g.ZoomIn(2);
            g.ZoomIn(3);
            g.Erode(1);
            g.Median();
            g.Flip(fmBoth);
            g.Dilate(1);
            TPicture want = RefMorphology(
                RefFlip(RefMedian(RefMorphology(RefZoomIn(RefZoomIn(in, 2), 3), false)), 2), true);
            EXPECT_EQ(PictureOf(g), want) << SizeName(s.W, s.H) << (open ? " in direct access" : "");
            g.SetDirectAccess(false);
            EXPECT_EQ(BitmapPicture(*g.Bitmap()), want);
            g.Mosaic(1);
            EXPECT_EQ(PictureOf(g), RefMosaic(want, 1));
        }
}

// Every operation that resizes or replaces the bitmap, outside direct access,
// on bitmaps with alpha and an edit drawn on the bitmap beforehand: buffer,
// bitmap words, header, direct-access flag and repaint count as the plain
// definition gives them, at one thread and at several.
TEST(ResizingOperations, MatchThePlainDefinitionOutsideDirectAccess) {
    struct TOp {
        std::string Name;
        std::function<void(TGlarion&)> Run;
        std::function<TPicture(const TPicture&)> Ref;
        bool KeepsLastLines;  // the last column and bottom row keep their bitmap words
    };
    const std::vector<TOp> ops = {
        {"ZoomIn(2)", [](TGlarion& G) { G.ZoomIn(2); }, [](const TPicture& P) { return RefZoomIn(P, 2); }, false},
        {"ZoomIn(3)", [](TGlarion& G) { G.ZoomIn(3); }, [](const TPicture& P) { return RefZoomIn(P, 3); }, false},
        {"ZoomOut(2)", [](TGlarion& G) { G.ZoomOut(2); }, [](const TPicture& P) { return RefZoomOut(P, 2); }, false},
        {"Mosaic(1)", [](TGlarion& G) { G.Mosaic(1); }, [](const TPicture& P) { return RefMosaic(P, 1); }, true},
        {"Mosaic(2)", [](TGlarion& G) { G.Mosaic(2); }, [](const TPicture& P) { return RefMosaic(P, 2); }, true},
    };
    for (const int32_t threads : {1, 4}) {
        SetThreadCount(threads);
        SetBandThreshold(threads > 1 ? 16 : 0);
        for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 3}, {5, 4}, {37, 23}, {64, 9}})
            for (const auto& op : ops) {
                SCOPED_TRACE(op.Name + " on " + SizeName(w, h) + ", " + std::to_string(threads) + " threads");
                auto bitmap = BitmapOf(RandomPicture(w, h, uint32_t(w * 31 + h)));
                platform::TSurface surface = bitmap->ToSurface();
                for (size_t i = 0; i < surface.Pixels.size(); ++i)
                    surface.Pixels[i] = (surface.Pixels[i] & 0x00FFFFFFu) | uint32_t(i * 37 % 256) << 24;
                bitmap->SetImage(std::move(surface), platform::pf32bit);
                TGlarion g(nullptr);
                g.SetBitmap(bitmap.get());
                g.Bitmap()->Canvas().SetPixels(0, 0, platform::clRed);  // an edit outside direct access
                const TPicture before = PictureOf(g);
                const platform::TSurface words = g.Bitmap()->ToSurface();
                // Another bitmap holding the control's pixels keeps them.
                TBitmap holder;
                holder.Assign(g.Bitmap());
                const int repaints = g.InvalidateCount();
                op.Run(g);
                EXPECT_TRUE(holder.ToSurface().Pixels == words.Pixels);
                const TPicture want = op.Ref(before);
                if (want.W == 0 || want.H == 0) {  // reduced to nothing
                    EXPECT_TRUE(g.Bitmap()->Empty());
                    continue;
                }
                EXPECT_EQ(PictureOf(g), want);
                EXPECT_FALSE(g.DirectAccess());
                EXPECT_EQ(g.InvalidateCount() - repaints, 1);
                const auto& hd = g.BitmapInfo().bmiHeader;
                EXPECT_EQ(hd.biWidth, want.W);
                EXPECT_EQ(hd.biHeight, want.H);
                EXPECT_EQ(hd.biBitCount, 24);
                const platform::TSurface& s = g.Bitmap()->ToSurface();
                ASSERT_EQ(s.Width, want.W);
                ASSERT_EQ(s.Height, want.H);
                for (int32_t y = 0; y < s.Height; ++y)
                    for (int32_t x = 0; x < s.Width; ++x) {
                        const TRGBPixel p = want.At(s.Height - 1 - y, x);
                        uint32_t expected = 0xFF000000u | uint32_t{p.Red} << 16 | uint32_t{p.Green} << 8 | p.Blue;
                        const bool kept = x == s.Width - 1 || y == s.Height - 1 || want == before;
                        if (op.KeepsLastLines && kept) expected = words.At(x, y);
                        ASSERT_EQ(s.At(x, y), expected) << x << "," << y;
                    }
                // Buffer and bitmap may now share their bytes: an edit of the
                // buffer stays out of the bitmap until direct access is left.
                const uint32_t corner = s.At(0, s.Height - 1);
                g.SetPixels(0, 0, RGBPixel(1, 2, 3));
                EXPECT_EQ(g.Bitmap()->Argb(0, s.Height - 1), corner);
                g.SetDirectAccess(true);
                g.SetDirectAccess(false);
                EXPECT_EQ(g.Bitmap()->Argb(0, s.Height - 1), 0xFF010203u);
            }
    }
    SetThreadCount(0);
    SetBandThreshold(0);
}
