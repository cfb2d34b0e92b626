/*
 * Times per-pixel colour conversions over one large picture and reports megapixels per second. A
 * template turns a conversion function into a benchmark, and the registering function at the end
 * applies it to HSV and HSL.
 */
#include "pictures.h"

namespace {

// Converts every pixel of a 4096 x 4096 picture with Fn, one row at a time
// into a row of results, as a caller converting a picture would.
template <class F>
void RegisterConversion(const std::string& Name, F Fn) {
    constexpr int32_t kSide = 4096;
    benchmark::RegisterBenchmark((Name + "/" + std::to_string(kSide) + "x" + std::to_string(kSide)).c_str(),
                                 [Fn](benchmark::State& state) {
                                     auto g = bench::RandomControl(kSide, kSide);
                                     // The element type is whatever Fn returns; this single row is
                                     // overwritten for every r.
                                     std::vector<decltype(Fn(glarion::TRGBPixel{}))> out(kSide);
                                     for (auto _ : state) {
                                         for (int32_t r = 0; r < kSide; ++r) {
                                             const glarion::TScanline row = g->ScanLine(r);
                                             for (int32_t c = 0; c < kSide; ++c) out[size_t(c)] = Fn(row.Pixels(c));
                                             // The results are never read, so the pointer escapes
                                             // here and memory is clobbered after each row;
                                             // otherwise the compiler could drop the conversions.
                                             benchmark::DoNotOptimize(out.data());
                                             benchmark::ClobberMemory();
                                         }
                                     }
                                     // One iteration is 4096 * 4096 = 16,777,216 pixels, so 10
                                     // iterations in one second give about 168.
                                     state.counters["Mpix/s"] = benchmark::Counter(
                                         double(kSide) * kSide * double(state.iterations()) / 1e6,
                                         benchmark::Counter::kIsRate);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
}

}  // namespace

void RegisterColorSpaceBenchmarks() {
    RegisterConversion("RGBToHSV", [](glarion::TRGBPixel P) { return glarion::RGBToHSV(P); });
    RegisterConversion("RGBToHSL", [](glarion::TRGBPixel P) { return glarion::RGBToHSL(P); });
}
