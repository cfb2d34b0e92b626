/*
 * Registers a plain memcpy baseline, then the core, operation and colour-space benchmarks, and
 * hands control to Google Benchmark, which applies the command line and runs those selected.
 * Registering only stores closures; the memcpy buffers are allocated when their benchmark runs.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pictures.h"

namespace {

// The physical reference: copying the same 24-bit buffer once.
void RegisterMemcpy() {
    for (const auto& size : bench::kSizes) {
        benchmark::RegisterBenchmark(
            ("memcpy/" + std::to_string(size.Width) + "x" + std::to_string(size.Height)).c_str(),
            [size](benchmark::State& state) {
                // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes
                // 16.
                const size_t bytes = size_t((size.Width * 3 + 3) & ~3) * size_t(size.Height);
                std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
                for (auto _ : state) {
                    std::memcpy(b.data(), a.data(), bytes);
                    // Without this the compiler could drop the copies, as b is never read.
                    benchmark::ClobberMemory();
                }
                state.counters["Mpix/s"] = benchmark::Counter(
                    double(size.Width) * size.Height * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
            })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2)
            ->UseRealTime();
    }
}

}  // namespace

void RegisterCoreBenchmarks();
void RegisterOperationBenchmarks();
void RegisterColorSpaceBenchmarks();

int main(int argc, char** argv) {
    RegisterMemcpy();
    RegisterCoreBenchmarks();
    RegisterOperationBenchmarks();
    RegisterColorSpaceBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
