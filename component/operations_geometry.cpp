// The rows of the geometric transforms, morphology, median and mosaic.
// Every count is a 32-bit signed integer, as the member functions take it:
// they define what every value does (orders and passes that do nothing,
// enlargements refused as out of memory).
#include <algorithm>
#include <climits>
#include <cmath>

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

// The passes of a count of them (none below 1), and of two halves of as
// many each.
int64_t CountedPasses(const TArgValues& A) { return std::max<int64_t>(A[0].Integer, 0); }
int64_t TwoHalvesOfPasses(const TArgValues& A) { return 2 * CountedPasses(A); }

// Keeps the plane's rectangle X, Y, W, H (from the top-left), as Crop keeps
// the picture's; the component has refused a rectangle outside already.
void CropPlane(const TArgValues& A, std::vector<uint8_t>& Plane, int32_t Width, int32_t) {
    const auto x = static_cast<size_t>(A[0].Integer), y = static_cast<size_t>(A[1].Integer);
    const auto w = static_cast<size_t>(A[2].Integer), h = static_cast<size_t>(A[3].Integer);
    std::vector<uint8_t> out(w * h);
    for (size_t r = 0; r < h; ++r)
        std::copy_n(Plane.begin() + static_cast<ptrdiff_t>((y + r) * static_cast<size_t>(Width) + x),
                    static_cast<ptrdiff_t>(w), out.begin() + static_cast<ptrdiff_t>(r * w));
    Plane.swap(out);
}

// Turns the plane as Rotate turns the picture: a half turn reverses it, a
// quarter turn clockwise makes the top row the right column.
void RotatePlane(const TArgValues& A, std::vector<uint8_t>& Plane, int32_t Width, int32_t Height) {
    const int64_t degrees = A[0].Integer;
    if (degrees == 180) {
        std::reverse(Plane.begin(), Plane.end());
        return;
    }
    const auto w = static_cast<size_t>(Width), h = static_cast<size_t>(Height);
    std::vector<uint8_t> out(Plane.size());
    // The new plane is h wide and w high; its (x, y) comes from the old
    // (y, h - 1 - x) clockwise, (w - 1 - y, x) counter-clockwise.
    for (size_t y = 0; y < w; ++y)
        for (size_t x = 0; x < h; ++x)
            out[y * h + x] = degrees == 90 ? Plane[(h - 1 - x) * w + y] : Plane[x * w + (w - 1 - y)];
    Plane.swap(out);
}

// One side of a resize's target: pixels as given, or the percentage of
// the picture's side, rounded, at least 1.
int64_t TargetSide(const TArgValue& V, int64_t Side) {
    if (!V.Percent) return V.Integer;
    return std::max<int64_t>(1, std::llround(static_cast<double>(Side) * static_cast<double>(V.Real) / 100.0));
}

// The size Resize makes of a Width x Height picture: a side 0 follows the
// other one by the aspect ratio (both 0 stay 0, which Resize refuses).
TPictureSize ResizeTarget(const TArgValues& A, int64_t Width, int64_t Height) {
    int64_t w = TargetSide(A[0], Width), h = TargetSide(A[1], Height);
    if (Width < 1 || Height < 1) return {w, h};
    const auto follow = [](int64_t Given, int64_t Along, int64_t Across) {
        return std::max<int64_t>(1, std::llround(static_cast<double>(Given) * static_cast<double>(Across) /
                                                 static_cast<double>(Along)));
    };
    if (w == 0 && h != 0) w = follow(h, Height, Width);
    else if (h == 0 && w != 0) h = follow(w, Width, Height);
    return {w, h};
}

void CallResize(TGlarion& G, const TArgValues& A) {
    if (G.Bitmap()->Empty()) throw EGlarionNoBitmap("No bitmap loaded.");
    const auto& h = G.BitmapInfo().bmiHeader;
    const TPictureSize size = ResizeTarget(A, h.biWidth, h.biHeight);
    if (size.Width > INT32_MAX || size.Height > INT32_MAX) throw platform::EOutOfMemory();
    G.Resize(static_cast<int32_t>(size.Width), static_cast<int32_t>(size.Height),
             static_cast<TResizeFilter>(A[2].Integer));
}

void ResizePlaneAs(const TArgValues& A, std::vector<uint8_t>& Plane, int32_t Width, int32_t Height) {
    const TPictureSize size = ResizeTarget(A, Width, Height);
    Plane = ResizePlane(Plane.data(), Width, Height, static_cast<int32_t>(size.Width), static_cast<int32_t>(size.Height),
                        static_cast<TResizeFilter>(A[2].Integer));
}

// Crop, quarter turns and resizing to any size.
void AddReshaping(TTable& Table) {
    Table.push_back({.Name = "Crop",
                     .Doc = "keeps the {width} x {height} pixels from column {x}, row {y} (counted from the top-left); "
                            "a rectangle outside the picture fails",
                     .Arguments = {Integer("x", "X", 0, INT32_MAX), Integer("y", "Y", 0, INT32_MAX),
                                   Integer("width", "W", 1, INT32_MAX), Integer("height", "H", 1, INT32_MAX)},
                     .Call =
                         [](TGlarion& G, const TArgValues& A) {
                             G.Crop(static_cast<int32_t>(A[0].Integer), static_cast<int32_t>(A[1].Integer),
                                    static_cast<int32_t>(A[2].Integer), static_cast<int32_t>(A[3].Integer));
                         },
                     .MapPlane = CropPlane,
                     .Reshapes = true,
                     .Examples = {"1,2,6,4"}});
    TArgument degrees = Integer("degrees", "90|180|270", 90, 270);
    degrees.Step = 90;
    degrees.HasDefault = true;
    degrees.Default = 90;
    Table.push_back({.Name = "Rotate",
                     .Doc = "turns the picture clockwise by {degrees} degrees",
                     .Arguments = {degrees},
                     .Call = [](TGlarion& G, const TArgValues& A) { G.Rotate(static_cast<int32_t>(A[0].Integer / 90)); },
                     .MapPlane = RotatePlane,
                     .Reshapes = true,
                     .Examples = {"90", "270"}});
    Table.push_back({.Name = "Resize",
                     .Doc = "resamples to {width} x {height} pixels (P% of a side; 0 keeps the aspect ratio) with "
                            "{filter} nearest, linear (the default), area or lanczos3; a result over the pixel limit "
                            "fails",
                     .Arguments = {Extent("width", "W"), Optional(Extent("height", "H"), 0),
                                   Optional(Choice("filter", "FILTER", ResizeFilters()), rfLinear)},
                     .Call = CallResize,
                     .ResultSize = ResizeTarget,
                     .MapPlane = ResizePlaneAs,
                     .Reshapes = true,
                     .Examples = {"60%,60%,nearest", "160%,160%,nearest", "60%,60%,linear", "160%,160%,linear",
                                  "60%,60%,area", "160%,160%,area", "60%,60%,lanczos3", "160%,160%,lanczos3"}});
}

void AddMorphology(TTable& Table) {
    const struct {
        const char* Name;
        const char* Doc;
        void (*Call)(TGlarion&, const TArgValues&);
        int64_t (*Passes)(const TArgValues&);
    } counts[] = {
        {"Erode", "{passes} passes of the 3 x 3 majority minimum ({passes} <= 0: none)", CallCount<&TGlarion::Erode>,
         CountedPasses},
        {"Dilate", "{passes} passes of the 3 x 3 majority maximum ({passes} <= 0: none)",
         CallCount<&TGlarion::Dilate>, CountedPasses},
        {"Opening", "erode={passes}, then dilate={passes}", CallCount<&TGlarion::Opening>, TwoHalvesOfPasses},
        {"Closing", "dilate={passes}, then erode={passes}", CallCount<&TGlarion::Closing>, TwoHalvesOfPasses},
    };
    const size_t first = Table.size();
    for (const auto& c : counts)
        Table.push_back({.Name = c.Name, .Doc = c.Doc, .Arguments = {Count("passes", "N", 1)}, .Call = c.Call,
                         .Passes = c.Passes, .Examples = {"1"}});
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
    AddReshaping(Table);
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
