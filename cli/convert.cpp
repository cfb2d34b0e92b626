#include "convert.h"

#include <cstdio>
#include <ostream>

#include <glarion/glarion.h>
#include "tokens.h"

namespace cli {

const char* const kConvertUsage = "glarion convert rgb=R,G,B | hsv=H,S,V | hsl=H,S,L | cmyk=C,M,Y,K";

namespace {

std::string Real(double X) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", X);
    return text;
}

// The colour in all four spaces, ready to print.
struct TAllSpaces {
    glarion::TRGBPixel RGB{};
    glarion::THSL HSL{};
    glarion::THSV HSV{};
    glarion::TCMYK CMYK{};
};

// Parses Arg and fills every space; the given one keeps the parsed values.
// Throws EUsage on malformed text, EColorSpaceConvert on a range error.
TAllSpaces Convert(const std::string& Arg) {
    const size_t eq = Arg.find('=');
    const std::string space = Arg.substr(0, eq);
    if (eq == std::string::npos || (space != "rgb" && space != "hsv" && space != "hsl" && space != "cmyk"))
        throw EUsage("bad colour '" + Arg + "': expected rgb=R,G,B, hsv=H,S,V, hsl=H,S,L or cmyk=C,M,Y,K");
    const std::vector<std::string> v = SplitArgs(Arg.substr(eq + 1));
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(ParseInteger(v[i], 0, 255, Arg)); };
    const auto real = [&](size_t i) { return ParseReal(v[i], Arg); };

    TAllSpaces all;
    if (space == "cmyk") {
        ExpectArgs(v, 4, 4, Arg);
        all.CMYK = {byte(0), byte(1), byte(2), byte(3)};
        all.RGB = glarion::CMYKToRGB(all.CMYK);
        all.HSL = glarion::RGBToHSL(all.RGB);
        all.HSV = glarion::RGBToHSV(all.RGB);
        return all;
    }
    ExpectArgs(v, 3, 3, Arg);
    if (space == "rgb") {
        all.RGB = glarion::RGBPixel(byte(0), byte(1), byte(2));
        all.HSL = glarion::RGBToHSL(all.RGB);
        all.HSV = glarion::RGBToHSV(all.RGB);
    } else if (space == "hsl") {
        all.HSL = {real(0), real(1), real(2)};
        all.RGB = glarion::HSLToRGB(all.HSL);
        all.HSV = glarion::RGBToHSV(all.RGB);
    } else {
        all.HSV = {real(0), real(1), real(2)};
        all.RGB = glarion::HSVToRGB(all.HSV);
        all.HSL = glarion::RGBToHSL(all.RGB);
    }
    all.CMYK = glarion::RGBToCMYK(all.RGB);
    return all;
}

}  // namespace

int RunConvert(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    if (Args.size() != 1) throw EUsage(std::string("expected ") + kConvertUsage);
    TAllSpaces all;
    try {
        all = Convert(Args[0]);
    } catch (const glarion::EColorSpaceConvert& e) {
        Err << "glarion: " << e.Message() << "\n";
        return 1;
    }
    Out << "rgb " << int(all.RGB.Red) << ' ' << int(all.RGB.Green) << ' ' << int(all.RGB.Blue) << '\n'
        << "hsl " << Real(all.HSL.H) << ' ' << Real(all.HSL.S) << ' ' << Real(all.HSL.L) << '\n'
        << "hsv " << Real(all.HSV.H) << ' ' << Real(all.HSV.S) << ' ' << Real(all.HSV.V) << '\n'
        << "cmyk " << int(all.CMYK.C) << ' ' << int(all.CMYK.M) << ' ' << int(all.CMYK.Y) << ' ' << int(all.CMYK.K)
        << '\n';
    return 0;
}

}  // namespace cli
