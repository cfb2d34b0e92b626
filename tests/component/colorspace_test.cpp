/*
 * Checks the conversions from RGB to HSV, HSL and CMYK and back. Tables of worked values pin down
 * the exact components going forward and the truncated bytes coming back. HSLChannel, which turns
 * a hue into one channel, is also called directly with hues outside the circle and with NaN.
 * Triples out of range must raise EColorSpaceConvert, and a sweep over a grid of colours bounds
 * what a round trip may lose.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <limits>
#include <vector>

#include <glarion/glarion.h>

using namespace glarion;

namespace {

std::string Show(TRGBPixel P) {
    char text[24];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", P.Red, P.Green, P.Blue);
    return text;
}

// One colour in all four spaces. Every value is exact: the dyadic ones as
// written, the others as the double nearest the fraction.
struct TForwardCase {
    TRGBPixel RGB;
    THSV HSV;
    THSL HSL;
    TCMYK CMYK;
};

// For (200, 100, 50), HSV has S = 150 / 200 = 0.75, while HSL has L = (200 + 50) / 512 =
// 0.48828125 and S = 150 / 250 = 0.6. In CMYK, K = 255 - 200 = 55, and C, M and Y are the
// distances from the maximum: 0, 100 and 150.
const TForwardCase kForward[] = {
    {RGBPixel(255, 0, 0), {0, 1, 1}, {0, 1, 0.498046875}, {0, 255, 255, 0}},
    {RGBPixel(0, 255, 0), {120, 1, 1}, {120, 1, 0.498046875}, {255, 0, 255, 0}},
    {RGBPixel(0, 0, 255), {240, 1, 1}, {240, 1, 0.498046875}, {255, 255, 0, 0}},
    {RGBPixel(255, 255, 0), {60, 1, 1}, {60, 1, 0.498046875}, {0, 0, 255, 0}},
    {RGBPixel(0, 255, 255), {180, 1, 1}, {180, 1, 0.498046875}, {255, 0, 0, 0}},
    {RGBPixel(255, 0, 255), {300, 1, 1}, {300, 1, 0.498046875}, {0, 255, 0, 0}},
    {RGBPixel(255, 255, 255), {0, 0, 1}, {0, 0, 0.99609375}, {0, 0, 0, 0}},
    {RGBPixel(0, 0, 0), {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 255}},
    {RGBPixel(10, 20, 30), {210, 2.0 / 3, 30.0 / 255}, {210, 0.5, 0.078125}, {20, 10, 0, 225}},
    {RGBPixel(200, 100, 50), {20, 0.75, 200.0 / 255}, {20, 0.6, 0.48828125}, {0, 100, 150, 55}},
    // L = 0.748046875 > 0.5: S divides by 512 - max - min = 129.
    {RGBPixel(255, 128, 128), {0, 127.0 / 255, 1}, {0, 127.0 / 129, 0.748046875}, {0, 127, 127, 0}},
};

TEST(ColorSpace, ForwardConversionsGiveExactComponents) {
    for (const auto& c : kForward) {
        SCOPED_TRACE(Show(c.RGB));
        const THSV hsv = RGBToHSV(c.RGB);
        // Compared without a tolerance: reordering the floating-point steps so that the last bit
        // moves is enough to fail here.
        EXPECT_EQ(hsv.H, c.HSV.H);
        EXPECT_EQ(hsv.S, c.HSV.S);
        EXPECT_EQ(hsv.V, c.HSV.V);
        const THSL hsl = RGBToHSL(c.RGB);
        EXPECT_EQ(hsl.H, c.HSL.H);
        EXPECT_EQ(hsl.S, c.HSL.S);
        EXPECT_EQ(hsl.L, c.HSL.L);
        EXPECT_EQ(RGBToCMYK(c.RGB), c.CMYK);
    }
}

TEST(ColorSpace, CmykTravelsAsOneWordWithCInTheLowByte) {
    if constexpr (std::endian::native == std::endian::little) {
        // std::bit_cast compiles only while TCMYK is trivially copyable and as large as the word.
        // The value depends on byte order, hence the little-endian condition.
        EXPECT_EQ(std::bit_cast<uint32_t>(RGBToCMYK(RGBPixel(10, 20, 30))), 20u | 10u << 8 | 0u << 16 | 225u << 24);
    }
}

// Fractions are cut off, not rounded: HSV (300, 0.25, 0.75) gives 0.75 * 255 = 191.25, so 191, and
// 0.75 * (1 - 0.25) * 255 = 143.4, so 143. A hue of 360 is accepted and equals 0.
TEST(ColorSpace, BackConversionsTruncate) {
    const struct {
        THSV HSV;
        TRGBPixel RGB;
    } hsv[] = {
        {{0, 1, 1}, RGBPixel(255, 0, 0)},
        {{360, 1, 1}, RGBPixel(255, 0, 0)},
        {{0, 1, 0.5}, RGBPixel(127, 0, 0)},  // 127.5 truncates
        {{60, 0.5, 1}, RGBPixel(255, 255, 127)},
        {{300, 0.25, 0.75}, RGBPixel(191, 143, 191)},
        {{0, 0, 1}, RGBPixel(255, 255, 255)},
        {{360, 0, 1}, RGBPixel(255, 255, 255)},
        {{0, 0, 0}, RGBPixel(0, 0, 0)},
        {{120, 1, 0}, RGBPixel(0, 0, 0)},
    };
    for (const auto& c : hsv) {
        SCOPED_TRACE(testing::Message() << "HSV " << c.HSV.H << ", " << c.HSV.S << ", " << c.HSV.V);
        EXPECT_EQ(Show(HSVToRGB(c.HSV)), Show(c.RGB));
    }

    const struct {
        THSL HSL;
        TRGBPixel RGB;
    } hsl[] = {
        {{120, 1, 0.5}, RGBPixel(0, 255, 0)},
        {{0, 0, 1}, RGBPixel(255, 255, 255)},
        {{240, 1, 0.25}, RGBPixel(0, 0, 127)},
        {{0, 0, 0.99609375}, RGBPixel(254, 254, 254)},  // white's own lightness
        {{360, 1, 0.5}, RGBPixel(255, 0, 0)},
        {{0, 1, 1}, RGBPixel(255, 255, 255)},
        {{0, 0, 0}, RGBPixel(0, 0, 0)},
        {{360, 0, 0}, RGBPixel(0, 0, 0)},
    };
    for (const auto& c : hsl) {
        SCOPED_TRACE(testing::Message() << "HSL " << c.HSL.H << ", " << c.HSL.S << ", " << c.HSL.L);
        EXPECT_EQ(Show(HSLToRGB(c.HSL)), Show(c.RGB));
    }

    // A channel is 255 minus the sum of its ink and K, held at 0: (100, 0, 0, 200) gives 0 for 255
    // - 300, then 55 twice. A sum kept in eight bits would wrap to 44 and give 211.
    const struct {
        TCMYK CMYK;
        TRGBPixel RGB;
    } cmyk[] = {
        {{100, 0, 0, 200}, RGBPixel(0, 55, 55)},  // C + K passes 255 without wrapping
        {{0, 0, 0, 0}, RGBPixel(255, 255, 255)},
        {{0, 0, 0, 255}, RGBPixel(0, 0, 0)},
        {{10, 200, 255, 255}, RGBPixel(0, 0, 0)},
        {{255, 255, 255, 255}, RGBPixel(0, 0, 0)},
        {{20, 10, 0, 225}, RGBPixel(10, 20, 30)},
    };
    for (const auto& c : cmyk) {
        SCOPED_TRACE(testing::Message() << "CMYK " << int(c.CMYK.C) << ", " << int(c.CMYK.M) << ", "
                                        << int(c.CMYK.Y) << ", " << int(c.CMYK.K));
        EXPECT_EQ(Show(CMYKToRGB(c.CMYK)), Show(c.RGB));
    }
}

// The arguments are M1, M2 and the hue. The channel climbs from M1 to M2 between 0 and 60, stays
// there to 180, falls back by 240 and rests at M1 beyond. At 210 it is (240 - 210) / 60 = 0.5 of
// the way up, so 127.
TEST(ColorSpace, HslChannelWrapsTheHueAndFollowsTheRamps) {
    const struct {
        double Hue;
        uint8_t Byte;
    } cases[] = {
        {0, 0},     {30, 127},  // rising ramp: 0.5 * 255 truncates
        {60, 255},  {180, 255}, {210, 127},  // falling ramp
        {240, 0},   {300, 0},   {360, 0},    {420, 255},  // 420 wraps to 60
        {390, 127}, {-30, 0},   {-150, 127},  // -150 wraps to 210
    };
    for (const auto& c : cases) EXPECT_EQ(HSLChannel(0, 1, c.Hue), c.Byte) << "hue " << c.Hue;
    EXPECT_EQ(HSLChannel(0.25, 0.75, 120), 191);  // M2 on the plateau
    EXPECT_EQ(HSLChannel(0.25, 0.75, 270), 63);   // M1 past 240
    EXPECT_EQ(HSLChannel(0.25, 0.75, 30), 127);   // halfway up the ramp: 0.5

    // Called directly, it takes any doubles; channels stay within a byte.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2 * 255 = 510 must be limited before the conversion, because a double outside the target
    // integer's range has no defined result.
    EXPECT_EQ(HSLChannel(0, 2, 120), 255);
    EXPECT_EQ(HSLChannel(0, 1e300, 120), 255);
    EXPECT_EQ(HSLChannel(-1, 0, 300), 0);
    EXPECT_EQ(HSLChannel(nan, nan, 100), 0);
    EXPECT_EQ(HSLChannel(0.5, 1, nan), 127);  // a NaN hue falls through to M1
}

TEST(ColorSpace, RangeErrorsNameTheSpace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each triple is H, S and V (or L); one field is off in each.
    const std::vector<std::array<double, 3>> bad = {
        {0, 1.0000001, 0.5}, {0, -0.0001, 0.5}, {0, 0.5, 1.0000001}, {0, 0.5, -0.0001},
        {360.5, 0.5, 0.5},   {-0.0001, 0.5, 0.5}, {nan, 0.5, 0.5},   {0, nan, 0.5},
        {0, 0.5, nan},       {inf, 0.5, 0.5},   {0, -inf, 0.5},
    };
    // NaN compares false with everything, so a check that asks only whether a value is too low or
    // too high would let it through.
    for (const auto& v : bad) {
        SCOPED_TRACE(testing::Message() << v[0] << ", " << v[1] << ", " << v[2]);
        try {
            HSVToRGB({v[0], v[1], v[2]});
            ADD_FAILURE() << "HSV accepted";
        } catch (const EColorSpaceConvert& e) {
            EXPECT_EQ(e.Message(), "HSV values out of range.");
        }
        try {
            HSLToRGB({v[0], v[1], v[2]});
            ADD_FAILURE() << "HSL accepted";
        } catch (const EColorSpaceConvert& e) {
            EXPECT_EQ(e.Message(), "HSL values out of range.");
        }
    }
}

// Every 7th level per channel, and 255.
std::vector<int> StridedLevels() {
    std::vector<int> levels;
    // The steps end at 252, so 255 has to be added. The 38 levels make 54,872 colours in the three
    // nested loops of the round-trip test.
    for (int v = 0; v < 256; v += 7) levels.push_back(v);
    levels.push_back(255);
    return levels;
}

TEST(ColorSpace, RoundTripsLoseAtMostTheTruncatedUnit) {
    const std::vector<int> levels = StridedLevels();
    for (int r : levels)
        for (int g : levels)
            for (int b : levels) {
                const TRGBPixel p = RGBPixel(uint8_t(r), uint8_t(g), uint8_t(b));
                const int in[3] = {r, g, b};

                // HSV: never higher, at most one unit lower.
                const TRGBPixel hsv = HSVToRGB(RGBToHSV(p));
                const int outV[3] = {hsv.Red, hsv.Green, hsv.Blue};
                // HSL: the lightness scale of 512 takes exactly one unit from
                // every channel above 0 (white comes back as 254).
                const TRGBPixel hsl = HSLToRGB(RGBToHSL(p));
                const int outL[3] = {hsl.Red, hsl.Green, hsl.Blue};
                for (int c = 0; c < 3; ++c) {
                    // A product meant to be whole can land just below it and truncate to one less.
                    // For a channel of 0 the lower bound is -1, and the upper bound alone holds it
                    // at 0.
                    ASSERT_TRUE(outV[c] <= in[c] && outV[c] >= in[c] - 1) << Show(p) << " via HSV gives " << Show(hsv);
                    // A channel v returns as v * 255 / 256, truncated: 200 gives 199.2, so 199.
                    // The part lost before truncation, v / 256, lies between 0 and 1 for v from 1
                    // to 255.
                    ASSERT_EQ(outL[c], in[c] == 0 ? 0 : in[c] - 1) << Show(p) << " via HSL gives " << Show(hsl);
                }
                // No loss is allowed here, as the sums are whole numbers: K = 255 - max and C =
                // max - R, so 255 - (C + K) is R again.
                ASSERT_EQ(CMYKToRGB(RGBToCMYK(p)), p) << Show(p);

                // The forward conversions stay within their ranges.
                const THSV v = RGBToHSV(p);
                const THSL l = RGBToHSL(p);
                ASSERT_TRUE(v.H >= 0 && v.H < 360 && v.S >= 0 && v.S <= 1 && v.V >= 0 && v.V <= 1) << Show(p);
                ASSERT_TRUE(l.H >= 0 && l.H < 360 && l.S >= 0 && l.S <= 1 && l.L >= 0 && l.L <= 1) << Show(p);
                const TCMYK k = RGBToCMYK(p);
                // K is measured from the highest channel, which leaves that channel's own ink at
                // 0.
                ASSERT_TRUE(k.C == 0 || k.M == 0 || k.Y == 0) << Show(p);
            }
}

}  // namespace
