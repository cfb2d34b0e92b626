// Plain reference implementations of the neighbourhood and compositing
// operations: straightforward per-pixel loops, written for clarity only.
// The tests compare the component's loops with them on random pictures.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <glarion/operations.h>

#include "fixtures.h"

namespace glarion::test {

inline uint8_t Channel(TRGBPixel P, int Ch) { return Ch == 0 ? P.Blue : (Ch == 1 ? P.Green : P.Red); }
inline void SetChannel(TRGBPixel& P, int Ch, uint8_t V) { (Ch == 0 ? P.Blue : (Ch == 1 ? P.Green : P.Red)) = V; }
inline uint8_t Clamp255(int64_t V) { return static_cast<uint8_t>(V < 0 ? 0 : (V > 255 ? 255 : V)); }

struct TRefKernel {
    int32_t KW, KH, CX, CY;
    int32_t Multiplier = 1, Divisor = 1, Bias = 0;
    std::vector<int32_t> Weights;  // Col + Row * KW
};

// A kernel built from the reference description.
inline std::unique_ptr<TGlarionKernel> MakeKernel(const TRefKernel& K) {
    return glarion::MakeKernel(K.Weights, K.KW, K.KH, K.CX, K.CY, K.Multiplier, K.Divisor, K.Bias);
}

// Correlation: output (r, c) from inputs (r - CY + Row, c - CX + Col); black
// where the window leaves the picture. Sums must fit 32 bits (MulDiv).
inline TPicture RefCorrelate(const TPicture& In, const TRefKernel& K) {
    TPicture out = TPicture(In.W, In.H);
    for (int32_t r = 0; r < In.H; ++r)
        for (int32_t c = 0; c < In.W; ++c) {
            const int32_t y = r - K.CY, x = c - K.CX;
            if (y < 0 || x < 0 || y + K.KH > In.H || x + K.KW > In.W) continue;
            for (int ch = 0; ch < 3; ++ch) {
                int64_t s = 0;
                for (int32_t row = 0; row < K.KH; ++row)
                    for (int32_t col = 0; col < K.KW; ++col)
                        s += int64_t{K.Weights[static_cast<size_t>(col + row * K.KW)]} * Channel(In.At(y + row, x + col), ch);
                const int64_t v = int64_t{platform::MulDiv(static_cast<int32_t>(s), K.Multiplier, K.Divisor)} + K.Bias;
                SetChannel(out.At(r, c), ch, Clamp255(v));
            }
        }
    return out;
}

// Screen-order rows (top row first) of a 3 x 3 kernel into storage order.
inline std::vector<int32_t> FromScreenRows(const int32_t (&Rows)[3][3]) {
    std::vector<int32_t> w(9);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) w[static_cast<size_t>(col + row * 3)] = Rows[2 - row][col];
    return w;
}

// (dx, dy) of each direction: dy counts work-buffer rows, +1 is up on screen.
inline void RefStep(TDirection D, int32_t& Dx, int32_t& Dy) {
    static const int32_t steps[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    Dx = steps[D][0];
    Dy = steps[D][1];
}

inline TPicture RefEmboss(const TPicture& In, TDirection D) {
    int32_t dx, dy;
    RefStep(D, dx, dy);
    TPicture out = TPicture(In.W, In.H);
    for (int32_t r = 1; r < In.H - 1; ++r)
        for (int32_t c = 1; c < In.W - 1; ++c) {
            const TRGBPixel p = In.At(r, c), q = In.At(r + dy, c + dx);
            const int d = (p.Red - q.Red) + (p.Green - q.Green) + (p.Blue - q.Blue);
            // (d + 765) / 6 rounded up, without the engine's formula.
            const int v = static_cast<int>(std::ceil((d + 765) / 6.0));
            out.At(r, c) = Grey(static_cast<uint8_t>(v));
        }
    return out;
}

inline TPicture RefMotionBlur(TPicture In, TDirection D, int32_t Passes) {
    int32_t dx, dy;
    RefStep(D, dx, dy);
    for (int32_t pass = 0; pass < Passes; ++pass) {
        TPicture out = TPicture(In.W, In.H);
        for (int32_t r = 1; r < In.H - 1; ++r)
            for (int32_t c = 1; c < In.W - 1; ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    const int s = Channel(In.At(r - dy, c - dx), ch) + Channel(In.At(r, c), ch) +
                                  Channel(In.At(r + dy, c + dx), ch);
                    SetChannel(out.At(r, c), ch, static_cast<uint8_t>(s / 3));
                }
        In = out;
    }
    return In;
}

// Compositing of one channel pair with the alphas already limited.
inline uint8_t RefBlendChannel(TAlphaBlendOp Op, bool Pre, float aA, float aB, int A, int B) {
    using L = long double;
    L v = 0;
    switch (Op) {
        case aoOver: v = Pre ? A + (1 - L{aA}) * B : L{aA} * A + (1 - L{aA}) * aB * B; break;
        case aoIn: v = A * L{Pre ? aB : static_cast<float>(L{aA} * aB)}; break;
        case aoOut: {
            const float out = static_cast<float>(1 - L{aB});
            v = A * L{Pre ? out : static_cast<float>(L{aA} * out)};
            break;
        }
        case aoAtop:
            if (Pre) {
                v = A * L{aB} + (1 - L{aA}) * B;
            } else {
                const float k1 = static_cast<float>(L{aA} * aB), k2 = static_cast<float>((1 - L{aA}) * aB);
                v = A * L{k1} + B * L{k2};
            }
            break;
        case aoXor: v = Pre ? (1 - L{aB}) * A + (1 - L{aA}) * B : (1 - L{aB}) * aA * A + (1 - L{aA}) * aB * B; break;
        case aoPlus: v = Pre ? L(A) + B : L{aA} * A + L{aB} * B; break;
    }
    const L r = std::nearbyint(v);  // the default rounding: halves to even
    return static_cast<uint8_t>(r > 255 ? 255 : r);
}

// NaN counts as fully transparent.
inline float RefLimitAlpha(float A) { return std::isnan(A) ? 0.0f : (A > 1 ? 1.0f : (A < 0 ? 0.0f : A)); }

}  // namespace glarion::test
