// Tokens of compositing, the kernel engine and the kernel filters.
#include <cstdint>
#include <memory>

#include <glarion/imagefile.h>
#include "tokens.h"

namespace cli {

namespace {

// Everything but the second picture's contents is settled while the command line is read. FILE
// itself is opened when the returned action runs, so a missing file shows up when the run reaches
// this token. The action captures copies, since Args belongs to the caller.
TAction ParseAlphaBlend(const std::vector<std::string>& Args, const std::string& Token) {
    ExpectArgs(Args, 4, 5, Token);
    const std::string file = Args[0];
    if (file.empty()) BadToken(Token, "FILE is empty");
    // What ParseChoice returns is cast straight to the enum, so the order of these words has to
    // agree with the values of TAlphaBlendOp.
    const auto op = static_cast<glarion::TAlphaBlendOp>(
        ParseChoice(Args[1], {"over", "in", "out", "atop", "xor", "plus"}, Token));
    const float alpha = ParseSingle(Args[2], Token);
    const float bitmapAlpha = ParseSingle(Args[3], Token);
    // The comma operator runs ParseChoice for its check alone and then yields true. With four
    // arguments the && stops first, so Args[4] is not touched.
    const bool premultiplied = Args.size() == 5 && (ParseChoice(Args[4], {"premultiplied"}, Token), true);
    return [=](TToolContext& C) {
        platform::TBitmap other;
        imagefile::TImageInfo info;
        std::vector<std::string> notes;
        // The run's pixel limit is handed to the decoder for this second picture too. The file is
        // decoded anew each time the action runs.
        imagefile::LoadBitmapFromFile(file, other, info, notes, C.MaxPixels);
        // Note may be empty, and calling an empty std::function throws std::bad_function_call.
        if (C.Note)
            for (const auto& n : notes) C.Note(file, n);
        C.Glarion.AlphaBlend(&other, op, alpha, bitmapAlpha, premultiplied);
    };
}

TAction ParseApplyKernel(const std::vector<std::string>& Args, const std::string& Token) {
    // Seven fixed arguments and at least one weight, the 1 x 1 kernel. This has to come before
    // Args[0] to Args[6] are indexed.
    if (Args.size() < 8)
        BadToken(Token, "expected W,H,CX,CY,MULTIPLIER,DIVISOR,BIAS and W x H weights, got " + std::to_string(Args.size()) +
                       " argument" + (Args.size() == 1 ? "" : "s"));
    const auto w = static_cast<int32_t>(ParseInteger(Args[0], 1, INT32_MAX, Token));
    const auto h = static_cast<int32_t>(ParseInteger(Args[1], 1, INT32_MAX, Token));
    // Multiplied in 64 bits: two sides of up to 2^31 - 1 give less than 2^62, where a 32-bit
    // product would overflow.
    const int64_t count = int64_t{w} * h;
    // A 3 x 3 kernel needs 16 arguments, as 16 - 7 = 9. Once this holds, the weights index in the
    // action stays within the vector, and huge sides are refused before a kernel is made.
    if (static_cast<int64_t>(Args.size()) - 7 != count)
        BadToken(Token, "expected " + std::to_string(w) + " x " + std::to_string(h) + " = " + std::to_string(count) +
                       " weights, got " + std::to_string(Args.size() - 7));
    // The centre is counted from 0 and must lie inside the window: W = 3 accepts 0, 1 and 2.
    const auto cx = static_cast<int32_t>(ParseInteger(Args[2], 0, w - 1, Token));
    const auto cy = static_cast<int32_t>(ParseInteger(Args[3], 0, h - 1, Token));
    const int32_t multiplier = ParseInt32(Args[4], Token);
    const int32_t divisor = ParseInt32(Args[5], Token);
    const int32_t bias = ParseInt32(Args[6], Token);
    std::vector<int32_t> weights;
    for (size_t i = 7; i < Args.size(); ++i) weights.push_back(ParseInt32(Args[i], Token));
    // The action keeps plain numbers and builds the kernel on each run. A captured unique_ptr
    // would make the lambda impossible to copy, which std::function requires.
    return [=](TToolContext& C) {
        auto kernel = std::make_unique<glarion::TGlarionKernel>(nullptr);
        // The size is set before the weights and the centre, since both are positions within it.
        kernel->SetWidth(w);
        kernel->SetHeight(h);
        // Storage order: v0 is the bottom-left weight of the window.
        for (int32_t row = 0; row < h; ++row)
            for (int32_t col = 0; col < w; ++col)
                kernel->SetValues(col, row, weights[static_cast<size_t>(col) + static_cast<size_t>(row) * size_t(w)]);
        kernel->SetCenterX(cx);
        kernel->SetCenterY(cy);
        kernel->SetMultiplier(multiplier);
        kernel->SetDivisor(divisor);
        kernel->SetBias(bias);
        // The kernel is lent for the call; the unique_ptr frees it afterwards, also when
        // ApplyKernel throws.
        C.Glarion.ApplyKernel(kernel.get());
    };
}

}  // namespace

// Appends its rows behind those already in Table, then gives a family to the new ones alone.
void AddFilterTokens(TTokenTable& Table) {
    const size_t first = Table.size();
    Table.push_back({"alphablend", "alphablend=FILE,OP,ALPHA,BITMAPALPHA[,premultiplied]",
                     "composes the picture FILE (B) with this one (A); OP over|in|out|atop|xor|plus",
                     ParseAlphaBlend});
    Table.push_back({"applykernel", "applykernel=W,H,CX,CY,MULTIPLIER,DIVISOR,BIAS,v0,v1,...",
                     "correlation with a W x H kernel anchored at (CX, CY); v0 is the bottom-left weight",
                     ParseApplyKernel});
    Table.push_back(Plain("blur", "3 x 3 average; a black frame one pixel wide", &TGlarion::Blur));
    Table.push_back(Oriented("smooth", "difference of the rows above and below (vertical) or of the columns",
                             &TGlarion::Smooth));
    Table.push_back(Oriented("sobel", "Sobel gradient, upwards (vertical) or to the right", &TGlarion::Sobel));
    Table.push_back(Oriented("isotropic", "isotropic gradient, upwards (vertical) or to the right",
                             &TGlarion::Isotropic));
    Table.push_back(Directed("compass", "compass gradient towards DIR", &TGlarion::Compass));
    Table.push_back(Directed("emboss", "grey relief against the neighbour in DIR", &TGlarion::Emboss));
    Table.push_back({"motionblur", "motionblur=DIR,PASSES", "averages along DIR's line, PASSES times",
                     [](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                         ExpectArgs(Args, 2, 2, Token);
                         const glarion::TDirection d = ParseDirection(Args[0], Token);
                         const int32_t passes = ParseInt32(Args[1], Token);
                         return [d, passes](TToolContext& C) { C.Glarion.MotionBlur(d, passes); };
                     }});
    // Starting at first leaves the families of earlier rows as they were. A row added above falls
    // under "Kernels and filters" unless its name is tested for here.
    for (size_t i = first; i < Table.size(); ++i)
        Table[i].Family = Table[i].Name == "alphablend" ? "Compositing" : "Kernels and filters";
}

}  // namespace cli
