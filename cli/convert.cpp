#include "convert.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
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

// A value that is well formed but out of range: exit status 1.
struct ERange : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text is an integer: an optional sign and decimal digits.
bool IsInteger(const std::string& Text) {
    size_t i = !Text.empty() && (Text[0] == '+' || Text[0] == '-') ? 1 : 0;
    if (i == Text.size()) return false;
    for (; i < Text.size(); ++i)
        if (Text[i] < '0' || Text[i] > '9') return false;
    return true;
}

// Parses Arg and fills every space; the given one keeps the parsed values.
// Throws EUsage on malformed text (every value is read before any range is
// checked, so malformed text wins), ERange or EColorSpaceConvert on a range
// error.
TAllSpaces Convert(const std::string& Arg) {
    const size_t eq = Arg.find('=');
    const std::string space = Arg.substr(0, eq);
    if (eq == std::string::npos || (space != "rgb" && space != "hsv" && space != "hsl" && space != "cmyk"))
        BadToken(Arg, "expected rgb=R,G,B, hsv=H,S,V, hsl=H,S,L or cmyk=C,M,Y,K");
    const std::vector<std::string> v = SplitArgs(Arg.substr(eq + 1));
    ExpectArgs(v, space == "cmyk" ? 4 : 3, space == "cmyk" ? 4 : 3, Arg);
    const bool bytes = space == "rgb" || space == "cmyk";
    for (const std::string& value : v) {
        if (bytes && !IsInteger(value)) BadToken(Arg, "'" + value + "' is not an integer");
        if (!bytes) ParseReal(value, Arg);
    }
    const auto byte = [&](size_t i) {
        const std::string& t = v[i];
        const size_t first = t[0] == '+' || t[0] == '-' ? 1 : 0;
        uint64_t n = 0;
        const auto [ptr, ec] = std::from_chars(t.data() + first, t.data() + t.size(), n);
        if (ec != std::errc() || n > 255 || (t[0] == '-' && n != 0))
            throw ERange(Arg + ": '" + t + "' is not from 0 to 255.");
        return static_cast<uint8_t>(n);
    };
    const auto real = [&](size_t i) { return ParseReal(v[i], Arg); };

    TAllSpaces all;
    if (space == "cmyk") {
        all.CMYK = {byte(0), byte(1), byte(2), byte(3)};
        all.RGB = glarion::CMYKToRGB(all.CMYK);
        all.HSL = glarion::RGBToHSL(all.RGB);
        all.HSV = glarion::RGBToHSV(all.RGB);
        return all;
    }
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
    // "glarion convert in.png out.png", as other image tools spell processing
    // a file: say what this mode is and how a file is processed instead.
    const auto space = [](std::string W) {
        std::transform(W.begin(), W.end(), W.begin(), [](unsigned char c) { return std::tolower(c); });
        return W == "rgb" || W == "hsv" || W == "hsl" || W == "cmyk";
    };
    if (!Args.empty() && Args[0].find('=') == std::string::npos && !space(Args[0]))
        throw EUsage("convert: this is the colour-conversion mode (" + std::string(kConvertUsage) +
                     "); to process a file, leave out 'convert': glarion IN OUT [TOKEN...].");
    if (Args.size() != 1) throw EUsage(std::string("expected ") + kConvertUsage + ".");
    TAllSpaces all;
    try {
        all = Convert(Args[0]);
    } catch (const glarion::EColorSpaceConvert& e) {
        Err << "glarion: " << Args[0] << ": " << e.Message() << "\n";
        return 1;
    } catch (const ERange& e) {
        Err << "glarion: " << e.what() << "\n";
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
