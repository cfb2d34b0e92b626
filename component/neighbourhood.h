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

// Planes of three consecutive rows of a picture, each row split once as a
// walk upwards first needs it: Row(r) for r, r - 1 and r + 1 of the current
// row.
class TPlanarRows {
public:
    explicit TPlanarRows(TConstView Picture) : FPicture(Picture), FPlanes(9 * static_cast<size_t>(Picture.Width())) {}
    TPlaneRow Row(int32_t Row) {
        const int slot = Row % 3;
        const auto w = static_cast<size_t>(FPicture.Width());
        uint8_t* b = FPlanes.data() + 3 * static_cast<size_t>(slot) * w;
        if (FLoaded[slot] != Row) {
            SplitChannels(FPicture.Row(Row), FPicture.Width(), b, b + w, b + 2 * w);
            FLoaded[slot] = Row;
        }
        return {b, b + w, b + 2 * w};
    }

private:
    TConstView FPicture;
    std::vector<uint8_t> FPlanes;
    int32_t FLoaded[3] = {-1, -1, -1};
};

// Frame policy of a pass whose frame (first and last rows and columns)
// stays black.
struct TBlackFrame {};

// One pass of a 3 x 3 neighbourhood from Src into Dst, two pictures of one
// size. Interior pixels (rows and columns 1 .. size - 2) come from
// Row(Below, Own, Above, Out, N), which computes the columns 1 .. N of one
// row from the planes of the rows below, own and above and writes them to
// Out from column 1 on. Frame pixels come from Edge(Src, Row, Col), a whole
// pixel, or, with TBlackFrame, keep what Dst holds. Row bands run on
// several threads for large pictures; Row and Edge read only Src.
template <class FRow, class FEdge>
void NeighbourhoodPass(TConstView Src, TView Dst, FRow&& Row, FEdge&& Edge) {
    constexpr bool kEdges = !std::is_same_v<std::decay_t<FEdge>, TBlackFrame>;
    const int32_t w = Src.Width(), h = Src.Height();
    ForEachRowBand(h, w, [&](int32_t First, int32_t Last) {
        TPlanarRows planes(Src);
        std::vector<uint8_t> result(3 * static_cast<size_t>(w));
        const TPlaneOut out{result.data(), result.data() + w, result.data() + 2 * static_cast<size_t>(w)};
        for (int32_t r = First; r < Last; ++r) {
            uint8_t* dst = Dst.Row(r);
            const bool interior = r > 0 && r < h - 1;
            if (interior && w > 2) {
                Row(planes.Row(r - 1), planes.Row(r), planes.Row(r + 1), out, w - 2);
                JoinChannels(out.B + 1, out.G + 1, out.R + 1, w - 2, dst + 3);
            }
            if constexpr (kEdges) {
                // The first and last columns of an interior row, every
                // column of the first and last rows.
                const int32_t step = interior && w > 1 ? w - 1 : 1;
                for (int32_t c = 0; c < w; c += step) StorePixel(Dst.At(r, c), Edge(Src, r, c));
            }
        }
    });
}

// A buffer like Source for the result of one pass, its bytes left as
// allocated where the pass writes them: the row padding, any bytes past the
// last row and, with BlackFrame, the one-pixel frame are cleared.
TWorkBuffer PassBuffer(const TWorkBuffer& Source, bool BlackFrame);

// Passes of NeighbourhoodPass over G's work buffer (see RunPasses), inside
// one operation bracket.
template <class FRow, class FEdge>
void NeighbourhoodPasses(TGlarion& G, int32_t Passes, FRow Row, FEdge Edge) {
    TDirectAccessScope scope(G);
    RunPasses(TControlAccess::Work(G), Passes, [&](const TWorkBuffer& Source, TWorkBuffer& Result) {
        Result = TWorkBuffer();  // released first, so the new block can reuse it
        Result = PassBuffer(Source, std::is_same_v<FEdge, TBlackFrame>);
        NeighbourhoodPass(TConstView(Source), TView(Result), Row, Edge);
    });
    scope.Close();
}

}  // namespace glarion
