// Porter-Duff compositing of the control's picture (A) with a bitmap (B),
// each picture with one alpha for all of its pixels.
//
// Every operator is a sum of a term in A and a term in B, so each call
// tabulates the two terms for the 256 channel values in extended precision
// (the alphas and the factors f, k1, k2 and OUT's 1 - alphaB in single
// precision), and each channel becomes the sum rounded halves to even,
// limited to 255. The two-picture operators tabulate that final byte for
// all 65536 pairs once per call, so the pixel loop is one lookup.
#include <cmath>
#include <utility>

#include <glarion/glarion.h>
#include "operation.h"

namespace glarion {

namespace {

using TTerm = long double[256];

// Limits an alpha to 0..1; NaN counts as fully transparent.
float LimitAlpha(float A) {
    if (std::isnan(A)) return 0.0f;
    return A > 1 ? 1.0f : (A < 0 ? 0.0f : A);
}

// V is 0 or more (all alphas are limited): rounded halves to even, then
// limited to 255. Done by hand: nearbyint saves and restores the whole
// floating-point environment on every call.
uint8_t RoundAndLimit(long double V) {
    if (!(V < 255.5L)) return 255;
    const auto whole = static_cast<int32_t>(V);  // truncation is the floor here
    const long double fraction = V - whole;      // exact
    const int32_t r = fraction > 0.5L || (fraction == 0.5L && (whole & 1)) ? whole + 1 : whole;
    return static_cast<uint8_t>(r);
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

template <bool Shift>
GLARION_VECTOR_CLONES void BlendRun(uint8_t* __restrict A, const uint8_t* __restrict B, size_t N, TDyadicBlend D) {
    for (size_t i = 0; i < N; ++i) {
        const uint32_t p = uint32_t{A[i]} * D.NA + uint32_t{B[i]} * D.NB;
        A[i] = LimitByte(Shift ? ShiftHalvesToEven(p, D.S) : p);
    }
}

// A := A * F.A + B * F.B for every channel of two pictures of one size:
// exact integer sums in row bands when the factors allow it, otherwise a
// table of the result of every pair of channel values.
void BlendPictures(const TWorkBuffer& A, const TWorkBuffer& B, const TBlendFactors& F) {
    const auto bytes = 3 * static_cast<size_t>(A.Width());
    TDyadicBlend dyadic;
    if (DyadicBlend(F.A, F.B, dyadic)) {
        ForEachRowBand(A.Height(), A.Width(), [&](int32_t First, int32_t Last) {
            for (int32_t r = First; r < Last; ++r) {
                if (dyadic.S > 0) BlendRun<true>(A.Row(r), B.Row(r), bytes, dyadic);
                else BlendRun<false>(A.Row(r), B.Row(r), bytes, dyadic);
            }
        });
        return;
    }
    TTerm termA, termB;
    Scaled(termA, F.A);
    Scaled(termB, F.B);
    TPixelBlock table = TPixelBlock::Allocate(256 * 256, false);  // result of (a, b) at a * 256 + b
    uint8_t* result = table.Data();
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) result[a * 256 + b] = RoundAndLimit(termA[a] + termB[b]);
    for (int32_t r = 0; r < A.Height(); ++r) {
        uint8_t* a = A.Row(r);
        const uint8_t* b = B.Row(r);
        for (size_t i = 0; i < bytes; ++i) a[i] = result[size_t{a[i]} * 256 + b[i]];
    }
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
        MapChannels([&table](uint8_t* p, size_t n) { TableRun(p, n, table); });
        return;
    }
    if (!Bitmap) throw EGlarionBitmapConvert("Unable to get bitmap.");
    TPixelBlock other;
    int32_t otherSize = 0;
    BITMAPINFO otherInfo{};
    GetDIB24(Bitmap, other, otherSize, otherInfo);

    TDirectAccessScope scope(*this);
    if (FWork.Height() != otherInfo.bmiHeader.biHeight || FWork.Width() != otherInfo.bmiHeader.biWidth)
        throw EGlarionBitmapSize("Bitmap sizes are not the same.");
    BlendPictures(FWork, TWorkBuffer(otherInfo, std::move(other)), factors);
    scope.Close();
}

}  // namespace glarion
