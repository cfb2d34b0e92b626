// Tokens of the geometric transforms, morphology, median and mosaic. Every
// count is a 32-bit signed integer, as the component takes it: the component
// defines what every value does (orders and passes that do nothing, shifts
// with nothing to copy, enlargements refused as out of memory).
#include <algorithm>

#include "tokens.h"

namespace cli {

namespace {

// Refuses ZoomIn(Order) when it would give more than MaxPixels pixels,
// saying how many it would make.
void CheckZoomLimit(const TGlarion& G, int32_t Order, int64_t MaxPixels, const std::string& Token) {
    const auto& h = G.BitmapInfo().bmiHeader;
    if (Order <= 1 || G.Bitmap()->Empty()) return;
    // Each side fits 63 bits (2^31 * 2^31); their product needs 128.
    const int64_t w = int64_t{h.biWidth} * Order, ht = int64_t{h.biHeight} * Order;
    const TUint128 pixels = static_cast<TUint128>(w) * static_cast<TUint128>(ht);
    if (pixels <= static_cast<TUint128>(MaxPixels)) return;
    throw ETool(Token + " would make " + Grouped(w) + " × " + Grouped(ht) + " = " + Grouped(pixels) +
                " pixels, more than the limit of " + Grouped(MaxPixels) + " (--max-pixels).");
}

// Mirrors an alpha plane of Width x Height as Flip(Mode) mirrors the picture.
void FlipPlane(std::vector<uint8_t>& A, size_t Width, size_t Height, glarion::TFlipMode Mode) {
    const auto at = [&](size_t Row) { return A.begin() + static_cast<ptrdiff_t>(Row * Width); };
    if (Mode != glarion::fmVertical)  // left to right
        for (size_t r = 0; r < Height; ++r) std::reverse(at(r), at(r + 1));
    if (Mode != glarion::fmHorizontal)  // upside down
        for (size_t top = 0, bottom = Height; top + 1 < bottom; ++top, --bottom)
            std::swap_ranges(at(top), at(top + 1), at(bottom - 1));
}

}  // namespace

void AddGeometryTokens(TTokenTable& Table) {
    const size_t first = Table.size();
    Table.push_back({"flip", "flip=vertical|horizontal|both",
                     "turns the picture upside down, mirrors it left to right, or both (a half turn)",
                     [](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                         ExpectArgs(Args, 1, 1, Token);
                         const auto mode = static_cast<glarion::TFlipMode>(
                             ParseChoice(Args[0], {"vertical", "horizontal", "both"}, Token));
                         return [mode](TToolContext& C) {
                             C.Glarion.Flip(mode);
                             const auto& h = C.Glarion.BitmapInfo().bmiHeader;
                             if (C.Alpha)
                                 FlipPlane(*C.Alpha, static_cast<size_t>(h.biWidth), static_cast<size_t>(h.biHeight),
                                           mode);
                         };
                     }});
    Table.push_back({"zoomin", "zoomin=N",
                     "enlarges N times with interpolation (N <= 1 does nothing; over --max-pixels fails)",
                     [](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                         ExpectArgs(Args, 1, 1, Token);
                         const int32_t n = ParseInt32(Args[0], Token);
                         return [n, Token](TToolContext& C) {
                             CheckZoomLimit(C.Glarion, n, C.MaxPixels, Token);
                             C.Glarion.ZoomIn(n);
                         };
                     }});
    Table.push_back(Count("zoomout",
                          "shrinks 2^(N-1) times; last column and row white (N < 1 does nothing, "
                          "N > 32 acts as 32)",
                          &TGlarion::ZoomOut));
    Table.push_back(Count("erode", "N passes of the 3 x 3 majority minimum (N <= 0: none)", &TGlarion::Erode));
    Table.push_back(Count("dilate", "N passes of the 3 x 3 majority maximum (N <= 0: none)", &TGlarion::Dilate));
    Table.push_back(Count("opening", "erode=N, then dilate=N", &TGlarion::Opening));
    Table.push_back(Count("closing", "dilate=N, then erode=N", &TGlarion::Closing));
    Table.push_back(Plain("median", "3 x 3 majority median; the one-pixel frame becomes black", &TGlarion::Median));
    Table.push_back(Count("mosaic",
                          "blocks of 2^N pixels; last column and row kept (N < 0, N >= 32, or a "
                          "reduction under 2 pixels: unchanged)",
                          &TGlarion::Mosaic));
    for (size_t i = first; i < Table.size(); ++i) {
        auto& t = Table[i];
        t.Resamples = t.Name == "zoomin" || t.Name == "zoomout" || t.Name == "mosaic";
        t.Family = t.Name == "flip" || t.Name.rfind("zoom", 0) == 0 ? "Geometry"
                   : t.Name == "median" || t.Name == "mosaic"       ? "Median and mosaic"
                                                                    : "Morphology";
    }
}

}  // namespace cli
