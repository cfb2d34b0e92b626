// State checks shared by the reliability tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include <glarion/glarion.h>

namespace glarion::test {

// What a failed call must leave exactly as it was.
struct TSnapshot {
    int32_t Width, Height;
    std::vector<TRGBPixel> Bitmap;  // the bitmap's pixels
    std::vector<TRGBPixel> Buffer;  // the work buffer's pixels
    int32_t BufferSize;
    bool DirectAccess;
    friend bool operator==(const TSnapshot&, const TSnapshot&) = default;
};

inline TSnapshot Snapshot(const TGlarion& G) {
    const bool loaded = !G.Bitmap()->Empty() && G.Buffer() != nullptr;
    return {G.Bitmap()->Width(), G.Bitmap()->Height(), BitmapPixelsOf(*G.Bitmap()),
            loaded ? PixelsOf(G) : std::vector<TRGBPixel>{}, G.BufferSize(), G.DirectAccess()};
}

// A loaded control has a header of its bitmap's size and a buffer large
// enough for it; out of direct access the bitmap holds the buffer's pixels.
inline void ExpectConsistent(const TGlarion& G) {
    const TBitmap& b = *G.Bitmap();
    if (b.Empty()) return;
    const auto& h = G.BitmapInfo().bmiHeader;
    ASSERT_EQ(h.biWidth, b.Width());
    ASSERT_EQ(h.biHeight, b.Height());
    ASSERT_NE(G.Buffer(), nullptr);
    ASSERT_GE(int64_t{G.BufferSize()}, platform::DibStride(h) * h.biHeight);
    if (!G.DirectAccess()) {
        EXPECT_TRUE(PixelsOf(G) == BitmapPixelsOf(b)) << "the bitmap does not hold the buffer";
    }
}

}  // namespace glarion::test
