#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <glarion/platform/dib.h>
#include <glarion/platform/graphics.h>

using namespace platform;

namespace {

// A bitmap whose pixel (x, y) holds the colour RGB(x, y, 0).
void Ramp(TBitmap& B, int W, int H) {
    B.SetSize(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) B.Canvas().SetPixels(x, y, RGB(uint8_t(x), uint8_t(y), 0));
}

}  // namespace

TEST(Canvas, DashedClearRectangleOutlinesOnlyTheEdgeInsideExclusiveCorner) {
    TBitmap b;
    b.SetSize(65, 65);
    b.Canvas().FillRect(Rect(0, 0, 65, 65));  // default white brush
    b.Canvas().Brush().SetStyle(bsClear);
    b.Canvas().Pen().SetStyle(psDash);
    b.Canvas().Rectangle(0, 0, 64, 64);
    // Edge pixels 0..63; the corner starts with a dash; gaps exist.
    EXPECT_EQ(b.Canvas().Pixels(0, 0), clBlack);
    EXPECT_EQ(b.Canvas().Pixels(63, 63), clBlack);
    EXPECT_EQ(b.Canvas().Pixels(64, 0), clWhite);
    EXPECT_EQ(b.Canvas().Pixels(0, 64), clWhite);
    EXPECT_EQ(b.Canvas().Pixels(20, 0), clWhite);   // the first gap: 18..23
    EXPECT_EQ(b.Canvas().Pixels(30, 30), clWhite);  // clear brush
}

TEST(Canvas, CopyRectOneToOne) {
    TBitmap src, dst;
    Ramp(src, 4, 3);
    dst.SetSize(4, 3);
    dst.Canvas().CopyRect(Rect(0, 0, 3, 2), src.Canvas(), Rect(0, 0, 3, 2));
    EXPECT_EQ(dst.Canvas().Pixels(2, 1), RGB(2, 1, 0));
    EXPECT_EQ(dst.Canvas().Pixels(3, 1), clWhite);  // right edge exclusive
    EXPECT_EQ(dst.Canvas().Pixels(0, 2), clWhite);  // bottom edge exclusive
}

TEST(Canvas, ReductionCombinesSourcePixelsByAnd) {
    TBitmap src, dst;
    src.SetSize(2, 1);
    src.Canvas().SetPixels(0, 0, RGB(0xF0, 0x0F, 0xFF));
    src.Canvas().SetPixels(1, 0, RGB(0x3C, 0xFF, 0x0F));
    dst.SetSize(1, 1);
    dst.Canvas().CopyRect(Rect(0, 0, 1, 1), src.Canvas(), Rect(0, 0, 2, 1));
    EXPECT_EQ(dst.Canvas().Pixels(0, 0), RGB(0x30, 0x0F, 0x0F));
}

TEST(Canvas, MappingOfAnUnevenReductionAndEnlargement) {
    TBitmap src, small, back;
    Ramp(src, 5, 1);
    small.SetSize(2, 1);
    // 5 -> 2: destination 0 takes source 0..1, destination 1 takes 2..4.
    small.Canvas().CopyRect(Rect(0, 0, 2, 1), src.Canvas(), Rect(0, 0, 5, 1));
    EXPECT_EQ(small.Canvas().Pixels(0, 0), RGB(0 & 1, 0, 0));
    EXPECT_EQ(small.Canvas().Pixels(1, 0), RGB(2 & 3 & 4, 0, 0));
    // 2 -> 5: destination d repeats source floor(d * 2 / 5).
    Ramp(small, 2, 1);
    back.SetSize(5, 1);
    back.Canvas().CopyRect(Rect(0, 0, 5, 1), small.Canvas(), Rect(0, 0, 2, 1));
    const uint8_t expected[5] = {0, 0, 0, 1, 1};
    for (int d = 0; d < 5; ++d) EXPECT_EQ(GetRValue(back.Canvas().Pixels(d, 0)), expected[d]) << d;
}

TEST(Canvas, CopyRectClipsToBothSurfacesAndIgnoresEmptyRects) {
    TBitmap src, dst;
    Ramp(src, 3, 3);
    dst.SetSize(3, 3);
    const struct {
        TRect dest, source;
    } cases[] = {
        {Rect(-5, -5, 10, 10), Rect(-2, -2, 8, 8)},
        {Rect(1, 1, 1000000, 1000000), Rect(0, 0, 3, 3)},
        {Rect(0, 0, 3, 3), Rect(2, 2, 2000000000, 2000000000)},
        {Rect(2, 2, 0, 0), Rect(0, 0, 3, 3)},
        {Rect(0, 0, 3, 3), Rect(3, 3, 0, 0)},
        {Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Rect(INT32_MIN, 0, INT32_MAX, 3)},
    };
    // Run under the sanitizers, these catch any access outside a surface.
    for (const auto& c : cases) dst.Canvas().CopyRect(c.dest, src.Canvas(), c.source);
    // Clipping keeps the mapping of the whole rectangles: target (0, 0) is
    // destination index 5 of 15, which maps onto source index 3 of 10.
    dst.Canvas().CopyRect(cases[0].dest, src.Canvas(), cases[0].source);
    EXPECT_EQ(dst.Canvas().Pixels(0, 0), RGB(1, 1, 0));
    // An empty rectangle leaves the target alone.
    TBitmap fresh;
    fresh.SetSize(2, 2);
    fresh.Canvas().CopyRect(Rect(1, 1, 0, 0), src.Canvas(), Rect(0, 0, 3, 3));
    EXPECT_EQ(fresh.Canvas().Pixels(0, 0), clWhite);
}

// The stretching copy pixel by pixel: destination index d of n takes the
// AND of source indices floor(d * s / n) up to floor((d + 1) * s / n), at
// least one, clipped to both surfaces (for the small rectangles below,
// whose products fit 64 bits).
TSurface RefCopyRect(TSurface Target, const TSurface& Src, const TRect& D, const TRect& S) {
    const int64_t dw = int64_t{D.Right} - D.Left, dh = int64_t{D.Bottom} - D.Top;
    const int64_t sw = int64_t{S.Right} - S.Left, sh = int64_t{S.Bottom} - S.Top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return Target;
    const auto span = [](int64_t d, int64_t n, int64_t s, int64_t origin, int64_t limit, int64_t& first, int64_t& last) {
        first = d * s / n;
        last = std::max<int64_t>((d + 1) * s / n, first + 1);
        first = std::max<int64_t>(first + origin, 0);
        last = std::min<int64_t>(last + origin, limit);
    };
    for (int32_t y = 0; y < Target.Height; ++y)
        for (int32_t x = 0; x < Target.Width; ++x) {
            const int64_t dx = x - int64_t{D.Left}, dy = y - int64_t{D.Top};
            if (dx < 0 || dy < 0 || dx >= dw || dy >= dh) continue;
            int64_t x0, x1, y0, y1;
            span(dx, dw, sw, S.Left, Src.Width, x0, x1);
            span(dy, dh, sh, S.Top, Src.Height, y0, y1);
            if (x0 >= x1 || y0 >= y1) continue;
            uint32_t v = 0xFFFFFFFFu;
            for (int64_t sy = y0; sy < y1; ++sy)
                for (int64_t sx = x0; sx < x1; ++sx) v &= Src.At(int32_t(sx), int32_t(sy));
            Target.At(x, y) = v | 0xFF000000u;
        }
    return Target;
}

// Reductions, enlargements and uneven mappings of random pictures, with
// rectangles reaching past either surface.
TEST(Canvas, CopyRectMatchesThePixelByPixelCopy) {
    std::mt19937 rng(77);
    const auto fill = [&](TBitmap& B, int W, int H) {
        B.SetSize(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) B.Canvas().SetPixels(x, y, TColor(rng() & 0xFFFFFF));
    };
    const struct {
        int SrcW, SrcH, DstW, DstH;
        TRect Dest, Source;
    } cases[] = {
        {64, 48, 16, 12, Rect(0, 0, 15, 11), Rect(0, 0, 63, 47)},   // by 4, last row and column left out
        {33, 17, 16, 8, Rect(0, 0, 16, 8), Rect(0, 0, 33, 17)},     // uneven reduction
        {7, 5, 40, 23, Rect(0, 0, 40, 23), Rect(0, 0, 7, 5)},       // uneven enlargement
        {20, 20, 20, 20, Rect(-3, 2, 25, 14), Rect(-4, -1, 30, 9)}, // past both surfaces
        {20, 20, 10, 10, Rect(3, 3, 8, 9), Rect(5, 2, 17, 19)},     // inner parts
        {9, 9, 9, 9, Rect(0, 0, 9, 9), Rect(12, 0, 20, 9)},         // source beside the surface
    };
    for (const auto& c : cases) {
        TBitmap src, dst;
        fill(src, c.SrcW, c.SrcH);
        fill(dst, c.DstW, c.DstH);
        const TSurface expected = RefCopyRect(dst.ToSurface(), src.ToSurface(), c.Dest, c.Source);
        dst.Canvas().CopyRect(c.Dest, src.Canvas(), c.Source);
        EXPECT_TRUE(dst.ToSurface().Pixels == expected.Pixels)
            << c.SrcW << "x" << c.SrcH << " onto " << c.DstW << "x" << c.DstH;
    }
}

TEST(Canvas, PolygonFillsInsideAndDrawsEdges) {
    TBitmap b;
    b.SetSize(10, 10);
    b.Canvas().Brush().SetColor(clRed);
    b.Canvas().Pen().SetColor(clBlue);
    b.Canvas().Polygon({{1, 1}, {8, 1}, {8, 8}, {1, 8}});
    EXPECT_EQ(b.Canvas().Pixels(4, 4), clRed);
    EXPECT_EQ(b.Canvas().Pixels(1, 1), clBlue);
    EXPECT_EQ(b.Canvas().Pixels(8, 5), clBlue);
    EXPECT_EQ(b.Canvas().Pixels(9, 9), clWhite);
}

TEST(Canvas, LineToExcludesItsEndPoint) {
    TBitmap b;
    b.SetSize(5, 5);
    b.Canvas().MoveTo(0, 2);
    b.Canvas().LineTo(4, 2);
    EXPECT_EQ(b.Canvas().Pixels(3, 2), clBlack);
    EXPECT_EQ(b.Canvas().Pixels(4, 2), clWhite);
    EXPECT_EQ(b.Canvas().PenPos(), Point(4, 2));
}

TEST(Regions, PolygonRegionHitTestAndLifetime) {
    const int before = LiveRegionCount();
    const TPoint pts[] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    HRGN r = CreatePolygonRgn(pts, 4, ALTERNATE);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(LiveRegionCount(), before + 1);
    EXPECT_TRUE(PtInRegion(r, 5, 2));
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    EXPECT_FALSE(PtInRegion(r, 10, 2));
    EXPECT_FALSE(PtInRegion(r, 5, 4));
    EXPECT_TRUE(DeleteObject(r));
    EXPECT_EQ(LiveRegionCount(), before);
}
