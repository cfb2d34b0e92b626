// Point operations: every channel of every pixel by itself, with the same
// rule and argument. The three channels are treated alike, so each row is
// processed as one run of bytes (the row padding excluded).
#include <cmath>

#include "glarion.h"
#include "operation.h"

namespace glarion {

namespace {

constexpr uint8_t Limit(int32_t V) { return static_cast<uint8_t>(V < 0 ? 0 : (V > 255 ? 255 : V)); }

}  // namespace

void TGlarion::Add(int16_t Value) {
    const int32_t v = Value;
    MapChannels([v](uint8_t c) { return Limit(c + v); });
}

void TGlarion::Subtract(int16_t Value, bool Reverse) {
    const int32_t v = Value;
    if (Reverse) {
        MapChannels([v](uint8_t c) { return Limit(v - c); });
    } else {
        MapChannels([v](uint8_t c) { return Limit(c - v); });
    }
}

void TGlarion::Multiply(float Factor) {
    // Only 256 inputs exist: tabulate the exact product c * Factor (exact in
    // double: 8 bits times a 24-bit mantissa), limited, rounded halves to even.
    uint8_t table[256];
    const double f = Factor;
    for (int c = 0; c < 256; ++c) {
        const double p = c * f;
        if (std::isnan(p)) table[c] = 0;
        else if (p > 255) table[c] = 255;
        else if (p < 0) table[c] = 0;
        else table[c] = static_cast<uint8_t>(std::nearbyint(p));
    }
    MapChannels([&table](uint8_t c) { return table[c]; });
}

void TGlarion::Square() {
    MapChannels([](uint8_t c) { return static_cast<uint8_t>(c < 16 ? c * c : 255); });
}

void TGlarion::Invert() {
    MapChannels([](uint8_t c) { return static_cast<uint8_t>(~c); });
}

void TGlarion::LogicalAnd(uint8_t Mask) {
    MapChannels([Mask](uint8_t c) { return static_cast<uint8_t>(c & Mask); });
}

void TGlarion::LogicalOr(uint8_t Mask) {
    MapChannels([Mask](uint8_t c) { return static_cast<uint8_t>(c | Mask); });
}

void TGlarion::LogicalXor(uint8_t Mask) {
    MapChannels([Mask](uint8_t c) { return static_cast<uint8_t>(c ^ Mask); });
}

void TGlarion::ShiftLeft(uint8_t Count) {
    const unsigned n = Count % 32u;
    if (n >= 8) {
        MapChannels([](uint8_t) { return uint8_t{0}; });
    } else {
        MapChannels([n](uint8_t c) { return static_cast<uint8_t>(c << n); });
    }
}

void TGlarion::ShiftRight(uint8_t Count) {
    const unsigned n = Count % 32u;
    if (n >= 8) {
        MapChannels([](uint8_t) { return uint8_t{0}; });
    } else {
        MapChannels([n](uint8_t c) { return static_cast<uint8_t>(c >> n); });
    }
}

}  // namespace glarion
