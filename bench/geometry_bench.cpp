// Geometry, morphology, median and mosaic. Operations that keep the picture's
// size run on one control inside direct access; those that change the size
// (ZoomIn, ZoomOut) start every iteration from the original picture, loaded
// outside the timing, and are timed with their write-back into the bitmap.
#include "pictures.h"

using glarion::TGlarion;

namespace {

template <class F>
void RegisterResizing(const std::string& Name, F Fn, bool SkipLargest = false) {
    for (const auto& size : bench::kSizes) {
        if (SkipLargest && size.Width * int64_t{size.Height} > 1920 * 1080) continue;
        benchmark::RegisterBenchmark(
            (Name + "/" + std::to_string(size.Width) + "x" + std::to_string(size.Height)).c_str(),
            [Fn, size](benchmark::State& state) {
                auto original = bench::RandomControl(size.Width, size.Height);
                platform::TBitmap picture;
                picture.Assign(original->Bitmap());
                original.reset();
                TGlarion g(nullptr);
                for (auto _ : state) {
                    state.PauseTiming();
                    g.SetBitmap(&picture);
                    state.ResumeTiming();
                    Fn(g);
                    benchmark::ClobberMemory();
                }
                state.counters["Mpix/s"] = benchmark::Counter(
                    double(size.Width) * size.Height * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
            })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
    }
}

}  // namespace

void RegisterGeometryBenchmarks() {
    bench::RegisterOnSizes("Flip(fmVertical)", [](TGlarion& g) { g.Flip(glarion::fmVertical); });
    bench::RegisterOnSizes("Flip(fmHorizontal)", [](TGlarion& g) { g.Flip(glarion::fmHorizontal); });
    bench::RegisterOnSizes("Flip(fmBoth)", [](TGlarion& g) { g.Flip(glarion::fmBoth); });
    RegisterResizing("ZoomIn(2)", [](TGlarion& g) { g.ZoomIn(2); });
    // Nine times the pixels: 4096 x 4096 would need gigabytes.
    RegisterResizing("ZoomIn(3)", [](TGlarion& g) { g.ZoomIn(3); }, true);
    RegisterResizing("ZoomOut(2)", [](TGlarion& g) { g.ZoomOut(2); });
    bench::RegisterOnSizes("Erode(1)", [](TGlarion& g) { g.Erode(1); });
    bench::RegisterOnSizes("Dilate(1)", [](TGlarion& g) { g.Dilate(1); });
    bench::RegisterOnSizes("Median", [](TGlarion& g) { g.Median(); });
    // Keeps the size; leaves direct access for the call and enters it again.
    bench::RegisterOnSizes("Mosaic(1)", [](TGlarion& g) { g.Mosaic(1); });
}
