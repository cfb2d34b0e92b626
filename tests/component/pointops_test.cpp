#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fixtures.h"

using namespace glarion;
using namespace glarion::test;

namespace {

// Runs Op on a 1 x N grey picture holding Inputs and returns the results.
std::vector<uint8_t> RunOnGreys(const std::vector<uint8_t>& Inputs, const std::function<void(TGlarion&)>& Op) {
    TGlarion g(nullptr);
    auto b = MakeBitmap(static_cast<int32_t>(Inputs.size()), 1,
                           [&](int32_t, int32_t c) { return Grey(Inputs[static_cast<size_t>(c)]); });
    g.SetBitmap(b.get());
    Op(g);
    EXPECT_FALSE(g.DirectAccess());
    std::vector<uint8_t> out;
    const auto written = BitmapPixelsOf(*g.Bitmap());  // left direct access: bitmap holds it
    for (size_t i = 0; i < Inputs.size(); ++i) {
        const TRGBPixel p = g.Pixels(0, static_cast<int32_t>(i));
        EXPECT_TRUE(p.Blue == p.Green && p.Green == p.Red) << "channels treated alike";
        EXPECT_EQ(written[i], p) << "bitmap written back";
        out.push_back(p.Red);
    }
    return out;
}

}  // namespace

TEST(PointOps, ChannelTable) {
    const struct {
        const char* name;
        std::function<void(TGlarion&)> op;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {"Add 5", [](TGlarion& g) { g.Add(5); }, {0, 250, 255}, {5, 255, 255}},
        {"Add -5", [](TGlarion& g) { g.Add(-5); }, {3, 100}, {0, 95}},
        {"Add 32767", [](TGlarion& g) { g.Add(32767); }, {0}, {255}},
        {"Add -32768", [](TGlarion& g) { g.Add(-32768); }, {255}, {0}},
        {"Subtract 10", [](TGlarion& g) { g.Subtract(10, false); }, {5, 200}, {0, 190}},
        {"Subtract 100 reverse", [](TGlarion& g) { g.Subtract(100, true); }, {30, 200}, {70, 0}},
        {"Subtract -300", [](TGlarion& g) { g.Subtract(-300, false); }, {0}, {255}},
        {"Multiply 0.5", [](TGlarion& g) { g.Multiply(0.5f); }, {5, 7, 255, 1, 3}, {2, 4, 128, 0, 2}},
        {"Multiply 2", [](TGlarion& g) { g.Multiply(2); }, {200, 100}, {255, 200}},
        {"Multiply 0", [](TGlarion& g) { g.Multiply(0); }, {200, 1}, {0, 0}},
        {"Multiply -1", [](TGlarion& g) { g.Multiply(-1); }, {200, 0}, {0, 0}},
        {"Multiply inf", [](TGlarion& g) { g.Multiply(INFINITY); }, {0, 1}, {0, 255}},
        {"Multiply NaN", [](TGlarion& g) { g.Multiply(std::numeric_limits<float>::quiet_NaN()); }, {9, 255}, {0, 0}},
        {"Square", [](TGlarion& g) { g.Square(); }, {15, 16, 0, 1}, {225, 255, 0, 1}},
        {"Invert", [](TGlarion& g) { g.Invert(); }, {0, 1, 255}, {255, 254, 0}},
        {"And 0", [](TGlarion& g) { g.LogicalAnd(0); }, {255, 7}, {0, 0}},
        {"And 0x0F", [](TGlarion& g) { g.LogicalAnd(0x0F); }, {0xAB}, {0x0B}},
        {"Or 255", [](TGlarion& g) { g.LogicalOr(255); }, {0, 7}, {255, 255}},
        {"Xor 255", [](TGlarion& g) { g.LogicalXor(255); }, {0, 1, 200}, {255, 254, 55}},
        {"ShiftLeft 1", [](TGlarion& g) { g.ShiftLeft(1); }, {200, 100}, {144, 200}},
        {"ShiftRight 1", [](TGlarion& g) { g.ShiftRight(1); }, {255}, {127}},
        {"ShiftLeft 8", [](TGlarion& g) { g.ShiftLeft(8); }, {255, 1}, {0, 0}},
        {"ShiftRight 31", [](TGlarion& g) { g.ShiftRight(31); }, {255}, {0}},
        {"ShiftLeft 33", [](TGlarion& g) { g.ShiftLeft(33); }, {3}, {6}},  // count mod 32
        {"ShiftRight 32", [](TGlarion& g) { g.ShiftRight(32); }, {3}, {3}},
    };
    for (const auto& c : cases) EXPECT_EQ(RunOnGreys(c.in, c.op), c.out) << c.name;
}

TEST(PointOps, MultiplyRoundsTheExactProductHalvesToEven) {
    // 0.1f is slightly above 0.1: 5 * 0.1f lies just above 0.5 and rounds up,
    // where rounding 0.5 itself would give 0.
    EXPECT_EQ(RunOnGreys({5, 15, 25}, [](TGlarion& g) { g.Multiply(0.1f); }), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(RunOnGreys({1, 3, 5}, [](TGlarion& g) { g.Multiply(2.5f); }), (std::vector<uint8_t>{2, 8, 12}));
}

TEST(PointOps, InvariantsOnRandomPictures) {
    TGlarion g(nullptr), h(nullptr);
    auto b = RandomBitmap(17, 5, 1);
    g.SetBitmap(b.get());
    h.SetBitmap(b.get());
    const auto original = PixelsOf(g);
    g.Invert();
    g.Invert();
    EXPECT_EQ(PixelsOf(g), original);
    g.Subtract(255, true);
    h.Invert();
    EXPECT_EQ(PixelsOf(g), PixelsOf(h));
    h.LogicalXor(255);
    EXPECT_EQ(PixelsOf(h), original);
    // Padding bytes at row ends are never touched.
    EXPECT_TRUE(PaddingIsZero(g));
}

TEST(PointOps, MultiplyByPointNineAndBackDoesNotRestoreInGeneral) {
    std::vector<uint8_t> in(256);
    for (int i = 0; i < 256; ++i) in[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const auto out = RunOnGreys(in, [](TGlarion& g) {
        g.Multiply(0.9f);
        g.Multiply(10.0f / 9.0f);
    });
    // 0.9f lies just below 0.9, so c * 0.9f falls just short of the half
    // for every c ending in 5 (5 * 0.9f = 4.4999998): those lose 1, since
    // (c - 1) * 0.9f * 10/9 rounds back to c - 1; every other value returns.
    std::vector<uint8_t> want = in;
    for (size_t c = 5; c < 256; c += 10) want[c] = static_cast<uint8_t>(c - 1);
    EXPECT_EQ(out, want);
}

TEST(PointOps, CallerDirectAccessIsKept) {
    TGlarion g(nullptr);
    auto b = UniformBitmap(2, 2, Grey(10));
    g.SetBitmap(b.get());
    g.SetDirectAccess(true);
    g.Add(5);
    g.Add(5);
    EXPECT_TRUE(g.DirectAccess());
    EXPECT_EQ(g.Pixels(0, 0), Grey(20));
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(10));  // not yet written back
    g.SetDirectAccess(false);
    EXPECT_EQ(BitmapPixelsOf(*g.Bitmap())[0], Grey(20));
}

TEST(PointOps, FailedWriteBackLeavesDirectAccess) {
    // The bitmap shrinks to fewer rows than the buffer while the caller is
    // in direct access: the write-back cannot copy every row.
    TGlarion g(nullptr);
    auto b = UniformBitmap(2, 4, Grey(10));
    g.SetBitmap(b.get());
    g.Bitmap()->OnChange = nullptr;
    g.Bitmap()->SetHeight(2);
    EXPECT_THROW(g.Add(1), EGlarionBitmapConvert);
    EXPECT_FALSE(g.DirectAccess());
}
