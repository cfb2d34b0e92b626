// The operation table: its names, its argument parsing and refusals, its
// examples, the kernel factory and the planes that follow a flip.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>

#include <glarion/operations.h>

#include "fixtures.h"

namespace glarion::test {
namespace {

// Gives the tests a row of the table by its token. Token must name an existing row, since the
// reference returned is to that row; a failed lookup is reported together with the token asked
// for.
const TOperation& Op(std::string_view Token) {
    const TOperation* op = FindOperation(Token);
    EXPECT_NE(op, nullptr) << Token;
    return *op;
}

TEST(OperationTable, NamesAreUniqueAndEveryExampleRuns) {
    // insert().second is false for a value already in the set, so a second row with the same token
    // or method name fails under its own name.
    std::set<std::string> tokens, methods;
    for (const TOperation& op : Operations()) {
        EXPECT_TRUE(tokens.insert(TokenName(op)).second) << op.Name;
        EXPECT_TRUE(methods.insert(MethodName(op)).second) << op.Name;
        EXPECT_FALSE(op.Family.empty()) << op.Name;
        // Every row shows itself at work: benchmarks and galleries run these.
        EXPECT_EQ(op.Examples.empty(), op.Arguments.empty()) << op.Name;
        std::vector<std::string> examples = op.Examples;
        // A row without examples still gets one run, on the empty text that stands for a call
        // without arguments.
        if (examples.empty()) examples.push_back("");
        for (const std::string& example : examples) {
            const auto bitmap = RandomBitmap(9, 7, 3);
            // A fresh control for each example keeps one example's result from becoming the next
            // one's input.
            TGlarion g(nullptr);
            g.SetBitmap(bitmap.get());
            TArgValues args = ParseExample(op, example);
            // An example is only text, so its picture arguments are pointed at the test bitmap
            // here, before the call. args and op.Arguments run in step: index i means the same
            // argument in both.
            for (size_t i = 0; i < args.size(); ++i)
                if (op.Arguments[i].Kind == TArgKind::Picture) args[i].Picture = bitmap.get();
            EXPECT_NO_THROW(op.Call(g, args)) << op.Name << "=" << example;
        }
    }
    // The token runs the words together in lower case, while the method name keeps the word breaks
    // as underscores.
    EXPECT_EQ(MethodName(Op("logicaland")), "logical_and");
    EXPECT_EQ(MethodName(Op("zoomin")), "zoom_in");
    EXPECT_EQ(FindOperation("LogicalAnd"), nullptr);  // tokens are lower case
    // An empty example gives the bare name without parentheses. A kernel's title shows only its
    // size: of 2,1,0,0,1,1,0,4,5 just the leading 2 and 1 appear, as 2x1.
    EXPECT_EQ(ExampleTitle(Op("median"), ""), "Median");
    EXPECT_EQ(ExampleTitle(Op("subtract"), "255,reverse"), "Subtract(255,reverse)");
    EXPECT_EQ(ExampleTitle(Op("applykernel"), "2,1,0,0,1,1,0,4,5"), "ApplyKernel(2x1)");
}

// Usage puts optional arguments in brackets and separates the allowed words by bars. HelpLine and
// DocSentence word the same description twice: the help uses the usage names (V, FILE, DIR), the
// doc the parameter names in backquotes (v, other, direction), with a capital and a full stop.
TEST(OperationTable, UsageHelpAndDocFollowTheArguments) {
    const struct {
        const char* Token;
        const char* Usage;
        const char* Help;
        const char* Doc;
    } cases[] = {
        {"subtract", "subtract=V[,reverse]",
         "subtracts V from every channel (reverse: the channel from V), limited to 0..255",
         "Subtracts `v` from every channel (`reverse`: the channel from `v`), limited to 0..255."},
        {"alphablend", "alphablend=FILE,OP,ALPHA,BITMAPALPHA[,premultiplied]",
         "composes the picture FILE (B) with this one (A) by the operator OP",
         "Composes the picture `other` (B) with this one (A) by the operator `op`."},
        {"flip", "flip=vertical|horizontal|both", nullptr, nullptr},
        {"sobel", "sobel=vertical|horizontal", nullptr, nullptr},
        {"motionblur", "motionblur=DIR,PASSES", "averages along DIR's line, PASSES times",
         "Averages along `direction`'s line, `passes` times."},
        {"median", "median", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const TOperation& op = Op(c.Token);
        EXPECT_EQ(Usage(op), c.Usage);
        // A null Help or Doc in the table means that only the usage line is compared for that row.
        if (c.Help) {
            EXPECT_EQ(HelpLine(op), c.Help);
        }
        if (c.Doc) {
            EXPECT_EQ(DocSentence(op), c.Doc);
        }
    }
}

TEST(OperationTable, ArgumentsParseStrictlyInTheirOwnWords) {
    const struct {
        const char* Token;
        std::vector<std::string> Texts;
        const char* Message;
    } refused[] = {
        {"invert", {"1"}, "expected 0 arguments, got 1"},
        {"add", {}, "expected 1 argument, got 0"},
        {"subtract", {"1", "reverse", "x"}, "expected 1 to 2 arguments, got 3"},
        {"add", {"5x"}, "'5x' is not an integer from -32768 to 32767"},
        {"add", {"32768"}, "'32768' is not an integer from -32768 to 32767"},
        {"logicaland", {"-1"}, "'-1' is not an integer from 0 to 255"},
        {"subtract", {"1", "reversed"}, "'reversed' is not one of reverse"},
        {"multiply", {"0x1p3"}, "'0x1p3' is not a number"},
        {"multiply", {"1e39"}, "'1e39' is out of range"},
        {"multiply", {"1e400"}, "'1e400' is not a number"},
        {"sobel", {"up"}, "'up' is not one of vertical, horizontal"},
        {"compass", {"top_left"}, "'top_left' is not one of top, bottom, right, left, topright, bottomright, "
                                  "bottomleft, topleft"},
        {"alphablend", {"", "over", "1", "1"}, "FILE is empty"},
        {"applykernel", {"1", "1", "0", "0", "1", "1", "0"},
         "expected W,H,CX,CY,MULTIPLIER,DIVISOR,BIAS and W x H weights, got 7 arguments"},
        {"applykernel", {"2", "1", "0", "0", "1", "1", "0", "5"}, "expected 2 x 1 = 2 weights, got 1"},
        {"applykernel", {"1", "1", "1", "0", "1", "1", "0", "5"}, "'1' is not an integer from 0 to 0"},
    };
    // Some limits depend on earlier arguments: a kernel of width 1 leaves 0 as the only centre
    // column, hence "from 0 to 0". The two overflows differ as well: 1e39 fits a double but not a
    // float and is out of range, while 1e400 fits neither and is reported as not a number.
    for (const auto& c : refused) {
        // Caught by hand because the exact message is compared, which EXPECT_THROW cannot do. An
        // exception of another type passes this handler and fails the test.
        try {
            ParseArguments(Op(c.Token), c.Texts);
            ADD_FAILURE() << c.Token << ": accepted";
        } catch (const EGlarionArgument& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Token;
        }
    }
    const TArgValues blend = ParseArguments(Op("alphablend"), {"b.png", "atop", "+0.25", "1", "premultiplied"});
    EXPECT_EQ(blend[0].File, "b.png");
    EXPECT_EQ(blend[1].Integer, aoAtop);
    // A leading plus sign is accepted, and 0.25 is exact in binary, so plain equality holds.
    EXPECT_EQ(blend[2].Real, 0.25f);
    EXPECT_EQ(blend[4].Integer, 1);
    // An optional argument left out keeps its place in the result with the value 0, so index 1
    // exists although one text was given.
    EXPECT_EQ(ParseArguments(Op("subtract"), {"7"})[1].Integer, 0);  // the flag left out
    EXPECT_EQ(ParseArguments(Op("emboss"), {"bottomleft"})[0].Integer, dirBottomLeft);
    EXPECT_EQ(ParseArguments(Op("smooth"), {"horizontal"})[0].Integer, 0);
}

// Decimals are rounded once, straight to single precision.
TEST(OperationTable, DecimalsRoundOnceToSinglePrecision) {
    // Floats just above 0.5 are 2^-24 apart, so 0.5 + 2^-25 is a tie. The last digit lifts this
    // text just above it, and it must round up. Going through a double would drop that digit,
    // leave the tie and give 0.5.
    EXPECT_EQ(ParseSingle("0.5000000298023223876953125000001"), std::nextafter(0.5f, 1.0f));
    EXPECT_EQ(ParseSingle("0.5000000298023223876953125"), 0.5f);  // the halfway point: to even
    // Just above the largest float, yet rounding down to it.
    EXPECT_EQ(ParseSingle("340282356779733661637539395458142568447"), FLT_MAX);
    EXPECT_EQ(ParseSingle("-3.4028235e38"), -FLT_MAX);
    EXPECT_THROW(ParseSingle("340282356779733661637539395458142568448"), EGlarionArgument);  // halfway: up, to inf
    // A value too small for a float becomes zero and keeps its sign, whereas one too large is
    // refused.
    EXPECT_EQ(ParseSingle("1e-50"), 0.0f);
    EXPECT_TRUE(std::signbit(ParseSingle("-1e-50")));
    // The smallest float above zero is about 1.4e-45. 1e-45 is more than half of that, so it
    // rounds up to it instead of down to zero.
    EXPECT_EQ(ParseSingle("1e-45"), std::nextafter(0.0f, 1.0f));
    // Infinity is accepted when written as a word, though a decimal that would round to it throws.
    EXPECT_TRUE(std::isinf(ParseSingle("inf")));
    EXPECT_TRUE(std::isnan(ParseSingle("nan")));
}

TEST(OperationTable, MakeKernelSetsEveryPartAndRefusesBadShapes) {
    // The weights and the other parts all differ, so two swapped arguments would show. Weights go
    // row by row, Col + Row * 3: index 3 is column 0 of row 1, the value 4.
    const int32_t weights[] = {1, -2, 3, 4, 5, -6};
    const auto k = MakeKernel(weights, 3, 2, 2, 1, 7, -3, 11);
    EXPECT_EQ(k->Width(), 3);
    EXPECT_EQ(k->Height(), 2);
    EXPECT_EQ(k->Values(0, 0), 1);
    EXPECT_EQ(k->Values(2, 0), 3);
    EXPECT_EQ(k->Values(0, 1), 4);
    EXPECT_EQ(k->Values(2, 1), -6);
    EXPECT_EQ(k->CenterX(), 2);
    EXPECT_EQ(k->CenterY(), 1);
    EXPECT_EQ(k->Multiplier(), 7);
    EXPECT_EQ(k->Divisor(), -3);
    EXPECT_EQ(k->Bias(), 11);
    const std::span<const int32_t> six(weights), five = six.first(5);
    // Five weights cannot fill 3 x 2. The next two calls have enough weights but a centre outside
    // the kernel: column 3 where 0 to 2 exist, and row -1.
    EXPECT_THROW(MakeKernel(five, 3, 2, 0, 0), EGlarionKernel);
    EXPECT_THROW(MakeKernel(six, 3, 2, 3, 0), EGlarionKernel);
    EXPECT_THROW(MakeKernel(six, 3, 2, 0, -1), EGlarionKernel);
    // An empty list does match 0 x 2 = 0 weights, so this shape has to be refused for its zero
    // width, not for the count.
    EXPECT_THROW(MakeKernel({}, 0, 2, 0, 0), EGlarionKernel);
}

// A plane carried beside the picture (one byte a pixel, top row first)
// ends up where the operation puts the pixels, resampled as they are.
TEST(OperationTable, APlaneFollowsThePixels) {
    constexpr int32_t w = 7, h = 5;
    // Y counts from the top row. 37 is odd, so the 35 pixels get 35 different values modulo 256
    // and a misplaced pixel cannot pass for another in the unscaled cases.
    const auto value = [](int32_t X, int32_t Y) { return static_cast<uint8_t>((Y * w + X) * 37 % 256); };
    const auto bitmap =
        MakeBitmap(w, h, [&](int32_t r, int32_t c) { return TRGBPixel{value(c, h - 1 - r), 0, 0}; });
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"flip", {"vertical"}},       {"flip", {"horizontal"}},   {"flip", {"both"}},
        {"crop", {"2,1,4,3"}},        {"crop", {"0,0,7,5"}},      {"rotate", {"90"}},
        {"rotate", {"180"}},          {"rotate", {"270"}},        {"resize", {"3", "11", "nearest"}},
        {"resize", {"160%", "0"}},    {"resize", {"0", "2", "area"}}, {"resize", {"9", "4", "lanczos3"}},
    };
    for (const auto& [name, texts] : cases) {
        std::vector<std::string> parts;
        for (const auto& t : texts)
            for (size_t start = 0, comma;; start = comma + 1) {
                // Splits a text such as "2,1,4,3" into four arguments; one without a comma stays
                // whole. At the last part comma is npos, and substr cuts the oversized length at
                // the end of the text.
                comma = t.find(',', start);
                parts.push_back(t.substr(start, comma - start));
                if (comma == std::string::npos) break;
            }
        TGlarion g(nullptr);
        g.SetBitmap(bitmap.get());
        std::vector<uint8_t> plane(w * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) plane[static_cast<size_t>(y * w + x)] = value(x, y);
        const TOperation& op = Op(name);
        // Has to stop the test, because MapPlane is called below.
        ASSERT_NE(op.MapPlane, nullptr) << name;
        const TArgValues args = ParseArguments(op, parts);
        op.Call(g, args);
        // Takes the old width and height, as the plane still has the layout from before the
        // operation, and the same arguments as the call on the picture.
        op.MapPlane(args, plane, w, h);
        const int32_t nw = g.BitmapInfo().bmiHeader.biWidth, nh = g.BitmapInfo().bmiHeader.biHeight;
        // The size must agree before the loops below index the plane by the new width and height.
        ASSERT_EQ(plane.size(), static_cast<size_t>(nw * nh)) << name << " " << texts[0];
        // The plane starts with the top row and the scan lines with the bottom one, so plane row y
        // is compared with scan line nh - 1 - y.
        for (int32_t y = 0; y < nh; ++y)
            for (int32_t x = 0; x < nw; ++x)
                EXPECT_EQ(plane[static_cast<size_t>(y * nw + x)], g.ScanLine(nh - 1 - y).Pixels(x).Blue)
                    << name << " " << texts[0] << " at " << x << "," << y;
    }
}

// The size a resize makes: pixels, percentages, and a side 0 or left out
// following the other by the aspect ratio, rounded, at least 1.
TEST(OperationTable, ResizeReportsTheSizeItWouldMake) {
    const TOperation& resize = Op("resize");
    ASSERT_NE(resize.ResultSize, nullptr);
    const struct {
        std::vector<std::string> Texts;
        int64_t W, H;
    } cases[] = {{{"50%"}, 120, 90},       {{"640", "0"}, 640, 480},  {{"0", "45"}, 60, 45},
                 {{"33", "7", "area"}, 33, 7}, {{"12.5%", "200%"}, 30, 360}, {{"1", "0"}, 1, 1},
                 {{"0", "0"}, 0, 0},        {{"2147483647"}, 2147483647, 1610612735}};
    // Sizes start from 240 x 180, and no picture is needed. A width of 640 gives 640 * 180 / 240 =
    // 480. A width of 1 gives 0.75, rounded to 1. 2147483647 gives 1610612735.25, rounded down.
    // Two zeros leave nothing to follow and stay 0 x 0.
    for (const auto& c : cases) {
        const TPictureSize size = resize.ResultSize(ParseArguments(resize, c.Texts), 240, 180);
        EXPECT_EQ(size.Width, c.W) << c.Texts[0];
        EXPECT_EQ(size.Height, c.H) << c.Texts[0];
    }
    // 0% is refused although a plain 0 is accepted, since only the plain 0 means "follow the other
    // side".
    for (const auto& bad : {std::vector<std::string>{"0%"}, {"-1"}, {"5", "x%"}, {"5", "5", "cubic"},
                                               {"1", "2", "linear", "4"}, {"nan%"}})
        EXPECT_THROW(ParseArguments(resize, bad), EGlarionArgument) << bad[0];
    EXPECT_EQ(Usage(resize), "resize=W[,H[,FILTER]]");
    EXPECT_THROW(ParseArguments(Op("rotate"), {"45"}), EGlarionArgument);
}

TEST(OperationTable, ZoomInReportsTheSizeItWouldMake) {
    const TOperation& zoom = Op("zoomin");
    ASSERT_NE(zoom.ResultSize, nullptr);
    const TPictureSize grown = zoom.ResultSize(ParseArguments(zoom, {"3"}), 10, 20);
    EXPECT_EQ(grown.Width, 30);
    EXPECT_EQ(grown.Height, 60);
    // A negative factor parses and leaves the size as it was.
    const TPictureSize same = zoom.ResultSize(ParseArguments(zoom, {"-5"}), 10, 20);
    EXPECT_EQ(same.Width, 10);
    EXPECT_EQ(same.Height, 20);
    // Sides of 2^31 enlarged 2^31 times still fit.
    const TPictureSize huge = zoom.ResultSize(ParseArguments(zoom, {"2147483647"}), INT32_MAX, 1);
    // One operand is widened first so that the product is formed in 64 bits; it is just under
    // 2^62.
    EXPECT_EQ(huge.Width, int64_t{INT32_MAX} * INT32_MAX);
}

}  // namespace
}  // namespace glarion::test
