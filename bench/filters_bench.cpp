#include "pictures.h"

using glarion::TGlarion;
using glarion::TGlarionKernel;

namespace {

// An n x n kernel of distinct small weights anchored in the middle.
std::shared_ptr<TGlarionKernel> SquareKernel(int32_t N) {
    auto k = std::make_shared<TGlarionKernel>(nullptr);
    k->SetWidth(N);
    k->SetHeight(N);
    for (int32_t r = 0; r < N; ++r)
        for (int32_t c = 0; c < N; ++c) k->SetValues(c, r, 1 + (r * N + c) % 5 - 2);
    k->SetCenterX(N / 2);
    k->SetCenterY(N / 2);
    k->SetDivisor(N);
    k->SetBias(64);
    return k;
}

}  // namespace

void RegisterFilterBenchmarks() {
    // B is the control's own bitmap: in direct access it keeps the picture
    // as loaded, so every call blends two pictures of the same size.
    bench::RegisterOnSizes("AlphaBlend(OVER)",
                           [](TGlarion& g) { g.AlphaBlend(g.Bitmap(), glarion::aoOver, 0.5f, 1, false); });
    const auto k3 = SquareKernel(3), k5 = SquareKernel(5);
    bench::RegisterOnSizes("ApplyKernel(3x3)", [k3](TGlarion& g) { g.ApplyKernel(k3.get()); });
    bench::RegisterOnSizes("ApplyKernel(5x5)", [k5](TGlarion& g) { g.ApplyKernel(k5.get()); });
    bench::RegisterOnSizes("Blur", [](TGlarion& g) { g.Blur(); });
    bench::RegisterOnSizes("Sobel(true)", [](TGlarion& g) { g.Sobel(true); });
    bench::RegisterOnSizes("Emboss(dirTop)", [](TGlarion& g) { g.Emboss(glarion::dirTop); });
    bench::RegisterOnSizes("MotionBlur(dirTopRight,1)", [](TGlarion& g) { g.MotionBlur(glarion::dirTopRight, 1); });
}
