// The rows of the geometric transforms, morphology, median and mosaic.
// Every count is a 32-bit signed integer, as the member functions take it:
// they define what every value does (orders and passes that do nothing,
// enlargements refused as out of memory).
#include <algorithm>

#include "operations_rows.h"

namespace glarion::rows {

namespace {

// Mirrors a plane of Width x Height bytes as Flip mirrors the picture.
void FlipPlane(const TArgValues& A, std::vector<uint8_t>& Plane, int32_t Width, int32_t Height) {
    const auto mode = static_cast<TFlipMode>(A[0].Integer);
    const auto at = [&](int32_t Row) { return Plane.begin() + static_cast<ptrdiff_t>(Row) * Width; };
    if (mode != fmVertical)  // left to right
        for (int32_t r = 0; r < Height; ++r) std::reverse(at(r), at(r + 1));
    if (mode != fmHorizontal)  // upside down
        for (int32_t top = 0, bottom = Height; top + 1 < bottom; ++top, --bottom)
            std::swap_ranges(at(top), at(top + 1), at(bottom - 1));
}

TPictureSize ZoomInSize(const TArgValues& A, int64_t Width, int64_t Height) {
    const int64_t order = A[0].Integer;
    if (order <= 1) return {Width, Height};
    return {Width * order, Height * order};
}

void AddMorphology(TTable& Table) {
    const struct {
        const char* Name;
        const char* Doc;
        void (*Call)(TGlarion&, const TArgValues&);
    } counts[] = {
        {"Erode", "{passes} passes of the 3 x 3 majority minimum ({passes} <= 0: none)", CallCount<&TGlarion::Erode>},
        {"Dilate", "{passes} passes of the 3 x 3 majority maximum ({passes} <= 0: none)",
         CallCount<&TGlarion::Dilate>},
        {"Opening", "erode={passes}, then dilate={passes}", CallCount<&TGlarion::Opening>},
        {"Closing", "dilate={passes}, then erode={passes}", CallCount<&TGlarion::Closing>},
    };
    const size_t first = Table.size();
    for (const auto& c : counts)
        Table.push_back({.Name = c.Name, .Doc = c.Doc, .Arguments = {Count("passes", "N", 1)}, .Call = c.Call,
                         .Examples = {"1"}});
    SetFamily(Table, first, "Morphology");
}

}  // namespace

void AddGeometryOperations(TTable& Table) {
    const size_t first = Table.size();
    Table.push_back({.Name = "Flip",
                     .Doc = "turns the picture upside down, mirrors it left to right, or both (a half turn)",
                     .Arguments = {Choice("mode", "", FlipModes())},
                     .Call = [](TGlarion& G, const TArgValues& A) { G.Flip(static_cast<TFlipMode>(A[0].Integer)); },
                     .MapPlane = FlipPlane,
                     .Examples = {"vertical", "horizontal", "both"}});
    Table.push_back({.Name = "ZoomIn",
                     .Doc = "enlarges {order} times with interpolation ({order} <= 1 does nothing; a result over the "
                            "pixel limit fails)",
                     .Arguments = {Count("order", "N", 2)},
                     .Call = CallCount<&TGlarion::ZoomIn>,
                     .Resamples = true,
                     .ResultSize = ZoomInSize,
                     .Examples = {"2", "3"}});
    Table.push_back({.Name = "ZoomOut",
                     .Doc = "shrinks 2^({order}-1) times; last column and row white ({order} < 1 does nothing, "
                            "{order} > 32 acts as 32)",
                     .Arguments = {Count("order", "N", 2)},
                     .Call = CallCount<&TGlarion::ZoomOut>,
                     .Resamples = true,
                     .Examples = {"2"}});
    SetFamily(Table, first, "Geometry");
    AddMorphology(Table);
    const size_t median = Table.size();
    Table.push_back({.Name = "Median", .Doc = "3 x 3 majority median; the one-pixel frame becomes black",
                     .Call = CallPlain<&TGlarion::Median>});
    Table.push_back({.Name = "Mosaic",
                     .Doc = "blocks of 2^{shift} pixels; last column and row kept ({shift} < 0, {shift} >= 32, or a "
                            "reduction under 2 pixels: unchanged)",
                     .Arguments = {Count("shift", "N", 1)},
                     .Call = CallCount<&TGlarion::Mosaic>,
                     .Resamples = true,
                     .Examples = {"1", "2"}});
    SetFamily(Table, median, "Median and mosaic");
}

}  // namespace glarion::rows
