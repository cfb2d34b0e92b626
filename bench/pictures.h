// Pictures and reference measurements shared by the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <glarion/glarion.h>

namespace bench {

struct TSize {
    int32_t Width, Height;
};
inline const TSize kSizes[] = {{240, 180}, {1920, 1080}, {4096, 4096}};

// A control holding a pseudo-random 24-bit picture of the given size.
inline std::unique_ptr<glarion::TGlarion> RandomControl(int32_t W, int32_t H, uint32_t Seed = 1) {
    platform::TSurface s;
    s.Width = W;
    s.Height = H;
    s.Pixels.resize(size_t(W) * size_t(H));
    std::mt19937 rng(Seed);
    for (auto& p : s.Pixels) p = rng() | 0xFF000000u;
    platform::TBitmap b;
    b.SetImage(std::move(s), platform::pf24bit);
    auto g = std::make_unique<glarion::TGlarion>(nullptr);
    g->SetBitmap(&b);
    return g;
}

// Registers Fn for every size; Fn runs inside direct access so that only
// the operation's own pass over the buffer is timed.
template <class F>
void RegisterOnSizes(const std::string& Name, F Fn) {
    for (const auto& size : kSizes) {
        benchmark::RegisterBenchmark((Name + "/" + std::to_string(size.Width) + "x" + std::to_string(size.Height)).c_str(),
                                     [Fn, size](benchmark::State& state) {
                                         auto g = RandomControl(size.Width, size.Height);
                                         g->SetDirectAccess(true);
                                         for (auto _ : state) {
                                             Fn(*g);
                                             benchmark::ClobberMemory();
                                         }
                                         state.counters["Mpix/s"] = benchmark::Counter(
                                             double(size.Width) * size.Height * double(state.iterations()) / 1e6,
                                             benchmark::Counter::kIsRate);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2)
            ->UseRealTime();
    }
}

}  // namespace bench
