/*
 * Exercises the TGlarion control by keeping three things in view: its bitmap, a 24-bit buffer
 * holding the same picture with the bottom row first, and the direct access flag that decides
 * which of the two leads. Outside direct access a change to the bitmap refills the buffer; inside
 * it the buffer is written back over the bitmap. A typical test changes one side, then reads the
 * buffer through Pixels and the bitmap through BitmapPixelsOf or PaintTo. Each test builds its own
 * controls, so the tests can run in any order. The rest covers painting limits, component
 * ownership and the debug asserts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"

using namespace glarion;
using namespace glarion::test;

TEST(Core, NewControlIsEmptyWithItsAboutLines) {
    TGlarion g(nullptr);
    EXPECT_EQ(g.Width(), 65);
    EXPECT_EQ(g.Height(), 65);
    EXPECT_FALSE(g.DirectAccess());
    EXPECT_EQ(g.Buffer(), nullptr);
    EXPECT_EQ(g.BufferSize(), 0);
    ASSERT_EQ(g.About()->Count(), 4);
    EXPECT_EQ(g.About()->Strings(0), "Component: TGlarion");
    EXPECT_EQ(g.About()->Strings(1), "Version: 2.0");
    EXPECT_EQ(g.About()->Strings(2).rfind("Author: ", 0), 0u);
    EXPECT_EQ(g.About()->Strings(3).rfind("E-mail: ", 0), 0u);
    // Assigning nil must leave the four lines in place, not empty the list.
    g.SetAbout(nullptr);
    EXPECT_EQ(g.About()->Count(), 4);
}

// Rows take three bytes a pixel, rounded up to a multiple of four. Width 240 gives 720 with no
// padding, times 180 rows is 129600; width 3 gives 9, padded to 12, times 2 is 24; width 1 gives
// 3, padded to 4, times 5 is 20.
TEST(Core, BufferFormatFollowsThePictureSize) {
    const struct {
        int32_t w, h, size;
    } cases[] = {{240, 180, 129600}, {3, 2, 24}, {1, 5, 20}};
    for (const auto& c : cases) {
        TGlarion g(nullptr);
        auto b = UniformBitmap(c.w, c.h, Grey(7));
        g.SetBitmap(b.get());
        EXPECT_EQ(g.BufferSize(), c.size) << c.w;
        EXPECT_EQ(g.BitmapInfo().bmiHeader.biWidth, c.w);
        EXPECT_EQ(g.BitmapInfo().bmiHeader.biHeight, c.h);
        EXPECT_EQ(g.BitmapInfo().bmiHeader.biBitCount, 24);
        EXPECT_EQ(g.BitmapInfo().bmiHeader.biSize, 40u);
    }
}

// Canvas coordinates are (x, y) from the top, while Pixels takes (row, column) from the bottom. In
// a picture 3 high, canvas y = 2 is therefore row 0 and y = 0 is row 2.
TEST(Core, RowZeroIsTheBottomOfThePicture) {
    TGlarion g(nullptr);
    TBitmap b;
    b.SetSize(2, 3);
    b.Canvas().SetPixels(0, 2, platform::RGB(1, 2, 3));  // bottom-left on screen
    b.Canvas().SetPixels(0, 0, platform::RGB(4, 5, 6));  // top-left on screen
    g.SetBitmap(&b);
    EXPECT_EQ(g.Pixels(0, 0), RGBPixel(1, 2, 3));
    EXPECT_EQ(g.Pixels(2, 0), RGBPixel(4, 5, 6));
    EXPECT_EQ(g.ScanLine(2).Pixels(0), RGBPixel(4, 5, 6));
}

TEST(Core, PalettePictureIsReadAsBgrTriples) {
    TGlarion g(nullptr);
    platform::TSurface s;
    s.Width = 2;
    s.Height = 1;
    s.Pixels = {platform::ArgbFromColor(platform::RGB(200, 100, 50)), platform::ArgbFromColor(platform::clBlue)};
    // The image goes straight into the control's own bitmap with no SetBitmap call, so the buffer
    // must be filled by the bitmap's change alone.
    g.Bitmap()->SetImage(s, platform::pf8bit, {platform::RGB(200, 100, 50), platform::clBlue});
    EXPECT_EQ(g.Pixels(0, 0), RGBPixel(200, 100, 50));
    EXPECT_EQ(g.Pixels(0, 1), RGBPixel(0, 0, 255));
}

TEST(Core, DirectAccessDefersTheBitmapUntilLeft) {
    TGlarion g(nullptr);
    auto b = UniformBitmap(4, 4, Grey(10));
    g.SetBitmap(b.get());
    g.SetDirectAccess(true);
    // Row 1 from the bottom of a picture 4 high is y = 4 - 1 - 1 = 2 on screen, hence At(1, 2)
    // below. The mask drops the alpha byte before comparing.
    g.SetPixels(1, 1, Grey(200));
    platform::TSurface shown;
    g.PaintTo(shown);
    EXPECT_EQ(shown.At(1, 2) & 0xFFFFFF, 0x0A0A0Au);  // Paint shows the bitmap
    const int before = g.InvalidateCount();
    g.SetDirectAccess(false);
    EXPECT_GT(g.InvalidateCount(), before);
    g.PaintTo(shown);
    EXPECT_EQ(shown.At(1, 2) & 0xFFFFFF, 0xC8C8C8u);
}

TEST(Core, PaintLeavesTheLastColumnAndRowAndMarksEmptyDesignControls) {
    TGlarion g(nullptr);
    auto b = UniformBitmap(100, 100, Grey(1));
    g.SetBitmap(b.get());
    platform::TSurface shown;
    g.PaintTo(shown);
    // The control is 65 x 65 and the picture is larger, yet painting stops at index 63; column and
    // row 64 stay at zero.
    EXPECT_EQ(shown.At(63, 63), 0xFF010101u);
    EXPECT_EQ(shown.At(64, 10), 0u);  // transparent: never painted
    EXPECT_EQ(shown.At(10, 64), 0u);

    TGlarion empty(nullptr);
    // The surface is the one painted above, so a zero here also needs PaintTo to start from a
    // cleared surface.
    empty.PaintTo(shown);
    EXPECT_EQ(shown.At(0, 0), 0u);  // at run time nothing is drawn
    empty.SetDesigning(true);
    empty.PaintTo(shown);
    EXPECT_EQ(shown.At(0, 0), 0xFF000000u);   // dashed frame
    EXPECT_EQ(shown.At(63, 63), 0xFF000000u);
    EXPECT_EQ(shown.At(20, 0), 0u);           // a gap of the dash
    EXPECT_EQ(shown.At(64, 0), 0u);
}

TEST(Core, BitmapAssignedInDirectAccessIsIgnored) {
    TGlarion g(nullptr);
    auto a = UniformBitmap(3, 3, Grey(1));
    auto b = UniformBitmap(5, 5, Grey(2));
    g.SetBitmap(a.get());
    g.SetDirectAccess(true);
    g.SetBitmap(b.get());
    // Nil is ignored as well; outside direct access the same call would empty the bitmap.
    g.SetBitmap(nullptr);
    EXPECT_EQ(g.Bitmap()->Width(), 3);
    EXPECT_EQ(g.Pixels(0, 0), Grey(1));
    EXPECT_TRUE(g.DirectAccess());
}

TEST(Core, BufferIsReallocatedOnlyWhenItsSizeChanges) {
    TGlarion g(nullptr);
    auto a = UniformBitmap(4, 4, Grey(1));
    auto same = UniformBitmap(4, 4, Grey(2));
    auto other = UniformBitmap(6, 2, Grey(3));
    g.SetBitmap(a.get());
    const uint8_t* first = g.Buffer();
    g.SetBitmap(same.get());
    // Both pictures need 4 rows of 12 bytes, so the address must stay the same while the contents
    // change. The 6 x 2 picture needs 2 rows of 18 bytes padded to 20, which forces a new size.
    EXPECT_EQ(g.Buffer(), first);
    EXPECT_EQ(g.Pixels(3, 3), Grey(2));
    g.SetBitmap(other.get());
    EXPECT_EQ(g.BufferSize(), 2 * 20);
    EXPECT_EQ(g.Pixels(1, 5), Grey(3));
}

TEST(Core, DrawingOnTheBitmapInDirectAccessIsOverwrittenByTheBuffer) {
    TGlarion g(nullptr);
    auto a = UniformBitmap(3, 3, Grey(50));
    g.SetBitmap(a.get());
    g.SetDirectAccess(true);
    g.SetPixels(0, 0, Grey(9));
    g.Bitmap()->Canvas().SetPixels(2, 0, platform::clRed);  // top-right on screen
    EXPECT_TRUE(g.DirectAccess());
    EXPECT_EQ(g.Pixels(2, 2), Grey(50));  // the drawing lost
    EXPECT_EQ(g.Pixels(0, 0), Grey(9));   // the edit kept
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(9));
}

// Assigning nil empties the bitmap but leaves the old 36 bytes (3 rows of 9 padded to 12).
// Operations must therefore test the bitmap, not the buffer, to know whether there is a picture.
TEST(Core, NilBitmapEmptiesTheControlButKeepsTheBuffer) {
    TGlarion g(nullptr);
    auto a = UniformBitmap(3, 3, Grey(50));
    g.SetBitmap(a.get());
    g.SetBitmap(nullptr);
    EXPECT_TRUE(g.Bitmap()->Empty());
    EXPECT_EQ(g.BufferSize(), 36);
    EXPECT_THROW(g.Invert(), EGlarionNoBitmap);
    EXPECT_FALSE(g.DirectAccess());
}

TEST(Core, EmptiedBitmapReleasesTheBuffer) {
    TGlarion g(nullptr);
    auto a = UniformBitmap(3, 3, Grey(50));
    g.SetBitmap(a.get());
    // Resizing the bitmap itself to nothing does release the buffer, unlike the nil assignment in
    // the test before.
    g.Bitmap()->SetSize(0, 0);
    EXPECT_EQ(g.Buffer(), nullptr);
    EXPECT_EQ(g.BufferSize(), 0);
}

TEST(Core, EmptyingTheBitmapInDirectAccessRaisesAndKeepsTheBuffer) {
    // Leaving direct access needs a picture: the notification raises as
    // leaving does, the control stays in direct access, and the buffer with
    // its pending edit waits for the bitmap to get a size again.
    for (const auto& [name, empty] : std::vector<std::pair<std::string, std::function<void(TBitmap&)>>>{
             {"width 0", [](TBitmap& B) { B.SetWidth(0); }},
             {"height 0", [](TBitmap& B) { B.SetHeight(0); }},
             {"nil assigned", [](TBitmap& B) { B.Assign(nullptr); }},
         }) {
        SCOPED_TRACE(name);
        TGlarion g(nullptr);
        auto a = UniformBitmap(3, 3, Grey(50));
        g.SetBitmap(a.get());
        g.SetDirectAccess(true);
        g.SetPixels(1, 1, Grey(7));
        try {
            empty(*g.Bitmap());
            // ADD_FAILURE is not fatal, so a case that raises nothing is reported and the
            // remaining checks and cases still run.
            ADD_FAILURE() << "nothing raised";
        } catch (const EGlarionNoBitmap& e) {
            EXPECT_STREQ(e.what(), "No bitmap loaded.");
        }
        EXPECT_TRUE(g.DirectAccess());
        // This one is fatal because the Pixels call after it reads the buffer, which must still
        // have its full size.
        ASSERT_EQ(g.BufferSize(), 36);
        EXPECT_EQ(g.Pixels(1, 1), Grey(7));
        EXPECT_THROW(g.SetDirectAccess(false), EGlarionNoBitmap);
        EXPECT_TRUE(g.DirectAccess());
        // A size again: the buffer is written into the bitmap, and leaving
        // works as usual.
        g.Bitmap()->SetSize(3, 3);
        EXPECT_TRUE(g.DirectAccess());
        g.SetDirectAccess(false);
        // BitmapPixelsOf lists the bottom row first, so index 4 is row 1, column 1 of a picture 3
        // wide: 1 * 3 + 1.
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[4], Grey(7));
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(50));
    }
}

TEST(Core, ShrinkingTheBitmapInDirectAccessFollowsTheNewSize) {
    // The bitmap takes the rows of the buffer that still fit (row 0 is the
    // bottom one), the buffer is read again at the new size, and the
    // control stays in direct access and goes on working.
    for (const bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "lower" : "narrower");
        TGlarion g(nullptr);
        // Each grey encodes its place as 10 * row + column, so a pixel read from the wrong row or
        // column shows up as a wrong value.
        auto a = MakeBitmap(4, 4, [](int32_t r, int32_t c) { return Grey(uint8_t(10 * r + c)); });
        g.SetBitmap(a.get());
        g.SetDirectAccess(true);
        g.SetPixels(0, 1, Grey(200));  // a pending edit inside the smaller picture
        const int32_t w = lower ? 4 : 2, h = lower ? 2 : 4;
        g.Bitmap()->SetSize(w, h);
        EXPECT_TRUE(g.DirectAccess());
        EXPECT_EQ(g.BitmapInfo().bmiHeader.biWidth, w);
        EXPECT_EQ(g.BitmapInfo().bmiHeader.biHeight, h);
        // The stride follows the new width: 4 pixels take 12 bytes, 2 pixels take 6 padded to 8.
        // The buffer is then 2 * 12 = 24 or 4 * 8 = 32 bytes.
        EXPECT_EQ(g.BufferSize(), h * (lower ? 12 : 8));
        EXPECT_EQ(g.Pixels(0, 1), Grey(200));
        EXPECT_EQ(g.Pixels(1, 0), Grey(10));
        g.Invert();
        g.SetDirectAccess(false);
        // Invert turns the pending 200 into 55, and the 10 at row 1, column 0 into 245. That
        // second pixel sits at index w because one whole row comes before it.
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[1], Grey(55));
        EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[static_cast<size_t>(w)], Grey(245));
        EXPECT_NO_THROW(g.Median());
    }
}

TEST(Core, AssigningTheOwnBitmapReadsTheBufferAfresh) {
    TGlarion g(nullptr);
    auto a = UniformBitmap(3, 2, Grey(50));
    g.SetBitmap(a.get());
    g.SetPixels(1, 2, Grey(7));  // outside direct access: the buffer only
    // Source and target are the same object here, so the picture must survive the assignment; the
    // width check below confirms it.
    g.SetBitmap(g.Bitmap());
    EXPECT_EQ(g.Pixels(1, 2), Grey(50));
    EXPECT_EQ(g.Bitmap()->Width(), 3);
    EXPECT_FALSE(g.DirectAccess());
    // In direct access it is ignored like any other assignment.
    g.SetDirectAccess(true);
    g.SetPixels(1, 2, Grey(7));
    g.SetBitmap(g.Bitmap());
    EXPECT_EQ(g.Pixels(1, 2), Grey(7));
    EXPECT_TRUE(g.DirectAccess());
}

TEST(Core, EnteringWithoutPictureRaisesAndChangesNothing) {
    TGlarion g(nullptr);
    g.SetDirectAccess(false);  // the current value: nothing happens
    try {
        g.SetDirectAccess(true);
        FAIL();
    } catch (const EGlarionNoBitmap& e) {
        EXPECT_STREQ(e.what(), "No bitmap loaded.");
    }
    // The failed attempt must not leave the flag set.
    EXPECT_FALSE(g.DirectAccess());
}

TEST(Core, ForeignBuffersGetTheSameFormat) {
    auto b = MakeBitmap(3, 2, [](int32_t r, int32_t c) { return RGBPixel(uint8_t(r), uint8_t(c), 9); });
    TPixelBlock buf;
    int32_t size = 0;
    BITMAPINFO info{};
    GetDIB24(b.get(), buf, size, info);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(MakeScanline(buf.Data(), info, 1).Pixels(2), RGBPixel(1, 2, 9));
    PutPixel24(buf.Data(), info, 0, 1, Grey(77));
    // Row 0, column 1 starts at byte 3, right after the three bytes of column 0.
    EXPECT_EQ(buf.Data()[3], 77);

    TBitmap empty;
    // The buffer still holds the first picture at this point; a failed conversion must release it
    // rather than leave old pixels behind.
    EXPECT_THROW(GetDIB24(&empty, buf, size, info), EGlarionBitmapConvert);
    EXPECT_FALSE(buf);
}

TEST(Core, OwnerDestroysTheControl) {
    auto* owner = new platform::TComponent(nullptr);
    auto* g = new TGlarion(owner);
    auto* child = new platform::TComponent(g);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(g->ComponentCount(), 1);
    // A deleted child must take itself off its owner's list, or the owner would later free it
    // again.
    delete child;
    EXPECT_EQ(g->ComponentCount(), 0);
    delete owner;  // frees g without a double free (checked by the sanitizers)
}

TEST(Core, UncheckedAccessorsAssertInDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are compiled out with NDEBUG";
#else
    // The threadsafe style runs the test binary again for each death check, so the setup above a
    // check is repeated in the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TGlarion g(nullptr);
    auto a = UniformBitmap(3, 2, Grey(1));
    g.SetBitmap(a.get());
    // The picture is 3 wide and 2 high, so row 2 and column 3 are the first indices outside it.
    EXPECT_DEATH(g.Pixels(2, 0), "row outside the picture");
    EXPECT_DEATH(g.SetPixels(0, 3, Grey(0)), "column outside the picture");
    EXPECT_DEATH(g.ScanLine(-1), "row outside the picture");
    TGlarion empty(nullptr);
    EXPECT_DEATH(empty.ScanLine(0), "row outside the picture");
    TGlarionKernel k(nullptr);
    EXPECT_DEATH(k.Values(3, 0), "kernel weight outside the kernel");
    EXPECT_DEATH(k.SetValues(0, -1, 1), "kernel weight outside the kernel");
#endif
}
