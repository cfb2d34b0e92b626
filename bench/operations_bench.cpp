// Every operation of the table with each of its examples, on every size.
// Operations that keep every pixel in its place run on one control inside
// direct access; those that resample or may change the size start every
// iteration from the original picture, loaded outside the timing, and are
// timed with their write-back into the bitmap. A picture argument is the
// control's own bitmap: in direct access it keeps the picture as loaded.
#include "cases.h"
#include "pictures.h"

using glarion::TGlarion;

namespace {

// Enlargements past this many pixels (ZoomIn(3) of 4096 x 4096) would need
// gigabytes.
constexpr int64_t kLargestResult = 100'000'000;

bool TooLarge(const bench::TOperationCase& C, const bench::TSize& S) {
    if (!C.Operation->ResultSize) return false;
    const glarion::TPictureSize r = C.Operation->ResultSize(C.Args, S.Width, S.Height);
    return r.Width * r.Height > kLargestResult;
}

void RegisterResampling(const bench::TOperationCase& C) {
    for (const auto& size : bench::kSizes) {
        if (TooLarge(C, size)) continue;
        benchmark::RegisterBenchmark(
            (C.Name + "/" + std::to_string(size.Width) + "x" + std::to_string(size.Height)).c_str(),
            [C, size](benchmark::State& state) {
                auto original = bench::RandomControl(size.Width, size.Height);
                platform::TBitmap picture;
                picture.Assign(original->Bitmap());
                original.reset();
                TGlarion g(nullptr);
                for (auto _ : state) {
                    state.PauseTiming();
                    g.SetBitmap(&picture);
                    state.ResumeTiming();
                    C.Run(g, &picture);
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

void RegisterOperationBenchmarks() {
    for (const bench::TOperationCase& c : bench::OperationCases()) {
        if (c.Operation->Resamples || c.Operation->Reshapes)
            RegisterResampling(c);
        else
            bench::RegisterOnSizes(c.Name, [c](TGlarion& g) { c.Run(g, g.Bitmap()); });
    }
}
