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

#include "glarion.h"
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

}  // namespace

void TGlarion::AlphaBlend(const TBitmap* Bitmap, TAlphaBlendOp Op, float Alpha, float BitmapAlpha, bool Premultiplied) {
    if (Op > aoPlus) return;
    using L = long double;

    if (Op == aoIn || Op == aoOut) {
        // One picture: every channel times one factor; Bitmap is not read.
        TDirectAccessScope scope(*this);
        float aA = LimitAlpha(Alpha);
        float aB = LimitAlpha(BitmapAlpha);
        if (Op == aoOut) aB = static_cast<float>(1 - L{aB});
        if (Premultiplied) aA = 1.0f;
        const float f = static_cast<float>(L{aA} * aB);
        uint8_t table[256];
        for (int c = 0; c < 256; ++c) table[c] = RoundAndLimit(c * L{f});
        ForEachRow(FBuffer.Data(), FBitmapInfo, [&](uint8_t* row, int32_t bytes) {
            for (int32_t i = 0; i < bytes; ++i) row[i] = table[row[i]];
        });
        scope.Close();
        return;
    }

    if (!Bitmap) throw EGlarionBitmapConvert("Unable to get bitmap.");
    TPixelBlock other;
    int32_t otherSize = 0;
    BITMAPINFO otherInfo{};
    GetDIB24(Bitmap, other, otherSize, otherInfo);

    TDirectAccessScope scope(*this);
    if (FBitmapInfo.bmiHeader.biHeight != otherInfo.bmiHeader.biHeight ||
        FBitmapInfo.bmiHeader.biWidth != otherInfo.bmiHeader.biWidth)
        throw EGlarionBitmapSize("Bitmap sizes are not the same.");

    const L aA = LimitAlpha(Alpha);
    const L aB = LimitAlpha(BitmapAlpha);
    TTerm termA, termB;  // result = termA[A] + termB[B]
    switch (Op) {
        case aoOver:
            Scaled(termA, Premultiplied ? 1 : aA);
            Scaled(termB, Premultiplied ? 1 - aA : (1 - aA) * aB);
            break;
        case aoAtop:
            if (Premultiplied) {
                Scaled(termA, aB);
                Scaled(termB, 1 - aA);
            } else {
                Scaled(termA, static_cast<float>(aA * aB));
                Scaled(termB, static_cast<float>((1 - aA) * aB));
            }
            break;
        case aoXor:
            Scaled(termA, Premultiplied ? 1 - aB : (1 - aB) * aA);
            Scaled(termB, Premultiplied ? 1 - aA : (1 - aA) * aB);
            break;
        default:  // aoPlus
            Scaled(termA, Premultiplied ? 1 : aA);
            Scaled(termB, Premultiplied ? 1 : aB);
            break;
    }

    TPixelBlock table = TPixelBlock::Allocate(256 * 256, false);  // result of (a, b) at a * 256 + b
    uint8_t* result = table.Data();
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) result[a * 256 + b] = RoundAndLimit(termA[a] + termB[b]);

    const ptrdiff_t otherStride = StrideOf(otherInfo);
    const ptrdiff_t stride = StrideOf(FBitmapInfo);
    const int32_t bytes = 3 * FBitmapInfo.bmiHeader.biWidth;
    for (int32_t r = 0; r < FBitmapInfo.bmiHeader.biHeight; ++r) {
        uint8_t* a = FBuffer.Data() + r * stride;
        const uint8_t* b = other.Data() + r * otherStride;
        for (int32_t i = 0; i < bytes; ++i) a[i] = result[size_t{a[i]} * 256 + b[i]];
    }
    scope.Close();
}

}  // namespace glarion
