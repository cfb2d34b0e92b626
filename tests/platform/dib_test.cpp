/*
 * Checks that pixels pass between a TBitmap and a caller's 24-bit buffer as bottom-up BGR rows
 * padded to four bytes, that a copy stays within what both sides hold, and that failures come back
 * as 0. Header24 describes the buffer to GetDIBits and SetDIBits, which get no length with the
 * pointer, so each buffer has to be sized to fit its header. MulDiv's rounding and failure value
 * are checked last.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glarion/platform/dib.h>

using namespace platform;

namespace {

BITMAPINFO Header24(int32_t W, int32_t H) {
    BITMAPINFO info{};
    FillDib24Header(info.bmiHeader, W, H);
    return info;
}

}  // namespace

// A row takes 3 bytes a pixel, rounded up to a multiple of 4: width 3 needs 9 and gets 12, while
// 240 needs 720 and gets no padding.
TEST(Dib, StrideIsRoundedToFourBytes) {
    const struct {
        int32_t width;
        int64_t stride;
    } cases[] = {{240, 720}, {3, 12}, {1, 4}, {4, 12}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(DibStride(Header24(c.width, 1).bmiHeader), c.stride) << c.width;
}

TEST(Dib, GetDIBitsReadsBottomUpBgr) {
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas().SetPixels(0, 1, RGB(10, 20, 30));  // bottom-left on screen
    b.Canvas().SetPixels(1, 0, RGB(40, 50, 60));  // top-right on screen
    BITMAPINFO info = Header24(2, 2);
    // With a null buffer nothing is copied; the call reports the size needed, here 2 rows of 8
    // bytes.
    EXPECT_EQ(GetDIBits(&b, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 16u);
    std::vector<uint8_t> buf(16, 0xAA);
    EXPECT_EQ(GetDIBits(&b, 0, 2, buf.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ((std::vector<uint8_t>(buf.begin(), buf.begin() + 3)), (std::vector<uint8_t>{30, 20, 10}));
    // The top row comes second, at byte 8, and its pixel 1 is 3 bytes further on, at 11.
    EXPECT_EQ((std::vector<uint8_t>(buf.begin() + 11, buf.begin() + 14)), (std::vector<uint8_t>{60, 50, 40}));
}

TEST(Dib, SetDIBitsFiresNoChangeAndRoundTrips) {
    TBitmap b;
    b.SetSize(3, 2);
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    BITMAPINFO info = Header24(3, 2);
    std::vector<uint8_t> in(24);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 7);
    EXPECT_EQ(SetDIBits(&b, 0, 2, in.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(changes, 0);
    std::vector<uint8_t> out(24, 0);
    EXPECT_EQ(GetDIBits(&b, 0, 2, out.data(), &info, DIB_RGB_COLORS), 2);
    // Compares 9 of each row's 12 bytes; the last 3 are padding, which a bitmap need not keep.
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 9; ++k) EXPECT_EQ(out[r * 12 + k], in[r * 12 + k]);
}

TEST(Dib, MismatchedHeaderAndBitmapCopyOnlyWhatBothHold) {
    // A buffer of the old size written into a bitmap that grew, and read
    // from one that shrank: no access outside either side.
    TBitmap b;
    b.SetSize(5, 7);
    BITMAPINFO small = Header24(2, 3);
    std::vector<uint8_t> buf(static_cast<size_t>(DibStride(small.bmiHeader) * 3), 9);
    EXPECT_EQ(SetDIBits(&b, 0, 3, buf.data(), &small, DIB_RGB_COLORS), 3);
    // The buffer's first row lands on the bottom row, y = 6, and covers columns 0 and 1; column 2
    // keeps its white.
    EXPECT_EQ(b.Canvas().Pixels(1, 6), RGB(9, 9, 9));
    EXPECT_EQ(b.Canvas().Pixels(2, 6), clWhite);
    BITMAPINFO big = Header24(9, 9);
    std::vector<uint8_t> bigBuf(static_cast<size_t>(DibStride(big.bmiHeader) * 9), 0);
    // Nine rows are asked for but the bitmap has seven, and the result counts the rows copied.
    EXPECT_EQ(GetDIBits(&b, 0, 9, bigBuf.data(), &big, DIB_RGB_COLORS), 7);
    EXPECT_EQ(SetDIBits(&b, 0, 100, bigBuf.data(), &big, DIB_RGB_COLORS), 7);
}

TEST(Dib, FailuresReturnZero) {
    TBitmap empty;
    BITMAPINFO info = Header24(2, 2);
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(GetDIBits(&empty, 0, 2, buf.data(), &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(SetDIBits(&empty, 0, 2, buf.data(), &info, DIB_RGB_COLORS), 0);
    TBitmap b;
    b.SetSize(2, 2);
    BITMAPINFO wrong = info;
    wrong.bmiHeader.biBitCount = 32;
    EXPECT_EQ(GetDIBits(&b, 0, 2, buf.data(), &wrong, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(&b, 5, 2, buf.data(), &info, DIB_RGB_COLORS), 0);
}

// The product needs 64 bits: INT32_MAX * INT32_MAX / INT32_MAX must give INT32_MAX. A zero divisor
// or a result outside 32 bits gives -1, as INT32_MIN * -1 does, so -1 alone does not tell a
// failure from a true quotient of -1.
TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsFailures) {
    const struct {
        int32_t a, b, c, expected;
    } cases[] = {
        {5, 1, 2, 3},           {-5, 1, 2, -3},         {4, 1, 2, 2},          {7, 1, 4, 2},
        {-7, 1, 4, -2},         {3414, 10, 1000, 34},   {5, -1, 2, -3},        {-5, -1, -2, -3},
        {1, 1, 0, -1},          {INT32_MAX, 2, 1, -1},  {INT32_MIN, 1, 1, INT32_MIN},
        {INT32_MIN, -1, 1, -1}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}
