// Colour-space conversions of one 24-bit colour between RGB and HSV (hexcone),
// HSL (double hexcone) and CMYK. Stateless; nothing here touches a bitmap.
//
// Arithmetic: every intermediate is computed in extended precision (long
// double, 80-bit x87 on x86-64 GCC; plain double elsewhere) and each named
// result is stored as a double, so that the truncations to bytes land where
// they do with that precision. A component between 0 and 1 becomes a byte by
// multiplying by 255 and truncating toward zero. The HSL lightness scale is
// (max + min) / 512, so white has lightness 0.99609375 and comes back as 254.
#include <algorithm>

#include <glarion/glarion.h>

namespace glarion {

namespace {

using TExtended = long double;

// The reciprocals rounded to extended precision; 1/512 is exact.
constexpr TExtended kOneSixtieth = 1.0L / 60.0L;
constexpr TExtended kOne255th = 1.0L / 255.0L;
constexpr TExtended kOne512th = 1.0L / 512.0L;

// trunc(X * 255) as a byte. The conversions only pass values in [0, 1] (up
// to a last bit of rounding); HSLChannel is public, though, so anything else,
// NaN included, is limited to 0..255 before the conversion to an integer.
uint8_t ComponentByte(double X) {
    const TExtended v = TExtended(X) * 255;
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);  // truncates toward zero
}

// Hue in degrees, [0, 360), of a colour whose largest and smallest channels
// differ. Where two channels share the maximum, the formulas that could
// apply agree, so testing Red, then Green, then Blue is enough.
double HueOf(int R, int G, int B, int Max, int Min) {
    const double d = Max - Min;
    double h;
    if (Max == R)
        h = static_cast<double>(TExtended(G - B) / d);
    else if (Max == G)
        h = static_cast<double>(2 + TExtended(B - R) / d);
    else
        h = static_cast<double>(4 + TExtended(R - G) / d);
    double H = static_cast<double>(60 * TExtended(h));
    if (H < 0) H = static_cast<double>(TExtended(H) + 360);
    return H;
}

// True when Lo <= X <= Hi; false for a NaN.
bool Within(double X, double Lo, double Hi) { return X >= Lo && X <= Hi; }

}  // namespace

THSV RGBToHSV(TRGBPixel RGB) {
    const int r = RGB.Red, g = RGB.Green, b = RGB.Blue;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    THSV hsv{};
    hsv.V = static_cast<double>(max * kOne255th);
    hsv.S = hsv.V == 0 ? 0.0 : static_cast<double>(TExtended(max - min) / max);
    hsv.H = hsv.S == 0 ? 0.0 : HueOf(r, g, b, max, min);
    return hsv;
}

TRGBPixel HSVToRGB(THSV HSV) {
    if (!(Within(HSV.S, 0, 1) && Within(HSV.V, 0, 1) && Within(HSV.H, 0, 360)))
        throw EColorSpaceConvert("HSV values out of range.");
    if (HSV.S == 0) {
        const uint8_t c = ComponentByte(HSV.V);
        return RGBPixel(c, c, c);
    }
    if (HSV.H == 360) HSV.H = 0;
    const double h = static_cast<double>(HSV.H * kOneSixtieth);
    const int i = static_cast<int>(h);  // 0 to 5: h < 6 for every H below 360
    const double f = static_cast<double>(TExtended(h) - i);
    const TExtended s = HSV.S, v = HSV.V;
    const double p = static_cast<double>((1 - s) * v);
    const double q = static_cast<double>((1 - s * f) * v);
    const double t = static_cast<double>((1 - (1 - TExtended(f)) * s) * v);
    double red, green, blue;
    switch (i) {
        case 0: red = HSV.V, green = t, blue = p; break;
        case 1: red = q, green = HSV.V, blue = p; break;
        case 2: red = p, green = HSV.V, blue = t; break;
        case 3: red = p, green = q, blue = HSV.V; break;
        case 4: red = t, green = p, blue = HSV.V; break;
        default: red = HSV.V, green = p, blue = q; break;
    }
    return RGBPixel(ComponentByte(red), ComponentByte(green), ComponentByte(blue));
}

THSL RGBToHSL(TRGBPixel RGB) {
    const int r = RGB.Red, g = RGB.Green, b = RGB.Blue;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    THSL hsl{};
    hsl.L = static_cast<double>((max + min) * kOne512th);
    if (max == min) return hsl;  // H = S = 0
    // Both branches agree where max + min = 256; S stays within (0, 1].
    if (hsl.L <= 0.5)
        hsl.S = static_cast<double>(TExtended(max - min) / (max + min));
    else
        hsl.S = static_cast<double>(TExtended(max - min) / (512 - max - min));
    hsl.H = HueOf(r, g, b, max, min);
    return hsl;
}

uint8_t HSLChannel(double M1, double M2, double Hue) {
    if (Hue > 360)
        Hue = static_cast<double>(TExtended(Hue) - 360);
    else if (Hue < 0)
        Hue = static_cast<double>(TExtended(Hue) + 360);
    double x;
    if (Hue < 60)
        x = static_cast<double>(M1 + (TExtended(M2) - M1) * Hue * kOneSixtieth);
    else if (Hue <= 180)
        x = M2;
    else if (Hue <= 240)
        x = static_cast<double>(M1 + (TExtended(M2) - M1) * (240 - TExtended(Hue)) * kOneSixtieth);
    else
        x = M1;
    return ComponentByte(x);
}

TRGBPixel HSLToRGB(THSL HSL) {
    if (!(Within(HSL.S, 0, 1) && Within(HSL.L, 0, 1) && Within(HSL.H, 0, 360)))
        throw EColorSpaceConvert("HSL values out of range.");
    const TExtended l = HSL.L, s = HSL.S;
    const double m2 = static_cast<double>(HSL.L <= 0.5 ? l * (1 + s) : l + s - l * s);
    const double m1 = static_cast<double>(2 * l - m2);
    if (HSL.S == 0) {
        const uint8_t c = ComponentByte(HSL.L);
        return RGBPixel(c, c, c);
    }
    return RGBPixel(HSLChannel(m1, m2, static_cast<double>(TExtended(HSL.H) + 120)), HSLChannel(m1, m2, HSL.H),
                    HSLChannel(m1, m2, static_cast<double>(TExtended(HSL.H) - 120)));
}

TCMYK RGBToCMYK(TRGBPixel RGB) {
    const uint8_t c = 255 - RGB.Red, m = 255 - RGB.Green, y = 255 - RGB.Blue;
    const uint8_t k = std::min({c, m, y});
    return {static_cast<uint8_t>(c - k), static_cast<uint8_t>(m - k), static_cast<uint8_t>(y - k), k};
}

TRGBPixel CMYKToRGB(TCMYK CMYK) {
    // Sums in int: C + K reaches 510 and must not wrap.
    const auto channel = [k = int(CMYK.K)](int Ink) { return static_cast<uint8_t>(Ink + k < 255 ? 255 - (Ink + k) : 0); };
    return RGBPixel(channel(CMYK.C), channel(CMYK.M), channel(CMYK.Y));
}

}  // namespace glarion
