// The integer scaling of kernel sums, private to the component.
#pragma once

#include <cstdint>
#include <type_traits>

namespace glarion {

__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

// round(S * Multiplier / Divisor), halves away from zero, with the product
// formed exactly; -1 when Divisor is 0 or the quotient does not fit in 32
// signed bits. For sums within 32 bits this is the platform's MulDiv; wider
// sums (int64_t, int128) follow the same rule.
template <class T>
int32_t ScaleSum(T S, int32_t Multiplier, int32_t Divisor) {
    if (Divisor == 0) return -1;
    const bool productNegative = S != 0 && Multiplier != 0 && ((S < 0) != (Multiplier < 0));
    const bool negative = productNegative != (Divisor < 0);
    const uint64_t ad = Divisor < 0 ? uint64_t{0} - uint64_t(int64_t{Divisor}) : uint64_t(Divisor);
    const uint64_t am = Multiplier < 0 ? uint64_t{0} - uint64_t(int64_t{Multiplier}) : uint64_t(Multiplier);
    const uint64_t limit = negative ? uint64_t{0x80000000u} : uint64_t{0x7FFFFFFFu};
    uint128 as;
    if constexpr (std::is_same_v<T, int128>) {
        as = S < 0 ? uint128{0} - uint128(S) : uint128(S);
    } else {
        const int64_t s = S;
        as = s < 0 ? uint128{uint64_t{0} - uint64_t(s)} : uint128{uint64_t(s)};
    }
    uint64_t q;
    if (as < (uint128{1} << 32)) {
        // Fits 64 bits: |S| < 2^32 and |Multiplier| <= 2^31.
        const uint64_t ap = static_cast<uint64_t>(as) * am;
        q = (ap + ad / 2) / ad;
    } else {
        const uint128 ap = as * am;
        const uint128 q128 = (ap + ad / 2) / ad;
        if (q128 > limit) return -1;
        q = static_cast<uint64_t>(q128);
    }
    if (q > limit) return -1;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

}  // namespace glarion
