#include <glarion/platform/dib.h>

#include "pixelrows.h"
#include "rowbands.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__) && !defined(GLARION_NO_VECTOR_CLONES)
#include <immintrin.h>
#endif

namespace platform {

namespace {

bool Is24BitBottomUp(const BITMAPINFO* Info) {
    const auto& h = Info->bmiHeader;
    return h.biBitCount == 24 && h.biCompression == BI_RGB && h.biWidth >= 0 && h.biHeight > 0;
}

// Rows and columns that both sides hold, starting at StartScan.
bool Extent(const TBitmap& B, const BITMAPINFOHEADER& H, uint32_t StartScan, uint32_t ScanLines, int32_t& Rows,
            int32_t& Cols) {
    int64_t rows = std::min<int64_t>({int64_t{ScanLines}, int64_t{B.Height()} - StartScan, int64_t{H.biHeight} - StartScan});
    Cols = std::min(B.Width(), H.biWidth);
    Rows = rows > 0 ? static_cast<int32_t>(rows) : 0;
    return Rows > 0;
}

// Full-colour pixels (0xAARRGGBB) to Blue, Green, Red byte triples, and
// back to opaque pixels. The plain loops serve every processor and the ends
// of rows; the AVX2 loops move eight pixels a step and never touch a byte
// outside the row's pixels.
void PackPixels(const uint32_t* __restrict in, uint8_t* __restrict out, int32_t n) {
    for (int32_t c = 0; c < n; ++c) {
        const uint32_t p = in[c];
        out[3 * c] = static_cast<uint8_t>(p);
        out[3 * c + 1] = static_cast<uint8_t>(p >> 8);
        out[3 * c + 2] = static_cast<uint8_t>(p >> 16);
    }
}

void UnpackPixels(const uint8_t* __restrict in, uint32_t* __restrict out, int32_t n) {
    for (int32_t c = 0; c < n; ++c)
        out[c] = 0xFF000000u | (uint32_t{in[3 * c + 2]} << 16) | (uint32_t{in[3 * c + 1]} << 8) | in[3 * c];
}

// GLARION_NO_VECTOR_CLONES leaves the plain loops alone, to test them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(GLARION_NO_VECTOR_CLONES)
#define DIB_HAVE_AVX2 1

// Eight pixels are 32 bytes in and 24 out; a step stores a whole 32-byte
// vector, so it runs only while 8 more bytes of the row follow.
__attribute__((target("avx2"))) int32_t PackPixelsAvx2(const uint32_t* __restrict in, uint8_t* __restrict out,
                                                         int32_t n) {
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                             0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    int32_t c = 0;
    for (; c + 11 <= n; c += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + c));
        v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, squeeze), join);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * c), v);
    }
    return c;
}

// A step loads 32 bytes for 24, so it too runs only while 8 more follow.
__attribute__((target("avx2"))) int32_t UnpackPixelsAvx2(const uint8_t* __restrict in, uint32_t* __restrict out,
                                                           int32_t n) {
    // Bytes 0..11 to the low lane, 12..23 to the high one.
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                           0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t c = 0;
    for (; c + 11 <= n; c += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 3 * c));
        v = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, spread), widen);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), _mm256_or_si256(v, opaque));
    }
    return c;
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

void PackRow(const uint32_t* in, uint8_t* out, int32_t n) {
    int32_t c = 0;
#ifdef DIB_HAVE_AVX2
    if (HaveAvx2()) c = PackPixelsAvx2(in, out, n);
#endif
    PackPixels(in + c, out + 3 * c, n - c);
}

void UnpackRow(const uint8_t* in, uint32_t* out, int32_t n) {
    int32_t c = 0;
#ifdef DIB_HAVE_AVX2
    if (HaveAvx2()) c = UnpackPixelsAvx2(in, out, n);
#endif
    UnpackPixels(in + 3 * c, out + c, n - c);
}

void GetDIBRow24(const TBitmap& Bitmap, int32_t Row, uint8_t* Out) {
    std::memcpy(Out, Bitmap.Row(Bitmap.Height() - 1 - Row), 3 * static_cast<size_t>(Bitmap.Width()));
}

int32_t GetDIBits(const TBitmap* Bitmap, uint32_t StartScan, uint32_t ScanLines, void* Bits, BITMAPINFO* Info,
                  uint32_t) {
    if (!Bitmap || !Info || Bitmap->Empty() || !Is24BitBottomUp(Info)) return 0;
    auto& h = Info->bmiHeader;
    if (!Bits) {
        h.biSizeImage = static_cast<uint32_t>(DibStride(h) * h.biHeight);
        return Bitmap->Height();
    }
    int32_t rows, cols;
    if (!Extent(*Bitmap, h, StartScan, ScanLines, rows, cols)) return 0;
    const int64_t stride = DibStride(h);
    auto* out = static_cast<uint8_t*>(Bits);
    // The bitmap's rows are laid out as the DIB's: a copy of each row.
    const uint8_t* bottom = Bitmap->Row(Bitmap->Height() - 1);
    const ptrdiff_t from = Bitmap->Stride();
    const auto bytes = 3 * static_cast<size_t>(cols);
    ForEachBand(rows, cols, [&](int32_t First, int32_t Last) {
        for (int32_t i = First; i < Last; ++i) {
            const int64_t r = int64_t{StartScan} + i;
            std::memcpy(out + r * stride, bottom + r * from, bytes);
        }
    });
    return rows;
}

int32_t SetDIBits(TBitmap* Bitmap, uint32_t StartScan, uint32_t ScanLines, const void* Bits, const BITMAPINFO* Info,
                  uint32_t) {
    if (!Bitmap || !Info || !Bits || Bitmap->Empty() || !Is24BitBottomUp(Info)) return 0;
    const auto& h = Info->bmiHeader;
    int32_t rows, cols;
    if (!Extent(*Bitmap, h, StartScan, ScanLines, rows, cols)) return 0;
    const int64_t stride = DibStride(h);
    const auto* in = static_cast<const uint8_t*>(Bits);
    // Made the bitmap's own before anything is written.
    uint8_t* bottom = Bitmap->RowForWrite(Bitmap->Height() - 1);
    const ptrdiff_t to = Bitmap->Stride();
    const int32_t width = Bitmap->Width(), height = Bitmap->Height();
    // The pixels written become opaque: a plane that would be left all 0xFF
    // goes, any other gets 0xFF where the rows went.
    uint8_t* alpha = nullptr;
    if (Bitmap->Alpha()) {
        if (rows == height && cols == width) Bitmap->SetAlpha(TPixelBlock());
        else alpha = Bitmap->AlphaForWrite();
    }
    const auto bytes = 3 * static_cast<size_t>(cols);
    ForEachBand(rows, cols, [&](int32_t First, int32_t Last) {
        for (int32_t i = First; i < Last; ++i) {
            const int64_t r = int64_t{StartScan} + i;
            std::memcpy(bottom + r * to, in + r * stride, bytes);
            if (alpha) std::memset(alpha + (height - 1 - r) * static_cast<int64_t>(width), 0xFF, static_cast<size_t>(cols));
        }
    });
    return rows;
}

void FillDib24Header(BITMAPINFOHEADER& H, int32_t Width, int32_t Height) {
    H.biSize = 40;
    H.biWidth = Width;
    H.biHeight = Height;
    H.biPlanes = 1;
    H.biBitCount = 24;
    H.biCompression = BI_RGB;
    H.biSizeImage = 0;
    H.biClrUsed = 0;
}

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
    if (Denominator == 0) return -1;
    const int64_t p = int64_t{Number} * Numerator;
    const int64_t d = Denominator;
    // Round half away from zero on magnitudes, then restore the sign.
    const uint64_t ap = p < 0 ? uint64_t(0) - uint64_t(p) : uint64_t(p);
    const uint64_t ad = d < 0 ? uint64_t(-d) : uint64_t(d);
    return RoundedQuotient(ap, ad, (p < 0) != (d < 0));
}

// --- regions ----------------------------------------------------------------

struct TRegion {
    std::vector<TPoint> Points;
    int FillMode;
};

namespace {
// Regions are created on whichever thread draws a control.
std::atomic<int> gLiveRegions{0};
}

HRGN CreatePolygonRgn(const TPoint* Points, int Count, int FillMode) {
    if (!Points || Count < 3) return nullptr;
    auto* r = new TRegion{std::vector<TPoint>(Points, Points + Count), FillMode};
    ++gLiveRegions;
    return r;
}

bool PtInRegion(HRGN Region, int32_t X, int32_t Y) {
    if (!Region) return false;
    const double px = X + 0.5, py = Y + 0.5;
    const auto& pts = Region->Points;
    int crossings = 0, winding = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const TPoint& a = pts[i];
        const TPoint& b = pts[(i + 1) % pts.size()];
        if ((a.Y <= py) != (b.Y <= py)) {
            const double x = a.X + (py - a.Y) * double(b.X - a.X) / double(b.Y - a.Y);
            if (x > px) {
                ++crossings;
                winding += b.Y > a.Y ? 1 : -1;
            }
        }
    }
    return Region->FillMode == WINDING ? winding != 0 : (crossings % 2) == 1;
}

bool DeleteObject(HRGN Region) {
    if (!Region) return false;
    delete Region;
    --gLiveRegions;
    return true;
}

int LiveRegionCount() { return gLiveRegions.load(); }

}  // namespace platform
