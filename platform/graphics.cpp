#include <glarion/platform/graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include <glarion/platform/sysutils.h>
#include "rowbands.h"
#include "stretch.h"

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
    int64_t stride = ((Width * 24 + 31) / 32) * 4;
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

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

void TCanvas::Plot(int32_t X, int32_t Y, uint32_t Argb) {
    if (FTarget && FTarget->Contains(X, Y)) FTarget->At(X, Y) = Argb;
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) const {
    if (!FTarget || !FTarget->Contains(X, Y)) return clWhite;
    return ColorFromArgb(FTarget->At(X, Y));
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor C) {
    Plot(X, Y, ArgbFromColor(C));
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
void TCanvas::PenLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t& DashPhase) {
    if (FPen.Style() == psClear) return;
    const auto& pattern = DashPattern(FPen.Style());
    int64_t period = 0;
    for (int p : pattern) period += p;
    const int64_t a = std::abs(int64_t{Y1} - Y0), b = std::abs(int64_t{X1} - X0);
    const int64_t steps = std::max(a, b);
    const int64_t phase0 = DashPhase;
    // The dash pattern runs on into the next segment.
    if (period > 0) DashPhase = static_cast<int32_t>((phase0 + steps) % period);
    if (!FTarget || steps == 0) return;

    const uint32_t argb = ArgbFromColor(FPen.Color());
    const int64_t w = FPen.Width();
    const int64_t lo = -(w - 1) / 2, hi = w / 2;
    const int64_t sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
    const int64_t width = FTarget->Width, height = FTarget->Height;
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
            for (int64_t px = xa; px <= xb; ++px)
                FTarget->At(static_cast<int32_t>(px), static_cast<int32_t>(py)) = argb;
    }
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
    int32_t phase = 0;
    PenLine(FPenPos.X, FPenPos.Y, X, Y, phase);
    FPenPos = {X, Y};
    Changed();
}

void TCanvas::FillSpan(int32_t Y, int32_t X0, int32_t X1, uint32_t Argb) {
    if (!FTarget || Y < 0 || Y >= FTarget->Height) return;
    X0 = std::max(X0, 0);
    X1 = std::min(X1, FTarget->Width);
    for (int32_t x = X0; x < X1; ++x) FTarget->At(x, Y) = Argb;
}

void TCanvas::FillRect(const TRect& R) {
    if (FBrush.Style() != bsClear) {
        const uint32_t argb = ArgbFromColor(FBrush.Color());
        for (int32_t y = R.Top; y < R.Bottom; ++y) FillSpan(y, R.Left, R.Right, argb);
    }
    Changed();
}

void TCanvas::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    if (Right < Left) std::swap(Left, Right);
    if (Bottom < Top) std::swap(Top, Bottom);
    if (FBrush.Style() != bsClear) {
        const uint32_t argb = ArgbFromColor(FBrush.Color());
        for (int32_t y = Top + 1; y < Bottom - 1; ++y) FillSpan(y, Left + 1, Right - 1, argb);
    }
    if (Right - Left >= 1 && Bottom - Top >= 1) {
        // One closed outline on the pixels Left..Right-1, Top..Bottom-1, so a
        // dash pattern runs on around the corners.
        int32_t phase = 0;
        const int32_t r = Right - 1, b = Bottom - 1;
        if (r == Left || b == Top) {
            PenLine(Left, Top, r + (r == Left ? 0 : 1), b + (b == Top ? 0 : 1), phase);
            if (r == Left && b == Top) PenLine(Left, Top, Left + 1, Top, phase);
        } else {
            PenLine(Left, Top, r, Top, phase);
            PenLine(r, Top, r, b, phase);
            PenLine(r, b, Left, b, phase);
            PenLine(Left, b, Left, Top, phase);
        }
    }
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
    if (Points.empty() || !FTarget) {
        Changed();
        return;
    }
    if (FBrush.Style() != bsClear && Points.size() >= 3) {
        // Even-odd scanline fill sampled at pixel centres.
        const uint32_t argb = ArgbFromColor(FBrush.Color());
        int32_t yMin = Points[0].Y, yMax = Points[0].Y;
        for (const auto& p : Points) yMin = std::min(yMin, p.Y), yMax = std::max(yMax, p.Y);
        yMin = std::max(yMin, 0);
        yMax = std::min(yMax, FTarget->Height - 1);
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
                auto to = static_cast<int64_t>(std::ceil(std::min(x1, double(FTarget->Width))));
                FillSpan(y, static_cast<int32_t>(from), static_cast<int32_t>(to), argb);
            }
        }
    }
    int32_t phase = 0;
    for (size_t i = 0; i < Points.size(); ++i) {
        const TPoint& a = Points[i];
        const TPoint& b = Points[(i + 1) % Points.size()];
        PenLine(a.X, a.Y, b.X, b.Y, phase);
    }
    if (Points.size() == 1 && Points[0].X < INT32_MAX) PenLine(Points[0].X, Points[0].Y, Points[0].X + 1, Points[0].Y, phase);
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
// clipped to the source surface (an empty span leaves its pixel), and the
// columns [Low, High) they reach together.
struct TColumnSpans {
    std::vector<int32_t> First, Last;
    int64_t Low = INT64_MAX, High = INT64_MIN;

    TColumnSpans(int64_t From, int64_t To, int64_t Dw, int64_t Sw, int32_t SourceLeft, int32_t SourceWidth)
        : First(static_cast<size_t>(To - From)), Last(static_cast<size_t>(To - From)) {
        for (size_t i = 0; i < First.size(); ++i) {
            int64_t first, last;
            Span(From + static_cast<int64_t>(i), Dw, Sw, first, last);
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

// One destination row from the source rows [SyFirst, SyLast): their AND
// over the columns in use, a whole row at a time, into Acc, then the AND of
// each column span into Out.
void AndRow(const TSurface& Src, int64_t SyFirst, int64_t SyLast, const TColumnSpans& Columns,
            std::vector<uint32_t>& Acc, uint32_t* Out) {
    const uint32_t* pixels = Src.Pixels.data() + Columns.Low;
    const auto width = static_cast<size_t>(Src.Width);
    const uint32_t* first = pixels + static_cast<size_t>(SyFirst) * width;
    std::copy(first, first + Acc.size(), Acc.begin());
    for (int64_t sy = SyFirst + 1; sy < SyLast; ++sy) {
        const uint32_t* row = pixels + static_cast<size_t>(sy) * width;
        for (size_t x = 0; x < Acc.size(); ++x) Acc[x] &= row[x];
    }
    const uint32_t* a = Acc.data() - Columns.Low;
    for (size_t i = 0; i < Columns.First.size(); ++i) {
        const int32_t f = Columns.First[i], l = Columns.Last[i];
        if (f == l) continue;
        uint32_t v = a[f];
        for (int32_t x = f + 1; x < l; ++x) v &= a[x];
        Out[i] = v | 0xFF000000u;
    }
}

}  // namespace

bool StretchAnd(TSurface* Target, const TRect& Dest, const TSurface* Src, const TRect& Source, TStretchRowsDone Done,
                void* Context) {
    const int64_t dw = int64_t{Dest.Right} - Dest.Left, dh = int64_t{Dest.Bottom} - Dest.Top;
    const int64_t sw = int64_t{Source.Right} - Source.Left, sh = int64_t{Source.Bottom} - Source.Top;
    if (!Target || !Src || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    // Copy through a temporary when both sides are the same surface.
    TSurface copy;
    if (Src == Target) {
        copy = CopySurface(*Src);
        Src = &copy;
    }
    // Only destination pixels inside the target surface are visited.
    const int64_t dx0 = std::max<int64_t>(0, -int64_t{Dest.Left}), dx1 = std::min<int64_t>(dw, int64_t{Target->Width} - Dest.Left);
    const int64_t dy0 = std::max<int64_t>(0, -int64_t{Dest.Top}), dy1 = std::min<int64_t>(dh, int64_t{Target->Height} - Dest.Top);
    if (dx0 >= dx1 || dy0 >= dy1) return false;
    const TColumnSpans columns(dx0, dx1, dw, sw, Source.Left, Src->Width);
    if (columns.Low >= columns.High) return false;
    // Rows in row bands: each reads the source alone and writes its own rows.
    const auto rows = static_cast<int32_t>(dy1 - dy0);
    const int64_t perRow = static_cast<int64_t>(columns.First.size()) * std::max<int64_t>(1, sh / dh);
    ForEachBand(rows, perRow, [&](int32_t First, int32_t Last) {
        std::vector<uint32_t> acc(static_cast<size_t>(columns.High - columns.Low));
        for (int64_t dy = dy0 + First; dy < dy0 + Last; ++dy) {
            int64_t syFirst, syLast;
            Span(dy, dh, sh, syFirst, syLast);
            syFirst = std::max<int64_t>(syFirst + Source.Top, 0);
            syLast = std::min<int64_t>(syLast + Source.Top, Src->Height);
            if (syFirst >= syLast) continue;
            uint32_t* out = Target->Pixels.data() +
                            static_cast<size_t>(Dest.Top + dy) * static_cast<size_t>(Target->Width) +
                            static_cast<size_t>(Dest.Left + dx0);
            AndRow(*Src, syFirst, syLast, columns, acc, out);
        }
        if (Done) {
            const auto top = static_cast<int32_t>(Dest.Top + dy0);
            Done(Context, top + First, top + Last);
        }
    });
    return true;
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas& Canvas, const TRect& Source) {
    StretchAnd(FTarget, Dest, Canvas.FTarget, Source, nullptr, nullptr);
    Changed();
}

// --- bitmap -----------------------------------------------------------------

TBitmap::TBitmap() : FCanvas(&FSurface) {
    FCanvas.OnChange = [this](TObject*) { Changed(); };
}

TBitmap::~TBitmap() = default;

void TBitmap::Changed() {
    if (OnChange) OnChange(this);
}

void TBitmap::SetSize(int32_t NewWidth, int32_t NewHeight) {
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == Width() && NewHeight == Height()) return;
    int64_t bytes;
    if (!Dib24Size(NewWidth, NewHeight, bytes)) throw EOutOfMemory();
    try {
        FSurface.Resize(NewWidth, NewHeight, 0xFFFFFFFFu);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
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
    FSurface = std::move(Pixels);
    FPixelFormat = Format;
    FPalette = std::move(Palette);
    Changed();
}

void TBitmap::Assign(const TPersistent* Source) {
    if (Source == this) return;
    if (Source == nullptr) {
        FSurface = TSurface{};
        FPalette.clear();
        Changed();
        return;
    }
    auto* src = dynamic_cast<const TBitmap*>(Source);
    if (!src) return;
    try {
        FSurface = CopySurface(src->FSurface);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    FPixelFormat = src->FPixelFormat;
    FPalette = src->FPalette;
    Changed();
}

}  // namespace platform
