// Neighbourhood filters: five fixed 3 x 3 kernels run through ApplyKernel,
// and Emboss and MotionBlur, which compute straight into a scratch buffer.
// Kernels are written here in screen order, the top row first; the top row
// on screen is the highest work-buffer row (kernel Row 2).
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <glarion/glarion.h>
#include <glarion/operations.h>

#include "neighbourhood.h"
#include "wide_clones.h"

namespace glarion {

namespace {

// The step to the neighbour in Direction: dx in columns, dy in work-buffer
// rows (+1 is up on screen). Direction must be one of the eight values.
struct TStep {
    int32_t Dx, Dy;
};
constexpr TStep kSteps[8] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

constexpr bool IsDirection(TDirection D) { return static_cast<unsigned>(D) < 8; }

// The eight compass kernels in TDirection order, each brighter towards the
// side named.
constexpr TScreenRows kCompass[8] = {
    {{1, 0, -1}, {1, 0, -1}, {1, 0, -1}},     // dirTop: brighter to the left
    {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}},     // dirBottom: brighter to the right
    {{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}},     // dirRight: brighter upwards
    {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}},     // dirLeft: brighter downwards
    {{1, 1, 0}, {1, 0, -1}, {0, -1, -1}},     // dirTopRight: brighter to the top left
    {{0, 1, 1}, {-1, 0, 1}, {-1, -1, 0}},     // dirBottomRight: brighter to the top right
    {{-1, -1, 0}, {-1, 0, 1}, {0, 1, 1}},     // dirBottomLeft: brighter to the bottom right
    {{0, -1, -1}, {1, 0, -1}, {1, 1, 0}},     // dirTopLeft: brighter to the bottom left
};

// Runs a 3 x 3 kernel and frees it, also when ApplyKernel fails.
void RunKernel3(TGlarion& G, const TScreenRows& Rows, int32_t Divisor) {
    const auto kernel = MakeKernel3(Rows, Divisor);
    G.ApplyKernel(kernel.get());
}

// Emboss for the columns 1 .. N of one row, on channel planes of the row
// (P) and of its neighbour's row shifted to the neighbour's column (Q),
// into the three grey output planes:
// 255 + (d - 765) / 6 truncated, with d the sum of P - Q over the channels;
// as (765 - d) / 6 is a division of a value 0 .. 1530 the compiler does it
// with a multiply.
GLARION_WIDE_CLONES void EmbossPlanes(const uint8_t* __restrict PB, const uint8_t* __restrict PG,
                                        const uint8_t* __restrict PR, const uint8_t* __restrict QB,
                                        const uint8_t* __restrict QG, const uint8_t* __restrict QR,
                                        uint8_t* __restrict OB, uint8_t* __restrict OG, uint8_t* __restrict OR,
                                        int32_t N) {
    for (int32_t c = 1; c <= N; ++c) {
        const auto n = static_cast<uint16_t>(765 - (PB[c] + PG[c] + PR[c]) + (QB[c] + QG[c] + QR[c]));
        const auto v = static_cast<uint8_t>(255 - n / 6);
        OB[c] = v;
        OG[c] = v;
        OR[c] = v;
    }
}

// MotionBlur's mean of three bytes, truncated.
GLARION_WIDE_CLONES void MeanOfThree(const uint8_t* __restrict A, const uint8_t* __restrict B,
                                       const uint8_t* __restrict C, uint8_t* __restrict Out, int32_t N) {
    for (int32_t i = 0; i < N; ++i) Out[i] = static_cast<uint8_t>((uint16_t{A[i]} + B[i] + C[i]) / 3);
}

}  // namespace

std::unique_ptr<TGlarionKernel> MakeKernel3(const TScreenRows& Rows, int32_t Divisor) {
    int32_t weights[9];
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t col = 0; col < 3; ++col) weights[col + 3 * row] = Rows[2 - row][col];
    return MakeKernel(weights, 3, 3, 1, 1, 1, Divisor);
}

void TGlarion::Blur() {
    static constexpr TScreenRows k = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    RunKernel3(*this, k, 9);
}

void TGlarion::Smooth(bool Vertical) {
    static constexpr TScreenRows v = {{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}};
    static constexpr TScreenRows h = {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}};
    RunKernel3(*this, Vertical ? v : h, 1);
}

void TGlarion::Sobel(bool Vertical) {
    static constexpr TScreenRows v = {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}};
    static constexpr TScreenRows h = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
    RunKernel3(*this, Vertical ? v : h, 1);
}

void TGlarion::Isotropic(bool Vertical) {
    // 1414 / 1000 stands for the square root of 2; the kernel's scale
    // divides by 1000 again.
    static constexpr TScreenRows v = {{1000, 1414, 1000}, {0, 0, 0}, {-1000, -1414, -1000}};
    static constexpr TScreenRows h = {{-1000, 0, 1000}, {-1414, 0, 1414}, {-1000, 0, 1000}};
    RunKernel3(*this, Vertical ? v : h, 1000);
}

void TGlarion::Compass(TDirection Direction) {
    if (!IsDirection(Direction)) return;
    RunKernel3(*this, kCompass[Direction], 1);
}

void TGlarion::Emboss(TDirection Direction) {
    if (!IsDirection(Direction)) return;
    const TStep step = kSteps[Direction];
    // A pixel P at column c, its neighbour Q at row r + Dy, column c + Dx.
    NeighbourhoodPasses(
        *this, 1,
        [step](const TPlaneRow& Lo, const TPlaneRow& Own, const TPlaneRow& Hi, const TPlaneOut& Out, int32_t N) {
            const TPlaneRow& q = step.Dy > 0 ? Hi : (step.Dy < 0 ? Lo : Own);
            EmbossPlanes(Own.B, Own.G, Own.R, q.B + step.Dx, q.G + step.Dx, q.R + step.Dx, Out.B, Out.G, Out.R, N);
        },
        TBlackFrame{});
}

void TGlarion::MotionBlur(TDirection Direction, int32_t Passes) {
    if (!IsDirection(Direction)) return;
    const TStep step = kSteps[Direction];
    TDirectAccessScope scope(*this);
    RunPasses(FWork, Passes, true, PassBuffer, [this, step](TConstView From, TView To, bool Compare) {
        const int32_t w = From.Width(), h = From.Height();
        const int32_t bytes = w > 2 ? 3 * (w - 2) : 0;
        // Each pixel P of the interior is the mean of P, its neighbour in
        // Direction and the one opposite; the frame stays black.
        return RowWindowPass(From, To, Compare, FWork.Size(), [&] {
            return [&](const TPassSource& Source, int32_t R, uint8_t* Out) {
                std::memset(Out, 0, From.RowBytes());
                if (R == 0 || R == h - 1 || bytes == 0) return;
                MeanOfThree(Source.Row(R - step.Dy) + 3 * (1 - step.Dx), Source.Row(R) + 3,
                            Source.Row(R + step.Dy) + 3 * (1 + step.Dx), Out + 3, bytes);
            };
        });
    });
    scope.Close();
}

}  // namespace glarion
