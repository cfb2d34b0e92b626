// The pixel arithmetic the operations share, each piece with its contract.
// All are inline and branch-free where a vector loop calls them.
#pragma once

#include <cstdint>
#include <type_traits>

#include <glarion/glarion.h>

namespace glarion {

// V limited to 0..255, in V's own type (so that 16-bit lanes stay 16 bits).
template <class T>
constexpr uint8_t LimitByte(T V) {
    if constexpr (std::is_signed_v<T>) V = V < T{0} ? T{0} : V;
    return static_cast<uint8_t>(V > T{255} ? T{255} : V);
}

// P / 2^S rounded to nearest, halves to even, for 1 <= S <= 31 and
// P + 2^(S - 1) below 2^32.
constexpr uint32_t ShiftHalvesToEven(uint32_t P, uint32_t S) {
    return (P + (1u << (S - 1)) - 1u + ((P >> S) & 1u)) >> S;
}

// V rounded to the nearest integer, halves to even, for 0 <= V < 2^31 in a
// floating type. Done by hand: nearbyint depends on the floating-point
// environment and saves and restores it on every call.
template <class F>
constexpr uint32_t RoundHalvesToEven(F V) {
    const auto whole = static_cast<uint32_t>(V);        // truncation is the floor here
    const F fraction = V - static_cast<F>(whole);       // exact
    return whole + (fraction > F(0.5) || (fraction == F(0.5) && (whole & 1u)) ? 1u : 0u);
}

// Channel (B1, G1, R1) is strictly greater than (B2, G2, R2) in at least two
// of the three channels. Counted in a byte, so that loops over channel
// planes keep narrow lanes.
constexpr bool MajorityGreater(uint8_t B1, uint8_t G1, uint8_t R1, uint8_t B2, uint8_t G2, uint8_t R2) {
    return static_cast<uint8_t>((B1 > B2) + (G1 > G2) + (R1 > R2)) >= 2;
}

// Whole pixels: P is majority-greater than Q.
constexpr bool MajorityGreater(TRGBPixel P, TRGBPixel Q) {
    return MajorityGreater(P.Blue, P.Green, P.Red, Q.Blue, Q.Green, Q.Red);
}

}  // namespace glarion
