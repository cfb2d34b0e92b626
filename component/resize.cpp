// Resize: separable resampling to any size with four filters, in fixed
// point, so that every thread count gives the same bytes.
//
// Each direction is an axis of windows: destination index i takes Taps
// consecutive source values from First[i] on, weighted in units of 2^-22
// that add up to one exactly (so a flat picture stays flat); a sum of bytes
// so weighted stays within 32 bits, even with the negative lobes of Lanczos.
// The rows are resampled across first, each result rounded to a byte and
// limited to 0..255, then the columns; a direction whose size does not
// change is left out, since every filter maps it onto itself.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // The weights in pairs of taps for the vector loop across rows: per
    // destination index (Taps + 1) / 2 pairs, each as two 32-bit values,
    // the high and then the low 11 bits of both weights as 16-bit halves
    // (the first tap's in the low half); an odd last tap pairs with 0.
    std::vector<uint32_t> Pairs;
    bool Coarse = false;  // every weight a multiple of kCoarseStep
};

// Splits weights into 16-bit halves for multiplying bytes: W = High * 2^11 +
// Low, Low in 0..2047.
constexpr int kLowBits = 11;

void PairWeights(TAxis& Axis) {
    const auto taps = static_cast<size_t>(Axis.Taps), pairs = (taps + 1) / 2;
    Axis.Pairs.assign(Axis.First.size() * pairs * 2, 0);
    const auto half = [](int32_t W, bool High) {
        return static_cast<uint32_t>(static_cast<uint16_t>(High ? W >> kLowBits : W & ((1 << kLowBits) - 1)));
    };
    for (size_t i = 0; i < Axis.First.size(); ++i)
        for (size_t j = 0; j < pairs; ++j) {
            const int32_t a = Axis.Weights[i * taps + 2 * j];
            const int32_t b = 2 * j + 1 < taps ? Axis.Weights[i * taps + 2 * j + 1] : 0;
            uint32_t* out = &Axis.Pairs[(i * pairs + j) * 2];
            out[0] = half(a, true) | half(b, true) << 16;
            out[1] = half(a, false) | half(b, false) << 16;
        }
}

// Windows of a few positive weights weigh in steps of 2^-11; their low
// halves are then 0, and the loop across rows multiplies the high ones
// alone.
constexpr int32_t kCoarseStep = 1 << kLowBits;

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

// Weights of Taps per window rounded to multiples of kCoarseStep, each
// window's largest taking what the rounding left over, so that every window
// still adds up to 1.
void Coarsen(std::vector<int32_t>& Weights, size_t Taps) {
    for (size_t at = 0; at < Weights.size(); at += Taps) {
        const auto first = Weights.begin() + static_cast<ptrdiff_t>(at);
        int32_t sum = 0;
        for (auto w = first; w != first + static_cast<ptrdiff_t>(Taps); ++w) {
            *w = (*w + kCoarseStep / 2) / kCoarseStep * kCoarseStep;
            sum += *w;
        }
        *std::max_element(first, first + static_cast<ptrdiff_t>(Taps)) += kUnit - sum;
    }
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
    // Three taps or fewer (nearest, linear, area when the picture grows or
    // shrinks by less than half) lose at most 3 * 2^-12 * 255 < 0.2 to the
    // coarse steps; wider area windows and Lanczos keep every bit.
    axis.Coarse = Filter != rfLanczos3 && axis.Taps <= 3;
    if (axis.Coarse) Coarsen(axis.Weights, taps);
    PairWeights(axis);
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

// One row of values of one channel resampled across.
void ResampleRow1(const uint8_t* Src, uint8_t* Dst, const TAxis& X) {
    const auto taps = static_cast<size_t>(X.Taps);
    const int32_t* w = X.Weights.data();
    for (size_t i = 0; i < X.First.size(); ++i, w += taps) {
        const uint8_t* p = Src + X.First[i];
        int32_t acc = kUnit / 2;
        for (size_t k = 0; k < taps; ++k) acc += w[k] * p[k];
        Dst[i] = LimitByte(acc >> kWeightBits);
    }
}

// Destination pixel I of a three-channel row into Out[0..2], a channel at a
// time.
inline void PlainPixel(const uint8_t* Src, const TAxis& X, size_t I, uint8_t* Out) {
    const auto taps = static_cast<size_t>(X.Taps);
    const uint8_t* p = Src + 3 * static_cast<size_t>(X.First[I]);
    const int32_t* w = X.Weights.data() + I * taps;
    for (size_t c = 0; c < 3; ++c) {
        int32_t acc = kUnit / 2;
        for (size_t k = 0; k < taps; ++k) acc += w[k] * p[3 * k + c];
        Out[c] = LimitByte(acc >> kWeightBits);
    }
}

// The pixels of a row of three channels go through four 32-bit lanes, the
// fourth holding the next pixel's first byte, which is never stored: a
// pixel is read and written as four bytes wherever the fourth is inside the
// row (the source pixels before the last one, the destination pixels
// before the last one, whose fourth byte the next pixel rewrites). Two taps
// at a time, the bytes of their pixels interleaved as 16-bit lanes, are
// multiplied by both halves of their weights and summed in pairs.
#if defined(__SSE2__)
inline uint32_t Load4(const uint8_t* P) {
    uint32_t v;
    std::memcpy(&v, P, sizeof v);
    return v;
}

template <size_t Taps, bool Coarse>
inline uint32_t WeightedPixel(const uint8_t* Src, const TAxis& X, size_t I) {
    const size_t taps = Taps != 0 ? Taps : static_cast<size_t>(X.Taps), pairs = (taps + 1) / 2;
    const uint8_t* p = Src + 3 * static_cast<size_t>(X.First[I]);
    const uint32_t* w = X.Pairs.data() + I * pairs * 2;
    const __m128i zero = _mm_setzero_si128();
    __m128i high = zero, low = zero;
    for (size_t j = 0; j < pairs; ++j, p += 6, w += 2) {
        const __m128i a = _mm_cvtsi32_si128(static_cast<int>(Load4(p)));
        const __m128i b = 2 * j + 1 < taps ? _mm_cvtsi32_si128(static_cast<int>(Load4(p + 3))) : zero;
        const __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);
        high = _mm_add_epi32(high, _mm_madd_epi16(ab, _mm_set1_epi32(static_cast<int>(w[0]))));
        if constexpr (!Coarse) low = _mm_add_epi32(low, _mm_madd_epi16(ab, _mm_set1_epi32(static_cast<int>(w[1]))));
    }
    __m128i sums = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(high, kLowBits), low), _mm_set1_epi32(kUnit / 2));
    sums = _mm_srai_epi32(sums, kWeightBits);
    // Saturating packs limit the sums to 0..255.
    sums = _mm_packus_epi16(_mm_packs_epi32(sums, sums), sums);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums));
}
#else
template <size_t, bool>
inline uint32_t WeightedPixel(const uint8_t* Src, const TAxis& X, size_t I) {
    uint8_t out[4] = {};
    PlainPixel(Src, X, I, out);
    uint32_t v;
    std::memcpy(&v, out, sizeof v);
    return v;
}
#endif

// Destination pixels whose window ends before the source row's last pixel
// can be read four bytes at a time: those before Safe(X, S).
size_t Safe(const TAxis& X, int32_t S) {
    size_t i = 0;
    while (i < X.First.size() && X.First[i] + X.Taps < S) ++i;
    return i;
}

template <size_t Taps, bool Coarse>
GLARION_VECTOR_CLONES void ResamplePixels(const uint8_t* Src, uint8_t* Dst, const TAxis& X, size_t Fast) {
    const size_t n = X.First.size();
    for (size_t i = 0; i < Fast; ++i) {
        const uint32_t v = WeightedPixel<Taps, Coarse>(Src, X, i);
        std::memcpy(Dst + 3 * i, &v, sizeof v);
    }
    // The rest three bytes at a time.
    for (size_t i = Fast; i < n; ++i) PlainPixel(Src, X, i, Dst + 3 * i);
}

// One row of three-channel pixels resampled across; Fast as in
// ResamplePixels (at most the pixel count less one). A window of one tap
// has the weight 1: the pixel is copied.
void ResampleRow3(const uint8_t* Src, uint8_t* Dst, const TAxis& X, size_t Fast) {
    if (X.Taps == 1) {
        for (size_t i = 0; i < Fast; ++i) std::memcpy(Dst + 3 * i, Src + 3 * static_cast<size_t>(X.First[i]), 4);
        for (size_t i = Fast; i < X.First.size(); ++i)
            std::memcpy(Dst + 3 * i, Src + 3 * static_cast<size_t>(X.First[i]), 3);
        return;
    }
    if (X.Coarse)  // two or three taps
        return X.Taps == 2 ? ResamplePixels<2, true>(Src, Dst, X, Fast) : ResamplePixels<3, true>(Src, Dst, X, Fast);
    switch (X.Taps) {
        case 6: return ResamplePixels<6, false>(Src, Dst, X, Fast);
        case 7: return ResamplePixels<7, false>(Src, Dst, X, Fast);
        default: return ResamplePixels<0, false>(Src, Dst, X, Fast);
    }
}

// Dst[j] = the weighted sum of Rows[k][j], rounded and limited, for the N
// bytes of a row: with Taps fixed in one pass, otherwise in chunks whose
// sums stay in the first level cache.
template <size_t Taps>
GLARION_VECTOR_CLONES void CombineFixed(const uint8_t* const* Rows, const int32_t* W, uint8_t* __restrict Dst,
                                        size_t N) {
    const uint8_t* __restrict rows[Taps];
    int32_t w[Taps];
    for (size_t k = 0; k < Taps; ++k) {
        rows[k] = Rows[k];
        w[k] = W[k];
    }
    for (size_t j = 0; j < N; ++j) {
        int32_t acc = kUnit / 2;
        for (size_t k = 0; k < Taps; ++k) acc += w[k] * rows[k][j];
        Dst[j] = LimitByte(acc >> kWeightBits);
    }
}

GLARION_VECTOR_CLONES void CombineAny(const uint8_t* const* Rows, const int32_t* W, int32_t Taps, uint8_t* Dst,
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

void CombineRows(const uint8_t* const* Rows, const int32_t* W, int32_t Taps, uint8_t* Dst, size_t N) {
    switch (Taps) {
        case 1: std::memcpy(Dst, Rows[0], N); return;
        case 2: return CombineFixed<2>(Rows, W, Dst, N);
        case 3: return CombineFixed<3>(Rows, W, Dst, N);
        case 4: return CombineFixed<4>(Rows, W, Dst, N);
        default: return CombineAny(Rows, W, Taps, Dst, N);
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
    const size_t fast = std::min(Safe(X, P.SrcWidth), X.First.size() - (X.First.empty() ? 0 : 1));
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
                if constexpr (Channels == 3) ResampleRow3(row, out, X, fast);
                else ResampleRow1(row, out, X);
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
    InstallReshaped(resized);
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
