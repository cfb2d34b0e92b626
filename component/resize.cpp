// Resize: separable resampling to any size with four filters, in fixed
// point, so that every thread count gives the same bytes.
//
// Each direction is an axis of windows: destination index i takes Taps
// consecutive source values from First[i] on, weighted in units of 2^-22
// that add up to one exactly (so a flat picture stays flat); a sum of
// bytes so weighted stays within 32 bits, even with the negative lobes of
// Lanczos. The rows are
// resampled across first, each result rounded to a byte and limited to
// 0..255, then the columns; a direction whose size does not change is left
// out, since every filter maps it onto itself.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <glarion/glarion.h>
#include "operation.h"
#include "pixel.h"
#include "reshape.h"

namespace glarion {

namespace {

constexpr int kWeightBits = 22;
constexpr int32_t kUnit = 1 << kWeightBits;

struct TWindow {
    int64_t First;
    std::vector<int32_t> Weights;
};

struct TAxis {
    int32_t Taps = 1;
    bool Identity = false;
    std::vector<int32_t> First;
    std::vector<int32_t> Weights;  // Taps per destination index
};

// Weights that add up to 1, in units of 2^-22: each rounded, the largest
// taking what the rounding left over.
std::vector<int32_t> Quantised(const std::vector<double>& W) {
    std::vector<int32_t> q(W.size());
    int32_t sum = 0;
    for (size_t k = 0; k < W.size(); ++k) sum += q[k] = static_cast<int32_t>(std::lround(W[k] * kUnit));
    const auto largest = std::max_element(q.begin(), q.end());
    *largest += kUnit - sum;
    return q;
}

// The source value whose span holds the start of destination pixel I's span:
// floor(I * S / D).
TWindow NearestWindow(int64_t S, int64_t D, int64_t I) { return {std::min(I * S / D, S - 1), {kUnit}}; }

// The two source values around destination pixel I's centre, I + 1/2 in
// destination units, at (I + 1/2) * S / D - 1/2 in source ones; beyond the
// first and the last centre the edge value alone.
TWindow LinearWindow(int64_t S, int64_t D, int64_t I) {
    const int64_t num = (2 * I + 1) * S - D, den = 2 * D;
    if (num <= 0) return {0, {kUnit}};
    const int64_t first = num / den, rest = num % den;
    if (first >= S - 1) return {S - 1, {kUnit}};
    const auto far = static_cast<int32_t>((rest * kUnit + den / 2) / den);
    return {first, {kUnit - far, far}};
}

// Every source value that destination pixel I's span [I * S / D, (I + 1) * S
// / D) covers, weighted by the share of the span it covers. Counted in
// units of 1 / D, so that the spans' ends are integers.
TWindow AreaWindow(int64_t S, int64_t D, int64_t I) {
    const int64_t lo = I * S, hi = (I + 1) * S;
    const int64_t first = lo / D, last = (hi - 1) / D;
    std::vector<double> w;
    for (int64_t j = first; j <= last; ++j)
        w.push_back(static_cast<double>(std::min((j + 1) * D, hi) - std::max(j * D, lo)) / static_cast<double>(S));
    return {first, Quantised(w)};
}

double Sinc(double X) {
    if (X == 0.0) return 1.0;
    X *= std::numbers::pi;
    return std::sin(X) / X;
}

// sinc(x) sinc(x / 3) on -3 <= x < 3, around destination pixel I's centre;
// when the picture shrinks the window is widened by the factor, so that
// every source value takes part. The weights are normalised to add up to 1.
TWindow LanczosWindow(int64_t S, int64_t D, int64_t I) {
    const double scale = static_cast<double>(S) / static_cast<double>(D);
    const double widen = std::max(scale, 1.0), support = 3.0 * widen, inverse = 1.0 / widen;
    const double centre = (static_cast<double>(I) + 0.5) * scale;
    const int64_t first = std::max(static_cast<int64_t>(centre - support + 0.5), int64_t{0});
    const int64_t end = std::min(static_cast<int64_t>(centre + support + 0.5), S);
    std::vector<double> w;
    double sum = 0;
    for (int64_t j = first; j < end; ++j) {
        const double x = (static_cast<double>(j) - centre + 0.5) * inverse;
        const double v = x >= -3.0 && x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
        w.push_back(v);
        sum += v;
    }
    if (sum != 0.0)
        for (double& v : w) v /= sum;
    return {first, Quantised(w)};
}

TWindow Window(TResizeFilter Filter, int64_t S, int64_t D, int64_t I) {
    switch (Filter) {
        case rfNearest: return NearestWindow(S, D, I);
        case rfLinear: return LinearWindow(S, D, I);
        case rfArea: return AreaWindow(S, D, I);
        case rfLanczos3: break;
    }
    return LanczosWindow(S, D, I);
}

// The axis from S to D values, in the order a user reads them (left to
// right, top to bottom). Every window is widened to the same number of taps
// with zero weights, kept within 0 .. S - 1.
TAxis MakeAxis(TResizeFilter Filter, int32_t S, int32_t D) {
    TAxis axis;
    axis.Identity = S == D;
    if (axis.Identity) return axis;
    std::vector<TWindow> windows;
    windows.reserve(static_cast<size_t>(D));
    for (int32_t i = 0; i < D; ++i) {
        windows.push_back(Window(Filter, S, D, i));
        axis.Taps = std::max(axis.Taps, static_cast<int32_t>(windows.back().Weights.size()));
    }
    const auto taps = static_cast<size_t>(axis.Taps);
    axis.First.resize(static_cast<size_t>(D));
    axis.Weights.assign(static_cast<size_t>(D) * taps, 0);
    for (size_t i = 0; i < windows.size(); ++i) {
        const TWindow& w = windows[i];
        const int64_t first = std::min(w.First, int64_t{S} - axis.Taps);
        axis.First[i] = static_cast<int32_t>(first);
        std::copy(w.Weights.begin(), w.Weights.end(), axis.Weights.begin() + static_cast<ptrdiff_t>(i * taps) + (w.First - first));
    }
    return axis;
}

// The same axis for values counted from the other end (buffer rows, which
// run bottom-up).
TAxis Reversed(TAxis Axis, int32_t S) {
    if (Axis.Identity) return Axis;
    std::reverse(Axis.First.begin(), Axis.First.end());
    for (int32_t& f : Axis.First) f = S - f - Axis.Taps;
    std::reverse(Axis.Weights.begin(), Axis.Weights.end());
    return Axis;
}

// One row resampled across: Channels interleaved channels per value.
template <size_t Channels>
GLARION_VECTOR_CLONES void ResampleRow(const uint8_t* Src, uint8_t* Dst, const TAxis& X) {
    const size_t n = X.First.size();
    const auto taps = static_cast<size_t>(X.Taps);
    const int32_t* w = X.Weights.data();
    for (size_t i = 0; i < n; ++i, w += taps) {
        const uint8_t* p = Src + Channels * static_cast<size_t>(X.First[i]);
        int32_t acc[Channels];
        for (size_t c = 0; c < Channels; ++c) acc[c] = kUnit / 2;
        for (size_t k = 0; k < taps; ++k)
            for (size_t c = 0; c < Channels; ++c) acc[c] += w[k] * p[Channels * k + c];
        for (size_t c = 0; c < Channels; ++c) Dst[Channels * i + c] = LimitByte(acc[c] >> kWeightBits);
    }
}

// Dst[j] = the weighted sum of Rows[k][j], rounded and limited, for the N
// bytes of a row; in chunks whose sums stay in the first level cache.
GLARION_VECTOR_CLONES void CombineRows(const uint8_t* const* Rows, const int32_t* W, int32_t Taps, uint8_t* Dst,
                                       size_t N) {
    constexpr size_t kChunk = 1024;
    int32_t acc[kChunk];
    for (size_t at = 0; at < N; at += kChunk) {
        const size_t n = std::min(kChunk, N - at);
        for (size_t j = 0; j < n; ++j) acc[j] = kUnit / 2;
        for (int32_t k = 0; k < Taps; ++k) {
            const int32_t wk = W[k];
            if (wk == 0) continue;
            const uint8_t* r = Rows[k] + at;
            for (size_t j = 0; j < n; ++j) acc[j] += wk * r[j];
        }
        for (size_t j = 0; j < n; ++j) Dst[at + j] = LimitByte(acc[j] >> kWeightBits);
    }
}

// A plane of rows Stride bytes apart, Channels bytes per value.
struct TPlane {
    const uint8_t* Src;
    ptrdiff_t SrcStride;
    int32_t SrcWidth, SrcHeight;
    uint8_t* Dst;
    ptrdiff_t DstStride;
    int32_t DstWidth, DstHeight;
};

// Dst from Src along the two axes, destination rows in bands. A band keeps
// the rows it resampled across in a ring of Y.Taps rows: the windows of
// consecutive destination rows move forward, so each source row is
// resampled across once per band. The bytes past a row's values are zeroed.
template <size_t Channels>
void Resample(const TPlane& P, const TAxis& X, const TAxis& Y) {
    const size_t bytes = Channels * static_cast<size_t>(P.DstWidth);
    const auto padding = static_cast<size_t>(P.DstStride) - bytes;
    const int64_t work = (int64_t{P.SrcWidth} * P.SrcHeight + int64_t{P.DstWidth} * P.DstHeight) / P.DstHeight;
    ForEachRowBand(P.DstHeight, work, [&](int32_t First, int32_t Last) {
        const auto taps = static_cast<size_t>(Y.Taps);
        std::vector<uint8_t> ring(X.Identity ? 0 : bytes * taps);
        std::vector<int32_t> held(taps, -1);
        const auto across = [&](int32_t S) -> const uint8_t* {
            const uint8_t* row = P.Src + S * P.SrcStride;
            if (X.Identity) return row;
            const auto slot = static_cast<size_t>(S) % taps;
            uint8_t* out = ring.data() + slot * bytes;
            if (held[slot] != S) {
                ResampleRow<Channels>(row, out, X);
                held[slot] = S;
            }
            return out;
        };
        std::vector<const uint8_t*> rows(taps);
        for (int32_t r = First; r < Last; ++r) {
            uint8_t* out = P.Dst + r * P.DstStride;
            if (Y.Identity) {
                std::memcpy(out, across(r), bytes);
            } else {
                const int32_t first = Y.First[static_cast<size_t>(r)];
                for (size_t k = 0; k < taps; ++k) rows[k] = across(first + static_cast<int32_t>(k));
                CombineRows(rows.data(), Y.Weights.data() + static_cast<size_t>(r) * taps, Y.Taps, out, bytes);
            }
            std::memset(out + bytes, 0, padding);
        }
    });
}

void CheckResize(int32_t Width, int32_t Height, TResizeFilter Filter) {
    if (Width < 1 || Height < 1) throw EGlarionRange("Resize size out of range.");
    if (Filter > rfLanczos3) throw EGlarionRange("Resize filter out of range.");
}

}  // namespace

void TGlarion::Resize(int32_t Width, int32_t Height, TResizeFilter Filter) {
    CheckResize(Width, Height, Filter);
    if (FBitmap->Empty()) throw EGlarionNoBitmap("No bitmap loaded.");
    TWorkBuffer resized = NewPictureBuffer(Width, Height);
    const TAxis x = MakeAxis(Filter, FWork.Width(), Width);
    const TAxis y = Reversed(MakeAxis(Filter, FWork.Height(), Height), FWork.Height());
    {
        const TProgressScope progress(*this);
        Resample<3>({FWork.Data(), FWork.Stride(), FWork.Width(), FWork.Height(), resized.Data(), resized.Stride(),
                     Width, Height},
                    x, y);
    }
    TDirectAccessScope scope(*this);
    InstallReshaped(resized);
    scope.Close();
}

std::vector<uint8_t> ResizePlane(const uint8_t* Plane, int32_t Width, int32_t Height, int32_t NewWidth,
                                 int32_t NewHeight, TResizeFilter Filter) {
    CheckResize(NewWidth, NewHeight, Filter);
    if (Width < 1 || Height < 1) throw EGlarionRange("Resize size out of range.");
    std::vector<uint8_t> out(static_cast<size_t>(NewWidth) * static_cast<size_t>(NewHeight));
    Resample<1>({Plane, Width, Width, Height, out.data(), NewWidth, NewWidth, NewHeight},
                MakeAxis(Filter, Width, NewWidth), MakeAxis(Filter, Height, NewHeight));
    return out;
}

}  // namespace glarion
