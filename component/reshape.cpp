// Crops and quarter turns: exact operations that move pixels into a buffer
// of a new size, and the installing of such a buffer.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <glarion/glarion.h>
#include "operation.h"
#include "reshape.h"

namespace glarion {

TWorkBuffer NewPictureBuffer(int64_t Width, int64_t Height) {
    int64_t bytes = 0;
    if (!platform::Dib24Size(Width, Height, bytes)) throw platform::EOutOfMemory();
    BITMAPINFO info{};
    platform::FillDib24Header(info.bmiHeader, static_cast<int32_t>(Width), static_cast<int32_t>(Height));
    info.bmiHeader.biSizeImage = static_cast<uint32_t>(bytes);
    return TWorkBuffer::Allocate(info, static_cast<size_t>(bytes), false);
}

void TGlarion::InstallReshaped(TWorkBuffer& Work) {
    TDirectAccessScope scope(*this);
    // The bitmap takes the new size by sharing the result's block, without
    // a notification; leaving direct access then has nothing to copy.
    FBitmap->AdoptPixels(Work.Block(), Work.Width(), Work.Height());
    InstallBuffer(Work);
    Work = TWorkBuffer();
    scope.Close();
}

namespace {

// Zeroes the filler bytes at the ends of the rows, so that a new buffer
// holds no stale bytes.
void ClearPadding(TWorkBuffer& Work, int32_t Row) {
    const ptrdiff_t used = 3 * static_cast<ptrdiff_t>(Work.Width());
    std::memset(Work.Row(Row) + used, 0, static_cast<size_t>(Work.Stride() - used));
}

// Pixels per side of the square tiles of a quarter turn: 64 pixels are 192
// bytes, three whole cache lines of a row.
constexpr int32_t kTurnTile = 64;

// Dst is Src turned a quarter clockwise (Clockwise) or counter-clockwise:
// Dst row r, column c (buffer order, row 0 at the bottom) is Src row c,
// column W - 1 - r clockwise, Src row H - 1 - c, column r otherwise. Rows of
// Dst in bands, each band in square tiles. A tile's source rows are read
// whole into a small block first and its destination rows written whole
// from it: rows of a picture whose stride is a power of two apart share
// cache sets, and walking down a column of them would evict every line
// before its neighbouring pixels are read.
void QuarterTurn(const TWorkBuffer& Src, TWorkBuffer& Dst, bool Clockwise) {
    const int32_t w = Src.Width(), h = Src.Height();
    ForEachRowBand(Dst.Height(), Dst.Width(), [&](int32_t First, int32_t Last) {
        uint8_t tile[kTurnTile * kTurnTile * 3 + 1];  // + 1: the fourth byte of the last pixel's read
        for (int32_t r0 = First; r0 < Last; r0 += kTurnTile) {
            const int32_t r1 = std::min(r0 + kTurnTile, Last), n = r1 - r0;
            const ptrdiff_t line = 3 * static_cast<ptrdiff_t>(n);
            // Source columns W - r1 .. W - 1 - r0 (clockwise) or r0 .. r1 - 1.
            const ptrdiff_t from = 3 * static_cast<ptrdiff_t>(Clockwise ? w - r1 : r0);
            for (int32_t c0 = 0; c0 < h; c0 += kTurnTile) {
                const int32_t c1 = std::min(c0 + kTurnTile, h);
                for (int32_t c = c0; c < c1; ++c)
                    std::memcpy(tile + (c - c0) * line, Src.Row(Clockwise ? c : h - 1 - c) + from,
                                static_cast<size_t>(line));
                for (int32_t r = r0; r < r1; ++r) {
                    const uint8_t* s = tile + 3 * static_cast<ptrdiff_t>(Clockwise ? r1 - 1 - r : r - r0);
                    uint8_t* d = Dst.Row(r) + 3 * static_cast<ptrdiff_t>(c0);
                    // Four bytes at a time, the fourth rewritten by the
                    // next pixel; the last pixel alone, three bytes.
                    for (int32_t c = c0; c + 1 < c1; ++c, s += line, d += 3) std::memcpy(d, s, 4);
                    std::memcpy(d, s, 3);
                }
            }
            for (int32_t r = r0; r < r1; ++r) ClearPadding(Dst, r);
        }
    });
}

}  // namespace

void TGlarion::Crop(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    if (FBitmap->Empty()) throw EGlarionNoBitmap("No bitmap loaded.");
    const int64_t w = FWork.Width(), h = FWork.Height();
    if (X < 0 || Y < 0 || Width < 1 || Height < 1 || X + int64_t{Width} > w || Y + int64_t{Height} > h)
        throw EGlarionRange("Crop rectangle outside the picture.");
    TWorkBuffer cropped = NewPictureBuffer(Width, Height);
    // Row Y from the top is buffer row h - 1 - Y; the rectangle's bottom row
    // on screen, row 0 of the result, is buffer row h - Y - Height.
    const auto bottom = static_cast<int32_t>(h - Y - Height);
    const auto bytes = 3 * static_cast<size_t>(Width);
    {
        const TProgressScope progress(*this);
        ForEachRowBand(Height, Width, [&](int32_t First, int32_t Last) {
            for (int32_t r = First; r < Last; ++r) {
                std::memcpy(cropped.Row(r), FWork.Row(bottom + r) + 3 * static_cast<ptrdiff_t>(X), bytes);
                ClearPadding(cropped, r);
            }
        });
    }
    InstallReshaped(cropped);
}

void TGlarion::Rotate(int32_t Quarters) {
    const int32_t turns = ((Quarters % 4) + 4) % 4;
    if (FBitmap->Empty()) throw EGlarionNoBitmap("No bitmap loaded.");
    if (turns == 0 || turns == 2) {
        // No turn, or a half turn, which keeps the size: Flip does it in place.
        TDirectAccessScope scope(*this);
        if (turns == 2) Flip(fmBoth);
        scope.Close();
        return;
    }
    TWorkBuffer turned = NewPictureBuffer(FWork.Height(), FWork.Width());
    {
        const TProgressScope progress(*this);
        QuarterTurn(FWork, turned, turns == 1);
    }
    InstallReshaped(turned);
}

}  // namespace glarion
