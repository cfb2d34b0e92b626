#include "dib.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

bool Is24BitBottomUp(const BITMAPINFO* Info) {
    const auto& h = Info->bmiHeader;
    return h.biBitCount == 24 && h.biCompression == BI_RGB && h.biWidth >= 0 && h.biHeight > 0;
}

// Rows and columns that both sides hold, starting at StartScan.
bool Extent(const TSurface& S, const BITMAPINFOHEADER& H, uint32_t StartScan, uint32_t ScanLines, int32_t& Rows,
            int32_t& Cols) {
    int64_t rows = std::min<int64_t>({int64_t{ScanLines}, int64_t{S.Height} - StartScan, int64_t{H.biHeight} - StartScan});
    Cols = std::min(S.Width, H.biWidth);
    Rows = rows > 0 ? static_cast<int32_t>(rows) : 0;
    return Rows > 0;
}

}  // namespace

int32_t GetDIBits(const TBitmap* Bitmap, uint32_t StartScan, uint32_t ScanLines, void* Bits, BITMAPINFO* Info,
                  uint32_t) {
    if (!Bitmap || !Info || Bitmap->Empty() || !Is24BitBottomUp(Info)) return 0;
    auto& h = Info->bmiHeader;
    if (!Bits) {
        h.biSizeImage = static_cast<uint32_t>(DibStride(h) * h.biHeight);
        return Bitmap->Height();
    }
    const TSurface& s = Bitmap->Surface();
    int32_t rows, cols;
    if (!Extent(s, h, StartScan, ScanLines, rows, cols)) return 0;
    const int64_t stride = DibStride(h);
    auto* out = static_cast<uint8_t*>(Bits);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t r = static_cast<int32_t>(StartScan) + i;
        const uint32_t* in = &s.Pixels[static_cast<size_t>(s.Height - 1 - r) * static_cast<size_t>(s.Width)];
        uint8_t* row = out + r * stride;
        for (int32_t c = 0; c < cols; ++c) {
            const uint32_t p = in[c];
            row[3 * c] = static_cast<uint8_t>(p);
            row[3 * c + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * c + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return rows;
}

int32_t SetDIBits(TBitmap* Bitmap, uint32_t StartScan, uint32_t ScanLines, const void* Bits, const BITMAPINFO* Info,
                  uint32_t) {
    if (!Bitmap || !Info || !Bits || Bitmap->Empty() || !Is24BitBottomUp(Info)) return 0;
    const auto& h = Info->bmiHeader;
    TSurface& s = Bitmap->SurfaceForWrite();
    int32_t rows, cols;
    if (!Extent(s, h, StartScan, ScanLines, rows, cols)) return 0;
    const int64_t stride = DibStride(h);
    const auto* in = static_cast<const uint8_t*>(Bits);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t r = static_cast<int32_t>(StartScan) + i;
        uint32_t* out = &s.Pixels[static_cast<size_t>(s.Height - 1 - r) * static_cast<size_t>(s.Width)];
        const uint8_t* row = in + r * stride;
        for (int32_t c = 0; c < cols; ++c)
            out[c] = 0xFF000000u | (uint32_t{row[3 * c + 2]} << 16) | (uint32_t{row[3 * c + 1]} << 8) | row[3 * c];
    }
    return rows;
}

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
    if (Denominator == 0) return -1;
    const int64_t p = int64_t{Number} * Numerator;
    const int64_t d = Denominator;
    // Round half away from zero on magnitudes, then restore the sign.
    const uint64_t ap = p < 0 ? uint64_t(0) - uint64_t(p) : uint64_t(p);
    const uint64_t ad = d < 0 ? uint64_t(-d) : uint64_t(d);
    const uint64_t q = (ap + ad / 2) / ad;
    const bool negative = (p < 0) != (d < 0);
    if (q > (negative ? uint64_t{0x80000000u} : uint64_t{0x7FFFFFFFu})) return -1;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

// --- regions ----------------------------------------------------------------

struct TRegion {
    std::vector<TPoint> Points;
    int FillMode;
};

namespace {
int gLiveRegions = 0;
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

int LiveRegionCount() { return gLiveRegions; }

}  // namespace platform
