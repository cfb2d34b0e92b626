// The kernels the benchmarks apply.
#pragma once

#include <memory>

#include <glarion/glarion.h>

namespace bench {

// An N x N kernel of distinct small weights anchored in the middle.
inline std::unique_ptr<glarion::TGlarionKernel> SquareKernel(int32_t N) {
    auto k = std::make_unique<glarion::TGlarionKernel>(nullptr);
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

}  // namespace bench
