// A view of 24-bit pixels the code does not own: where the rows are, how
// many pixels each holds, and how far apart they lie. Every internal routine
// takes its picture as a view; the owners (the work buffer, a scratch block,
// a foreign buffer with its header) make one when they hand their rows out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <glarion/glarion.h>

namespace glarion {

// Byte is uint8_t for a view that writes, const uint8_t for one that reads.
template <class Byte>
class TBasicView {
public:
    TBasicView() = default;
    TBasicView(Byte* Data, int32_t Width, int32_t Height, ptrdiff_t Stride)
        : FData(Data), FWidth(Width), FHeight(Height), FStride(Stride) {}
    // The rows of a 24-bit buffer that Info describes.
    TBasicView(Byte* Data, const BITMAPINFO& Info)
        : TBasicView(Data, Info.bmiHeader.biWidth, Info.bmiHeader.biHeight, StrideOf(Info)) {}
    // The rows of a work buffer (read or written through the view; the
    // buffer keeps the block).
    explicit TBasicView(const TWorkBuffer& Work) : TBasicView(Work.Data(), Work.Info()) {}
    // A writing view reads as well.
    template <class Other, class = std::enable_if_t<std::is_const_v<Byte> && !std::is_const_v<Other>>>
    TBasicView(const TBasicView<Other>& V) : TBasicView(V.Data(), V.Width(), V.Height(), V.Stride()) {}

    Byte* Data() const { return FData; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    ptrdiff_t Stride() const { return FStride; }
    // Bytes of the pixels of one row, the padding left out.
    size_t RowBytes() const { return 3 * static_cast<size_t>(FWidth); }
    Byte* Row(int32_t Row) const { return FData + Row * FStride; }
    Byte* At(int32_t Row, int32_t Col) const { return this->Row(Row) + 3 * static_cast<ptrdiff_t>(Col); }
    TRGBPixel Pixel(int32_t Row, int32_t Col) const { return LoadPixel(At(Row, Col)); }

private:
    Byte* FData = nullptr;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    ptrdiff_t FStride = 0;
};

using TView = TBasicView<uint8_t>;
using TConstView = TBasicView<const uint8_t>;

}  // namespace glarion
