// The rows of compositing, the kernel engine and the kernel filters.
#include <algorithm>
#include <initializer_list>

#include "operations_rows.h"

namespace glarion::rows {

namespace {

// N x N weights (v % 5) - 1 in storage order, anchored in the middle,
// divided by N, bias 64: a kernel of distinct small weights.
std::string SquareKernelExample(int N) {
    std::string text;
    // The seven leading numbers in the order ParseKernel reads them: for N = 3 they are
    // 3,3,1,1,1,3,64. N / 2 is the exact middle only when N is odd.
    for (const int v : {N, N, N / 2, N / 2, 1, N, 64}) text.append(std::to_string(v)).push_back(',');
    // The weights cycle through -1, 0, 1, 2, 3, so N = 3 gives -1,0,1,2,3,-1,0,1,2.
    for (int i = 0; i < N * N; ++i) text.append(std::to_string(i % 5 - 1)).push_back(',');
    // Drops the last comma, which SplitExample would turn into an extra empty text, making 17
    // instead of 16 for N = 3 and failing the weight count.
    text.pop_back();
    return text;
}

// Leaves Family unset on its rows; AddFilterOperations labels them together with the kernel rows
// around them.
void AddGradients(TTable& Table) {
    const struct {
        const char* Name;
        const char* Doc;
        void (*Call)(TGlarion&, const TArgValues&);
        const char* Example;
    } oriented[] = {
        {"Smooth", "difference of the rows above and below (vertical) or of the columns",
         CallOriented<&TGlarion::Smooth>, "horizontal"},
        {"Sobel", "Sobel gradient, upwards (vertical) or to the right", CallOriented<&TGlarion::Sobel>, "vertical"},
        {"Isotropic", "isotropic gradient, upwards (vertical) or to the right", CallOriented<&TGlarion::Isotropic>,
         "vertical"},
    };
    for (const auto& o : oriented)
        Table.push_back({.Name = o.Name, .Doc = o.Doc, .Arguments = {Orientation()}, .Call = o.Call,
                         .Examples = {o.Example}});
    // One argument copied into three rows, all pointing at the same enumeration, so the accepted
    // words can't differ between them.
    const TArgument direction = Choice("direction", "DIR", Directions());
    Table.push_back({.Name = "Compass", .Doc = "compass gradient towards {direction}", .Arguments = {direction},
                     .Call = CallDirected<&TGlarion::Compass>, .Examples = {"top"}});
    Table.push_back({.Name = "Emboss", .Doc = "grey relief against the neighbour in {direction}",
                     .Arguments = {direction}, .Call = CallDirected<&TGlarion::Emboss>, .Examples = {"top"}});
    // Passes reports a negative count as 0, while the call itself hands the count on unchanged.
    Table.push_back({.Name = "MotionBlur",
                     .Doc = "averages along {direction}'s line, {passes} times",
                     .Arguments = {direction, Count("passes", "PASSES", 1)},
                     .Call =
                         [](TGlarion& G, const TArgValues& A) {
                             G.MotionBlur(static_cast<TDirection>(A[0].Integer), static_cast<int32_t>(A[1].Integer));
                         },
                     .Passes = [](const TArgValues& A) { return std::max<int64_t>(A[1].Integer, 0); },
                     .Examples = {"topright,1"}});
}

}  // namespace

void AddFilterOperations(TTable& Table) {
    const size_t first = Table.size();
    Table.push_back({.Name = "AlphaBlend",
                     .Doc = "composes the picture {other} (B) with this one (A) by the operator {op}",
                     .Arguments = {Picture("other", "FILE"), Choice("op", "OP", BlendOps()), Real("alpha", "ALPHA"),
                                   Real("bitmap_alpha", "BITMAPALPHA"), Flag("premultiplied")},
                     .Call =
                         [](TGlarion& G, const TArgValues& A) {
                             // The indexes follow the order of Arguments above, so the two must be
                             // changed together. A[4] exists even when the flag is not given,
                             // because ParseArguments makes a value for each argument.
                             G.AlphaBlend(A[0].Picture, static_cast<TAlphaBlendOp>(A[1].Integer), A[2].Real,
                                          A[3].Real, A[4].Integer != 0);
                         },
                     .Examples = {"FILE,over,0.5,1", "FILE,over,0.3,0.7"}});
    SetFamily(Table, first, "Compositing");
    // A new start index for the second family; reusing first would relabel the AlphaBlend row as
    // well.
    const size_t kernels = Table.size();
    // The call lends the kernel as a plain pointer, and the argument values go on owning it. The
    // examples cover an odd 3 x 3 and 5 x 5 kernel.
    Table.push_back({.Name = "ApplyKernel",
                     .Doc = "correlation with a W x H kernel anchored at (CX, CY); v0 is the bottom-left weight",
                     .Arguments = {Kernel("weights")},
                     .Call = [](TGlarion& G, const TArgValues& A) { G.ApplyKernel(A[0].Kernel.get()); },
                     .Examples = {SquareKernelExample(3), SquareKernelExample(5)}});
    // With no Arguments, ParseArguments accepts only an empty list of texts for this row.
    Table.push_back({.Name = "Blur", .Doc = "3 x 3 average; a black frame one pixel wide",
                     .Call = CallPlain<&TGlarion::Blur>});
    AddGradients(Table);
    SetFamily(Table, kernels, "Kernels and filters");
}

}  // namespace glarion::rows
