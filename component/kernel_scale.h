// The integer scaling of kernel sums, private to the component.
#pragma once

#include <cstdint>
#include <type_traits>

#include <glarion/platform/dib.h>

namespace glarion {

__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

// round(S * Multiplier / Divisor), halves away from zero, with the product
// formed exactly; -1 when Divisor is 0 or the quotient does not fit in 32
// signed bits: the platform's MulDiv, whose rounding it shares, for sums of
// any width (int64_t, int128).
template <class T>
int32_t ScaleSum(T S, int32_t Multiplier, int32_t Divisor) {
    if (Divisor == 0) return -1;
    const bool productNegative = S != 0 && Multiplier != 0 && ((S < 0) != (Multiplier < 0));
    const bool negative = productNegative != (Divisor < 0);
    const uint64_t ad = Divisor < 0 ? uint64_t{0} - uint64_t(int64_t{Divisor}) : uint64_t(Divisor);
    const uint64_t am = Multiplier < 0 ? uint64_t{0} - uint64_t(int64_t{Multiplier}) : uint64_t(Multiplier);
    uint128 as;
    if constexpr (std::is_same_v<T, int128>) {
        as = S < 0 ? uint128{0} - uint128(S) : uint128(S);
    } else {
        const int64_t s = S;
        as = s < 0 ? uint128{uint64_t{0} - uint64_t(s)} : uint128{uint64_t(s)};
    }
    // The product fits 64 bits when |S| < 2^32, since |Multiplier| <= 2^31.
    if (as < (uint128{1} << 32)) return platform::RoundedQuotient(static_cast<uint64_t>(as) * am, ad, negative);
    return platform::RoundedQuotient(as * am, uint128{ad}, negative);
}

}  // namespace glarion
