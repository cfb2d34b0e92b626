// The driver of the 3 x 3 neighbourhood operations (Emboss, Median, Erode,
// Dilate): it walks the rows of the work buffer in row bands, splits them
// into channel planes, hands each interior row to the operation's row
// function and joins the results; the frame is handled here too.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include <glarion/glarion.h>
#include "operation.h"

namespace glarion {

// Rows of pixels split into three planes (Blue, Green, Red), so that loops
// over many pixels at once find each channel contiguous.
void SplitChannels(const uint8_t* Row, int32_t N, uint8_t* B, uint8_t* G, uint8_t* R);
void JoinChannels(const uint8_t* B, const uint8_t* G, const uint8_t* R, int32_t N, uint8_t* Row);

// The channel planes of one buffer row, each indexed by column.
struct TPlaneRow {
    const uint8_t* B;
    const uint8_t* G;
    const uint8_t* R;
};

// The output planes of one row, indexed by column.
struct TPlaneOut {
    uint8_t* B;
    uint8_t* G;
    uint8_t* R;
};

// Planes of three consecutive buffer rows, each row split once as a walk
// upwards first needs it: Row(r) for r, r - 1 and r + 1 of the current row.
class TPlanarRows {
public:
    TPlanarRows(const uint8_t* Buffer, ptrdiff_t Stride, int32_t Width)
        : FBuffer(Buffer), FStride(Stride), FWidth(Width), FPlanes(9 * static_cast<size_t>(Width)) {}
    TPlaneRow Row(int32_t Row) {
        const int slot = Row % 3;
        const size_t w = static_cast<size_t>(FWidth);
        uint8_t* b = FPlanes.data() + 3 * static_cast<size_t>(slot) * w;
        if (FLoaded[slot] != Row) {
            SplitChannels(FBuffer + Row * FStride, FWidth, b, b + w, b + 2 * w);
            FLoaded[slot] = Row;
        }
        return {b, b + w, b + 2 * w};
    }

private:
    const uint8_t* FBuffer;
    ptrdiff_t FStride;
    int32_t FWidth;
    std::vector<uint8_t> FPlanes;
    int32_t FLoaded[3] = {-1, -1, -1};
};

// Frame policy of a pass whose frame (first and last rows and columns)
// stays black.
struct TBlackFrame {};

// One pass of a 3 x 3 neighbourhood from Src into Dst, both described by
// Info. Interior pixels (rows and columns 1 .. size - 2) come from
// Row(Below, Own, Above, Out, N), which computes the columns 1 .. N of one
// row from the planes of the rows below, own and above and writes them to
// Out from column 1 on. Frame pixels come from Edge(Src, Info, Row, Col),
// a whole pixel, or, with TBlackFrame, keep what Dst holds. Row bands run on
// several threads for large pictures; Row and Edge read only Src.
template <class FRow, class FEdge>
void NeighbourhoodPass(const uint8_t* Src, uint8_t* Dst, const BITMAPINFO& Info, FRow&& Row, FEdge&& Edge) {
    constexpr bool kEdges = !std::is_same_v<std::decay_t<FEdge>, TBlackFrame>;
    const int32_t w = Info.bmiHeader.biWidth, h = Info.bmiHeader.biHeight;
    const ptrdiff_t stride = StrideOf(Info);
    ForEachRowBand(h, w, [&](int32_t First, int32_t Last) {
        TPlanarRows planes(Src, stride, w);
        std::vector<uint8_t> result(3 * static_cast<size_t>(w));
        const TPlaneOut out{result.data(), result.data() + w, result.data() + 2 * static_cast<size_t>(w)};
        for (int32_t r = First; r < Last; ++r) {
            uint8_t* dst = Dst + r * stride;
            const bool interior = r > 0 && r < h - 1;
            if (interior && w > 2) {
                Row(planes.Row(r - 1), planes.Row(r), planes.Row(r + 1), out, w - 2);
                JoinChannels(out.B + 1, out.G + 1, out.R + 1, w - 2, dst + 3);
            }
            if constexpr (kEdges) {
                // The first and last columns of an interior row, every
                // column of the first and last rows.
                const int32_t step = interior && w > 1 ? w - 1 : 1;
                for (int32_t c = 0; c < w; c += step) StorePixel(dst + 3 * static_cast<ptrdiff_t>(c), Edge(Src, Info, r, c));
            }
        }
    });
}

// A buffer like Source for the result of one pass: zeroed for a black
// frame; otherwise only the row padding and any bytes past the last row are
// cleared, since every pixel is written.
TWorkBuffer PassBuffer(const TWorkBuffer& Source, bool Zeroed);

// Passes of NeighbourhoodPass over the work buffer, each result installed
// as the next pass's source, inside one operation bracket; they stop at the
// first pass that changes nothing.
template <class FRow, class FEdge>
void TGlarion::NeighbourhoodPasses(int32_t Passes, FRow Row, FEdge Edge) {
    TDirectAccessScope scope(*this);
    for (int32_t i = 0; i < Passes; ++i) {
        TWorkBuffer result = PassBuffer(FWork, std::is_same_v<FEdge, TBlackFrame>);
        NeighbourhoodPass(FWork.Data(), result.Data(), FWork.Info(), Row, Edge);
        // A pass that changed nothing ends the passes: each is a function of
        // the buffer alone, so the rest would change nothing either.
        const bool settled = i + 1 < Passes && SameBytes(result, FWork);
        InstallBuffer(result);
        if (settled) break;
    }
    scope.Close();
}

}  // namespace glarion
