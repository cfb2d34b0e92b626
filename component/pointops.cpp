// Point operations: every channel of every pixel by itself, with the same
// rule and argument. The three channels are treated alike, so the picture is
// processed as runs of bytes (the row padding excluded); each run is a plain
// loop over bytes that the compiler turns into vector instructions.
#include <cmath>
#include <cstring>

#include <glarion/glarion.h>
#include "operation.h"
#include "wide_clones.h"

namespace glarion {

namespace {

// c + Value limited to 0..255 for Value in -255..255, on ~c when Inverted.
// The minimum keeps the sum inside the byte, so no wider lanes are needed.
template <bool Inverted>
GLARION_WIDE_CLONES void AddRun(uint8_t* __restrict p, size_t n, int32_t Value) {
    if (Value >= 0) {
        const auto u = static_cast<uint8_t>(Value);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = Inverted ? static_cast<uint8_t>(~p[i]) : p[i];
            const auto room = static_cast<uint8_t>(~c);
            p[i] = static_cast<uint8_t>(c + (room < u ? room : u));
        }
    } else {
        const auto u = static_cast<uint8_t>(-Value);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = Inverted ? static_cast<uint8_t>(~p[i]) : p[i];
            p[i] = static_cast<uint8_t>(c - (c < u ? c : u));
        }
    }
}

constexpr int32_t ClampShift(int32_t V) { return V < -255 ? -255 : (V > 255 ? 255 : V); }

GLARION_WIDE_CLONES void SquareRun(uint8_t* __restrict p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        p[i] = c < 16 ? static_cast<uint8_t>(c * c) : uint8_t{255};
    }
}

GLARION_WIDE_CLONES void AndRun(uint8_t* __restrict p, size_t n, uint8_t m) {
    for (size_t i = 0; i < n; ++i) p[i] &= m;
}
GLARION_WIDE_CLONES void OrRun(uint8_t* __restrict p, size_t n, uint8_t m) {
    for (size_t i = 0; i < n; ++i) p[i] |= m;
}
GLARION_WIDE_CLONES void XorRun(uint8_t* __restrict p, size_t n, uint8_t m) {
    for (size_t i = 0; i < n; ++i) p[i] ^= m;
}

// Shifts by 0..7 bits, eight bytes at a time: a shift of the 64-bit word with
// the bits that crossed into a neighbouring byte masked off.
template <bool Left>
GLARION_WIDE_CLONES void ShiftRun(uint8_t* __restrict p, size_t n, unsigned s) {
    const auto keep8 = static_cast<uint8_t>(Left ? 0xFFu << s : 0xFFu >> s);
    const uint64_t keep = keep8 * 0x0101010101010101ull;
    const size_t words = n / 8;
    for (size_t w = 0; w < words; ++w) {
        uint64_t x;
        std::memcpy(&x, p + 8 * w, 8);
        x = (Left ? x << s : x >> s) & keep;
        std::memcpy(p + 8 * w, &x, 8);
    }
    for (size_t i = 8 * words; i < n; ++i) p[i] = static_cast<uint8_t>((Left ? p[i] << s : p[i] >> s) & keep8);
}

// Multiply by Factor = M / 2^S (M odd and below 2^24, 1 <= S <= 31, from
// the float's mantissa and exponent) in 32-bit integers: the product
// p = c * M is exact (8 bits times 24), and p / 2^S is rounded to nearest.
// A half can only occur when c is an odd multiple of 2^(S - 1), so only
// S <= 8 needs the halves-to-even term; there p + 2^(S - 1) cannot overflow.
// For larger S the sum is formed from p / 2, which cannot overflow.
struct TFixedFactor {
    uint32_t M = 0;
    uint32_t S = 1;
};

template <bool Halves>
inline uint8_t MultiplyFixed(uint8_t c, uint32_t M, uint32_t S) {
    const uint32_t p = uint32_t{c} * M;
    return LimitByte(Halves ? ShiftHalvesToEven(p, S) : ((p >> 1) + (1u << (S - 2))) >> (S - 1));
}

template <bool Halves>
GLARION_WIDE_CLONES void MultiplyRun(uint8_t* __restrict p, size_t n, uint32_t M, uint32_t S) {
    for (size_t i = 0; i < n; ++i) p[i] = MultiplyFixed<Halves>(p[i], M, S);
}

// Factor as M / 2^S with M < 2^24 odd, or false when it has no such form
// (negative, zero, not finite, or too small for S <= 31). Integral factors
// of 256 and more act like 256 on bytes.
bool FixedFactor(float Factor, TFixedFactor& F) {
    if (!(Factor > 0.0f) || !std::isfinite(Factor)) return false;
    if (Factor >= 256.0f) Factor = 256.0f;
    int e = 0;
    const double m = std::frexp(double{Factor}, &e);  // Factor = m * 2^e, 0.5 <= m < 1
    auto M = static_cast<uint64_t>(std::ldexp(m, 24));  // exact: 24-bit mantissa
    int S = 24 - e;
    while ((M & 1u) == 0 && S > 1) {
        M >>= 1;
        --S;
    }
    while (S < 1) {  // an integer factor: c * M <= 255 * 512
        M <<= 1;
        ++S;
    }
    if (S > 31) return false;
    F.M = static_cast<uint32_t>(M);
    F.S = static_cast<uint32_t>(S);
    return true;
}

// Shifts by S bits, 0..31: from 8 bits on every bit leaves the byte.
template <bool Left>
void ShiftBy(uint8_t* p, size_t n, unsigned S) {
    if (S >= 8) AndRun(p, n, 0);
    else ShiftRun<Left>(p, n, S);
}

}  // namespace

GLARION_WIDE_CLONES void TableRun(uint8_t* __restrict P, size_t N, const uint8_t* __restrict Table) {
    for (size_t i = 0; i < N; ++i) P[i] = Table[P[i]];
}

void TGlarion::Add(int16_t Value) {
    const int32_t v = ClampShift(Value);
    MapChannels(*this, [v](uint8_t* p, size_t n) { AddRun<false>(p, n, v); });
}

void TGlarion::Subtract(int16_t Value, bool Reverse) {
    if (Reverse) {
        // Value - c = ~c + (Value - 255).
        const int32_t v = ClampShift(int32_t{Value} - 255);
        MapChannels(*this, [v](uint8_t* p, size_t n) { AddRun<true>(p, n, v); });
    } else {
        const int32_t v = ClampShift(-int32_t{Value});
        MapChannels(*this, [v](uint8_t* p, size_t n) { AddRun<false>(p, n, v); });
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
        else table[c] = static_cast<uint8_t>(RoundHalvesToEven(p));
    }
    // The integer loop vectorises; it is used when it reproduces the table
    // for every input, which holds for every factor it accepts.
    TFixedFactor fixed;
    bool useFixed = FixedFactor(Factor, fixed);
    const bool halves = fixed.S <= 8;
    for (int c = 0; c < 256 && useFixed; ++c) {
        const auto b = static_cast<uint8_t>(c);
        useFixed = (halves ? MultiplyFixed<true>(b, fixed.M, fixed.S) : MultiplyFixed<false>(b, fixed.M, fixed.S)) ==
                   table[c];
    }
    if (useFixed && halves) {
        MapChannels(*this, [fixed](uint8_t* p, size_t n) { MultiplyRun<true>(p, n, fixed.M, fixed.S); });
    } else if (useFixed) {
        MapChannels(*this, [fixed](uint8_t* p, size_t n) { MultiplyRun<false>(p, n, fixed.M, fixed.S); });
    } else {
        MapChannels(*this, [&table](uint8_t* p, size_t n) { TableRun(p, n, table); });
    }
}

void TGlarion::Square() {
    MapChannels(*this, [](uint8_t* p, size_t n) { SquareRun(p, n); });
}

void TGlarion::Invert() {
    MapChannels(*this, [](uint8_t* p, size_t n) { XorRun(p, n, 0xFF); });
}

void TGlarion::LogicalAnd(uint8_t Mask) {
    MapChannels(*this, [Mask](uint8_t* p, size_t n) { AndRun(p, n, Mask); });
}

void TGlarion::LogicalOr(uint8_t Mask) {
    MapChannels(*this, [Mask](uint8_t* p, size_t n) { OrRun(p, n, Mask); });
}

void TGlarion::LogicalXor(uint8_t Mask) {
    MapChannels(*this, [Mask](uint8_t* p, size_t n) { XorRun(p, n, Mask); });
}

void TGlarion::ShiftLeft(uint8_t Count) {
    const unsigned s = Count % 32u;
    MapChannels(*this, [s](uint8_t* p, size_t n) { ShiftBy<true>(p, n, s); });
}

void TGlarion::ShiftRight(uint8_t Count) {
    const unsigned s = Count % 32u;
    MapChannels(*this, [s](uint8_t* p, size_t n) { ShiftBy<false>(p, n, s); });
}

}  // namespace glarion
