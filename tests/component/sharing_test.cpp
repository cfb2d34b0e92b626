// The work buffer and the bitmap share one block of pixels: every way of
// writing makes the bytes the writer's own first, so whoever else holds
// them (the bitmap, the buffer, a bitmap assigned from either, another
// control) keeps seeing what it saw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glarion/platform/dib.h>
#include "fixtures.h"
#include "testing.h"

namespace glarion::test {
namespace {

constexpr TRGBPixel kMark{1, 2, 3};

// A control whose buffer and bitmap share one block, as they do after
// leaving direct access.
void LoadShared(TGlarion& G, uint32_t Seed) {
    G.SetBitmap(RandomBitmap(7, 5, Seed).get());
    G.SetDirectAccess(true);
    G.SetDirectAccess(false);
}

TEST(Sharing, ABufferLeftIntoTheBitmapSharesItsBlock) {
    TGlarion g(nullptr);
    LoadShared(g, 1);
    EXPECT_EQ(g.Buffer(), g.Bitmap()->Pixels().Data());
    // A change of the bitmap is re-read by sharing the bitmap's new block.
    g.Bitmap()->Canvas().SetPixels(0, 0, platform::clRed);
    EXPECT_EQ(g.Buffer(), g.Bitmap()->Pixels().Data());
    EXPECT_EQ(g.Pixels(4, 0), RGBPixel(255, 0, 0));
}

// Each writer takes its pointer after the bytes were shared, writes kMark
// through it, and the other holder still shows what it showed.
TEST(Sharing, EveryWriterUnsharesBeforeItWrites) {
    struct TCase {
        std::string Name;
        std::function<void(TGlarion&)> Write;  // writes kMark at buffer row 0, column 0 (bottom left)
        bool BufferWritten;                      // otherwise the bitmap is the writer
    };
    const std::vector<TCase> cases = {
        {"ScanLine outside direct access", [](TGlarion& G) { G.ScanLine(0).SetPixels(0, kMark); }, true},
        {"SetPixels outside direct access", [](TGlarion& G) { G.SetPixels(0, 0, kMark); }, true},
        {"ScanLine in direct access",
         [](TGlarion& G) {
             G.SetDirectAccess(true);
             StorePixel(G.ScanLine(0).Row(), kMark);
         },
         true},
        {"the bitmap's writing row",
         [](TGlarion& G) { StorePixel(G.Bitmap()->RowForWrite(G.Bitmap()->Height() - 1), kMark); }, false},
        {"SetDIBits into the bitmap",
         [](TGlarion& G) {
             const BITMAPINFO info = G.BitmapInfo();
             std::vector<uint8_t> row(static_cast<size_t>(StrideOf(info)), 0);
             StorePixel(row.data(), kMark);
             for (int32_t c = 1; c < info.bmiHeader.biWidth; ++c) StorePixel(row.data() + 3 * c, G.Pixels(0, c));
             platform::SetDIBits(G.Bitmap(), 0, 1, row.data(), &info, platform::DIB_RGB_COLORS);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGlarion g(nullptr);
        LoadShared(g, 2);
        const std::vector<TRGBPixel> buffer = PixelsOf(g);
        const std::vector<TRGBPixel> bitmap = BitmapPixelsOf(*g.Bitmap());
        ASSERT_EQ(buffer, bitmap);
        c.Write(g);
        std::vector<TRGBPixel> marked = buffer;
        marked[0] = kMark;
        EXPECT_EQ(PixelsOf(g), c.BufferWritten ? marked : buffer);
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap()), c.BufferWritten ? bitmap : marked);
    }
}

// Bitmaps assigned from the control's bitmap, or a second control given it,
// share its block; operations of either side leave the other alone.
TEST(Sharing, OperationsLeaveEveryOtherHolderAlone) {
    const std::vector<std::pair<std::string, std::function<void(TGlarion&)>>> ops = {
        {"Invert", [](TGlarion& G) { G.Invert(); }},
        {"Grey", [](TGlarion& G) { G.Grey(); }},
        {"Flip", [](TGlarion& G) { G.Flip(fmHorizontal); }},
        {"Rotate(2)", [](TGlarion& G) { G.Rotate(2); }},
        {"AlphaBlend with its own bitmap", [](TGlarion& G) { G.AlphaBlend(G.Bitmap(), aoPlus, 1, 1, false); }},
        {"Blur", [](TGlarion& G) { G.Blur(); }},
        {"MotionBlur of two passes", [](TGlarion& G) { G.MotionBlur(dirTopRight, 2); }},
        {"Erode of three passes", [](TGlarion& G) { G.Erode(3); }},
        {"Opening", [](TGlarion& G) { G.Opening(1); }},
        {"Median", [](TGlarion& G) { G.Median(); }},
        {"Crop", [](TGlarion& G) { G.Crop(1, 1, 3, 2); }},
        {"Mosaic(1)", [](TGlarion& G) { G.Mosaic(1); }},
        {"ZoomIn(2)", [](TGlarion& G) { G.ZoomIn(2); }},
        {"ZoomOut(2)", [](TGlarion& G) { G.ZoomOut(2); }},
        {"drawing on the bitmap", [](TGlarion& G) { G.Bitmap()->Canvas().FillRect(platform::Rect(0, 0, 3, 3)); }},
    };
    for (const bool open : {false, true})
        for (const auto& [name, op] : ops) {
            SCOPED_TRACE(name + (open ? " in direct access" : ""));
            TGlarion g(nullptr);
            LoadShared(g, 3);
            TBitmap assigned;
            assigned.Assign(g.Bitmap());
            TGlarion other(nullptr);
            other.SetBitmap(g.Bitmap());
            const std::vector<TRGBPixel> before = BitmapPixelsOf(*g.Bitmap());
            if (open) g.SetDirectAccess(true);
            op(g);
            if (open) {
                // Direct access keeps showing the old picture until it is left
                // (a drawing is overwritten then).
                if (name != "Crop" && name.rfind("Zoom", 0) != 0 && name != "Mosaic(1)") {
                    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap()), before);
                }
                g.SetDirectAccess(false);
            }
            EXPECT_EQ(BitmapPixelsOf(assigned), before);
            EXPECT_EQ(BitmapPixelsOf(*other.Bitmap()), before);
            EXPECT_EQ(PixelsOf(other), before);
            // And the other way round: the second control's operation leaves
            // the first as the operation made it.
            const std::vector<TRGBPixel> after = PixelsOf(g);
            other.Invert();
            EXPECT_EQ(PixelsOf(g), after);
            EXPECT_EQ(BitmapPixelsOf(*g.Bitmap()), after);
        }
}

// Mosaic rewrites a bitmap nobody else holds in place and builds the result
// in a new block otherwise: both give the same words, alpha and last column
// and row included.
TEST(Sharing, MosaicInPlaceAndIntoANewBlockAgree) {
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{9, 7}, {16, 5}, {33, 20}}) {
        platform::TSurface s = RandomBitmap(w, h, uint32_t(w + h))->ToSurface();
        for (size_t i = 0; i < s.Pixels.size(); ++i) s.Pixels[i] = (s.Pixels[i] & 0xFFFFFFu) | uint32_t(i * 53 % 256) << 24;
        platform::TSurface words[2];
        std::vector<TRGBPixel> buffers[2];
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(SizeName(w, h) + (shared ? " shared" : " unique"));
            TGlarion g(nullptr);
            g.Bitmap()->SetImage(s, platform::pf32bit);
            // An edit of the buffer alone makes it the buffer's own; the
            // bitmap is then held by nobody else.
            if (!shared) g.SetPixels(0, 0, kMark);
            ASSERT_EQ(g.Bitmap()->Pixels().Unique(), !shared);
            g.Mosaic(1);
            words[shared] = g.Bitmap()->ToSurface();
            buffers[shared] = PixelsOf(g);
        }
        EXPECT_EQ(words[0].Pixels, words[1].Pixels);
        EXPECT_EQ(buffers[0], buffers[1]);
        EXPECT_EQ(words[1].At(w - 1, 0), s.At(w - 1, 0));  // the last column keeps its word
        EXPECT_EQ(words[1].At(0, 0) >> 24, 0xFFu);          // a block pixel is opaque
    }
}

TEST(Sharing, SetBitmapDetachesTheControlFromTheCallersBitmap) {
    auto picture = RandomBitmap(6, 4, 4);
    const std::vector<TRGBPixel> words = BitmapPixelsOf(*picture);
    TGlarion g(nullptr);
    g.SetBitmap(picture.get());
    EXPECT_NE(g.Bitmap()->Pixels().Data(), picture->Pixels().Data());
    EXPECT_NE(g.Buffer(), picture->Pixels().Data());
    // The control's bitmap and buffer share a block of their own.
    EXPECT_EQ(g.Buffer(), g.Bitmap()->Pixels().Data());
    picture->Canvas().SetPixels(0, 0, platform::clBlue);
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap()), words);
    g.Invert();
    // The top-left pixel is buffer row 3, column 0.
    EXPECT_EQ(BitmapPixelsOf(*picture)[3 * 6], RGBPixel(0, 0, 255));
    EXPECT_EQ(BitmapPixelsOf(*picture)[0], words[0]);
}

TEST(Sharing, FreeImageDetachesPixelsAndAlpha) {
    platform::TSurface s;
    s.Width = 3;
    s.Height = 2;
    s.Pixels = {0x10203040u, 0xFF000000u, 0x7FFFFFFFu, 0xFF123456u, 0x00ABCDEFu, 0xFF000001u};
    TBitmap a, b;
    a.SetImage(s, platform::pf32bit);
    b.Assign(&a);
    ASSERT_EQ(b.Pixels().Data(), a.Pixels().Data());
    ASSERT_EQ(b.Alpha(), a.Alpha());
    b.FreeImage();
    EXPECT_NE(b.Pixels().Data(), a.Pixels().Data());
    EXPECT_NE(b.Alpha(), a.Alpha());
    EXPECT_TRUE(b.Pixels().Unique());
    EXPECT_TRUE(a.Pixels().Unique());
    EXPECT_EQ(b.ToSurface().Pixels, s.Pixels);
    // A private block stays where it is.
    const uint8_t* own = b.Pixels().Data();
    b.FreeImage();
    EXPECT_EQ(b.Pixels().Data(), own);
    // Writing one leaves the other.
    b.AlphaForWrite()[0] = 0xFF;
    b.RowForWrite(0)[0] = 0;
    EXPECT_EQ(a.ToSurface().Pixels, s.Pixels);
}

// The copy an in-place operation makes of a shared buffer is an allocation
// like any other: when it fails, nothing has changed.
TEST(Sharing, AFailedUnshareChangesNothing) {
    for (const bool open : {false, true}) {
        TGlarion g(nullptr);
        LoadShared(g, 5);
        if (open) g.SetDirectAccess(true);
        const std::vector<TRGBPixel> before = PixelsOf(g);
        SetAllocationFailureHook([](size_t) { return true; });
        EXPECT_THROW(g.Invert(), platform::EOutOfMemory);
        EXPECT_THROW(g.SetPixels(0, 0, kMark), platform::EOutOfMemory);
        EXPECT_THROW(g.Mosaic(1), platform::EOutOfMemory);  // the bitmap's own copy
        SetAllocationFailureHook(nullptr);
        EXPECT_EQ(g.DirectAccess(), open);
        EXPECT_EQ(PixelsOf(g), before);
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap()), before);
    }
}

TEST(Sharing, LeavingDirectAccessMakesEveryPixelOpaque) {
    platform::TSurface s;
    s.Width = 2;
    s.Height = 2;
    s.Pixels = {0x00112233u, 0x80445566u, 0xFF778899u, 0x01AABBCCu};
    TGlarion g(nullptr);
    g.Bitmap()->SetImage(s, platform::pf32bit);
    ASSERT_NE(g.Bitmap()->Alpha(), nullptr);
    g.SetDirectAccess(true);
    EXPECT_EQ(g.Bitmap()->Argb(0, 0), 0x00112233u);  // not written back yet
    g.SetDirectAccess(false);
    EXPECT_EQ(g.Bitmap()->Alpha(), nullptr);
    EXPECT_EQ(g.Bitmap()->Argb(0, 0), 0xFF112233u);
    EXPECT_EQ(g.Bitmap()->Argb(1, 1), 0xFFAABBCCu);
}

}  // namespace
}  // namespace glarion::test
