// The colour-space routines with every component at its extremes: run in
// the sanitizer build, a float conversion out of range or a division by zero
// stops the test; in every build only EColorSpaceConvert may escape, and the
// forward conversions give components in their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <glarion/glarion.h>

namespace glarion::test {
namespace {

std::vector<double> DoubleExtremes() {
    using L = std::numeric_limits<double>;
    return {L::quiet_NaN(), -L::infinity(), -L::max(), -361, -1, -L::denorm_min(), -0.0, 0.0, L::denorm_min(),
            0.5, 1, 1 + L::epsilon(), 120, 359.999, 360, 720, L::max(), L::infinity()};
}

TEST(ColorSpaceExtremes, InverseConversionsRaiseOnlyTheirOwnError) {
    const auto values = DoubleExtremes();
    for (double a : values)
        for (double b : values)
            for (double c : values) {
                SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c));
                try {
                    (void)HSVToRGB({a, b, c});
                } catch (const EColorSpaceConvert& e) {
                    EXPECT_EQ(e.Message(), "HSV values out of range.");
                }
                try {
                    (void)HSLToRGB({a, b, c});
                } catch (const EColorSpaceConvert& e) {
                    EXPECT_EQ(e.Message(), "HSL values out of range.");
                }
                EXPECT_NO_THROW((void)HSLChannel(a, b, c));
            }
}

TEST(ColorSpaceExtremes, ForwardConversionsStayInRange) {
    const uint8_t bytes[] = {0, 1, 31, 32, 127, 128, 254, 255};
    for (uint8_t r : bytes)
        for (uint8_t g : bytes)
            for (uint8_t b : bytes) {
                SCOPED_TRACE(std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b));
                const TRGBPixel p = RGBPixel(r, g, b);
                const THSV hsv = RGBToHSV(p);
                EXPECT_TRUE(hsv.H >= 0 && hsv.H < 360 && hsv.S >= 0 && hsv.S <= 1 && hsv.V >= 0 && hsv.V <= 1);
                const THSL hsl = RGBToHSL(p);
                EXPECT_TRUE(hsl.H >= 0 && hsl.H < 360 && hsl.S >= 0 && hsl.S <= 1 && hsl.L >= 0 && hsl.L <= 1);
                // Every result of a forward conversion converts back without
                // an error.
                EXPECT_NO_THROW((void)HSVToRGB(hsv));
                EXPECT_NO_THROW((void)HSLToRGB(hsl));
                for (uint8_t k : bytes) EXPECT_NO_THROW((void)CMYKToRGB({r, g, b, k}));
                (void)RGBToCMYK(p);
            }
}

}  // namespace
}  // namespace glarion::test
