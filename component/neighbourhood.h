// The driver of the 3 x 3 neighbourhood operations (Emboss, Median, Erode,
// Dilate): it walks the rows of the work buffer in row bands, splits them
// into channel planes, hands each interior row to the operation's row
// function and joins the results; the frame is handled here too.
#pragma once

#include <atomic>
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

// The rows one band of a pass reads: the picture's rows as they were before
// the pass. A pass that rewrites its picture in place has the rows next to
// the band (Below, the row under its first, and Above, the row over its
// last) from copies made before the pass, since the neighbouring bands may
// have rewritten them already; the band's own rows it reads before it
// writes them.
class TPassSource {
public:
    TPassSource(TConstView Picture, int32_t First, int32_t Last, const uint8_t* Below, const uint8_t* Above)
        : FPicture(Picture), FFirst(First), FLast(Last), FBelow(Below), FAbove(Above) {}
    int32_t Width() const { return FPicture.Width(); }
    int32_t Height() const { return FPicture.Height(); }
    const uint8_t* Row(int32_t Row) const {
        if (Row == FFirst - 1 && FBelow) return FBelow;
        if (Row == FLast && FAbove) return FAbove;
        return FPicture.Row(Row);
    }
    TRGBPixel Pixel(int32_t Row, int32_t Col) const { return LoadPixel(this->Row(Row) + 3 * static_cast<ptrdiff_t>(Col)); }

private:
    TConstView FPicture;
    int32_t FFirst, FLast;
    const uint8_t* FBelow;
    const uint8_t* FAbove;
};

// One pass of a window of one row each side (output row r depends on the
// rows r - 1, r and r + 1 alone) from Src into Dst, two pictures of one
// size, or one picture rewritten in place when Dst is Src's rows. Each band
// of rows calls MakeRow() once for its row function, Row(Source, R, Out),
// which writes the 3 * width bytes of output row R to Out, reading only
// those three rows of Source (a TPassSource). Rows are visited in ascending
// order. In place, each output row waits in a scratch row until the row
// above it has been computed (the last to read the old row), the padding and
// the bytes past the last row are cleared as a new block's are, and a stop
// from the progress event waits for the whole pass. Returns, when Compare,
// whether any output byte differs from the byte it replaces.
template <class FMakeRow>
bool RowWindowPass(TConstView Src, TView Dst, bool Compare, size_t BlockSize, FMakeRow&& MakeRow) {
    const int32_t w = Src.Width(), h = Src.Height();
    const bool inPlace = Src.Data() == Dst.Data();
    const size_t bytes = Src.RowBytes(), stride = static_cast<size_t>(Src.Stride());
    const platform::TBandPlan plan = platform::PlanBands(h, w);
    // In place: the rows each side of every boundary between two bands
    // (Edges + 2 (b - 1) rows: the rows First(b) - 1 and First(b)).
    std::vector<uint8_t> edges;
    if (inPlace && plan.Count > 1) {
        edges.resize(2 * bytes * static_cast<size_t>(plan.Count - 1));
        for (int32_t b = 1; b < plan.Count; ++b) {
            uint8_t* e = edges.data() + 2 * bytes * static_cast<size_t>(b - 1);
            std::memcpy(e, Src.Row(plan.First(b) - 1), bytes);
            std::memcpy(e + bytes, Src.Row(plan.First(b)), bytes);
        }
    }
    if (inPlace) {
        const size_t used = stride * static_cast<size_t>(h);
        if (BlockSize > used) std::memset(Dst.Data() + used, 0, BlockSize - used);
    }
    std::atomic<bool> changed{false};
    ForEachRowBand(
        plan,
        [&](int32_t First, int32_t Last) {
            const int32_t band = plan.BandOf(First);
            const uint8_t* edge = edges.empty() ? nullptr : edges.data() + 2 * bytes * static_cast<size_t>(band);
            const uint8_t* below = edge && band > 0 ? edge - 2 * bytes : nullptr;
            const uint8_t* above = edge && band + 1 < plan.Count ? edge + bytes : nullptr;
            const TPassSource source(Src, First, Last, below, above);
            auto row = MakeRow();
            bool differs = false;
            if (!inPlace) {
                for (int32_t r = First; r < Last; ++r) {
                    row(source, r, Dst.Row(r));
                    differs = differs || (Compare && std::memcmp(Dst.Row(r), Src.Row(r), bytes) != 0);
                }
            } else {
                std::vector<uint8_t> pending(2 * bytes);
                const auto slot = [&](int32_t R) { return pending.data() + static_cast<size_t>(R & 1) * bytes; };
                const auto flush = [&](int32_t R) {
                    uint8_t* d = Dst.Row(R);
                    differs = differs || (Compare && std::memcmp(d, slot(R), bytes) != 0);
                    std::memcpy(d, slot(R), bytes);
                    std::memset(d + bytes, 0, stride - bytes);
                };
                for (int32_t r = First; r < Last; ++r) {
                    // Row r - 2 is read by no row from r on.
                    if (r - 2 >= First) flush(r - 2);
                    row(source, r, slot(r));
                }
                for (int32_t r = std::max(First, Last - 2); r < Last; ++r) flush(r);
            }
            if (differs) changed.store(true, std::memory_order_relaxed);
        },
        inPlace);
    return changed.load(std::memory_order_relaxed);
}

// Planes of three consecutive rows of a picture, each row split once as a
// walk upwards first needs it: Row(Source, r) for r, r - 1 and r + 1 of the
// current row.
class TPlanarRows {
public:
    explicit TPlanarRows(int32_t Width) : FWidth(static_cast<size_t>(Width)), FPlanes(9 * FWidth) {}
    TPlaneRow Row(const TPassSource& Source, int32_t Row) {
        const int slot = Row % 3;
        uint8_t* b = FPlanes.data() + 3 * static_cast<size_t>(slot) * FWidth;
        if (FLoaded[slot] != Row) {
            SplitChannels(Source.Row(Row), Source.Width(), b, b + FWidth, b + 2 * FWidth);
            FLoaded[slot] = Row;
        }
        return {b, b + FWidth, b + 2 * FWidth};
    }

private:
    size_t FWidth;
    std::vector<uint8_t> FPlanes;
    int32_t FLoaded[3] = {-1, -1, -1};
};

// Frame policy of a pass whose frame (first and last rows and columns)
// is black.
struct TBlackFrame {};

// One pass of a 3 x 3 neighbourhood from Src into Dst (see RowWindowPass).
// Interior pixels (rows and columns 1 .. size - 2) come from
// Row(Below, Own, Above, Out, N), which computes the columns 1 .. N of one
// row from the planes of the rows below, own and above and writes them to
// Out from column 1 on. Frame pixels come from Edge(Source, Row, Col), a
// whole pixel read from the TPassSource, or are black with TBlackFrame.
template <class FRow, class FEdge>
bool NeighbourhoodPass(TConstView Src, TView Dst, bool Compare, size_t BlockSize, FRow&& Row, FEdge&& Edge) {
    constexpr bool kEdges = !std::is_same_v<std::decay_t<FEdge>, TBlackFrame>;
    const int32_t w = Src.Width(), h = Src.Height();
    return RowWindowPass(Src, Dst, Compare, BlockSize, [&] {
        return [&, planes = TPlanarRows(w), result = std::vector<uint8_t>(3 * static_cast<size_t>(w))](
                   const TPassSource& Source, int32_t R, uint8_t* Out) mutable {
            const size_t n = static_cast<size_t>(w);
            const TPlaneOut out{result.data(), result.data() + n, result.data() + 2 * n};
            const bool interior = R > 0 && R < h - 1;
            if (interior && w > 2) {
                Row(planes.Row(Source, R - 1), planes.Row(Source, R), planes.Row(Source, R + 1), out, w - 2);
                JoinChannels(out.B + 1, out.G + 1, out.R + 1, w - 2, Out + 3);
            }
            // The first and last columns of an interior row, every column
            // of the first and last rows.
            const int32_t step = interior && w > 1 ? w - 1 : 1;
            for (int32_t c = 0; c < w; c += step) {
                if constexpr (kEdges) StorePixel(Out + 3 * static_cast<ptrdiff_t>(c), Edge(Source, R, c));
                else StorePixel(Out + 3 * static_cast<ptrdiff_t>(c), TRGBPixel{0, 0, 0});
            }
        };
    });
}

// A buffer like Source for the result of one pass, its bytes left as
// allocated where the pass writes them: the row padding and any bytes past
// the last row are cleared.
TWorkBuffer PassBuffer(const TWorkBuffer& Source);

// Passes of NeighbourhoodPass over G's work buffer (see RunPasses), in place
// from the first pass whose picture nobody else holds, inside one operation
// bracket.
template <class FRow, class FEdge>
void NeighbourhoodPasses(TGlarion& G, int32_t Passes, FRow Row, FEdge Edge) {
    TDirectAccessScope scope(G);
    TWorkBuffer& work = TControlAccess::Work(G);
    RunPasses(work, Passes, true, PassBuffer, [&](TConstView From, TView To, bool Compare) {
        return NeighbourhoodPass(From, To, Compare, work.Size(), Row, Edge);
    });
    scope.Close();
}

}  // namespace glarion
