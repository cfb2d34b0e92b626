#include "pictures.h"

namespace {

// Converts every pixel of a 4096 x 4096 picture with Fn; the results are
// summed so that none of the conversions can be left out.
template <class F>
void RegisterConversion(const std::string& Name, F Fn) {
    constexpr int32_t kSide = 4096;
    benchmark::RegisterBenchmark((Name + "/" + std::to_string(kSide) + "x" + std::to_string(kSide)).c_str(),
                                 [Fn](benchmark::State& state) {
                                     auto g = bench::RandomControl(kSide, kSide);
                                     for (auto _ : state) {
                                         double sum = 0;
                                         for (int32_t r = 0; r < kSide; ++r) {
                                             const glarion::TScanline row = g->ScanLine(r);
                                             for (int32_t c = 0; c < kSide; ++c) sum += Fn(row.Pixels(c));
                                         }
                                         benchmark::DoNotOptimize(sum);
                                     }
                                     state.counters["Mpix/s"] = benchmark::Counter(
                                         double(kSide) * kSide * double(state.iterations()) / 1e6,
                                         benchmark::Counter::kIsRate);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
}

}  // namespace

void RegisterColorSpaceBenchmarks() {
    RegisterConversion("RGBToHSV", [](glarion::TRGBPixel P) {
        const glarion::THSV v = glarion::RGBToHSV(P);
        return v.H + v.S + v.V;
    });
    RegisterConversion("RGBToHSL", [](glarion::TRGBPixel P) {
        const glarion::THSL l = glarion::RGBToHSL(P);
        return l.H + l.S + l.L;
    });
}
