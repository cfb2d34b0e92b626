/*
 * Pins down which texts the number parsers accept, the exact message of the EConvertError they
 * throw for the rest, how FloatToStr writes a double, and what Trim cuts off.
 */
#include <gtest/gtest.h>

#include <glarion/platform/sysutils.h>

using namespace platform;

namespace {

// Returns an empty string when nothing is thrown, so a bad text that gets accepted fails the
// comparison; other exception types pass through.
template <class F>
std::string MessageOf(F Fn) {
    try {
        Fn();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "";
}

}  // namespace

TEST(StrToInt, AcceptsWholeIntegersOnly) {
    EXPECT_EQ(StrToInt("1"), 1);
    EXPECT_EQ(StrToInt("-256"), -256);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("2147483647"), INT32_MAX);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    for (const char* bad : {"", "5x", "1.5", "-", "2147483648", " ", "$", "0x"})
        EXPECT_EQ(MessageOf([&] { StrToInt(bad); }), std::string("'") + bad + "' is not a valid integer value")
            << bad;
}

// Blanks around the number are allowed. Forms that strtod would take, such as nan, inf and 0x10,
// are refused, and so is 1e999, which overflows.
TEST(StrToFloat, AcceptsDecimalNumbersOnly) {
    EXPECT_DOUBLE_EQ(StrToFloat("1"), 1.0);
    EXPECT_DOUBLE_EQ(StrToFloat("-2.5"), -2.5);
    EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat("1."), 1.0);
    EXPECT_DOUBLE_EQ(StrToFloat(" 1e3 "), 1000.0);
    for (const char* bad : {"", "1..", "abc", "nan", "inf", "1e", "0x10", "--1", "1e999"})
        EXPECT_EQ(MessageOf([&] { StrToFloat(bad); }),
                  std::string("'") + bad + "' is not a valid floating point value")
            << bad;
}

// 1e15 would need 16 digits and turns to exponent form, while a 15-digit integer stays plain;
// small values switch between 0.00001 and 0.000001.
TEST(FloatToStr, GeneralFormWithFifteenDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {210, "210"},
        {0.498046875, "0.498046875"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-0.5, "-0.5"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {0.99609375, "0.99609375"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(Trim, RemovesControlCharactersAndBlanks) {
    EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
    EXPECT_EQ(Trim("   "), "");
}
