// Tokens of the geometric transforms, morphology, median and mosaic. Every
// count is a 32-bit signed integer, as the component takes it: the component
// defines what every value does (orders and passes that do nothing, shifts
// with nothing to copy, enlargements refused as out of memory).
#include "tokens.h"

namespace cli {

namespace {

// ZoomIn(Order) would give more than MaxPixels pixels.
bool OverLimit(const TGlarion& G, int32_t Order, int64_t MaxPixels) {
    const auto& h = G.BitmapInfo().bmiHeader;
    if (Order <= 1 || G.Bitmap()->Empty()) return false;
    const int64_t w = int64_t{h.biWidth} * Order, ht = int64_t{h.biHeight} * Order;
    // w * ht > MaxPixels, without forming a product that may overflow.
    return w > MaxPixels / ht;
}

}  // namespace

void AddGeometryTokens(TTokenTable& Table) {
    Table.push_back({"flip", "flip=vertical|horizontal|both",
                     "turns the picture upside down, mirrors it left to right, or both (a half turn)",
                     [](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                         ExpectArgs(Args, 1, 1, Token);
                         const auto mode = static_cast<glarion::TFlipMode>(
                             ParseChoice(Args[0], {"vertical", "horizontal", "both"}, Token));
                         return [mode](TToolContext& C) { C.Glarion.Flip(mode); };
                     }});
    Table.push_back(Count("zoomin",
                          "enlarges N times with interpolation (N <= 1 does nothing; over --max-pixels fails)",
                          [](TToolContext& C, int32_t N) {
                              if (OverLimit(C.Glarion, N, C.MaxPixels)) throw platform::EOutOfMemory();
                              C.Glarion.ZoomIn(N);
                          }));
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
}

}  // namespace cli
