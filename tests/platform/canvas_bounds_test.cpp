// The stretching copy at the limits of 32-bit rectangles.
#include <gtest/gtest.h>

#include <glarion/platform/graphics.h>

namespace {

using platform::Rect;
using platform::TBitmap;

TEST(CanvasBounds, RectanglesSpanningTheWholeRangeMapExactly) {
    // Destination and source both run from INT32_MIN to INT32_MAX: the
    // mapping is the identity, so every visible pixel is copied 1:1. With
    // D * s computed in 64 bits, the index of the pixels near the origin
    // (about 2^31 * 2^32) overflowed.
    TBitmap src, dst;
    src.SetSize(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) src.Canvas().SetPixels(x, y, platform::RGB(uint8_t(10 * x), uint8_t(100 + y), 7));
    dst.SetSize(3, 2);
    const auto all = Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    dst.Canvas().CopyRect(all, src.Canvas(), all);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dst.Canvas().Pixels(x, y), src.Canvas().Pixels(x, y)) << x << "," << y;
}

}  // namespace
