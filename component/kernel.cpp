// The convolution kernel and the engine that lays it on the work buffer.
//
// ApplyKernel is an unmirrored correlation: the output pixel at buffer row r,
// column c is the weighted sum of the input pixels at rows r - CenterY + Row
// and columns c - CenterX + Col. Only pixels whose whole window lies inside
// the picture are computed; every other pixel (the frame) and every padding
// byte of the result is 0.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "glarion.h"
#include "kernel_scale.h"
#include "operation.h"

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

constexpr uint8_t Limit(int64_t V) { return static_cast<uint8_t>(V < 0 ? 0 : (V > 255 ? 255 : V)); }

struct TKernelRun {
    int32_t KW, KH, CX, CY;
    int32_t Multiplier, Divisor, Bias;
    const int32_t* Weights;
};

// Sums in Acc (exact for the kernel at hand), then scales, biases, limits.
// One output row at a time: every non-zero weight adds its whole shifted
// input row into the row of accumulators.
template <class Acc>
void Correlate(const uint8_t* In, uint8_t* Out, const BITMAPINFO& Info, const TKernelRun& K) {
    const int32_t W = Info.bmiHeader.biWidth;
    const int32_t H = Info.bmiHeader.biHeight;
    const ptrdiff_t stride = StrideOf(Info);
    const int32_t nx = W - K.KW + 1;  // window positions per row
    const int32_t ny = H - K.KH + 1;
    if (nx <= 0 || ny <= 0) return;
    const size_t bytes = 3 * static_cast<size_t>(nx);
    std::vector<Acc> acc(bytes);
    for (int32_t y = 0; y < ny; ++y) {
        std::fill(acc.begin(), acc.end(), Acc{0});
        for (int32_t row = 0; row < K.KH; ++row) {
            const uint8_t* src = In + (y + row) * stride;
            for (int32_t col = 0; col < K.KW; ++col) {
                const Acc w = K.Weights[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(K.KW)];
                if (w == 0) continue;
                const uint8_t* s = src + 3 * static_cast<ptrdiff_t>(col);
                for (size_t i = 0; i < bytes; ++i) acc[i] += w * Acc{s[i]};
            }
        }
        uint8_t* dst = Out + (y + K.CY) * stride + 3 * static_cast<ptrdiff_t>(K.CX);
        for (size_t i = 0; i < bytes; ++i)
            dst[i] = Limit(int64_t{ScaleSum(acc[i], K.Multiplier, K.Divisor)} + K.Bias);
    }
}

}  // namespace

void TGlarion::ApplyKernel(const TGlarionKernel* Kernel) {
    if (!Kernel) throw EGlarionKernel("No kernel given.");
    const TKernelRun k{Kernel->Width(),      Kernel->Height(),  Kernel->CenterX(), Kernel->CenterY(),
                       Kernel->Multiplier(), Kernel->Divisor(), Kernel->Bias(),    Kernel->Weights()};
    // A later resize can leave the anchor outside the kernel.
    if (k.KW < 1 || k.KH < 1 || k.CX < 0 || k.CX >= k.KW || k.CY < 0 || k.CY >= k.KH)
        throw EGlarionKernel("Kernel size or anchor out of range.");

    TDirectAccessScope scope(*this);
    TPixelBlock scratch = TPixelBlock::Allocate(FBuffer.Size(), true);

    // The largest magnitude a sum can reach decides the accumulator: 64 bits
    // almost always, 128 bits for extreme weights on large kernels.
    int128 bound = 0;
    const size_t n = static_cast<size_t>(k.KW) * static_cast<size_t>(k.KH);
    for (size_t i = 0; i < n; ++i) bound += k.Weights[i] < 0 ? -int128{k.Weights[i]} : int128{k.Weights[i]};
    bound *= 255;
    if (bound <= std::numeric_limits<int64_t>::max())
        Correlate<int64_t>(FBuffer.Data(), scratch.Data(), FBitmapInfo, k);
    else
        Correlate<int128>(FBuffer.Data(), scratch.Data(), FBitmapInfo, k);

    InstallBuffer(scratch);
    scope.Close();
}

}  // namespace glarion
