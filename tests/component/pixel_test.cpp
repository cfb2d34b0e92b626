// The shared pixel arithmetic over its whole input range where that range
// is small, against plainly written rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "kernel_scale.h"
#include "pixel.h"

namespace glarion {
namespace {

TEST(PixelArithmetic, LimitByteOverEvery16BitValueAndWideExtremes) {
    for (int32_t v = INT16_MIN; v <= INT16_MAX; ++v) {
        const int want = v < 0 ? 0 : (v > 255 ? 255 : v);
        ASSERT_EQ(LimitByte(static_cast<int16_t>(v)), want) << v;
        ASSERT_EQ(LimitByte(v), want) << v;
        if (v >= 0) {
            ASSERT_EQ(LimitByte(static_cast<uint32_t>(v)), want) << v;
        }
    }
    EXPECT_EQ(LimitByte(std::numeric_limits<int64_t>::min()), 0);
    EXPECT_EQ(LimitByte(std::numeric_limits<int64_t>::max()), 255);
    EXPECT_EQ(LimitByte(std::numeric_limits<uint32_t>::max()), 255);
}

// Every half up to 2^20 and the largest ones, each with its two
// neighbours, in the three floating types.
template <class F>
void ExpectRoundingLikeNearbyint() {
    const auto check = [](F v) {
        ASSERT_EQ(RoundHalvesToEven(v), static_cast<uint32_t>(std::nearbyint(v))) << static_cast<long double>(v);
    };
    for (uint32_t k = 0; k < (1u << 21); ++k) {
        const F half = static_cast<F>(k) / 2;
        check(half);
        check(std::nextafter(half, F(0)));
        check(std::nextafter(half, F(1u << 22)));
    }
    const F top = std::nextafter(static_cast<F>(2147483648.0), F(0));
    for (F v = top, n = 0; n < 64; v = std::nextafter(v, F(0)), ++n) check(v);
}

TEST(PixelArithmetic, RoundHalvesToEvenMatchesNearbyint) {
    ExpectRoundingLikeNearbyint<float>();
    ExpectRoundingLikeNearbyint<double>();
    ExpectRoundingLikeNearbyint<long double>();
}

TEST(PixelArithmetic, ShiftHalvesToEvenMatchesTheDefaultRounding) {
    const auto want = [](uint32_t P, uint32_t S) {
        return static_cast<uint32_t>(std::nearbyint(std::ldexp(double(P), -int(S))));
    };
    for (uint32_t s = 1; s <= 31; ++s) {
        // Every value whose result is a byte for the shifts the byte loops
        // use, every neighbourhood of a half, and the top of the range.
        if (s <= 8) {
            for (uint32_t p = 0; p < (256u << s); ++p) ASSERT_EQ(ShiftHalvesToEven(p, s), want(p, s)) << p << " >> " << s;
        }
        for (uint64_t k = 1; k < 4096; ++k) {
            const uint64_t half = k << (s - 1);
            for (const uint64_t p : {half - 1, half, half + 1}) {
                if (p > UINT32_MAX - (1u << (s - 1))) continue;
                ASSERT_EQ(ShiftHalvesToEven(uint32_t(p), s), want(uint32_t(p), s)) << p << " >> " << s;
            }
        }
        const uint32_t last = UINT32_MAX - (1u << (s - 1));
        for (uint32_t p = last - 256; p != last + 1; ++p) ASSERT_EQ(ShiftHalvesToEven(p, s), want(p, s)) << p << " >> " << s;
    }
}

TEST(PixelArithmetic, MajorityOverEveryOrderOfThreeChannels) {
    // Each channel of P below, equal to or above Q's: all 27 patterns.
    const TRGBPixel Q{1, 128, 254};
    for (int pattern = 0; pattern < 27; ++pattern) {
        int order[3], greater = 0, less = 0;
        for (int ch = 0, k = pattern; ch < 3; ++ch, k /= 3) {
            order[ch] = k % 3 - 1;  // -1 below, 0 equal, +1 above
            greater += order[ch] > 0;
            less += order[ch] < 0;
        }
        const TRGBPixel P{uint8_t(Q.Blue + order[0]), uint8_t(Q.Green + order[1]), uint8_t(Q.Red + order[2])};
        SCOPED_TRACE(pattern);
        EXPECT_EQ(MajorityGreater(P, Q), greater >= 2);
        EXPECT_EQ(MajorityGreater(Q, P), less >= 2);
        EXPECT_EQ(MinPixel(P, Q), greater >= 2 ? Q : P);
        EXPECT_EQ(MaxPixel(P, Q), less >= 2 ? Q : P);
    }
}

TEST(PixelArithmetic, ScaleSumIsMulDivForEverySumMulDivTakes) {
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1000001, -65536, -255, -7, -3, -2, -1, 0, 1, 2, 3, 5,
                              7, 255, 256, 1000, 65535, 1 << 24, INT32_MAX - 1, INT32_MAX};
    for (const int32_t s : values)
        for (const int32_t m : values)
            for (const int32_t d : values) {
                const int32_t want = platform::MulDiv(s, m, d);
                ASSERT_EQ(ScaleSum(int64_t{s}, m, d), want) << s << " * " << m << " / " << d;
                ASSERT_EQ(ScaleSum(int128{s}, m, d), want) << s << " * " << m << " / " << d;
            }
    // Wider sums follow the same rule.
    EXPECT_EQ(ScaleSum(int64_t{1} << 40, 1, 1 << 20), 1 << 20);
    EXPECT_EQ(ScaleSum((int64_t{3} << 40) + (int64_t{1} << 19), 1, -(1 << 20)), -(3 << 20) - 1);
    EXPECT_EQ(ScaleSum(int128{1} << 100, 1, 1), -1);
}

}  // namespace
}  // namespace glarion
