// Grey: every pixel replaced by its luma.
#include <cstdint>
#include <cstring>

#include <glarion/glarion.h>
#include "operation.h"

namespace glarion {

namespace {

// ITU-R BT.601 luma of (R, G, B) in 16-bit fixed point: the weights 0.299,
// 0.587 and 0.114 times 65536, rounded so that they add up to 65536 (white
// stays 255), and the sum rounded to the nearest integer.
constexpr uint8_t Luma(uint32_t R, uint32_t G, uint32_t B) {
    return static_cast<uint8_t>((R * 19595u + G * 38470u + B * 7471u + 0x8000u) >> 16);
}
static_assert(19595 + 38470 + 7471 == 65536, "the luma weights must add up to one");
static_assert(Luma(255, 255, 255) == 255 && Luma(0, 0, 0) == 0);

GLARION_VECTOR_CLONES void GreyRow(uint8_t* Row, int32_t Width) {
    for (int32_t c = 0; c < Width; ++c) {
        uint8_t* p = Row + 3 * static_cast<ptrdiff_t>(c);
        const uint8_t l = Luma(p[2], p[1], p[0]);
        p[0] = l;
        p[1] = l;
        p[2] = l;
    }
}

}  // namespace

void TGlarion::Grey() {
    TDirectAccessScope scope(*this);
    // Into a block of the buffer's own while the bitmap shares it (see
    // Rewrite): each row is copied there just before it is made grey.
    Rewrite(FWork, [](TConstView From, TView To) {
        const auto stride = static_cast<size_t>(To.Stride());
        ForEachRowBand(To.Height(), To.Width(), [&](int32_t First, int32_t Last) {
            for (int32_t r = First; r < Last; ++r) {
                if (From.Data() != To.Data()) std::memcpy(To.Row(r), From.Row(r), stride);
                GreyRow(To.Row(r), To.Width());
            }
        });
    });
    scope.Close();
}

}  // namespace glarion
