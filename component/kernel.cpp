// The convolution kernel and the engine that lays it on the work buffer.
//
// ApplyKernel is an unmirrored correlation: the output pixel at buffer row r,
// column c is the weighted sum of the input pixels at rows r - CenterY + Row
// and columns c - CenterX + Col. Only pixels whose whole window lies inside
// the picture are computed; every other pixel (the frame) and every padding
// byte of the result is 0.
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include <glarion/glarion.h>
#include "kernel_scale.h"
#include "operation.h"
#include "wide_clones.h"

namespace glarion {

// --- TGlarionKernel ------------------------------------------------------------

namespace {

// Width * Height zeroed weights; sizes below 1 give no weights at all.
std::unique_ptr<int32_t[]> ZeroWeights(int32_t Width, int32_t Height) {
    const uint64_t w = Width < 1 ? 0 : static_cast<uint64_t>(Width);
    const uint64_t h = Height < 1 ? 0 : static_cast<uint64_t>(Height);
    const uint64_t n = w * h;  // below 2^62: no overflow
    if (n > std::numeric_limits<size_t>::max() / sizeof(int32_t)) throw platform::EOutOfMemory();
    std::unique_ptr<int32_t[]> values(new (std::nothrow) int32_t[static_cast<size_t>(n)]());
    if (!values) throw platform::EOutOfMemory();
    return values;
}

}  // namespace

TGlarionKernel::TGlarionKernel(TComponent* AOwner) : TComponent(AOwner), FValues(ZeroWeights(3, 3)) {}

void TGlarionKernel::SetWidth(int32_t Value) {
    if (Value == FWidth) return;
    // Allocate before storing, so a failed allocation leaves the kernel whole.
    FValues = ZeroWeights(Value, FHeight);
    FWidth = Value;
}

void TGlarionKernel::SetHeight(int32_t Value) {
    if (Value == FHeight) return;
    FValues = ZeroWeights(FWidth, Value);
    FHeight = Value;
}

void TGlarionKernel::SetCenter(int Which, int32_t Value) {
    if (Which == 0) {
        if (Value >= 0 && Value < FWidth) FCenterX = Value;
    } else {
        if (Value >= 0 && Value < FHeight) FCenterY = Value;
    }
}

// --- the engine ----------------------------------------------------------------

namespace {

struct TKernelRun {
    int32_t KW, KH, CX, CY;
    int32_t Multiplier, Divisor, Bias;
    const int32_t* Weights;
};

// Sums in Acc (exact for the kernel at hand), then scales, biases, limits.
// One output row at a time: every non-zero weight adds its whole shifted
// input row into the row of accumulators. Rows of the result go in row
// bands, each band with its own accumulators.
template <class Acc>
void Correlate(TConstView In, TView Out, const TKernelRun& K) {
    const int32_t nx = In.Width() - K.KW + 1;  // window positions per row
    const int32_t ny = In.Height() - K.KH + 1;
    if (nx <= 0 || ny <= 0) return;
    const size_t bytes = 3 * static_cast<size_t>(nx);
    ForEachRowBand(ny, int64_t{nx} * K.KW * K.KH, [&](int32_t First, int32_t Last) {
        std::vector<Acc> acc(bytes);
        for (int32_t y = First; y < Last; ++y) {
            std::fill(acc.begin(), acc.end(), Acc{0});
            for (int32_t row = 0; row < K.KH; ++row) {
                for (int32_t col = 0; col < K.KW; ++col) {
                    const Acc w = K.Weights[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(K.KW)];
                    if (w == 0) continue;
                    const uint8_t* s = In.At(y + row, col);
                    for (size_t i = 0; i < bytes; ++i) acc[i] += w * Acc{s[i]};
                }
            }
            uint8_t* dst = Out.At(y + K.CY, K.CX);
            for (size_t i = 0; i < bytes; ++i)
                dst[i] = LimitByte(int64_t{ScaleSum(acc[i], K.Multiplier, K.Divisor)} + K.Bias);
        }
    });
}

// --- fast path ------------------------------------------------------------------
//
// For kernels with Multiplier 1 and a positive Divisor whose sums fit 32 bits
// (16 bits where they can), the sums are formed in narrow integer lanes and
// scaled without a division, in loops the compiler vectorises. The result of
// a sum S is clamp(ScaleSum(S) + Bias); it only changes for S between Lo and
// Hi, so sums are first clamped into that range. There the quotient
// (|S| + Divisor / 2) / Divisor, truncated, is taken from a float product
// with the reciprocal, nudged by half a step so that exact multiples cannot
// fall short. Before use the scaling is checked against ScaleSum for every
// sum from Lo to Hi; if any differs, the general path runs instead.

struct TFastScale {
    int32_t Lo, Hi;
    int32_t Half;
    float Reciprocal, Nudge;
    int32_t Bias;
    // For 16-bit sums: the quotient is ((|S| + Half) * Magic) >> 16, when
    // Magic is not 0.
    uint16_t Magic;
};

uint8_t ExactScale(int64_t S, const TKernelRun& K) {
    return LimitByte(int64_t{ScaleSum(S, K.Multiplier, K.Divisor)} + K.Bias);
}

// With Positive (only when Lo is 0 or more) the clamped sum needs no sign.
template <bool Divide, bool Positive = false>
inline uint8_t FastScale(int32_t S, const TFastScale& F) {
    int32_t s = S < F.Lo ? F.Lo : S;
    s = s > F.Hi ? F.Hi : s;
    if constexpr (Positive) {
        const int32_t q = Divide ? static_cast<int32_t>(static_cast<float>(s + F.Half) * F.Reciprocal + F.Nudge) : s;
        return LimitByte(q + F.Bias);
    }
    const int32_t u = s < 0 ? -s : s;
    int32_t q = u;
    if (Divide) q = static_cast<int32_t>(static_cast<float>(u + F.Half) * F.Reciprocal + F.Nudge);
    return LimitByte((s < 0 ? -q : q) + F.Bias);
}

template <class Acc, bool Divide>
GLARION_WIDE_CLONES void ScaleRow(const Acc* __restrict Sums, uint8_t* __restrict Dst, size_t N, TFastScale F) {
    for (size_t i = 0; i < N; ++i) Dst[i] = FastScale<Divide>(Sums[i], F);
}

// Sums[i] (+)= W0 * Src[i] + W1 * Src[i + 3] + W2 * Src[i + 6]: three
// neighbouring weights of one kernel row at once.
template <class Acc, bool First>
GLARION_WIDE_CLONES void AddTaps3(Acc* __restrict Sums, const uint8_t* __restrict Src, size_t N, Acc W0, Acc W1,
                                    Acc W2) {
    for (size_t i = 0; i < N; ++i) {
        const Acc t = static_cast<Acc>(W0 * Acc{Src[i]} + W1 * Acc{Src[i + 3]} + W2 * Acc{Src[i + 6]});
        Sums[i] = First ? t : static_cast<Acc>(Sums[i] + t);
    }
}

template <class Acc, bool First>
GLARION_WIDE_CLONES void AddTap(Acc* __restrict Sums, const uint8_t* __restrict Src, size_t N, Acc W) {
    for (size_t i = 0; i < N; ++i) {
        const Acc t = static_cast<Acc>(W * Acc{Src[i]});
        Sums[i] = First ? t : static_cast<Acc>(Sums[i] + t);
    }
}

// Without a division the 16-bit sums need no wider lanes: clamped to Lo..Hi
// and biased, the result lies within -2 .. 257, so the 16-bit sum with the
// bias (wrapping if Bias itself does not fit) is exact.
inline uint8_t FastScale16(int16_t S, int16_t Lo, int16_t Hi, int16_t Bias) {
    int16_t s = S < Lo ? Lo : S;
    s = s > Hi ? Hi : s;
    return LimitByte(static_cast<int16_t>(static_cast<uint16_t>(s) + static_cast<uint16_t>(Bias)));
}

inline uint8_t FastScale16Divide(int16_t S, int16_t Lo, int16_t Hi, uint16_t Half, uint16_t Magic, int16_t Bias) {
    int16_t s = S < Lo ? Lo : S;
    s = s > Hi ? Hi : s;
    const auto u = static_cast<uint16_t>(s < 0 ? -s : s);
    const auto n = static_cast<uint16_t>(u + Half);
    const auto q = static_cast<uint16_t>((uint32_t{n} * Magic) >> 16);
    return LimitByte(static_cast<int16_t>(static_cast<uint16_t>(s < 0 ? -q : q) + static_cast<uint16_t>(Bias)));
}

// The scaling of one sum in Acc lanes, as the one-pass rows take it: the
// 16-bit forms for 16-bit sums, FastScale for wider ones (with Positive,
// see FastScale).
template <class Acc, bool Divide, bool Positive = false>
struct TRowScale {
    explicit TRowScale(const TFastScale& Scale)
        : F(Scale),
          Lo(static_cast<int16_t>(Scale.Lo)),
          Hi(static_cast<int16_t>(Scale.Hi)),
          Bias(static_cast<int16_t>(static_cast<uint16_t>(Scale.Bias))),
          Half(static_cast<uint16_t>(Scale.Half)) {}
    uint8_t operator()(Acc Sum) const {
        if constexpr (sizeof(Acc) == 2 && !Divide) return FastScale16(Sum, Lo, Hi, Bias);
        else if constexpr (sizeof(Acc) == 2) return FastScale16Divide(Sum, Lo, Hi, Half, F.Magic, Bias);
        else return FastScale<Divide, Positive>(Sum, F);
    }
    TFastScale F;
    int16_t Lo, Hi, Bias;
    uint16_t Half;
};

// One output row of a 3 x 3 kernel in a single pass over three input rows.
// A middle kernel row or column of zeros (as in the edge filters) is left
// out of the sum altogether.
template <class Acc, bool Divide, bool NoMiddleRow, bool NoMiddleCol>
GLARION_WIDE_CLONES void Correlate3Row(const uint8_t* __restrict R0, const uint8_t* __restrict R1,
                                         const uint8_t* __restrict R2, uint8_t* __restrict Dst, size_t N,
                                         const int32_t* Weights, TFastScale F) {
    const auto w00 = static_cast<Acc>(Weights[0]), w01 = static_cast<Acc>(Weights[1]),
               w02 = static_cast<Acc>(Weights[2]), w10 = static_cast<Acc>(Weights[3]),
               w11 = static_cast<Acc>(Weights[4]), w12 = static_cast<Acc>(Weights[5]),
               w20 = static_cast<Acc>(Weights[6]), w21 = static_cast<Acc>(Weights[7]),
               w22 = static_cast<Acc>(Weights[8]);
    const TRowScale<Acc, Divide> scale(F);
    for (size_t i = 0; i < N; ++i) {
        Acc sum = static_cast<Acc>(w00 * Acc{R0[i]} + w02 * Acc{R0[i + 6]} + w20 * Acc{R2[i]} + w22 * Acc{R2[i + 6]});
        if constexpr (!NoMiddleCol) sum = static_cast<Acc>(sum + w01 * Acc{R0[i + 3]} + w21 * Acc{R2[i + 3]});
        if constexpr (!NoMiddleRow) sum = static_cast<Acc>(sum + w10 * Acc{R1[i]} + w12 * Acc{R1[i + 6]});
        if constexpr (!NoMiddleRow && !NoMiddleCol) sum = static_cast<Acc>(sum + w11 * Acc{R1[i + 3]});
        Dst[i] = scale(sum);
    }
}

// One output row of a 5 x 5 kernel in a single pass over five input rows
// (R0 the lowest, the rows Stride apart): the 25 products summed in
// registers, then scaled as Correlate3Row scales, with no row of sums
// written and read back per kernel row.
template <class Acc, bool Divide>
GLARION_WIDE_CLONES void Correlate5Row(const uint8_t* __restrict R0, ptrdiff_t Stride, uint8_t* __restrict Dst,
                                       size_t N, const int32_t* Weights, TFastScale F) {
    Acc w[25];
    for (int k = 0; k < 25; ++k) w[k] = static_cast<Acc>(Weights[k]);
    const uint8_t* __restrict r1 = R0 + Stride;
    const uint8_t* __restrict r2 = R0 + 2 * Stride;
    const uint8_t* __restrict r3 = R0 + 3 * Stride;
    const uint8_t* __restrict r4 = R0 + 4 * Stride;
    const TRowScale<Acc, Divide> scale(F);
    for (size_t i = 0; i < N; ++i) {
        const auto row = [&](const uint8_t* R, int K) {
            return static_cast<Acc>(w[K] * Acc{R[i]} + w[K + 1] * Acc{R[i + 3]} + w[K + 2] * Acc{R[i + 6]} +
                                    w[K + 3] * Acc{R[i + 9]} + w[K + 4] * Acc{R[i + 12]});
        };
        const auto sum =
            static_cast<Acc>(row(R0, 0) + row(r1, 5) + row(r2, 10) + row(r3, 15) + row(r4, 20));
        Dst[i] = scale(sum);
    }
}

// One output row of a 3 x 3 gradient kernel, A * U + B * V with
// U = (P1 - Q1) + (P2 - Q2) and V = P3 - Q3 (each input at [i]): the
// differences are formed in 16-bit lanes, and only two products per sum
// are taken in Acc's, against six of the plain row. The sums are those of
// the plain row exactly (the differences never leave -510 .. 510).
template <class Acc, bool Divide, bool Positive>
GLARION_WIDE_CLONES void Gradient3Row(const uint8_t* __restrict P1, const uint8_t* __restrict Q1,
                                      const uint8_t* __restrict P2, const uint8_t* __restrict Q2,
                                      const uint8_t* __restrict P3, const uint8_t* __restrict Q3,
                                      uint8_t* __restrict Dst, size_t N, int32_t A, int32_t B, TFastScale F) {
    const auto a = static_cast<Acc>(A), b = static_cast<Acc>(B);
    const TRowScale<Acc, Divide, Positive> scale(F);
    for (size_t i = 0; i < N; ++i) {
        const auto u = static_cast<int16_t>(P1[i] - Q1[i] + P2[i] - Q2[i]);
        const auto v = static_cast<int16_t>(P3[i] - Q3[i]);
        const auto sum = static_cast<Acc>(a * Acc{u} + b * Acc{v});
        Dst[i] = scale(sum);
    }
}

// The gradient row with its inputs.
template <class Acc, bool Divide>
void Gradient3RowAt(const uint8_t* P1, const uint8_t* Q1, const uint8_t* P2, const uint8_t* Q2, const uint8_t* P3,
                    const uint8_t* Q3, uint8_t* Dst, size_t N, int32_t A, int32_t B, const TFastScale& F) {
    // Wide sums of a kernel whose results all come from sums of 0 or more
    // (as the edge filters with a divisor: their negative sums all give 0)
    // skip the sign.
    if (sizeof(Acc) == 4 && F.Lo >= 0) Gradient3Row<Acc, Divide, true>(P1, Q1, P2, Q2, P3, Q3, Dst, N, A, B, F);
    else Gradient3Row<Acc, Divide, false>(P1, Q1, P2, Q2, P3, Q3, Dst, N, A, B, F);
}

// Runs the row of a 3 x 3 kernel (weights W in buffer order, rows R0 .. R2
// from the bottom) as a gradient when its weights have that form and
// returns true: no middle row, the top row minus the bottom one, and equal
// corners (A the corner weight, B the middle one of the top row); or the
// same turned a quarter, columns for rows.
template <class Acc, bool Divide>
bool Gradient3RowFor(const uint8_t* R0, const uint8_t* R1, const uint8_t* R2, uint8_t* Dst, size_t N,
                     const int32_t* W, const TFastScale& F) {
    const bool vertical = W[3] == 0 && W[4] == 0 && W[5] == 0 && W[0] == -W[6] && W[1] == -W[7] && W[2] == -W[8] &&
                          W[6] == W[8];
    if (vertical) {
        Gradient3RowAt<Acc, Divide>(R2, R0, R2 + 6, R0 + 6, R2 + 3, R0 + 3, Dst, N, W[6], W[7], F);
        return true;
    }
    const bool horizontal = W[1] == 0 && W[4] == 0 && W[7] == 0 && W[0] == -W[2] && W[3] == -W[5] && W[6] == -W[8] &&
                            W[2] == W[8];
    if (horizontal) {
        Gradient3RowAt<Acc, Divide>(R0 + 6, R0, R2 + 6, R2, R1 + 6, R1, Dst, N, W[2], W[5], F);
        return true;
    }
    return false;
}

// Picks the instance of Correlate3Row for the kernel's zeros.
template <class Acc, bool Divide>
void Correlate3RowFor(const uint8_t* R0, const uint8_t* R1, const uint8_t* R2, uint8_t* Dst, size_t N,
                      const int32_t* W, const TFastScale& F) {
    if (Gradient3RowFor<Acc, Divide>(R0, R1, R2, Dst, N, W, F)) return;
    const bool noRow = W[3] == 0 && W[4] == 0 && W[5] == 0;
    const bool noCol = W[1] == 0 && W[4] == 0 && W[7] == 0;
    if (noRow && noCol) Correlate3Row<Acc, Divide, true, true>(R0, R1, R2, Dst, N, W, F);
    else if (noRow) Correlate3Row<Acc, Divide, true, false>(R0, R1, R2, Dst, N, W, F);
    else if (noCol) Correlate3Row<Acc, Divide, false, true>(R0, R1, R2, Dst, N, W, F);
    else Correlate3Row<Acc, Divide, false, false>(R0, R1, R2, Dst, N, W, F);
}

// True when two non-decreasing functions of the sum agree on Lo .. Hi: the
// same value at Lo and at Hi, and for every value between, the same first
// sum that reaches it (found by halving the interval). Both the exact
// scaling and each fast form are non-decreasing: every step of them is.
template <class FExact, class FFast>
bool SameSteps(int32_t Lo, int32_t Hi, FExact Exact, FFast Fast) {
    const int eLo = Exact(Lo), eHi = Exact(Hi);
    if (Fast(Lo) != eLo || Fast(Hi) != eHi) return false;
    const auto first = [&](auto Fn, int level) {  // smallest sum whose result reaches level
        int32_t lo = Lo, hi = Hi;
        while (lo < hi) {
            const auto mid = static_cast<int32_t>(lo + (int64_t{hi} - lo) / 2);
            if (Fn(mid) >= level) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    };
    for (int level = eLo + 1; level <= eHi; ++level)
        if (first(Exact, level) != first(Fast, level)) return false;
    return true;
}

// The sums where the exact result leaves its lowest value gMin (Lo, the
// largest sum giving gMin) and reaches its highest gMax (Hi, the smallest
// sum giving gMax), found by halving SMin .. SMax: the result is a
// non-decreasing function of the sum.
void StepEnds(const TKernelRun& K, int32_t SMin, int32_t SMax, uint8_t gMin, uint8_t gMax, TFastScale& F) {
    int32_t lo = SMin, hi = SMax;
    while (lo < hi) {
        const int32_t mid = static_cast<int32_t>(lo + (int64_t{hi} - lo + 1) / 2);
        if (ExactScale(mid, K) == gMin) lo = mid;
        else hi = mid - 1;
    }
    F.Lo = lo;
    lo = SMin;
    hi = SMax;
    while (lo < hi) {
        const int32_t mid = static_cast<int32_t>(lo + (int64_t{hi} - lo) / 2);
        if (ExactScale(mid, K) == gMax) hi = mid;
        else lo = mid + 1;
    }
    F.Hi = hi;
}

// The multiplier for dividing 16-bit sums by a 16-bit multiply, or 0 when
// that form is not exact on Lo .. Hi.
template <class FExact>
uint16_t SixteenBitMagic(const TKernelRun& K, const TFastScale& F, FExact Exact) {
    const auto divisor = static_cast<uint32_t>(K.Divisor);
    const auto magic = static_cast<uint16_t>(std::min<uint32_t>((65536u + divisor - 1) / divisor, 65535u));
    const auto lo16 = static_cast<int16_t>(F.Lo), hi16 = static_cast<int16_t>(F.Hi);
    const auto bias = static_cast<int16_t>(static_cast<uint16_t>(F.Bias));
    const auto half = static_cast<uint16_t>(F.Half);
    const bool exact = SameSteps(F.Lo, F.Hi, Exact, [&](int32_t v) {
        return FastScale16Divide(static_cast<int16_t>(v), lo16, hi16, half, magic, bias);
    });
    return exact ? magic : 0;
}

// Finds the scaling for sums in SMin .. SMax; false when the fast form is
// not exact there. Constant is set when every sum gives the same result.
bool PrepareFastScale(const TKernelRun& K, int32_t SMin, int32_t SMax, TFastScale& F, bool& Constant) {
    if (K.Multiplier != 1 || K.Divisor < 1) return false;
    const uint8_t gMin = ExactScale(SMin, K), gMax = ExactScale(SMax, K);
    Constant = gMin == gMax;
    if (Constant) {
        F = {SMin, SMin, 0, 0, 0, gMin, 0};
        return true;
    }
    StepEnds(K, SMin, SMax, gMin, gMax, F);
    F.Half = K.Divisor / 2;
    F.Reciprocal = static_cast<float>(1.0 / K.Divisor);
    F.Nudge = static_cast<float>(0.5 / K.Divisor);
    // The quotient for Lo (or Hi) and Bias cannot both be large: a result
    // between 0 and 255 needs Bias near minus the quotient.
    const int64_t qLo = ScaleSum(int64_t{F.Lo}, 1, K.Divisor);
    if (qLo + int64_t{K.Bias} < -1024 || qLo + int64_t{K.Bias} > 1024) return false;
    F.Bias = K.Bias;
    const bool divide = K.Divisor > 1;
    const auto exact = [&](int32_t v) { return ExactScale(v, K); };
    if (!SameSteps(F.Lo, F.Hi, exact, [&](int32_t v) { return divide ? FastScale<true>(v, F) : FastScale<false>(v, F); }))
        return false;
    // 16-bit sums (and a small divisor) can also divide by a 16-bit multiply.
    F.Magic = 0;
    if (divide && SMin >= -INT16_MAX && SMax <= INT16_MAX && K.Divisor <= INT16_MAX) F.Magic = SixteenBitMagic(K, F, exact);
    return true;
}

// Sums of one output row of a kernel of any size into Sums (Bytes lanes):
// the window's rows from Window up, three neighbouring weights at a time.
template <class Acc>
void SumWindowRow(const uint8_t* Window, ptrdiff_t Stride, const TKernelRun& K, Acc* Sums, size_t Bytes) {
    bool first = true;
    for (int32_t row = 0; row < K.KH; ++row) {
        const uint8_t* src = Window + row * Stride;
        const int32_t* w = K.Weights + static_cast<size_t>(row) * static_cast<size_t>(K.KW);
        int32_t col = 0;
        for (; col + 3 <= K.KW; col += 3) {
            const uint8_t* s = src + 3 * static_cast<ptrdiff_t>(col);
            const auto w0 = static_cast<Acc>(w[col]), w1 = static_cast<Acc>(w[col + 1]), w2 = static_cast<Acc>(w[col + 2]);
            if (first) AddTaps3<Acc, true>(Sums, s, Bytes, w0, w1, w2);
            else AddTaps3<Acc, false>(Sums, s, Bytes, w0, w1, w2);
            first = false;
        }
        for (; col < K.KW; ++col) {
            const uint8_t* s = src + 3 * static_cast<ptrdiff_t>(col);
            if (first) AddTap<Acc, true>(Sums, s, Bytes, static_cast<Acc>(w[col]));
            else AddTap<Acc, false>(Sums, s, Bytes, static_cast<Acc>(w[col]));
            first = false;
        }
    }
}

template <class Acc>
void CorrelateFast(TConstView In, TView Out, const TKernelRun& K, const TFastScale& F, bool Constant) {
    const ptrdiff_t stride = In.Stride();
    const int32_t nx = In.Width() - K.KW + 1;
    const int32_t ny = In.Height() - K.KH + 1;
    const size_t bytes = 3 * static_cast<size_t>(nx);
    const bool divide = K.Divisor > 1;
    ForEachRowBand(ny, int64_t{nx} * K.KW * K.KH / 4, [&](int32_t First, int32_t Last) {
        const bool fused = (K.KW == 3 && K.KH == 3) || (K.KW == 5 && K.KH == 5);
        std::vector<Acc> sums(Constant || fused ? 0 : bytes);
        for (int32_t y = First; y < Last; ++y) {
            uint8_t* dst = Out.At(y + K.CY, K.CX);
            if (Constant) {
                std::fill(dst, dst + bytes, static_cast<uint8_t>(F.Bias));
                continue;
            }
            const uint8_t* r0 = In.Row(y);
            if (K.KW == 3 && K.KH == 3) {
                if (divide) Correlate3RowFor<Acc, true>(r0, r0 + stride, r0 + 2 * stride, dst, bytes, K.Weights, F);
                else Correlate3RowFor<Acc, false>(r0, r0 + stride, r0 + 2 * stride, dst, bytes, K.Weights, F);
                continue;
            }
            if (K.KW == 5 && K.KH == 5) {
                if (divide) Correlate5Row<Acc, true>(r0, stride, dst, bytes, K.Weights, F);
                else Correlate5Row<Acc, false>(r0, stride, dst, bytes, K.Weights, F);
                continue;
            }
            SumWindowRow(r0, stride, K, sums.data(), bytes);
            if (divide) ScaleRow<Acc, true>(sums.data(), dst, bytes, F);
            else ScaleRow<Acc, false>(sums.data(), dst, bytes, F);
        }
    });
}

// Runs the fast path when it applies; false leaves the work to Correlate.
bool TryCorrelateFast(TConstView In, TView Out, const TKernelRun& K) {
    if (In.Width() < K.KW || In.Height() < K.KH) return true;  // all black
    int64_t pos = 0, neg = 0;
    const size_t n = static_cast<size_t>(K.KW) * static_cast<size_t>(K.KH);
    for (size_t i = 0; i < n; ++i) (K.Weights[i] > 0 ? pos : neg) += K.Weights[i];
    pos *= 255;
    neg *= 255;
    if (pos > INT32_MAX / 2 || neg < -(INT32_MAX / 2)) return false;
    TFastScale f{};
    bool constant = false;
    if (!PrepareFastScale(K, static_cast<int32_t>(neg), static_cast<int32_t>(pos), f, constant)) return false;
    const bool narrow = pos <= INT16_MAX && neg >= -INT16_MAX && (K.Divisor == 1 || f.Magic != 0);
    if (narrow) CorrelateFast<int16_t>(In, Out, K, f, constant);
    else CorrelateFast<int32_t>(In, Out, K, f, constant);
    return true;
}

// One correlation of In into Out, a picture of the same size whose frame is
// already 0, writing every pixel whose window lies inside: narrow
// lanes where they are exact, otherwise the general sums, whose accumulator
// the largest magnitude a sum can reach decides: 64 bits almost always, 128
// bits for extreme weights on large kernels.
void CorrelatePass(TConstView In, TView Out, const TKernelRun& K) {
    if (TryCorrelateFast(In, Out, K)) return;
    int128 bound = 0;
    const size_t n = static_cast<size_t>(K.KW) * static_cast<size_t>(K.KH);
    for (size_t i = 0; i < n; ++i) bound += K.Weights[i] < 0 ? -int128{K.Weights[i]} : int128{K.Weights[i]};
    bound *= 255;
    if (bound <= std::numeric_limits<int64_t>::max()) Correlate<int64_t>(In, Out, K);
    else Correlate<int128>(In, Out, K);
}

}  // namespace

void KernelPasses(TGlarion& G, const TGlarionKernel& Kernel, int32_t Passes) {
    const TKernelRun k{Kernel.Width(),      Kernel.Height(),  Kernel.CenterX(), Kernel.CenterY(),
                       Kernel.Multiplier(), Kernel.Divisor(), Kernel.Bias(),    Kernel.Weights()};
    // A later resize can leave the anchor outside the kernel.
    if (k.KW < 1 || k.KH < 1 || k.CX < 0 || k.CX >= k.KW || k.CY < 0 || k.CY >= k.KH)
        throw EGlarionKernel("Kernel size or anchor out of range.");
    TDirectAccessScope scope(G);
    // The block's bytes are cleared where no window lies (the frame, the
    // padding); the correlation writes all the others.
    const auto newBlock = [&k](const TWorkBuffer& Source) {
        TWorkBuffer result = TWorkBuffer::Allocate(Source.Info(), Source.Size(), false);
        const TView out(result);
        ClearOutside(out, result.Size(), k.CX, k.CY, out.Width() - k.KW + 1, out.Height() - k.KH + 1);
        return result;
    };
    TWorkBuffer& work = TControlAccess::Work(G);
    RunPasses(work, Passes, false, newBlock, [&](TConstView From, TView To, bool Compare) {
        CorrelatePass(From, To, k);
        return Compare && std::memcmp(From.Data(), To.Data(), static_cast<size_t>(From.Stride() * From.Height())) != 0;
    });
    scope.Close();
}

void TGlarion::ApplyKernel(const TGlarionKernel* Kernel) {
    if (!Kernel) throw EGlarionKernel("No kernel given.");
    KernelPasses(*this, *Kernel, 1);
}

}  // namespace glarion
