#include <glarion/platform/graphics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <glarion/platform/sysutils.h>
#include "pixelrows.h"
#include "rowbands.h"
#include "stretch.h"

#if defined(__GNUC__) && defined(__x86_64__) && !defined(GLARION_NO_VECTOR_CLONES)
#include <immintrin.h>
#endif

namespace platform {

void TSurface::Resize(int32_t NewWidth, int32_t NewHeight, uint32_t Fill) {
    // The new block starts unfilled: each row gets its kept pixels and the
    // fill after them, in row bands.
    TPixelWords next;
    next.resize(static_cast<size_t>(NewWidth) * static_cast<size_t>(NewHeight));
    // A picture 0 wide but some rows high has no pixels to index.
    const int32_t w = NewWidth == 0 ? 0 : std::min(Width, NewWidth);
    const int32_t h = w == 0 ? 0 : std::min(Height, NewHeight);
    ForEachBand(NewHeight, NewWidth, [&](int32_t First, int32_t Last) {
        for (int32_t y = First; y < Last; ++y) {
            uint32_t* row = next.data() + static_cast<size_t>(y) * static_cast<size_t>(NewWidth);
            const int32_t kept = y < h ? w : 0;
            if (kept > 0) std::copy_n(&Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width)], kept, row);
            std::fill(row + kept, row + NewWidth, Fill);
        }
    });
    Pixels = std::move(next);
    Width = NewWidth;
    Height = NewHeight;
}

namespace {

// A copy of Source made in row bands.
TSurface CopySurface(const TSurface& Source) {
    TSurface copy;
    copy.Pixels.resize(Source.Pixels.size());
    copy.Width = Source.Width;
    copy.Height = Source.Height;
    const auto width = static_cast<size_t>(Source.Width);
    if (width == 0 || Source.Pixels.size() != width * static_cast<size_t>(Source.Height)) {
        std::copy(Source.Pixels.begin(), Source.Pixels.end(), copy.Pixels.begin());
        return copy;
    }
    ForEachBand(Source.Height, Source.Width, [&](int32_t First, int32_t Last) {
        const size_t first = static_cast<size_t>(First) * width, last = static_cast<size_t>(Last) * width;
        std::copy(Source.Pixels.data() + first, Source.Pixels.data() + last, copy.Pixels.data() + first);
    });
    return copy;
}

}  // namespace

bool Dib24Size(int64_t Width, int64_t Height, int64_t& Bytes) {
    constexpr int64_t kMax = 0x7FFFFFFF;
    if (Width < 0 || Height < 0 || Width > kMax || Height > kMax) return false;
    const int64_t stride = Dib24Stride(Width);
    if (stride > kMax || (Height != 0 && stride > kMax / Height)) return false;
    Bytes = stride * Height;
    return true;
}

// --- pens and brushes -------------------------------------------------------

void TPen::Changed() {
    if (OnChange) OnChange(this);
}
void TPen::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}
void TPen::SetWidth(int32_t Value) {
    Value = std::max(Value, 1);
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}
void TPen::SetStyle(TPenStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}
void TPen::Assign(const TPersistent* Source) {
    auto* src = dynamic_cast<const TPen*>(Source);
    if (!src || src == this) return;
    if (FColor == src->FColor && FWidth == src->FWidth && FStyle == src->FStyle) return;
    FColor = src->FColor;
    FWidth = src->FWidth;
    FStyle = src->FStyle;
    Changed();
}

void TBrush::Changed() {
    if (OnChange) OnChange(this);
}
void TBrush::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}
void TBrush::Assign(const TPersistent* Source) {
    auto* src = dynamic_cast<const TBrush*>(Source);
    if (!src || src == this) return;
    if (FColor == src->FColor && FStyle == src->FStyle) return;
    FColor = src->FColor;
    FStyle = src->FStyle;
    Changed();
}

// --- canvas -----------------------------------------------------------------

TCanvas::TCanvas(TSurface* Target) : FTarget(Target) {}

TCanvas::TCanvas(TBitmap* Target) : FBitmap(Target) {}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

TCanvas::TPlotTarget TCanvas::Target() {
    TPlotTarget t;
    if (FTarget) {
        t.Words = FTarget->Pixels.data();
        t.Width = FTarget->Width;
        t.Height = FTarget->Height;
        if (!t.Words) t.Width = t.Height = 0;
    } else if (FBitmap && !FBitmap->Empty()) {
        // The bitmap's pixels are made its own before anything is drawn.
        t.Rows = FBitmap->RowForWrite(0);
        if (FBitmap->Alpha()) t.Alpha = FBitmap->AlphaForWrite();
        t.Width = FBitmap->Width();
        t.Height = FBitmap->Height();
        t.Step = -FBitmap->Stride();
    }
    return t;
}

void TCanvas::Plot(const TPlotTarget& T, int32_t X, int32_t Y, uint32_t Argb) {
    if (!T.Contains(X, Y)) return;
    if (T.Words) {
        T.Words[static_cast<size_t>(Y) * static_cast<size_t>(T.Width) + static_cast<size_t>(X)] = Argb;
        return;
    }
    uint8_t* p = T.Rows + Y * T.Step + 3 * static_cast<ptrdiff_t>(X);
    p[0] = static_cast<uint8_t>(Argb);
    p[1] = static_cast<uint8_t>(Argb >> 8);
    p[2] = static_cast<uint8_t>(Argb >> 16);
    if (T.Alpha) T.Alpha[static_cast<size_t>(Y) * static_cast<size_t>(T.Width) + static_cast<size_t>(X)] = 0xFF;
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) const {
    if (FTarget) return FTarget->Contains(X, Y) ? ColorFromArgb(FTarget->At(X, Y)) : clWhite;
    if (FBitmap && X >= 0 && Y >= 0 && X < FBitmap->Width() && Y < FBitmap->Height())
        return ColorFromArgb(FBitmap->Argb(X, Y));
    return clWhite;
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor C) {
    Plot(Target(), X, Y, ArgbFromColor(C));
    Changed();
}

void TCanvas::MoveTo(int32_t X, int32_t Y) { FPenPos = {X, Y}; }

namespace {

// Dash patterns of a one-pixel pen, in pixels on and off.
const std::vector<int>& DashPattern(TPenStyle Style) {
    static const std::vector<int> solid{};
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (Style) {
        case psDash: return dash;
        case psDot: return dot;
        case psDashDot: return dashDot;
        case psDashDotDot: return dashDotDot;
        default: return solid;
    }
}

bool DashOn(const std::vector<int>& Pattern, int32_t Phase) {
    if (Pattern.empty()) return true;
    int total = 0;
    for (int p : Pattern) total += p;
    int pos = Phase % total;
    for (size_t k = 0; k < Pattern.size(); ++k) {
        if (pos < Pattern[k]) return k % 2 == 0;
        pos -= Pattern[k];
    }
    return true;
}

}  // namespace

// Bresenham line from (X0, Y0) towards (X1, Y1), the last point excluded; a
// pen wider than one pixel paints a square of its width around each point.
// Only the steps whose square can reach the surface are visited: step k of
// the walk is found in closed form (the major axis moves every step, the
// minor one round(k * minor / major) steps, halves up), so a line that
// reaches far outside the surface costs no more than its visible part.
void TCanvas::PenLine(const TPlotTarget& T, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t& DashPhase) {
    if (FPen.Style() == psClear) return;
    const auto& pattern = DashPattern(FPen.Style());
    int64_t period = 0;
    for (int p : pattern) period += p;
    const int64_t a = std::abs(int64_t{Y1} - Y0), b = std::abs(int64_t{X1} - X0);
    const int64_t steps = std::max(a, b);
    const int64_t phase0 = DashPhase;
    // The dash pattern runs on into the next segment.
    if (period > 0) DashPhase = static_cast<int32_t>((phase0 + steps) % period);
    if (!T || steps == 0) return;

    const uint32_t argb = ArgbFromColor(FPen.Color());
    const int64_t w = FPen.Width();
    const int64_t lo = -(w - 1) / 2, hi = w / 2;
    const int64_t sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
    const int64_t width = T.Width, height = T.Height;
    const bool xMajor = b >= a;
    const int64_t major0 = xMajor ? X0 : Y0, majorSign = xMajor ? sx : sy, extent = xMajor ? width : height;
    const auto minorCount = static_cast<uint64_t>(xMajor ? a : b), majorCount = static_cast<uint64_t>(steps);

    // Steps k whose major coordinate p = major0 + majorSign * k lies in
    // [-hi, extent - 1 - lo], where the pen square can touch the surface.
    int64_t kFrom, kTo;
    if (majorSign > 0) {
        kFrom = -hi - major0;
        kTo = extent - 1 - lo - major0;
    } else {
        kFrom = major0 - (extent - 1 - lo);
        kTo = major0 + hi;
    }
    kFrom = std::max<int64_t>(kFrom, 0);
    kTo = std::min<int64_t>(kTo, steps - 1);

    for (int64_t k = kFrom; k <= kTo; ++k) {
        if (period > 0 && !DashOn(pattern, static_cast<int32_t>((phase0 + k) % period))) continue;
        const uint64_t product = minorCount * static_cast<uint64_t>(k);  // < 2^64: both below 2^32
        const uint64_t q = product / majorCount, r = product % majorCount;
        const auto minorSteps = static_cast<int64_t>(q + (2 * r >= majorCount ? 1 : 0));
        const int64_t x = xMajor ? X0 + sx * k : X0 + sx * minorSteps;
        const int64_t y = xMajor ? Y0 + sy * minorSteps : Y0 + sy * k;
        const int64_t xa = std::max<int64_t>(x + lo, 0), xb = std::min<int64_t>(x + hi, width - 1);
        const int64_t ya = std::max<int64_t>(y + lo, 0), yb = std::min<int64_t>(y + hi, height - 1);
        for (int64_t py = ya; py <= yb; ++py)
            for (int64_t px = xa; px <= xb; ++px) Plot(T, static_cast<int32_t>(px), static_cast<int32_t>(py), argb);
    }
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
    int32_t phase = 0;
    PenLine(Target(), FPenPos.X, FPenPos.Y, X, Y, phase);
    FPenPos = {X, Y};
    Changed();
}

void TCanvas::FillSpan(const TPlotTarget& T, int32_t Y, int32_t X0, int32_t X1, uint32_t Argb) {
    if (!T || Y < 0 || Y >= T.Height) return;
    X0 = std::max(X0, 0);
    X1 = std::min(X1, T.Width);
    for (int32_t x = X0; x < X1; ++x) Plot(T, x, Y, Argb);
}

void TCanvas::FillRect(const TRect& R) {
    if (FBrush.Style() != bsClear) {
        const uint32_t argb = ArgbFromColor(FBrush.Color());
        const TPlotTarget t = Target();
        for (int32_t y = std::max(R.Top, 0); y < std::min(R.Bottom, t.Height); ++y) FillSpan(t, y, R.Left, R.Right, argb);
    }
    Changed();
}

void TCanvas::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    if (Right < Left) std::swap(Left, Right);
    if (Bottom < Top) std::swap(Top, Bottom);
    const TPlotTarget t = Target();
    if (FBrush.Style() != bsClear) {
        const uint32_t argb = ArgbFromColor(FBrush.Color());
        for (int32_t y = Top + 1; y < Bottom - 1; ++y) FillSpan(t, y, Left + 1, Right - 1, argb);
    }
    if (Right - Left >= 1 && Bottom - Top >= 1) {
        // One closed outline on the pixels Left..Right-1, Top..Bottom-1, so a
        // dash pattern runs on around the corners.
        int32_t phase = 0;
        const int32_t r = Right - 1, b = Bottom - 1;
        if (r == Left || b == Top) {
            PenLine(t, Left, Top, r + (r == Left ? 0 : 1), b + (b == Top ? 0 : 1), phase);
            if (r == Left && b == Top) PenLine(t, Left, Top, Left + 1, Top, phase);
        } else {
            PenLine(t, Left, Top, r, Top, phase);
            PenLine(t, r, Top, r, b, phase);
            PenLine(t, r, b, Left, b, phase);
            PenLine(t, Left, b, Left, Top, phase);
        }
    }
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
    const TPlotTarget t = Points.empty() ? TPlotTarget{} : Target();
    if (!t) {
        Changed();
        return;
    }
    if (FBrush.Style() != bsClear && Points.size() >= 3) {
        // Even-odd scanline fill sampled at pixel centres.
        const uint32_t argb = ArgbFromColor(FBrush.Color());
        int32_t yMin = Points[0].Y, yMax = Points[0].Y;
        for (const auto& p : Points) yMin = std::min(yMin, p.Y), yMax = std::max(yMax, p.Y);
        yMin = std::max(yMin, 0);
        yMax = std::min(yMax, t.Height - 1);
        std::vector<double> xs;
        for (int32_t y = yMin; y <= yMax; ++y) {
            xs.clear();
            const double cy = y + 0.5;
            for (size_t i = 0; i < Points.size(); ++i) {
                const TPoint& a = Points[i];
                const TPoint& b = Points[(i + 1) % Points.size()];
                if ((a.Y <= cy) != (b.Y <= cy))
                    xs.push_back(a.X + (cy - a.Y) * (double(b.X) - a.X) / (double(b.Y) - a.Y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                // Pixels whose centre lies inside [xs[k], xs[k+1]).
                double x0 = xs[k] - 0.5, x1 = xs[k + 1] - 0.5;
                auto from = static_cast<int64_t>(std::ceil(std::max(x0, -1.0)));
                auto to = static_cast<int64_t>(std::ceil(std::min(x1, double(t.Width))));
                FillSpan(t, y, static_cast<int32_t>(from), static_cast<int32_t>(to), argb);
            }
        }
    }
    int32_t phase = 0;
    for (size_t i = 0; i < Points.size(); ++i) {
        const TPoint& a = Points[i];
        const TPoint& b = Points[(i + 1) % Points.size()];
        PenLine(t, a.X, a.Y, b.X, b.Y, phase);
    }
    if (Points.size() == 1 && Points[0].X < INT32_MAX) PenLine(t, Points[0].X, Points[0].Y, Points[0].X + 1, Points[0].Y, phase);
    Changed();
}

namespace {

// floor(D * s / n) for 0 <= D <= n and n, s below 2^32, without the 64-bit
// overflow of D * s: with s = q * n + r, D * s / n = D * q + D * r / n, and
// D * r < n * n fits 64 unsigned bits.
int64_t ScaleIndex(int64_t D, int64_t n, int64_t s) {
    const auto d = static_cast<uint64_t>(D), un = static_cast<uint64_t>(n), us = static_cast<uint64_t>(s);
    return static_cast<int64_t>(d * (us / un) + d * (us % un) / un);
}

// Source span [First, Last) of destination index D on one axis of n pixels
// mapped from s pixels.
// D < n and s are below 2^32, so the products fit 64 unsigned bits.
void Span(int64_t D, int64_t n, int64_t s, int64_t& First, int64_t& Last) {
    First = ScaleIndex(D, n, s);
    Last = std::max(ScaleIndex(D + 1, n, s), First + 1);
}

}  // namespace

namespace {

// The source columns [First, Last) of every destination column in use,
// clipped to the source (an empty span leaves its pixel), and the columns
// [Low, High) they reach together.
struct TColumnSpans {
    std::vector<int32_t> First, Last;
    int64_t Low = INT64_MAX, High = INT64_MIN;

    TColumnSpans(int64_t From, int64_t To, int64_t Dw, int64_t Sw, int32_t SourceLeft, int32_t SourceWidth)
        : First(static_cast<size_t>(To - From)), Last(static_cast<size_t>(To - From)) {
        // ScaleIndex(D, Dw, Sw) = D * q + D * r / Dw for D from From on, one
        // step at a time: D * r / Dw gains 1 where the remainder of D * r
        // passes Dw (r < Dw: never by more), so no division per column.
        const auto un = static_cast<uint64_t>(Dw), us = static_cast<uint64_t>(Sw);
        const uint64_t q = us / un, r = us % un;
        uint64_t whole = static_cast<uint64_t>(From) * q + static_cast<uint64_t>(From) * r / un;
        uint64_t rest = static_cast<uint64_t>(From) * r % un;
        const auto step = [&] {
            whole += q;
            rest += r;
            if (rest >= un) {
                rest -= un;
                ++whole;
            }
        };
        for (size_t i = 0; i < First.size(); ++i) {
            int64_t first = static_cast<int64_t>(whole);
            step();
            int64_t last = std::max(static_cast<int64_t>(whole), first + 1);
            first = std::max<int64_t>(first + SourceLeft, 0);
            last = std::min<int64_t>(last + SourceLeft, SourceWidth);
            if (first >= last) first = last = 0;
            else {
                Low = std::min(Low, first);
                High = std::max(High, last);
            }
            First[i] = static_cast<int32_t>(first);
            Last[i] = static_cast<int32_t>(last);
        }
    }
};

// Rows of either kind of picture: 0xAARRGGBB words (a surface) or Blue,
// Green, Red triples (a bitmap), row 0 the top one, Step bytes from a row to
// the one below it; a target's alpha plane, if any, gets 0xFF where a pixel
// is written.
struct TRowsOf {
    uint8_t* Top = nullptr;
    ptrdiff_t Step = 0;
    int32_t Width = 0, Height = 0;
    int32_t Bytes = 4;  // a pixel's bytes: 4 words, 3 triples
    uint8_t* Alpha = nullptr;
    uint8_t* Row(int64_t Y) const { return Top + Y * Step; }
};

TRowsOf RowsOf(const TSurface& S) {
    TRowsOf r;
    r.Top = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(S.Pixels.data()));
    r.Step = 4 * static_cast<ptrdiff_t>(S.Width);
    r.Width = r.Top ? S.Width : 0;
    r.Height = r.Top ? S.Height : 0;
    return r;
}

// A bitmap's rows for reading.
TRowsOf RowsOf(const TBitmap& B) {
    TRowsOf r;
    if (B.Empty()) return r;
    r.Top = const_cast<uint8_t*>(B.Row(0));
    r.Step = -B.Stride();
    r.Width = B.Width();
    r.Height = B.Height();
    r.Bytes = 3;
    return r;
}

// A bitmap's rows for writing, made its own first.
TRowsOf WritableRowsOf(TBitmap& B) {
    TRowsOf r = RowsOf(B);
    if (!r.Top) return r;
    r.Top = B.RowForWrite(0);
    if (B.Alpha()) r.Alpha = B.AlphaForWrite();
    return r;
}

inline uint32_t LoadWord(const uint8_t* P, int32_t Bytes) {
    if (Bytes == 4) {
        uint32_t v;
        std::memcpy(&v, P, 4);
        return v;
    }
    return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16;
}

inline void StoreWord(uint8_t* P, int32_t Bytes, uint32_t V) {
    if (Bytes == 4) {
        std::memcpy(P, &V, 4);
        return;
    }
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
    P[2] = static_cast<uint8_t>(V >> 16);
}

// N pixels of row In to row Out, 1:1, made opaque; either kind to either.
void CopyPixels(const uint8_t* In, int32_t InBytes, uint8_t* Out, int32_t OutBytes, int32_t N) {
    if (N <= 0) return;
    if (InBytes == 3 && OutBytes == 3) {
        std::memcpy(Out, In, 3 * static_cast<size_t>(N));
    } else if (InBytes == 3) {
        uint32_t* out = reinterpret_cast<uint32_t*>(Out);
        UnpackRow(In, out, N);
    } else if (OutBytes == 3) {
        PackRow(reinterpret_cast<const uint32_t*>(In), Out, N);
    } else {
        for (int32_t x = 0; x < N; ++x) StoreWord(Out + 4 * x, 4, LoadWord(In + 4 * x, 4) | 0xFF000000u);
    }
}

// The AND of each column span of the accumulated row A (indexed by source
// column, In bytes a pixel, readable as 4-byte words), made opaque, into the
// destination pixels from O on (Out bytes a pixel); Alpha, when given, gets
// 0xFF for each pixel written.
template <int In, int Out>
void ReduceColumns(const uint8_t* A, const TColumnSpans& Columns, uint8_t* O, uint8_t* Alpha) {
    for (size_t i = 0; i < Columns.First.size(); ++i) {
        const int32_t f = Columns.First[i], l = Columns.Last[i];
        if (f == l) continue;
        uint32_t v = 0xFFFFFFFFu;
        for (int32_t x = f; x < l; ++x) {
            uint32_t p;
            std::memcpy(&p, A + int64_t{x} * In, 4);
            v &= p;
        }
        v |= 0xFF000000u;
        uint8_t* o = O + static_cast<ptrdiff_t>(i) * Out;
        if constexpr (Out == 4) {
            std::memcpy(o, &v, 4);
        } else {
            o[0] = static_cast<uint8_t>(v);
            o[1] = static_cast<uint8_t>(v >> 8);
            o[2] = static_cast<uint8_t>(v >> 16);
        }
        if (Alpha) Alpha[i] = 0xFF;
    }
}

// The AND of row Row into A, N bytes.
void AndInto(uint8_t* __restrict A, const uint8_t* __restrict Row, size_t N) {
    for (size_t x = 0; x < N; ++x) A[x] &= Row[x];
}

inline uint64_t Load64(const uint8_t* P) {
    uint64_t v;
    std::memcpy(&v, P, 8);
    return v;
}

inline uint32_t Load32(const uint8_t* P) {
    uint32_t v;
    std::memcpy(&v, P, 4);
    return v;
}

// A reduction between 24-bit rows whose column spans are all 2 or 3 pixels
// (halving and near-halving): the spans' AND is taken straight from the K
// source rows, with no accumulated row. Wide of the spans, from the first
// on, start at least 3 pixels before the end of the source row, so that an
// 8-byte load at a span's first pixel and a 4-byte one at its second stay
// inside the row's pixels; the spans after them are read byte by byte.
// Runs holds the runs of at least kPairRun 2-pixel spans among the Wide,
// each span's pixels following the one before's: the vector loop's part.
constexpr size_t kPairRun = 16;

// Source and result bytes from which a reduction streams its rows out
// (SetStretchStreamBytes).
constexpr int64_t kStreamBytes = int64_t{32} << 20;
std::atomic<int64_t> gStreamBytes{kStreamBytes};

struct TPairSpans {
    struct TRun {
        size_t Begin, End;
    };
    bool Usable = false;
    size_t Wide = 0;
    std::vector<TRun> Runs;

    TPairSpans(const TColumnSpans& Columns, int32_t In, int32_t Out, int32_t SourceWidth) {
        if (In != 3 || Out != 3) return;
        const size_t n = Columns.First.size();
        for (size_t i = 0; i < n; ++i) {
            const int32_t k = Columns.Last[i] - Columns.First[i];
            if (k != 2 && k != 3) return;
            if (Columns.First[i] <= SourceWidth - 3 && Wide == i) ++Wide;
        }
        Usable = true;
        for (size_t i = 0; i < Wide;) {
            size_t j = i;
            while (j < Wide && Columns.Last[j] - Columns.First[j] == 2 &&
                   (j == i || Columns.First[j] == Columns.Last[j - 1]))
                ++j;
            if (j - i >= kPairRun) Runs.push_back({i, j});
            i = std::max(j, i + 1);
        }
    }
};

// GLARION_NO_VECTOR_CLONES leaves the plain loop alone, to test it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(GLARION_NO_VECTOR_CLONES)
#define STRETCH_HAVE_AVX2 1

bool StretchHasAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// Bytes P .. P + 15 and P + 18 .. P + 33, each ANDed with the byte 3 on.
__attribute__((target("avx2"))) inline __m256i PairLanes(const uint8_t* P) {
    const __m256i lo = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(P + 18), reinterpret_cast<const __m128i*>(P));
    const __m256i hi = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(P + 21), reinterpret_cast<const __m128i*>(P + 3));
    return _mm256_and_si256(lo, hi);
}

// Six 2-pixel spans a step of a run of N, whose pixels start at byte At of
// each of the K rows R, into the triples from O on. A 16-byte lane ANDed
// with itself 3 bytes on holds three spans' values at bytes 0, 6 and 12;
// the two lanes are 18 source bytes apart. A step stores 16 bytes at 9
// bytes from its first: it runs while 3 more spans of the run follow, which
// later steps (or the plain loop) overwrite. Returns the spans done.
template <int K>
__attribute__((target("avx2"))) size_t PairsAvx2(const uint8_t* const* R, size_t At, uint8_t* O, size_t N) {
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1,  //
                                             0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
    size_t j = 0;
    for (; j + 9 <= N; j += 6) {
        const size_t at = At + 6 * j;
        // The rows' bytes a kilobyte on are asked for early: the loop
        // waits on memory, and the processor's own prefetch runs behind.
        _mm_prefetch(reinterpret_cast<const char*>(R[0] + at + 1024), _MM_HINT_T0);
        if constexpr (K > 1) _mm_prefetch(reinterpret_cast<const char*>(R[1] + at + 1024), _MM_HINT_T0);
        if constexpr (K > 2) _mm_prefetch(reinterpret_cast<const char*>(R[2] + at + 1024), _MM_HINT_T0);
        __m256i v = PairLanes(R[0] + at);
        if constexpr (K > 1) v = _mm256_and_si256(v, PairLanes(R[1] + at));
        if constexpr (K > 2) v = _mm256_and_si256(v, PairLanes(R[2] + at));
        v = _mm256_shuffle_epi8(v, squeeze);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(O + 3 * j), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(O + 3 * j + 9), _mm256_extracti128_si256(v, 1));
    }
    return j;
}

// N bytes from In to Out, the 32-byte-aligned part of Out written past the
// cache; the band ends with a store fence.
__attribute__((target("avx2"))) void StreamBytes(uint8_t* Out, const uint8_t* In, size_t N) {
    size_t head = (32 - (reinterpret_cast<uintptr_t>(Out) & 31)) & 31;
    if (head > N) head = N;
    std::memcpy(Out, In, head);
    size_t i = head;
    for (; i + 32 <= N; i += 32)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(Out + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + i)));
    std::memcpy(Out + i, In + i, N - i);
}
#endif

// The spans of TPairSpans, opaque, of the AND of the K rows R (each
// indexed by source column) into the destination triples from O on.
template <int K>
void ReducePairs(const uint8_t* const* R, const TColumnSpans& Columns, const TPairSpans& Pairs, uint8_t* O) {
    const int32_t* first = Columns.First.data();
    const int32_t* last = Columns.Last.data();
    const size_t n = Columns.First.size();
    const uint8_t* r0 = R[0];
    const uint8_t* r1 = K > 1 ? R[1] : R[0];
    const uint8_t* r2 = K > 2 ? R[2] : R[0];
    // A pixel is written as a 4-byte word whose last byte the next pixel
    // overwrites; the last pixel of the row is written as 3 bytes.
    const size_t words = n - 1;
    const auto wide = [&](size_t i) {
        const size_t at = 3 * static_cast<size_t>(first[i]);
        // Bytes 0-2 of a and of a >> 24 are the span's first two pixels.
        uint64_t a = Load64(r0 + at);
        if constexpr (K > 1) a &= Load64(r1 + at);
        if constexpr (K > 2) a &= Load64(r2 + at);
        auto v = static_cast<uint32_t>(a & (a >> 24));
        if (last[i] - first[i] == 3) {
            // Bytes 1-3 of the word from the second pixel's last byte on
            // are the third pixel.
            uint32_t b = Load32(r0 + at + 5);
            if constexpr (K > 1) b &= Load32(r1 + at + 5);
            if constexpr (K > 2) b &= Load32(r2 + at + 5);
            v &= b >> 8;
        }
        if (i < words) {
            std::memcpy(O + 3 * i, &v, 4);
        } else {
            O[3 * i] = static_cast<uint8_t>(v);
            O[3 * i + 1] = static_cast<uint8_t>(v >> 8);
            O[3 * i + 2] = static_cast<uint8_t>(v >> 16);
        }
    };
    size_t i = 0;
#ifdef STRETCH_HAVE_AVX2
    if (StretchHasAvx2())
        for (const TPairSpans::TRun& run : Pairs.Runs) {
            for (; i < run.Begin; ++i) wide(i);
            i += PairsAvx2<K>(R, 3 * static_cast<size_t>(first[i]), O + 3 * i, run.End - i);
        }
#endif
    for (; i < Pairs.Wide; ++i) wide(i);
    for (; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            uint8_t v = 0xFF;
            for (int32_t x = first[i]; x < last[i]; ++x) {
                const size_t at = 3 * static_cast<size_t>(x) + static_cast<size_t>(c);
                v &= r0[at];
                if constexpr (K > 1) v &= r1[at];
                if constexpr (K > 2) v &= r2[at];
            }
            O[3 * i + static_cast<size_t>(c)] = v;
        }
    }
}

// The stretching copy between rows of any kind (see TCanvas::CopyRect).
bool StretchRows(const TRowsOf& Target, const TRect& Dest, const TRowsOf& Src, const TRect& Source, TStretchRowsDone Done,
                 void* Context) {
    const int64_t dw = int64_t{Dest.Right} - Dest.Left, dh = int64_t{Dest.Bottom} - Dest.Top;
    const int64_t sw = int64_t{Source.Right} - Source.Left, sh = int64_t{Source.Bottom} - Source.Top;
    if (!Target.Top || !Src.Top || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    // Only destination pixels inside the target are visited.
    const int64_t dx0 = std::max<int64_t>(0, -int64_t{Dest.Left}), dx1 = std::min<int64_t>(dw, int64_t{Target.Width} - Dest.Left);
    const int64_t dy0 = std::max<int64_t>(0, -int64_t{Dest.Top}), dy1 = std::min<int64_t>(dh, int64_t{Target.Height} - Dest.Top);
    if (dx0 >= dx1 || dy0 >= dy1) return false;
    const auto rows = static_cast<int32_t>(dy1 - dy0);
    const int32_t in = Src.Bytes, out = Target.Bytes;
    const auto top = static_cast<int32_t>(Dest.Top + dy0);
    const auto markAlpha = [&](int64_t Y, int64_t X0, int64_t X1) {
        if (Target.Alpha && X1 > X0)
            std::memset(Target.Alpha + Y * Target.Width + X0, 0xFF, static_cast<size_t>(X1 - X0));
    };
    if (dw == sw && dh == sh) {
        // 1:1, as the paint path copies: each destination pixel has one
        // source pixel, and a row is one conversion.
        const int64_t cx0 = std::max<int64_t>(dx0, -int64_t{Source.Left});
        const int64_t cx1 = std::min<int64_t>(dx1, int64_t{Src.Width} - Source.Left);
        if (cx0 >= cx1) return false;
        ForEachBand(rows, cx1 - cx0, [&](int32_t First, int32_t Last) {
            for (int64_t dy = dy0 + First; dy < dy0 + Last; ++dy) {
                const int64_t sy = dy + Source.Top;
                if (sy < 0 || sy >= Src.Height) continue;
                const int64_t y = Dest.Top + dy;
                CopyPixels(Src.Row(sy) + (Source.Left + cx0) * in, in, Target.Row(y) + (Dest.Left + cx0) * out, out,
                           static_cast<int32_t>(cx1 - cx0));
                markAlpha(y, Dest.Left + cx0, Dest.Left + cx1);
            }
            if (Done) Done(Context, top + First, top + Last);
        });
        return true;
    }
    const TColumnSpans columns(dx0, dx1, dw, sw, Source.Left, Src.Width);
    if (columns.Low >= columns.High) return false;
    const TPairSpans pairs(columns, in, out, Src.Width);
    // A reduction whose source and result together pass what a processor's
    // last cache commonly holds builds each result row in acc and streams
    // it out: the result's lines are then not read from memory before they
    // are written, and the source's are not evicted for them.
#ifdef STRETCH_HAVE_AVX2
    // The source part read and the result, each within its picture.
    const int64_t traffic = 3 * ((columns.High - columns.Low) * std::min<int64_t>(sh, Src.Height) +
                                 static_cast<int64_t>(columns.First.size()) * rows);
    const bool stream = pairs.Usable && StretchHasAvx2() && traffic >= gStreamBytes.load(std::memory_order_relaxed);
#else
    const bool stream = false;
#endif
    // Rows in row bands: each reads the source alone and writes its own rows.
    const int64_t perRow = static_cast<int64_t>(columns.First.size()) * std::max<int64_t>(1, sh / dh);
    ForEachBand(rows, perRow, [&](int32_t First, int32_t Last) {
        // The AND of the span's rows over the columns in use, byte by byte
        // (one byte of slack: a triple is read as a 4-byte word), then the
        // AND of each column span.
        std::vector<uint8_t> acc(static_cast<size_t>(columns.High - columns.Low) * static_cast<size_t>(in) + 1);
        const size_t used = acc.size() - 1;
        for (int64_t dy = dy0 + First; dy < dy0 + Last; ++dy) {
            int64_t syFirst, syLast;
            Span(dy, dh, sh, syFirst, syLast);
            syFirst = std::max<int64_t>(syFirst + Source.Top, 0);
            syLast = std::min<int64_t>(syLast + Source.Top, Src.Height);
            if (syFirst >= syLast) continue;
            const int64_t y = Dest.Top + dy;
            uint8_t* o = Target.Row(y) + (Dest.Left + dx0) * out;
            if (pairs.Usable && syLast - syFirst <= 3) {
                // Every span has pixels: the row's alpha is one run.
                const uint8_t* r[3] = {Src.Row(syFirst), Src.Row(std::min(syFirst + 1, syLast - 1)),
                                       Src.Row(syLast - 1)};
                uint8_t* to = stream ? acc.data() : o;
#ifdef STRETCH_HAVE_AVX2
                // The first kilobyte of the rows after these, which the next
                // result row starts on, before the vector loop's prefetch
                // reaches them.
                for (int64_t sy = syLast; sy < std::min<int64_t>(syLast + 2, Src.Height); ++sy) {
                    const uint8_t* next = Src.Row(sy) + 3 * static_cast<int64_t>(columns.First.front());
                    for (int c = 0; c < 1024; c += 64) _mm_prefetch(reinterpret_cast<const char*>(next + c), _MM_HINT_T0);
                }
#endif
                if (syLast - syFirst == 1) ReducePairs<1>(r, columns, pairs, to);
                else if (syLast - syFirst == 2) ReducePairs<2>(r, columns, pairs, to);
                else ReducePairs<3>(r, columns, pairs, to);
#ifdef STRETCH_HAVE_AVX2
                if (stream) StreamBytes(o, to, 3 * columns.First.size());
#endif
                markAlpha(y, Dest.Left + dx0, Dest.Left + dx1);
                continue;
            }
            const int64_t skip = columns.Low * in;
            std::memcpy(acc.data(), Src.Row(syFirst) + skip, used);
            for (int64_t sy = syFirst + 1; sy < syLast; ++sy) AndInto(acc.data(), Src.Row(sy) + skip, used);
            uint8_t* alpha = Target.Alpha ? Target.Alpha + y * Target.Width + Dest.Left + dx0 : nullptr;
            const uint8_t* a = acc.data() - skip;
            if (in == 4 && out == 4) ReduceColumns<4, 4>(a, columns, o, alpha);
            else if (in == 4) ReduceColumns<4, 3>(a, columns, o, alpha);
            else if (out == 4) ReduceColumns<3, 4>(a, columns, o, alpha);
            else ReduceColumns<3, 3>(a, columns, o, alpha);
        }
#ifdef STRETCH_HAVE_AVX2
        if (stream) _mm_sfence();
#endif
        if (Done) Done(Context, top + First, top + Last);
    });
    return true;
}

}  // namespace

void SetStretchStreamBytes(int64_t Bytes) { gStreamBytes = Bytes >= 1 ? Bytes : kStreamBytes; }

bool StretchAnd(TSurface* Target, const TRect& Dest, const TSurface* Src, const TRect& Source, TStretchRowsDone Done,
                void* Context) {
    if (!Target || !Src) return false;
    // Copy through a temporary when both sides are the same surface.
    TSurface copy;
    if (Src == Target) {
        copy = CopySurface(*Src);
        Src = &copy;
    }
    return StretchRows(RowsOf(*Target), Dest, RowsOf(*Src), Source, Done, Context);
}

bool StretchAnd(TBitmap* Target, const TRect& Dest, const TBitmap* Src, const TRect& Source, TStretchRowsDone Done,
                void* Context) {
    if (!Target || !Src) return false;
    // The source's block, held here, stays as it is: the target's pixels,
    // made its own, are a copy when both are one bitmap.
    const TPixelBlock source = Src->Pixels();
    const TRowsOf from = RowsOf(*Src);
    return StretchRows(WritableRowsOf(*Target), Dest, from, Source, Done, Context);
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas& Canvas, const TRect& Source) {
    if (FTarget && Canvas.FTarget) {
        StretchAnd(FTarget, Dest, Canvas.FTarget, Source, nullptr, nullptr);
    } else if (FBitmap && Canvas.FBitmap) {
        StretchAnd(FBitmap, Dest, Canvas.FBitmap, Source, nullptr, nullptr);
    } else if (FTarget && Canvas.FBitmap) {
        StretchRows(RowsOf(*FTarget), Dest, RowsOf(*Canvas.FBitmap), Source, nullptr, nullptr);
    } else if (FBitmap && Canvas.FTarget) {
        // A bitmap never shares a surface's words: no copy is needed when
        // the surface is the bitmap's own target.
        const TRowsOf from = RowsOf(*Canvas.FTarget);
        StretchRows(WritableRowsOf(*FBitmap), Dest, from, Source, nullptr, nullptr);
    }
    Changed();
}

// --- bitmap -----------------------------------------------------------------

namespace {

[[noreturn]] void TooSmall() { throw Exception("Pixel block too small for the picture."); }

// A block of Size bytes for the bitmap, EOutOfMemory when it cannot be had.
TPixelBlock NewBlock(size_t Size, bool Zeroed) {
    try {
        return TPixelBlock::Allocate(Size, Zeroed);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void Unshare(TPixelBlock& Block) {
    try {
        Block.Unshare();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace

TBitmap::TBitmap() : FCanvas(this) {
    FCanvas.OnChange = [this](TObject*) { Changed(); };
}

TBitmap::~TBitmap() = default;

void TBitmap::Changed() {
    if (OnChange) OnChange(this);
}

uint8_t* TBitmap::RowForWrite(int32_t Y) {
    Unshare(FPixels);
    return FPixels.Data() + static_cast<ptrdiff_t>(FHeight - 1 - Y) * FStride;
}

uint32_t TBitmap::Argb(int32_t X, int32_t Y) const {
    const uint8_t* p = Row(Y) + 3 * static_cast<ptrdiff_t>(X);
    const uint32_t a = FAlpha ? FAlpha.Data()[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X)]
                              : 0xFFu;
    return a << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

uint8_t* TBitmap::AlphaForWrite() {
    if (Empty()) return nullptr;
    if (!FAlpha) {
        TPixelBlock plane = NewBlock(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), false);
        std::memset(plane.Data(), 0xFF, plane.Size());
        FAlpha = std::move(plane);
    } else {
        Unshare(FAlpha);
    }
    return FAlpha.Data();
}

void TBitmap::SetAlpha(TPixelBlock Plane) {
    if (Plane && Plane.Size() < static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight)) TooSmall();
    FAlpha = std::move(Plane);
}

void TBitmap::SetSize(int32_t NewWidth, int32_t NewHeight) {
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == Width() && NewHeight == Height()) return;
    int64_t bytes;
    if (!Dib24Size(NewWidth, NewHeight, bytes)) throw EOutOfMemory();
    // Each new row gets its kept pixels, white after them and zero padding,
    // in row bands; a new alpha plane likewise, opaque where it grew.
    const ptrdiff_t stride = Dib24Stride(NewWidth);
    TPixelBlock next = NewBlock(static_cast<size_t>(bytes), false);
    TPixelBlock alpha;
    if (FAlpha && NewWidth > 0 && NewHeight > 0)
        alpha = NewBlock(static_cast<size_t>(NewWidth) * static_cast<size_t>(NewHeight), false);
    const int32_t w = NewWidth == 0 ? 0 : std::min(FWidth, NewWidth);
    const int32_t h = w == 0 ? 0 : std::min(FHeight, NewHeight);
    ForEachBand(NewHeight, NewWidth, [&](int32_t First, int32_t Last) {
        for (int32_t y = First; y < Last; ++y) {
            uint8_t* row = next.Data() + static_cast<ptrdiff_t>(NewHeight - 1 - y) * stride;
            const int32_t kept = y < h ? w : 0;
            if (kept > 0) std::memcpy(row, Row(y), 3 * static_cast<size_t>(kept));
            std::memset(row + 3 * static_cast<ptrdiff_t>(kept), 0xFF, 3 * static_cast<size_t>(NewWidth - kept));
            std::memset(row + 3 * static_cast<ptrdiff_t>(NewWidth), 0, static_cast<size_t>(stride - 3 * NewWidth));
            if (alpha) {
                uint8_t* a = alpha.Data() + static_cast<size_t>(y) * static_cast<size_t>(NewWidth);
                if (kept > 0) std::memcpy(a, FAlpha.Data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth), static_cast<size_t>(kept));
                std::memset(a + kept, 0xFF, static_cast<size_t>(NewWidth - kept));
            }
        }
    });
    FPixels = std::move(next);
    FAlpha = std::move(alpha);
    FWidth = NewWidth;
    FHeight = NewHeight;
    FStride = stride;
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FPixelFormat) return;
    FPixelFormat = Value;
    if (Value != pf8bit) FPalette.clear();
    Changed();
}

void TBitmap::SetImage(TSurface Pixels, TPixelFormat Format, std::vector<TColor> Palette) {
    int64_t bytes;
    if (!Dib24Size(Pixels.Width, Pixels.Height, bytes)) throw EOutOfMemory();
    const int32_t w = Pixels.Width, h = Pixels.Height;
    const ptrdiff_t stride = Dib24Stride(w);
    TPixelBlock block = NewBlock(static_cast<size_t>(bytes), false);
    // Rows converted in row bands, the padding zeroed; a band that meets a
    // pixel that is not opaque says so, and only then is an alpha plane made.
    std::atomic<bool> translucent{false};
    const bool words = w > 0 && Pixels.Pixels.size() >= static_cast<size_t>(w) * static_cast<size_t>(h);
    if (words) {
        ForEachBand(h, w, [&](int32_t First, int32_t Last) {
            bool seen = false;
            for (int32_t y = First; y < Last; ++y) {
                const uint32_t* in = Pixels.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                uint8_t* row = block.Data() + static_cast<ptrdiff_t>(h - 1 - y) * stride;
                PackRow(in, row, w);
                std::memset(row + 3 * static_cast<ptrdiff_t>(w), 0, static_cast<size_t>(stride - 3 * w));
                uint32_t all = 0xFF000000u;
                for (int32_t x = 0; x < w; ++x) all &= in[x];
                seen = seen || all != 0xFF000000u;
            }
            if (seen) translucent.store(true, std::memory_order_relaxed);
        });
    } else {
        std::memset(block.Data(), 0, block.Size());
    }
    TPixelBlock alpha;
    if (translucent.load()) {
        alpha = NewBlock(static_cast<size_t>(w) * static_cast<size_t>(h), false);
        ForEachBand(h, w, [&](int32_t First, int32_t Last) {
            for (int32_t y = First; y < Last; ++y) {
                const uint32_t* in = Pixels.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                uint8_t* a = alpha.Data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                for (int32_t x = 0; x < w; ++x) a[x] = static_cast<uint8_t>(in[x] >> 24);
            }
        });
    }
    // The words go before anyone hears of the new picture.
    TPixelWords().swap(Pixels.Pixels);
    FPixels = std::move(block);
    FAlpha = std::move(alpha);
    FWidth = w;
    FHeight = h;
    FStride = stride;
    FPixelFormat = Format;
    FPalette = std::move(Palette);
    Changed();
}

void TBitmap::SetImage(TPixelBlock Pixels, int32_t Width, int32_t Height, TPixelFormat Format,
                       std::vector<TColor> Palette, TPixelBlock Alpha) {
    int64_t bytes;
    if (!Dib24Size(Width, Height, bytes)) throw EOutOfMemory();
    if (Pixels.Size() < static_cast<size_t>(bytes) || (Width > 0 && Height > 0 && !Pixels)) TooSmall();
    if (Alpha && Alpha.Size() < static_cast<size_t>(Width) * static_cast<size_t>(Height)) TooSmall();
    if (!Pixels) Pixels = NewBlock(0, true);
    FPixels = std::move(Pixels);
    FAlpha = std::move(Alpha);
    FWidth = Width;
    FHeight = Height;
    FStride = Dib24Stride(Width);
    FPixelFormat = Format;
    FPalette = std::move(Palette);
    Changed();
}

void TBitmap::AdoptPixels(TPixelBlock Block, int32_t Width, int32_t Height) {
    int64_t bytes;
    if (!Dib24Size(Width, Height, bytes)) throw EOutOfMemory();
    if (Block.Size() < static_cast<size_t>(bytes) || !Block) TooSmall();
    FPixels = std::move(Block);
    FAlpha.Reset();
    FWidth = Width;
    FHeight = Height;
    FStride = Dib24Stride(Width);
}

TSurface TBitmap::ToSurface() const {
    TSurface s;
    s.Pixels.resize(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight));
    s.Width = FWidth;
    s.Height = FHeight;
    if (FWidth == 0) return s;
    ForEachBand(FHeight, FWidth, [&](int32_t First, int32_t Last) {
        for (int32_t y = First; y < Last; ++y) {
            uint32_t* out = s.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
            UnpackRow(Row(y), out, FWidth);
            if (FAlpha) {
                const uint8_t* a = FAlpha.Data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
                for (int32_t x = 0; x < FWidth; ++x) out[x] = (out[x] & 0xFFFFFFu) | uint32_t{a[x]} << 24;
            }
        }
    });
    return s;
}

void TBitmap::Assign(const TPersistent* Source) {
    if (Source == this) return;
    if (Source == nullptr) {
        FPixels.Reset();
        FAlpha.Reset();
        FWidth = FHeight = 0;
        FStride = 0;
        FPalette.clear();
        Changed();
        return;
    }
    auto* src = dynamic_cast<const TBitmap*>(Source);
    if (!src) return;
    FPixels = src->FPixels;
    FAlpha = src->FAlpha;
    FWidth = src->FWidth;
    FHeight = src->FHeight;
    FStride = src->FStride;
    FPixelFormat = src->FPixelFormat;
    FPalette = src->FPalette;
    Changed();
}

void TBitmap::FreeImage() {
    TPixelBlock pixels = std::move(FPixels), alpha = std::move(FAlpha);
    try {
        Unshare(pixels);
        Unshare(alpha);
    } catch (...) {
        FPixels = std::move(pixels);
        FAlpha = std::move(alpha);
        throw;
    }
    FPixels = std::move(pixels);
    FAlpha = std::move(alpha);
}

}  // namespace platform
