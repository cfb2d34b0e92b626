#include "kernels.h"
#include "pictures.h"

using glarion::TGlarion;
using glarion::TGlarionKernel;

void RegisterFilterBenchmarks() {
    // B is the control's own bitmap: in direct access it keeps the picture
    // as loaded, so every call blends two pictures of the same size.
    bench::RegisterOnSizes("AlphaBlend(OVER)",
                           [](TGlarion& g) { g.AlphaBlend(g.Bitmap(), glarion::aoOver, 0.5f, 1, false); });
    const std::shared_ptr<TGlarionKernel> k3 = bench::SquareKernel(3), k5 = bench::SquareKernel(5);
    bench::RegisterOnSizes("ApplyKernel(3x3)", [k3](TGlarion& g) { g.ApplyKernel(k3.get()); });
    bench::RegisterOnSizes("ApplyKernel(5x5)", [k5](TGlarion& g) { g.ApplyKernel(k5.get()); });
    bench::RegisterOnSizes("Blur", [](TGlarion& g) { g.Blur(); });
    bench::RegisterOnSizes("Sobel(true)", [](TGlarion& g) { g.Sobel(true); });
    bench::RegisterOnSizes("Emboss(dirTop)", [](TGlarion& g) { g.Emboss(glarion::dirTop); });
    bench::RegisterOnSizes("MotionBlur(dirTopRight,1)", [](TGlarion& g) { g.MotionBlur(glarion::dirTopRight, 1); });
}
