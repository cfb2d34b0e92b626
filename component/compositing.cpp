// Porter-Duff compositing of the control's picture (A) with a bitmap (B),
// each picture with one alpha for all of its pixels.
//
// Every operator is a sum of a term in A and a term in B, so each call
// tabulates the two terms for the 256 channel values in extended precision
// (the alphas and the factors f, k1, k2 and OUT's 1 - alphaB in single
// precision), and each channel becomes the sum rounded halves to even,
// limited to 255. The two-picture operators tabulate that final byte for
// all 65536 pairs once per call, so the pixel loop is one lookup.
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include <vector>

#include <glarion/glarion.h>
#include "operation.h"
#include "wide_clones.h"

namespace glarion {

namespace {

using TTerm = long double[256];

// Limits an alpha to 0..1; NaN counts as fully transparent.
float LimitAlpha(float A) {
    if (std::isnan(A)) return 0.0f;
    return A > 1 ? 1.0f : (A < 0 ? 0.0f : A);
}

// V is 0 or more (all alphas are limited): rounded halves to even, then
// limited to 255.
uint8_t RoundAndLimit(long double V) {
    if (!(V < 255.5L)) return 255;
    return static_cast<uint8_t>(RoundHalvesToEven(V));
}

// T[c] = c * Factor.
void Scaled(TTerm& T, long double Factor) {
    for (int c = 0; c < 256; ++c) T[c] = Factor * c;
}

// The sum of two terms as integers: FactorA = NA / 2^S and FactorB =
// NB / 2^S exactly (the factors are products of single-precision values,
// exact in extended precision), so A * FactorA + B * FactorB is
// (A * NA + B * NB) / 2^S with no error, rounded halves to even by the
// same adding of half the divisor as Multiply. Used when 32 bits hold the
// sum and its rounding.
struct TDyadicBlend {
    uint32_t NA = 0, NB = 0, S = 0;
};

bool DyadicBlend(long double FactorA, long double FactorB, TDyadicBlend& D) {
    if (!(FactorA >= 0) || !(FactorB >= 0) || FactorA > 256 || FactorB > 256) return false;
    for (uint32_t s = 0; s <= 24; ++s) {
        const long double a = std::ldexp(FactorA, static_cast<int>(s)), b = std::ldexp(FactorB, static_cast<int>(s));
        if (a != std::floor(a) || b != std::floor(b)) continue;
        const long double most = 255 * (a + b) + std::ldexp(1.0L, static_cast<int>(s));
        if (most >= 4294967296.0L) return false;
        D = {static_cast<uint32_t>(a), static_cast<uint32_t>(b), s};
        return true;
    }
    return false;
}

// Sum in Acc lanes: 16 bits where the sum and its rounding fit them (twice
// the lanes of 32 bits), otherwise 32.
template <class Acc, bool Shift>
GLARION_WIDE_CLONES void BlendRun(uint8_t* __restrict A, const uint8_t* __restrict B, size_t N, TDyadicBlend D,
                                   uint16_t Unit) {
    const auto na = static_cast<Acc>(D.NA), nb = static_cast<Acc>(D.NB);
    const auto s = static_cast<Acc>(D.S);
    const auto half = static_cast<Acc>(Shift ? (1u << (D.S - 1)) - 1u : 0u);
    // In 16-bit lanes x >> S is the high half of x * Unit, Unit = 2^(16 - S)
    // (S is 1 .. 15 there): a product the compiler keeps in 16-bit lanes,
    // where a shift by a variable count would widen them to 32 bits. Unit
    // comes from the caller, so that it is not turned back into a shift.
    const auto down = [&](Acc X) {
        if constexpr (sizeof(Acc) == 2) return static_cast<Acc>((uint32_t{X} * uint32_t{Unit}) >> 16);
        else return static_cast<Acc>(X >> s);
    };
    for (size_t i = 0; i < N; ++i) {
        const auto p = static_cast<Acc>(Acc{A[i]} * na + Acc{B[i]} * nb);
        // Halves to even, as ShiftHalvesToEven rounds, in Acc's width.
        const auto r = Shift ? down(static_cast<Acc>(p + half + (down(p) & 1u))) : p;
        A[i] = LimitByte(r);
    }
}

// One row through the narrowest lanes the factors allow.
void BlendRow(uint8_t* A, const uint8_t* B, size_t N, const TDyadicBlend& D) {
    const bool narrow = uint64_t{255} * (uint64_t{D.NA} + D.NB) + (uint64_t{1} << D.S) <= 0xFFFF;
    if (narrow && D.S > 0) BlendRun<uint16_t, true>(A, B, N, D, static_cast<uint16_t>(1u << (16 - D.S)));
    else if (narrow) BlendRun<uint16_t, false>(A, B, N, D, 0);
    else if (D.S > 0) BlendRun<uint32_t, true>(A, B, N, D, 0);
    else BlendRun<uint32_t, false>(A, B, N, D, 0);
}

// A[i] := Table[A[i] * 256 + B[i]] for the N bytes of one row.
void TableBlendRow(uint8_t* __restrict A, const uint8_t* __restrict B, size_t N, const uint8_t* __restrict Table) {
    for (size_t i = 0; i < N; ++i) A[i] = Table[size_t{A[i]} * 256 + B[i]];
}

// A := From * F.A + B * F.B for every channel of pictures of one size (From
// is A itself, or a picture whose rows, padding included, are copied into A
// one at a time just before they are blended), B's rows read straight from
// its bitmap (no 24-bit copy of it), in row bands: exact integer sums when
// the factors allow it, otherwise a lookup in a table of the result of every
// pair of channel values.
template <class FDone>
void BlendPictures(TConstView From, TView A, const TBlendFactors& F, const TBitmap& B, FDone&& Done) {
    const size_t bytes = A.RowBytes(), stride = static_cast<size_t>(A.Stride());
    TDyadicBlend dyadic;
    const bool exact = DyadicBlend(F.A, F.B, dyadic);
    TPixelBlock table;  // result of (a, b) at a * 256 + b
    if (!exact) {
        TTerm termA, termB;
        Scaled(termA, F.A);
        Scaled(termB, F.B);
        table = TPixelBlock::Allocate(256 * 256, false);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) table.Data()[a * 256 + b] = RoundAndLimit(termA[a] + termB[b]);
    }
    ForEachRowBand(A.Height(), A.Width(), [&](int32_t First, int32_t Last) {
        for (int32_t r = First; r < Last; ++r) {
            // B's rows are laid out as the buffer's: buffer row r is B's row
            // from the top Height - 1 - r.
            const uint8_t* row = B.Row(B.Height() - 1 - r);
            if (From.Data() != A.Data()) std::memcpy(A.Row(r), From.Row(r), stride);
            if (exact) BlendRow(A.Row(r), row, bytes, dyadic);
            else TableBlendRow(A.Row(r), row, bytes, table.Data());
        }
        Done(First, Last);
    });
}

}  // namespace

TBlendFactors BlendFactors(TAlphaBlendOp Op, bool Premultiplied, float Alpha, float BitmapAlpha) {
    using L = long double;
    const float alphaA = LimitAlpha(Alpha), alphaB = LimitAlpha(BitmapAlpha);
    const L aA = alphaA, aB = alphaB;
    switch (Op) {
        case aoIn:
        case aoOut: {
            // One factor f in single precision: alphaA (1 when
            // premultiplied) times alphaB, or OUT's 1 - alphaB.
            const float b = Op == aoOut ? static_cast<float>(1 - aB) : alphaB;
            const float a = Premultiplied ? 1.0f : alphaA;
            return {L{static_cast<float>(L{a} * b)}, 0};
        }
        case aoOver:
            return Premultiplied ? TBlendFactors{1, 1 - aA} : TBlendFactors{aA, (1 - aA) * aB};
        case aoAtop:
            if (Premultiplied) return {aB, 1 - aA};
            return {L{static_cast<float>(aA * aB)}, L{static_cast<float>((1 - aA) * aB)}};
        case aoXor:
            return Premultiplied ? TBlendFactors{1 - aB, 1 - aA} : TBlendFactors{(1 - aB) * aA, (1 - aA) * aB};
        default:  // aoPlus
            return Premultiplied ? TBlendFactors{1, 1} : TBlendFactors{aA, aB};
    }
}

void TGlarion::AlphaBlend(const TBitmap* Bitmap, TAlphaBlendOp Op, float Alpha, float BitmapAlpha, bool Premultiplied) {
    if (Op > aoPlus) return;
    const TBlendFactors factors = BlendFactors(Op, Premultiplied, Alpha, BitmapAlpha);
    if (Op == aoIn || Op == aoOut) {
        // One picture: every channel times one factor; Bitmap is not read.
        uint8_t table[256];
        for (int c = 0; c < 256; ++c) table[c] = RoundAndLimit(c * factors.A);
        MapChannels(*this, [&table](uint8_t* p, size_t n) { TableRun(p, n, table); });
        return;
    }
    // The second picture's 24-bit rows come from its bitmap, which the
    // blend does not change; an empty one cannot be read.
    if (!Bitmap || Bitmap->Empty()) throw EGlarionBitmapConvert("Unable to get bitmap.");

    TDirectAccessScope scope(*this);
    if (FWork.Height() != Bitmap->Height() || FWork.Width() != Bitmap->Width())
        throw EGlarionBitmapSize("Bitmap sizes are not the same.");
    // The result goes into a block of the buffer's own while the buffer's is
    // shared (see Rewrite; B may be the control's own bitmap, sharing it,
    // and keeps its rows as they were).
    Rewrite(FWork, [&](TConstView From, TView To) {
        BlendPictures(From, To, factors, *Bitmap, [](int32_t, int32_t) {});
    });
    scope.Close();
}

}  // namespace glarion
