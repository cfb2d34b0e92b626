// Device-independent bitmap description and the routines that move pixels
// between a bitmap and a 24-bit buffer; integer scaling; polygon regions.
#pragma once

#include <cstdint>
#include <vector>

#include <glarion/platform/graphics.h>
#include <glarion/platform/types.h>

#pragma GCC visibility push(default)

namespace platform {

// The header of a device-independent bitmap (DIB), field for field as the
// file format stores it. The routines here move only 24-bit BI_RGB pictures
// with a positive biHeight (rows bottom-up) and refuse any other header.
struct BITMAPINFOHEADER {
    uint32_t biSize = 0;           // size of this header in bytes: 40
    int32_t biWidth = 0;           // width in pixels
    int32_t biHeight = 0;          // height in pixels; positive: row 0 is the bottom row
    uint16_t biPlanes = 0;         // colour planes: 1
    uint16_t biBitCount = 0;       // bits per pixel: 24 for the pictures moved here
    uint32_t biCompression = 0;    // BI_RGB for uncompressed pixels, the only form moved here
    uint32_t biSizeImage = 0;      // bytes of pixel data, DibStride * biHeight; may be 0 for BI_RGB
    int32_t biXPelsPerMeter = 0;   // horizontal resolution, pixels per metre; kept, not used here
    int32_t biYPelsPerMeter = 0;   // vertical resolution, pixels per metre; kept, not used here
    uint32_t biClrUsed = 0;        // colour-table entries used; 0 for a 24-bit picture, which has none
    uint32_t biClrImportant = 0;   // colour-table entries needed to show the picture; 0 means all
};

// A colour-table entry of a DIB. 24-bit pictures have no colour table, so
// nothing here reads one.
struct RGBQUAD {
    // Blue, green and red, 0..255; rgbReserved is 0.
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

// A DIB's header with the start of its colour table, as GetDIBits and
// SetDIBits take it.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;  // the picture's size and pixel format
    RGBQUAD bmiColors[1];        // colour table; unused by 24-bit pictures
};

constexpr uint32_t BI_RGB = 0;          // biCompression of uncompressed pixels
constexpr uint32_t DIB_RGB_COLORS = 0;  // Usage of GetDIBits and SetDIBits: colour-table entries are colours

// Row length in bytes of a DIB described by Header: bits per row rounded up
// to whole 32-bit words.
constexpr int64_t DibStride(const BITMAPINFOHEADER& Header) {
    return ((int64_t{Header.biWidth} * Header.biBitCount + 31) & ~int64_t{31}) / 8;
}

// Reads Bitmap's pixels into Bits as a bottom-up 24-bit DIB described by
// Info, rows StartScan .. StartScan + ScanLines - 1 (row 0 is the bottom row
// of the picture). With Bits nil only fills in biSizeImage and returns the
// bitmap's height. Copies no more rows or columns than both the header and
// the bitmap hold; Bits must hold the image the header describes. Returns the
// number of rows copied, 0 on failure (empty bitmap, a header that is not
// 24-bit BI_RGB bottom-up). Usage is not read: pass DIB_RGB_COLORS.
int32_t GetDIBits(const TBitmap* Bitmap, uint32_t StartScan, uint32_t ScanLines, void* Bits, BITMAPINFO* Info,
                  uint32_t Usage);

// Row Row of Bitmap counted from the bottom, as GetDIBits writes it: Blue,
// Green, Red for each of the bitmap's Width() pixels into Out. Row must be
// below the bitmap's height.
void GetDIBRow24(const TBitmap& Bitmap, int32_t Row, uint8_t* Out);

// Writes a bottom-up 24-bit DIB into Bitmap, clipped like GetDIBits; the
// bitmap's pixels are made its own first (see TBitmap::RowForWrite), and the
// pixels written become opaque. Fires no change notification. Returns the
// number of rows copied, 0 on failure.
int32_t SetDIBits(TBitmap* Bitmap, uint32_t StartScan, uint32_t ScanLines, const void* Bits, const BITMAPINFO* Info,
                  uint32_t Usage);

// Fills H for a bottom-up 24-bit picture of Width x Height: biSize 40,
// one plane, 24 bits, BI_RGB, biSizeImage and biClrUsed 0; the resolution
// fields and biClrImportant keep what they held.
void FillDib24Header(BITMAPINFOHEADER& H, int32_t Width, int32_t Height);

// Number × Numerator / Denominator from the exact product, rounded to the
// nearest integer with halves away from zero; -1 when Denominator is 0 or
// the result does not fit 32 bits.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

// MulDiv's rounding from magnitudes: Product / Divisor rounded with halves
// away from zero, then given the sign (negative when Negative); -1 when that
// does not fit 32 signed bits. U is an unsigned type in which Product +
// Divisor / 2 does not overflow; Divisor is not 0.
template <class U>
constexpr int32_t RoundedQuotient(U Product, U Divisor, bool Negative) {
    const U q = (Product + Divisor / 2) / Divisor;
    if (q > (Negative ? U{0x80000000u} : U{0x7FFFFFFFu})) return -1;
    return Negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

// Polygon regions: a handle from CreatePolygonRgn stays valid until
// DeleteObject.
struct TRegion;
// A polygon region, valid from CreatePolygonRgn until DeleteObject; nil for
// none.
using HRGN = TRegion*;

// A region bounded by the polygon through the Count points at Points, closed
// from the last back to the first; FillMode is WINDING for the non-zero
// winding rule, anything else (ALTERNATE) for even-odd. Nil when Points is
// nil or Count is below 3. The region keeps a copy of the points.
HRGN CreatePolygonRgn(const TPoint* Points, int Count, int FillMode);
// True when the pixel (X, Y) lies inside the region (its centre inside the
// polygon, by the region's fill rule); false for nil.
bool PtInRegion(HRGN Region, int32_t X, int32_t Y);
// Frees a region from CreatePolygonRgn; false, and nothing done, for nil.
bool DeleteObject(HRGN Region);
// Regions created and not yet deleted, on every thread, for leak checks.
int LiveRegionCount();

}  // namespace platform

#pragma GCC visibility pop
