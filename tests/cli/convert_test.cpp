/*
 * Runs the colour conversion mode inside the test process and compares its text and exit status.
 * Convert puts the mode's word in front, calls cli::RunTool with string streams and returns what
 * was written. The tables cover three outcomes: 0 with the colour in four spaces, 1 for
 * well-formed values out of range, and 2 for arguments that cannot be understood. Failures must
 * leave standard output empty.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tool.h"

namespace {

// What one run gave, with the two streams kept apart so that each can be checked alone.
struct Result {
    int status;
    std::string out, err;
};

// Words are the arguments after the mode's word, which is added here; an empty list therefore
// tests the mode without a colour.
Result Convert(const std::vector<std::string>& Words) {
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), Words.begin(), Words.end());
    std::ostringstream out, err;
    const int status = cli::RunTool(args, out, err);
    return {status, out.str(), err.str()};
}

// The results show the scales in use. For rgb=10,20,30 the lightness is (10 + 30) / 2 / 256 =
// 0.078125 and the HSV value is 30 / 255; K is 255 - 30 = 225, and C is 245 - 225 = 20. Going back
// to bytes drops the fraction: hsl=240,1,0.25 gives 127.5, printed as 127.
TEST(Convert, PrintsFourSpacesTheGivenOneAsGiven) {
    const struct {
        std::string arg, out;
    } cases[] = {
        {"rgb=255,0,0", "rgb 255 0 0\nhsl 0 1 0.498046875\nhsv 0 1 1\ncmyk 0 255 255 0\n"},
        {"rgb=10,20,30",
         "rgb 10 20 30\nhsl 210 0.5 0.078125\nhsv 210 0.66666666666666663 0.11764705882352941\ncmyk 20 10 0 225\n"},
        {"rgb=+255,255,255", "rgb 255 255 255\nhsl 0 0 0.99609375\nhsv 0 0 1\ncmyk 0 0 0 0\n"},
        // White's own HSL comes back as 254: the given lightness is kept.
        {"hsl=0,0,0.99609375", "rgb 254 254 254\nhsl 0 0 0.99609375\nhsv 0 0 0.99607843137254903\ncmyk 0 0 0 1\n"},
        {"hsl=240,1,0.25", "rgb 0 0 127\nhsl 240 1 0.25\nhsv 240 1 0.49803921568627452\ncmyk 127 127 0 128\n"},
        {"hsv=360,1,1", "rgb 255 0 0\nhsl 0 1 0.498046875\nhsv 360 1 1\ncmyk 0 255 255 0\n"},
        {"hsv=0,1,0.5", "rgb 127 0 0\nhsl 0 1 0.248046875\nhsv 0 1 0.5\ncmyk 0 127 127 128\n"},
        {"hsv=0.1,1e-1,1E0", "rgb 255 229 229\nhsl 0 0.9285714285714286 0.9453125\nhsv 0.10000000000000001 0.10000000000000001 1\n"
                             "cmyk 0 26 26 0\n"},
        // The CMYK stays as given although RGB (0, 55, 55) has its own.
        {"cmyk=100,0,0,200", "rgb 0 55 55\nhsl 180 1 0.107421875\nhsv 180 1 0.21568627450980393\ncmyk 100 0 0 200\n"},
    };
    for (const auto& c : cases) {
        const Result r = Convert({c.arg});
        EXPECT_EQ(r.status, 0) << c.arg;
        // The whole output is compared, so the order of the lines and every printed digit count.
        // Doubles appear with up to 17 significant digits, which is why a given 0.1 comes back as
        // 0.10000000000000001.
        EXPECT_EQ(r.out, c.out) << c.arg;
        EXPECT_EQ(r.err, "") << c.arg;
    }
}

// NaN and the infinities are read as numbers and then refused by the range, so they exit with 1
// and not 2. The 20-digit byte value does not fit in 64 bits, yet it must be reported as out of
// range with its text unchanged.
TEST(Convert, RangeErrorsExitOne) {
    const struct {
        std::string arg, err;
    } cases[] = {
        {"hsv=360.5,0.5,0.5", "glarion: hsv=360.5,0.5,0.5: HSV values out of range.\n"},
        {"hsv=0,1.0000001,1", "glarion: hsv=0,1.0000001,1: HSV values out of range.\n"},
        {"hsv=0,1,nan", "glarion: hsv=0,1,nan: HSV values out of range.\n"},
        {"hsl=0,-0.0001,0.5", "glarion: hsl=0,-0.0001,0.5: HSL values out of range.\n"},
        {"hsl=inf,0,0", "glarion: hsl=inf,0,0: HSL values out of range.\n"},
        {"hsl=0,0,-inf", "glarion: hsl=0,0,-inf: HSL values out of range.\n"},
        // Bytes: well-formed integers outside 0..255, however large.
        {"rgb=256,0,0", "glarion: rgb=256,0,0: '256' is not from 0 to 255.\n"},
        {"rgb=0,-1,0", "glarion: rgb=0,-1,0: '-1' is not from 0 to 255.\n"},
        {"cmyk=0,0,0,99999999999999999999", "glarion: cmyk=0,0,0,99999999999999999999: '99999999999999999999' is not "
                                            "from 0 to 255.\n"},
    };
    for (const auto& c : cases) {
        const Result r = Convert({c.arg});
        EXPECT_EQ(r.status, 1) << c.arg;
        EXPECT_EQ(r.err, c.err) << c.arg;
        EXPECT_EQ(r.out, "") << c.arg;
    }
}

// Every argument is parsed before a range is looked at, and the count comes before both: the
// closing comma in cmyk=0,0,0, makes a fourth, empty argument, so the complaint is about '' and
// not about the number of arguments.
TEST(Convert, MalformedArgumentsAreUsageErrors) {
    const struct {
        std::vector<std::string> words;
        // One fragment for each row; the file case stands twice to check both halves of its
        // message.
        std::string message;
    } cases[] = {
        {{}, "expected glarion convert rgb=R,G,B"},
        {{"rgb=1,2,3", "hsv=0,0,0"}, "expected glarion convert"},
        // Files after convert, as other image tools take them: this mode
        // converts colours, and a file is processed without the word.
        {{"in.png", "out.png"}, "glarion: convert: this is the colour-conversion mode (glarion convert rgb=R,G,B"},
        {{"in.png", "out.png"}, "to process a file, leave out 'convert': glarion IN OUT [TOKEN...]."},
        {{"rgb"}, "glarion: rgb: expected rgb=R,G,B"},
        {{"RGB=1,2,3"}, "glarion: RGB=1,2,3: expected rgb=R,G,B"},
        {{"lab=1,2,3"}, "glarion: lab=1,2,3: expected"},
        {{"rgb=1,2"}, "expected 3 arguments, got 2"},
        {{"rgb=1,2,3,4"}, "expected 3 arguments, got 4"},
        {{"cmyk=1,2,3"}, "expected 4 arguments, got 3"},
        {{"rgb=1.5,0,0"}, "'1.5' is not an integer"},
        {{"cmyk=0,0,0,"}, "'' is not an integer"},
        {{"rgb= 1,0,0"}, "' 1' is not an integer"},
        {{"rgb=--1,0,0"}, "'--1' is not an integer"},
        {{"hsv=0,0,0.5x"}, "'0.5x' is not a number"},
        {{"hsl=,0,0"}, "'' is not a number"},
        // Malformed text wins over a value out of range.
        {{"hsv=400,0,x"}, "'x' is not a number"},
        {{"rgb=300,0,x"}, "'x' is not an integer"},
    };
    for (const auto& c : cases) {
        const Result r = Convert(c.words);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
}

// Asks HelpText directly, without a run of the tool.
TEST(Convert, HelpNamesTheMode) {
    EXPECT_NE(cli::HelpText().find("glarion convert rgb=R,G,B | hsv=H,S,V | hsl=H,S,L | cmyk=C,M,Y,K"),
              std::string::npos);
}

}  // namespace
