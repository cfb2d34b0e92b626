/*
 * Checks a bitmap's size, pixel, format and change-notice rules by changing it and reading it back
 * through its canvas or a surface copy. The notice tests hook a counter into the bitmap's change
 * event and compare running totals, so their steps depend on order.
 */
#include <gtest/gtest.h>

#include <glarion/platform/graphics.h>
#include <glarion/platform/sysutils.h>

using namespace platform;

namespace {

// The handler captures this, so the counter must stay at its address while the bitmap can still
// fire.
struct ChangeCounter {
    int count = 0;
    void Attach(TBitmap& B) {
        B.OnChange = [this](TObject*) { ++count; };
    }
};

}  // namespace

TEST(Bitmap, NewBitmapIsEmpty32BitAndGrowsWhite) {
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    b.SetSize(3, 2);
    EXPECT_FALSE(b.Empty());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Canvas().Pixels(x, y), clWhite);
}

TEST(Bitmap, ChangeFiresOnEveryChangeAndNeverOnReading) {
    TBitmap b;
    ChangeCounter n;
    n.Attach(b);
    b.SetWidth(4);   // still empty, but its size changed
    b.SetHeight(4);
    EXPECT_EQ(n.count, 2);
    b.SetHeight(4);  // same size: nothing
    EXPECT_EQ(n.count, 2);
    // Each drawing call counts once, however many pixels it touches: 2 + 1 + 1 = 4.
    b.Canvas().SetPixels(1, 1, clRed);
    b.Canvas().FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(n.count, 4);
    (void)b.Canvas().Pixels(1, 1);
    (void)b.ToSurface();
    (void)b.Canvas();
    EXPECT_EQ(n.count, 4);
    TBitmap other;
    other.SetSize(2, 2);
    b.Assign(&other);
    // Assign goes from 4 x 4 to 2 x 2 and replaces the pixels, yet counts as one change.
    EXPECT_EQ(n.count, 5);
    EXPECT_EQ(b.Width(), 2);
    b.FreeImage();
    EXPECT_EQ(n.count, 5);
}

TEST(Bitmap, ResizeKeepsPixelsInsideTheNewSize) {
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas().SetPixels(1, 1, clBlue);
    // Stored row by row, this pixel moves from index 3 to index 4, so a resize that kept the flat
    // order would misplace it.
    b.SetSize(3, 3);
    EXPECT_EQ(b.Canvas().Pixels(1, 1), clBlue);
    EXPECT_EQ(b.Canvas().Pixels(2, 2), clWhite);
}

TEST(Bitmap, GrowsHeightFirstFromNothing) {
    // 0 x 3 on the way: no row of the empty picture may be indexed (the
    // sanitizer build catches it).
    TBitmap b;
    b.SetHeight(3);
    EXPECT_TRUE(b.Empty());
    b.SetWidth(2);
    ASSERT_EQ(b.ToSurface().Pixels.size(), 6u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(b.Canvas().Pixels(x, y), clWhite);
}

TEST(Bitmap, EightBitPictureKeepsEveryColour) {
    TBitmap b;
    TSurface s;
    s.Width = 1;
    s.Height = 1;
    s.Pixels = {ArgbFromColor(RGB(1, 2, 3))};
    b.SetImage(s, pf8bit, {RGB(0, 0, 0)});
    b.Canvas().SetPixels(0, 0, RGB(250, 7, 9));  // not in the palette
    EXPECT_EQ(b.Canvas().Pixels(0, 0), RGB(250, 7, 9));
    EXPECT_EQ(b.PixelFormat(), pf8bit);
}

TEST(Bitmap, HugeSizeIsRefusedBeforeAnythingChanges) {
    TBitmap b;
    b.SetSize(5, 5);
    // Attached after the first SetSize, so the count starts at zero.
    ChangeCounter n;
    n.Attach(b);
    // 10^10 pixels exceed 32 bits; a wrapped product would look like a smaller, possible size.
    EXPECT_THROW(b.SetSize(100000, 100000), EOutOfMemory);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(n.count, 0);
}

TEST(Bitmap, AssignCopiesPixelsPrivately) {
    TBitmap a, b;
    a.SetSize(1, 1);
    b.Assign(&a);
    // Writing to the source after the copy would show up in b if the two shared pixels.
    a.Canvas().SetPixels(0, 0, clBlack);
    EXPECT_EQ(b.Canvas().Pixels(0, 0), clWhite);
}
